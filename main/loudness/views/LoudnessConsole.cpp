#include "main/loudness/views/LoudnessConsole.hpp"

#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/loudness/LoudnessPresetSelection.hpp"
#include "main/loudness/views/DecimalField.hpp"
#include "main/loudness/views/LoudnessChangePlot.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/studio/ProcessRecipe.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

void setColour(QLabel* l, const QColor& colour) {
    QPalette palette = l->palette();
    if (palette.color(QPalette::WindowText) == colour) return;
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
}

void setText(QLabel* l, const QString& text) {
    if (l->text() != text) l->setText(text);
}

// A label that wraps to at most `lines` lines and ends a longer text in "…" on its last line, so
// a note never stops mid-sentence without a mark. Its text stays whole for readers and tests.
class LineLimitedLabel : public QLabel {
  public:
    LineLimitedLabel(int lines, QWidget* parent) : QLabel(parent), lines_(lines) {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    int heightForWidth(int width) const override { return std::min(QLabel::heightForWidth(width), limit()); }
    QSize sizeHint() const override { return capped(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return capped(QLabel::minimumSizeHint()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        const QFontMetricsF metrics(font());
        const QString all = text();
        QTextLayout layout(all, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = area.top() + metrics.ascent();
        for (int shown = 1;; ++shown) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(area.width());
            const bool last = shown == lines_;
            const QString words = last ? metrics.elidedText(all.mid(line.textStart()).simplified(),
                                                            Qt::ElideRight, area.width())
                                       : all.mid(line.textStart(), line.textLength());
            painter.drawText(QPointF(area.left(), y), words);
            if (last) break;
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }

  private:
    int limit() const {
        const QMargins margins = contentsMargins();
        return int(std::ceil(QFontMetricsF(font()).lineSpacing() * lines_)) + 1 + margins.top() +
               margins.bottom();
    }
    QSize capped(QSize size) const { return {size.width(), std::min(size.height(), limit())}; }

    int lines_;
};

QLabel* wrapped(const QString& text, const QFont& font, const QColor& colour, int lines, QWidget* parent) {
    auto* l = new LineLimitedLabel(lines, parent);
    l->setText(text);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

QPushButton* actionButton(const QString& title, ActionRole role, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    applyLook(button, std::make_shared<ActionButtonStyle>(role));
    button->setAccessibleName(title);
    return button;
}

// A column of the console: its full width while the dock has room, and, while the columns are
// wider than the dock, narrower down to `least` (never below what its rows need), so the last
// column stays in view at the window's default size before the sideways bar is needed.
class ConsoleColumn : public QWidget {
  public:
    ConsoleColumn(int width, int least, QWidget* parent) : QWidget(parent), width_(width), least_(least) {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        return {std::max(width_, rowsNeed()), QWidget::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        return {std::max(least_, rowsNeed()), QWidget::minimumSizeHint().height()};
    }

  private:
    int rowsNeed() const { return layout() ? layout()->minimumSize().width() : 0; }

    int width_, least_;
};

QWidget* column(int width, int least, int spacing, QVBoxLayout*& layout, QWidget* parent) {
    auto* w = new ConsoleColumn(width, least, parent);
    layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

// The columns' scroll area: as tall as its content with room for the sideways bar, which shows
// while the columns are wider than the dock.
QScrollArea* sideways(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setMaximumHeight(content->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return area;
}

// The description row's "Source": a link in the accent colour, as low as the row's text.
class SourceLinkLook : public ButtonLook {
  public:
    QFont font() const override { return systemFont(9, QFont::DemiBold); }
    QMarginsF padding() const override { return {3, 1, 3, 1}; }
    QSizeF minimumSize() const override { return {0, 14}; }
    double cornerRadius() const override { return 3; }
    ChipLook chip(ButtonState state) const override {
        ChipLook look;
        look.text = state.enabled ? accent() : withOpacity(muted(), 0.45);
        look.fill = state.pressed ? withOpacity(accent(), 0.18) : QColor(Qt::transparent);
        look.stroke = QColor(Qt::transparent);
        look.strokeWidth = 0;
        return look;
    }
};

// The preset strip: as tall as its buttons, and taller by its sideways bar only while the buttons
// are wider than the dock, so a strip that fits shows no bar and loses no height to one.
class PresetStripArea : public QScrollArea {
  public:
    PresetStripArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        holdControlsOnly(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const bool wider = widget()->minimumSizeHint().width() > width;
        return widget()->sizeHint().height() + (wider ? horizontalScrollBar()->sizeHint().height() : 0);
    }
    QSize sizeHint() const override {
        const int width = widget()->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(QWIDGETSIZE_MAX)}; }
};

} // namespace

// --- LoudnessReading ---

LoudnessReading::LoudnessReading(const QString& title, const QString& unit, QWidget* parent)
    : QWidget(parent), title_(title), unit_(unit), text_(LoudnessConsole::readingText(std::nullopt)) {
    setFixedSize(sizeHint());
    setAccessibleName(title_);
    setAccessibleDescription(text_ + QLatin1Char(' ') + unit_);
    AccessibleControl control;
    control.role = QAccessible::StaticText;
    control.value = [this] { return text_ + QLatin1Char(' ') + unit_; };
    describeAccessible(this, std::move(control));
}

QSize LoudnessReading::sizeHint() const {
    const double height = QFontMetricsF(systemFont(9)).height() + 2 +
                          QFontMetricsF(monospacedDigitFont(15, QFont::Medium)).height() + 2 +
                          QFontMetricsF(systemFont(8)).height();
    return {readingWidth, int(std::ceil(height))};
}

void LoudnessReading::setValue(std::optional<double> value) {
    const QString text = LoudnessConsole::readingText(value);
    if (text == text_) return;
    text_ = text;
    setAccessibleDescription(text_ + QLatin1Char(' ') + unit_);
    update();
}

void LoudnessReading::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    const QFont titleFont = systemFont(9), valueFont = monospacedDigitFont(15, QFont::Medium),
                unitFont = systemFont(8);
    double y = 0;
    painter.setFont(titleFont);
    painter.setPen(muted());
    const double titleHeight = QFontMetricsF(titleFont).height();
    painter.drawText(QRectF(0, y, width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title_);
    y += titleHeight + 2;
    painter.setFont(valueFont);
    painter.setPen(textColor());
    const double valueHeight = QFontMetricsF(valueFont).height();
    painter.drawText(QRectF(0, y, width(), valueHeight), Qt::AlignLeft | Qt::AlignVCenter, text_);
    y += valueHeight + 2;
    painter.setFont(unitFont);
    painter.setPen(muted());
    painter.drawText(QRectF(0, y, width(), QFontMetricsF(unitFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, unit_);
}

// --- PresetStripButton ---

PresetStripButton::PresetStripButton(const QString& name, const QString& line, const QColor& tint,
                                     QWidget* parent)
    : QWidget(parent), name_(name), line_(line), tint_(tint) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name_);
    setFixedSize(sizeHint());
    // Read as the strip's button it is drawn as: pressing it chooses the preset, as a click does.
    AccessibleControl control = AccessibleControl::button([this] { emit clicked(); });
    control.description = [this] { return line_.isEmpty() ? toolTip() : line_; };
    control.selected = [this] { return selected_; };
    describeAccessible(this, std::move(control));
}

QSize PresetStripButton::sizeHint() const {
    const double top = QFontMetricsF(systemFont(10, QFont::DemiBold)).horizontalAdvance(name_);
    const double bottom = QFontMetricsF(systemFont(9)).horizontalAdvance(line_);
    return {int(std::ceil(std::max(top, bottom))) + 14, 34};
}

void PresetStripButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
    announceAccessibleState(this);
}

void PresetStripButton::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ChipLook look = StripButton(tint_, selected_, false).chip({isEnabled(), pressed_});
    painter.setOpacity(look.opacity);
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(chip, 4, 4);
    painter.fillPath(path, look.fill);
    painter.setPen(QPen(look.stroke, look.strokeWidth));
    painter.drawPath(path);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(accent(), 0.8), 1));
        painter.drawRoundedRect(chip.adjusted(1, 1, -1, -1), 3, 3);
    }
    const QFont nameFont = systemFont(10, QFont::DemiBold), lineFont = systemFont(9);
    const double nameHeight = QFontMetricsF(nameFont).height();
    const double lineHeight = line_.isEmpty() ? 0 : QFontMetricsF(lineFont).height();
    const double top = (height() - nameHeight - lineHeight) / 2;
    painter.setPen(look.text);
    painter.setFont(nameFont);
    painter.drawText(QRectF(0, top, width(), nameHeight), Qt::AlignCenter, name_);
    painter.setFont(lineFont);
    painter.setPen(selected_ ? look.text : withOpacity(look.text, 0.75));
    painter.drawText(QRectF(0, top + nameHeight, width(), lineHeight), Qt::AlignCenter, line_);
}

void PresetStripButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void PresetStripButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void PresetStripButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- LoudnessConsole: the pure parts ---

bool LoudnessConsole::current(const Studio& s) {
    return s.reportRevision() == s.revision() && s.reportFile() && *s.reportFile() == s.active().id &&
           sameValue(s.reportRange(), s.selection()) && s.reportChannel() == s.selectedChannel();
}

const LoudnessDeliveryPreset* LoudnessConsole::preset(const Studio& studio, const QString& choice) {
    const std::string id = choice.toStdString();
    for (const LoudnessDeliveryPreset& p : LoudnessDeliveryPreset::all())
        if (p.id == id && p.matches(studio)) return &p;
    return nullptr;
}

QString LoudnessConsole::readingText(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return QStringLiteral("\u2014");
    return QString::asprintf("%.1f", *value);
}

QString LoudnessConsole::summary(const Studio& studio, const LoudnessDeliveryPreset* active, bool current) {
    if (!active)
        return QStringLiteral(
            "Custom settings \u00b7 optional true-peak protection \u00b7 apply commits with Undo.");
    const bool whole = !studio.selection() && !studio.selectedChannel();
    return qs(active->assessment(studio.report(), current, whole, int(studio.clip().channelCount())));
}

const LoudnessDeliveryPreset* LoudnessConsole::activePreset() const {
    return studio_ ? preset(*studio_, choice_->id()) : nullptr;
}

// --- LoudnessConsole: the view ---

LoudnessConsole::LoudnessConsole(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(&studio), choice_(new LoudnessPresetSelection(this)) {
    setAccessibleName(QStringLiteral("Loudness"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    body->setFont(systemFont(11));
    body->setStyleSheet(panelControlSheet());
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(5);
    // The rows fill the dock: the preset strip and the description keep their heights, the five
    // columns scroll in what is left, and the summary line (the delivery verdict) stays whole at
    // the bottom at every height.
    outer->addWidget(workbenchPanel(body, WorkbenchPalette::output()));

    // 1. The preset strip.
    auto* strip = new QWidget;
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(5);
    for (const LoudnessDeliveryPreset& p : LoudnessDeliveryPreset::all()) {
        const QString line = QString::asprintf("%.0f", p.target) + QStringLiteral(" LUFS") +
                             (p.workingReference ? QStringLiteral(" \u00b7 guide") : QString());
        auto* button = new PresetStripButton(
            qs(p.shortName()), line,
            p.workingReference ? systemColor(SystemColor::orange) : WorkbenchPalette::output(), strip);
        definition(button, qs(p.note));
        const std::string id = p.id;
        connect(button, &PresetStripButton::clicked, this, [this, id] {
            if (!studio_) return;
            if (const LoudnessDeliveryPreset* chosen = LoudnessDeliveryPreset::find(id)) {
                chosen->load(*studio_);
                choice_->setId(QString::fromStdString(id));
            }
        });
        stripRow->addWidget(button);
        presets_.push_back(button);
    }
    custom_ = new PresetStripButton(QStringLiteral("Custom"), QString(), muted(), strip);
    definition(custom_, QStringLiteral("Use a custom loudness target rather than a delivery preset."));
    connect(custom_, &PresetStripButton::clicked, this, [this] { choice_->setId(QStringLiteral("custom")); });
    stripRow->addWidget(custom_);
    stripRow->addStretch(1);
    rows->addWidget(new PresetStripArea(strip, body));

    // 2. The description row.
    auto* describe = new QHBoxLayout;
    describe->setSpacing(8);
    description_ = wrapped(QString(), systemFont(9), textColor(), 2, body);
    describe->addWidget(description_, 1);
    source_ = new QPushButton(QStringLiteral("Source"), body);
    applyLook(source_, std::make_shared<SourceLinkLook>());
    source_->setCursor(Qt::PointingHandCursor);
    source_->setAccessibleName(QStringLiteral("Source"));
    definition(source_, QStringLiteral("Open the published rule or help page of this preset."));
    connect(source_, &QPushButton::clicked, this, [this] {
        if (const LoudnessDeliveryPreset* active = activePreset())
            QDesktopServices::openUrl(QUrl(qs(active->source)));
    });
    describe->addWidget(source_, 0, Qt::AlignTop);
    scope_ = textLabel(QString(), systemFont(9, QFont::DemiBold), muted(), body);
    describe->addWidget(scope_, 0, Qt::AlignTop);
    rows->addLayout(describe);

    // 3. The five columns.
    auto* controls = new QWidget;
    auto* columns = new QHBoxLayout(controls);
    columns->setContentsMargins(0, 0, 0, 3);
    columns->setSpacing(14);

    QVBoxLayout* m = nullptr;
    QWidget* measureColumn = column(255, 255, 7, m, controls);
    m->addWidget(
        textLabel(QStringLiteral("MEASURE"), systemFont(10, QFont::Bold), textColor(), measureColumn));
    auto* readingsRow = new QHBoxLayout;
    readingsRow->setSpacing(6);
    readings_ = {new LoudnessReading(QStringLiteral("Integrated"), QStringLiteral("LUFS"), measureColumn),
                 new LoudnessReading(QStringLiteral("Peak"), QStringLiteral("dBFS"), measureColumn),
                 new LoudnessReading(QStringLiteral("True peak"), QStringLiteral("dBTP"), measureColumn)};
    for (LoudnessReading* r : readings_)
        readingsRow->addWidget(r, 0, Qt::AlignTop);
    readingsRow->addStretch(1);
    m->addLayout(readingsRow);
    auto* measureRow = new QHBoxLayout;
    measureRow->setSpacing(6);
    measure_ = new QPushButton(QStringLiteral("Measure now"), measureColumn);
    applyLook(measure_, std::make_shared<FunctionButton>(WorkbenchPalette::output()));
    measure_->setAccessibleName(measure_->text());
    definition(measure_,
               QStringLiteral("Analyse the selected range, or the whole file when there is no selection."));
    connect(measure_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->measureAudio();
    });
    measureRow->addWidget(measure_);
    cancel_ = actionButton(QStringLiteral("Cancel"), ActionRole::cancel, measureColumn);
    definition(cancel_, QStringLiteral("Cancel the current pending operation."));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->cancelLoudness();
    });
    measureRow->addWidget(cancel_);
    measureRow->addStretch(1);
    m->addLayout(measureRow);
    label_ = wrapped(QString(), systemFont(10), textColor(), 2, measureColumn);
    m->addWidget(label_);
    presetNote_ = wrapped(QString(), systemFont(9), muted(), 2, measureColumn);
    m->addWidget(presetNote_);
    m->addStretch(1);
    columns->addWidget(measureColumn, 0, Qt::AlignTop);

    QVBoxLayout* g = nullptr;
    QWidget* settingsColumn = column(380, 0, 5, g, controls);
    mode_ = new SegmentedControl(QStringLiteral("Mode"),
                                 {QStringLiteral("LUFS"), QStringLiteral("RMS"), QStringLiteral("Peak")},
                                 WorkbenchPalette::output(), {}, settingsColumn);
    mode_->setAccessibleName(QStringLiteral("Mode"));
    connect(mode_, &SegmentedControl::chosen, this, [this](const QString& value) {
        if (studio_) studio_->setLoudnessMode(value);
    });
    g->addWidget(mode_);
    auto* targetRow = new QHBoxLayout;
    targetRow->setSpacing(6);
    targetRow->addWidget(textLabel(QStringLiteral("Target"), systemFont(11), textColor(), settingsColumn));
    target_ = new DecimalField(
        1, [this] { return studio_ ? studio_->loudnessTarget() : 0.0; },
        [this](double v) {
            if (studio_) studio_->setLoudnessTarget(v);
        },
        settingsColumn);
    target_->setFixedWidth(60);
    target_->setAccessibleName(QStringLiteral("Target"));
    targetRow->addWidget(target_);
    targetSlider_ = new ValueSlider(-36, 0, settingsColumn);
    targetSlider_->setFixedWidth(85);
    targetSlider_->setAccessibleName(QStringLiteral("Target slider"));
    connect(targetSlider_, &ValueSlider::moved, this, [this](double v) {
        if (studio_) studio_->setLoudnessTarget(std::round(v * 10) / 10);
    });
    targetRow->addWidget(targetSlider_);
    targetRow->addSpacing(6);
    targetRow->addWidget(
        textLabel(QStringLiteral("Sample ceiling"), systemFont(11), textColor(), settingsColumn));
    ceiling_ = new DecimalField(
        1, [this] { return studio_ ? studio_->peakCeiling() : 0.0; },
        [this](double v) {
            if (studio_) studio_->setPeakCeiling(v);
        },
        settingsColumn);
    ceiling_->setFixedWidth(50);
    ceiling_->setAccessibleName(QStringLiteral("Sample ceiling"));
    targetRow->addWidget(ceiling_);
    targetRow->addStretch(1);
    g->addLayout(targetRow);
    protect_ = new PanelCheckBox(QStringLiteral("Protect true peak \u00b7 0.1 dB margin"), settingsColumn);
    connect(protect_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setProtectLoudnessTruePeak(on);
    });
    g->addWidget(protect_);
    auto* toggles = new QHBoxLayout;
    toggles->setSpacing(14);
    limiting_ = new PanelCheckBox(QStringLiteral("Allow limiting"), settingsColumn);
    connect(limiting_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setLimitPeaks(on);
    });
    dc_ = new PanelCheckBox(QStringLiteral("Remove DC"), settingsColumn);
    connect(dc_, &QCheckBox::clicked, this, [this](bool on) {
        if (studio_) studio_->setRemoveDC(on);
    });
    toggles->addWidget(limiting_);
    toggles->addWidget(dc_);
    toggles->addStretch(1);
    g->addLayout(toggles);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    applyTarget_ = actionButton(QStringLiteral("Apply target"), ActionRole::process, settingsColumn);
    definition(applyTarget_, QStringLiteral("Adjust level to the selected loudness or peak target."));
    connect(applyTarget_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->normalizeLoudness();
    });
    undo_ = actionButton(QStringLiteral("Undo"), ActionRole::undo, settingsColumn);
    defined(undo_, "Undo");
    connect(undo_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->undo();
    });
    actions->addWidget(applyTarget_);
    actions->addWidget(undo_);
    actions->addStretch(1);
    g->addLayout(actions);
    g->addWidget(
        wrapped(QStringLiteral("True-peak protection adds final gain attenuation. Limiting can change "
                               "dynamics; target may not be reachable."),
                systemFont(9), muted(), 2, settingsColumn));
    g->addStretch(1);
    columns->addWidget(settingsColumn, 0, Qt::AlignTop);

    plot_ = new LoudnessChangePlot(
        studio, studio.playbackPosition(), [this] { return studio_ && current(*studio_); }, controls);
    // The plot gives way with the columns, down to 360: it draws at any width, its header and
    // footer texts taking a second line where one is too narrow.
    plot_->setFixedHeight(190);
    plot_->setMinimumWidth(360);
    plot_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    columns->addWidget(plot_, 0, Qt::AlignTop);

    meters_ = column(270, 0, 4, metersLayout_, controls);
    columns->addWidget(meters_, 0, Qt::AlignTop);

    QVBoxLayout* q = nullptr;
    QWidget* gainColumn = column(140, 100, 6, q, controls);
    q->addWidget(
        textLabel(QStringLiteral("QUICK GAIN"), systemFont(10, QFont::Bold), textColor(), gainColumn));
    auto* gainRow = new QHBoxLayout;
    gainRow->setSpacing(4);
    gain_ = new DecimalField(
        1, [this] { return studio_ ? studio_->gain() : 0.0; },
        [this](double v) {
            if (studio_) studio_->setGain(v);
        },
        gainColumn);
    gain_->setFixedWidth(55);
    gain_->setAccessibleName(QStringLiteral("Gain"));
    gainRow->addWidget(gain_);
    gainRow->addWidget(textLabel(QStringLiteral("dB"), systemFont(11), muted(), gainColumn));
    gainRow->addStretch(1);
    q->addLayout(gainRow);
    gainSlider_ = new ValueSlider(-24, 12, gainColumn);
    gainSlider_->setAccessibleName(QStringLiteral("Gain slider"));
    connect(gainSlider_, &ValueSlider::moved, this, [this](double v) {
        if (studio_) studio_->setGain(std::round(v * 10) / 10);
    });
    q->addWidget(gainSlider_);
    applyGain_ = actionButton(QStringLiteral("Apply gain"), ActionRole::process, gainColumn);
    defined(applyGain_, "Apply gain");
    connect(applyGain_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Gain", studio_->gain()}});
    });
    q->addWidget(applyGain_, 0, Qt::AlignLeft);
    q->addStretch(1);
    columns->addWidget(gainColumn, 0, Qt::AlignTop);
    columns->addStretch(1);
    buildMeters(studio.clip().channelCount() > 2);
    // One scroll area for the columns, sideways and, when the dock is lower than they are, up and
    // down.
    QScrollArea* columnsArea = sideways(controls, body);
    // The meters' readouts take no focus: the area is the stop that scrolls them into view.
    columnsArea->setAccessibleName(QStringLiteral("Loudness targets and meters"));
    rows->addWidget(columnsArea, 1);

    // 4. The summary line.
    // As tall as its lines (the layout asks it for its height at its width), so a one-line verdict
    // leaves its second line to the columns.
    summary_ = wrapped(QString(), systemFont(10), muted(), 2, body);
    summary_->setContentsMargins(0, 1, 0, 1);
    rows->addWidget(summary_);
    // Room beyond the columns' full height gathers under the summary.
    rows->addStretch(0);

    for (auto signal : {&Studio::changed, &Studio::sessionsChanged, &Studio::currentChanged})
        connect(&studio, signal, this, &LoudnessConsole::sync);
    connect(choice_, &LoudnessPresetSelection::idChanged, this, &LoudnessConsole::sync);
    sync();
}

void LoudnessConsole::buildMeters(bool multichannel) {
    if (multichannel_ == multichannel || !studio_) return;
    multichannel_ = multichannel;
    while (QLayoutItem* item = metersLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    StereoMeterModel* meters = &studio_->liveSpectrum().meters();
    metersLayout_->addWidget(new StandardLevelMeter(meters, multichannel, meters_));
    auto* history = new OutputHistoryPlot(meters, false, meters_);
    history->setFixedHeight(85);
    metersLayout_->addWidget(history);
    metersLayout_->addStretch(1);
}

void LoudnessConsole::sync() {
    if (!studio_) return;
    const Studio& s = *studio_;
    const bool now = current(s);
    const LoudnessDeliveryPreset* active = activePreset();

    for (size_t i = 0; i < presets_.size(); ++i)
        presets_[i]->setSelected(active == &LoudnessDeliveryPreset::all()[i]);
    custom_->setSelected(!active);

    const QString note = active ? qs(active->note)
                                : QStringLiteral("Choose a preset or adjust the target. Changes remain a "
                                                 "preview until Apply.");
    setText(description_, note);
    if (description_->toolTip() != note) definition(description_, note);
    source_->setVisible(active != nullptr);
    setText(scope_, s.selection() ? QStringLiteral("SELECTION") : QStringLiteral("FULL FILE"));

    const std::optional<AudioReport>& report = s.report();
    readings_[0]->setValue(now && report ? report->integrated : std::nullopt);
    readings_[1]->setValue(now && report ? std::optional<double>(report->peak) : std::nullopt);
    readings_[2]->setValue(now && report ? report->truePeak : std::nullopt);
    measure_->setEnabled(s.hasFile() && !s.busy());
    cancel_->setVisible(s.loudnessCancellation() != nullptr);
    setText(label_, now ? s.reportLabel() : QStringLiteral("Measure again after edits."));
    presetNote_->setVisible(active != nullptr);
    if (active) {
        setText(presetNote_, note);
        if (presetNote_->toolTip() != note) definition(presetNote_, note);
    }

    const bool peak = s.loudnessMode() == QLatin1String("Peak");
    mode_->setCurrentValue(s.loudnessMode());
    target_->refresh();
    targetSlider_->setValue(s.loudnessTarget());
    ceiling_->refresh();
    ceiling_->setEnabled(!peak);
    protect_->setChecked(s.protectLoudnessTruePeak());
    limiting_->setChecked(s.limitPeaks());
    limiting_->setEnabled(!peak);
    dc_->setChecked(s.removeDC());
    applyTarget_->setEnabled(s.canEdit());
    undo_->setEnabled(s.canUndo());

    buildMeters(s.clip().channelCount() > 2);

    gain_->refresh();
    gainSlider_->setValue(s.gain());
    applyGain_->setEnabled(s.canEdit());

    setText(summary_, summary(s, active, now));
    setColour(summary_, active ? systemColor(SystemColor::orange) : muted());
}

} // namespace tq

#include "moc_LoudnessConsole.cpp"
