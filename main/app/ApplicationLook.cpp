#include "main/app/ApplicationLook.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QApplication>
#include <QStyleFactory>

namespace tq {

QPalette themePalette(const QString& theme) {
    QPalette palette;
    const QColor window = themeWorkspace(theme), button = themePanel(theme);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, canvasColor());
        palette.setColor(group, QPalette::AlternateBase, button);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::WindowText, textColor());
        palette.setColor(group, QPalette::Text, textColor());
        palette.setColor(group, QPalette::ButtonText, textColor());
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::HighlightedText, canvasColor());
        palette.setColor(group, QPalette::Mid, lineColor());
        palette.setColor(group, QPalette::Dark, canvasColor());
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Light, button.lighter(140));
        palette.setColor(group, QPalette::Midlight, button.lighter(120));
        palette.setColor(group, QPalette::PlaceholderText, muted());
        palette.setColor(group, QPalette::ToolTipBase, systemColor(SystemColor::windowBackground));
        palette.setColor(group, QPalette::ToolTipText, textColor());
        palette.setColor(group, QPalette::Link, accent());
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, canvasColor());
    palette.setColor(QPalette::Disabled, QPalette::Button, button);
    palette.setColor(QPalette::Disabled, QPalette::Mid, lineColor());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, withOpacity(muted(), 0.45));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(accent(), 0.4));
    return palette;
}

void installApplicationLook(QApplication& application, WorkspaceTools* tools) {
    WorkspaceTools* model = tools ? tools : &WorkspaceTools::shared();
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(themePalette(model->theme()));
    QObject::connect(model, &WorkspaceTools::themeChanged, &application,
                     [](const QString& theme) { QApplication::setPalette(themePalette(theme)); });
}

} // namespace tq
