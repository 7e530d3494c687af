#pragma once
// Helpers the command view suites share: the real main window (from the menu suites' fixture),
// clicks through the window as a user makes them, and renders into review/.
#include "tests/app/menus/MenusFixture.hpp"

#include "main/app/views/RootView.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QDir>
#include <QTest>

namespace tq::commandstest {

inline void review(QWidget& widget, const QString& name) {
    QDir().mkpath(TQ_REVIEW_DIR);
    widget.grab().save(QString(TQ_REVIEW_DIR) + "/" + name + ".png");
}

// Presses `widget` through its window, so the event monitor sees the click as it sees a user's.
inline void click(QWidget* widget, QPoint at = {}) {
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, local));
    QCoreApplication::processEvents();
}

// A rendered colour's distance from `expected` (largest channel difference, 0...255).
inline int colourDistance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace tq::commandstest
