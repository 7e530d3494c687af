#include "main/loops/views/LoopBuilderPanel.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/history/views/SettingsHistoryButtons.hpp"
#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/views/LoopBoundaryEditor.hpp"
#include "main/loops/views/LoopCrossfadeEditor.hpp"
#include "main/loops/views/LoopSeamView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tq {

namespace {

// Every panel alive, so a panel that leaves can ask whether another one still shows its state.
std::vector<LoopBuilderPanel*>& panels() {
    static std::vector<LoopBuilderPanel*> all;
    return all;
}

QString sourceFormat(const AudioClip& source) {
    return QString::asprintf("%lld ch · %lld Hz", (long long)source.channelCount(), (long long)source.rate);
}

// A number field of the panel kit, named for assistive tools, with a fixed count of fraction digits
// (-1: the shortest form).
NumberField* numberField(const QString& title, int width, int digits, std::function<double()> read,
                         std::function<void(double)> write, QWidget* parent) {
    auto* field = new NumberField(std::move(read), std::move(write), parent);
    field->setAccessibleName(title);
    field->setFixedWidth(width);
    field->setDecimals(digits);
    return field;
}

// A section of the expanded page: a column on the canvas colour, radius 6, padding 10, spacing 8.
class Section : public QWidget {
  public:
    explicit Section(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(8);
    }
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(canvasColor());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// Text of at most `lines` lines, leading and top aligned; the last line is elided when more follows.
class LimitedText : public QWidget {
  public:
    LimitedText(int lines, const QFont& font, QWidget* parent) : QWidget(parent), lines_(lines) {
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QString& text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        update();
    }
    QSize sizeHint() const override { return {100, QFontMetrics(font()).lineSpacing() * lines_}; }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).lineSpacing()}; }
    QStringList shownLines() const {
        QStringList shown;
        const QFontMetricsF metrics(font());
        QTextLayout layout(text_, font());
        layout.beginLayout();
        for (int n = 0; n < lines_; ++n) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width());
            if (n == lines_ - 1 && line.textStart() + line.textLength() < text_.size()) {
                shown << metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width());
                break;
            }
            shown << text_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return shown;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(muted());
        const int spacing = QFontMetrics(font()).lineSpacing();
        int y = 0;
        for (const QString& line : shownLines()) {
            painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += spacing;
        }
    }

  private:
    int lines_;
    QString text_;
};

// The stepper: an up and a down arrow, 13 × 22, each half a step of `step` within the range.
class Stepper : public QWidget {
  public:
    Stepper(std::function<double()> read, std::function<void(double)> write, double low, double high,
            double step, QWidget* parent)
        : QWidget(parent), read_(std::move(read)), write_(std::move(write)), low_(low), high_(high),
          step_(step) {
        setFixedSize(15, 22);
        setAccessibleName(QStringLiteral("Search range stepper"));
    }
    void stepBy(int direction) {
        const double value = read_();
        write_(std::clamp(value + direction * step_, low_, high_));
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        stepBy(event->position().y() < height() / 2.0 ? 1 : -1);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1 : 0.45);
        painter.setPen(QPen(lineColor(), 1));
        painter.setBrush(canvasColor());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.drawLine(QPointF(2, height() / 2.0), QPointF(width() - 2, height() / 2.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(textColor());
        const double cx = width() / 2.0;
        const QPointF up[] = {{cx - 3, 8}, {cx + 3, 8}, {cx, 4.5}};
        const QPointF down[] = {{cx - 3, 14}, {cx + 3, 14}, {cx, 17.5}};
        painter.drawPolygon(up, 3);
        painter.drawPolygon(down, 3);
    }

  private:
    std::function<double()> read_;
    std::function<void(double)> write_;
    double low_, high_, step_;
};

// The picker: a rounded field with the chosen title and a chevron, opening its list on click.
class Picker : public QComboBox {
  public:
    explicit Picker(QWidget* parent) : QComboBox(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1 : 0.45);
        painter.setPen(QPen(lineColor(), 1));
        painter.setBrush(canvasColor());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(textColor());
        painter.setFont(font());
        const QRectF text = QRectF(rect()).adjusted(7, 0, -20, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(currentText(), Qt::ElideRight, int(text.width())));
        SymbolTable::paint(painter, QRectF(width() - 17, height() / 2.0 - 5, 10, 10),
                           QStringLiteral("chevron.down"), muted());
    }
};

// The small controls of the compact strip: the panel's function button, 20 high.
class SmallButton : public FunctionButton {
  public:
    SmallButton() : FunctionButton(textColor()) {}
    QSizeF minimumSize() const override { return {0, 20}; }
};

// Role-tinted action buttons at the compact strip's height.
class SmallActionButton : public ActionButtonStyle {
  public:
    using ActionButtonStyle::ActionButtonStyle;
    QSizeF minimumSize() const override { return {0, 22}; }
};

QLabel* text(const QString& value, const QFont& font, const QColor& colour, QWidget* parent) {
    QLabel* label = toolLabel(value, font, colour, parent);
    label->setAccessibleName(value);
    return label;
}

QLabel* caption(const QString& value, QWidget* parent, bool wrap = true) {
    QLabel* label = text(value, textFont(TextStyle::caption), muted(), parent);
    label->setWordWrap(wrap);
    return label;
}

QHBoxLayout* row(int spacing = 8) {
    auto* made = new QHBoxLayout;
    made->setContentsMargins(0, 0, 0, 0);
    made->setSpacing(spacing);
    return made;
}

QString panelStyle() {
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
               " padding: 1px 5px; selection-background-color: %4; min-height: 18px; }"
               "QLineEdit:focus { border-color: %4; }"
               "QLineEdit:disabled { color: %5; }"
               "QComboBox { min-height: 20px; }"
               "QSlider::groove:horizontal { height: 3px; background: %3; border-radius: 1px; }"
               "QSlider::sub-page:horizontal { background: %4; border-radius: 1px; }"
               "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -6px 0;"
               " border-radius: 7px; background: %2; }"
               "QSlider::handle:horizontal:disabled { background: %5; }"
               "QScrollBar:horizontal { height: 6px; background: transparent; }"
               "QScrollBar::handle:horizontal { background: %3; border-radius: 3px; min-width: 24px; }"
               "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
               "QWidget#compactBody QLineEdit { min-height: 14px; padding: 0 4px; }")
        .arg(canvasColor().name(), textColor().name(), lineColor().name(), accent().name(), muted().name());
}

} // namespace

LoopBuilderPanel::LoopBuilderPanel(Studio& studio, std::shared_ptr<LoopBuilderState> state, QWidget* parent)
    : ToolForm(WorkspaceTools::shared(), &panel, {preferredWidth, preferredHeight}, parent), studio_(studio),
      state_(std::move(state)) {
    panels().push_back(this);
    setAccessibleName(QString::fromLatin1(toolTitle));
    setStyleSheet(panelStyle());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColor());
    colours.setColor(QPalette::Text, textColor());
    setPalette(colours);
    LoopBuilderState* s = state_.get();
    connect(&AudioHardware::shared(), &AudioHardware::stopAuditions, this, [s] { s->stop(); });
    for (auto signal : {&LoopBuilderState::recipeChanged, &LoopBuilderState::searchMSChanged,
                        &LoopBuilderState::workingChanged, &LoopBuilderState::resultChanged,
                        &LoopBuilderState::messageChanged, &LoopBuilderState::auditioningChanged,
                        &LoopBuilderState::liveUpdatingChanged})
        connect(s, signal, this, [this] { refresh(); });
    sync();
}

LoopBuilderPanel::~LoopBuilderPanel() {
    std::erase(panels(), this);
    leave();
}

void LoopBuilderPanel::hideEvent(QHideEvent* event) {
    ToolForm::hideEvent(event);
    leave();
}

void LoopBuilderPanel::resizeEvent(QResizeEvent* event) {
    ToolForm::resizeEvent(event);
    if (compact()) refresh();
}

void LoopBuilderPanel::leave() {
    for (LoopBuilderPanel* other : panels())
        if (other != this && other->state_ == state_ && other->isVisible()) return;
    state_->detach();
}

void LoopBuilderPanel::forget() {
    status_ = nullptr;
}

void LoopBuilderPanel::createLoop() {
    state_->createLoop();
}

void LoopBuilderPanel::audition() {
    studio_.stop();
    state_->audition(studio_.listeningVolume());
}

void LoopBuilderPanel::reset() {
    LoopRecipe recipe = state_->recipe();
    recipe.start = 0;
    state_->setRecipe(recipe);
    recipe = state_->recipe();
    recipe.end = state_->sourceDuration();
    state_->setRecipe(recipe);
}

QString LoopBuilderPanel::statusText() const {
    const QStringList lines = statusLines();
    return lines.join(QLatin1Char(' '));
}

QStringList LoopBuilderPanel::statusLines() const {
    if (auto* limited = dynamic_cast<LimitedText*>(status_.data())) return limited->shownLines();
    return {};
}

namespace {

// A button of the compact strip: the small look, its label as accessible name, `help` as hover.
QPushButton* smallButton(const QString& title, const QString& help, QObject* context,
                         std::function<void()> action, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    applyLook(made, std::make_shared<SmallButton>());
    made->setAccessibleName(title);
    if (!help.isEmpty()) definition(made, help);
    QObject::connect(made, &QPushButton::clicked, context, std::move(action));
    return made;
}

} // namespace

QWidget* LoopBuilderPanel::build(bool compact) {
    return compact ? compactBody() : expandedBody();
}

namespace {

// What the status line says now.
QString statusMessage(const LoopBuilderState& s) {
    if (s.working()) return QStringLiteral("Preparing loop…");
    if (s.liveUpdating()) return QStringLiteral("LIVE · updating loop…");
    return s.message();
}

} // namespace

QWidget* LoopBuilderPanel::expandedBody() {
    LoopBuilderState& s = *state_;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto* scroll = toolScrollArea(content, Qt::Vertical, nullptr);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    refreshers.push_back([content, &s] { content->setEnabled(!s.working()); });

    auto* header = row();
    header->addWidget(
        text(QStringLiteral("LOOP BUILDER"), textFont(TextStyle::headline), textColor(), content));
    header->addStretch(1);
    header->addWidget(text(sourceFormat(s.source()), textFont(TextStyle::callout), muted(), content));
    column->addLayout(header);
    column->addWidget(new SettingsHistoryButtons(s.settingsHistory(), content));
    auto* name = new FittedLabel(s.name(), textFont(TextStyle::body), accent(), content);
    name->setAccessibleName(s.name());
    column->addWidget(name);
    column->addWidget(
        caption(QStringLiteral("Uses your selection, or the whole file. Times below are relative to "
                               "that region. Apply the effects rack first to include its sound."),
                content));
    auto* boundaries = new LoopBoundaryEditor(s, content);
    boundaries->setFixedHeight(200);
    column->addWidget(boundaries);

    auto* viewRow = row();
    auto* fitSource = button(
        QStringLiteral("Fit source"), {}, [&s] { s.fitView(); }, content);
    defined(fitSource, "Fit source");
    viewRow->addWidget(fitSource);
    auto* zoom = button(
        QStringLiteral("Zoom to loop"), {}, [&s] { s.zoomToLoop(); }, content);
    defined(zoom, "Zoom to loop");
    viewRow->addWidget(zoom);
    viewRow->addStretch(1);
    viewRow->addWidget(caption(
        QStringLiteral("Drag blue start / orange end · drag the purple overlap handle"), content, false));
    column->addLayout(viewRow);

    const auto recipeField = [this, &s](const QString& title, int width, int digits,
                                        double LoopRecipe::*field, QWidget* parent) {
        auto* made = numberField(
            title, width, digits, [&s, field] { return s.recipe().*field; },
            [&s, field](double value) {
                LoopRecipe next = s.recipe();
                next.*field = value;
                s.setRecipe(next);
            },
            parent);
        refreshers.push_back([made] { made->refresh(); });
        return made;
    };
    const auto toggle = [this, &s](const QString& title, bool LoopRecipe::*field, QWidget* parent) {
        auto* made = new PanelCheckBox(title, parent);
        made->setAccessibleName(title);
        connect(made, &QCheckBox::clicked, this, [&s, field](bool on) {
            LoopRecipe next = s.recipe();
            next.*field = on;
            s.setRecipe(next);
        });
        refreshers.push_back([made, &s, field] { made->setChecked(s.recipe().*field); });
        defined(made, title.toStdString());
        return made;
    };
    const QFont semibold = systemFont(13, QFont::DemiBold);

    // Loop boundaries.
    auto* bounds = new Section(content);
    bounds->column()->addWidget(text(QStringLiteral("Loop boundaries"), semibold, textColor(), bounds));
    auto* startRow = row();
    auto* startLabel = text(QStringLiteral("Start · s"), textFont(TextStyle::callout), textColor(), bounds);
    defined(startLabel, "Start · s");
    startRow->addWidget(startLabel);
    auto* start = recipeField(QStringLiteral("Start"), 100, 6, &LoopRecipe::start, bounds);
    start->setMinimumWidth(60);
    start->setMaximumWidth(QWIDGETSIZE_MAX);
    defined(start, "Start");
    startRow->addWidget(start, 1);
    auto* endLabel = text(QStringLiteral("End · s"), textFont(TextStyle::callout), textColor(), bounds);
    defined(endLabel, "End · s");
    startRow->addWidget(endLabel);
    auto* end = recipeField(QStringLiteral("End"), 100, 6, &LoopRecipe::end, bounds);
    end->setMinimumWidth(60);
    end->setMaximumWidth(QWIDGETSIZE_MAX);
    defined(end, "End");
    startRow->addWidget(end, 1);
    startRow->addWidget(button(
        QStringLiteral("Reset"),
        QStringLiteral("Restore loop start and end to the complete source duration."), [this] { reset(); },
        bounds));
    bounds->column()->addLayout(startRow);
    auto* searchRow = row();
    auto* searchLabel =
        text(QStringLiteral("Search ending · ms"), textFont(TextStyle::callout), textColor(), bounds);
    defined(searchLabel, "Search ending · ms");
    searchRow->addWidget(searchLabel);
    auto* search = numberField(
        QStringLiteral("Search range"), 65, 0, [&s] { return s.searchMS(); },
        [&s](double value) { s.setSearchMS(value); }, bounds);
    refreshers.push_back([search] { search->refresh(); });
    defined(search, "Search range");
    searchRow->addWidget(search);
    searchRow->addWidget(new Stepper([&s] { return s.searchMS(); },
                                     [&s](double value) { s.setSearchMS(value); }, 5, 1000, 5, bounds));
    searchRow->addStretch(1);
    auto* match = button(
        QStringLiteral("Find matching seam"), {}, [&s] { s.match(); }, bounds);
    defined(match, "Find matching seam");
    searchRow->addWidget(match);
    bounds->column()->addLayout(searchRow);
    column->addWidget(bounds);

    // Smooth the join.
    auto* join = new Section(content);
    auto* joinTitle = text(QStringLiteral("Smooth the join"), semibold, textColor(), join);
    defined(joinTitle, "Smooth the join");
    join->column()->addWidget(joinTitle);
    auto* crossfade = new LoopCrossfadeEditor(s, join);
    crossfade->setFixedHeight(105);
    join->column()->addWidget(crossfade);
    auto* fadeRow = row();
    auto* fadeLabel = text(QStringLiteral("Crossfade"), textFont(TextStyle::callout), textColor(), join);
    defined(fadeLabel, "Crossfade");
    fadeRow->addWidget(fadeLabel);
    auto* slider = new QSlider(Qt::Horizontal, join);
    slider->setAccessibleName(QStringLiteral("Crossfade milliseconds"));
    // Continuous: hundredths of a millisecond.
    slider->setRange(0, 50000);
    connect(slider, &QSlider::sliderMoved, this, [&s](int value) {
        LoopRecipe next = s.recipe();
        next.crossfadeMS = value / 100.0;
        s.setRecipe(next);
    });
    connect(slider, &QSlider::actionTriggered, this, [slider, &s](int action) {
        if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
        LoopRecipe next = s.recipe();
        next.crossfadeMS = slider->sliderPosition() / 100.0;
        s.setRecipe(next);
    });
    refreshers.push_back([slider, &s] {
        const QSignalBlocker quiet(slider);
        if (!slider->isSliderDown())
            slider->setValue(int(std::lround(std::clamp(s.recipe().crossfadeMS, 0.0, 500.0) * 100)));
    });
    fadeRow->addWidget(slider, 1);
    auto* fadeField = recipeField(QStringLiteral("Crossfade ms"), 65, 1, &LoopRecipe::crossfadeMS, join);
    defined(fadeField, "Crossfade ms");
    fadeRow->addWidget(fadeField);
    fadeRow->addWidget(text(QStringLiteral("ms"), textFont(TextStyle::callout), textColor(), join));
    join->column()->addLayout(fadeRow);
    auto* shapeRow = row(12);
    auto* shapeLabel = text(QStringLiteral("Shape"), textFont(TextStyle::callout), textColor(), join);
    defined(shapeLabel, "Shape");
    shapeRow->addWidget(shapeLabel);
    auto* shape = new Picker(join);
    shape->setAccessibleName(QStringLiteral("Shape"));
    shape->addItems(
        {QStringLiteral("Equal gain · tonal / rhythmic"), QStringLiteral("Equal power · ambience")});
    shape->setFixedWidth(230);
    defined(shape, "Shape");
    connect(shape, &QComboBox::activated, this, [&s](int index) {
        LoopRecipe next = s.recipe();
        next.equalPower = index == 1;
        s.setRecipe(next);
    });
    refreshers.push_back([shape, &s] {
        const QSignalBlocker quiet(shape);
        shape->setCurrentIndex(s.recipe().equalPower ? 1 : 0);
    });
    shapeRow->addWidget(shape);
    shapeRow->addSpacing(8);
    shapeRow->addWidget(toggle(QStringLiteral("Remove DC offset"), &LoopRecipe::removeDC, join));
    shapeRow->addStretch(1);
    join->column()->addLayout(shapeRow);
    join->column()->addWidget(
        toggle(QStringLiteral("Prevent clipping from the crossfade"), &LoopRecipe::preventClipping, join));
    join->column()->addWidget(
        caption(QStringLiteral("Overlaps the ending with the beginning. Without beat fitting, "
                               "the loop is shorter by the crossfade length (up to ¼ of the "
                               "region)."),
                join));
    column->addWidget(join);

    // Musical length.
    auto* musical = new Section(content);
    musical->column()->addWidget(text(QStringLiteral("Musical length"), semibold, textColor(), musical));
    auto* beatRow = row();
    beatRow->addWidget(toggle(QStringLiteral("Fit to beats"), &LoopRecipe::fitBeats, musical));
    beatRow->addSpacing(8);
    auto* beats = recipeField(QStringLiteral("Beats"), 65, 2, &LoopRecipe::beats, musical);
    defined(beats, "Beats");
    beatRow->addWidget(beats);
    beatRow->addWidget(text(QStringLiteral("beats at"), textFont(TextStyle::callout), textColor(), musical));
    auto* bpm = recipeField(QStringLiteral("BPM"), 70, 2, &LoopRecipe::bpm, musical);
    defined(bpm, "BPM");
    beatRow->addWidget(bpm);
    auto* bpmText = text(QStringLiteral("BPM"), textFont(TextStyle::callout), textColor(), musical);
    defined(bpmText, "BPM");
    beatRow->addWidget(bpmText);
    beatRow->addStretch(1);
    musical->column()->addLayout(beatRow);
    musical->column()->addWidget(
        caption(QStringLiteral("Pitch-preserving stretch sets an exact final beat length, "
                               "including the overlap. Mono/stereo, ¼×–4× speed."),
                musical));
    column->addWidget(musical);

    // The join of the built loop.
    auto* seam = new LoopSeamView(content);
    seam->setAccessibleName(QStringLiteral("Join view"));
    seam->setFixedHeight(100);
    column->addWidget(seam);
    auto* seamCaption =
        caption(QStringLiteral("Join view · last 10 ms → first 10 ms · all channels"), content);
    column->addWidget(seamCaption);
    refreshers.push_back([seam, seamCaption, &s] {
        const bool built = s.result().has_value();
        if (built && seam->audio().channels != s.result()->channels) seam->setAudio(*s.result());
        seam->setVisible(built);
        seamCaption->setVisible(built);
    });

    // Actions.
    auto* actions = row();
    auto* listen = static_cast<QPushButton*>(button(
        QStringLiteral("Audition loop"), {}, [this] { audition(); }, content));
    listen->setMinimumWidth(106 + 22);
    refreshers.push_back([listen, &s] {
        const QString title =
            s.auditioning() ? QStringLiteral("Restart audition") : QStringLiteral("Audition loop");
        listen->setText(title);
        listen->setAccessibleName(title);
    });
    actions->addWidget(listen);
    auto* stop = new QPushButton(QStringLiteral("Stop"), content);
    applyLook(stop, std::make_shared<ActionButtonStyle>(ActionRole::cancel));
    stop->setAccessibleName(stop->text());
    defined(stop, "Stop");
    connect(stop, &QPushButton::clicked, this, [&s] { s.stop(); });
    refreshers.push_back([stop, &s] { stop->setEnabled(s.auditioning()); });
    actions->addWidget(stop);
    actions->addStretch(1);
    auto* create = new QPushButton(QStringLiteral("Create loop in new tab"), content);
    applyLook(create, std::make_shared<ActionButtonStyle>(ActionRole::process));
    create->setAccessibleName(create->text());
    defined(create, "Create loop in new tab");
    connect(create, &QPushButton::clicked, this, [this] { createLoop(); });
    actions->addWidget(create);
    column->addLayout(actions);

    auto* status = new LimitedText(2, textFont(TextStyle::caption), content);
    status->setFixedHeight(32);
    status_ = status;
    refreshers.push_back([status, &s] { status->setText(statusMessage(s)); });
    column->addWidget(status);
    column->addStretch(1);
    return scroll;
}

QWidget* LoopBuilderPanel::boundaryControls(QWidget* parent) {
    LoopBuilderState& s = *state_;
    auto* group = new QWidget(parent);
    group->setFixedWidth(300);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    const QFont font = systemFont(11);
    const auto field = [this, &s, group](const QString& title, int width, double LoopRecipe::*member) {
        auto* made = numberField(
            title, width, 6, [&s, member] { return s.recipe().*member; },
            [&s, member](double value) {
                LoopRecipe next = s.recipe();
                next.*member = value;
                s.setRecipe(next);
            },
            group);
        refreshers.push_back([made] { made->refresh(); });
        return made;
    };
    auto* first = row(8);
    first->addWidget(text(QStringLiteral("BOUNDARIES"), systemFont(10, QFont::Bold), textColor(), group));
    first->addWidget(smallButton(
        QStringLiteral("Reset"),
        QStringLiteral("Restore loop start and end to the complete source duration."), this,
        [this] { reset(); }, group));
    first->addStretch(1);
    column->addLayout(first);
    auto* second = row(5);
    second->addWidget(text(QStringLiteral("Start s"), font, textColor(), group));
    second->addWidget(field(QStringLiteral("Start"), 85, &LoopRecipe::start));
    second->addWidget(text(QStringLiteral("End s"), font, textColor(), group));
    second->addWidget(field(QStringLiteral("End"), 85, &LoopRecipe::end));
    second->addStretch(1);
    column->addLayout(second);
    auto* third = row(5);
    third->addWidget(text(QStringLiteral("Search ms"), font, textColor(), group));
    auto* search = numberField(
        QStringLiteral("Search ms"), 60, -1, [&s] { return s.searchMS(); },
        [&s](double value) { s.setSearchMS(value); }, group);
    refreshers.push_back([search] { search->refresh(); });
    third->addWidget(search);
    third->addWidget(smallButton(
        QStringLiteral("Find seam"),
        QStringLiteral("Search for a better match between the end and start of the loop."), this,
        [&s] { s.match(); }, group));
    third->addStretch(1);
    column->addLayout(third);
    column->addStretch(1);
    return group;
}

QWidget* LoopBuilderPanel::joinControls(QWidget* parent) {
    LoopBuilderState& s = *state_;
    auto* group = new QWidget(parent);
    group->setFixedWidth(390);
    auto* line = row(8);
    group->setLayout(line);
    auto* crossfade = new LoopCrossfadeEditor(s, group);
    crossfade->setFixedSize(130, 66);
    line->addWidget(crossfade, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    auto* first = row(5);
    first->addWidget(text(QStringLiteral("JOIN ms"), systemFont(11), textColor(), group));
    auto* field = numberField(
        QStringLiteral("Crossfade ms"), 60, 1, [&s] { return s.recipe().crossfadeMS; },
        [&s](double value) {
            LoopRecipe next = s.recipe();
            next.crossfadeMS = value;
            s.setRecipe(next);
        },
        group);
    refreshers.push_back([field] { field->refresh(); });
    first->addWidget(field);
    auto* shape = new Picker(group);
    shape->setAccessibleName(QStringLiteral("Shape"));
    shape->addItems({QStringLiteral("Gain"), QStringLiteral("Power")});
    shape->setFixedWidth(80);
    connect(shape, &QComboBox::activated, this, [&s](int index) {
        LoopRecipe next = s.recipe();
        next.equalPower = index == 1;
        s.setRecipe(next);
    });
    refreshers.push_back([shape, &s] {
        const QSignalBlocker quiet(shape);
        shape->setCurrentIndex(s.recipe().equalPower ? 1 : 0);
    });
    first->addWidget(shape);
    first->addStretch(1);
    column->addLayout(first);
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setAccessibleName(QStringLiteral("Crossfade milliseconds"));
    slider->setRange(0, 50000);
    connect(slider, &QSlider::sliderMoved, this, [&s](int value) {
        LoopRecipe next = s.recipe();
        next.crossfadeMS = value / 100.0;
        s.setRecipe(next);
    });
    refreshers.push_back([slider, &s] {
        const QSignalBlocker quiet(slider);
        if (!slider->isSliderDown())
            slider->setValue(int(std::lround(std::clamp(s.recipe().crossfadeMS, 0.0, 500.0) * 100)));
    });
    column->addWidget(slider);
    auto* toggles = row(10);
    for (const auto& [title, member] :
         {std::pair{QStringLiteral("Remove DC"), &LoopRecipe::removeDC},
          std::pair{QStringLiteral("Protect peaks"), &LoopRecipe::preventClipping}}) {
        auto* made = new PanelCheckBox(title, group);
        made->setAccessibleName(title);
        connect(made, &QCheckBox::clicked, this, [&s, member = member](bool on) {
            LoopRecipe next = s.recipe();
            next.*member = on;
            s.setRecipe(next);
        });
        refreshers.push_back([made, &s, member = member] { made->setChecked(s.recipe().*member); });
        toggles->addWidget(made);
    }
    toggles->addStretch(1);
    column->addLayout(toggles);
    line->addLayout(column, 1);
    return group;
}

QWidget* LoopBuilderPanel::beatControls(QWidget* parent) {
    LoopBuilderState& s = *state_;
    auto* group = new QWidget(parent);
    group->setFixedWidth(220);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* fit = new PanelCheckBox(QStringLiteral("Fit to beats"), group);
    fit->setAccessibleName(fit->text());
    connect(fit, &QCheckBox::clicked, this, [&s](bool on) {
        LoopRecipe next = s.recipe();
        next.fitBeats = on;
        s.setRecipe(next);
    });
    refreshers.push_back([fit, &s] { fit->setChecked(s.recipe().fitBeats); });
    column->addWidget(fit);
    auto* numbers = row(5);
    const QFont font = systemFont(11);
    const auto field = [this, &s, group](const QString& title, int width, double LoopRecipe::*member) {
        auto* made = numberField(
            title, width, 2, [&s, member] { return s.recipe().*member; },
            [&s, member](double value) {
                LoopRecipe next = s.recipe();
                next.*member = value;
                s.setRecipe(next);
            },
            group);
        refreshers.push_back([made] { made->refresh(); });
        return made;
    };
    numbers->addWidget(text(QStringLiteral("Beats"), font, textColor(), group));
    numbers->addWidget(field(QStringLiteral("Beats"), 55, &LoopRecipe::beats));
    numbers->addWidget(text(QStringLiteral("BPM"), font, textColor(), group));
    numbers->addWidget(field(QStringLiteral("BPM"), 60, &LoopRecipe::bpm));
    numbers->addStretch(1);
    column->addLayout(numbers);
    auto* name = new FittedLabel(s.name(), font, accent(), group);
    name->setAccessibleName(s.name());
    definition(name, s.name());
    column->addWidget(name);
    column->addStretch(1);
    return group;
}

QWidget* LoopBuilderPanel::compactBody() {
    LoopBuilderState& s = *state_;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("compactBody"));
    body->setFont(systemFont(11));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto* strip = new QWidget;
    auto* groups = new QHBoxLayout(strip);
    groups->setContentsMargins(0, 0, 0, 3);
    groups->setSpacing(8);
    for (QWidget* group : {boundaryControls(strip), joinControls(strip), beatControls(strip)}) {
        group->setFixedHeight(76);
        groups->addWidget(group, 0, Qt::AlignTop);
        refreshers.push_back([group, &s] { group->setEnabled(!s.working()); });
    }
    strip->adjustSize();
    auto* scroll = toolScrollArea(strip, Qt::Horizontal, body);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(82);
    column->addWidget(scroll);

    auto* editors = row(8);
    editors->addWidget(new LoopBoundaryEditor(s, body), 1);
    auto* seam = new LoopSeamView(body);
    seam->setAccessibleName(QStringLiteral("Join view"));
    definition(seam, QStringLiteral("Join: final 10 ms → first 10 ms, all channels"));
    editors->addWidget(seam);
    refreshers.push_back([seam, body, &s] {
        const bool built = s.result().has_value();
        if (built && seam->audio().channels != s.result()->channels) seam->setAudio(*s.result());
        seam->setFixedWidth(int(std::min(0.2 * body->width(), 180.0)));
        seam->setVisible(built);
    });
    column->addLayout(editors, 1);

    auto* actions = row(6);
    actions->addWidget(smallButton(
        QStringLiteral("Fit"), QStringLiteral("Fit entire source"), this, [&s] { s.fitView(); }, body));
    actions->addWidget(smallButton(
        QStringLiteral("Zoom loop"), QStringLiteral("Fit the current loop range in the loop editor."), this,
        [&s] { s.zoomToLoop(); }, body));
    auto* listen = smallButton(
        QStringLiteral("Audition"), {}, this, [this] { audition(); }, body);
    refreshers.push_back([listen, &s] {
        const QString title = s.auditioning() ? QStringLiteral("Restart") : QStringLiteral("Audition");
        listen->setText(title);
        listen->setAccessibleName(title);
        listen->setEnabled(!s.working());
    });
    actions->addWidget(listen);
    auto* stop = new QPushButton(QStringLiteral("Stop"), body);
    applyLook(stop, std::make_shared<SmallActionButton>(ActionRole::cancel));
    stop->setAccessibleName(stop->text());
    defined(stop, "Stop");
    connect(stop, &QPushButton::clicked, this, [&s] { s.stop(); });
    refreshers.push_back([stop, &s] { stop->setEnabled(s.auditioning()); });
    actions->addWidget(stop);
    actions->addStretch(1);
    auto* create = new QPushButton(QStringLiteral("Create loop in new tab"), body);
    applyLook(create, std::make_shared<SmallActionButton>(ActionRole::process));
    create->setAccessibleName(create->text());
    defined(create, "Create loop in new tab");
    connect(create, &QPushButton::clicked, this, [this] { createLoop(); });
    refreshers.push_back([create, &s] { create->setEnabled(!s.working()); });
    actions->addWidget(create);
    column->addLayout(actions);

    auto* status = new LimitedText(1, systemFont(10), body);
    status_ = status;
    refreshers.push_back([status, &s] {
        status->setText(statusMessage(s));
        definition(status, s.message());
    });
    column->addWidget(status);
    return body;
}

} // namespace tq

#include "moc_LoopBuilderPanel.cpp"
