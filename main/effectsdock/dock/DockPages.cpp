#include "main/effectsdock/dock/DockPages.hpp"

#include "main/effectsdock/EffectsDockModel.hpp"
#include "main/effectsdock/dock/DockKindControls.hpp"
#include "main/effectsdock/dock/DockParts.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/effectsdock/dock/EnvelopeEditor.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/studio/ProcessRecipe.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/StableReadout.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

namespace {

QString fromStd(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QWidget* divider(QWidget* parent) { return hairline(lineColor(), parent); }

// A plain push button of a page: the panel kit's function look in the edit tint.
QPushButton* pageButton(const QString& text, bool fullWidth, QWidget* parent, const char* term = nullptr) {
    QPushButton* button = functionButton(text, WorkbenchPalette::edit(), fullWidth, parent);
    if (term) defined(button, term);
    return button;
}

PanelCheckBox* pageCheck(const QString& text, QWidget* parent) {
    auto* check = new PanelCheckBox(text, parent);
    check->setFont(systemFont(10));
    defined(check, text.toStdString());
    return check;
}

void basicRecipe(Studio& studio, const char* operation) {
    studio.applyRecipe(ProcessRecipe{ProcessRecipe::Basic{operation, studio.gain()}});
}

} // namespace

// --- Fade picture ------------------------------------------------------------------------------

FadeCurve::FadeCurve(FadeShape shape, QWidget* parent) : QWidget(parent), shape_(shape) {
    setFixedHeight(96);
    setAccessibleName(QStringLiteral("Fade curve"));
}

void FadeCurve::setShape(FadeShape shape) {
    if (shape == shape_) return;
    shape_ = shape;
    update();
}

void FadeCurve::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    QPainterPath grid;
    for (double y : {0.0, h / 4, h / 2, 3 * h / 4, h}) {
        grid.moveTo(0, y);
        grid.lineTo(w, y);
    }
    painter.setPen(QPen(lineColor(), 0.5));
    painter.drawPath(grid);
    const std::pair<bool, QColor> curves[] = {{true, accent()},
                                              {false, withOpacity(systemColor(SystemColor::orange), 0.7)}};
    for (const auto& [fadeIn, colour] : curves) {
        const std::vector<QPointF> points = EffectsDock::fadeCurvePoints(shape_, fadeIn, w, h);
        if (points.empty()) continue;
        QPainterPath path(points.front());
        for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
        painter.setPen(QPen(colour, 2));
        painter.drawPath(path);
    }
}

// --- Fades and gain envelope -------------------------------------------------------------------

FadesPage::FadesPage(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setAccessibleName(QStringLiteral("Fades and gain envelope"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(EffectsInspector::title(QStringLiteral("Fade designer"), QStringLiteral("waveform.path"),
                                              QStringLiteral("ENVELOPE"), this));
    column->addWidget(dockNote(QStringLiteral("Choose the curve. Set the length. Shape the edges."), 10, muted(), this));

    auto* block = new FilledBand(canvasColor(), this);
    block->setRadius(6);
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(10, 10, 10, 10);
    picture_ = new FadeCurve(studio.fadeShape(), block);
    blockLayout->addWidget(picture_);
    block->setFixedHeight(116);
    column->addWidget(block);

    auto* curveRow = new QHBoxLayout;
    QLabel* curveLabel = dockLabel(QStringLiteral("Curve"), 11, textColor(), QFont::Normal, this);
    curveRow->addWidget(curveLabel);
    curve_ = new QComboBox(this);
    curve_->setFont(systemFont(11));
    curve_->setAccessibleName(QStringLiteral("Curve"));
    for (FadeShape shape : allFadeShapes) curve_->addItem(fromStd(rawValue(shape)));
    defined(curve_, "Curve");
    connect(curve_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(allFadeShapes.size())) studio_.setFadeShape(allFadeShapes[size_t(index)]);
    });
    curveRow->addWidget(curve_, 1);
    column->addLayout(curveRow);

    whole_ = pageCheck(QStringLiteral("Use the entire selection"), this);
    connect(whole_, &QCheckBox::clicked, this, [this](bool on) { studio_.setFadeWholeSelection(on); });
    column->addWidget(whole_);

    durationRow_ = new QWidget(this);
    auto* durationLine = new QHBoxLayout(durationRow_);
    durationLine->setContentsMargins(0, 0, 0, 0);
    QLabel* durationLabel = dockLabel(QStringLiteral("Duration"), 11, muted(), QFont::Normal, durationRow_);
    defined(durationLabel, "Duration");
    durationLine->addWidget(durationLabel);
    durationLine->addStretch(1);
    duration_ = new ClampedField([this] { return studio_.fadeDuration(); },
                                 [this](double value) { studio_.setFadeDuration(EffectsDock::clampFadeDuration(value)); },
                                 2, durationRow_);
    duration_->setPlaceholderText(QStringLiteral("Seconds"));
    duration_->setAccessibleName(QStringLiteral("Fade duration"));
    duration_->setFixedWidth(65);
    duration_->setFont(systemFont(11));
    defined(duration_, "Duration");
    durationLine->addWidget(duration_);
    durationLine->addWidget(dockLabel(QStringLiteral("s"), 11, muted(), QFont::Normal, durationRow_));
    column->addWidget(durationRow_);

    slider_ = new StepSlider(EffectsDock::fadeSliderFloor, EffectsDock::fadeSliderCap(0), 0, this);
    slider_->setAccessibleName(QStringLiteral("Fade duration in seconds"));
    connect(slider_, &StepSlider::moved, this, [this](double value) { studio_.setFadeDuration(value); });
    column->addWidget(slider_);
    column->addWidget(dockNote(QStringLiteral("Fade length is capped to the selected audio."), 9, muted(), this));

    fadeButtons_ = new QWidget(this);
    auto* fadeLine = new QHBoxLayout(fadeButtons_);
    fadeLine->setContentsMargins(0, 0, 0, 0);
    fadeLine->setSpacing(6);
    QPushButton* fadeIn = pageButton(QStringLiteral("╱ Fade in"), true, fadeButtons_, "╱ Fade in");
    QPushButton* fadeOut = pageButton(QStringLiteral("╲ Fade out"), true, fadeButtons_, "╲ Fade out");
    connect(fadeIn, &QPushButton::clicked, this, [this] { studio_.applyFade(true); });
    connect(fadeOut, &QPushButton::clicked, this, [this] { studio_.applyFade(false); });
    fadeLine->addWidget(fadeIn, 1);
    fadeLine->addWidget(fadeOut, 1);
    column->addWidget(fadeButtons_);

    column->addWidget(divider(this));
    column->addWidget(EffectsInspector::title(QStringLiteral("Gain envelope"),
                                              QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"),
                                              QStringLiteral("KEYFRAMES"), this));
    QLabel* drag = dockNote(
        QStringLiteral("Drag a point to shape the level. Add points for precise changes inside the selection."), 10,
        muted(), this);
    column->addWidget(drag);
    envelope_ = new EnvelopeEditor(studio, this);
    envelope_->setFixedHeight(125);
    column->addWidget(envelope_);

    // Four across where they fit, two by two in a narrow dock.
    auto* envelopeRow = new QWidget(this);
    auto* envelopeButtons = new AdaptiveColumnGrid(96, 5);
    envelopeRow->setLayout(envelopeButtons);
    QPushButton* rising = pageButton(QStringLiteral("Fade in curve"), false, this);
    definition(rising, QStringLiteral("Prepare an editable gain envelope that rises from silence."));
    connect(rising, &QPushButton::clicked, this, [this] { studio_.prepareFadeCurve(true); });
    QPushButton* falling = pageButton(QStringLiteral("Fade out curve"), false, this);
    definition(falling, QStringLiteral("Prepare an editable gain envelope that falls to silence."));
    connect(falling, &QPushButton::clicked, this, [this] { studio_.prepareFadeCurve(false); });
    // The full-width plus of the name has no glyph in the system fonts here: the label draws the
    // ordinary plus, the accessible name keeps the full-width one.
    addPoint_ = pageButton(QStringLiteral("+ Point"), false, this);
    addPoint_->setAccessibleName(QStringLiteral("＋ Point"));
    definition(addPoint_, QStringLiteral("Add a point to the gain envelope, then move it to shape level over time."));
    connect(addPoint_, &QPushButton::clicked, this, [this] { studio_.addEnvelopePoint(); });
    QPushButton* reset = pageButton(QStringLiteral("Reset"), false, this);
    definition(reset, QStringLiteral("Restore a flat gain envelope at unity (0 dB)."));
    connect(reset, &QPushButton::clicked, this, [this] { studio_.setEnvelopePoints(EffectsDock::flatEnvelope()); });
    for (QPushButton* button : {rising, falling, addPoint_, reset}) {
        button->setParent(envelopeRow);
        envelopeButtons->addWidget(button);
    }
    column->addWidget(envelopeRow);
    column->addWidget(dockNote(QStringLiteral("Envelope Pen: drag points; Alt-drag between points to bend the curve. "
                                              "Apply envelope commits it with Undo."),
                               9, muted(), this));
    smooth_ = pageCheck(QStringLiteral("Smooth transitions"), this);
    connect(smooth_, &QCheckBox::clicked, this, [this](bool on) { studio_.setEnvelopeSmooth(on); });
    column->addWidget(smooth_);
    show_ = pageCheck(QStringLiteral("Show on waveform"), this);
    connect(show_, &QCheckBox::clicked, this, [this](bool on) { studio_.setShowEnvelope(on); });
    column->addWidget(show_);
    auto* legend = new QHBoxLayout;
    legend->addWidget(dockLabel(QStringLiteral("0 = silence"), 8, muted(), QFont::Normal, this));
    legend->addStretch(1);
    legend->addWidget(dockLabel(QStringLiteral("1 = unity · 2 = +6 dB"), 8, muted(), QFont::Normal, this));
    column->addLayout(legend);
    applyEnvelope_ = pageButton(QStringLiteral("Apply envelope"), true, this, "Apply envelope");
    connect(applyEnvelope_, &QPushButton::clicked, this, [this] { studio_.applyEnvelope(); });
    column->addWidget(applyEnvelope_);
    notice_ = EffectsInspector::previewNotice(this);
    column->addWidget(notice_);

    connect(&studio, &Studio::fadeDurationChanged, this, &FadesPage::clampDuration);
    sync();
}

void FadesPage::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) clampDuration();
}

void FadesPage::clampDuration() {
    if (!active_ || studio_.fadeWholeSelection()) return;
    const double value = studio_.fadeDuration();
    const double held = EffectsDock::clampFadeDuration(value);
    if (!(held == value)) studio_.setFadeDuration(held);
}

void FadesPage::sync() {
    picture_->setShape(studio_.fadeShape());
    const int index = int(std::find(allFadeShapes.begin(), allFadeShapes.end(), studio_.fadeShape()) - allFadeShapes.begin());
    if (curve_->currentIndex() != index) curve_->setCurrentIndex(index);
    if (whole_->isChecked() != studio_.fadeWholeSelection()) whole_->setChecked(studio_.fadeWholeSelection());
    setVisibleIfChanged(durationRow_, !studio_.fadeWholeSelection());
    setVisibleIfChanged(slider_, !studio_.fadeWholeSelection());
    duration_->refresh();
    const TimeRange range = studio_.range();
    const double cap = EffectsDock::fadeSliderCap(range.upper - range.lower);
    if (cap != slider_->maximumNumber()) slider_->setBounds(EffectsDock::fadeSliderFloor, cap);
    slider_->setNumber(studio_.fadeDuration());
    setEnabledIfChanged(fadeButtons_, studio_.canEdit());
    setEnabledIfChanged(addPoint_, int(studio_.envelopePoints().size()) < EffectsDock::envelopePointLimit);
    if (smooth_->isChecked() != studio_.envelopeSmooth()) smooth_->setChecked(studio_.envelopeSmooth());
    if (show_->isChecked() != studio_.showEnvelope()) show_->setChecked(studio_.showEnvelope());
    setEnabledIfChanged(applyEnvelope_, studio_.canEdit());
    setVisibleIfChanged(notice_, studio_.previewEnabled());
}

// --- Edit commands -----------------------------------------------------------------------------

EditsPage::EditsPage(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setAccessibleName(QStringLiteral("Edit commands"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(EffectsInspector::title(QStringLiteral("Amplitude"), QStringLiteral("arrow.up.arrow.down"),
                                              QStringLiteral("GAIN"), this));
    auto* adjustment = new QHBoxLayout;
    QLabel* adjustmentLabel = dockLabel(QStringLiteral("Adjustment"), 11, muted(), QFont::Normal, this);
    defined(adjustmentLabel, "Adjustment");
    adjustment->addWidget(adjustmentLabel);
    adjustment->addStretch(1);
    readout_ = new QLabel(this);
    readout_->setFont(monospacedDigitFont(11));
    readout_->setFixedWidth(72);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = readout_->palette();
    palette.setColor(QPalette::WindowText, accent());
    readout_->setPalette(palette);
    readout_->setAccessibleName(QStringLiteral("Gain adjustment"));
    adjustment->addWidget(readout_);
    column->addLayout(adjustment);
    gain_ = new StepSlider(EffectsDock::gainMinimum, EffectsDock::gainMaximum, EffectsDock::gainStep, this);
    gain_->setAccessibleName(QStringLiteral("Gain in decibels"));
    connect(gain_, &StepSlider::moved, this, [this](double value) { studio_.setGain(value); });
    column->addWidget(gain_);
    QPushButton* applyGain = pageButton(QStringLiteral("Apply gain"), true, this, "Apply gain");
    connect(applyGain, &QPushButton::clicked, this, [this] { basicRecipe(studio_, "Gain"); });
    column->addWidget(applyGain);
    QPushButton* normalise = pageButton(QStringLiteral("Peak normalise to \u22121 dB"), true, this,
                                        "Peak normalise to \u22121 dB");
    connect(normalise, &QPushButton::clicked, this, [this] { basicRecipe(studio_, "Normalise"); });
    column->addWidget(normalise);

    column->addWidget(divider(this));
    column->addWidget(EffectsInspector::title(QStringLiteral("Selection edits"), QStringLiteral("scissors"),
                                              QStringLiteral("CLIP"), this));
    auto* clipboard = new QHBoxLayout;
    clipboard->setSpacing(5);
    QPushButton* copy = pageButton(QStringLiteral("Copy"), true, this, "Copy");
    cut_ = pageButton(QStringLiteral("Cut"), true, this, "Cut");
    paste_ = pageButton(QStringLiteral("Paste"), true, this, "Paste");
    connect(copy, &QPushButton::clicked, this, [this] { studio_.copySelection(); });
    connect(cut_, &QPushButton::clicked, this, [this] { studio_.cutSelection(); });
    connect(paste_, &QPushButton::clicked, this, [this] { studio_.pasteAudio(); });
    for (QPushButton* button : {copy, cut_, paste_}) clipboard->addWidget(button, 1);
    column->addLayout(clipboard);
    deleteSelected_ = pageButton(QStringLiteral("Delete selected audio"), true, this, "Delete selected audio");
    connect(deleteSelected_, &QPushButton::clicked, this, [this] { studio_.deleteSelection(); });
    column->addWidget(deleteSelected_);
    trim_ = pageButton(QStringLiteral("Trim to selection"), true, this, "Trim to selection");
    connect(trim_, &QPushButton::clicked, this, [this] { studio_.trim(); });
    column->addWidget(trim_);
    auto* silenceReverse = new QHBoxLayout;
    silenceReverse->setSpacing(5);
    QPushButton* silence = pageButton(QStringLiteral("Silence"), true, this, "Silence");
    QPushButton* reverse = pageButton(QStringLiteral("Reverse"), true, this, "Reverse");
    connect(silence, &QPushButton::clicked, this, [this] { basicRecipe(studio_, "Silence"); });
    connect(reverse, &QPushButton::clicked, this, [this] { basicRecipe(studio_, "Reverse"); });
    silenceReverse->addWidget(silence, 1);
    silenceReverse->addWidget(reverse, 1);
    column->addLayout(silenceReverse);
    QLabel* pasteNote = dockNote(
        QStringLiteral("Paste inserts at the playhead. Source and destination must share a sample rate and channel "
                       "count."),
        9, muted(), this);
    column->addWidget(pasteNote);

    column->addWidget(divider(this));
    auto* history = new QHBoxLayout;
    history->setSpacing(6);
    undo_ = new QPushButton(QStringLiteral("Undo"), this);
    applyLook(undo_, std::make_shared<ActionButtonStyle>(ActionRole::undo));
    redo_ = new QPushButton(QStringLiteral("Redo"), this);
    applyLook(redo_, std::make_shared<ActionButtonStyle>(ActionRole::redo));
    for (QPushButton* button : {undo_, redo_}) {
        button->setAccessibleName(button->text());
        button->setCursor(Qt::PointingHandCursor);
        defined(button, button->text().toStdString());
        history->addWidget(button);
    }
    history->addStretch(1);
    connect(undo_, &QPushButton::clicked, this, [this] { studio_.undo(); });
    connect(redo_, &QPushButton::clicked, this, [this] { studio_.redo(); });
    column->addLayout(history);

    column->addWidget(divider(this));
    column->addWidget(EffectsInspector::title(QStringLiteral("More edits"), QStringLiteral("waveform.path"),
                                              QStringLiteral("REGION"), this));
    for (const char* name : {"Invert polarity", "Remove DC", "Swap channels", "Mono mix"}) {
        const QString text = QString::fromUtf8(name);
        QPushButton* button = pageButton(text, true, this);
        connect(button, &QPushButton::clicked, this, [this, text] { studio_.editMore(text); });
        if (text == QLatin1String("Swap channels")) swap_ = button;
        if (text == QLatin1String("Mono mix")) mono_ = button;
        column->addWidget(button);
    }
    auto* region = new QHBoxLayout;
    region->setSpacing(5);
    duplicate_ = pageButton(QStringLiteral("Duplicate region"), true, this, "Duplicate region");
    replace_ = pageButton(QStringLiteral("Replace region"), true, this, "Replace region");
    connect(duplicate_, &QPushButton::clicked, this, [this] { studio_.editMore(QStringLiteral("Duplicate selection")); });
    connect(replace_, &QPushButton::clicked, this, [this] { studio_.editMore(QStringLiteral("Replace selection")); });
    region->addWidget(duplicate_, 1);
    region->addWidget(replace_, 1);
    column->addLayout(region);
    auto* silenceRow = new QHBoxLayout;
    silenceRow->addWidget(dockLabel(QStringLiteral("Silence (s)"), textSize(TextStyle::caption), textColor(),
                                    QFont::Normal, this));
    silence_ = new ClampedField([this] { return studio_.insertSeconds(); },
                                [this](double value) { studio_.setInsertSeconds(EffectsDock::clampInsertSeconds(value)); },
                                -1, this);
    silence_->setPlaceholderText(QStringLiteral("Seconds"));
    silence_->setAccessibleName(QStringLiteral("Silence (s)"));
    silence_->setFixedWidth(60);
    silence_->setFont(systemFont(11));
    // The glossary has no row of its own for the field: it explains the command it feeds.
    defined(silence_, "Insert silence at playhead");
    silenceRow->addWidget(silence_);
    silenceRow->addStretch(1);
    column->addLayout(silenceRow);
    QPushButton* insert = pageButton(QStringLiteral("Insert silence at playhead"), false, this,
                                     "Insert silence at playhead");
    connect(insert, &QPushButton::clicked, this, [this] { studio_.editMore(QStringLiteral("Insert silence")); });
    column->addWidget(insert, 0, Qt::AlignLeft);
    column->addWidget(dockNote(QStringLiteral("Mono mix writes the same average to both channels. Insert and duplicate "
                                              "extend the file; replace uses the internal clipboard."),
                               textSize(TextStyle::caption), muted(), this));
    notice_ = EffectsInspector::previewNotice(this);
    column->addWidget(notice_);

    connect(&studio, &Studio::insertSecondsChanged, this, &EditsPage::clampSilence);
    sync();
}

void EditsPage::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) clampSilence();
}

void EditsPage::clampSilence() {
    if (!active_) return;
    const double value = studio_.insertSeconds();
    const double held = EffectsDock::clampInsertSeconds(value);
    if (!(held == value)) studio_.setInsertSeconds(held);
}

void EditsPage::sync() {
    setTextIfChanged(readout_, EffectsDock::gainReadout(studio_.gain()));
    gain_->setNumber(studio_.gain());
    const bool selection = studio_.selection().has_value();
    setEnabledIfChanged(cut_, selection);
    setEnabledIfChanged(paste_, studio_.hasClipboard());
    setEnabledIfChanged(deleteSelected_, selection);
    setEnabledIfChanged(trim_, selection);
    setEnabledIfChanged(undo_, studio_.canUndo());
    setEnabledIfChanged(redo_, studio_.canRedo());
    const bool stereo = studio_.clip().channelCount() >= 2;
    setEnabledIfChanged(swap_, stereo);
    setEnabledIfChanged(mono_, stereo);
    setEnabledIfChanged(duplicate_, selection);
    setEnabledIfChanged(replace_, selection && studio_.hasClipboard());
    silence_->refresh();
    setVisibleIfChanged(notice_, studio_.previewEnabled());
}

// --- Selected effect -----------------------------------------------------------------------------

SelectedEffectControls::SelectedEffectControls(Studio& studio, const Uuid& id, QWidget* parent)
    : QWidget(parent), studio_(studio), id_(id), kind_(EffectKind::compressor) {
    const RackEffect* slot = EffectsDock::expandedSlot(studio.rack(), id);
    const RackEffect effect = slot ? *slot : RackEffect(EffectKind::compressor);
    kind_ = effect.kind;
    setAccessibleName(QStringLiteral("Selected effect"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    name_ = dockLabel(QString(), textSize(TextStyle::headline), textColor(), QFont::DemiBold, this);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A long name takes a second line rather than lose its end in a narrow pane.
    name_->setWordWrap(true);
    header->addWidget(name_, 1);
    tag_ = dockLabel(QString(), 9, EffectsInspector::effectColor(effect), QFont::DemiBold, this);
    header->addWidget(tag_);
    column->addLayout(header);

    column->addWidget(new SingleEffectPresets(studio, id, EffectPresetLibrary::shared(), this), 0, Qt::AlignLeft);

    group_ = makeKindControls(studio, effect, this);
    if (group_) column->addWidget(group_);

    previewRow_ = new QWidget(this);
    auto* previewLine = new QHBoxLayout(previewRow_);
    previewLine->setContentsMargins(0, 0, 0, 0);
    previewLine->setSpacing(6);
    hear_ = pageButton(QString(), true, previewRow_);
    connect(hear_, &QPushButton::clicked, this, [this] { studio_.togglePreview(); });
    auto* discard = new QPushButton(QStringLiteral("Discard rendered preview"), previewRow_);
    discard->setAccessibleName(discard->text());
    applyLook(discard, std::make_shared<ActionButtonStyle>(ActionRole::cancel));
    definition(discard, QStringLiteral("Remove the temporary rack preview and return to the edited audio."));
    connect(discard, &QPushButton::clicked, this, [this] { studio_.invalidatePreview(); });
    previewLine->addWidget(hear_, 1);
    previewLine->addWidget(discard, 1);
    column->addWidget(previewRow_);
    sync();
}

void SelectedEffectControls::sync() {
    const RackEffect* slot = EffectsDock::expandedSlot(studio_.rack(), id_);
    if (slot) {
        setTextIfChanged(name_, EffectsDock::displayName(*slot));
        setTextIfChanged(tag_, EffectsDock::kindTag(*slot));
    }
    setVisibleIfChanged(previewRow_, studio_.previewClip().has_value());
    const QString hear = studio_.previewEnabled() ? QStringLiteral("Bypass rendered preview")
                                                  : QStringLiteral("Hear rendered preview");
    if (hear_->text() != hear) {
        hear_->setText(hear);
        hear_->setAccessibleName(hear);
    }
}

} // namespace tq

#include "moc_DockPages.cpp"
