#include "main/workspace/ColourPreference.hpp"

#include "main/workspace/ApplicationSettings.hpp"

#include <QSettings>
#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace tq::ColourPreference {

namespace {

QString fullKey(const QString& key) {
    return QStringLiteral("Marrowdeck.") + key;
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

QColor read(const QString& key, const QColor& fallback, QSettings* settings) {
    QSettings& store = settings ? *settings : applicationSettings();
    const QVariant stored = store.value(fullKey(key));
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return fallback;
    const QVariantList list = stored.toList();
    if (list.size() != 3) return fallback;
    double rgb[3];
    for (int index = 0; index < 3; ++index) {
        if (!isNumber(list[index])) return fallback;
        rgb[index] = list[index].toDouble();
        if (!std::isfinite(rgb[index]) || rgb[index] < 0 || rgb[index] > 1) return fallback;
    }
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

void write(const QColor& colour, const QString& key, QSettings* settings) {
    if (!colour.isValid()) return;
    const QColor rgb = colour.toRgb();
    const auto component = [](float value) { return std::clamp(double(value), 0.0, 1.0); };
    QSettings& store = settings ? *settings : applicationSettings();
    store.setValue(fullKey(key),
                   QVariantList{component(rgb.redF()), component(rgb.greenF()), component(rgb.blueF())});
}

} // namespace tq::ColourPreference
