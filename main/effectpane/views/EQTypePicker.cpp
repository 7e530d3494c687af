#include "main/effectpane/views/EQTypePicker.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace tq {

const std::array<QString, 11>& EQTypePicker::names() {
    static const std::array<QString, 11> list = {QStringLiteral("Bell"),
                                                 QStringLiteral("Low shelf"),
                                                 QStringLiteral("High shelf"),
                                                 QStringLiteral("Notch"),
                                                 QStringLiteral("HPF · 12 dB/oct"),
                                                 QStringLiteral("LPF · 12 dB/oct"),
                                                 QStringLiteral("Off"),
                                                 QStringLiteral("HPF · 24 dB/oct"),
                                                 QStringLiteral("LPF · 24 dB/oct"),
                                                 QStringLiteral("HPF · 48 dB/oct"),
                                                 QStringLiteral("LPF · 48 dB/oct")};
    return list;
}

QString EQTypePicker::explanation(int index) {
    static const QString slope = QStringLiteral(
        "The dB/oct value is attenuation per octave beyond cutoff; higher values are steeper.");
    switch (index) {
    case 0:
        return QStringLiteral(
            "Bell boosts or cuts a band centred on the chosen frequency. Q sets its width.");
    case 1:
        return QStringLiteral("Low shelf boosts or cuts frequencies below the chosen frequency.");
    case 2:
        return QStringLiteral("High shelf boosts or cuts frequencies above the chosen frequency.");
    case 3:
        return QStringLiteral(
            "Notch rejects a narrow range around the chosen frequency. Higher Q narrows the cut.");
    case 6:
        return QStringLiteral("Bypass this point while keeping its settings.");
    case 4:
    case 7:
    case 9:
        return QStringLiteral("High-pass attenuates frequencies below the cutoff. ") + slope;
    default:
        return QStringLiteral("Low-pass attenuates frequencies above the cutoff. ") + slope;
    }
}

QString eqPickerStyleSheet() {
    return QStringLiteral(
               "QComboBox{background:rgba(255,255,255,14);color:%1;border:1px solid %2;border-radius:5px;"
               "padding:1px 6px}"
               "QComboBox:disabled{color:%5}"
               "QComboBox::drop-down{border:none;width:14px}"
               "QComboBox QAbstractItemView{background:%3;color:%1;selection-background-color:%4}")
        .arg(textColor().name(), withOpacity(lineColor(), 0.8).name(QColor::HexArgb), panel().name(),
             withOpacity(accent(), 0.35).name(QColor::HexArgb), muted().name());
}

EQTypePicker::EQTypePicker(DoubleBinding value, QWidget* parent)
    : QComboBox(parent), value_(std::move(value)) {
    setFont(systemFont(10));
    setStyleSheet(eqPickerStyleSheet());
    setAccessibleName(QStringLiteral("EQ filter type"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int i = 0; i < int(names().size()); ++i) {
        addItem(names()[size_t(i)], double(i));
        setItemData(i, explanation(i), Qt::ToolTipRole);
        setItemData(i, explanation(i), Qt::AccessibleDescriptionRole);
    }
    defined(this, "Filter");
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (value_.set) value_.set(double(index));
        refresh();
    });
    refresh();
}

void EQTypePicker::refresh() {
    if (!value_.get) return;
    const double v = value_.get();
    const int index = std::isfinite(v) ? std::clamp(int(std::lround(v)), 0, 10) : 0;
    if (currentIndex() == index) return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

} // namespace tq

#include "moc_EQTypePicker.cpp"
