#pragma once
// Small pieces the analysis views share on top of the panel kit: labels, the function buttons,
// the dark picker and field sheet, dividers and the statistic tile. Main thread only.
#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>

class QLabel;
class QPushButton;
class QWidget;

namespace tq::AnalysisViewKit {

QString css(const QColor& colour);
// A label in `font` and `colour`; wrapped when `wrap`.
QLabel* text(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
             bool wrap = false);
// A function button in the panel's tint, named for accessibility by its text.
QPushButton* button(const QString& text, const QColor& tint, QWidget* parent);
// The style sheet of pickers, number fields, sliders and scroll bars on the dark panel.
QString controlSheet();
// A one-point line in `lineColor`.
QWidget* divider(QWidget* parent, bool vertical = false);
// A statistic tile: the title in caption size in `muted` over the value in the 14-point monospaced
// font, carrying the hover definition of its title.
QWidget* stat(const QString& title, const QString& value, QWidget* parent, double valueSize = 14);

} // namespace tq::AnalysisViewKit
