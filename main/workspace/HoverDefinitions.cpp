#include "main/workspace/HoverDefinitions.hpp"

#include "main/workspace/ApplicationSettings.hpp"

#include <QSettings>

namespace tq {

HoverDefinitions::HoverDefinitions(QSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    if (settings_) enabled_ = storedBool(*settings_, key).value_or(true);
}

HoverDefinitions& HoverDefinitions::shared() {
    static HoverDefinitions* instance = new HoverDefinitions(&applicationSettings());
    return *instance;
}

void HoverDefinitions::setEnabled(bool enabled) {
    const bool changed = enabled != enabled_;
    enabled_ = enabled;
    if (settings_) settings_->setValue(key, enabled);
    if (changed) emit enabledChanged(enabled_);
}

} // namespace tq

#include "moc_HoverDefinitions.cpp"
