// Long operations compare their own working memory with the room the process has left before they
// start. In a child process of this test, under an address-space limit that leaves less room than
// one copy of a long document, each operation is refused at once with the memory message, nothing
// started, the audio and its history as they were; with the limit lifted the same operation runs.
#include "StudioFixture.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/Sanitized.hpp"
#include "tests/support/TestSupport.hpp"

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace tq;

namespace {

constexpr const char* kUnderLimitChild = "TQ_WORK_UNDER_ADDRESS_LIMIT";

// 12 million frames (over four minutes at 48 kHz): 48 MB of samples; the limit leaves 32 MB.
constexpr size_t kFrames = 12'000'000;
constexpr std::uint64_t kRoom = std::uint64_t(32) << 20;

class StudioWorkingMemory : public StudioFixture {
  protected:
    // Turns the main loop until `done` holds; the limit only stops a hung job, and is generous so a
    // loaded machine never trips it.
    static bool awaitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }
    static void limitRoom(std::uint64_t room) {
        const rlimit limited{rlim_t(testsupport::mappedBytes() + room), RLIM_INFINITY};
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
        ASSERT_LT(memoryRoomBytes(), room + (std::uint64_t(4) << 20));
    }
    static void liftLimit() {
        const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &lifted), 0);
    }
};

struct Operation {
    const char* name;
    // Before the limit: what the operation needs (a selection, a noise print, an arrangement).
    std::function<void(Studio&)> prepare;
    std::function<void(Studio&)> run;
    // With room: whether it ran (by default, one undo step was recorded).
    std::function<bool(Studio&)> ran;
};

TEST_F(StudioWorkingMemory, OperationsTheRoomLeftCannotHoldAreRefusedBeforeTheyStart) {
    if (TQ_ADDRESS_SANITIZED)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (testsupport::ranInChildProcess(kUnderLimitChild)) return;
    const AudioClip audio = clip(1, kFrames, 0.25f, 48000);
    const AudioClip quiet = clip(1, 48000, 0.001f, 48000);
    DirectEffectsModel& direct = DirectEffectsModel::shared();
    RepairPreview repair;
    const auto select = [](TimeRange range) { return [range](Studio& s) { s.setSelection(range); }; };
    const std::vector<Operation> operations = {
        {"noise reduction", [&](Studio& s) { s.setNoiseProfile(noisePrint(quiet)); },
         [](Studio& s) { s.reduceNoise(); }, nullptr},
        {"tape-style speed change", nullptr,
         [](Studio& s) { s.transformMusic(1.25, 0, false, std::nullopt); }, nullptr},
        {"spatial encode", nullptr, [](Studio& s) { s.spatialOperation("encode", SpatialFormat::sn3d); },
         [](Studio& s) { return s.sessions().size() == 2; }},
        {"gain process", nullptr, [](Studio& s) { s.apply("Gain"); }, nullptr},
        {"background sample edit", nullptr, [](Studio& s) { s.editMore("Invert polarity"); }, nullptr},
        {"section render",
         [](Studio& s) {
             s.enableSections();
             s.setPlayhead(100);
         },
         [](Studio& s) { s.splitSection(); }, nullptr},
        {"delete selection", select({10, 11}), [](Studio& s) { s.deleteSelection(); }, nullptr},
        {"copy selection", select({0, 240}), [](Studio& s) { s.copySelection(); },
         [](Studio& s) { return s.clipboard().has_value(); }},
        // Both or neither: nothing is copied when the delete could not follow.
        {"cut selection", select({10, 11}), [](Studio& s) { s.cutSelection(); },
         [](Studio& s) { return s.active().history.size() == 1 && s.clipboard(); }},
        {"paste", [](Studio& s) { s.setClipboard(StudioFixture::clip(1, 4800, 0.5f, 48000)); },
         [](Studio& s) { s.pasteAudio(); }, nullptr},
        {"direct effects render",
         [&](Studio& s) {
             direct.update(s.active().id, EffectKind::highpass,
                           [](RackEffect& module) { module.enabled = true; });
         },
         [&](Studio& s) { direct.render(s); },
         [&](Studio& s) { return !direct.working() && direct.valid(s); }},
        {"repair preview", nullptr, [&](Studio& s) { repair.prepare(s, s.repairSettings()); },
         [&](Studio&) { return repair.ready(); }},
        {"repair apply",
         [&](Studio& s) {
             repair.prepare(s, s.repairSettings());
             ASSERT_TRUE(awaitUntil([&] { return repair.ready(); })) << repair.message().toStdString();
         },
         [&](Studio& s) { repair.apply(s, s.repairSettings()); }, nullptr},
    };
    const QString ranOut = QString::fromUtf8(kMemoryRanOutMessage);
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        studio->setSessions({});
        open(audio);
        studio->setClipboard(std::nullopt);
        if (operation.prepare) operation.prepare(*studio);
        studio->setStatus("ready");
        const Channel before = studio->active().clip.channels[0];
        const bool clipboard = studio->clipboard().has_value();

        limitRoom(kRoom);
        operation.run(*studio);
        liftLimit();
        // Refused there and then: nothing was started.
        EXPECT_FALSE(studio->busy());
        EXPECT_EQ(studio->status(), ranOut);
        EXPECT_EQ(studio->sessions().size(), 1u);
        EXPECT_EQ(studio->active().clip.channels[0], before);
        EXPECT_TRUE(studio->active().history.empty());
        EXPECT_EQ(studio->clipboard().has_value(), clipboard);

        studio->setStatus("ready");
        operation.run(*studio);
        const auto ran =
            operation.ran ? operation.ran : [](Studio& s) { return s.active().history.size() == 1; };
        EXPECT_TRUE(awaitUntil([&] { return !studio->busy() && ran(*studio); }))
            << studio->status().toStdString() << " / " << direct.message().toStdString() << " / "
            << repair.message().toStdString();
        EXPECT_NE(studio->status(), ranOut);
        repair.cancel(*studio, false);
    }
}

} // namespace
