#include "main/restoration/views/RepairPlots.hpp"

#include "live/TonquillLive.h"
#include "main/restoration/RepairPreview.hpp"
#include "main/restoration/views/RepairGeometry.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

QLabel* text(const QString& value, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(value, parent);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

QColor orange() {
    return systemColor(SystemColor::orange);
}

// A canvas that hands its painting to a function of its owner.
class PaintedCanvas : public QWidget {
  public:
    using Paint = std::function<void(QPainter&, double, double)>;
    PaintedCanvas(Paint paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paint_(painter, width(), height());
    }

  private:
    Paint paint_;
};

} // namespace

class RepairGraphCanvas : public QWidget {
  public:
    RepairGraphCanvas(RepairAudioGraph* owner, double height) : QWidget(owner), owner_(owner) {
        setFixedHeight(int(std::lround(height)));
        setMinimumWidth(20);
        setAccessibleName(QStringLiteral("Before and after waveform"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        painter.fillRect(rect(), canvasColor());
        painter.translate(8, 8);
        owner_->paintWaveform(painter, std::max(width() - 16, 0), std::max(height() - 16, 0));
    }

  private:
    RepairAudioGraph* owner_;
};

RepairAudioGraph::RepairAudioGraph(RepairPreview& preview, Studio& studio, double height, QWidget* parent)
    : QWidget(parent), preview_(&preview), studio_(&studio) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    canvas_ = new RepairGraphCanvas(this, height);
    column->addWidget(canvas_);
    caption_ = text(QString(), systemFont(9), muted(), this);
    caption_->setWordWrap(true);
    column->addWidget(caption_);
    for (auto signal : {&RepairPreview::audioChanged, &RepairPreview::messageChanged,
                        &RepairPreview::enabledChanged, &RepairPreview::readyChanged})
        connect(&preview, signal, this, &RepairAudioGraph::refresh);
    connect(&studio, &Studio::selectionChanged, this, &RepairAudioGraph::refresh);
    connect(&studio, &Studio::playingChanged, this, &RepairAudioGraph::refresh);
    // Only the graph follows the play head, and only while the document plays.
    connect(&studio.playbackPosition(), &PlaybackPosition::timeChanged, this, [this] {
        if (studio_ && studio_->playing()) canvas_->update();
    });
    refreshCaption();
}

QWidget* RepairAudioGraph::canvas() const {
    return canvas_;
}

void RepairAudioGraph::refresh() {
    refreshCaption();
    canvas_->update();
}

void RepairAudioGraph::refreshCaption() {
    const bool playing = studio_ && studio_->playing();
    const int channels = preview_ && preview_->audio() ? int(preview_->audio()->input().channels.size()) : 0;
    const QString caption = repairGraphCaption(playing, channels);
    if (caption_->text() != caption) caption_->setText(caption);
}

void RepairAudioGraph::paintWaveform(QPainter& painter, double W, double H) const {
    afterReads_ = 0;
    if (!preview_ || !studio_ || !preview_->audio()) return;
    const RepairAudio& audio = *preview_->audio();
    const AudioClip& input = audio.input();
    if (input.channels.empty() || input.frames() <= 1) return;
    const double rate = input.rate;
    const long long n = input.frames();
    const GraphWindow window =
        repairGraphWindow(studio_->selection(), double(n), rate, studio_->playing(), studio_->playhead());
    const GraphFrames frames = repairGraphFrames(window, rate, n);
    const int columns = repairGraphColumns(W);
    const int lanes = std::min<int>(int(input.channels.size()), 2);
    const double h = H / lanes;
    const double* words = preview_->values().data();
    // The strokes go into one layer of whole pixels, written directly: thousands of one-pixel
    // strokes through the painter cost several times the reads they show.
    const int layerWidth = std::max(int(std::ceil(W)), 1), layerHeight = std::max(int(std::ceil(H)), 1);
    QImage layer(layerWidth, layerHeight, QImage::Format_ARGB32_Premultiplied);
    // Cleared by hand: the image's own fill hands a picture this size to worker threads.
    for (int y = 0; y < layerHeight; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(layer.scanLine(y)), layerWidth, QRgb(0));
    const QRgb beforePixel = qPremultiply(withOpacity(orange(), 0.65).rgba());
    const QRgb afterPixel = accent().rgba();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int lane = 0; lane < lanes; ++lane) {
        // The grid rows, in the same layer under the strokes.
        for (double v : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
            const int y = int(std::floor(repairLaneY(v, lane, h)));
            if (y < 0 || y >= layerHeight) continue;
            const QRgb grid = qPremultiply(withOpacity(Qt::white, v == 0 ? 0.3 : 0.12).rgba());
            std::fill_n(reinterpret_cast<QRgb*>(layer.scanLine(y)), layerWidth, grid);
        }
        const float* samples = input.channels[std::size_t(lane)]->data();
        for (int pass = 0; pass < 2; ++pass) {
            const QRgb pixel = pass == 0 ? beforePixel : afterPixel;
            for (int j = 0; j < columns; ++j) {
                const ColumnReads reads = repairColumnReads(frames, columns, j);
                double high = -1, low = 1;
                if (pass == 0) {
                    for (long long i = reads.lo; i < reads.end; i += reads.step) {
                        const double v = samples[i];
                        high = std::max(high, v);
                        low = std::min(low, v);
                    }
                } else {
                    for (long long i = reads.lo; i < reads.end; i += reads.step) {
                        const double v = tq_repair_sample(audio.handle(), lane, int(i), words);
                        high = std::max(high, v);
                        low = std::min(low, v);
                    }
                    afterReads_ += (reads.end - reads.lo + reads.step - 1) / reads.step;
                }
                // The stroke from the maximum's y to the minimum's y + 0.5, on whole pixels.
                const int x = std::clamp(int(std::floor(double(j) / (columns - 1) * W)), 0, layerWidth - 1);
                const double yTop = repairLaneY(high, lane, h), yBottom = repairLaneY(low, lane, h) + 0.5;
                if (!std::isfinite(yTop) || !std::isfinite(yBottom)) continue;
                const int top = std::clamp(int(std::floor(yTop)), 0, layerHeight - 1);
                const int bottom = std::clamp(int(std::floor(yBottom)), top, layerHeight - 1);
                for (int y = top; y <= bottom; ++y)
                    reinterpret_cast<QRgb*>(layer.scanLine(y))[x] = pixel;
            }
        }
    }
    painter.drawImage(QPointF(0, 0), layer);
    painter.setFont(systemFont(9));
    painter.setPen(muted());
    for (int lane = 0; lane < lanes; ++lane)
        painter.drawText(QRectF(28 - 30, lane * h + 10 - 7, 60, 14), Qt::AlignCenter,
                         repairLaneLabel(int(input.channels.size()), lane));
}

RepairWidthPlot::RepairWidthPlot(StereoMeterModel& before, StereoMeterModel& after, QWidget* parent)
    : QWidget(parent), before_(&before), after_(&after) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    QFont titleFont = systemFont(9, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    QLabel* title = text(QStringLiteral("STEREO WIDTH \u00b7 BEFORE / AFTER"), titleFont, textColor(), this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    scatter_ = new PaintedCanvas([this](QPainter& p, double w, double h) { paintScatter(p, w, h); }, this);
    scatter_->setFixedHeight(135);
    scatter_->setAccessibleName(QStringLiteral("Stereo width scatter"));
    column->addWidget(scatter_);
    auto* legend = new QHBoxLayout;
    legend->addWidget(text(QStringLiteral("Before"), systemFont(9), orange(), this));
    legend->addStretch(1);
    legend->addWidget(text(QStringLiteral("After"), systemFont(9), accent(), this));
    column->addLayout(legend);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    const auto readout = [&](QLabel*& side, QLabel*& corr) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(3);
        side = text(QString(), mono, textColor(), this);
        corr = text(QString(), mono, textColor(), this);
        for (QLabel* l : {side, corr}) {
            l->setFixedWidth(100);
            stack->addWidget(l);
        }
        return stack;
    };
    auto* readouts = new QHBoxLayout;
    readouts->addLayout(readout(beforeSide_, beforeCorr_));
    readouts->addStretch(1);
    readouts->addLayout(readout(afterSide_, afterCorr_));
    column->addLayout(readouts);
    QLabel* foot =
        text(QStringLiteral("Shared auto scale \u00b7 vertical = mono \u00b7 wider = more side energy"), systemFont(8),
             muted(), this);
    foot->setAlignment(Qt::AlignCenter);
    foot->setWordWrap(true);
    column->addWidget(foot);
    definition(this, QString::fromUtf8(help));
    setAccessibleName(QStringLiteral("Stereo width before and after"));
    connect(&before, &StereoMeterModel::frameChanged, this, &RepairWidthPlot::refresh);
    connect(&after, &StereoMeterModel::frameChanged, this, &RepairWidthPlot::refresh);
    refresh();
}

void RepairWidthPlot::refresh() {
    const StereoMeterFrame idle;
    const auto [bs, bc] = repairWidthReadout(before_ ? before_->frame() : idle);
    const auto [as, ac] = repairWidthReadout(after_ ? after_->frame() : idle);
    const std::pair<QLabel*, QString> rows[] = {{beforeSide_, bs}, {beforeCorr_, bc}, {afterSide_, as}, {afterCorr_, ac}};
    for (const auto& [label, value] : rows)
        if (label->text() != value) label->setText(value);
    scatter_->update();
}

void RepairWidthPlot::paintScatter(QPainter& painter, double W, double H) const {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, W, H), 5, 5);
    painter.setClipPath(clip);
    painter.fillRect(QRectF(0, 0, W, H), canvasColor());
    const double cx = W / 2, cy = H / 2, r = 0.43 * std::min(W, H);
    painter.setPen(QPen(withOpacity(Qt::white, 0.16), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(cx, cy), r / 2, r / 2);
    painter.drawEllipse(QPointF(cx, cy), r, r);
    painter.setPen(QPen(withOpacity(Qt::white, 0.3), 1));
    painter.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
    painter.drawLine(QPointF(cx, cy - r), QPointF(cx, cy + r));
    static const std::vector<QPointF> none;
    const std::vector<QPointF>& before = before_ ? before_->frame().points : none;
    const std::vector<QPointF>& after = after_ ? after_->frame().points : none;
    const double scale = repairWidthScale(before, after);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int pass = 0; pass < 2; ++pass) {
        painter.setBrush(withOpacity(pass == 0 ? orange() : accent(), 0.8));
        for (const QPointF& p : pass == 0 ? before : after) {
            const QPointF dot = repairWidthDot(p, scale, W, H);
            painter.drawRect(QRectF(dot.x() - 1, dot.y() - 1, 2, 2));
        }
    }
    painter.setFont(systemFont(8));
    painter.setPen(muted());
    painter.drawText(QRectF(cx - 40, 8 - 6, 80, 12), Qt::AlignCenter, QStringLiteral("MID / MONO"));
    painter.drawText(QRectF(W - 18 - 20, cy - 6, 40, 12), Qt::AlignCenter, QStringLiteral("SIDE"));
}

RepairLivePlots::RepairLivePlots(LiveSpectrumModel& model, int channels, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    spectrum_ = new LiveSpectrumView(&model, false, false, std::nullopt, nullptr, this);
    spectrum_->setMinimumWidth(370);
    row->addWidget(spectrum_, 1, Qt::AlignTop);
    auto* rule = new QWidget(this);
    rule->setFixedSize(1, 225);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, lineColor());
    rule->setPalette(palette);
    row->addWidget(rule, 0, Qt::AlignTop);
    width_ = new RepairWidthPlot(model.inputMeters(), model.meters(), this);
    width_->setFixedWidth(250);
    row->addWidget(width_, 0, Qt::AlignTop);
    column->addLayout(row);
    caption_ = text(repairLivePlotsCaption(channels), systemFont(9), muted(), this);
    caption_->setWordWrap(true);
    column->addWidget(caption_);
}

void RepairLivePlots::setChannels(int channels) {
    const QString caption = repairLivePlotsCaption(channels);
    if (caption_->text() != caption) caption_->setText(caption);
}

void RepairLivePlots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, withOpacity(canvasColor(), 0.5));
}

} // namespace tq

#include "moc_RepairPlots.cpp"
