// Jobs that run out of memory: an open and a rack render whose large allocations fail end with the
// memory message, leave the documents as they were, and the studio goes on working.
#include "StudioRackTestSupport.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/studio/StudioJob.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/AllocationTrap.hpp"
#include "tests/support/Sanitized.hpp"
#include "tests/support/TestSupport.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace tq;
using racktest::RackFixture;
using racktest::tones;
using testsupport::allocationtrap::MemoryRunsOut;

namespace {

// Larger than anything but a channel of the ten-second test audio (1.9 MB).
constexpr size_t kLargeAllocation = size_t(1) << 20;

const QString kRanOut = QString::fromUtf8(kMemoryRanOutMessage);

class StudioMemory : public RackFixture {
  protected:
    void SetUp() override {
        if (!testsupport::allocationtrap::works) GTEST_SKIP() << "the allocator belongs to the sanitizer";
        RackFixture::SetUp();
    }
    testsupport::ScratchFolder scratch{"tq-memory."};
};

TEST_F(StudioMemory, AnOpenThatRunsOutOfMemoryOpensNothingAndTheNextOneWorksAllocationTrap) {
    const std::string file = scratch.file("long.wav");
    tones(10).writeWav(file, true);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    open(tones(1), "kept.wav");
    const auto before = studio->sessions().front().id;
    {
        const MemoryRunsOut out(kLargeAllocation);
        studio->load({url});
        settle();
    }
    EXPECT_EQ(studio->status(), "long.wav: " + kRanOut);
    ASSERT_EQ(studio->sessions().size(), 1u);
    EXPECT_EQ(studio->sessions().front().id, before);

    studio->load({url});
    settle();
    ASSERT_EQ(studio->sessions().size(), 2u);
    EXPECT_EQ(studio->active().clip.frames(), 480000);
}

TEST_F(StudioMemory, ARenderThatRunsOutOfMemoryLeavesTheAudioAllocationTrap) {
    const AudioClip audio = tones(10);
    open(audio);
    studio->preset("Slapback");
    const int revision = studio->revision();
    for (const bool apply : {false, true}) {
        {
            const MemoryRunsOut out(kLargeAllocation);
            studio->renderRack(apply);
            settle();
        }
        EXPECT_TRUE(studio->status().endsWith(kRanOut)) << studio->status().toStdString();
        EXPECT_FALSE(studio->previewEnabled());
        EXPECT_EQ(studio->revision(), revision);
        EXPECT_EQ(studio->active().clip.channel(0), audio.channel(0));
        EXPECT_FALSE(studio->rack().empty());
    }
    studio->renderRack(true);
    settle();
    EXPECT_TRUE(studio->rack().empty()) << studio->status().toStdString();
    EXPECT_NE(studio->active().clip.channel(0), audio.channel(0));
}

// Any background job: an allocation that fails in its work, or in its hand-over on the main
// thread, ends it with the message and releases busy; the studio takes the next job.
TEST_F(StudioMemory, AJobWhoseAllocationFailsEndsWithTheMessageAllocationTrap) {
    open(tones(1));
    for (const bool inWork : {true, false}) {
        studio->setBusy(true);
        studio->setStatus("working");
        runJob<int>(
            studio.get(),
            [inWork] {
                if (inWork) throw std::bad_alloc();
                return 1;
            },
            [](Studio&, int&) { throw std::bad_alloc(); });
        settle();
        EXPECT_EQ(studio->status(), kRanOut);
    }
    bool done = false;
    studio->setBusy(true);
    runJob<int>(
        studio.get(), [] { return 2; },
        [&done](Studio& owner, int& value) {
            done = value == 2;
            owner.setBusy(false);
        });
    settle();
    EXPECT_TRUE(done);
}

} // namespace

namespace {

constexpr const char* kRenderUnderLimitChild = "TQ_RENDER_UNDER_ADDRESS_LIMIT";

} // namespace

// A rack render's working memory is compared with the room left before it starts: under an
// address-space limit (a child process of this test) too small for the render of a long file,
// Preview and Apply are refused at once, in words, with the audio as it was; lifted, Apply runs.
TEST_F(StudioMemory, ARackRenderTheRoomLeftCannotHoldIsRefusedBeforeItStarts) {
    if (TQ_ADDRESS_SANITIZED) GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (testsupport::ranInChildProcess(kRenderUnderLimitChild)) return;
    Studio& studio = *this->studio;
    // 20 million frames (under seven minutes): 80 MB of samples, with 48 MB of address space left
    // beside them.
    open(AudioClip::fromSamples({Samples(20'000'000, 0.25f)}, 48000));
    studio.preset("Slapback");
    const Channel before = studio.active().clip.channels[0];
    const rlimit limited{rlim_t(testsupport::mappedBytes() + (std::uint64_t(48) << 20)), RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    for (const bool apply : {false, true}) {
        studio.renderRack(apply);
        EXPECT_FALSE(studio.busy());
        EXPECT_EQ(studio.status(), kRanOut);
    }
    EXPECT_EQ(studio.active().clip.channels[0], before);
    EXPECT_TRUE(studio.active().history.empty());

    const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lifted), 0);
    studio.renderRack(true);
    settle();
    EXPECT_EQ(studio.active().history.size(), 1u) << studio.status().toStdString();
}
