// Waiting on the event loop for a condition, for suites whose models answer through queued calls,
// timers and the sound server.
#pragma once

#include <QTest>

#include <chrono>

namespace tq::test {

// Runs the event loop until `done` answers true or `seconds` pass; whether it did.
template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace tq::test
