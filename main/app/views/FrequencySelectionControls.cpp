#include "main/app/views/FrequencySelectionControls.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace tq {

namespace {

// The slider works in tenths of a decibel: the gain label shows one decimal.
constexpr int stepsPerDB = 10;

QLabel* label(const QString& text, const QColor& colour, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(systemFont(10));
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

} // namespace

QString SpectralSelectionControls::bandText(double lower, double upper) {
    return QString::asprintf("%.0f–%.0f Hz", lower, upper);
}

QString SpectralSelectionControls::gainText(double dB) {
    // A zero that rounds from below still reads "+0.0".
    const double shown = std::round(dB * 10) / 10;
    return QString::asprintf("%+.1f dB", shown == 0 ? 0.0 : shown);
}

SpectralSelectionControls::SpectralSelectionControls(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(studio) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, panel());
    setPalette(palette);
    setFont(systemFont(10));
    definition(this,
               QStringLiteral("Spectral box selects a time range and frequency band. Apply changes only "
                              "that band, with softened edges and undo. Select L or R to edit one "
                              "channel. This is attenuation, not automatic healing."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);

    hint_ = label(QStringLiteral("Drag a rectangle over the spectrogram to select time and frequencies."),
                  muted(), this);
    row->addWidget(hint_);

    box_ = new QWidget(this);
    auto* controls = new QHBoxLayout(box_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    band_ = label(QString(), textColor(), box_);
    band_->setFont(monospacedDigitFont(10));
    band_->setFixedWidth(120);
    slider_ = new QSlider(Qt::Horizontal, box_);
    slider_->setRange(-60 * stepsPerDB, 6 * stepsPerDB);
    slider_->setFixedWidth(110);
    slider_->setAccessibleName(QStringLiteral("Spectral gain"));
    slider_->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal{height:3px;background:%1;border-radius:1px}"
                       "QSlider::sub-page:horizontal{background:%2;border-radius:1px}"
                       "QSlider::handle:horizontal{width:10px;height:10px;margin:-4px 0;border-radius:5px;"
                       "background:%3}")
            .arg(lineColor().name(), accent().name(), textColor().name()));
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { studio_.setSpectralGain(double(value) / stepsPerDB); });
    gain_ = label(QString(), textColor(), box_);
    gain_->setFont(monospacedDigitFont(10));
    gain_->setFixedWidth(62);
    apply_ = new QPushButton(QStringLiteral("Apply spectral gain"), box_);
    applyLook(apply_, std::make_shared<ActionButtonStyle>(ActionRole::process));
    apply_->setAccessibleName(apply_->text());
    definition(apply_, QStringLiteral("Change gain inside the selected time and frequency region."));
    connect(apply_, &QPushButton::clicked, &studio, &Studio::applySpectralGain);
    clear_ = new QPushButton(QStringLiteral("Clear box"), box_);
    applyLook(clear_, std::make_shared<FunctionButton>(textColor()));
    clear_->setAccessibleName(clear_->text());
    definition(clear_, QStringLiteral("Clear the spectral frequency box and time selection."));
    connect(clear_, &QPushButton::clicked, &studio, [&studio] {
        studio.setSpectralBand(std::nullopt);
        studio.setSelection(std::nullopt);
    });
    for (QWidget* widget : std::initializer_list<QWidget*>{band_, slider_, gain_, apply_, clear_})
        controls->addWidget(widget);
    row->addWidget(box_);
    row->addStretch(1);

    for (auto signal : {&Studio::spectralBandChanged, &Studio::spectralGainChanged, &Studio::selectionChanged,
                        &Studio::busyChanged, &Studio::compareChanged, &Studio::previewEnabledChanged,
                        &Studio::currentChanged, &Studio::sessionsChanged})
        connect(&studio, signal, this, &SpectralSelectionControls::refresh);
    refresh();
}

void SpectralSelectionControls::refresh() {
    const std::optional<TimeRange>& band = studio_.spectralBand();
    const bool boxed = band && studio_.selection();
    hint_->setVisible(!boxed);
    box_->setVisible(boxed);
    if (!boxed) return;
    band_->setText(bandText(band->lower, band->upper));
    const double gain = studio_.spectralGain();
    gain_->setText(gainText(gain));
    {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(int(std::lround(gain * stepsPerDB)));
    }
    apply_->setEnabled(studio_.canEdit());
}

} // namespace tq

#include "moc_FrequencySelectionControls.cpp"
