#pragma once
// The small pieces the spectrum and meter views share: tracked titles, plain labels, the small
// text buttons of their rows (a text colour of their own, so "CLIP" can read red) and the
// expander buttons. Main thread only.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace tq::SpectrumViewKit {

// The sRGB (0.82, 0.75, 0.45) highlight of the expander buttons.
QColor expanderHighlight();
// A one-line label; `tracking` adds that much space after each letter.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, double tracking = 0,
              QWidget* parent = nullptr);
// A small bordered text button in `textColour`, `size` points, sized to its label.
QPushButton* textButton(const QString& text, const QColor& textColour, double size = 9,
                        QWidget* parent = nullptr);
// Recolours a textButton's label.
void setTextButtonColour(QPushButton* button, const QColor& textColour, double size = 9);
// A symbol-only expander button with its accessible name and hover sentence.
QPushButton* expanderButton(const QString& symbol, const QString& name, const QString& hover,
                            QWidget* parent = nullptr);

} // namespace tq::SpectrumViewKit
