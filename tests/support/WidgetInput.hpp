#pragma once
// Helpers the widget suites share: a click made through the widget's window, the way a user's click
// arrives (so the event monitor and the settings history see it), and a rendering saved into the
// build's review folder.
#include "tests/support/TestPaths.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace tq::testsupport {

// Presses `widget` at `at` (its centre when null) through its window.
inline void click(QWidget* widget, QPoint at = {}) {
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, local));
    QCoreApplication::processEvents();
}

// Saves what `widget` shows as review/<name>.png, once its queued layout work has run (a scroll
// area hides a bar it no longer needs only then).
inline void review(QWidget& widget, const QString& name) {
    QCoreApplication::processEvents();
    QDir().mkpath(QString::fromStdString(reviewDir()));
    widget.grab().save(QString::fromStdString(reviewDir()) + "/" + name + ".png");
}

} // namespace tq::testsupport
