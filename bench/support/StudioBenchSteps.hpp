#pragma once
// Small steps the benchmarks that drive a whole Studio share: reading the process's own memory
// figures and letting the event loop run until the work it started is over.
#include "main/studio/Studio.hpp"

#include <QCoreApplication>

#include <fstream>
#include <string>

namespace tq::benchsteps {

// A figure of /proc/self/status ("VmRSS", "RssAnon", ...) in MiB; 0 when it is not there.
inline double statusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

// A few turns of the event loop, for what the work posted back to the main thread.
inline void turn(int rounds = 20) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline void waitIdle(Studio& studio) {
    while (studio.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace tq::benchsteps
