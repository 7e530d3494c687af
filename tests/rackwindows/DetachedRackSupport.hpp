// Shared pieces of the floating rack's tests: a Studio fixture whose rack views are brought up to
// date at once, a bounded wait on the event loop, and renders kept in <build>/review.
#pragma once
#include "main/rackwindows/RackViewUpdates.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <string>

namespace racktests {

template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(5);
    }
    return true;
}

// The widget as drawn, kept as review/<name>.png.
inline QImage keep(QWidget& widget, const std::string& name) {
    widget.ensurePolished();
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    image.save(
        QString::fromStdString(tq::testsupport::reviewDir() + "/%1.png").arg(QString::fromStdString(name)));
    return image;
}

class RackViewFixture : public StudioFixture {
  protected:
    // The rack views read Studio again now, not on the next turn of the loop.
    void settle() {
        QCoreApplication::processEvents();
        studio->rackViewUpdates().refresh();
        QCoreApplication::processEvents();
    }
    // Two seconds of a quiet stereo tone at 48 kHz.
    static tq::AudioClip tone(double seconds = 2, float level = 0.05f) {
        const double rate = 48000;
        return tq::AudioClip::fromSamples(
            std::vector<tq::Samples>(2, tq::Samples(size_t(seconds * rate), level)), rate);
    }
};

} // namespace racktests
