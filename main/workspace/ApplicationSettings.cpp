#include "main/workspace/ApplicationSettings.hpp"

namespace tq {

QSettings& applicationSettings() {
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lorvane"),
                              QStringLiteral("Brindlewick"));
    return settings;
}

std::optional<bool> storedBool(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("true")) return true;
        if (value.toString() == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

} // namespace tq
