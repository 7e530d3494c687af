#include "main/loudness/views/LoudnessChangePlot.hpp"

#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/LoudnessProjection.hpp"
#include "main/loudness/LoudnessProjectionGain.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr double kPadding = 6;
constexpr double kRowGap = 3;
constexpr double kHeaderHeight = 12;
constexpr double kFooterHeight = 11;

const QString& headerTitle() {
    static const QString title = QStringLiteral("MOMENTARY LOUDNESS \u00b7 400 ms");
    return title;
}

const QString& headerRange() {
    static const QString range = QStringLiteral("\u221260\u20260 LUFS");
    return range;
}

QString proposalText(double gain) {
    return QString::asprintf("%+.1f dB proposed", gain);
}

QPolygonF polyline(const std::vector<std::pair<double, double>>& points, QSizeF size, double raise) {
    QPolygonF line;
    line.reserve(qsizetype(points.size()));
    for (const auto& [x, y] : points)
        line << QPointF(x * size.width(), LoudnessChangePlot::levelY(y + raise, size.height()));
    return line;
}

QPen linePen(const QColor& colour, double width, const QList<qreal>& dashes = {}) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
    return pen;
}

} // namespace

LoudnessChangePlot::LoudnessChangePlot(Studio& studio, PlaybackPosition& position, Current current,
                                       QWidget* parent)
    : PanelSurface(WorkbenchPalette::analysis(), nullptr, parent), studio_(&studio), position_(&position),
      current_(std::move(current)) {
    setAccessibleName(QStringLiteral("Loudness change plot"));
    setMinimumSize(300, 120);
    // The studio's changes and the play head's ticks are all that change the picture.
    connect(&studio, &Studio::changed, this, &LoudnessChangePlot::redraw);
    connect(&studio, &Studio::sessionsChanged, this, &LoudnessChangePlot::redraw);
    connect(&studio, &Studio::currentChanged, this, &LoudnessChangePlot::redraw);
    connect(&position, &PlaybackPosition::timeChanged, this,
            [this] { update(canvasRect().toAlignedRect()); });
}

void LoudnessChangePlot::redraw() {
    drawing_ = QImage();
    update();
}

void LoudnessChangePlot::resizeEvent(QResizeEvent* event) {
    drawing_ = QImage();
    PanelSurface::resizeEvent(event);
}

double LoudnessChangePlot::levelY(double lufs, double height) {
    const double c = (lufs + 60) / 60;
    if (c >= 1) return 0;
    return (1 - std::max(c, 0.0)) * height;
}

std::optional<double> LoudnessChangePlot::cursorX(double time, const std::optional<TimeRange>& reportRange,
                                                  double clipDuration, double width) {
    TimeRange range{0, clipDuration};
    if (reportRange) {
        if (!(reportRange->lower < reportRange->upper)) return std::nullopt;
        range = *reportRange;
    } else if (!(clipDuration > 0)) {
        return std::nullopt;
    }
    if (!(time >= range.lower && time <= range.upper)) return std::nullopt;
    return width * (time - range.lower) / (range.upper - range.lower);
}

std::vector<std::pair<double, double>> LoudnessChangePlot::pointsOf(const AudioReport& report) {
    if (report.momentaryPlot) return *report.momentaryPlot;
    return LoudnessProjection::points(report.momentary, 240);
}

bool LoudnessChangePlot::comparisonValid() const {
    return studio_ && current_() && studio_->loudnessComparisonRevision() == studio_->revision() &&
           studio_->loudnessBefore().has_value();
}

std::optional<double> LoudnessChangePlot::projectedGain() const {
    if (!studio_ || !current_()) return std::nullopt;
    const Studio& s = *studio_;
    return LoudnessProjection::gain(s.report(), s.loudnessMode().toStdString(), s.loudnessTarget(),
                                    s.peakCeiling(), s.limitPeaks(), s.removeDC(),
                                    s.protectLoudnessTruePeak());
}

QString LoudnessChangePlot::modeLabel() const {
    return comparisonValid() ? QStringLiteral("Before / measured after")
                             : QStringLiteral("Measured / gain-only projection");
}

QString LoudnessChangePlot::footerLeft() const {
    return comparisonValid() ? QStringLiteral("Orange: before \u00b7 teal: after")
                             : QStringLiteral("Teal: measured \u00b7 yellow dashed: projected / target");
}

QString LoudnessChangePlot::footerRight() const {
    if (studio_ && (studio_->limitPeaks() || studio_->removeDC() || studio_->protectLoudnessTruePeak()))
        return QStringLiteral("Apply and measure: protection / limiting / DC removal require rendering");
    return QStringLiteral("Play to follow the cursor \u00b7 live output history above");
}

int LoudnessChangePlot::headerLines() const {
    const QFontMetricsF bold(systemFont(9, QFont::Bold)), plain(systemFont(9));
    double need = bold.horizontalAdvance(headerTitle()) + 6 + plain.horizontalAdvance(headerRange()) + 6 +
                  0.8 * plain.horizontalAdvance(modeLabel());
    if (const std::optional<double> gain = projectedGain()) need += plain.horizontalAdvance(proposalText(*gain)) + 6;
    return need <= width() - 2 * kPadding ? 1 : 2;
}

int LoudnessChangePlot::footerLines() const {
    const QFontMetricsF metrics(systemFont(8));
    const double need = metrics.horizontalAdvance(footerLeft()) + 8 + 0.75 * metrics.horizontalAdvance(footerRight());
    return need <= width() - 2 * kPadding ? 1 : 2;
}

bool LoudnessChangePlot::showsCaption() const {
    return !studio_ || !current_() || !studio_->report() || studio_->report()->momentary.empty();
}

QRectF LoudnessChangePlot::canvasRect() const {
    const double top = kPadding + kHeaderHeight * headerLines() + kRowGap;
    const double bottom = height() - kPadding - kFooterHeight * footerLines() - kRowGap;
    return QRectF(kPadding, top, std::max(0.0, width() - 2 * kPadding), std::max(0.0, bottom - top));
}

void LoudnessChangePlot::paintCanvas(QPainter& painter, QSizeF size) const {
    painter.fillRect(QRectF(QPointF(0, 0), size), canvasColor());
    if (!studio_) return;
    const Studio& s = *studio_;
    const double w = size.width(), h = size.height();
    painter.setRenderHint(QPainter::Antialiasing, true);

    painter.setPen(linePen(withOpacity(Qt::white, 0.12), 1));
    for (double level : {-48.0, -36.0, -24.0, -12.0}) {
        const double y = levelY(level, h);
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    }
    const QColor yellow = systemColor(SystemColor::yellow);
    if (s.loudnessMode() == QLatin1String("LUFS")) {
        painter.setPen(linePen(yellow, 1, {4, 3}));
        const double y = levelY(s.loudnessTarget(), h);
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    }
    if (!current_() || !s.report()) return;

    const bool comparison = comparisonValid();
    if (comparison) {
        painter.setPen(linePen(systemColor(SystemColor::orange), 1.6));
        painter.drawPolyline(polyline(pointsOf(*s.loudnessBefore()), size, 0));
    }
    const auto measured = pointsOf(*s.report());
    painter.setPen(linePen(accent(), 1.6));
    painter.drawPolyline(polyline(measured, size, 0));
    if (!comparison) {
        if (const std::optional<double> gain = projectedGain()) {
            painter.setPen(linePen(yellow, 1.6, {4, 2}));
            painter.drawPolyline(polyline(measured, size, *gain));
        }
    }
}

void LoudnessChangePlot::paintCursor(QPainter& painter, QSizeF size) const {
    if (!studio_ || !position_ || !current_() || !studio_->report()) return;
    const Studio& s = *studio_;
    const std::optional<double> x =
        cursorX(position_->time(), s.reportRange(), s.clip().duration(), size.width());
    if (!x) return;
    painter.setPen(linePen(withOpacity(Qt::white, 0.75), 1));
    painter.drawLine(QPointF(*x, 0), QPointF(*x, size.height()));
}

void LoudnessChangePlot::paintEvent(QPaintEvent* event) {
    ++paintCount_;
    PanelSurface::paintEvent(event);
    QPainter painter(this);
    const double inner = width() - 2 * kPadding;

    // Header: title, range, then the mode label and the proposal at the right edge; on a narrow
    // plot the mode label takes a line of its own below, at the right.
    const QRectF header(kPadding, kPadding, inner, kHeaderHeight);
    const QFont bold = systemFont(9, QFont::Bold), plain = systemFont(9);
    const QString& title = headerTitle();
    const QString& range = headerRange();
    painter.setFont(bold);
    painter.setPen(textColor());
    const double titleWidth = QFontMetricsF(bold).horizontalAdvance(title);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(plain);
    painter.setPen(muted());
    const double rangeLeft = header.left() + titleWidth + 6;
    const double rangeWidth = QFontMetricsF(plain).horizontalAdvance(range);
    painter.drawText(QRectF(rangeLeft, header.top(), rangeWidth + 1, header.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, range);
    double right = header.right();
    if (const std::optional<double> gain = projectedGain()) {
        const QString proposed = proposalText(*gain);
        const double width = QFontMetricsF(plain).horizontalAdvance(proposed);
        painter.setPen(systemColor(SystemColor::yellow));
        painter.drawText(QRectF(right - width - 1, header.top(), width + 1, header.height()),
                         Qt::AlignRight | Qt::AlignVCenter, proposed);
        right -= width + 6;
    }
    const bool ownLine = headerLines() == 2;
    const double modeLeft = ownLine ? header.left() : rangeLeft + rangeWidth + 6;
    if (ownLine) right = header.right();
    if (right > modeLeft) {
        const QString mode = modeLabel();
        const QFont fitted = fittedFont(plain, mode, right - modeLeft, 0.8);
        const double top = ownLine ? header.bottom() : header.top();
        painter.setFont(fitted);
        painter.setPen(muted());
        painter.drawText(QRectF(modeLeft, top, right - modeLeft, header.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetricsF(fitted).elidedText(mode, Qt::ElideRight, right - modeLeft));
    }

    // The canvas, clipped to its rectangle, and the caption over it.
    const QRectF canvas = canvasRect();
    const double ratio = devicePixelRatioF();
    const QSize pixels = (canvas.size() * ratio).toSize();
    if (drawing_.size() != pixels && !pixels.isEmpty()) {
        drawing_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawing_.setDevicePixelRatio(ratio);
        QPainter offscreen(&drawing_);
        paintCanvas(offscreen, canvas.size());
    }
    painter.save();
    painter.setClipRect(canvas);
    painter.translate(canvas.topLeft());
    painter.drawImage(QPointF(0, 0), drawing_);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintCursor(painter, canvas.size());
    painter.restore();
    painter.setPen(lineColor());
    painter.drawRect(canvas.adjusted(0, 0, -1, -1));
    if (showsCaption()) {
        painter.setFont(systemFont(10));
        painter.setPen(muted());
        painter.drawText(canvas, Qt::AlignCenter,
                         QStringLiteral("Measure audio to show its loudness over time"));
    }

    // Footer: the left text first; the right one beside it, shrinking (then eliding) into what is
    // left, or, on a narrow plot, on a line of its own below.
    const int lines = footerLines();
    const QRectF footer(kPadding, height() - kPadding - kFooterHeight * lines, inner, kFooterHeight);
    const QFont small = systemFont(8);
    const QString left = footerLeft();
    const double leftWidth = QFontMetricsF(small).horizontalAdvance(left);
    painter.setFont(small);
    painter.setPen(muted());
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, left);
    const QString rightText = footerRight();
    const double room = lines == 1 ? footer.width() - leftWidth - 8 : footer.width();
    if (room > 0) {
        const QFont fitted = fittedFont(small, rightText, room, 0.75);
        const QRectF place = lines == 1 ? QRectF(footer.right() - room, footer.top(), room, footer.height())
                                        : footer.translated(0, kFooterHeight);
        painter.setFont(fitted);
        painter.drawText(place, (lines == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         QFontMetricsF(fitted).elidedText(rightText, Qt::ElideRight, room));
    }
}

} // namespace tq

#include "moc_LoudnessChangePlot.cpp"
