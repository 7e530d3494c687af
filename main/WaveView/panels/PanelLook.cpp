#include "main/WaveView/panels/PanelLook.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include <QPushButton>

namespace tq {

void paintAsPanel(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, panel());
    palette.setColor(QPalette::WindowText, textColor());
    palette.setColor(QPalette::Text, textColor());
    palette.setColor(QPalette::Base, canvasColor());
    palette.setColor(QPalette::Highlight, accent());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QPushButton* functionButton(const QString& title, const QColor& tint, QWidget* parent,
                            const QString& explicitText) {
    auto* button = new QPushButton(title, parent);
    applyLook(button, std::make_shared<FunctionButton>(tint));
    if (explicitText.isEmpty())
        defined(button, title.toStdString());
    else
        definition(button, explicitText);
    button->setAccessibleName(title);
    return button;
}

void followStudio(Studio& studio, QWidget* context, const std::function<void()>& refresh) {
    QObject::connect(&studio, &Studio::changed, context, refresh);
    QObject::connect(&studio, &Studio::sessionsChanged, context, refresh);
    QObject::connect(&studio, &Studio::currentChanged, context, refresh);
    refresh();
}

} // namespace tq
