// The canvas itself: model, cursor, context menu, the cache key and the cached image.
#include "main/WaveView/WaveNSView.hpp"

#include "main/WaveView/WaveColours.hpp"
#include "main/WaveView/WaveformTrace.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace tq {

namespace {

QString numberKey(double value) {
    return QString::number(value, 'g', 17);
}

QString spatialName(const std::optional<SpatialFormat>& format) {
    switch (format.value_or(SpatialFormat::discrete)) {
    case SpatialFormat::discrete:
        return QStringLiteral("discrete");
    case SpatialFormat::fuma:
        return QStringLiteral("fuma");
    case SpatialFormat::sn3d:
        return QStringLiteral("sn3d");
    case SpatialFormat::n3d:
        return QStringLiteral("n3d");
    }
    return QStringLiteral("discrete");
}

QString gridKey(const MusicalGrid& grid) {
    return QStringLiteral("MusicalGrid(bpm: %1, beats: %2, denominator: %3, division: %4, origin: %5, "
                          "enabled: %6, snap: %7, swing: %8)")
        .arg(numberKey(grid.bpm))
        .arg(grid.beats)
        .arg(grid.denominator)
        .arg(grid.division)
        .arg(numberKey(grid.origin))
        .arg(grid.enabled ? "true" : "false")
        .arg(grid.snap ? "true" : "false")
        .arg(numberKey(grid.swing));
}

// The columns of "Rectified" and of the RMS columns: one per whole point of the plot.
struct ColumnRange {
    int64_t start, end;
};
ColumnRange columnRange(int64_t k, int64_t columns, int64_t count, const TimeRange& viewport) {
    const double start = viewport.lower * double(count);
    const double span = (viewport.upper - viewport.lower) * double(count);
    const int64_t from = std::clamp<int64_t>(int64_t(double(k) / double(columns) * span + start), 0,
                                             std::max<int64_t>(count - 1, 0));
    const int64_t to =
        std::min(std::max(int64_t(double(k + 1) / double(columns) * span + start), from + 1), count);
    return {from, to};
}

} // namespace

WaveNSView::WaveNSView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    peakObserver_ = connect(&WaveIndexStore::shared(), &WaveIndexStore::peaksReady, this, [this] {
        key_.clear();
        update();
    });
    installCursor();
    // Read as the picture of the document it is, with the selection as its value; its editing is
    // done through the menus and keys, which assistive technology reaches on their own.
    AccessibleControl control;
    control.role = QAccessible::Canvas;
    control.name = [this] {
        return overview_ ? QStringLiteral("Waveform overview") : QStringLiteral("Waveform");
    };
    control.value = [this] {
        const Studio* s = studio();
        if (!s || !s->selection()) return QStringLiteral("No selection");
        return QStringLiteral("Selection %1 to %2")
            .arg(QString::fromStdString(AudioClip::timeString(s->selection()->lower)),
                 QString::fromStdString(AudioClip::timeString(s->selection()->upper)));
    };
    describeAccessible(this, std::move(control));
}

WaveNSView::~WaveNSView() {
    disconnect(peakObserver_);
}

void WaveNSView::setStudio(Studio* studio) {
    if (studio == studio_) return;
    disconnect(playbackSubscription_);
    studio_ = studio;
    if (studio)
        playbackSubscription_ =
            connect(&studio->playbackPosition(), &PlaybackPosition::timeChanged, this, [this] { update(); });
    key_.clear();
    refresh();
}

void WaveNSView::setOverview(bool overview) {
    if (overview == overview_) return;
    overview_ = overview;
    installCursor();
    update();
}

void WaveNSView::refresh() {
    update();
    const std::optional<EditorTool> tool =
        studio_ ? std::optional<EditorTool>(studio_->editorTool()) : std::nullopt;
    if (tool != cursorTool_) {
        cursorTool_ = tool;
        installCursor();
    }
}

void WaveNSView::installCursor() {
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (overview_)
        shape = Qt::PointingHandCursor;
    else if (cursorTool_ == EditorTool::hand)
        shape = Qt::OpenHandCursor;
    else if (cursorTool_ == EditorTool::envelope || cursorTool_ == EditorTool::spectral)
        shape = Qt::CrossCursor;
    setCursor(shape);
}

WaveGeometry WaveNSView::waveGeometry() const {
    if (!studio_) return WaveGeometry::make(width(), height(), WaveMode::waveform, overview_, {}, {0, 1}, 1);
    return WaveGeometry::make(width(), height(), studio_->mode(), overview_, studio_->clip(),
                              studio_->viewport(), studio_->verticalZoom());
}

Studio* WaveNSView::studio() const {
    return studio_;
}

double WaveNSView::plotWidth() const {
    return waveGeometry().plotWidth();
}

double WaveNSView::timeAt(double x) const {
    return waveGeometry().timeAt(x);
}

QMenu* WaveNSView::menu() {
    if (overview_ || !studio_ || studio_->busy()) return nullptr;
    const bool selection = studio_->selection().has_value();
    const bool canEdit = studio_->canEdit();
    const struct {
        const char* title;
        const char* action;
        bool enabled;
    } items[] = {
        {"Pointer tool (V / Esc)", "pointerTool", true},
        {"Envelope Pen (P)", "penTool", true},
        {"Hand tool (H)", "handTool", true},
        {"Crop to selection", "crop", selection && canEdit && !studio_->selectedChannel()},
        {"Snap selection to zero crossings", "snap", true},
        {"Fade in", "fadeIn", canEdit},
        {"Fade out", "fadeOut", canEdit},
        {"Copy selection", "copyAudio", true},
        {"Copy selected channel / region to new", "copyNew", true},
        {"Cut selection", "cutAudio", canEdit && selection},
        {"Zoom to selection", "zoomSelection", selection},
        {"Audio laboratory\u2026", "laboratory", true},
        {"Floating effects\u2026", "floatingEffects", true},
        {"Batch metadata\u2026", "metadata", true},
    };
    auto* menu = new QMenu(this);
    for (const auto& item : items) {
        // The editing commands find their item by the action's name.
        QAction* action = menu->addAction(QString::fromUtf8(item.title));
        action->setObjectName(QLatin1String(item.action));
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, [this, slot = QByteArray(item.action)] {
            QMetaObject::invokeMethod(this, slot.constData());
        });
    }
    return menu;
}

void WaveNSView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* shown = menu();
    if (!shown) return;
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(event->globalPos());
}

QString WaveNSView::imageKey() const {
    const Studio& s = *studio_;
    const TimeRange viewport = overview_ ? TimeRange{0, 1} : s.viewport();
    const QStringList parts = {
        QString::number(s.revision()),
        s.mode(),
        numberKey(viewport.lower),
        numberKey(viewport.upper),
        numberKey(overview_ ? 1 : s.verticalZoom()),
        QString::number(s.selectedChannel().value_or(-1)),
        spatialName(s.active().spatialFormat),
        QString::number(width()) + QLatin1Char('x') + QString::number(height()),
        overview_ ? QStringLiteral("true") : QStringLiteral("false"),
        s.waveformColor().name(QColor::HexArgb),
        numberKey(s.gridContrast()),
        gridKey(s.musicGrid()),
        // Beyond the model's revision: the image is drawn at the screen's pixel ratio, and the
        // audio on screen changes without a new revision (A/B compare, the rack preview), as does
        // the spectral picture when its analysis ends.
        numberKey(devicePixelRatioF()),
        WaveIndexStore::key(s.clip().channels) + QLatin1Char('@') + numberKey(s.clip().rate),
        QString::number(s.spectralImage().cacheKey()),
    };
    return parts.join(QLatin1Char('-'));
}

void WaveNSView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!studio_) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    const QString key = imageKey();
    if (key != key_ || cached_.isNull()) {
        key_ = key;
        render();
    }
    if (!cached_.isNull()) painter.drawImage(QPointF(0, 0), cached_);
    painter.setRenderHint(QPainter::Antialiasing);
    const WaveGeometry g = waveGeometry();
    if (overview_)
        paintOverview(painter, g);
    else
        paintOverlays(painter, g);
}

void WaveNSView::render() {
    if (!studio_) return;
    const WaveGeometry g = waveGeometry();
    if (g.plotWidth() <= 0 || g.height <= 0 || g.width <= 0) return;
    ++renders_;
    const AudioClip clip = studio_->clip();
    QPointer<WaveNSView> self(this);
    const std::optional<PeakIndexes> indexes = WaveIndexStore::shared().request(clip.channels, [self] {
        if (!self) return;
        self->key_.clear();
        self->update();
    });
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(int(std::ceil(g.width * ratio)), int(std::ceil(g.height * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintImage(painter, g, clip, indexes ? &*indexes : nullptr);
    painter.end();
    cached_ = std::move(image);
}

void WaveNSView::paintImage(QPainter& p, const WaveGeometry& g, const AudioClip& clip,
                            const PeakIndexes* indexes) {
    const Studio& s = *studio_;
    const double H = g.height, W = g.plotWidth();
    waveformGeometry_.clear();
    p.fillRect(QRectF(0, 0, g.width, H), QColor::fromRgbF(0.105f, 0.12f, 0.14f));

    const QImage& picture = s.spectralImage();
    if ((g.hybrid() || g.spectral()) && !picture.isNull()) {
        const QRectF source(picture.width() * g.viewport.lower, 0,
                            picture.width() * (g.viewport.upper - g.viewport.lower), picture.height());
        p.drawImage(g.hybrid() ? QRectF(0, H / 2, W, H / 2) : QRectF(0, 0, W, H), picture, source);
    }

    if (!g.overview) {
        const MusicalGrid grid = s.musicGrid();
        if (s.active().music && grid.enabled) {
            const double from = g.viewport.lower * g.duration(), to = g.viewport.upper * g.duration();
            for (const GridTick& tick : grid.ticks(from, to, W)) {
                const double x = (tick.time - from) / (to - from) * W;
                p.setPen(QPen(withOpacity(accent(), tick.major ? 0.6 : 0.25), tick.major ? 1 : 0.5));
                p.drawLine(QPointF(x, 0), QPointF(x, H));
            }
        } else {
            for (int i = 1; i <= 11; ++i) {
                const bool odd = i % 2 == 1;
                p.setPen(QPen(calibratedWhite(std::min((odd ? 0.32 : 0.43) * s.gridContrast(), 0.65)),
                              odd ? 0.5 : 0.8));
                p.drawLine(QPointF(i * W / 12, 0), QPointF(i * W / 12, H));
            }
        }
    }

    if (g.spectral()) return;
    if (!indexes) {
        p.setPen(lightGray());
        p.setFont(systemFont(12));
        p.drawText(QRectF(16, 24, std::max(W - 16, 1.0), 40), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Preparing waveform\u2026"));
        return;
    }

    const std::optional<int> selected = s.selectedChannel();
    for (int c = 0; c < g.channels; ++c) {
        const Samples& samples = clip.channel(size_t(c));
        const WavePeakIndex* index = size_t(c) < indexes->size() ? (*indexes)[size_t(c)].get() : nullptr;
        const QRectF lane = g.lane(c);
        const double top = lane.top(), laneHeight = lane.height(), mid = g.mid(c), scale = g.amplitude();
        p.save();
        p.setClipRect(lane);

        if (!g.overview) {
            QPainterPath guides;
            for (double f : {0.25, 0.75}) {
                guides.moveTo(0, top + f * laneHeight);
                guides.lineTo(W, top + f * laneHeight);
            }
            p.strokePath(guides, QPen(calibratedWhite(std::min(0.33 * s.gridContrast(), 0.65)), 0.6));
            p.setPen(QPen(calibratedWhite(0.46), 1));
            p.drawLine(QPointF(0, top), QPointF(W, top));
        }
        QPainterPath centre;
        centre.moveTo(0, mid);
        centre.lineTo(W, mid);
        p.strokePath(centre, QPen(calibratedWhite(0.55), 1));

        const bool emphasised = !selected || *selected == c;
        const double waveOpacity = g.overview ? 0.6 : emphasised ? 1.0 : 0.28;
        const double dotOpacity = g.overview || emphasised ? 1.0 : 0.28;
        const double rmsOpacity = g.overview || emphasised ? 0.85 : 0.25;
        const QColor colour = s.waveformColor();
        const int64_t count = int64_t(samples.size());
        const int64_t columns = std::max<int64_t>(int64_t(W), 1);

        WaveTrace trace;
        if (g.rectified()) {
            // An empty channel has no peak to clamp to: its lane keeps no path.
            for (int64_t k = 0; count > 0 && index && k < columns; ++k) {
                const ColumnRange r = columnRange(k, columns, count, g.viewport);
                const WavePeakStatistics column = index->statistics(samples, r.start, r.end);
                const double peak =
                    std::max(std::abs(double(column.minimum)), std::abs(double(column.maximum)));
                if (k == 0)
                    trace.path.moveTo(0, mid - peak * scale);
                else
                    trace.path.lineTo(double(k), mid - peak * scale);
            }
        } else {
            trace = waveformTrace(samples, g.viewport, W, mid, scale, index);
        }
        p.strokePath(trace.path, tracePen(withOpacity(colour, waveOpacity), p.device()->devicePixelRatioF()));
        p.fillPath(trace.dots, withOpacity(colour, dotOpacity));
        waveformGeometry_.push_back({c, trace.path, trace.dots, lane, mid});

        if (g.mode == WaveMode::peakRMS) {
            QPainterPath rms;
            for (int64_t k = 0; count > 0 && index && k < columns; ++k) {
                const ColumnRange r = columnRange(k, columns, count, g.viewport);
                const double level = index->statistics(samples, r.start, r.end).rms;
                rms.moveTo(double(k), mid - level * scale);
                rms.lineTo(double(k), mid + level * scale);
            }
            p.strokePath(rms, tracePen(withOpacity(systemColor(SystemColor::orange), rmsOpacity),
                                       p.device()->devicePixelRatioF()));
            waveformGeometry_.push_back({c, rms, QPainterPath(), lane, mid});
        }

        if (!g.overview) {
            p.strokePath(centre, dashedPen(withOpacity(calibratedWhite(0.72), 0.75), 0.7, 4, 4));
            const bool isSelected = selected && *selected == c;
            const QRectF label = g.channelLabel(c);
            QPainterPath box;
            box.addRoundedRect(label, 3, 3);
            p.fillPath(box, calibratedWhite(isSelected ? 0.3 : 0.16));
            p.setPen(isSelected ? QColor(Qt::white) : lightGray());
            p.setFont(monospacedFont(9, QFont::Medium));
            p.drawText(QRectF(label.left() + 4, label.top() + 2, 76, 14), Qt::AlignLeft | Qt::AlignTop,
                       s.channelName(c));
        }
        p.restore();
    }
}

} // namespace tq

#include "moc_WaveNSView.cpp"
