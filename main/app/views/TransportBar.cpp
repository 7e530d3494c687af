#include "main/app/views/TransportBar.hpp"

#include "main/app/views/RootSizing.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

double durationOf(const Studio& studio) {
    return studio.hasFile() ? studio.duration() : 0;
}

QToolButton* symbolButton(const QString& symbol, const QString& hover, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolTable::icon(symbol, textColor(), 16));
    button->setIconSize({16, 16});
    button->setFixedSize(28, 28);
    button->setAccessibleName(hover);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;border-radius:5px}"
                                         "QToolButton:hover{background:rgba(255,255,255,14)}"
                                         "QToolButton:pressed{background:rgba(255,255,255,30)}"
                                         "QToolButton::menu-indicator{image:none;width:0}"));
    definition(button, hover);
    return button;
}

} // namespace

QWidget* barDivider(int height, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, height);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, lineColor());
    line->setPalette(palette);
    return line;
}

PlaybackTimeDisplay::PlaybackTimeDisplay(PlaybackPosition& position, double duration, QWidget* parent)
    : QWidget(parent), time_(new QLabel(this)), total_(new QLabel(this)) {
    setFixedWidth(124);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    QFont big = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    big.setPixelSize(18);
    time_->setFont(big);
    QFont small = big;
    small.setPixelSize(8);
    total_->setFont(small);
    QPalette mutedText = total_->palette();
    mutedText.setColor(QPalette::WindowText, muted());
    total_->setPalette(mutedText);
    time_->setAlignment(Qt::AlignCenter);
    total_->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(time_);
    column->addWidget(total_);
    column->addStretch();
    time_->setText(RootSizing::timeString(position.time()));
    setDuration(duration);
    connect(&position, &PlaybackPosition::timeChanged, time_,
            [this](double time) { time_->setText(RootSizing::timeString(time)); });
}

void PlaybackTimeDisplay::setDuration(double duration) {
    total_->setText(QStringLiteral("/ ") + RootSizing::timeString(duration));
}

QString PlaybackTimeDisplay::timeText() const {
    return time_->text();
}

PlaybackRuler::PlaybackRuler(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setFixedHeight(30);
    setAccessibleName(QStringLiteral("Playback time ruler"));
    definition(this, QStringLiteral("Click the time ruler to play from that point"));
    setCursor(Qt::PointingHandCursor);
    connect(&studio, &Studio::viewportChanged, this, qOverload<>(&QWidget::update));
    connect(&studio, &Studio::currentChanged, this, qOverload<>(&QWidget::update));
    connect(&studio, &Studio::revisionChanged, this, qOverload<>(&QWidget::update));
    connect(&studio, &Studio::playheadColorChanged, this, qOverload<>(&QWidget::update));
    connect(&studio.playbackPosition(), &PlaybackPosition::timeChanged, this, [this](double time) {
        setAccessibleDescription(RootSizing::timeString(time));
        update();
    });
}

double PlaybackRuler::timeAt(double x) const {
    const double w = width();
    const double f = std::clamp(w < 1 ? x : x / w, 0.0, 1.0);
    const TimeRange v = studio_.viewport();
    return durationOf(studio_) * (v.lower + f * (v.upper - v.lower));
}

std::vector<PlaybackRuler::Mark> PlaybackRuler::timeMarks() const {
    std::vector<Mark> marks;
    const double d = durationOf(studio_);
    const TimeRange v = studio_.viewport();
    for (int k = 0; k <= 6; ++k) {
        const double t = std::max(0.0, d * (v.lower + k * (v.upper - v.lower) / 6));
        QString label = RootSizing::timeString(t);
        label.chop(1);
        marks.push_back({width() * k / 6.0, label});
    }
    return marks;
}

void PlaybackRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    painter.fillRect(rect(), panel());
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(9);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double d = durationOf(studio_);
    const TimeRange v = studio_.viewport();
    const double span = v.upper - v.lower;
    const MusicalGrid grid = studio_.musicGrid();
    if (studio_.hasFile() && studio_.active().music && grid.enabled && d > 0 && span > 0) {
        for (const auto& tick : grid.ticks(v.lower * d, v.upper * d, w)) {
            const double x = (tick.time - v.lower * d) / (span * d) * w;
            const double lx = std::clamp(x, 12.0, std::max(12.0, w - 12));
            painter.setPen(tick.major ? accent() : muted());
            const QString& label = tick.label;
            painter.drawText(QPointF(lx - metrics.horizontalAdvance(label) / 2, 9 + metrics.ascent() / 2 - 1),
                             label);
            painter.setPen(QPen(tick.major ? accent() : lineColor(), tick.major ? 1.2 : 0.6));
            painter.drawLine(QPointF(x, 20), QPointF(x, 30));
        }
    } else {
        const auto marks = timeMarks();
        for (size_t k = 0; k < marks.size(); ++k) {
            const double advance = metrics.horizontalAdvance(marks[k].label);
            const double x = marks[k].x;
            const double left = k == 0 ? x : k == 6 ? x - advance : x - advance / 2;
            painter.setPen(muted());
            painter.drawText(QPointF(left, 9 + metrics.ascent() / 2 - 1), marks[k].label);
            painter.setPen(QPen(lineColor(), 1));
            painter.drawLine(QPointF(std::clamp(x, 0.5, w - 0.5), 21),
                             QPointF(std::clamp(x, 0.5, w - 0.5), 30));
        }
    }
    if (d > 0 && span > 0) {
        const double x = (studio_.playhead() / d - v.lower) / span * w;
        if (x >= 0 && x <= w) {
            const QColor colour = studio_.playheadColor();
            painter.setPen(QPen(colour, 2));
            painter.drawLine(QPointF(x, 18), QPointF(x, h));
            QPainterPath triangle;
            triangle.moveTo(x - 5, 18);
            triangle.lineTo(x + 5, 18);
            triangle.lineTo(x, 25);
            triangle.closeSubpath();
            painter.fillPath(triangle, colour);
        }
    }
}

void PlaybackRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    studio_.playFromTimeline(timeAt(event->position().x()));
}

TransportBar::TransportBar(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);

    rewind_ =
        symbolButton(QStringLiteral("backward.end.fill"),
                     QStringLiteral("Stop playback and return to the start of the playback range"), this);
    connect(rewind_, &QToolButton::clicked, this, &TransportBar::rewind);

    play_ = new QPushButton(this);
    play_->setFixedSize(32, 30);
    play_->setIconSize({16, 16});
    play_->setAccessibleName(QStringLiteral("Play or pause · Space"));
    play_->setShortcut(QKeySequence(Qt::Key_Space));
    play_->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:5px}"
                                        "QPushButton:pressed{background:%2}"
                                        "QPushButton:disabled{background:%3}")
                             .arg(accent().name(), accent().darker(125).name(),
                                  withOpacity(accent(), 0.35).name(QColor::HexArgb)));
    definition(play_, QStringLiteral("Play or pause · Space"));
    connect(play_, &QPushButton::clicked, &studio, &Studio::togglePlay);

    stop_ = symbolButton(QStringLiteral("stop.fill"), QStringLiteral("Stop playback"), this);
    connect(stop_, &QToolButton::clicked, this, &TransportBar::rewind);

    readout_ = new PlaybackTimeDisplay(studio.playbackPosition(), durationOf(studio), this);

    loop_ = symbolButton(QStringLiteral("repeat"),
                         QStringLiteral("Toggle looping for the selection or entire file · Ctrl+L"), this);
    connect(loop_, &QToolButton::clicked, &studio, qOverload<>(&Studio::setLoop));

    audition_ = symbolButton(QStringLiteral("chevron.down"),
                             QStringLiteral("Loop and selection audition options"), this);
    audition_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(audition_);
    struct Item {
        const char* title;
        const char* hover;
        bool needsSelection;
        std::function<void()> run;
    };
    const std::vector<Item> items{
        {"Loop builder…", "Open the loop editor to adjust boundaries, crossfade and seam matching.", false,
         [&studio] { studio.showLoopBuilder(); }},
        {"Preview cut",
         "Audition across the selection as if it had been removed, without changing the audio.", true,
         [&studio] { studio.audition(QStringLiteral("cut")); }},
        {"Audition selection start", "Audition the beginning of the selected range.", false,
         [&studio] { studio.audition(QStringLiteral("start")); }},
        {"Audition selection end", "Audition the end of the selected range.", false,
         [&studio] { studio.audition(QStringLiteral("end")); }},
        {"Loop selection", "Play the selected time range repeatedly.", true,
         [&studio] { studio.startLoop(false); }},
        {"Loop entire file", "", false, [&studio] { studio.startLoop(true); }},
    };
    for (const Item& item : items) {
        QAction* action = menu->addAction(QString::fromUtf8(item.title));
        action->setToolTip(QString::fromUtf8(item.hover));
        if (item.run)
            connect(action, &QAction::triggered, this, item.run);
        else
            action->setEnabled(false);
        if (item.needsSelection)
            connect(menu, &QMenu::aboutToShow, action,
                    [action, &studio] { action->setEnabled(studio.selection().has_value()); });
    }
    menu->setToolTipsVisible(true);
    audition_->setMenu(menu);

    compare_ = new QPushButton(this);
    compare_->setFixedWidth(95);
    compare_->setFlat(true);
    compare_->setFont(systemFont(11, QFont::DemiBold));
    compare_->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;border:none;background:transparent;text-align:center}"
                       "QPushButton:disabled{color:%2}")
            .arg(accent().name(), withOpacity(accent(), 0.4).name(QColor::HexArgb)));
    definition(compare_,
               QStringLiteral("Switch between original and edited audio · Ctrl+B. Use Compare Bench for "
                              "level-matched chain comparisons."));
    connect(compare_, &QPushButton::clicked, &studio, &Studio::toggleCompare);
    // The text says which version plays: the switch's value, not its name.
    describeValueButton(compare_, QStringLiteral("Original or edited"));

    row->addWidget(rewind_);
    row->addWidget(play_);
    row->addWidget(stop_);
    row->addWidget(barDivider(26, this));
    row->addWidget(readout_);
    row->addWidget(barDivider(26, this));
    row->addWidget(loop_);
    row->addWidget(audition_);
    row->addWidget(barDivider(26, this));
    row->addWidget(compare_);
    row->addStretch();

    // Toggles say their state: Play is pressed while playing, the loop button while looping.
    describeChoice(play_, [&studio] { return studio.playing() || studio.auditionPlaying(); });
    describeChoice(loop_, [&studio] { return studio.loop(); });
    for (auto signal : {&Studio::playingChanged, &Studio::auditionPlayingChanged})
        connect(&studio, signal, play_, [this] { announceAccessibleState(play_); });
    connect(&studio, &Studio::loopChanged, loop_, [this] { announceAccessibleState(loop_); });
    for (auto signal : {&Studio::playingChanged, &Studio::auditionPlayingChanged, &Studio::loopChanged,
                        &Studio::compareChanged, &Studio::busyChanged, &Studio::currentChanged,
                        &Studio::sessionsChanged, &Studio::revisionChanged})
        connect(&studio, signal, this, &TransportBar::refresh);
    refresh();
}

void TransportBar::refresh() {
    setEnabled(studio_.hasFile() && !studio_.busy());
    play_->setIcon(SymbolTable::icon(studio_.playing() || studio_.auditionPlaying()
                                         ? QStringLiteral("pause.fill")
                                         : QStringLiteral("play.fill"),
                                     canvasColor(), 16));
    loop_->setIcon(SymbolTable::icon(QStringLiteral("repeat"), studio_.loop() ? accent() : muted(), 16));
    const QString heard = studio_.compare() ? QStringLiteral("A · Original") : QStringLiteral("B · Edited");
    if (compare_->text() != heard) {
        compare_->setText(heard);
        announceAccessibleValue(compare_);
    }
    readout_->setDuration(durationOf(studio_));
}

void TransportBar::rewind() {
    studio_.stop();
    const double start = studio_.playbackRange().lower;
    if (studio_.playhead() != start) studio_.setPlayhead(start);
}

} // namespace tq

#include "moc_TransportBar.cpp"
