#include "main/history/EditState.hpp"

#include <QStringList>
#include <gtest/gtest.h>

using tq::AudioClip;
using tq::EditHistory;
using tq::EditState;

namespace {

// A clip of `channels` channels that all share one buffer: it counts channels × frames × 4 bytes
// in the history's bound while holding only one buffer in memory.
AudioClip sharedClip(size_t channels, size_t frames) {
    auto buffer = std::make_shared<const tq::Samples>(frames, 0.25f);
    return AudioClip(std::vector<tq::Channel>(channels, buffer), 48000);
}

EditState audio(const QString& label, AudioClip clip = sharedClip(1, 4)) {
    return EditState::audio(label, std::move(clip), {});
}
EditState setting(const QString& label) {
    return EditState::settings(std::make_shared<tq::ParameterGroup>(label));
}

QStringList labels(const std::vector<EditState>& history) {
    QStringList out;
    for (const auto& state : history)
        out << state.label;
    return out;
}

TEST(EditHistory, KeepsTwelveAudioStepsAndDropsOlderEntriesOfEitherKind) {
    std::vector<EditState> history;
    history.push_back(setting("old setting"));
    for (int i = 1; i <= 12; ++i)
        history.push_back(audio(QString::number(i)));
    history.push_back(setting("new setting"));
    EditHistory::bound(history);
    EXPECT_EQ(history.size(), 14u); // settings steps do not count
    history.push_back(audio("13"));
    EditHistory::bound(history);
    // The 13th audio step pushes out the first audio step and the settings step before it.
    EXPECT_EQ(labels(history).front(), "2");
    EXPECT_EQ(EditHistory::audioSteps(history), 12);
    EXPECT_EQ(labels(history).back(), "13");
}

TEST(EditHistory, BoundsSampleMemoryCountingSharedBuffersInFull) {
    // 64 channels × 2^20 frames × 4 bytes = exactly 256 MiB, held in one 4 MiB buffer.
    const AudioClip quarter = sharedClip(16, 1 << 20); // 64 MiB
    EXPECT_EQ(EditState::audio("q", quarter, {}).sampleBytes(), 64 << 20);
    std::vector<EditState> history;
    for (int i = 0; i < 4; ++i)
        history.push_back(audio(QString::number(i), quarter));
    history.push_back(setting("s"));
    EditHistory::bound(history);
    EXPECT_EQ(history.size(), 5u); // exactly 256 MiB is allowed
    history.push_back(audio("4", quarter));
    EditHistory::bound(history);
    EXPECT_EQ(labels(history), QStringList({"1", "2", "3", "s", "4"}));

    // A single step above the bound stays: the last entry is never removed.
    std::vector<EditState> huge{audio("huge", sharedClip(65, 1 << 20))};
    EditHistory::bound(huge);
    EXPECT_EQ(huge.size(), 1u);
    EXPECT_EQ(EditState::settings(std::make_shared<tq::ParameterGroup>("x")).sampleBytes(), 0);
}

TEST(EditHistory, ASettingsStepEmptiesRedoAndKeeps200Entries) {
    std::vector<EditState> history{audio("first audio")};
    std::vector<EditState> redo{audio("undone")};
    for (int i = 0; i < 200; ++i)
        EditHistory::appendSettings(history, redo, std::make_shared<tq::ParameterGroup>("s"));
    EXPECT_TRUE(redo.empty());
    EXPECT_EQ(history.size(), 200u);
    EXPECT_EQ(EditHistory::audioSteps(history), 0); // the oldest entry went, audio or not
    const EditState& last = history.back();
    EXPECT_EQ(last.clip.channelCount(), 0u);
    EXPECT_EQ(last.clip.rate, 48000);
    EXPECT_TRUE(last.markers.empty());
    EXPECT_TRUE(last.isSettings());
}

} // namespace
