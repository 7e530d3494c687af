// The tq_vst_* functions of libTonquillLive, through the C interface, against the test effects.
#include "VSTTestSupport.hpp"
#include "fixtures/FixtureIDs.hpp"
#include "live/TonquillLive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

using namespace tq::vsttest;

// Allocation trap: counts every operator new while a test has it armed on its thread. The
// library and the effects resolve operator new to this definition, so it sees their
// allocations too. (GCC cannot see that this operator new is malloc underneath.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// The thread-locals are eight-byte aligned: mold (1.10) lays a program's thread-local block, when
// it is only a few single bytes, just before the writable segment; where that segment begins on a
// page boundary (which depends on the length of the build folder's path), the block lands on an
// unmapped page and the loader refuses to start the program ("cannot apply additional memory
// protection after relocation").
alignas(8) thread_local bool trapArmed = false;
std::atomic<int> trappedAllocations{0};
// While set, every operator new on this thread fails, as when memory runs out.
alignas(8) thread_local bool allocationsFail = false;
} // namespace

void* operator new(std::size_t size) {
    if (trapArmed) {
        ++trappedAllocations;
    }
    if (allocationsFail) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Trap {
    Trap() {
        trappedAllocations = 0;
        trapArmed = true;
    }
    ~Trap() { trapArmed = false; }
};

struct Effect {
    TqLiveVST* vst;
    Effect(const std::string& name, const char* classID, const std::string& state = "")
        : vst(tq_vst_create(bundle(name).c_str(), classID, state.c_str())) {}
    ~Effect() { tq_vst_free(vst); }
};

std::vector<float> ramp(int frames, float scale) {
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<size_t>(i)] = scale * static_cast<float>(i + 1);
    }
    return samples;
}

} // namespace

TEST(LiveVST, CreationFailuresLeaveTheirMessage) {
    ScratchFolder folder;
    const std::string damaged = folder.file("damaged.plist");
    writeFile(damaged, "damaged");
    const std::string unreadable = folder.file("folder.plist");
    std::filesystem::create_directory(unreadable);
    struct Case {
        const char* bundlePath;
        const char* classID;
        const char* state;
        const char* message;
    } cases[] = {
        {nullptr, nullptr, nullptr,
         "Cannot load plug-in. Its architecture must match the running app (x86_64 Linux)."},
        {"/nonexistent/Nothing.vst3", TQ_GAIN_CLASS, "",
         "Cannot load plug-in. Its architecture must match the running app (x86_64 Linux)."},
        {nullptr, "not hex", "", "Invalid VST3 class identity."},
        {nullptr, TQ_GAIN_CLASS, damaged.c_str(), "Invalid VST3 saved state."},
        {nullptr, TQ_GAIN_CLASS, unreadable.c_str(), "Cannot read VST3 saved state."},
    };
    const std::string gain = bundle("TqGain");
    for (const Case& c : cases) {
        const char* path = c.bundlePath == nullptr && c.classID != nullptr ? gain.c_str() : c.bundlePath;
        EXPECT_EQ(tq_vst_create(path, c.classID, c.state), nullptr);
        EXPECT_STREQ(tq_vst_error(), c.message);
    }
    // A success leaves the last message alone.
    Effect ok("TqGain", TQ_GAIN_CLASS, folder.file("missing.plist"));
    ASSERT_NE(ok.vst, nullptr);
    EXPECT_STREQ(tq_vst_error(), "Cannot read VST3 saved state.");
    EXPECT_EQ(tq_vst_configure(ok.vst, 3, 48000), 0);
    EXPECT_STREQ(tq_vst_error(), "VST3 effects currently support mono or stereo.");
}

// Only create, configure, attach, show and save report through the message: a failing name, detach
// or free must not overwrite the one a caller is about to read.
TEST(LiveVST, OnlyTheFiveReportingFunctionsSetTheMessage) {
    Effect effect("TqGain", TQ_GAIN_CLASS);
    ASSERT_NE(effect.vst, nullptr) << tq_vst_error();
    EXPECT_EQ(tq_vst_create("/nonexistent/Nothing.vst3", TQ_GAIN_CLASS, ""), nullptr);
    const std::string created = tq_vst_error();
    ASSERT_FALSE(created.empty());

    const std::string longName(4096, 'n'); // storing it needs memory
    allocationsFail = true;
    tq_vst_name(effect.vst, longName.c_str());
    tq_vst_detach(effect.vst, &effect);
    allocationsFail = false;
    EXPECT_EQ(tq_vst_error(), created);

    // The reporting functions still replace it.
    EXPECT_EQ(tq_vst_show(effect.vst), 0);
    EXPECT_NE(tq_vst_error(), created);
}

// 2500 frames run as 1024 + 1024 + 452: the delay line carries over every chunk boundary.
TEST(LiveVST, ProcessesLongSlicesInChunksOf1024) {
    Effect effect("TqLatency", TQ_LATENCY_CLASS);
    ASSERT_NE(effect.vst, nullptr) << tq_vst_error();
    ASSERT_EQ(tq_vst_configure(effect.vst, 2, 48000), 1) << tq_vst_error();
    std::vector<float> left = ramp(2500, 1.0f), right = ramp(2500, -1.0f);
    ASSERT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 2500), 1);
    for (int i = 0; i < 2500; ++i) {
        const float expected = i < 512 ? 0.0f : static_cast<float>(i - 511);
        ASSERT_EQ(left[static_cast<size_t>(i)], expected) << i;
        ASSERT_EQ(right[static_cast<size_t>(i)], -expected) << i;
    }
}

TEST(LiveVST, MonoWritesOnlyLeftAndReconfigures) {
    Effect effect("TqGain", TQ_GAIN_CLASS);
    ASSERT_EQ(tq_vst_configure(effect.vst, 1, 44100), 1) << tq_vst_error();
    std::vector<float> left(300, 1.0f), right(300, 7.0f);
    ASSERT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 300), 1);
    EXPECT_NEAR(left[299], std::pow(10.0, -6.0 / 20.0), 1e-6);
    EXPECT_EQ(right[0], 7.0f);
    ASSERT_EQ(tq_vst_configure(effect.vst, 2, 96000), 1) << tq_vst_error();
    ASSERT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 300), 1);
    EXPECT_NEAR(right[0], 7.0 * std::pow(10.0, -6.0 / 20.0), 1e-5);
}

TEST(LiveVST, ProcessNeedsAConfigurationAndLeavesTheMessageAlone) {
    Effect effect("TqGain", TQ_GAIN_CLASS);
    tq_vst_configure(effect.vst, 5, 48000); // sets a known message
    const std::string before = tq_vst_error();
    std::vector<float> left(16, 1.0f), right(16, 1.0f);
    EXPECT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 0), 1);
    EXPECT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), -3), 1);
    EXPECT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 16), 0);
    EXPECT_EQ(before, tq_vst_error());
    EXPECT_EQ(left[0], 1.0f);
}

// The library hands the effect's output on as it is; refusing non-finite samples is the
// rack step's job, so it must be able to see them.
TEST(LiveVST, PassesNonFiniteOutputOnForTheCallerToRefuse) {
    Effect effect("TqNaN", TQ_NAN_CLASS);
    ASSERT_EQ(tq_vst_configure(effect.vst, 2, 48000), 1) << tq_vst_error();
    std::vector<float> left(2500, 0.5f), right(2500, -0.5f);
    ASSERT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 2500), 1);
    for (int i = 0; i < 2500; ++i) {
        const bool chunkStart = i % 1024 == 0;
        EXPECT_EQ(std::isnan(left[static_cast<size_t>(i)]), chunkStart) << i;
        EXPECT_EQ(std::isnan(right[static_cast<size_t>(i)]), chunkStart) << i;
    }
}

TEST(LiveVST, TheRenderPathAllocatesNothing) {
    {
        Trap trap;
        void* probe = ::operator new(16);
        asm volatile("" : : "r"(probe) : "memory"); // keep the call
        ::operator delete(probe);
        EXPECT_EQ(trappedAllocations, 1); // the trap itself works
    }
    for (auto [name, classID] : {std::pair{"TqMany", TQ_MANY_CLASS}, {"TqGain", TQ_GAIN_CLASS}}) {
        SCOPED_TRACE(name);
        Effect effect(name, classID);
        ASSERT_EQ(tq_vst_configure(effect.vst, 2, 48000), 1) << tq_vst_error();
        std::vector<float> left(3000, 0.25f), right(3000, 0.25f);
        {
            Trap trap; // 601 dirty parameters, then steady blocks, all in chunks
            for (int block = 0; block < 4; ++block) {
                ASSERT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 3000), 1);
            }
            EXPECT_EQ(trappedAllocations, 0);
        }
    }
}

TEST(LiveVST, RestoresAndSavesThroughTheStateFile) {
    ScratchFolder folder;
    const std::string initial = folder.file("initial.plist");
    // Written in the XML form: the swap switched off, applied when the effect is created.
    writeFile(initial, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>parameters</key><dict><key>1</key><real>0</real></dict>"
                       "</dict></plist>\n");
    Effect effect("TqSwap", TQ_SWAP_CLASS, initial);
    ASSERT_NE(effect.vst, nullptr) << tq_vst_error();
    ASSERT_EQ(tq_vst_configure(effect.vst, 2, 48000), 1) << tq_vst_error();
    std::vector<float> left(64, 1.0f), right(64, 2.0f);
    ASSERT_EQ(tq_vst_process(effect.vst, left.data(), right.data(), 64), 1);
    EXPECT_EQ(left[0], 1.0f); // not swapped

    const std::string saved = folder.file("saved.plist");
    ASSERT_EQ(tq_vst_save(effect.vst, saved.c_str()), 1) << tq_vst_error();
    ProgramResult check = runProgram({"python3", "-c",
                                      "import plistlib,sys; p=plistlib.load(open(sys.argv[1],'rb'));"
                                      "print(sorted(p), p['parameters'], p['component'][4:])",
                                      saved});
    EXPECT_EQ(check.output, "['component', 'controller', 'parameters'] {'1': 0.0} b'swap'\n");

    // The saved file brings the same settings back into a new instance.
    Effect again("TqSwap", TQ_SWAP_CLASS, saved);
    ASSERT_EQ(tq_vst_configure(again.vst, 2, 48000), 1) << tq_vst_error();
    ASSERT_EQ(tq_vst_process(again.vst, left.data(), right.data(), 64), 1);
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(tq_vst_save(effect.vst, folder.file("none/saved.plist").c_str()), 0);
    EXPECT_STREQ(tq_vst_error(), "Cannot save VST3 settings.");
}

TEST(LiveVST, EditorRequestsFailClearlyWithoutAnEditor) {
    struct Case {
        const char* name;
        const char* classID;
        const char* message;
    } cases[] = {
        {"TqLatency", TQ_LATENCY_CLASS, "This VST3 effect has no graphical editor."},
        {"TqGain", TQ_GAIN_CLASS, "This VST3 effect has no Linux graphical editor."},
        // An editor exists, but this program runs no Qt application to show it in.
        {"TqEditor", TQ_EDITOR_CLASS, "Could not open the native plug-in editor."},
    };
    for (const Case& c : cases) {
        Effect effect(c.name, c.classID);
        ASSERT_NE(effect.vst, nullptr) << tq_vst_error();
        EXPECT_EQ(tq_vst_show(effect.vst), 0);
        EXPECT_STREQ(tq_vst_error(), c.message);
        int notAView = 0;
        tq_vst_detach(effect.vst, &notAView); // not the parent view: nothing happens
        tq_vst_name(effect.vst, "Renamed");
    }
    Effect editor("TqEditor", TQ_EDITOR_CLASS);
    EXPECT_EQ(tq_vst_attach(editor.vst, nullptr), 0);
    EXPECT_STREQ(tq_vst_error(), "The plug-in editor could not attach inside the rack.");
    tq_vst_free(nullptr);
}
