#include "main/analysis/views/AnalysisViewKit.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tq::AnalysisViewKit {

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

QLabel* text(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wrap) {
    QLabel* label = toolLabel(text, font, colour, parent);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* button(const QString& text, const QColor& tint, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    applyLook(b, std::make_shared<FunctionButton>(tint));
    b->setAccessibleName(text);
    return b;
}

QString controlSheet() {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 1px 6px; min-height: 18px; }"
               "QComboBox:disabled, QLineEdit:disabled { color: %4; border-color: %5; }"
               "QComboBox::drop-down { border: none; width: 16px; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
               " selection-background-color: %6; selection-color: %1; }"
               "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
               " padding: 1px 4px; }"
               "QSlider::groove:horizontal { height: 3px; background: %3; border-radius: 1px; }"
               "QSlider::sub-page:horizontal { background: %6; border-radius: 1px; }"
               "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -5px 0; border-radius: 6px;"
               " background: %2; }"
               "QSlider::handle:horizontal:disabled { background: %4; }"
               "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
               "QScrollBar:horizontal { background: %1; height: 8px; border: none; border-radius: 4px; }"
               "QScrollBar::handle:horizontal { background: %3; min-width: 24px; border-radius: 4px; }"
               "QScrollBar:vertical { background: %1; width: 8px; border: none; border-radius: 4px; }"
               "QScrollBar::handle:vertical { background: %3; min-height: 24px; border-radius: 4px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(css(canvasColor()), css(textColor()), css(lineColor()), css(muted()),
             css(withOpacity(lineColor(), 0.5)), css(accent()));
}

QWidget* divider(QWidget* parent, bool vertical) {
    auto* line = new QWidget(parent);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, lineColor());
    line->setPalette(palette);
    return line;
}

QWidget* stat(const QString& title, const QString& value, QWidget* parent, double valueSize) {
    auto* tile = new QWidget(parent);
    tile->setAccessibleName(title);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(text(title, textFont(TextStyle::caption), muted(), tile));
    QLabel* shown = text(value, monospacedDigitFont(valueSize), textColor(), tile);
    shown->setObjectName(QStringLiteral("statValue"));
    column->addWidget(shown);
    defined(tile, title.toStdString());
    return tile;
}

} // namespace tq::AnalysisViewKit
