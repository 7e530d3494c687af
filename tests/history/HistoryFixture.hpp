#pragma once
// Shared set-up of the settings-history tests: a clean input context, a clock the test moves by
// hand, an owner that keeps the steps a tracker opens, and a way to "handle" one input event.
#include "main/history/ParameterTracker.hpp"
#include "main/history/ParameterUndoContext.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class HistoryFixture : public ::testing::Test {
  protected:
    using Time = std::chrono::system_clock::time_point;

    void SetUp() override {
        QCoreApplication::processEvents(); // end events left over by an earlier test
        tq::ParameterUndoContext::active = false;
        tq::ParameterUndoContext::depth = 0;
        tq::ParameterUndoContext::gesture.reset();
        tq::ParameterUndoContext::event = tq::Uuid::random();
        clock() = Time(std::chrono::hours(24 * 365 * 50));
        tq::ParameterUndoContext::now = [] { return clock(); };
    }
    void TearDown() override {
        tq::ParameterUndoContext::now = [] { return std::chrono::system_clock::now(); };
    }

    static Time& clock() {
        static Time now;
        return now;
    }
    static void wait(int milliseconds) { clock() += std::chrono::milliseconds(milliseconds); }

    // Begins an input event, runs what its handling changes, then lets the end-of-event block run.
    static void input(tq::InputEventType type, const std::function<void()>& handling = {}) {
        tq::ParameterUndoContext::beginEvent(type);
        if (handling) handling();
        QCoreApplication::processEvents();
    }

    // Wires a tracker to a plain list of steps, like the owners do.
    static void own(tq::ParameterTracker& tracker, std::vector<std::shared_ptr<tq::ParameterGroup>>& steps) {
        tracker.latest = [&steps]() -> std::shared_ptr<tq::ParameterGroup> {
            return steps.empty() ? nullptr : steps.back();
        };
        tracker.append = [&steps](std::shared_ptr<tq::ParameterGroup> group) {
            steps.push_back(std::move(group));
        };
    }
};
