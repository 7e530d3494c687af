#pragma once
// Shared set-up of the Studio tests: a Studio without ticks, a clean input context with a clock
// moved by hand, documents made from generated audio, and the gain watched like a user setting.
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

class StudioFixture : public ::testing::Test {
  protected:
    using Time = std::chrono::system_clock::time_point;

    void SetUp() override {
        QCoreApplication::processEvents();
        tq::ParameterUndoContext::active = false;
        tq::ParameterUndoContext::depth = 0;
        tq::ParameterUndoContext::gesture.reset();
        clock() = Time(std::chrono::hours(24 * 365 * 50));
        tq::ParameterUndoContext::now = [] { return clock(); };
        studio = std::make_unique<tq::Studio>();
        studio->timer()->stop();
        studio->parameterHistory().watch(studio.get(), &tq::Studio::gainChanged, &tq::Studio::gain,
                                         &tq::Studio::setGain, "gain", "Gain");
    }
    void TearDown() override {
        studio.reset();
        tq::ParameterUndoContext::now = [] { return std::chrono::system_clock::now(); };
    }

    static Time& clock() {
        static Time now;
        return now;
    }
    static void wait(int milliseconds) { clock() += std::chrono::milliseconds(milliseconds); }
    static void input(tq::InputEventType type, const std::function<void()>& handling) {
        tq::ParameterUndoContext::beginEvent(type);
        handling();
        QCoreApplication::processEvents();
    }
    // One key press that sets the gain, a second after the last one.
    void keyGain(double value) {
        wait(1000);
        input(tq::InputEventType::keyDown, [&] { studio->setGain(value); });
    }

    // `channels` channels of `frames` samples, channel c holding the value value + c.
    static tq::AudioClip clip(size_t channels, size_t frames, float value, double rate = 1000) {
        std::vector<tq::Samples> samples;
        for (size_t c = 0; c < channels; ++c)
            samples.emplace_back(frames, value + float(c));
        return tq::AudioClip::fromSamples(std::move(samples), rate);
    }
    static tq::Session document(const QString& name, const tq::AudioClip& audio) {
        tq::Session session;
        session.name = name;
        session.original = audio;
        session.clip = audio;
        return session;
    }
    // Opens documents the way openers do: append, then choose the new last tab.
    void open(const tq::AudioClip& audio, const QString& name = "take.wav") { open(document(name, audio)); }
    void open(tq::Session session) {
        auto sessions = studio->sessions();
        sessions.push_back(std::move(session));
        studio->setSessions(sessions);
        ASSERT_TRUE(studio->choose(int(sessions.size()) - 1, true));
    }
    float sample(size_t channel = 0) const { return studio->active().clip.channel(channel).front(); }

    std::unique_ptr<tq::Studio> studio;
};
