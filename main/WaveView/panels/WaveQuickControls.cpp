#include "main/WaveView/panels/WaveQuickControls.hpp"

#include "main/WaveView/panels/PanelLook.hpp"
#include "main/WaveView/panels/WaveGainKnob.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

QColor orange() {
    return systemColor(SystemColor::orange);
}

QHBoxLayout* groupRow(QHBoxLayout* controls, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    controls->addWidget(group, 0, Qt::AlignVCenter);
    return row;
}

// The shared icon button: the symbol in a strip button of `colour`, its help as hover definition
// and accessible name.
StripToolButton* icon(QHBoxLayout* row, const char* symbol, const QString& help, const QColor& colour,
                      std::function<void()> action) {
    auto* button = new StripToolButton(CommandGlyph{help, QString::fromLatin1(symbol), false}, colour);
    definition(button, help);
    button->setAccessibleName(help);
    QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    row->addWidget(button);
    return button;
}

QPushButton* textButton(QHBoxLayout* row, const QString& title, const QString& help,
                        std::function<void()> action) {
    auto* button = new QPushButton(title);
    applyLook(button, std::make_shared<StripButton>(orange(), false, true));
    button->setFont(systemFont(9));
    definition(button, help);
    button->setAccessibleName(title);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    row->addWidget(button);
    return button;
}

} // namespace

WaveQuickControls::WaveQuickControls(Studio& studio, QWidget* parent) : QWidget(parent), s_(&studio) {
    setAccessibleName("Wave quick controls");
    auto* controls = new QHBoxLayout(this);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    const QPointer<Studio> s = s_;
    const auto call = [s](void (Studio::*operation)()) {
        return [s, operation] {
            if (s) (s.data()->*operation)();
        };
    };

    QHBoxLayout* fades = groupRow(controls, this);
    textButton(fades, QStringLiteral("In \u2197"), "Draw fade in", [s] {
        if (s) s->beginWaveFade(true);
    });
    textButton(fades, QStringLiteral("Out \u2198"), "Draw fade out", [s] {
        if (s) s->beginWaveFade(false);
    });
    showCurve_ = icon(fades, "point.topleft.down.curvedto.point.bottomright.up", "Show or hide fade curve",
                      orange(), [s] {
                          if (s) s->setShowEnvelope(!s->showEnvelope());
                      });
    applyCurve_ = icon(fades, "checkmark", "Apply fade curve", systemColor(SystemColor::green),
                       call(&Studio::applyEnvelope));
    icon(fades, "arrow.counterclockwise", "Reset fade curve", systemColor(SystemColor::red),
         call(&Studio::resetWaveCurve));

    QHBoxLayout* gain = groupRow(controls, this);
    knob_ = new WaveGainKnob(studio);
    definition(knob_, "Gain preview: drag vertically; double-click to reset. Apply gain commits with Undo.");
    gain->addWidget(knob_);
    // The value typed in dB, as beside the program's other knobs; the studio keeps it in bounds.
    readout_ = new NumberField([s] { return s ? s->selectionGainDB() : 0.0; },
                               [s](double dB) {
                                   if (s) s->setWaveGain(std::round(2 * dB) / 2);
                               });
    readout_->setDecimals(1);
    readout_->setFont(monospacedDigitFont(9));
    readout_->setFixedWidth(36);
    readout_->setAlignment(Qt::AlignCenter);
    readout_->setFrame(false);
    readout_->setAccessibleName(QStringLiteral("Gain preview in dB"));
    QPalette palette = readout_->palette();
    palette.setColor(QPalette::Text, textColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    readout_->setPalette(palette);
    definition(readout_, "Gain preview in dB");
    gain->addWidget(readout_);
    applyGain_ =
        icon(gain, "checkmark", "Apply gain", systemColor(SystemColor::green), call(&Studio::commitWaveGain));
    icon(gain, "arrow.counterclockwise", "Reset gain", systemColor(SystemColor::red), [s] {
        if (!s) return;
        s->setSelectionGainDB(0);
        s->updateSelectionGainPreview();
    });

    QHBoxLayout* actions = groupRow(controls, this);
    icon(actions, "backward.end", "Reverse audio", systemColor(SystemColor::green), [s] {
        if (s) s->applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Reverse", s->gain()}});
    });
    icon(actions, "waveform.path", "Normalise audio\u2026", orange(), [s] {
        if (s) s->showNormalisation();
    });
    snap_ = icon(actions, "arrow.right.to.line", "Snap to zero crossings", orange(), [s] {
        if (s) s->setSnapToZero(!s->snapToZero());
    });
    followStudio(studio, this, [this] { refresh(); });
}

void WaveQuickControls::refresh() {
    if (!s_) return;
    const Studio& s = *s_;
    const QColor mint = systemColor(SystemColor::mint);
    showCurve_->setColor(s.showEnvelope() ? mint : orange());
    snap_->setColor(s.snapToZero() ? mint : orange());
    const auto& points = s.envelopePoints();
    applyCurve_->setEnabled(std::any_of(points.begin(), points.end(), [](const EnvelopePoint& p) {
        return std::abs(p.gain - 1) > 0.000001;
    }));
    applyGain_->setEnabled(s.selectionGainDB() != 0);
    readout_->refresh();
    knob_->update();
}

} // namespace tq

#include "moc_WaveQuickControls.cpp"
