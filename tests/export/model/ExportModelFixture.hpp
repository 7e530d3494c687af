#pragma once
// Shared by the export model suites: a Studio without ticks, scripted panels, the helpers of this
// build, a scratch folder, generated clips, and waiting on the event loop for a run to end.
#include "platform/lv2/LV2Fixtures.hpp"

#include "main/audio/clip/AudioClip.hpp"
#include "main/documents/RecentItems.hpp"
#include "main/export/AudioEncode.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace exporttest {

// Two channels that differ (channel c: a sine at 0.013 × (c + 1) rad per sample, offset 0.05 × c),
// peak below 0.4; `value` shifts every sample so that two clips of one shape are told apart.
inline tq::AudioClip tones(double seconds, double rate = 48000, size_t channels = 2, float value = 0) {
    std::vector<tq::Samples> rows(channels, tq::Samples(size_t(seconds * rate)));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < rows[c].size(); ++i)
            rows[c][i] = float(0.3 * std::sin(0.013 * double(i) * double(c + 1)) + 0.05 * double(c)) + value;
    return tq::AudioClip::fromSamples(std::move(rows), rate);
}

inline void expectSameSamples(const tq::AudioClip& a, const tq::AudioClip& b) {
    ASSERT_EQ(a.channelCount(), b.channelCount());
    for (size_t c = 0; c < a.channelCount(); ++c)
        EXPECT_EQ(a.channel(c), b.channel(c)) << "channel " << c;
}

class ExportModelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TQ_TOOL_DIR", tq::testsupport::binDir().c_str(), 1);
        studio = std::make_unique<tq::Studio>();
        studio->timer()->stop();
        studio->setRecents(std::make_shared<tq::RecentItems>(nullptr));
        scope = std::make_unique<tq::DialogsScope>(dialogs);
    }
    void TearDown() override {
        scope.reset();
        studio.reset();
        QCoreApplication::processEvents();
    }

    tq::AudioExportModel& model() { return studio->exportModel(); }

    // Makes `documents` the open tabs, the first one current.
    void open(std::vector<tq::Session> documents) {
        studio->setSessions(std::move(documents));
        studio->choose(0, false);
    }
    static tq::Session document(const QString& name, const tq::AudioClip& audio,
                                std::optional<tq::SpatialFormat> spatial = std::nullopt) {
        tq::Session session;
        session.name = name;
        session.original = audio;
        session.clip = audio;
        session.spatialFormat = spatial;
        return session;
    }

    // Turns the event loop until the run has handed its result back (five minutes at most: the
    // sanitized build on a loaded two-core machine needs minutes for all nine formats).
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while ((model().working() || studio->busy()) && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qWait(2);
        }
        ASSERT_FALSE(model().working()) << model().message().toStdString();
        ASSERT_FALSE(studio->busy());
    }

    QString path(const std::string& name) const { return QString::fromStdString((scratch / name).string()); }
    std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    tqtest::Scratch scratch;
    tq::ScriptedDialogs dialogs;
    std::unique_ptr<tq::DialogsScope> scope;
    std::unique_ptr<tq::Studio> studio;
};

} // namespace exporttest
