#include "main/bench/views/ComparisonBenchView.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/bench/ComparisonBench.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/BusySpinner.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PickerRows.hpp"
#include "main/workspace/views/ToolForm.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

const char* const kCaptureHelp = "Capture all current effect settings and bypass state. Up to four snapshots "
                                 "per file, saved with the session.";
const char* const kPassageHelp = "Compare this many seconds from the selection start or playhead, bounded by "
                                 "the selection and memory limit";
const char* const kRestoreHelp = "Restore this saved chain without changing audio; supports Undo";
const char* const kRemoveHelp = "Delete this comparison snapshot";
const char* const kBuildHelp =
    "Render dry edited audio and every saved chain on the same short passage; audio is not committed";
const char* const kCancelHelp =
    "Discard this build. The current isolated render may finish in the background.";
const char* const kStopHelp = "Stop comparison playback";
const char* const kMatchHelp =
    "Attenuate comparisons to the same RMS level with peak headroom. This is RMS matching, not LUFS or a "
    "guarantee of equal perceived loudness.";
const char* const kMonitorHelp = "Comparison listening volume only; exported audio is unaffected";
const char* const kShuffleHelp =
    "Randomise A/B/C identities to reduce expectation bias; does not change the saved chains";
const char* const kRevealHelp = "Reveal which saved chain each comparison button represents";
const char* const kAuditionHelp = "Loop this rendered version from the current audition position";

constexpr int kMaxSnapshots = 4;
constexpr int kMonitorSteps = 1000;

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    result->setPalette(palette);
    return result;
}

QPushButton* button(const QString& text, const QString& symbol, const char* help, QWidget* parent,
                    bool prominent = false) {
    auto* result = new QPushButton(text, parent);
    if (!symbol.isEmpty()) result->setProperty("symbol", symbol);
    applyLook(result, std::make_shared<StudioButton>(prominent));
    result->setAccessibleName(text.isEmpty() ? QString::fromUtf8(help) : text);
    definition(result, QString::fromUtf8(help));
    return result;
}

// The text laid out in `font` at `width`, at most two lines; the second ends in "…" when more
// would follow.
QString twoLines(const QString& text, const QFont& font, int width) {
    if (width <= 0) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int second = -1;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() == 1) second = line.textStart();
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (second >= 0)
        lines.back() = QFontMetrics(font).elidedText(text.mid(second).trimmed(), Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

// The caption of an audition button: two lines at most, elided after that, re-laid at every width.
class CaptionLabel : public QLabel {
  public:
    CaptionLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
        : QLabel(parent), full_(text) {
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, colour);
        setPalette(palette);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumHeight(2 * QFontMetrics(font).lineSpacing());
        setText(full_);
    }
    const QString& full() const { return full_; }
    void setFull(const QString& text) {
        full_ = text;
        relayout();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        relayout();
    }

  private:
    void relayout() {
        const QString shown = twoLines(full_, font(), width());
        if (shown != text()) setText(shown);
    }
    QString full_;
};

// A horizontal hairline between rows.
class Divider : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() / 2.0, width(), 1), lineColor());
    }
};

QString comboSheet() {
    return QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                          " padding: 1px 6px; min-height: 20px; }"
                          "QComboBox:disabled { color: %4; }"
                          "QComboBox::drop-down { border: none; width: 16px; }"
                          "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                          " selection-background-color: %5; selection-color: %1; }")
        .arg(css(canvasColor()), css(textColor()), css(lineColor()), css(muted()), css(accent()));
}

QString sliderSheet() {
    return QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                          "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                          "QSlider::handle:horizontal { background: %3; width: 14px; margin: -6px 0;"
                          " border-radius: 7px; }")
        .arg(css(lineColor()), css(accent()), css(textColor()));
}

} // namespace

void installComparisonBenchView() {
    ComparisonBench::viewFactory() = [](Studio& studio, ComparisonBench& bench) -> QWidget* {
        return new ComparisonBenchView(studio, bench);
    };
}

ComparisonBenchView::ComparisonBenchView(Studio& studio, ComparisonBench& bench, QWidget* parent)
    : QWidget(parent), studio_(studio), bench_(&bench) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);

    // A bench view made while no other existed may find renders of another document or of audio
    // edited since: they are dropped before any button names them.
    bench.contextChanged();

    connect(&studio_, &Studio::revisionChanged, this, [this] {
        if (bench_) bench_->contextChanged();
    });
    connect(&studio_, &Studio::currentChanged, this, [this] {
        if (bench_) bench_->contextChanged();
        updateDocument();
        rebuildSnapshots();
    });
    connect(&studio_, &Studio::sessionsChanged, this, [this] {
        updateDocument();
        rebuildSnapshots();
    });
    connect(&studio_, &Studio::busyChanged, this, [this] { updateEnabled(); });
    connect(&bench, &ComparisonBench::rendersChanged, this, [this] { rebuildAuditions(); });
    connect(&bench, &ComparisonBench::orderChanged, this, [this] { rebuildAuditions(); });
    connect(&bench, &ComparisonBench::selectedChanged, this, [this] { updateSelection(); });
    connect(&bench, &ComparisonBench::blindChanged, this, [this] {
        updateCaptions();
        updateEnabled();
    });
    connect(&bench, &ComparisonBench::matchedChanged, this, [this] { syncMatched(); });
    connect(&bench, &ComparisonBench::monitorChanged, this, [this] { syncMonitor(); });
    connect(&bench, &ComparisonBench::secondsChanged, this, [this] { syncSeconds(); });
    connect(&bench, &ComparisonBench::messageChanged, this, [this] { syncMessage(); });
    connect(&bench, &ComparisonBench::workerActiveChanged, this, [this] {
        syncWorker();
        updateEnabled();
    });
    // Built in the normal layout now so the view has its controls at once; a compact host rebuilds
    // it when shown.
    build(false);
}

ComparisonBenchView::~ComparisonBenchView() {
    if (bench_) bench_->stop();
}

void ComparisonBenchView::showEvent(QShowEvent* event) {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_) build(wanted);
    QWidget::showEvent(event);
}

void ComparisonBenchView::hideEvent(QHideEvent* event) {
    // A dock tab left or another tool shown hides the view; minimising the window is spontaneous
    // and keeps the audition playing.
    if (!event->spontaneous() && bench_) bench_->stop();
    QWidget::hideEvent(event);
}

void ComparisonBenchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

void ComparisonBenchView::build(bool compact) {
    compact_ = compact;
    built_ = true;
    snapshotRows_.clear();
    auditionButtons_.clear();
    if (scroll_) {
        // The controls of the other layout go with their scroll area.
        outer_->removeWidget(scroll_);
        scroll_->hide();
        scroll_->deleteLater();
        scroll_ = nullptr;
        content_ = nullptr;
    }

    content_ = new QWidget;
    // The normal layout's least size is the whole view's: its window goes no smaller.
    if (!compact) content_->setMinimumSize(680, 440);
    auto* scroll = toolScrollArea(content_, Qt::Vertical, this);
    scroll_ = scroll;
    scroll->setMinimumHeight(content_->minimumHeight());
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { background: transparent; width: 8px; border: none; }"
                       "QScrollBar::handle:vertical { background: %1; min-height: 24px; border-radius: 4px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(css(lineColor())));
    outer_->addWidget(scroll);

    const QFont titleFont = textFont(compact ? TextStyle::headline : TextStyle::title2);
    const QFont caption = textFont(TextStyle::caption);
    auto* column = new QVBoxLayout(content_);
    const int pad = padding();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(5);
    column->setAlignment(Qt::AlignTop);

    // 1. Header: the tool's title (unless the host draws it) and the document's name.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    title_ = nullptr;
    if (!toolHasHeader(this)) {
        auto* icon = new QLabel(content_);
        const int side = QFontMetrics(titleFont).height();
        icon->setPixmap(
            SymbolTable::pixmap(QStringLiteral("square.split.2x1"), textColor(), side, devicePixelRatioF()));
        header->addWidget(icon);
        title_ = label(QString::fromLatin1(toolTitle), titleFont, textColor(), content_);
        header->addWidget(title_);
    }
    header->addStretch(1);
    document_ = label({}, textFont(TextStyle::body), muted(), content_);
    document_->setTextFormat(Qt::PlainText);
    header->addWidget(document_);
    column->addLayout(header);

    // 2. What the bench is for.
    auto* explanation =
        label(QStringLiteral("Save alternative chains. Compare the same passage before choosing a version."),
              textFont(TextStyle::body), muted(), content_);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    // 3. Capture and the passage length.
    auto* captureRow = new QHBoxLayout;
    captureRow->setSpacing(8);
    capture_ = button(QStringLiteral("Capture chain"), QStringLiteral("camera"), kCaptureHelp, content_);
    connect(capture_, &QPushButton::clicked, this, [this] {
        if (bench_) bench_->capture();
    });
    captureRow->addWidget(capture_);
    count_ = label({}, caption, textColor(), content_);
    captureRow->addWidget(count_);
    captureRow->addStretch(1);
    auto* passageTitle = label(QStringLiteral("Passage"), textFont(TextStyle::body), textColor(), content_);
    captureRow->addWidget(passageTitle);
    passage_ = new QComboBox(content_);
    passage_->setStyleSheet(comboSheet());
    drawListRows(passage_);
    passage_->setFixedWidth(170);
    for (const int seconds : {5, 10, 20, 30})
        passage_->addItem(QString::number(seconds) + QStringLiteral(" seconds"), seconds);
    passage_->setAccessibleName(QStringLiteral("Passage"));
    definition(passage_, QString::fromUtf8(kPassageHelp));
    connect(passage_, &QComboBox::activated, this, [this](int index) {
        if (bench_) bench_->setSeconds(passage_->itemData(index).toDouble());
    });
    captureRow->addWidget(passage_);
    column->addLayout(captureRow);

    // 4. The document's snapshots.
    snapshotList_ = new QVBoxLayout;
    snapshotList_->setSpacing(5);
    column->addLayout(snapshotList_);

    // 5.
    column->addWidget(new Divider(content_));

    // 6. Build, its progress and Cancel, Stop.
    auto* buildRow = new QHBoxLayout;
    buildRow->setSpacing(8);
    build_ =
        button(QStringLiteral("Build comparisons"), QStringLiteral("waveform.path"), kBuildHelp, content_);
    connect(build_, &QPushButton::clicked, this, [this] {
        if (bench_) bench_->build();
    });
    buildRow->addWidget(build_);
    spinner_ = new BusySpinner(content_);
    buildRow->addWidget(spinner_);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), content_);
    applyLook(cancel_, std::make_shared<ActionButtonStyle>(ActionRole::cancel));
    cancel_->setAccessibleName(cancel_->text());
    definition(cancel_, QString::fromUtf8(kCancelHelp));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (bench_) bench_->cancel();
    });
    buildRow->addWidget(cancel_);
    buildRow->addStretch(1);
    stop_ = button(QStringLiteral("Stop"), QStringLiteral("stop.fill"), kStopHelp, content_);
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (bench_) bench_->stop();
    });
    buildRow->addWidget(stop_);
    column->addLayout(buildRow);

    // 7. Level matching and the listening volume.
    auto* matchRow = new QHBoxLayout;
    matchRow->setSpacing(8);
    match_ = new PanelCheckBox(QStringLiteral("Match RMS level"), content_);
    match_->setAccessibleName(match_->text());
    definition(match_, QString::fromUtf8(kMatchHelp));
    connect(match_, &QCheckBox::toggled, this, [this](bool on) {
        if (bench_ && bench_->matched() != on) bench_->setMatched(on);
    });
    matchRow->addWidget(match_);
    matchRow->addStretch(1);
    matchRow->addWidget(label(QStringLiteral("Monitor"), textFont(TextStyle::body), textColor(), content_));
    monitor_ = new QSlider(Qt::Horizontal, content_);
    monitor_->setRange(0, kMonitorSteps);
    monitor_->setFixedWidth(160);
    monitor_->setStyleSheet(sliderSheet());
    monitor_->setAccessibleName(QStringLiteral("Monitor"));
    definition(monitor_, QString::fromUtf8(kMonitorHelp));
    connect(monitor_, &QSlider::valueChanged, this, [this](int value) {
        const double level = double(value) / kMonitorSteps;
        if (bench_ && std::lround(bench_->monitor() * kMonitorSteps) != value) bench_->setMonitor(level);
    });
    matchRow->addWidget(monitor_);
    column->addLayout(matchRow);

    // 8. Blind mode.
    auto* blindRow = new QHBoxLayout;
    blindRow->setSpacing(8);
    shuffle_ = button(QStringLiteral("Blind shuffle"), {}, kShuffleHelp, content_);
    connect(shuffle_, &QPushButton::clicked, this, [this] {
        if (bench_) bench_->shuffle();
    });
    blindRow->addWidget(shuffle_);
    reveal_ = button(QStringLiteral("Reveal names"), {}, kRevealHelp, content_);
    connect(reveal_, &QPushButton::clicked, this, [this] {
        if (bench_) bench_->setBlind(false);
    });
    blindRow->addWidget(reveal_);
    blindRow->addStretch(1);
    column->addLayout(blindRow);

    // 9. One audition button per render.
    auditionRow_ = new QHBoxLayout;
    auditionRow_->setSpacing(8);
    column->addLayout(auditionRow_);

    // 10. The bench's message, selectable.
    status_ = label({}, caption, muted(), content_);
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(status_);
    column->addStretch(1);

    updateDocument();
    rebuildSnapshots();
    rebuildAuditions();
    syncMatched();
    syncMonitor();
    syncSeconds();
    syncMessage();
    syncWorker();
    updateEnabled();
}

void ComparisonBenchView::updateDocument() {
    if (!document_) return;
    document_->setText(studio_.hasFile() ? boundedText(studio_.active().name) : QString());
}

void ComparisonBenchView::rebuildSnapshots() {
    if (!snapshotList_) return;
    const std::vector<BenchSnapshot> none;
    const std::vector<BenchSnapshot>& snapshots = studio_.hasFile() ? studio_.active().bench : none;
    // The rows stand while the list is the same: same ids, names and effect counts in order.
    const auto effects = [](const BenchSnapshot& snapshot) {
        return QString::number(snapshot.effects.size()) + QStringLiteral(" effects");
    };
    bool same = snapshots.size() == snapshotRows_.size();
    for (size_t i = 0; same && i < snapshots.size(); ++i)
        same = snapshotRows_[i].id == snapshots[i].id && snapshotRows_[i].name->text() == snapshots[i].name &&
               snapshotRows_[i].effects->text() == effects(snapshots[i]);
    if (!same) {
        for (const SnapshotRow& row : snapshotRows_)
            delete row.row;
        snapshotRows_.clear();
        for (const BenchSnapshot& snapshot : snapshots) {
            SnapshotRow row;
            row.id = snapshot.id;
            row.row = new QWidget(content_);
            auto* line = new QHBoxLayout(row.row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            row.name = new FittedLabel(snapshot.name, textFont(TextStyle::body), textColor(), row.row);
            row.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(row.name, 1);
            row.effects = label(effects(snapshot), textFont(TextStyle::caption), muted(), row.row);
            line->addWidget(row.effects);
            row.restore = button(QStringLiteral("Restore"), {}, kRestoreHelp, row.row);
            const Uuid id = snapshot.id;
            connect(row.restore, &QPushButton::clicked, this, [this, id] {
                if (!bench_ || !studio_.hasFile()) return;
                for (const BenchSnapshot& candidate : studio_.active().bench)
                    if (candidate.id == id) {
                        bench_->restore(candidate);
                        return;
                    }
            });
            line->addWidget(row.restore);
            row.remove = button({}, QStringLiteral("trash"), kRemoveHelp, row.row);
            connect(row.remove, &QPushButton::clicked, this, [this, id] {
                if (bench_) bench_->remove(id);
            });
            line->addWidget(row.remove);
            snapshotList_->addWidget(row.row);
            snapshotRows_.push_back(row);
        }
    }
    count_->setText(QString::number(snapshots.size()) + QStringLiteral("/4 snapshots"));
    updateEnabled();
}

QString ComparisonBenchView::caption(int position) const {
    if (!bench_ || position < 0 || position >= int(auditionButtons_.size())) return {};
    if (bench_->blind()) return QStringLiteral("Hidden identity");
    for (const BenchRender& render : bench_->renders())
        if (render.id == auditionButtons_[size_t(position)].render)
            return render.snapshot ? render.snapshot->name : QStringLiteral("Dry edited audio");
    return {};
}

void ComparisonBenchView::rebuildAuditions() {
    if (!auditionRow_) return;
    for (const AuditionButton& entry : auditionButtons_)
        delete entry.button;
    auditionButtons_.clear();
    if (!bench_) return;
    const QFont letterFont = textFont(compact_ ? TextStyle::headline : TextStyle::title2);
    int position = 0;
    for (const Uuid& id : bench_->order()) {
        const auto render = std::find_if(bench_->renders().begin(), bench_->renders().end(),
                                         [&](const BenchRender& candidate) { return candidate.id == id; });
        if (render == bench_->renders().end()) {
            ++position;
            continue;
        }
        AuditionButton entry;
        entry.render = id;
        const QString letter = QString(QChar(char16_t(65 + position)));
        entry.button = new QPushButton(content_);
        entry.button->setMinimumHeight(auditionHeight());
        entry.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        entry.button->setMinimumWidth(40);
        definition(entry.button, QString::fromUtf8(kAuditionHelp));
        auto* stack = new QVBoxLayout(entry.button);
        stack->setContentsMargins(6, 6, 6, 6);
        stack->setSpacing(5);
        entry.letter = label(letter, letterFont, textColor(), entry.button);
        entry.letter->setAlignment(Qt::AlignCenter);
        entry.letter->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(entry.letter);
        entry.caption = new CaptionLabel({}, textFont(TextStyle::caption), textColor(), entry.button);
        entry.caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(entry.caption);
        entry.button->setMinimumHeight(std::max(auditionHeight(), stack->sizeHint().height()));
        connect(entry.button, &QPushButton::clicked, this, [this, id] {
            if (bench_) bench_->audition(id);
        });
        auditionRow_->addWidget(entry.button, 1);
        auditionButtons_.push_back(entry);
        ++position;
    }
    updateCaptions();
    updateSelection();
    updateEnabled();
}

void ComparisonBenchView::updateCaptions() {
    for (size_t i = 0; i < auditionButtons_.size(); ++i) {
        const AuditionButton& entry = auditionButtons_[i];
        const QString text = caption(int(i));
        static_cast<CaptionLabel*>(entry.caption)->setFull(text);
        entry.button->setAccessibleName(entry.letter->text() + QStringLiteral(" ") + text);
    }
}

void ComparisonBenchView::updateSelection() {
    if (!bench_) return;
    for (const AuditionButton& entry : auditionButtons_) {
        const bool prominent = bench_->selected() && *bench_->selected() == entry.render;
        if (entry.button->property("prominent").toBool() == prominent &&
            entry.button->property("styled").toBool())
            continue;
        entry.button->setProperty("prominent", prominent);
        entry.button->setProperty("styled", true);
        applyLook(entry.button, std::make_shared<StudioButton>(prominent));
        // The labels sit on the button's fill: dark on the accent, the text colour elsewhere.
        const QColor ink = prominent ? canvasColor() : textColor();
        for (QLabel* text : {entry.letter, entry.caption}) {
            QPalette palette = text->palette();
            palette.setColor(QPalette::WindowText, ink);
            text->setPalette(palette);
        }
    }
}

void ComparisonBenchView::updateEnabled() {
    if (!capture_ || !bench_) return;
    const bool file = studio_.hasFile();
    const bool busy = studio_.busy();
    const size_t snapshots = file ? studio_.active().bench.size() : 0;
    capture_->setEnabled(file && !busy && snapshots < size_t(kMaxSnapshots));
    for (const SnapshotRow& row : snapshotRows_)
        row.row->setEnabled(!busy);
    build_->setEnabled(!busy && !bench_->workerActive() && snapshots > 0);
    shuffle_->setEnabled(bench_->renders().size() >= 2);
    reveal_->setEnabled(bench_->blind());
}

void ComparisonBenchView::syncMonitor() {
    if (!monitor_ || !bench_) return;
    const int value = int(std::lround(bench_->monitor() * kMonitorSteps));
    if (monitor_->value() != value) monitor_->setValue(value);
}

void ComparisonBenchView::syncMatched() {
    if (match_ && bench_ && match_->isChecked() != bench_->matched()) match_->setChecked(bench_->matched());
}

void ComparisonBenchView::syncSeconds() {
    if (!passage_ || !bench_) return;
    const int index = passage_->findData(int(std::lround(bench_->seconds())));
    if (index >= 0 && passage_->currentIndex() != index) passage_->setCurrentIndex(index);
}

void ComparisonBenchView::syncMessage() {
    if (status_ && bench_ && status_->text() != bench_->message()) status_->setText(bench_->message());
}

void ComparisonBenchView::syncWorker() {
    if (!spinner_ || !bench_) return;
    const bool active = bench_->workerActive();
    spinner_->setVisible(active);
    cancel_->setVisible(active);
}

} // namespace tq

#include "moc_ComparisonBenchView.cpp"
