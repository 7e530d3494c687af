#pragma once
// The application's one dark palette. Seven colours are fixed for the life of the process; `panel`
// and `workspaceColor` follow the workspace theme (WorkspaceTools::theme) and are looked up again
// at every call, so a view repainted after a theme change shows the new theme. The platform's
// named colours that views use (system yellow, orange, green, ...) come from one fixed table here
// too, so no view makes up its own. Main thread only (the fixed colours are built once).
#include "main/audio/model/EffectKind.hpp"

#include <QColor>
#include <QString>

namespace tq {

// Fixed colours.
const QColor& accent();
const QColor& canvasColor();
const QColor& textColor();
const QColor& muted();
const QColor& lineColor();
// Defaults of the waveform view's own drawing: its selection colour and its accent fills.
const QColor& selectionNS();
const QColor& accentNS();

// The surfaces of a named theme: "Graphite", "Midnight", anything else is "Slate".
QColor themePanel(const QString& theme);
QColor themeWorkspace(const QString& theme);
// The surfaces of the current theme (WorkspaceTools::shared().theme()).
QColor panel();
QColor workspaceColor();

// A colour at another opacity (0...1).
QColor withOpacity(const QColor& colour, double opacity);

// The platform's named colours in their dark-appearance form.
enum class SystemColor {
    red,
    orange,
    yellow,
    green,
    mint,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    gray,
    lightGray,      // the fixed light grey (white 2/3) of secondary canvas text
    label,          // primary text of plain platform controls
    secondaryLabel, // the "secondary" text style
    windowBackground,
};
QColor systemColor(SystemColor name);

// The panel tints of the workbench, and one tint per effect category.
namespace WorkbenchPalette {
const QColor& files();
const QColor& edit();
const QColor& plugins();
const QColor& analysis();
const QColor& output();
QColor category(EffectCategory category);
} // namespace WorkbenchPalette

} // namespace tq
