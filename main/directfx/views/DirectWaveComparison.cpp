#include "main/directfx/views/DirectWaveComparison.hpp"

#include "main/WaveView/AudioCanvas.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

DirectColumnMapping DirectColumnMapping::make(int64_t frames, const TimeRange& viewport, double width) {
    DirectColumnMapping m;
    const double n = double(frames);
    m.first = std::max<int64_t>(0, int64_t(std::isfinite(viewport.lower) ? viewport.lower * n : 0));
    m.end = std::min<int64_t>(frames, int64_t(std::isfinite(viewport.upper) ? viewport.upper * n : n));
    m.span = std::max<int64_t>(1, m.end - m.first);
    m.columns = std::max(1, int(std::isfinite(width) && width > 0 ? width : 0));
    return m;
}

FrameRange DirectColumnMapping::column(int i) const {
    return {first + span * i / columns, first + span * (i + 1) / columns};
}

void directWaveColumns(const AudioClip& clip, const DirectPeakEnvelope* peaks, const TimeRange& viewport,
                       double width, DirectWaveColumns& out) {
    const int64_t n = clip.frames();
    const DirectColumnMapping m = DirectColumnMapping::make(n, viewport, width);
    out.channels = int(clip.channelCount());
    out.columns = m.columns;
    out.low.assign(size_t(out.channels) * size_t(m.columns), 0.0f);
    out.high.assign(out.low.size(), 0.0f);
    for (int c = 0; c < out.channels; ++c) {
        const Samples& samples = clip.channel(size_t(c));
        const int64_t length = int64_t(samples.size());
        const bool summarised = peaks && size_t(c) < peaks->low.size();
        float* low = out.low.data() + size_t(c) * size_t(m.columns);
        float* high = out.high.data() + size_t(c) * size_t(m.columns);
        for (int i = 0; i < m.columns; ++i) {
            const FrameRange range = m.column(i);
            if (range.start >= length) continue;
            const int64_t end = std::min(std::max(range.end, range.start + 1), m.end);
            if (end - range.start <= 512) {
                float lo = 0, hi = 0;
                for (int64_t f = range.start; f < end && f < length; ++f) {
                    lo = std::min(lo, samples[size_t(f)]);
                    hi = std::max(hi, samples[size_t(f)]);
                }
                low[i] = lo;
                high[i] = hi;
            } else if (summarised && range.start < peaks->frames) {
                const auto [lo, hi] = peaks->bounds(c, range.start, end);
                low[i] = lo;
                high[i] = hi;
            }
        }
    }
}

// --- One overview ----------------------------------------------------------------------------

DirectWaveOverview::DirectWaveOverview(QString label, QColor colour, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), colour_(colour) {
    setAccessibleName(label_);
    setMinimumHeight(labelHeight + 8);
}

void DirectWaveOverview::setSource(std::function<Source()> source) {
    source_ = std::move(source);
    update();
}

QRect DirectWaveOverview::canvasRect() const {
    return QRect(0, labelHeight, width(), std::max(0, height() - labelHeight));
}

void DirectWaveOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(systemFont(8, QFont::Bold));
    painter.setPen(colour_);
    painter.drawText(QRectF(0, 0, width(), labelHeight), Qt::AlignLeft | Qt::AlignVCenter, label_);
    // The canvas is transparent: the dock's own surface shows behind the wave.
    const QRect canvas = canvasRect();
    const Source source = source_ ? source_() : Source{};
    if (!source.clip || source.clip->channelCount() == 0) return;
    painter.setClipRect(canvas);
    painter.translate(canvas.topLeft());
    directWaveColumns(*source.clip, source.peaks, source.viewport, canvas.width(), columns_);
    const double lane = double(canvas.height()) / columns_.channels;
    painter.setPen(QPen(colour_, 1));
    for (int c = 0; c < columns_.channels; ++c) {
        const double centre = (c + 0.5) * lane;
        QPainterPath path;
        for (int i = 0; i < columns_.columns; ++i) {
            path.moveTo(i, centre - columns_.highAt(c, i) * lane * 0.45);
            path.lineTo(i, centre - columns_.lowAt(c, i) * lane * 0.45);
        }
        painter.drawPath(path);
    }
}

// --- Comparison ------------------------------------------------------------------------------

DirectWaveComparison::DirectWaveComparison(Studio& studio, DirectEffectsModel& model, QWidget* parent)
    : QWidget(parent), studio_(&studio), model_(model) {
    setAccessibleName(QStringLiteral("Before/after comparison"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    pair_ = new QWidget(this);
    auto* column = new QVBoxLayout(pair_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    before_ = new DirectWaveOverview(
        QStringLiteral("BEFORE • common ±1 scale • peak-preserving overview • selected zoom range"),
        systemColor(SystemColor::mint), pair_);
    after_ = new DirectWaveOverview(
        QStringLiteral("AFTER • common ±1 scale • peak-preserving overview • selected zoom range"),
        systemColor(SystemColor::orange), pair_);
    auto* divider = new QWidget(pair_);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette look = divider->palette();
    look.setColor(QPalette::Window, lineColor());
    divider->setPalette(look);
    const auto source = [this](bool after) {
        return [this, after]() -> DirectWaveOverview::Source {
            if (!comparing()) return {};
            const auto& peaks = after ? model_.afterPeaks() : model_.beforePeaks();
            return {after ? &*model_.output() : &*model_.input(), peaks ? &*peaks : nullptr,
                    studio_->viewport()};
        };
    };
    before_->setSource(source(false));
    after_->setSource(source(true));
    column->addWidget(before_, 1);
    column->addWidget(divider);
    column->addWidget(after_, 1);
    stack_->addWidget(pair_);

    for (auto signal : {&Studio::viewportChanged, &Studio::revisionChanged, &Studio::currentChanged,
                        &Studio::sessionsChanged})
        connect(&studio, signal, this, &DirectWaveComparison::sync);
    for (auto signal : {&DirectEffectsModel::outputChanged, &DirectEffectsModel::splitChanged,
                        &DirectEffectsModel::sourceIDChanged, &DirectEffectsModel::workingChanged,
                        &DirectEffectsModel::messageChanged})
        connect(&model, signal, this, &DirectWaveComparison::sync);
    sync();
}

bool DirectWaveComparison::comparing() const {
    return studio_ && model_.split() && model_.valid(*studio_) && model_.input() && model_.output();
}

DirectWaveComparison::~DirectWaveComparison() = default;

void DirectWaveComparison::sync() {
    if (comparing()) {
        stack_->setCurrentWidget(pair_);
        before_->update();
        after_->update();
        return;
    }
    // The ordinary waveform, made when first needed.
    if (!fallback_ && studio_) {
        fallback_ = new AudioCanvas(studio_.data(), false, this);
        stack_->addWidget(fallback_);
    }
    if (fallback_) stack_->setCurrentWidget(fallback_);
}

} // namespace tq

#include "moc_DirectWaveComparison.cpp"
