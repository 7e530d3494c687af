#pragma once
// Shared by the rack suites: waiting for background work on the event loop, generated audio, and
// scripted dialogs answering the rack file panels.
#include "../StudioFixture.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QTest>

#include <chrono>
#include <cmath>

namespace racktest {

// Runs the event loop until `done` answers true or `seconds` pass.
template <class Condition> bool waitUntil(Condition done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(2);
    }
    return true;
}

// A two-tone clip whose channels differ, so channel mix-ups show.
inline tq::AudioClip tones(double seconds, double rate = 48000, std::size_t channels = 2) {
    std::vector<tq::Samples> rows(channels, tq::Samples(std::size_t(seconds * rate)));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < rows[c].size(); ++i)
            rows[c][i] = float(0.3 * std::sin(0.013 * double(i) * double(c + 1)) + 0.05 * double(c));
    return tq::AudioClip::fromSamples(std::move(rows), rate);
}

class RackFixture : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        scope = std::make_unique<tq::DialogsScope>(dialogs);
    }
    void TearDown() override {
        if (studio) studio->stop();
        scope.reset();
        StudioFixture::TearDown();
    }
    // Waits for a background job of the studio to hand its result over.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !studio->busy(); })) << studio->status().toStdString();
    }

    tq::ScriptedDialogs dialogs;
    std::unique_ptr<tq::DialogsScope> scope;
};

} // namespace racktest
