#pragma once
// Shared set-up of the direct effects suites on a real Studio: the one model reset as the
// self-test does, its merge clock moved by hand, documents from generated audio, and waits that
// turn the event loop until a render or measurement has come back.
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

class DirectModelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        model().clearPreview();
        model().setDrafts({});
        model().setStrength(0.5);
        now() = std::chrono::steady_clock::time_point(std::chrono::hours(1));
        model().setClock([] { return now(); });
        studio = std::make_unique<tq::Studio>();
        studio->timer()->stop();
        studio->setRecents(std::make_shared<tq::RecentItems>(nullptr));
    }
    void TearDown() override {
        waitIdle();
        studio.reset();
        model().setClock([] { return std::chrono::steady_clock::now(); });
    }

    static tq::DirectEffectsModel& model() { return tq::DirectEffectsModel::shared(); }
    static std::chrono::steady_clock::time_point& now() {
        static std::chrono::steady_clock::time_point time;
        return time;
    }
    static void later(double seconds) {
        now() += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }

    // Appends a document and makes it current; its identity.
    tq::Uuid open(const tq::AudioClip& audio, const QString& name = "take.wav") {
        tq::Session session;
        session.name = name;
        session.original = audio;
        session.clip = audio;
        auto sessions = studio->sessions();
        sessions.push_back(session);
        studio->setSessions(sessions);
        EXPECT_TRUE(studio->choose(int(sessions.size()) - 1, true));
        return session.id;
    }
    // Turns the event loop until the model has no job (and the studio is not busy), for at most
    // `seconds`; whether it got there.
    bool waitIdle(double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (model().working() || model().preparing() || (studio && studio->busy())) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QTest::qWait(2);
        }
        QCoreApplication::processEvents();
        return true;
    }
    // Switches one module of the active file on with these values.
    void enable(tq::EffectKind kind, tq::ParameterValues values = {}) {
        model().update(studio->active().id, kind, [&](tq::RackEffect& module) {
            module.enabled = true;
            for (const auto& [key, value] : values)
                module.values[key] = value;
        });
    }
    bool renderAndWait() {
        model().render(*studio);
        return waitIdle();
    }

    std::unique_ptr<tq::Studio> studio;
};
