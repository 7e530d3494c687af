#pragma once
// Small helpers shared by the waveform editor's panels: the dark panel background, function buttons
// with their hover definitions, and following a Studio. Labels come from toolLabel (ToolText.hpp).
#include <QColor>
#include <QString>

#include <functional>
#include <string_view>

class QPushButton;
class QWidget;

namespace tq {

class Studio;

// The panel colour behind `widget`, the theme's text colour in front, dark.
void paintAsPanel(QWidget* widget);
// A function button in `tint` whose hover definition is the glossary's text for `term` (its title
// when none is given) or, with `explicitText`, that text.
QPushButton* functionButton(const QString& title, const QColor& tint, QWidget* parent,
                            const QString& explicitText = {});
// Runs `refresh` now and at every change `studio` publishes, for as long as `context` lives.
void followStudio(Studio& studio, QWidget* context, const std::function<void()>& refresh);

} // namespace tq
