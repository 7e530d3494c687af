#include "main/workspace/WorkspaceTools.hpp"

#include "main/workspace/ApplicationSettings.hpp"

#include <QSettings>
#include <QVariantMap>

namespace tq {

WorkspaceTools::WorkspaceTools(QSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings), tab_(QStringLiteral("Effects")), theme_(QStringLiteral("Slate")),
      message_(QStringLiteral("Custom keys use Ctrl–Alt–Meta plus one letter. Standard shortcuts remain "
                              "available.")) {
    if (!settings_) return;
    const QVariant tab = settings_->value(tabKey);
    if (tab.typeId() == QMetaType::QString)
        tab_ = tab.toString() == QLatin1String("Stereo") ? "Spectrum" : tab.toString();
    const QVariant theme = settings_->value(themeKey);
    if (theme.typeId() == QMetaType::QString) theme_ = theme.toString();
    // A value of another type is skipped on its own: one bad entry must not cost every binding.
    const QVariant keys = settings_->value(keysKey);
    if (keys.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = keys.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.value().typeId() == QMetaType::QString) bindings_[it.key()] = it.value().toString();
    }
}

WorkspaceTools& WorkspaceTools::shared() {
    static WorkspaceTools* instance = new WorkspaceTools(&applicationSettings());
    return *instance;
}

void WorkspaceTools::setTab(const QString& tab) {
    tab_ = tab;
    if (settings_) settings_->setValue(tabKey, tab);
    emit tabChanged(tab_);
}

void WorkspaceTools::setTheme(const QString& theme) {
    theme_ = theme;
    if (settings_) settings_->setValue(themeKey, theme);
    emit themeChanged(theme_);
}

void WorkspaceTools::setBindings(const Bindings& bindings) {
    bindings_ = bindings;
    if (settings_) {
        QVariantMap map;
        for (const auto& [action, letter] : bindings_)
            map.insert(action, letter);
        settings_->setValue(keysKey, map);
    }
    emit bindingsChanged();
}

void WorkspaceTools::setMessage(const QString& message) {
    message_ = message;
    emit messageChanged(message_);
}

} // namespace tq
