#include "main/spectrum/views/EQAnalyserViews.hpp"

#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/AnalyserOptions.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/StableReadout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace Kit = SpectrumViewKit;

namespace EQSpectrumGeometry {

double frequencyX(double width, double frequency) {
    return width * std::log10(frequency / 20) / 3;
}

double traceTop(double rate) {
    return std::min(rate / 2, 20000.0);
}

std::vector<QPointF> tracePoints(const std::vector<float>& values, const LiveSpectrumModel& model,
                                 QSizeF size) {
    std::vector<QPointF> points;
    const double top = traceTop(model.rate());
    if (!(top >= 20)) return points;
    const double width = size.width();
    const double height = size.height();
    const int columns = std::max(1, int(width));
    points.reserve(size_t(columns) + 1);
    double low = 20;
    for (int k = 0; k <= columns; ++k) {
        const double high = 20 * std::pow(1000.0, double(k + 1) / columns);
        const float level = spectrumColumnLevel(values, low, high, model.rate(), model.size());
        const double y = (1 - model.normalisedY(level)) * height;
        points.emplace_back(double(k) / columns * width, std::isfinite(y) ? y : height);
        if (high > top) break;
        low = high;
    }
    return points;
}

QString rangeText(float floorDB, float ceilingDB) {
    return QStringLiteral("Spectrum ") + QString::number(qint64(std::trunc(floorDB))) + QStringLiteral("…") +
           QString::number(qint64(std::trunc(ceilingDB))) + QStringLiteral(" dBFS");
}

} // namespace EQSpectrumGeometry

namespace {

QColor orange() {
    return systemColor(SystemColor::orange);
}

} // namespace

// --- Backdrop ------------------------------------------------------------------------------------

EQSpectrumBackdrop::EQSpectrumBackdrop(LiveSpectrumModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Assistive technology reads the graph, not the picture behind it.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
    if (model) {
        for (auto signal : {&LiveSpectrumModel::beforeChanged, &LiveSpectrumModel::afterChanged,
                            &LiveSpectrumModel::peaksChanged, &LiveSpectrumModel::showBeforeChanged,
                            &LiveSpectrumModel::showPeaksChanged, &LiveSpectrumModel::floorDBChanged,
                            &LiveSpectrumModel::ceilingDBChanged, &LiveSpectrumModel::rateChanged,
                            &LiveSpectrumModel::sizeChanged})
            connect(model, signal, this, qOverload<>(&QWidget::update));
    }
}

void EQSpectrumBackdrop::paintTraces(QPainter& painter, QSizeF size) const {
    if (!model_) return;
    const LiveSpectrumModel& model = *model_;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const auto line = [&](const std::vector<QPointF>& points, const QColor& colour) {
        if (points.empty()) return;
        painter.setPen(QPen(colour, 1));
        painter.drawPolyline(points.data(), int(points.size()));
    };
    if (model.showBefore())
        line(EQSpectrumGeometry::tracePoints(model.before(), model, size), withOpacity(orange(), 0.45));
    if (model.showPeaks())
        line(EQSpectrumGeometry::tracePoints(model.peaks(), model, size), withOpacity(Qt::white, 0.2));
    const std::vector<QPointF> after = EQSpectrumGeometry::tracePoints(model.after(), model, size);
    if (!after.empty()) {
        const QColor colour = withOpacity(accent(), 0.65);
        QPolygonF fill(after.size() + 2);
        std::copy(after.begin(), after.end(), fill.begin());
        const double topX =
            EQSpectrumGeometry::frequencyX(size.width(), EQSpectrumGeometry::traceTop(model.rate()));
        fill[qsizetype(after.size())] = QPointF(topX, size.height());
        fill[qsizetype(after.size()) + 1] = QPointF(0, size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colour, colour.alphaF() * 0.22));
        painter.drawPolygon(fill);
        painter.setBrush(Qt::NoBrush);
        line(after, colour);
    }
    painter.restore();
}

void EQSpectrumBackdrop::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    paintTraces(painter, size());
}

// --- Ruler ---------------------------------------------------------------------------------------

EQFrequencyRuler::EQFrequencyRuler(QWidget* parent) : QWidget(parent) {
    setFixedHeight(rulerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Frequency ruler"));
}

std::vector<EQFrequencyRuler::Label> EQFrequencyRuler::labels(double width) {
    return {{QStringLiteral("20 Hz"), 16},
            {QStringLiteral("100"), width * std::log10(5.0) / 3},
            {QStringLiteral("1k"), width * std::log10(50.0) / 3},
            {QStringLiteral("10k"), width * std::log10(500.0) / 3},
            {QStringLiteral("20k"), width - 10}};
}

void EQFrequencyRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = monospacedDigitFont(8);
    painter.setFont(font);
    painter.setPen(muted());
    const QFontMetricsF metrics(font);
    const std::vector<Label> placed = labels(width());
    std::vector<QRectF> boxes;
    for (const Label& label : placed) {
        const double w = metrics.horizontalAdvance(label.text);
        boxes.emplace_back(label.centreX - w / 2, 6 - metrics.height() / 2, w, metrics.height());
    }
    // In a narrow pane "10k" and "20k" meet: a label gives way leftwards, keeping a gap of 4.
    for (size_t i = boxes.size() - 1; i-- > 0;)
        if (boxes[i].right() > boxes[i + 1].left() - 4) boxes[i].moveRight(boxes[i + 1].left() - 4);
    for (size_t i = 0; i < boxes.size(); ++i)
        painter.drawText(boxes[i], Qt::AlignCenter, placed[i].text);
}

// --- Controls ------------------------------------------------------------------------------------

EQSpectrumControls::EQSpectrumControls(LiveSpectrumModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(Kit::label(QStringLiteral("EQ ±24 dB"), systemFont(8), Qt::white, 0, this));
    options_ = new SpectrumOptions(model, this);
    first->addWidget(options_);
    first->addStretch(1);
    range_ = Kit::label(QString(), systemFont(8), muted(), 0, this);
    first->addWidget(range_);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    before_ = new PanelCheckBox(QStringLiteral("Before"), this);
    before_->setFont(systemFont(8));
    before_->setLabelColor(orange());
    defined(before_, "Before");
    connect(before_, &QCheckBox::clicked, this, [this](bool on) {
        if (model_) model_->setShowBefore(on);
    });
    second->addWidget(before_);
    source_ = stableReadout(QString(), 75, Qt::AlignLeft, monospacedDigitFont(8), accent(), this);
    second->addWidget(source_);
    state_ = stableReadout(QString(), 48, Qt::AlignRight, monospacedDigitFont(8), muted(), this);
    second->addWidget(state_);
    second->addStretch(1);
    freeze_ = Kit::textButton(QStringLiteral("Freeze"), textColor(), 8, this);
    freeze_->setFixedWidth(44);
    definition(freeze_,
               QStringLiteral("Freeze holds the displayed spectrum; audio continues processing. Resume "
                              "restores live updates."));
    connect(freeze_, &QPushButton::clicked, this, [this] {
        if (model_) model_->setFrozen(!model_->frozen());
    });
    second->addWidget(freeze_);
    column->addLayout(second);

    if (model) {
        for (auto signal : {&LiveSpectrumModel::frozenChanged, &LiveSpectrumModel::runningChanged,
                            &LiveSpectrumModel::showBeforeChanged, &LiveSpectrumModel::sourceChanged,
                            &LiveSpectrumModel::floorDBChanged, &LiveSpectrumModel::ceilingDBChanged})
            connect(model, signal, this, &EQSpectrumControls::refresh);
    }
    refresh();
}

void EQSpectrumControls::refresh() {
    if (!model_) return;
    range_->setText(EQSpectrumGeometry::rangeText(model_->floorDB(), model_->ceilingDB()));
    before_->setChecked(model_->showBefore());
    source_->setText(model_->source());
    state_->setText(SpectrumGeometry::statusWord(model_->frozen(), model_->running()));
    const QString text = model_->frozen() ? QStringLiteral("Resume") : QStringLiteral("Freeze");
    if (freeze_->text() != text) {
        freeze_->setText(text);
        freeze_->setAccessibleName(text);
    }
}

} // namespace tq

#include "moc_EQAnalyserViews.cpp"
