#include "main/analysis/views/DetailedAnalysisView.hpp"

#include "main/analysis/views/AnalysisPlots.hpp"
#include "main/analysis/views/AnalysisViewKit.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tq {

namespace {

using namespace AnalysisViewKit;

QString timeText(double seconds) {
    return QString::fromStdString(AudioClip::timeString(seconds));
}

QString integratedText(const DetailedAnalysis& report) {
    return report.loudness.integrated ? QString::asprintf("%.2f LUFS", *report.loudness.integrated)
                                      : QStringLiteral("Unavailable");
}

QString durationText(const DetailedAnalysis& report) {
    return timeText(report.rate > 0 ? double(report.frames) / report.rate : 0);
}

const char* const kBandLabels[] = {"20\u201380 Hz", "80\u2013250 Hz", "250 Hz\u20132 kHz", "2\u20136 kHz",
                                   "6 kHz\u2013Nyquist"};

// A card: `canvasColor` behind 12 points of padding, corners of radius 5.
QWidget* card(QWidget* parent, QVBoxLayout*& column, int padding = 12, int spacing = 8) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("analysisCard"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#analysisCard { background: %1; border-radius: 5px; }").arg(css(canvasColor())));
    column = new QVBoxLayout(frame);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    return frame;
}

// A vertical scroll view whose content is as tall as its rows need at the viewport's width: the
// platform's scroll area gives wrapped and adaptive rows only the viewport's height.
class RowsScroll : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) fit();
        return QScrollArea::eventFilter(watched, event);
    }

  private:
    void fit() {
        QWidget* content = widget();
        if (!content || !content->layout()) return;
        const int height = content->layout()->totalHeightForWidth(viewport()->width());
        if (height > 0 && content->minimumHeight() != height) content->setMinimumHeight(height);
    }
};

// The five band cells: a 9-point label over the band's share; equal cells, or each as wide as its
// label where space is short.
QWidget* bandCells(const WaveCharacter& character, QWidget* parent, const QFont& valueFont,
                   bool equal = true) {
    auto* row = new QWidget(parent);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(6);
    for (size_t b = 0; b < 5; ++b) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(text(QString::fromUtf8(kBandLabels[b]), systemFont(9), muted(), row));
        cell->addWidget(text(character.spectralValid ? QString::asprintf("%.1f%%", character.bands[b])
                                                     : QStringLiteral("N/A"),
                             valueFont, textColor(), row));
        cells->addLayout(cell, equal ? 1 : 0);
    }
    if (!equal) cells->addStretch(1);
    return row;
}

QLabel* headline(const QString& title, QWidget* parent) {
    QLabel* label = text(title, textFont(TextStyle::headline), textColor(), parent);
    defined(label, title.toStdString());
    return label;
}

} // namespace

DetailedAnalysisView::DetailedAnalysisView(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(studio) {
    setAccessibleName(QString::fromUtf8(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(&studio_, &Studio::detailedReportChanged, this, &DetailedAnalysisView::rebuildCards);
    connect(&studio_, &Studio::busyChanged, this, &DetailedAnalysisView::syncEnabled);
    connect(&studio_, &Studio::statusChanged, this, &DetailedAnalysisView::syncStatus);
    build(false);
}

QString DetailedAnalysisView::channelLabel(size_t channel, size_t channels) {
    if (channels == 1) return QStringLiteral("Mono");
    if (channels == 2) return channel == 0 ? QStringLiteral("Left") : QStringLiteral("Right");
    return QStringLiteral("Channel %1").arg(channel + 1);
}

QString DetailedAnalysisView::spectralPeakTitle(size_t channel) {
    if (channel == 0) return QStringLiteral("Left / mono spectral peak");
    if (channel == 1) return QStringLiteral("Right spectral peak");
    return QStringLiteral("Channel %1 spectral peak").arg(channel + 1);
}

void DetailedAnalysisView::ensureLayout() {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_) build(wanted);
}

void DetailedAnalysisView::showEvent(QShowEvent* event) {
    ensureLayout();
    QWidget::showEvent(event);
}

void DetailedAnalysisView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

void DetailedAnalysisView::build(bool compact) {
    if (body_) delete body_;
    compact_ = compact;
    built_ = true;
    status_ = nullptr;
    auto* body = new QWidget(this);
    body_ = body;
    body->setStyleSheet(controlSheet());
    layout()->addWidget(body);
    auto* column = new QVBoxLayout(body);

    measure_ = button(QStringLiteral("Measure selection / file"), accent(), body);
    defined(measure_, "Measure selection / file");
    connect(measure_, &QPushButton::clicked, this, [this] { studio_.inspectDetailed(); });
    export_ = new QPushButton(QStringLiteral("Export CSV\u2026"), body);
    export_->setAccessibleName(export_->text());
    if (compact)
        applyLook(export_, std::make_shared<FunctionButton>(accent()));
    else
        applyLook(export_, std::make_shared<ActionButtonStyle>(ActionRole::process));
    defined(export_, "Export CSV\u2026");
    connect(export_, &QPushButton::clicked, this, [this] { studio_.exportAnalysis(); });

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (!compact) {
        setMinimumSize(880, 650);
        column->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new RowsScroll(body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(20, 20, 20, 20);
        inner->setSpacing(18);
        header->addWidget(
            text(QString::fromUtf8(toolTitle), textFont(TextStyle::title), textColor(), content));
        header->addStretch(1);
        header->addWidget(measure_);
        header->addWidget(export_);
        inner->addLayout(header);
        cardsHolder_ = new QVBoxLayout;
        cardsHolder_->setContentsMargins(0, 0, 0, 0);
        inner->addLayout(cardsHolder_);
        inner->addStretch(1);
        scroll->setWidget(content);
        column->addWidget(scroll);
        name_ = nullptr;
    } else {
        setMinimumSize(0, 0);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(5);
        measure_->setFont(systemFont(11));
        export_->setFont(systemFont(11));
        header->addWidget(measure_);
        header->addWidget(export_);
        header->addStretch(1);
        name_ = text({}, systemFont(11), textColor(), body);
        header->addWidget(name_);
        column->addLayout(header);
        cardsHolder_ = new QVBoxLayout;
        cardsHolder_->setContentsMargins(0, 0, 0, 0);
        column->addLayout(cardsHolder_, 1);
        column->addWidget(
            text(QStringLiteral("Measured snapshot \u00B7 sample peaks, not true peaks \u00B7 quiet samples "
                                "\u2260 silence duration \u00B7 RMS spread \u2260 LU range."),
                 systemFont(9), muted(), body));
        status_ = text({}, textFont(TextStyle::caption), textColor(), body);
        status_->setObjectName(QStringLiteral("analysisStatus"));
        // Elided to the width its line gets, which follows the window: it asks for no width itself.
        status_->setSizePolicy(QSizePolicy::Ignored, status_->sizePolicy().verticalPolicy());
        status_->installEventFilter(this);
        column->addWidget(status_);
    }
    rebuildCards();
    syncStatus();
    body->show();
}

void DetailedAnalysisView::rebuildCards() {
    if (!cardsHolder_) return;
    if (cards_) delete cards_;
    ++cardBuilds_;
    QWidget* parent = cardsHolder_->parentWidget();
    const std::optional<DetailedAnalysis>& report = studio_.detailedReport();
    if (name_)
        name_->setText(report ? QString::fromStdString(report->name) : QStringLiteral("No measurement"));
    if (!report) {
        QLabel* prompt =
            compact_
                ? text(QStringLiteral("Measure the current file or selection to see its spectrum and channel "
                                      "statistics."),
                       systemFont(11), muted(), parent, true)
                : text(QStringLiteral("Measure the active selection or full file for per-channel statistics, "
                                      "frequency analysis, stereo phase and level distribution."),
                       textFont(TextStyle::body), muted(), parent, true);
        if (!compact_) prompt->setContentsMargins(0, 40, 0, 40);
        cards_ = prompt;
    } else {
        cards_ = compact_ ? compactCards(*report) : expandedCards(*report);
    }
    cardsHolder_->addWidget(cards_);
    if (compact_ && report) cardsHolder_->setStretchFactor(cards_, 1);
    syncEnabled();
}

void DetailedAnalysisView::syncEnabled() {
    const bool busy = studio_.busy();
    const bool report = studio_.detailedReport().has_value();
    if (compact_) {
        if (body_) body_->setEnabled(true);
        measure_->setEnabled(!busy);
        export_->setEnabled(report);
    } else {
        if (body_) body_->setEnabled(!busy);
        measure_->setEnabled(true);
        export_->setEnabled(report && !busy);
    }
}

void DetailedAnalysisView::syncStatus() {
    if (!status_) return;
    const QString status = studio_.status();
    status_->setText(
        status_->fontMetrics().elidedText(status, Qt::ElideRight, std::max(50, status_->width())));
    status_->setToolTip(status);
}

bool DetailedAnalysisView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == status_ && event->type() == QEvent::Resize) syncStatus();
    return QWidget::eventFilter(watched, event);
}

QWidget* DetailedAnalysisView::expandedCards(const DetailedAnalysis& report) {
    auto* holder = new QWidget(cardsHolder_->parentWidget());
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    const QFont caption = textFont(TextStyle::caption);
    const size_t channels = report.channels.size();

    column->addWidget(text(QString::fromStdString(report.name) +
                               QString::asprintf(" \u00B7 %lld Hz \u00B7 %lld frames \u00B7 start ",
                                                 (long long)report.rate, (long long)report.frames) +
                               timeText(report.offset),
                           caption, muted(), holder, true));

    const auto tiles = [&](QWidget* parent) {
        auto* grid = new QWidget(parent);
        grid->setLayout(new AdaptiveColumnGrid(190, 10));
        return grid;
    };
    QWidget* summary = tiles(holder);
    summary->layout()->addWidget(stat(QStringLiteral("Integrated"), integratedText(report), summary));
    summary->layout()->addWidget(stat(QStringLiteral("Correlation"),
                                      report.loudness.correlation
                                          ? QString::asprintf("%+.3f", *report.loudness.correlation)
                                          : QStringLiteral("N/A"),
                                      summary));
    summary->layout()->addWidget(stat(QStringLiteral("Duration"), durationText(report), summary));
    column->addWidget(summary);

    // The channel table.
    auto* table = new QWidget(holder);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(8);
    const QFont mono = monospacedDigitFont(11);
    const char* const heads[] = {"Channel", "Peak / RMS", "Crest / DC", "Clipping", "Peak at"};
    for (int c = 0; c < 5; ++c) {
        QLabel* head = text(QString::fromUtf8(heads[c]), mono, muted(), table);
        defined(head, heads[c]);
        grid->addWidget(head, 0, c);
    }
    for (size_t i = 0; i < channels; ++i) {
        const ChannelAnalysis& ch = report.channels[i];
        const int row = int(i) + 1;
        grid->addWidget(text(channelLabel(i, channels), mono, channelColour(i), table), row, 0);
        grid->addWidget(
            text(QString::asprintf("%.2f / %.2f dBFS", ch.peak, ch.rms), mono, textColor(), table), row, 1);
        grid->addWidget(
            text(QString::asprintf("%.2f dB / %.4f%%", ch.crest, ch.dc * 100), mono, textColor(), table), row,
            2);
        grid->addWidget(text(QString::asprintf("%lld samples \u00B7 longest %lld", (long long)ch.clipped,
                                               (long long)ch.longestClip),
                             mono, textColor(), table),
                        row, 3);
        grid->addWidget(text(timeText(ch.peakTime), mono, textColor(), table), row, 4);
    }
    grid->setColumnStretch(5, 1);
    column->addWidget(table);

    // Signal character.
    column->addWidget(headline(QStringLiteral("Signal character"), holder));
    for (size_t i = 0; i < report.character.size(); ++i) {
        const WaveCharacter& c = report.character[i];
        QVBoxLayout* inner = nullptr;
        QWidget* frame = card(holder, inner);
        inner->addWidget(
            text(QStringLiteral("Channel %1").arg(i + 1), textFont(TextStyle::headline), textColor(), frame));
        QWidget* nine = tiles(frame);
        const QString silence = QStringLiteral("N/A \u00B7 silence");
        const auto add = [&](const char* title, const QString& value) {
            nine->layout()->addWidget(stat(QString::fromUtf8(title), value, nine));
        };
        add("Headroom to 0 dBFS", QString::asprintf("%.2f dB", c.headroom));
        add("Positive / negative peak", QString::asprintf("%+.5f / %+.5f", c.positive, c.negative));
        add("Samples \u2265 full scale", QString::asprintf("%.4f%%", c.clippedPercent));
        add("Quiet blocks / longest run", QString::asprintf("%.3f / %.3f s", c.quietSeconds, c.longestQuiet));
        add("RMS spread \u00B7 P95\u2212P10", QString::asprintf("%.2f dB", c.rmsSpread));
        add("Spectral bandwidth", c.spectralValid ? QString::asprintf("%.1f Hz", c.bandwidth) : silence);
        add("95% energy rolloff", c.spectralValid ? QString::asprintf("%.1f Hz", c.rolloff) : silence);
        add("Spectral flatness \u00B7 0\u20131",
            c.spectralValid ? QString::asprintf("%.4f", c.flatness) : silence);
        add("Spectral entropy \u00B7 0\u20131",
            c.spectralValid ? QString::asprintf("%.4f", c.entropy) : silence);
        inner->addWidget(nine);
        inner->addWidget(text(QStringLiteral("Spectral energy distribution"), caption, muted(), frame));
        inner->addWidget(bandCells(c, frame, monospacedDigitFont(12)));
        column->addWidget(frame);
    }

    if (report.stereo) {
        const StereoCharacter& s = *report.stereo;
        QWidget* four = tiles(holder);
        four->layout()->addWidget(
            stat(QStringLiteral("Mid RMS"), QString::asprintf("%.2f dBFS", s.mid), four));
        four->layout()->addWidget(
            stat(QStringLiteral("Side RMS"), QString::asprintf("%.2f dBFS", s.side), four));
        four->layout()->addWidget(
            stat(QStringLiteral("Side energy"), QString::asprintf("%.1f%%", s.sidePercent), four));
        four->layout()->addWidget(
            stat(QStringLiteral("L\u2212R RMS balance"), QString::asprintf("%+.2f dB", s.balance), four));
        column->addWidget(four);
    }
    column->addWidget(
        text(QStringLiteral("Quiet duration: 50 ms RMS blocks below \u221260 dBFS. RMS spread uses active "
                            "blocks, and is not LU loudness range. Flatness approaches 0 for tones and 1 "
                            "for noise; entropy measures spectral concentration. Spectral descriptors use "
                            "sampled FFT windows and exclude DC; energy percentages are relative to "
                            "energy above 20 Hz. Stereo balance is positive towards Left."),
             caption, muted(), holder, true));

    // Frequency analysis.
    column->addWidget(headline(QStringLiteral("Frequency analysis"), holder));
    auto* spectrum = new SpectrumPlot(report, holder);
    spectrum->setFixedHeight(230);
    column->addWidget(spectrum);
    QWidget* peaks = tiles(holder);
    for (size_t i = 0; i < channels && i < report.dominant.size() && i < report.centroid.size(); ++i)
        peaks->layout()->addWidget(
            stat(spectralPeakTitle(i),
                 QString::asprintf("%.1f Hz \u00B7 centroid %.1f Hz", report.dominant[i], report.centroid[i]),
                 peaks));
    column->addWidget(peaks);
    column->addWidget(
        text(QStringLiteral("4096-point Hann FFT \u00B7 up to 256 evenly sampled windows \u00B7 averaged "
                            "channel power. Peaks have ") +
                 QString::asprintf("%.1f", report.binHz) +
                 QStringLiteral(" Hz bin resolution; short regions are zero-padded. This is a sampled "
                                "spectrum, not a continuous scan for every transient."),
             caption, muted(), holder, true));

    // Distribution and phase side by side.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(headline(QStringLiteral("Sample-level distribution"), holder));
    auto* histogram = new HistogramPlot(report.histogram, holder);
    histogram->setFixedHeight(130);
    left->addWidget(histogram);
    auto* ends = new QHBoxLayout;
    ends->addWidget(text(QStringLiteral("\u221296 dBFS"), caption, muted(), holder));
    ends->addStretch(1);
    ends->addWidget(text(QStringLiteral("0 dBFS"), caption, muted(), holder));
    left->addLayout(ends);
    pair->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(headline(QStringLiteral("Stereo phase scope"), holder));
    auto* phase = new PhasePlot(report.phase, holder);
    phase->setFixedSize(180, 130);
    right->addWidget(phase);
    right->addWidget(text(report.phase.empty() ? QStringLiteral("Requires stereo input")
                                               : QStringLiteral("Diagonal = correlated L/R"),
                          caption, muted(), holder));
    right->addStretch(1);
    pair->addLayout(right);
    column->addLayout(pair);

    for (size_t i = 0; i < channels; ++i) {
        QLabel* line = text(
            QString::asprintf("Channel %d \u00B7 %.2f%% of samples below \u221260 dBFS \u00B7 %.1f zero "
                              "crossings/s",
                              int(i + 1), report.channels[i].quietPercent, report.channels[i].crossingRate),
            caption, muted(), holder, true);
        definition(
            line, QStringLiteral("Quiet-sample percentage counts individual samples below \u221260 dBFS, not "
                                 "silent duration. Zero crossings per second counts sign changes: higher "
                                 "values often indicate higher-frequency or noisier content, but are not a "
                                 "reliable pitch estimate."));
        column->addWidget(line);
    }
    column->addWidget(
        text(QStringLiteral("Snapshot of the measured region. Clipping counts samples at or above \u00B11; "
                            "it does not prove the original recording clipped. Quiet-sample percentage "
                            "is not silence duration. LUFS is not certified; true-peak and "
                            "loudness-range measurements are not included."),
             caption, textColor(), holder, true));
    return holder;
}

QWidget* DetailedAnalysisView::compactCards(const DetailedAnalysis& report) {
    auto* scroll = new QScrollArea(cardsHolder_->parentWidget());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    const QFont caption = textFont(TextStyle::caption);
    const QFont boldCaption = systemFont(textSize(TextStyle::caption), QFont::Bold);
    const size_t channels = report.channels.size();
    const auto newColumn = [&](int width) {
        auto* holder = new QWidget(content);
        holder->setFixedWidth(width);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        column->setAlignment(Qt::AlignTop);
        row->addWidget(holder, 0, Qt::AlignTop);
        return column;
    };

    QVBoxLayout* frequency = newColumn(420);
    frequency->addWidget(text(QStringLiteral("FREQUENCY ANALYSIS"), boldCaption, textColor(), content));
    auto* spectrum = new SpectrumPlot(report, content);
    spectrum->setFixedHeight(190);
    frequency->addWidget(spectrum);
    for (size_t i = 0; i < channels && i < report.dominant.size() && i < report.centroid.size(); ++i)
        frequency->addWidget(text(QString::asprintf("Ch %d \u00B7 peak %.1f Hz \u00B7 centroid %.1f Hz",
                                                    int(i + 1), report.dominant[i], report.centroid[i]),
                                  caption, channelColour(i), content));
    frequency->addWidget(
        text(QStringLiteral("4096-point Hann FFT \u00B7 up to 256 sampled windows; not a continuous "
                            "transient scan."),
             caption, muted(), content, true));

    row->addWidget(divider(content, true));
    QVBoxLayout* levels = newColumn(310);
    auto* pair = new QHBoxLayout;
    pair->addWidget(stat(QStringLiteral("Integrated"), integratedText(report), content, 12));
    pair->addWidget(stat(QStringLiteral("Duration"), durationText(report), content, 12));
    levels->addLayout(pair);
    auto* histogram = new HistogramPlot(report.histogram, content);
    histogram->setFixedHeight(90);
    levels->addWidget(histogram);
    levels->addWidget(
        text(QStringLiteral("Sample distribution \u00B7 \u221296\u20260 dBFS"), caption, muted(), content));
    if (report.stereo)
        levels->addWidget(text(
            QString::asprintf("Mid %.2f \u00B7 side %.2f dBFS \u00B7 side %.1f%% \u00B7 balance %+.2f dB",
                              report.stereo->mid, report.stereo->side, report.stereo->sidePercent,
                              report.stereo->balance),
            caption, textColor(), content, true));
    auto* phase = new PhasePlot(report.phase, content);
    phase->setFixedHeight(85);
    levels->addWidget(phase);
    levels->addWidget(text(report.phase.empty() ? QStringLiteral("Phase scope requires stereo")
                                                : QStringLiteral("Diagonal = correlated L/R"),
                           caption, muted(), content));

    const QFont mono = monospacedDigitFont(10);
    for (size_t i = 0; i < channels; ++i) {
        QVBoxLayout* inner = nullptr;
        QWidget* frame = card(content, inner, 8, 3);
        frame->setFixedWidth(320);
        row->addWidget(frame, 0, Qt::AlignTop);
        const ChannelAnalysis& ch = report.channels[i];
        inner->addWidget(text(QStringLiteral("CHANNEL %1").arg(i + 1), boldCaption, channelColour(i), frame));
        const auto line = [&](const QString& value) {
            inner->addWidget(text(value, mono, textColor(), frame));
        };
        line(QString::asprintf("Peak %.2f \u00B7 RMS %.2f dBFS \u00B7 crest %.2f dB", ch.peak, ch.rms,
                               ch.crest));
        line(QString::asprintf("DC %.4f%% \u00B7 peak at ", ch.dc * 100) + timeText(ch.peakTime));
        line(QString::asprintf("Clipped samples %lld \u00B7 longest %lld", (long long)ch.clipped,
                               (long long)ch.longestClip));
        line(QString::asprintf("Quiet samples %.2f%% \u00B7 crossings %.1f/s", ch.quietPercent,
                               ch.crossingRate));
        if (i < report.character.size()) {
            const WaveCharacter& c = report.character[i];
            line(QString::asprintf("Headroom %.2f dB \u00B7 extrema %+.5f / %+.5f", c.headroom, c.positive,
                                   c.negative));
            line(QString::asprintf("Quiet blocks %.3f s \u00B7 longest %.3f s", c.quietSeconds,
                                   c.longestQuiet));
            line(QString::asprintf("RMS spread %.2f dB \u00B7 full scale %.4f%%", c.rmsSpread,
                                   c.clippedPercent));
            line(c.spectralValid
                     ? QString::asprintf("Bandwidth %.1f Hz \u00B7 rolloff %.1f Hz", c.bandwidth, c.rolloff)
                     : QStringLiteral("Spectrum: silence"));
            line(QString::asprintf("Flatness %.4f \u00B7 entropy %.4f", c.flatness, c.entropy));
            inner->addWidget(divider(frame));
            inner->addWidget(bandCells(c, frame, mono, false));
        }
    }
    row->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

} // namespace tq

#include "moc_DetailedAnalysisView.cpp"
