#include "main/spectrum/views/LevelMeterViews.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelSurface.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tq {

namespace G = SpectrumGeometry;
namespace Kit = SpectrumViewKit;

namespace {

QColor red() {
    return systemColor(SystemColor::red);
}

QFont monoFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font(QStringLiteral("monospace"), -1, weight);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(int(size));
    return font;
}

// The kit's panel surface in the output colour filling `owner`.
PanelSurface* outputSurface(QWidget* owner) {
    auto* surface = new PanelSurface(WorkbenchPalette::output(), nullptr, owner);
    auto* fill = new QVBoxLayout(owner);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(surface);
    surface->layout()->setContentsMargins(0, 0, 0, 0);
    return surface;
}

// `inner` as the content of the surface's own layout.
template <class Layout> Layout* within(PanelSurface* surface, Layout* inner) {
    static_cast<QBoxLayout*>(surface->layout())->addLayout(inner);
    return inner;
}

} // namespace

MeterCanvas::MeterCanvas(Painter painter, QWidget* parent) : QWidget(parent), painter_(std::move(painter)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MeterCanvas::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter_(painter, QSizeF(size()));
}

// --- Standard meter ----------------------------------------------------------------------------

StandardLevelMeter::StandardLevelMeter(StereoMeterModel* model, bool multichannel, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumWidth(250);
    PanelSurface* surface = outputSurface(this);
    auto* column = within(surface, new QVBoxLayout);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    const QString title =
        multichannel ? QStringLiteral("MONITOR MIX · SAMPLE LEVEL") : QStringLiteral("OUTPUT · SAMPLE LEVEL");
    header->addWidget(Kit::label(title, systemFont(9, QFont::Bold), textColor(), 0, surface));
    header->addStretch(1);
    reset_ = Kit::textButton(QStringLiteral("Reset hold"), muted(), 9, surface);
    definition(reset_, QStringLiteral("Reset peak hold and clipping indicator"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (model_) model_->resetHold();
    });
    header->addWidget(reset_);
    column->addLayout(header);

    for (int channel = 0; channel < 2; ++channel) {
        auto* row = new MeterCanvas(
            [this, channel](QPainter& painter, QSizeF size) {
                if (!model_) return;
                const StereoMeterFrame& frame = model_->frame();
                const double rms = channel == 0 ? frame.rmsL : frame.rmsR;
                const double peak = channel == 0 ? frame.peakL : frame.peakR;
                painter.setPen(textColor());
                painter.setFont(textFont(TextStyle::caption));
                painter.drawText(QRectF(0, 0, 12, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                 channel == 0 ? QStringLiteral("L") : QStringLiteral("R"));
                const QRectF track(16, 0, std::max(size.width() - 16 - 4 - 38, 1.0), size.height());
                bar(painter, track, rms, peak);
                painter.setPen(textColor());
                painter.setFont(monoFont(10));
                painter.drawText(QRectF(size.width() - 38, 0, 38, size.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, G::meterReadout(peak));
            },
            surface);
        row->setFixedHeight(17);
        row->setAccessibleName(channel == 0 ? QStringLiteral("Left level") : QStringLiteral("Right level"));
        const auto peakOf = [this, channel] {
            if (!model_) return -120.0;
            return channel == 0 ? model_->frame().peakL : model_->frame().peakR;
        };
        describeAccessible(row, AccessibleControl::meter(peakOf, -60, 0, [this, channel, peakOf] {
                               if (!model_) return QString();
                               const double rms = channel == 0 ? model_->frame().rmsL : model_->frame().rmsR;
                               return QStringLiteral("Peak %1 dBFS, RMS %2 dBFS")
                                   .arg(G::meterReadout(peakOf()), G::meterReadout(rms));
                           }));
        rows_.push_back(row);
        column->addWidget(row);
    }

    auto* scale = new QHBoxLayout;
    scale->setSpacing(0);
    const QStringList marks = {QStringLiteral("−60"), QStringLiteral("−36"), QStringLiteral("−18"),
                               QStringLiteral("−6"), QStringLiteral("0 dBFS")};
    for (int i = 0; i < marks.size(); ++i) {
        if (i > 0) scale->addStretch(1);
        scale->addWidget(Kit::label(marks[i], monoFont(8), muted(), 0, surface));
    }
    column->addLayout(scale);
    column->addWidget(Kit::label(QStringLiteral("Bright bar: RMS · white marker: sample peak"), systemFont(9),
                                 muted(), 0, surface));

    if (model) {
        connect(model, &StereoMeterModel::frameChanged, this, &StandardLevelMeter::refresh);
        connect(model, &StereoMeterModel::clippedChanged, this, &StandardLevelMeter::refresh);
    }
    refresh();
}

void StandardLevelMeter::bar(QPainter& painter, const QRectF& rect, double fill, double marker) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect, withOpacity(Qt::black, 0.35));
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    const QColor green = systemColor(SystemColor::green);
    gradient.setColorAt(0, green);
    gradient.setColorAt(0.8, green);
    gradient.setColorAt(0.9, systemColor(SystemColor::yellow));
    gradient.setColorAt(1, red());
    painter.fillRect(QRectF(rect.left(), rect.top(), G::meterFraction(fill) * rect.width(), rect.height()),
                     gradient);
    painter.fillRect(QRectF(rect.left() + G::peakMarkerX(marker, rect.width()), rect.top(), 2, rect.height()),
                     marker >= 0 ? red() : QColor(Qt::white));
    painter.restore();
}

void StandardLevelMeter::refresh() {
    if (!model_) return;
    const bool clipped = model_->clipped();
    const QString text = clipped ? QStringLiteral("CLIP · reset") : QStringLiteral("Reset hold");
    if (reset_->text() != text || reset_->property("clip").toBool() != clipped) {
        reset_->setText(text);
        reset_->setAccessibleName(text);
        reset_->setProperty("clip", clipped);
        Kit::setTextButtonColour(reset_, clipped ? red() : muted(), 9);
    }
    for (MeterCanvas* row : rows_)
        row->update();
}

// --- History -----------------------------------------------------------------------------------

OutputHistoryPlot::OutputHistoryPlot(StereoMeterModel* model, bool expanded, QWidget* parent)
    : QWidget(parent), model_(model) {
    PanelSurface* surface = outputSurface(this);
    surface->setAccessibleName(
        QStringLiteral("Twelve-second output sample peak and RMS history; red marks clipping"));
    auto* column = within(surface, new QVBoxLayout);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(Kit::label(QStringLiteral("LEVEL HISTORY · 12 s"), systemFont(9, QFont::Bold),
                                 textColor(), 0, surface));
    header->addStretch(1);
    if (!expanded) {
        expand_ = Kit::expanderButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                      QStringLiteral("Expand output level history"),
                                      QStringLiteral("Expand output level history"), surface);
        connect(expand_, &QPushButton::clicked, this, [this] {
            if (model_) openWindow(*model_);
        });
        header->addWidget(expand_);
    }
    clear_ = Kit::textButton(QStringLiteral("Clear"), textColor(), 9, surface);
    definition(clear_, QStringLiteral("Clear the output level history."));
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (model_) model_->clearLevelHistory();
    });
    header->addWidget(clear_);
    column->addLayout(header);

    canvas_ = new MeterCanvas(
        [this](QPainter& painter, QSizeF size) {
            painter.fillRect(QRectF(QPointF(0, 0), size), withOpacity(Qt::black, 0.2));
            if (model_) paintHistory(painter, size, *model_);
        },
        surface);
    canvas_->setMinimumHeight(45);
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(canvas_, 1);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(6);
    legend->addWidget(Kit::label(QStringLiteral("−60…0 dBFS"), systemFont(8), muted(), 0, surface));
    legend->addStretch(1);
    legend->addWidget(
        Kit::label(QStringLiteral("Peak"), systemFont(8), systemColor(SystemColor::orange), 0, surface));
    legend->addWidget(
        Kit::label(QStringLiteral("RMS"), systemFont(8), WorkbenchPalette::output(), 0, surface));
    state_ = Kit::label(QStringLiteral("HOLD"), systemFont(8), muted(), 0, surface);
    legend->addWidget(state_);
    column->addLayout(legend);

    if (model) {
        connect(model, &StereoMeterModel::frameChanged, this, &OutputHistoryPlot::refresh);
        connect(model, &StereoMeterModel::levelHistoryChanged, this, &OutputHistoryPlot::refresh);
    }
    refresh();
}

void OutputHistoryPlot::paintHistory(QPainter& painter, QSizeF size, const StereoMeterModel& model) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    painter.setPen(QPen(withOpacity(Qt::white, 0.12), 1));
    for (double level : {-48.0, -24.0, -12.0, 0.0}) {
        const double y = G::historyY(level, h);
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    }
    const std::vector<LevelHistoryPoint>& history = model.levelHistory();
    if (history.empty()) {
        painter.setPen(muted());
        painter.setFont(systemFont(9));
        painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter,
                         QStringLiteral("Play audio to see level changes"));
        painter.restore();
        return;
    }
    const G::HistoryPlot plot = G::historyPlot(history, size);
    const auto path = [](const std::vector<QPointF>& points) {
        QPainterPath made;
        for (size_t i = 0; i < points.size(); ++i)
            i == 0 ? made.moveTo(points[i]) : made.lineTo(points[i]);
        return made;
    };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(WorkbenchPalette::output(), 2));
    painter.drawPath(path(plot.rms));
    painter.setPen(Qt::NoPen);
    painter.setBrush(red());
    for (double x : plot.clips)
        painter.drawEllipse(QRectF(x - 2, 0, 4, 4));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(systemColor(SystemColor::orange), 1));
    painter.drawPath(path(plot.peak));
    painter.restore();
}

void OutputHistoryPlot::refresh() {
    if (!model_) return;
    const bool active = model_->frame().active;
    const QString text = active ? QStringLiteral("LIVE") : QStringLiteral("HOLD");
    if (state_->text() != text) state_->setText(text);
    canvas_->update();
}

QWidget* OutputHistoryPlot::openWindow(StereoMeterModel& model) {
    auto* host = new QWidget;
    host->setAutoFillBackground(true);
    QPalette look = host->palette();
    look.setColor(QPalette::Window, panel());
    host->setPalette(look);
    auto* padding = new QVBoxLayout(host);
    padding->setContentsMargins(12, 12, 12, 12);
    padding->addWidget(new OutputHistoryPlot(&model, true, host));
    return ToolWindows::shared().show(QString::fromLatin1(windowTitle), host, windowWidth, windowHeight);
}

// --- Compact meters ----------------------------------------------------------------------------

CompactOutputMeters::CompactOutputMeters(StereoMeterModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setFixedSize(meterWidth, meterHeight);
    PanelSurface* surface = outputSurface(this);
    auto* row = within(surface, new QHBoxLayout);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    meters_ = new MeterCanvas(
        [this](QPainter& painter, QSizeF) {
            painter.setPen(WorkbenchPalette::output());
            painter.setFont(systemFont(8, QFont::Bold));
            const QFontMetricsF metrics(painter.font());
            painter.drawText(QPointF(0, metrics.ascent()), QStringLiteral("OUTPUT · dBFS"));
            const StereoMeterFrame frame = model_ ? model_->frame() : StereoMeterFrame{};
            const double top = metrics.height() + 3;
            meter(painter, QPointF(0, top), QStringLiteral("L"), frame.peakL);
            meter(painter, QPointF(0, top + 10 + 3), QStringLiteral("R"), frame.peakR);
        },
        surface);
    meters_->setFixedSize(9 + 4 + 90 + 4 + 30, 38);
    meters_->setAccessibleName(QStringLiteral("Output sample peak"));
    describeAccessible(meters_, AccessibleControl::meter(
                                    [this] {
                                        if (!model_) return -120.0;
                                        return std::max(model_->frame().peakL, model_->frame().peakR);
                                    },
                                    -60, 0,
                                    [this] {
                                        const StereoMeterFrame frame =
                                            model_ ? model_->frame() : StereoMeterFrame{};
                                        return QStringLiteral("L %1 dBFS, R %2 dBFS")
                                            .arg(G::meterReadout(frame.peakL), G::meterReadout(frame.peakR));
                                    }));
    row->addWidget(meters_, 0, Qt::AlignVCenter);
    reset_ = Kit::textButton(QStringLiteral("Reset"), muted(), 9, surface);
    definition(reset_, QStringLiteral("Reset output peak hold"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (model_) model_->resetHold();
    });
    row->addWidget(reset_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (model) {
        connect(model, &StereoMeterModel::frameChanged, this, &CompactOutputMeters::refresh);
        connect(model, &StereoMeterModel::clippedChanged, this, &CompactOutputMeters::refresh);
    }
    refresh();
}

void CompactOutputMeters::meter(QPainter& painter, QPointF origin, const QString& label, double peak) {
    painter.save();
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(8);
    painter.setFont(font);
    const double rowHeight = 10;
    painter.setPen(textColor());
    painter.drawText(QRectF(origin.x(), origin.y(), 9, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
    const QRectF track(origin.x() + 13, origin.y() + (rowHeight - 5) / 2, 90, 5);
    painter.fillRect(track, withOpacity(Qt::black, 0.3));
    painter.fillRect(QRectF(track.left(), track.top(), G::meterFraction(peak) * 90, 5),
                     G::compactMeterRed(peak) ? red() : WorkbenchPalette::output());
    painter.setPen(textColor());
    painter.drawText(QRectF(track.right() + 4, origin.y(), 30, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     G::meterReadout(peak));
    painter.restore();
}

void CompactOutputMeters::refresh() {
    if (!model_) return;
    const bool clipped = model_->clipped();
    const QString text = clipped ? QStringLiteral("CLIP") : QStringLiteral("Reset");
    if (reset_->text() != text) {
        reset_->setText(text);
        reset_->setAccessibleName(text);
        Kit::setTextButtonColour(reset_, clipped ? red() : muted(), 9);
    }
    meters_->update();
}

} // namespace tq

#include "moc_LevelMeterViews.cpp"
