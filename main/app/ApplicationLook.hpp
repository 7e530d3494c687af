#pragma once
// The program's look: the Fusion style in the dark appearance, with a palette made from the theme
// colours (window from the workspace colour, base from the canvas, buttons from the panel, text,
// highlight from the accent, mid from the line colour). The palette is rebuilt when the workspace
// theme changes. Main thread only.
#include <QPalette>
#include <QString>

class QApplication;

namespace tq {

class WorkspaceTools;

QPalette themePalette(const QString& theme);
// Sets the style and palette of the application and follows the theme of `tools` (the shared
// instance when null).
void installApplicationLook(QApplication& application, WorkspaceTools* tools = nullptr);

} // namespace tq
