#pragma once
// The background pattern of Studio's long jobs: `work` runs on the global thread pool over values
// it captured, and `done` gets its result once, queued to the main thread, unless the studio is
// gone by then. `work` must not touch the studio.
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace tq {

template <class Result>
void runJob(Studio* studio, std::function<Result()> work, std::function<void(Studio&, Result&)> done) {
    QPointer<Studio> self(studio);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, done = std::move(done)]() {
                if (self) done(*self, *result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tq
