#include "main/loudness/views/NormalisationPanel.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/loudness/views/DecimalField.hpp"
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

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

QLabel* wrappedNormalisationPanel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    QLabel* l = label(text, font, colour, parent);
    l->setWordWrap(true);
    return l;
}

void limitLines(QLabel* l, int lines) {
    l->setMaximumHeight(int(std::ceil(QFontMetricsF(l->font()).lineSpacing() * lines)) + 1);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

struct Shortcut {
    const char* title;
    const char* mode;
    double target;
    const char* help;
};

const Shortcut kShortcuts[] = {
    {"Peak \u22121 dBFS", "Peak", -1,
     "Set a sample-peak target of \u22121 dBFS. Apply is a separate action."},
    {"Peak \u22123 dBFS", "Peak", -3,
     "Set a sample-peak target of \u22123 dBFS. Apply is a separate action."},
    {"-23 LUFS", "LUFS", -23, nullptr},
    {"-16 LUFS", "LUFS", -16, nullptr},
    {"-14 LUFS", "LUFS", -14, nullptr},
};

} // namespace

NormalisationPanel::NormalisationPanel(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setAccessibleName(QString::fromUtf8(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&Studio::changed, &Studio::sessionsChanged, &Studio::currentChanged})
        connect(&studio, signal, this, &NormalisationPanel::sync);
    build(false);
}

QString NormalisationPanel::scopeLine(const Studio& s) {
    const QString range =
        s.selection() ? QStringLiteral("Selected time range") : QStringLiteral("Whole file");
    const QString channel =
        s.selectedChannel() ? s.channelName(*s.selectedChannel()) : QStringLiteral("All channels");
    return range + QStringLiteral(" \u00b7 ") + channel;
}

void NormalisationPanel::ensureLayout() {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_) build(wanted);
}

void NormalisationPanel::showEvent(QShowEvent* event) {
    ensureLayout();
    QWidget::showEvent(event);
}

void NormalisationPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

void NormalisationPanel::build(bool compact) {
    if (!studio_) return;
    compact_ = compact;
    built_ = true;
    delete body_;
    body_ = new QWidget;
    body_->setFont(systemFont(11));
    body_->setStyleSheet(panelControlSheet());
    QWidget* body = body_;

    // The controls both layouts share, with the labels of the layout.
    const QStringList titles =
        compact ? QStringList{QStringLiteral("Peak"), QStringLiteral("LUFS"), QStringLiteral("RMS")}
                : QStringList{QStringLiteral("Peak \u00b7 dBFS"), QStringLiteral("Loudness \u00b7 LUFS"),
                              QStringLiteral("RMS \u00b7 dBFS")};
    mode_ =
        new SegmentedControl(QString(), titles, accent(),
                             {QStringLiteral("Peak"), QStringLiteral("LUFS"), QStringLiteral("RMS")}, body);
    mode_->setAccessibleName(QStringLiteral("Measurement"));
    defined(mode_, "Measurement");
    connect(mode_, &SegmentedControl::chosen, this, [this](const QString& value) {
        if (studio_) studio_->setLoudnessMode(value);
    });
    target_ = new DecimalField(
        2, [this] { return studio_ ? studio_->loudnessTarget() : 0.0; },
        [this](double v) {
            if (studio_) studio_->setLoudnessTarget(v);
        },
        body);
    target_->setFixedWidth(compact ? 65 : 90);
    target_->setAccessibleName(compact ? QStringLiteral("Target") : QStringLiteral("Target level"));
    if (compact)
        target_->setPlaceholderText(QStringLiteral("Target"));
    else
        defined(target_, "Target level");
    unit_ = label(QString(), systemFont(11), muted(), body);
    presets_ = new QToolButton(body);
    presets_->setText(QStringLiteral("Presets"));
    presets_->setAccessibleName(QStringLiteral("Presets"));
    presets_->setPopupMode(QToolButton::InstantPopup);
    applyLook(presets_, std::make_shared<FunctionButton>(accent()));
    menu_ = new QMenu(presets_);
    for (const Shortcut& item : kShortcuts) {
        QAction* action = menu_->addAction(QString::fromUtf8(item.title));
        if (item.help) action->setToolTip(QString::fromUtf8(item.help));
        const QString mode = QString::fromLatin1(item.mode);
        const double target = item.target;
        connect(action, &QAction::triggered, this, [this, mode, target] {
            if (!studio_) return;
            studio_->setLoudnessMode(mode);
            studio_->setLoudnessTarget(target);
        });
    }
    menu_->setToolTipsVisible(true);
    presets_->setMenu(menu_);
    limiting_ = new PanelCheckBox(compact ? QStringLiteral("Allow limiting")
                                          : QStringLiteral("Allow limiting to approach the loudness target"),
                                  body);
    if (compact)
        definition(
            limiting_,
            QStringLiteral("Limiting can change dynamics; without limiting, gain stops at the ceiling."));
    else
        defined(limiting_, "Allow limiting to approach the loudness target");
    connect(limiting_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setLimitPeaks(on);
    });
    dc_ = new PanelCheckBox(
        compact ? QStringLiteral("Remove DC first") : QStringLiteral("Remove DC offset first"), body);
    if (!compact) defined(dc_, "Remove DC offset first");
    connect(dc_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setRemoveDC(on);
    });
    protect_ = new PanelCheckBox(compact ? QStringLiteral("Protect true peak")
                                         : QStringLiteral("Protect true peak \u00b7 0.1 dB margin"),
                                 body);
    if (compact)
        definition(protect_, QStringLiteral("Adds 0.1 dB safety margin; may reduce the achieved target."));
    connect(protect_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setProtectLoudnessTruePeak(on);
    });
    ceilingSlider_ = new ValueSlider(-12, 0, body);
    ceilingSlider_->setAccessibleName(QStringLiteral("Sample peak ceiling"));
    connect(ceilingSlider_, &ValueSlider::moved, this, [this](double v) {
        if (studio_) studio_->setPeakCeiling(v);
    });
    wholeFile_ = new QPushButton(QStringLiteral("Use whole file"), body);
    applyLook(wholeFile_, std::make_shared<FunctionButton>(accent()));
    wholeFile_->setAccessibleName(wholeFile_->text());
    definition(wholeFile_, QStringLiteral("Clear the time selection so the tool acts on the entire file."));
    connect(wholeFile_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->setSelection(std::nullopt);
    });
    apply_ = new QPushButton(QStringLiteral("Apply normalisation"), body);
    applyLook(apply_, std::make_shared<ActionButtonStyle>(ActionRole::process));
    apply_->setAccessibleName(apply_->text());
    definition(apply_, QStringLiteral(
                           "Apply the measured gain for the selected loudness or peak normalisation mode."));
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->normalizeLoudness();
    });
    status_ = wrappedNormalisationPanel(QString(), systemFont(10), muted(), body);
    limitLines(status_, compact ? 2 : 3);

    auto* targetRow = new QHBoxLayout;
    targetRow->setSpacing(6);
    QLabel* targetLabel = label(QStringLiteral("Target"), systemFont(11), textColor(), body);
    if (!compact) defined(targetLabel, "Target");
    targetRow->addWidget(targetLabel);
    targetRow->addWidget(target_);
    targetRow->addWidget(unit_);
    targetRow->addWidget(presets_);
    targetRow->addStretch(1);

    ceilingField_ = nullptr;
    ceilingValue_ = nullptr;
    peakColumn_ = nullptr;
    peakCaption_ = nullptr;
    limitingCaption_ = nullptr;
    if (!compact) {
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(16, 10, 16, 10);
        v->setSpacing(16);
        v->addWidget(label(QString::fromUtf8(toolTitle), textFont(TextStyle::title2), textColor(), body));
        scope_ = label(QString(), systemFont(11), accent(), body);
        v->addWidget(scope_);
        v->addWidget(mode_);
        v->addLayout(targetRow);
        ceilingRow_ = new QWidget(body);
        auto* ceiling = new QHBoxLayout(ceilingRow_);
        ceiling->setContentsMargins(0, 0, 0, 0);
        ceiling->setSpacing(8);
        QLabel* ceilingLabel =
            label(QStringLiteral("Sample-peak ceiling"), systemFont(11), textColor(), ceilingRow_);
        defined(ceilingLabel, "Sample-peak ceiling");
        ceiling->addWidget(ceilingLabel);
        ceilingSlider_->setParent(ceilingRow_);
        ceiling->addWidget(ceilingSlider_, 1);
        ceilingValue_ = label(QString(), monospacedDigitFont(11), textColor(), ceilingRow_);
        ceilingValue_->setMinimumWidth(70);
        ceiling->addWidget(ceilingValue_);
        v->addWidget(ceilingRow_);
        v->addWidget(limiting_);
        limitingCaption_ =
            wrappedNormalisationPanel(QStringLiteral("With limiting off, gain stops at the peak ceiling. With limiting "
                                   "on, dynamics can change. The achieved level is shown after processing."),
                    systemFont(10), textColor(), body);
        v->addWidget(limitingCaption_);
        peakCaption_ =
            wrappedNormalisationPanel(QStringLiteral("Adjusts gain so the highest sample reaches your target, preserving the "
                                   "differences between channels."),
                    systemFont(10), muted(), body);
        v->addWidget(peakCaption_);
        v->addWidget(dc_);
        v->addWidget(protect_);
        v->addWidget(
            wrappedNormalisationPanel(QStringLiteral("Targets use sample levels; optional true-peak protection can reduce the "
                                   "achieved level. Undo restores the previous audio and section layout."),
                    systemFont(10), muted(), body));
        v->addWidget(status_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(wholeFile_);
        buttons->addWidget(apply_);
        v->addLayout(buttons);
        v->addStretch(1);
        // The whole stack shows: its window goes no smaller than the stack needs.
        body->setAutoFillBackground(false);
        layout()->addWidget(body);
    } else {
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(8, 6, 8, 6);
        v->setSpacing(6);
        auto* row = new QWidget(body);
        auto* columns = new QHBoxLayout(row);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(18);
        auto makeColumn = [row](int width) {
            auto* w = new QWidget(row);
            if (width > 0) w->setFixedWidth(width);
            auto* l = new QVBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(7);
            return std::pair{w, l};
        };
        auto [first, c1] = makeColumn(285);
        mode_->setParent(first);
        c1->addWidget(mode_);
        c1->addLayout(targetRow);
        dc_->setParent(first);
        c1->addWidget(dc_);
        c1->addStretch(1);
        auto [second, c2] = makeColumn(260);
        peakColumn_ = second;
        ceilingRow_ = nullptr;
        auto* ceiling = new QHBoxLayout;
        ceiling->setSpacing(6);
        ceiling->addWidget(label(QStringLiteral("Peak ceiling dBFS"), systemFont(11), textColor(), second));
        ceilingField_ = new DecimalField(
            1, [this] { return studio_ ? studio_->peakCeiling() : 0.0; },
            [this](double v) {
                if (studio_) studio_->setPeakCeiling(v);
            },
            second);
        ceilingField_->setFixedWidth(55);
        ceilingField_->setPlaceholderText(QStringLiteral("Peak ceiling"));
        ceilingField_->setAccessibleName(QStringLiteral("Peak ceiling"));
        ceiling->addWidget(ceilingField_);
        ceiling->addStretch(1);
        c2->addLayout(ceiling);
        ceilingSlider_->setParent(second);
        c2->addWidget(ceilingSlider_);
        limiting_->setParent(second);
        c2->addWidget(limiting_);
        c2->addStretch(1);
        auto [third, c3] = makeColumn(0);
        scope_ = label(QString(), systemFont(11), accent(), third);
        c3->addWidget(scope_);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        wholeFile_->setParent(third);
        apply_->setParent(third);
        buttons->addWidget(wholeFile_);
        buttons->addWidget(apply_);
        buttons->addStretch(1);
        c3->addLayout(buttons);
        protect_->setParent(third);
        c3->addWidget(protect_);
        c3->addStretch(1);
        third->setMinimumWidth(third->sizeHint().width());
        for (QWidget* w : {first, second, third})
            columns->addWidget(w, 0, Qt::AlignTop);
        columns->addStretch(1);
        auto* area = new QScrollArea(body);
        area->setWidget(row);
        row->setAutoFillBackground(false);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->viewport()->setAutoFillBackground(false);
        area->setFixedHeight(row->sizeHint().height() + 14);
        v->addWidget(area);
        v->addWidget(status_);
        v->addStretch(1);
        layout()->addWidget(body);
    }
    sync();
}

void NormalisationPanel::sync() {
    if (!studio_ || !built_) return;
    const Studio& s = *studio_;
    const QString mode = s.loudnessMode();
    const bool peak = mode == QLatin1String("Peak");
    mode_->setCurrentValue(mode);
    target_->refresh();
    const QString unit = mode == QLatin1String("LUFS") ? QStringLiteral("LUFS") : QStringLiteral("dBFS");
    if (unit_->text() != unit) unit_->setText(unit);
    ceilingSlider_->setValue(s.peakCeiling());
    if (ceilingField_) ceilingField_->refresh();
    if (ceilingValue_) ceilingValue_->setText(QString::asprintf("%.1f dBFS", s.peakCeiling()));
    limiting_->setChecked(s.limitPeaks());
    dc_->setChecked(s.removeDC());
    protect_->setChecked(s.protectLoudnessTruePeak());
    if (compact_) {
        peakColumn_->setEnabled(!peak);
        const QString scope = s.selection() ? QStringLiteral("Selected range") : QStringLiteral("Whole file");
        if (scope_->text() != scope) scope_->setText(scope);
        if (status_->toolTip() != s.status()) status_->setToolTip(s.status());
    } else {
        ceilingRow_->setVisible(!peak);
        limiting_->setVisible(!peak);
        limitingCaption_->setVisible(!peak);
        peakCaption_->setVisible(peak);
        const QString scope = scopeLine(s);
        if (scope_->text() != scope) scope_->setText(scope);
    }
    if (status_->text() != s.status()) status_->setText(s.status());
    wholeFile_->setVisible(s.selection().has_value());
    apply_->setEnabled(s.canEdit());
}

} // namespace tq

#include "moc_NormalisationPanel.cpp"
