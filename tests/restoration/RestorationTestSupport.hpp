// Shared by the restoration tests: a studio with documents of generated audio, and waiting for
// background work by turning the event loop until a condition holds (with a generous deadline that
// only stops a hung job).
#pragma once

#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>

namespace tq::restorationtest {

inline bool waitUntil(const std::function<bool()>& done, double seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Turns the event loop for a while: for results that must not arrive.
inline void settle(int milliseconds = 300) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Adds a document of `audio` and makes it active.
inline void open(Studio& studio, const AudioClip& audio, const char* name = "take.wav") {
    Session session;
    session.name = name;
    session.original = audio;
    session.clip = audio;
    std::vector<Session> sessions = studio.sessions();
    sessions.push_back(session);
    studio.setSessions(sessions);
    studio.choose(int(sessions.size()) - 1, true);
}

// Music-like channels with a few clicks: every tool finds something to change.
inline AudioClip material(size_t channels, double rate, double seconds, unsigned seed = 3) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> hiss(-0.01f, 0.01f);
    const size_t frames = size_t(rate * seconds);
    std::vector<Samples> out(channels, Samples(frames));
    for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            out[c][i] = float(0.3 * std::sin(2 * M_PI * (110 + 57 * c) * t) +
                              0.2 * std::sin(2 * M_PI * 2900 * t + c) + 0.1 * std::sin(2 * M_PI * 9000 * t)) +
                        hiss(random);
        }
        for (size_t at = 997; at < frames; at += 7919)
            out[c][at] = c % 2 ? -0.95f : 0.95f;
    }
    return AudioClip::fromSamples(std::move(out), rate);
}

class StudioFixture {
  public:
    StudioFixture() {
        ParameterUndoContext::active = false;
        ParameterUndoContext::depth = 0;
        studio.timer()->stop();
    }
    Studio studio;
};

} // namespace tq::restorationtest
