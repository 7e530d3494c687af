#pragma once
// SymbolTable: the program's symbols ("waveform", "play.fill", ...) as small SVG icons drawn for
// this project on one 24-unit grid with one stroke, built into the program's resources. Icons are
// drawn in black and tinted to the colour asked for (a control's text colour), so one picture
// serves every state. Rendered pictures are cached by name, colour, size and pixel ratio. Main
// thread only (the cache has no lock).
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace tq::SymbolTable {

// Whether the table has an icon for the symbol name.
bool has(const QString& name);
// Every symbol name, sorted.
QStringList names();
// The icon tinted with `tint`, `size` logical pixels square at the device pixel ratio; a null
// pixmap for an unknown name.
QPixmap pixmap(const QString& name, const QColor& tint, int size, qreal devicePixelRatio = 1.0);
// A QIcon of the tinted symbol (for actions and plain buttons).
QIcon icon(const QString& name, const QColor& tint, int size = 16);
// Draws the tinted symbol centred in `rect`, as large as fits; nothing for an unknown name.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint);

} // namespace tq::SymbolTable
