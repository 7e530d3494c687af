#pragma once
// The small widgets the restoration panel and the audio laboratory build from: labels in a font
// and colour, function buttons in a button look, and one-point dividers. Main thread only.
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <memory>

namespace tq::restorationviews {

inline QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return toolLabel(text, font, colour, parent);
}

inline QLabel* wrapped(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    QLabel* l = label(text, font, colour, parent);
    l->setWordWrap(true);
    return l;
}

// A push button drawn in `look`, named for accessibility by its text.
inline QPushButton* button(const QString& text, std::shared_ptr<const ButtonLook> look, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    applyLook(b, std::move(look));
    b->setAccessibleName(text);
    return b;
}

// A one-point line in the line colour, across or (when `vertical`) down its parent's layout.
inline QWidget* divider(QWidget* parent, bool vertical = false) {
    auto* rule = new QWidget(parent);
    if (vertical)
        rule->setFixedWidth(1);
    else
        rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, lineColor());
    rule->setPalette(palette);
    return rule;
}

// `content` in a frameless scroll area over the panel's own surface (neither paints a background).
inline QScrollArea* scrolled(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

} // namespace tq::restorationviews
