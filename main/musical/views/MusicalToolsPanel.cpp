#include "main/musical/views/MusicalToolsPanel.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/musical/PitchDetection.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

// One line of text, elided at the right, whose hover shows the whole text.
class StatusLine : public QLabel {
  public:
    explicit StatusLine(QWidget* parent) : QLabel(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextFormat(Qt::PlainText);
    }
    void setFullText(const QString& text) {
        if (text == full_) return;
        full_ = text;
        definition(this, text);
        setAccessibleName(text);
        elide();
    }
    const QString& fullText() const { return full_; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

  private:
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 1))); }
    QString full_;
};

// A push button in the panel's look: the panel's function button, or the smaller one of the strip.
QPushButton* commandButton(const QString& title, bool compact, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    applyLook(button, std::make_shared<FunctionButton>(accent()));
    if (compact) button->setFont(systemFont(10, QFont::Medium));
    button->setAccessibleName(title);
    return button;
}

QComboBox* picker(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(name);
    return box;
}

void selectData(QComboBox* box, qlonglong value) {
    const int index = box->findData(value);
    if (index != box->currentIndex()) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    }
}

void setChecked(QCheckBox* box, bool on) {
    if (box->isChecked() == on) return;
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

void setText(QLabel* label, const QString& text) {
    if (label && label->text() != text) label->setText(text);
}

QHBoxLayout* row(int spacing = 6) {
    auto* line = new QHBoxLayout;
    line->setSpacing(spacing);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return line;
}

} // namespace

MusicalToolsPanel::MusicalToolsPanel(Studio& studio, MusicTools& tools, QWidget* parent)
    : ToolForm(WorkspaceTools::shared(), &panel, QSize(toolWidth, toolHeight), parent), studio_(studio),
      music_(tools) {
    for (auto signal : {&Studio::sessionsChanged, &Studio::currentChanged, &Studio::revisionChanged}) {
        connect(&studio, signal, this, &MusicalToolsPanel::refreshGrid);
        connect(&studio, signal, this, &MusicalToolsPanel::refreshHistory);
        connect(&studio, signal, this, &MusicalToolsPanel::refreshEnabled);
    }
    connect(&studio, &Studio::busyChanged, this, &MusicalToolsPanel::refreshEnabled);
    connect(&studio, &Studio::compareChanged, this, &MusicalToolsPanel::refreshEnabled);
    connect(&studio, &Studio::selectionChanged, this, &MusicalToolsPanel::refreshScope);
    connect(&studio, &Studio::statusChanged, this, &MusicalToolsPanel::refreshStatus);
    connect(&tools, &MusicTools::changed, this, &MusicalToolsPanel::refreshTools);
    sync();
}

QWidget* MusicalToolsPanel::control(const QString& name) const {
    for (QWidget* child : findChildren<QWidget*>())
        if (child->accessibleName() == name && child->isVisibleTo(this)) return child;
    return nullptr;
}

void MusicalToolsPanel::forget() {
    body_ = nullptr;
    showBars_ = snap_ = preserve_ = nullptr;
    bpm_ = targetBPM_ = stretch_ = semitones_ = cents_ = reference_ = nullptr;
    beats_ = unit_ = division_ = note_ = nullptr;
    swing_ = sensitivity_ = strength_ = nullptr;
    swingText_ = tempoText_ = preserveNote_ = detected_ = strengthText_ = scope_ = lastChange_ = status_ =
        nullptr;
    tune_ = undo_ = redo_ = nullptr;
}

QFont MusicalToolsPanel::bodyFont() const {
    return compactForm_ ? systemFont(10) : textFont(TextStyle::body);
}

bool MusicalToolsPanel::event(QEvent* event) {
    // Building a form polishes its children, which may touch this widget's properties: the form
    // being built must not start another.
    if (building_) return QWidget::event(event);
    return ToolForm::event(event);
}

QWidget* MusicalToolsPanel::gridGroup(bool compact) {
    auto* group = new QGroupBox(QStringLiteral("Bars && beats grid"));
    group->setAccessibleName(QStringLiteral("Bars & beats grid"));
    defined(group, "Bars & beats grid");
    auto* column = new QVBoxLayout(group);
    column->setSpacing(compact ? 5 : 8);
    Studio* studio = &studio_;

    auto* first = row(12);
    showBars_ = new PanelCheckBox(QStringLiteral("Show bars"), group);
    defined(showBars_, "Show bars");
    connect(showBars_, &QCheckBox::clicked, this,
            [studio](bool on) { studio->updateMusicGrid([on](MusicalGrid& grid) { grid.enabled = on; }); });
    snap_ = new PanelCheckBox(QStringLiteral("Snap to grid"), group);
    defined(snap_, "Snap to grid");
    connect(snap_, &QCheckBox::clicked, this, [studio](bool on) {
        studio->updateMusicGrid([on](MusicalGrid& grid) {
            grid.snap = on;
            grid.enabled = grid.enabled || on;
        });
    });
    first->addWidget(showBars_);
    first->addWidget(snap_);
    first->addStretch(1);
    column->addLayout(first);

    auto* second = row();
    QLabel* bpmLabel = toolLabel(QStringLiteral("BPM"), bodyFont(), textColor(), group);
    defined(bpmLabel, "BPM");
    bpm_ = new NumberField(
        [studio] { return studio->musicGrid().bpm; },
        [studio](double v) { studio->updateMusicGrid([v](MusicalGrid& grid) { grid.bpm = v; }); }, group);
    bpm_->setAccessibleName(QStringLiteral("Grid BPM"));
    bpm_->setFixedWidth(65);
    defined(bpm_, "Grid BPM");
    beats_ = picker(QStringLiteral("Beats"), group);
    for (int beats = 1; beats <= 16; ++beats)
        beats_->addItem(QString::number(beats), qlonglong(beats));
    defined(beats_, "Beats");
    connect(beats_, &QComboBox::activated, this, [this, studio](int index) {
        const qlonglong beats = beats_->itemData(index).toLongLong();
        studio->updateMusicGrid([beats](MusicalGrid& grid) { grid.beats = beats; });
        refreshGrid();
    });
    unit_ = picker(QStringLiteral("Beat unit"), group);
    for (int unit : {2, 4, 8, 16})
        unit_->addItem(QStringLiteral("/") + QString::number(unit), qlonglong(unit));
    defined(unit_, "Beat unit");
    connect(unit_, &QComboBox::activated, this, [this, studio](int index) {
        const qlonglong unit = unit_->itemData(index).toLongLong();
        studio->updateMusicGrid([unit](MusicalGrid& grid) { grid.denominator = unit; });
        refreshGrid();
    });
    second->addWidget(bpmLabel);
    second->addWidget(bpm_);
    second->addWidget(toolLabel(QStringLiteral("Beats"), bodyFont(), textColor(), group));
    second->addWidget(beats_);
    second->addWidget(toolLabel(QStringLiteral("Beat unit"), bodyFont(), textColor(), group));
    second->addWidget(unit_);
    second->addStretch(1);
    column->addLayout(second);

    auto* third = row();
    division_ = picker(QStringLiteral("Quantise"), group);
    for (int division : {1, 2, 4, 8, 16, 32, 64})
        division_->addItem(QStringLiteral("1/") + QString::number(division), qlonglong(division));
    defined(division_, "Quantise");
    connect(division_, &QComboBox::activated, this, [this, studio](int index) {
        const qlonglong division = division_->itemData(index).toLongLong();
        studio->updateMusicGrid([division](MusicalGrid& grid) { grid.division = division; });
        refreshGrid();
    });
    QLabel* swingLabel = toolLabel(QStringLiteral("Swing"), bodyFont(), textColor(), group);
    defined(swingLabel, "Swing");
    swing_ = new ValueSlider(0, 0.66, group);
    swing_->setAccessibleName(QStringLiteral("Swing"));
    swing_->setMinimumWidth(compact ? 60 : 90);
    connect(swing_, &ValueSlider::moved, this, [this, studio](double v) {
        studio->updateMusicGrid([v](MusicalGrid& grid) { grid.swing = v; });
        refreshGrid();
    });
    swingText_ = toolLabel(QString(), monospacedDigitFont(bodyFont().pixelSize()), textColor(), group);
    swingText_->setMinimumWidth(QFontMetrics(swingText_->font()).horizontalAdvance(QStringLiteral("66%")) +
                                2);
    third->addWidget(toolLabel(QStringLiteral("Quantise"), bodyFont(), textColor(), group));
    third->addWidget(division_);
    third->addWidget(swingLabel);
    third->addWidget(swing_, 1);
    third->addWidget(swingText_);
    third->addStretch(1);
    column->addLayout(third);

    auto* fourth = row();
    QPushButton* origin = commandButton(QStringLiteral("Set bar 1 at playhead"), compact, group);
    defined(origin, "Set bar 1 at playhead");
    connect(origin, &QPushButton::clicked, this, [studio] {
        // The play head is read when the change is applied.
        studio->updateMusicGrid([studio](MusicalGrid& grid) { grid.origin = studio->playhead(); });
    });
    QPushButton* snapSelection = commandButton(QStringLiteral("Snap selection"), compact, group);
    defined(snapSelection, "Snap selection");
    connect(snapSelection, &QPushButton::clicked, &studio_, &Studio::snapToMusic);
    fourth->addWidget(origin);
    fourth->addWidget(snapSelection);
    fourth->addStretch(1);
    column->addLayout(fourth);

    if (!compact) {
        QLabel* note = toolLabel(
            QStringLiteral("Grid BPM changes the ruler. Use Change tempo below to change the audio."),
            textFont(TextStyle::caption), muted(), group);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    return group;
}

QWidget* MusicalToolsPanel::tempoGroup(bool compact) {
    auto* group = new QGroupBox(QStringLiteral("Tempo && stretch"));
    group->setAccessibleName(QStringLiteral("Tempo & stretch"));
    auto* column = new QVBoxLayout(group);
    column->setSpacing(compact ? 5 : 8);
    Studio* studio = &studio_;
    MusicTools* music = &music_;

    auto* first = row();
    tempoText_ = toolLabel(QString(), bodyFont(), textColor(), group);
    targetBPM_ = new NumberField([music] { return music->targetBPM(); },
                                 [music](double v) { music->setTargetBPM(v); }, group);
    targetBPM_->setAccessibleName(QStringLiteral("Target BPM"));
    targetBPM_->setFixedWidth(70);
    defined(targetBPM_, "Target BPM");
    QPushButton* change = commandButton(QStringLiteral("Change tempo"), compact, group);
    defined(change, "Change tempo");
    connect(change, &QPushButton::clicked, this, [studio, music] {
        const double target = music->targetBPM();
        studio->transformMusic(target / studio->musicGrid().bpm, 0, music->preservePitch(), target);
    });
    first->addWidget(tempoText_);
    first->addWidget(targetBPM_);
    first->addWidget(change);
    first->addStretch(1);
    column->addLayout(first);

    preserve_ = new PanelCheckBox(QStringLiteral("Preserve pitch"), group);
    defined(preserve_, "Preserve pitch");
    connect(preserve_, &QCheckBox::clicked, music, &MusicTools::setPreservePitch);
    column->addWidget(preserve_);
    preserveNote_ = toolLabel(QString(), textFont(TextStyle::caption), muted(), group);
    preserveNote_->setWordWrap(true);
    column->addWidget(preserveNote_);

    auto* fourth = row();
    QLabel* length = toolLabel(QStringLiteral("Length"), bodyFont(), textColor(), group);
    defined(length, "Length");
    stretch_ = new NumberField([music] { return music->stretch(); },
                               [music](double v) { music->setStretch(v); }, group);
    stretch_->setAccessibleName(QStringLiteral("Stretch percent"));
    stretch_->setFixedWidth(70);
    defined(stretch_, "Stretch percent");
    QPushButton* stretch = commandButton(QStringLiteral("Stretch"), compact, group);
    defined(stretch, "Stretch");
    connect(stretch, &QPushButton::clicked, this, [studio, music] {
        studio->transformMusic(100 / music->stretch(), 0, music->preservePitch(), std::nullopt);
    });
    fourth->addWidget(length);
    fourth->addWidget(stretch_);
    QLabel* unit = toolLabel(QStringLiteral("% · 200% doubles duration"), bodyFont(), muted(), group);
    // The strip's group is too narrow for the unit on one line beside the field and the button.
    unit->setWordWrap(compact);
    fourth->addWidget(unit);
    fourth->addWidget(stretch);
    fourth->addStretch(1);
    column->addLayout(fourth);
    return group;
}

QWidget* MusicalToolsPanel::pitchGroup(bool compact) {
    auto* group = new QGroupBox(QStringLiteral("Pitch && musical notes"));
    group->setAccessibleName(QStringLiteral("Pitch & musical notes"));
    auto* column = new QVBoxLayout(group);
    column->setSpacing(compact ? 5 : 8);
    Studio* studio = &studio_;
    MusicTools* music = &music_;

    auto* first = row();
    QLabel* semitonesLabel = toolLabel(QStringLiteral("Semitones"), bodyFont(), textColor(), group);
    defined(semitonesLabel, "Semitones");
    semitones_ = new NumberField([music] { return music->semitones(); },
                                 [music](double v) { music->setSemitones(v); }, group);
    semitones_->setAccessibleName(QStringLiteral("Semitones"));
    semitones_->setFixedWidth(65);
    defined(semitones_, "Semitones");
    QLabel* centsLabel = toolLabel(QStringLiteral("Cents"), bodyFont(), textColor(), group);
    defined(centsLabel, "Cents");
    cents_ =
        new NumberField([music] { return music->cents(); }, [music](double v) { music->setCents(v); }, group);
    cents_->setAccessibleName(QStringLiteral("Cents"));
    cents_->setFixedWidth(65);
    defined(cents_, "Cents");
    QPushButton* shift = commandButton(QStringLiteral("Shift pitch"), compact, group);
    defined(shift, "Shift pitch");
    connect(shift, &QPushButton::clicked, this, [studio, music] {
        // Always with the pitch kept apart from the speed, whatever "Preserve pitch" says.
        studio->transformMusic(1, music->semitones() * 100 + music->cents(), true, std::nullopt);
    });
    for (QWidget* item :
         std::initializer_list<QWidget*>{semitonesLabel, semitones_, centsLabel, cents_, shift})
        first->addWidget(item);
    first->addStretch(1);
    column->addLayout(first);

    auto* second = row();
    QPushButton* detect = commandButton(QStringLiteral("Detect pitch"), compact, group);
    defined(detect, "Detect pitch");
    connect(detect, &QPushButton::clicked, &studio_, &Studio::detectMusicalPitch);
    detected_ = toolLabel(QString(), textFont(TextStyle::caption), textColor(), group);
    detected_->setWordWrap(true);
    second->addWidget(detect);
    second->addWidget(detected_, 1);
    column->addLayout(second);

    auto* third = row();
    note_ = picker(QStringLiteral("Target note"), group);
    for (int note = 24; note <= 108; ++note)
        note_->addItem(noteName(note), qlonglong(note));
    defined(note_, "Target note");
    connect(note_, &QComboBox::activated, this, [this, music](int index) {
        music->setTargetNote(int(note_->itemData(index).toLongLong()));
        refreshTools();
    });
    reference_ = new NumberField([music] { return music->reference(); },
                                 [music](double v) { music->setReference(v); }, group);
    reference_->setAccessibleName(QStringLiteral("Reference Hz"));
    reference_->setFixedWidth(65);
    defined(reference_, "Reference Hz");
    QLabel* hz = toolLabel(QStringLiteral("Hz"), bodyFont(), muted(), group);
    defined(hz, "Hz");
    tune_ = commandButton(QStringLiteral("Tune to note"), compact, group);
    defined(tune_, "Tune to note");
    connect(tune_, &QPushButton::clicked, &studio_, &Studio::tuneToNote);
    third->addWidget(note_);
    third->addWidget(toolLabel(QStringLiteral("A4"), bodyFont(), muted(), group));
    third->addWidget(reference_);
    third->addWidget(hz);
    third->addWidget(tune_);
    third->addStretch(1);
    column->addLayout(third);

    if (!compact) {
        QLabel* note =
            toolLabel(QStringLiteral("For sustained single-note material. This shifts the selected "
                                     "audio; it does not independently correct notes in a chord."),
                      textFont(TextStyle::caption), muted(), group);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    return group;
}

QWidget* MusicalToolsPanel::quantiseGroup(bool compact) {
    auto* group = new QGroupBox(QStringLiteral("Quantise audio timing"));
    group->setAccessibleName(group->title());
    defined(group, "Quantise audio timing");
    auto* column = new QVBoxLayout(group);
    column->setSpacing(compact ? 5 : 8);
    MusicTools* music = &music_;

    auto* first = row();
    QLabel* threshold = toolLabel(QStringLiteral("Detection threshold"), bodyFont(), textColor(), group);
    defined(threshold, "Detection threshold");
    sensitivity_ = new ValueSlider(0.02, 0.8, group);
    sensitivity_->setAccessibleName(QStringLiteral("Detection threshold"));
    sensitivity_->setMinimumWidth(50);
    connect(sensitivity_, &ValueSlider::moved, music, &MusicTools::setSensitivity);
    QPushButton* hits = commandButton(QStringLiteral("Detect hits"), compact, group);
    defined(hits, "Detect hits");
    connect(hits, &QPushButton::clicked, &studio_, &Studio::detectTimingAnchors);
    first->addWidget(threshold);
    first->addWidget(sensitivity_, 1);
    first->addWidget(hits);
    first->addStretch(1);
    column->addLayout(first);

    auto* second = row();
    QLabel* strengthLabel = toolLabel(QStringLiteral("Strength"), bodyFont(), textColor(), group);
    defined(strengthLabel, "Strength");
    strength_ = new ValueSlider(0, 100, group);
    strength_->setAccessibleName(QStringLiteral("Strength"));
    strength_->setMinimumWidth(50);
    connect(strength_, &ValueSlider::moved, music, &MusicTools::setStrength);
    strengthText_ = toolLabel(QString(), monospacedDigitFont(bodyFont().pixelSize()), textColor(), group);
    strengthText_->setMinimumWidth(
        QFontMetrics(strengthText_->font()).horizontalAdvance(QStringLiteral("100%")) + 2);
    QPushButton* quantise = commandButton(QStringLiteral("Quantise audio"), compact, group);
    defined(quantise, "Quantise audio");
    connect(quantise, &QPushButton::clicked, &studio_, &Studio::quantiseMusic);
    second->addWidget(strengthLabel);
    second->addWidget(strength_, 1);
    second->addWidget(strengthText_);
    second->addWidget(quantise);
    second->addStretch(1);
    column->addLayout(second);

    if (!compact) {
        QLabel* note =
            toolLabel(QStringLiteral("Review the Hit markers first. Quantisation stretches between anchors "
                                     "onto the chosen grid, preserving overall duration and pitch."),
                      textFont(TextStyle::caption), muted(), group);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    return group;
}

QWidget* MusicalToolsPanel::build(bool compact) {
    building_ = true;
    const auto done = qScopeGuard([this] { building_ = false; });
    compactForm_ = compact;
    auto* outer = new QWidget(this);
    outer->setStyleSheet(panelControlSheet());
    outer->setFont(compact ? systemFont(10) : textFont(TextStyle::body));
    body_ = outer;
    auto* outerColumn = new QVBoxLayout(outer);
    outerColumn->setContentsMargins(0, 0, 0, 0);

    if (compact) {
        outerColumn->setSpacing(4);
        auto* strip = new QWidget;
        auto* line = new QHBoxLayout(strip);
        line->setContentsMargins(4, 4, 4, 4);
        line->setSpacing(7);
        line->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        QWidget* groups[] = {gridGroup(true), tempoGroup(true), pitchGroup(true), quantiseGroup(true)};
        for (size_t i = 0; i < 4; ++i) {
            groups[i]->setParent(strip);
            groups[i]->setFixedWidth(groupWidths[i]);
            line->addWidget(groups[i], 0, Qt::AlignTop);
        }
        // The bar shows where the dock is too narrow for the four groups.
        outerColumn->addWidget(toolScrollArea(strip, Qt::Horizontal, outer), 1);

        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(5, 0, 5, 0);
        bar->setSpacing(8);
        const QString plain = QStringLiteral(
            "QPushButton{border:none;background:transparent;color:%1;padding:1px 4px}"
            "QPushButton:disabled{color:%2}QPushButton:hover{background:rgba(255,255,255,16)}");
        undo_ = new QPushButton(QStringLiteral("Undo"), outer);
        redo_ = new QPushButton(QStringLiteral("Redo"), outer);
        for (QPushButton* button : {undo_, redo_}) {
            button->setStyleSheet(
                plain.arg(textColor().name(), withOpacity(muted(), 0.5).name(QColor::HexArgb)));
            button->setFont(systemFont(10));
            button->setAccessibleName(button->text());
            defined(button, button == undo_ ? "Undo" : "Redo");
            bar->addWidget(button);
        }
        scope_ = toolLabel(QString(), systemFont(10), accent(), outer);
        bar->addWidget(scope_);
        auto* status = new StatusLine(outer);
        status->setFont(systemFont(10));
        QPalette palette = status->palette();
        palette.setColor(QPalette::WindowText, textColor());
        status->setPalette(palette);
        status_ = status;
        bar->addWidget(status_, 1);
        outerColumn->addLayout(bar);
    } else {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(18, 18, 18, 18);
        column->setSpacing(16);
        column->addWidget(
            toolLabel(QString::fromLatin1(toolTitle), textFont(TextStyle::title2), textColor(), page));
        scope_ = toolLabel(QString(), bodyFont(), accent(), page);
        column->addWidget(scope_);
        for (QWidget* group :
             {gridGroup(false), tempoGroup(false), pitchGroup(false), quantiseGroup(false)}) {
            group->setParent(page);
            column->addWidget(group);
        }
        auto* rule = new QFrame(page);
        rule->setFixedHeight(1);
        rule->setAutoFillBackground(true);
        QPalette rulePalette = rule->palette();
        rulePalette.setColor(QPalette::Window, lineColor());
        rule->setPalette(rulePalette);
        column->addWidget(rule);
        auto* undoRow = row(12);
        undo_ = new QPushButton(QStringLiteral("Undo"), page);
        undo_->setProperty("symbol", QStringLiteral("arrow.uturn.backward"));
        definition(undo_,
                   QStringLiteral("Undo the last audio edit, including tempo or pitch. Ctrl+Z or Meta+Z."));
        redo_ = new QPushButton(QStringLiteral("Redo"), page);
        redo_->setProperty("symbol", QStringLiteral("arrow.uturn.forward"));
        definition(redo_, QStringLiteral("Restore the undone edit. Ctrl+Shift+Z or Meta+Shift+Z."));
        for (QPushButton* button : {undo_, redo_}) {
            applyLook(button, std::make_shared<EditorActionButton>());
            button->setAccessibleName(button->text());
            undoRow->addWidget(button);
        }
        undoRow->addWidget(
            toolLabel(QStringLiteral("Ctrl+Z / Meta+Z"), textFont(TextStyle::caption), muted(), page));
        column->addLayout(undoRow);
        lastChange_ = toolLabel(QString(), textFont(TextStyle::caption), muted(), page);
        column->addWidget(lastChange_);
        status_ = toolLabel(QString(), textFont(TextStyle::caption), textColor(), page);
        status_->setWordWrap(true);
        column->addWidget(status_);
        column->addStretch(1);
        QScrollArea* area = toolScrollArea(page, Qt::Vertical, outer);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        outerColumn->addWidget(area, 1);
    }
    connect(undo_, &QPushButton::clicked, &studio_, &Studio::undo);
    connect(redo_, &QPushButton::clicked, &studio_, &Studio::redo);
    refreshers = {[this] { refreshGrid(); },    [this] { refreshTools(); },  [this] { refreshScope(); },
                  [this] { refreshHistory(); }, [this] { refreshStatus(); }, [this] { refreshEnabled(); }};
    return outer;
}

void MusicalToolsPanel::refreshGrid() {
    if (!body_) return;
    const MusicalGrid grid = studio_.musicGrid();
    setChecked(showBars_, grid.enabled);
    setChecked(snap_, grid.snap);
    bpm_->refresh();
    selectData(beats_, grid.beats);
    selectData(unit_, grid.denominator);
    selectData(division_, grid.division);
    swing_->setValue(grid.swing);
    setText(swingText_, QString::asprintf("%.0f%%", grid.swing * 100));
    setText(tempoText_, QString::asprintf("From %.1f BPM to", grid.bpm));
}

void MusicalToolsPanel::refreshTools() {
    if (!body_) return;
    targetBPM_->refresh();
    stretch_->refresh();
    semitones_->refresh();
    cents_->refresh();
    reference_->refresh();
    setChecked(preserve_, music_.preservePitch());
    setText(preserveNote_, music_.preservePitch()
                               ? QStringLiteral("Tempo changes without transposing notes.")
                               : QStringLiteral("Tape speed: faster raises pitch; slower lowers it."));
    selectData(note_, music_.targetNote());
    setText(detected_, music_.detectedLabel());
    tune_->setEnabled(music_.detectedHz().has_value());
    sensitivity_->setValue(music_.sensitivity());
    strength_->setValue(music_.strength());
    const double strength = music_.strength();
    // The whole part, truncated toward zero.
    setText(strengthText_, (std::isfinite(strength) ? QString::number(qlonglong(std::trunc(strength)))
                                                    : QString::number(strength)) +
                               QStringLiteral("%"));
}

void MusicalToolsPanel::refreshScope() {
    if (!scope_) return;
    const bool selected = studio_.selection().has_value();
    setText(scope_, selected ? (compactForm_ ? QStringLiteral("Selected range")
                                             : QStringLiteral("Selected time range"))
                             : QStringLiteral("Whole file"));
}

void MusicalToolsPanel::refreshHistory() {
    if (!body_) return;
    undo_->setEnabled(studio_.canUndo());
    redo_->setEnabled(studio_.canRedo());
    if (lastChange_) {
        const bool edited = studio_.hasFile() && !studio_.active().history.empty();
        setText(lastChange_, edited ? QStringLiteral("Last change: ") + studio_.active().history.back().label
                                    : QStringLiteral("No changes to undo"));
    }
}

void MusicalToolsPanel::refreshStatus() {
    if (!status_) return;
    if (compactForm_)
        static_cast<StatusLine*>(status_)->setFullText(studio_.status());
    else
        setText(status_, studio_.status());
}

void MusicalToolsPanel::refreshEnabled() {
    if (!body_) return;
    const bool enabled = studio_.hasFile() && !studio_.busy() && !studio_.compare();
    if (body_->isEnabled() != enabled) body_->setEnabled(enabled);
}

} // namespace tq

#include "moc_MusicalToolsPanel.cpp"
