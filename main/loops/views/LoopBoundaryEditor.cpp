#include "main/loops/views/LoopBoundaryEditor.hpp"

#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/views/LoopEditorGeometry.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

using loopgeometry::margin;

// One grab area of the editor: it reports every press and move, in the editor's coordinates.
class DragArea : public QWidget {
  public:
    using Change = std::function<void(QPointF)>;
    DragArea(QWidget* editor, Change change) : QWidget(editor), change_(std::move(change)) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::SizeHorCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        report(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) report(event);
    }

  private:
    void report(QMouseEvent* event) {
        change_(mapToParent(event->position()));
        event->accept();
    }
    Change change_;
};

// A boundary handle: its name on top, a 2-point line down the column and a capsule at the bottom,
// all in the handle's colour; the whole 38-point column grabs it.
class BoundaryHandle : public DragArea {
  public:
    static constexpr int columnWidth = 38;
    BoundaryHandle(QWidget* editor, const QString& name, QColor colour, Change change)
        : DragArea(editor, std::move(change)), name_(name), colour_(colour) {
        setAccessibleName(QStringLiteral("Loop ") + name.toLower() + QStringLiteral(" handle"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = systemFont(8, QFont::Bold);
        const QFontMetricsF metrics(font);
        const double label = std::ceil(metrics.height());
        const double w = width(), h = height();
        painter.setFont(font);
        painter.setPen(colour_);
        painter.drawText(QRectF(0, 0, w, label), Qt::AlignHCenter | Qt::AlignTop, name_);
        const double capsule = std::min(22.0, std::max(0.0, h - label));
        painter.fillRect(QRectF(w / 2 - 1, label, 2, std::max(0.0, h - label - capsule)), colour_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawRoundedRect(QRectF(w / 2 - 6, h - capsule, 12, capsule), 6, 6);
    }

  private:
    QString name_;
    QColor colour_;
};

// The crossfade diamond: "diamond.fill" in purple on the canvas at 80 %, 24 × 24.
class DiamondHandle : public DragArea {
  public:
    DiamondHandle(QWidget* editor, Change change) : DragArea(editor, std::move(change)) {
        setFixedSize(24, 24);
        setAccessibleName(QStringLiteral("Loop crossfade handle"));
        definition(this, QStringLiteral("Drag to change crossfade length"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), withOpacity(canvasColor(), 0.8));
        SymbolTable::paint(painter, QRectF(rect()), QStringLiteral("diamond.fill"),
                           systemColor(SystemColor::purple));
    }
};

} // namespace

LoopBoundaryEditor::LoopBoundaryEditor(LoopBuilderState& state, QWidget* parent)
    : QWidget(parent), state_(&state) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(60);
    const auto axis = [this] {
        const LoopBuilderState& s = *state_;
        return loopgeometry::TimeAxis(s.viewStart(), s.viewEnd(), s.source().rate, width());
    };
    start_ = new BoundaryHandle(this, QStringLiteral("START"), accent(), [this, axis](QPointF at) {
        if (state_) state_->dragStart(axis().time(at.x()));
    });
    end_ = new BoundaryHandle(this, QStringLiteral("END"), systemColor(SystemColor::orange),
                              [this, axis](QPointF at) {
                                  if (state_) state_->dragEnd(axis().time(at.x()));
                              });
    diamond_ = new DiamondHandle(this, [this, axis](QPointF at) {
        if (state_) state_->dragFade(state_->recipe().end - axis().time(at.x()));
    });
    const auto changed = [this] {
        place();
        update();
    };
    connect(&state, &LoopBuilderState::recipeChanged, this, changed);
    connect(&state, &LoopBuilderState::viewStartChanged, this, changed);
    connect(&state, &LoopBuilderState::viewEndChanged, this, changed);
    place();
}

void LoopBoundaryEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void LoopBoundaryEditor::place() {
    if (!state_) return;
    const LoopBuilderState& s = *state_;
    const double w = width(), h = height();
    const loopgeometry::TimeAxis axis(s.viewStart(), s.viewEnd(), s.source().rate, w);
    const int column = BoundaryHandle::columnWidth;
    const int handleHeight = std::max(0, int(std::lround(h - 18)));
    const auto placeColumn = [&](QWidget* handle, double x) {
        // Off-screen positions are kept within int range; the editor clips the rest.
        const double left = std::clamp(x - column / 2.0, -1e6, 1e6);
        handle->setGeometry(int(std::lround(left)), 0, column, handleHeight);
    };
    placeColumn(start_, axis.x(s.recipe().start));
    placeColumn(end_, axis.x(s.recipe().end));
    const double fade = loopgeometry::shownFade(s.recipe().crossfadeMS, s.maxFade());
    const double xFade = axis.x(s.recipe().end - fade);
    const bool shown = loopgeometry::diamondShown(xFade, w);
    if (shown) diamond_->move(int(std::lround(xFade - 12)), 38 - 12);
    diamond_->setVisible(shown);
    diamond_->raise();
}

void LoopBoundaryEditor::paintEvent(QPaintEvent*) {
    if (!state_) return;
    const LoopBuilderState& s = *state_;
    QPainter painter(this);
    const double w = width(), h = height();
    // The rounded background; everything drawn on it keeps 18 points from the sides and 24 from
    // the top, clear of the corners, so a rectangular clip serves (a path clip costs every line).
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, canvasColor());
    painter.setClipRect(rect());

    const loopgeometry::TimeAxis axis(s.viewStart(), s.viewEnd(), s.source().rate, w);
    const double xStart = axis.x(s.recipe().start), xEnd = axis.x(s.recipe().end);
    const double fade = loopgeometry::shownFade(s.recipe().crossfadeMS, s.maxFade());
    const double fadeWidth = fade / axis.span * axis.plot;
    const double bandHeight = h - 42;

    painter.setRenderHint(QPainter::Antialiasing, false);
    const double lo = std::max(xStart, margin), hi = std::min(xEnd, w - margin);
    painter.fillRect(QRectF(lo, 24, std::max(0.0, hi - lo), bandHeight), withOpacity(accent(), 0.12));
    const QColor purple = systemColor(SystemColor::purple);
    for (double x0 : {xStart, xEnd - fadeWidth}) {
        const double zoneLo = std::max(x0, margin), zoneHi = std::min(x0 + fadeWidth, w - margin);
        if (zoneHi > zoneLo)
            painter.fillRect(QRectF(zoneLo, 24, zoneHi - zoneLo, bandHeight), withOpacity(purple, 0.22));
    }

    const auto& peaks = s.waveform();
    if (!peaks.empty()) {
        const double row = (h - 48) / double(peaks.size());
        const int columns = std::max(1, int(std::floor(axis.plot)));
        const std::int64_t frames = s.source().frames();
        std::vector<QLineF> lines;
        lines.reserve(std::size_t(columns));
        for (std::size_t c = 0; c < peaks.size(); ++c) {
            const std::vector<float>& channel = peaks[c];
            const double centre = (double(c) + 0.5) * row + 30;
            lines.clear();
            for (int i = 0; i < columns; ++i) {
                const auto index = loopgeometry::peakIndex(i, axis, frames, s.source().rate, channel.size());
                if (!index) break;
                const double a = std::min(double(channel[*index]), 1.0) * row * 0.44;
                lines.emplace_back(margin + i, centre - a, margin + i, centre + a);
            }
            // A cosmetic pen: one-pixel lines without the stroker.
            QPen pen(withOpacity(loopgeometry::channelColor(c), 0.8), 1);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.drawLines(lines.data(), int(lines.size()));
        }
    }

    painter.setRenderHint(QPainter::Antialiasing);
    const QFont ruler = monospacedDigitFont(9);
    painter.setFont(ruler);
    painter.setPen(muted());
    const QFontMetricsF metrics(ruler);
    for (int k = 0; k <= 4; ++k) {
        const QString text = QString::asprintf("%.3f s", s.viewStart() + k * axis.span * 0.25);
        const double x = margin + axis.plot * k * 0.25;
        const double textWidth = metrics.horizontalAdvance(text);
        const double left = k == 0 ? x : k == 4 ? x - textWidth : x - textWidth / 2;
        // The anchor is the text's centre line at H − 7.
        painter.drawText(QPointF(left, h - 7 + (metrics.ascent() - metrics.descent()) / 2), text);
    }
}

} // namespace tq

#include "moc_LoopBoundaryEditor.cpp"
