#include "main/restoration/views/LaboratoryView.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/loudness/DirectCancellation.hpp"
#include "main/loudness/views/DecimalField.hpp"
#include "main/rackwindows/views/NoiseProfilePlot.hpp"
#include "main/restoration/views/RepairGeometry.hpp"
#include "main/restoration/views/RestorationViewParts.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq {

namespace {

using restorationviews::button;
using restorationviews::divider;
using restorationviews::label;
using restorationviews::wrapped;

QFont boldCaption() {
    return systemFont(textSize(TextStyle::caption), QFont::Bold);
}

struct LoudnessPreset {
    const char* title;
    const char* mode;
    double target;
    const char* help;
};

const LoudnessPreset kPresets[] = {
    {"Broadcast \u00b7 \u221223 LUFS", "LUFS", -23,
     "Set an integrated loudness target of \u221223 LUFS. Apply is a separate action."},
    {"Speech \u00b7 \u221216 LUFS", "LUFS", -16,
     "Set an integrated loudness target of \u221216 LUFS. Apply is a separate action."},
    {"Music \u00b7 \u221214 LUFS", "LUFS", -14,
     "Set an integrated loudness target of \u221214 LUFS. Apply is a separate action."},
    {"Peak \u00b7 \u22121 dBFS", "Peak", -1, "Set a sample-peak target of \u22121 dBFS. Apply is a separate action."},
};

} // namespace

MomentaryPlot::MomentaryPlot(std::vector<double> values, QWidget* parent) : QWidget(parent), values_(std::move(values)) {
    setFixedHeight(65);
    setMinimumWidth(20);
    setAccessibleName(QStringLiteral("Momentary loudness"));
}

void MomentaryPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPlot(painter, width(), height());
}

void MomentaryPlot::paintPlot(QPainter& painter, double w, double h) const {
    painter.fillRect(QRectF(0, 0, w, h), canvasColor());
    const std::size_t n = values_.size();
    if (n == 0) return;
    if (double(n) <= 4 * std::max(w, 1.0)) {
        QPolygonF line;
        line.reserve(qsizetype(n));
        for (std::size_t i = 0; i < n; ++i)
            line << momentaryPoint(i, n, values_[i], w, h);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accent(), 1.5));
        painter.drawPolyline(line);
        return;
    }
    // Far more values than pixels (an hour holds tens of thousands): the line then covers, in each
    // pixel column, everything from where it enters to its lowest and highest point, 1.5 wide.
    const int width = std::max(int(std::ceil(w)), 1), height = std::max(int(std::ceil(h)), 1);
    std::vector<double> top(std::size_t(width) + 1, std::numeric_limits<double>::infinity());
    std::vector<double> bottom(std::size_t(width) + 1, -std::numeric_limits<double>::infinity());
    double previous = momentaryPoint(0, n, values_[0], w, h).y();
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = momentaryPoint(i, n, values_[i], w, h);
        const std::size_t c = std::size_t(std::clamp(int(std::floor(p.x())), 0, width));
        top[c] = std::min({top[c], p.y(), previous});
        bottom[c] = std::max({bottom[c], p.y(), previous});
        previous = p.y();
    }
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(layer.scanLine(y)), width, QRgb(0));
    const QRgb pixel = accent().rgba();
    for (int c = 0; c < width; ++c) {
        double lo = top[std::size_t(c)], hi = bottom[std::size_t(c)];
        if (c == width - 1) {
            lo = std::min(lo, top[std::size_t(width)]);
            hi = std::max(hi, bottom[std::size_t(width)]);
        }
        if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
        const int from = std::clamp(int(std::floor(lo - 0.75)), 0, height - 1);
        const int to = std::clamp(int(std::ceil(hi + 0.75)) - 1, from, height - 1);
        for (int y = from; y <= to; ++y)
            reinterpret_cast<QRgb*>(layer.scanLine(y))[c] = pixel;
    }
    painter.drawImage(QPointF(0, 0), layer);
}

LaboratoryView::LaboratoryView(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setAccessibleName(QString::fromUtf8(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(&studio, &Studio::reportChanged, this, [this] { ++reportGeneration_; });
    for (auto signal : {&Studio::changed, &Studio::sessionsChanged, &Studio::currentChanged, &Studio::busyChanged,
                        &Studio::statusChanged, &Studio::selectionChanged, &Studio::selectedChannelChanged,
                        &Studio::revisionChanged, &Studio::reportChanged, &Studio::reportLabelChanged,
                        &Studio::loudnessModeChanged, &Studio::peakCeilingChanged, &Studio::limitPeaksChanged,
                        &Studio::removeDCChanged, &Studio::noiseProfileChanged, &Studio::noiseReductionChanged,
                        &Studio::noiseStrengthChanged, &Studio::rackSlotsChanged, &Studio::compareChanged})
        connect(&studio, signal, this, &LaboratoryView::sync);
    connect(&studio, &Studio::loudnessTargetChanged, this, [this] {
        normaliseTarget();
        sync();
    });
    build(false);
}

// A field that has the focus commits what was typed in it when it loses the focus, and the closing
// of the window would take it only after this view's own part is gone (its fields' calls reach
// this view): the focus goes while the view is whole.
LaboratoryView::~LaboratoryView() {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
}

QString LaboratoryView::scopeText(const Studio& s) {
    if (!s.selection()) return QStringLiteral("Full file");
    return QStringLiteral("Selected region \u00b7 ") +
           QString::fromStdString(AudioClip::timeString(s.range().upper - s.range().lower));
}

bool LaboratoryView::reportFresh(const Studio& s) {
    ReportContext report{s.reportRevision(), s.reportFile(), s.reportRange(), s.reportChannel()};
    ReportContext now{s.revision(), s.hasFile() ? std::optional<Uuid>(s.active().id) : std::nullopt, s.selection(),
                      s.selectedChannel()};
    return reportIsFresh(s.report().has_value(), report, now);
}

bool LaboratoryView::appendEffect(Studio& s, EffectKind kind) {
    if (s.busy() || s.rack().size() >= rackLimit) return false;
    std::vector<RackEffect> rack = s.rack();
    rack.emplace_back(kind);
    // The assignment drops the rendered preview and brings the live chain up to date.
    s.setRack(rack);
    return true;
}

void LaboratoryView::cancelLoudness(Studio& s) {
    // Flags the running job's token, if any, and says so either way.
    s.cancelLoudness();
}

void LaboratoryView::normaliseTarget() {
    if (!studio_ || compact_ || !isVisible()) return;
    const double target = studio_->loudnessTarget();
    const double normalised = normalisedLoudnessTarget(target);
    if (normalised != target || std::isnan(target)) studio_->setLoudnessTarget(normalised);
}

void LaboratoryView::ensureLayout() {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_) build(wanted);
}

void LaboratoryView::showEvent(QShowEvent* event) {
    ensureLayout();
    QWidget::showEvent(event);
    normaliseTarget();
}

void LaboratoryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

QWidget* LaboratoryView::metric(const QString& title, const QString& value, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* t = label(title, systemFont(9), muted(), w);
    defined(t, title.toStdString());
    column->addWidget(t);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    QLabel* v = label(value, mono, accent(), w);
    v->setAccessibleName(title);
    column->addWidget(v);
    return w;
}

QWidget* LaboratoryView::reportView(const AudioReport& report) const {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QString reportLabel = studio_ ? studio_->reportLabel() : QString();
    column->addWidget(label(reportLabel, textFont(TextStyle::caption), muted(), block));
    const auto row = [&](std::initializer_list<std::pair<const char*, QString>> metrics) {
        auto* r = new QHBoxLayout;
        r->setSpacing(24);
        for (const auto& [title, value] : metrics)
            r->addWidget(metric(QString::fromUtf8(title), value, block));
        r->addStretch(1);
        column->addLayout(r);
    };
    row({{"INTEGRATED", integratedText(report.integrated)},
         {"SAMPLE PEAK", QString::asprintf("%.2f dBFS", report.peak)},
         {"RMS", QString::asprintf("%.2f dBFS", report.rms)}});
    column->addWidget(new MomentaryPlot(report.momentary, block));
    QLabel* plotCaption = wrapped(QStringLiteral("Momentary loudness \u00b7 400 ms blocks \u00b7 \u221260 to 0 LUFS"),
                                  textFont(TextStyle::caption2), muted(), block);
    column->addWidget(plotCaption);
    row({{"CLIPPED SAMPLES", QString::number(report.clipped)},
         {"DC OFFSET", dcOffsetText(report.dc)},
         {"CORRELATION", correlationText(report.correlation)}});
    column->addWidget(wrapped(
        QStringLiteral("Snapshot of the measured audio. Analyse again after changing the selection or effects."),
        textFont(TextStyle::caption2), muted(), block));
    return block;
}

void LaboratoryView::build(bool compact) {
    if (!studio_) return;
    Studio& s = *studio_;
    compact_ = compact;
    built_ = true;
    delete root_;
    report_ = nullptr;
    shownGeneration_ = -1;
    reportShown_ = false;
    cancel_ = nullptr;
    presets_ = nullptr;
    targetField_ = nullptr;
    targetSlider_ = nullptr;
    targetValue_ = nullptr;
    print_ = nullptr;
    scope_ = nullptr;

    auto* page = new QWidget;
    page_ = page;
    page->setStyleSheet(panelControlSheet());
    page->setFont(systemFont(compact ? 10 : 12));
    const QFont font = systemFont(compact ? 10 : 12);

    analyse_ = button(compact ? QStringLiteral("Analyse") : QStringLiteral("Analyse audio"),
                      std::make_shared<FunctionButton>(accent()), page);
    defined(analyse_, analyse_->text().toStdString());
    connect(analyse_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->measureAudio();
    });
    applyLoudness_ = button(compact ? QStringLiteral("Apply loudness") : QStringLiteral("Apply loudness adjustment"),
                            std::make_shared<ActionButtonStyle>(ActionRole::process), page);
    definition(applyLoudness_,
               compact ? QStringLiteral("Apply the measured gain needed to approach the selected loudness target.")
                       : QStringLiteral("Apply the measured gain needed to approach the target, subject to the "
                                        "selected peak protection."));
    connect(applyLoudness_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->normalizeLoudness();
    });
    mode_ = nullptr;
    modeBox_ = nullptr;
    if (compact) {
        mode_ = new SegmentedControl(QString(), {"LUFS", "RMS", "Peak"}, accent(), {"LUFS", "RMS", "Peak"}, page);
        mode_->setAccessibleName(QStringLiteral("Mode"));
        connect(mode_, &SegmentedControl::chosen, this, [this](const QString& value) {
            if (studio_) studio_->setLoudnessMode(value);
        });
    } else {
        modeBox_ = new QComboBox(page);
        modeBox_->addItem(QStringLiteral("Integrated LUFS"), QStringLiteral("LUFS"));
        modeBox_->addItem(QStringLiteral("RMS dBFS"), QStringLiteral("RMS"));
        modeBox_->addItem(QStringLiteral("Sample peak dBFS"), QStringLiteral("Peak"));
        modeBox_->setAccessibleName(QStringLiteral("Measure"));
        defined(modeBox_, "Measure");
        connect(modeBox_, &QComboBox::activated, this, [this](int index) {
            if (studio_ && modeBox_) studio_->setLoudnessMode(modeBox_->itemData(index).toString());
        });
    }
    ceilingSlider_ = new ValueSlider(-12, 0, page);
    ceilingSlider_->setAccessibleName(compact ? QStringLiteral("Ceiling") : QStringLiteral("Sample-peak ceiling"));
    connect(ceilingSlider_, &ValueSlider::moved, this, [this](double v) {
        if (studio_) studio_->setPeakCeiling(v);
    });
    ceilingValue_ = label(QString(), monospacedDigitFont(compact ? 10 : 12), textColor(), page);
    limiting_ = new PanelCheckBox(compact ? QStringLiteral("Allow limiting")
                                          : QStringLiteral("Use limiting to approach the target (changes dynamics)"),
                                  page);
    limiting_->setAccessibleName(limiting_->text());
    connect(limiting_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setLimitPeaks(on);
    });
    dc_ = new PanelCheckBox(compact ? QStringLiteral("Remove DC") : QStringLiteral("Remove DC offset before normalization"),
                            page);
    dc_->setAccessibleName(dc_->text());
    connect(dc_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setRemoveDC(on);
    });
    if (!compact) {
        defined(limiting_, limiting_->text().toStdString());
        defined(dc_, dc_->text().toStdString());
    }
    noisePlot_ = new NoiseProfilePlot(s.noiseProfile(), s.noiseStrength(), compact ? 72 : 150, page);
    learn_ = button(QStringLiteral("Learn noise from selection"), std::make_shared<FunctionButton>(accent()), page);
    defined(learn_, "Learn noise from selection");
    connect(learn_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->learnNoise();
    });
    reductionSlider_ = new ValueSlider(0, 36, page);
    reductionSlider_->setAccessibleName(QStringLiteral("Reduction"));
    connect(reductionSlider_, &ValueSlider::moved, this, [this](double v) {
        if (studio_) studio_->setNoiseReduction(v);
    });
    reductionValue_ = label(QString(), monospacedDigitFont(compact ? 10 : 12), textColor(), page);
    strengthSlider_ = new ValueSlider(0.25, 3.0, page);
    strengthSlider_->setAccessibleName(QStringLiteral("Sensitivity"));
    connect(strengthSlider_, &ValueSlider::moved, this, [this](double v) {
        if (studio_) studio_->setNoiseStrength(v);
    });
    strengthValue_ = label(QString(), monospacedDigitFont(compact ? 10 : 12), textColor(), page);
    reduce_ = button(QStringLiteral("Reduce noise"), std::make_shared<FunctionButton>(accent()), page);
    defined(reduce_, "Reduce noise");
    connect(reduce_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->reduceNoise();
    });
    dehum_ = button(compact ? QStringLiteral("De-hum") : QStringLiteral("Add de-hum to rack"),
                    std::make_shared<FunctionButton>(accent()), page);
    definition(dehum_, compact ? QStringLiteral("Append a de-hum effect to the active file\u2019s chain.")
                               : QStringLiteral("Append a de-hum effect to attenuate mains hum and its harmonics."));
    connect(dehum_, &QPushButton::clicked, this, [this] {
        if (studio_) appendEffect(*studio_, EffectKind::dehum);
    });
    gate_ = button(compact ? QStringLiteral("Gate") : QStringLiteral("Add noise gate"),
                   std::make_shared<FunctionButton>(accent()), page);
    definition(gate_, compact ? QStringLiteral("Append a noise gate to the active file\u2019s chain.")
                              : QStringLiteral("Append a noise gate to attenuate sound below its threshold."));
    connect(gate_, &QPushButton::clicked, this, [this] {
        if (studio_) appendEffect(*studio_, EffectKind::gate);
    });
    status_ = wrapped(QString(), textFont(TextStyle::caption), accent(), page);
    hint_ = wrapped(compact ? QStringLiteral("Measure the current region to inspect its levels.")
                            : QStringLiteral("Measure peak, RMS, integrated loudness, DC offset, clipping and stereo "
                                             "correlation."),
                    font, muted(), page);
    reportHolder_ = new QWidget(page);
    auto* holder = new QVBoxLayout(reportHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(12);
    holder->addWidget(hint_);

    const auto sliderRow = [&](const QString& title, ValueSlider* slider, QLabel* value, bool fixed) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* t = label(title, font, textColor(), page);
        if (fixed) {
            t->setFixedWidth(85);
            value->setFixedWidth(60);
            defined(t, title.toStdString());
        }
        row->addWidget(t);
        row->addWidget(slider, 1);
        row->addWidget(value);
        return row;
    };

    if (!compact) {
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(25, 25, 25, 25);
        v->setSpacing(20);
        auto* header = new QHBoxLayout;
        auto* titles = new QVBoxLayout;
        titles->setSpacing(4);
        titles->addWidget(label(QString::fromUtf8(toolTitle), textFont(TextStyle::title), textColor(), page));
        scope_ = label(QString(), font, accent(), page);
        titles->addWidget(scope_);
        header->addLayout(titles);
        header->addStretch(1);
        header->addWidget(analyse_, 0, Qt::AlignTop);
        v->addLayout(header);
        v->addWidget(reportHolder_);
        v->addWidget(divider(page));
        v->addWidget(label(QStringLiteral("Loudness shaping"), textFont(TextStyle::title2), textColor(), page));
        auto* measure = new QHBoxLayout;
        measure->setSpacing(10);
        modeBox_->setFixedWidth(260);
        measure->addWidget(modeBox_);
        QLabel* target = label(QStringLiteral("Target"), font, textColor(), page);
        defined(target, "Target");
        measure->addWidget(target);
        targetField_ = new DecimalField(
            1, [this] { return studio_ ? studio_->loudnessTarget() : 0.0; },
            [this](double value) {
                if (studio_) studio_->setLoudnessTarget(value);
            },
            page);
        targetField_->setFixedWidth(65);
        targetField_->setPlaceholderText(QStringLiteral("Target"));
        targetField_->setAccessibleName(QStringLiteral("Target"));
        defined(targetField_, "Target");
        measure->addWidget(targetField_);
        presets_ = new QToolButton(page);
        presets_->setText(QStringLiteral("Presets"));
        presets_->setAccessibleName(QStringLiteral("Presets"));
        presets_->setPopupMode(QToolButton::InstantPopup);
        applyLook(presets_, std::make_shared<FunctionButton>(accent()));
        auto* menu = new QMenu(presets_);
        menu->setToolTipsVisible(true);
        for (const LoudnessPreset& preset : kPresets) {
            QAction* action = menu->addAction(QString::fromUtf8(preset.title));
            action->setToolTip(QString::fromUtf8(preset.help));
            const QString mode = QString::fromLatin1(preset.mode);
            const double value = preset.target;
            connect(action, &QAction::triggered, this, [this, mode, value] {
                if (!studio_) return;
                studio_->setLoudnessMode(mode);
                studio_->setLoudnessTarget(value);
            });
        }
        presets_->setMenu(menu);
        measure->addWidget(presets_);
        measure->addStretch(1);
        v->addLayout(measure);
        auto* ceiling = new QHBoxLayout;
        ceiling->setSpacing(8);
        QLabel* ceilingTitle = label(QStringLiteral("Sample-peak ceiling"), font, textColor(), page);
        defined(ceilingTitle, "Sample-peak ceiling");
        ceiling->addWidget(ceilingTitle);
        ceiling->addWidget(ceilingSlider_, 1);
        ceilingValue_->setMinimumWidth(80);
        ceiling->addWidget(ceilingValue_);
        v->addLayout(ceiling);
        v->addWidget(limiting_);
        v->addWidget(dc_);
        v->addWidget(wrapped(QStringLiteral("With limiting off, gain is capped to preserve peak headroom. LUFS uses "
                                            "K-weighting and two-stage gating; it is not a certified broadcast meter. "
                                            "Ceiling is sample peak, not true peak."),
                             font, muted(), page));
        auto* applyRow = new QHBoxLayout;
        applyRow->addWidget(applyLoudness_);
        applyRow->addStretch(1);
        v->addLayout(applyRow);
        v->addWidget(divider(page));
        v->addWidget(label(QStringLiteral("Noise restoration"), textFont(TextStyle::title2), textColor(), page));
        v->addWidget(noisePlot_);
        auto* learnRow = new QHBoxLayout;
        learnRow->setSpacing(10);
        learnRow->addWidget(learn_);
        print_ = label(QString(), font, accent(), page);
        learnRow->addWidget(print_);
        learnRow->addStretch(1);
        v->addLayout(learnRow);
        v->addLayout(sliderRow(QStringLiteral("Reduction"), reductionSlider_, reductionValue_, true));
        v->addLayout(sliderRow(QStringLiteral("Sensitivity"), strengthSlider_, strengthValue_, true));
        v->addWidget(wrapped(QStringLiteral("Learn from noise alone, then select the audio to clean. Spectral "
                                            "attenuation works best on steady hiss; high settings may affect voice or "
                                            "music. Compare with Original and undo as needed."),
                             font, muted(), page));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->addWidget(reduce_);
        buttons->addWidget(dehum_);
        buttons->addWidget(gate_);
        buttons->addStretch(1);
        v->addLayout(buttons);
        v->addWidget(status_);
        v->addStretch(1);
        QScrollArea* area = restorationviews::scrolled(page, this);
        // The least size is the whole page's, so its window goes no smaller.
        area->setMinimumSize(700, 640);
        layout()->addWidget(area);
        root_ = area;
    } else {
        auto* strip = new QHBoxLayout(page);
        strip->setContentsMargins(6, 6, 6, 6);
        strip->setSpacing(12);
        const auto makeColumn = [page](int width) {
            auto* w = new QWidget(page);
            w->setFixedWidth(width);
            auto* l = new QVBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(6);
            return std::pair{w, l};
        };
        auto [measure, c1] = makeColumn(390);
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        header->addWidget(label(QStringLiteral("MEASURE"), boldCaption(), textColor(), measure));
        header->addStretch(1);
        header->addWidget(analyse_);
        cancel_ = button(QStringLiteral("Cancel"), std::make_shared<ActionButtonStyle>(ActionRole::cancel), measure);
        definition(cancel_, QStringLiteral("Cancel the current pending operation."));
        connect(cancel_, &QPushButton::clicked, this, [this] {
            if (studio_) cancelLoudness(*studio_);
        });
        header->addWidget(cancel_);
        c1->addLayout(header);
        reportHolder_->setParent(measure);
        c1->addWidget(reportHolder_);
        c1->addStretch(1);
        auto [levels, c2] = makeColumn(260);
        c2->addWidget(label(QStringLiteral("LEVELS"), boldCaption(), textColor(), levels));
        mode_->setParent(levels);
        c2->addWidget(mode_);
        targetSlider_ = new ValueSlider(-36, 0, levels);
        targetSlider_->setAccessibleName(QStringLiteral("Target"));
        connect(targetSlider_, &ValueSlider::moved, this, [this](double v) {
            if (studio_) studio_->setLoudnessTarget(v);
        });
        targetValue_ = label(QString(), monospacedDigitFont(10), textColor(), levels);
        c2->addLayout(sliderRow(QStringLiteral("Target"), targetSlider_, targetValue_, false));
        ceilingSlider_->setParent(levels);
        ceilingValue_->setParent(levels);
        c2->addLayout(sliderRow(QStringLiteral("Ceiling"), ceilingSlider_, ceilingValue_, false));
        auto* toggles = new QHBoxLayout;
        toggles->setSpacing(10);
        limiting_->setParent(levels);
        dc_->setParent(levels);
        toggles->addWidget(limiting_);
        toggles->addWidget(dc_);
        toggles->addStretch(1);
        c2->addLayout(toggles);
        auto* applyRow = new QHBoxLayout;
        applyLoudness_->setParent(levels);
        applyRow->addWidget(applyLoudness_);
        applyRow->addStretch(1);
        c2->addLayout(applyRow);
        c2->addWidget(wrapped(QStringLiteral("Sample peaks, not true peaks. Service presets and comparison plot are in "
                                             "Loudness."),
                              font, muted(), levels));
        c2->addStretch(1);
        auto [noise, c3] = makeColumn(350);
        c3->addWidget(label(QStringLiteral("NOISE RESTORATION"), boldCaption(), textColor(), noise));
        noisePlot_->setParent(noise);
        c3->addWidget(noisePlot_);
        auto* learnRow = new QHBoxLayout;
        learn_->setParent(noise);
        learnRow->addWidget(learn_);
        learnRow->addStretch(1);
        c3->addLayout(learnRow);
        for (QWidget* w : {(QWidget*)reductionSlider_, (QWidget*)reductionValue_, (QWidget*)strengthSlider_,
                           (QWidget*)strengthValue_, (QWidget*)reduce_, (QWidget*)dehum_, (QWidget*)gate_,
                           (QWidget*)status_})
            w->setParent(noise);
        c3->addLayout(sliderRow(QStringLiteral("Reduction"), reductionSlider_, reductionValue_, false));
        c3->addLayout(sliderRow(QStringLiteral("Sensitivity"), strengthSlider_, strengthValue_, false));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        buttons->addWidget(reduce_);
        buttons->addWidget(dehum_);
        buttons->addWidget(gate_);
        buttons->addStretch(1);
        c3->addLayout(buttons);
        status_->setMaximumHeight(int(std::ceil(QFontMetricsF(status_->font()).lineSpacing() * 2)) + 1);
        status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        c3->addWidget(status_);
        c3->addStretch(1);
        strip->addWidget(measure, 0, Qt::AlignTop);
        strip->addWidget(divider(page, true));
        strip->addWidget(levels, 0, Qt::AlignTop);
        strip->addWidget(divider(page, true));
        strip->addWidget(noise, 0, Qt::AlignTop);
        strip->addStretch(1);
        QScrollArea* area = restorationviews::scrolled(page, this);
        layout()->addWidget(area);
        root_ = area;
    }
    sync();
}

void LaboratoryView::syncReport() {
    const Studio& s = *studio_;
    const bool show = s.report() && (!compact_ || reportFresh(s));
    // A new report or a new label rebuilds the block.
    if (show == reportShown_ && (!show || (shownGeneration_ == reportGeneration_ && shownLabel_ == s.reportLabel())))
        return;
    delete report_;
    report_ = nullptr;
    reportShown_ = show;
    shownGeneration_ = reportGeneration_;
    shownLabel_ = s.reportLabel();
    hint_->setVisible(!show);
    if (!show) return;
    report_ = reportView(*s.report());
    report_->setParent(reportHolder_);
    reportHolder_->layout()->addWidget(report_);
}

void LaboratoryView::sync() {
    if (!studio_ || !built_) return;
    const Studio& s = *studio_;
    if (!compact_) page_->setEnabled(!s.busy());
    if (mode_) mode_->setCurrentValue(s.loudnessMode());
    if (modeBox_) modeBox_->setCurrentIndex(modeBox_->findData(s.loudnessMode()));
    if (targetField_) targetField_->refresh();
    if (targetSlider_) targetSlider_->setValue(s.loudnessTarget());
    if (targetValue_) targetValue_->setText(QString::asprintf("%.1f", s.loudnessTarget()));
    ceilingSlider_->setValue(s.peakCeiling());
    ceilingValue_->setText(QString::asprintf(compact_ ? "%.1f" : "%.1f dBFS", s.peakCeiling()));
    limiting_->setChecked(s.limitPeaks());
    dc_->setChecked(s.removeDC());
    reductionSlider_->setValue(s.noiseReduction());
    reductionValue_->setText(QString::asprintf("%.0f dB", s.noiseReduction()));
    strengthSlider_->setValue(s.noiseStrength());
    strengthValue_->setText(QString::asprintf("%.2f\u00d7", s.noiseStrength()));
    noisePlot_->setProfile(s.noiseProfile());
    noisePlot_->setStrength(s.noiseStrength());
    if (scope_) {
        const QString scope = scopeText(s);
        if (scope_->text() != scope) scope_->setText(scope);
    }
    if (print_) {
        const QString text = s.noiseProfile()
                                 ? QStringLiteral("Noise print ready \u00b7 %1 Hz").arg(qlonglong(std::llround(s.noiseProfile()->rate)))
                                 : QStringLiteral("No noise print");
        if (print_->text() != text) print_->setText(text);
    }
    if (status_->text() != s.status()) {
        status_->setText(s.status());
        status_->setToolTip(compact_ ? s.status() : QString());
    }
    const bool roomy = s.rack().size() < rackLimit;
    analyse_->setEnabled(!compact_ || !s.busy());
    if (cancel_) cancel_->setVisible(bool(s.loudnessCancellation()));
    applyLoudness_->setEnabled(s.canEdit());
    learn_->setEnabled(s.selection().has_value() && (!compact_ || !s.busy()));
    reduce_->setEnabled(s.canEdit() && s.noiseProfile().has_value());
    const bool appendable = roomy && (!compact_ || !s.busy());
    dehum_->setEnabled(appendable);
    gate_->setEnabled(appendable);
    syncReport();
}

} // namespace tq

#include "moc_LaboratoryView.cpp"
