#pragma once
// Helpers the command view suites share: the real main window (from the menu suites' fixture),
// clicks through the window as a user makes them, and renders into review/.
#include "tests/support/WidgetInput.hpp"
#include "tests/app/menus/MenusFixture.hpp"

#include "main/app/views/RootView.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QDir>
#include <QTest>

namespace tq::commandstest {

using testsupport::click;
using testsupport::review;

// A rendered colour's distance from `expected` (largest channel difference, 0...255).
inline int colourDistance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace tq::commandstest
