#include "main/spectrum/views/StereoMeterViews.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tq {

namespace G = SpectrumGeometry;
namespace Kit = SpectrumViewKit;

// --- Scope -------------------------------------------------------------------------------------

StereoScopePlot::StereoScopePlot(StereoMeterModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setAccessibleName(QStringLiteral("Live stereo image"));
    setMinimumSize(40, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (model) connect(model, &StereoMeterModel::frameChanged, this, qOverload<>(&QWidget::update));
}

void StereoScopePlot::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    static const std::vector<QPointF> none;
    paintScope(painter, QSizeF(size()), model_ ? model_->frame().points : none);
}

void StereoScopePlot::paintScope(QPainter& painter, QSizeF size, const std::vector<QPointF>& points) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), size);
    // The dots stay within the square of side 2r and the cross hair meets the edges away from the
    // corners, so the rounded background needs no clip path.
    painter.setPen(Qt::NoPen);
    painter.setBrush(canvasColor());
    painter.drawRoundedRect(area, 6, 6);
    const double w = size.width(), h = size.height();
    const double cx = w / 2, cy = h / 2;
    const double r = G::scopeRadius(size);
    painter.setPen(QPen(withOpacity(Qt::white, 0.35), 1));
    painter.drawLine(QPointF(cx, 0), QPointF(cx, h));
    painter.drawLine(QPointF(0, cy), QPointF(w, cy));
    painter.setPen(QPen(withOpacity(Qt::white, 0.12), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(cx, cy), r, r);
    const double gain = G::scopeGain(points);
    const double d = G::scopeDotRadius(h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.3f, 1.0f, 0.45f));
    for (const QPointF& point : points)
        if (const auto at = G::scopePoint(point, gain, size)) painter.drawEllipse(*at, d, d);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(lineColor(), 1));
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.restore();
}

// --- Correlation -------------------------------------------------------------------------------

CorrelationBar::CorrelationBar(StereoMeterModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setMinimumHeight(14);
    setMaximumHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (model) connect(model, &StereoMeterModel::frameChanged, this, qOverload<>(&QWidget::update));
    setAccessibleName(QStringLiteral("Phase correlation"));
    const auto correlation = [this] { return model_ ? model_->frame().correlation : 0.0; };
    describeAccessible(this, AccessibleControl::meter(correlation, -1, 1, [correlation] {
                           return QString::asprintf("%+.2f", correlation());
                       }));
}

void CorrelationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBar(painter, QSizeF(size()), model_ ? model_->frame().correlation : 0);
}

void CorrelationBar::paintBar(QPainter& painter, QSizeF size, double correlation) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), size);
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0, withOpacity(systemColor(SystemColor::red), 0.8));
    gradient.setColorAt(0.5, withOpacity(systemColor(SystemColor::yellow), 0.35));
    gradient.setColorAt(1, withOpacity(systemColor(SystemColor::green), 0.85));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, 3, 3);
    painter.fillRect(QRectF(size.width() / 2, 0, 1, size.height()), withOpacity(Qt::white, 0.35));
    const double x = G::correlationMarkerX(correlation, size.width());
    // The shadow: a one-point black halo with no offset.
    painter.fillRect(QRectF(x - 1, 0, 5, size.height()), withOpacity(Qt::black, 0.35));
    painter.fillRect(QRectF(x, 0, 3, size.height()), Qt::white);
    painter.restore();
}

CorrelationPlot::CorrelationPlot(StereoMeterModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setAccessibleName(QStringLiteral("Live correlation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QFont digits = monospacedDigitFont(16, QFont::Medium);
    readout_ = Kit::label(QStringLiteral("—"), digits, textColor(), 0, this);
    readout_->setAlignment(Qt::AlignCenter);
    readout_->setFixedHeight(20);
    column->addWidget(readout_);
    bar_ = new CorrelationBar(model, this);
    column->addWidget(bar_, 1);
    auto* scale = new QHBoxLayout;
    scale->addWidget(Kit::label(QStringLiteral("−1"), systemFont(9), muted(), 0, this));
    scale->addStretch(1);
    scale->addWidget(Kit::label(QStringLiteral("0"), systemFont(9), muted(), 0, this));
    scale->addStretch(1);
    scale->addWidget(Kit::label(QStringLiteral("+1"), systemFont(9), muted(), 0, this));
    column->addLayout(scale);
    const QFont detailFont = monospacedDigitFont(9);
    detail_ = Kit::label(QString(), detailFont, muted(), 0, this);
    detail_->setAlignment(Qt::AlignCenter);
    column->addWidget(detail_);
    if (model) connect(model, &StereoMeterModel::frameChanged, this, &CorrelationPlot::refresh);
    refresh();
}

void CorrelationPlot::refresh() {
    const StereoMeterFrame frame = model_ ? model_->frame() : StereoMeterFrame{};
    readout_->setText(G::correlationReadout(frame));
    detail_->setText(G::correlationDetail(frame.sideFraction, frame.balance));
    setAccessibleDescription(QString::asprintf("%.2f", frame.correlation));
}

// --- Window ------------------------------------------------------------------------------------

MeterPlotWindow::MeterPlotWindow(StereoMeterModel* model, bool stereo, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(420, 300);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, panel());
    look.setColor(QPalette::WindowText, textColor());
    setPalette(look);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->addWidget(
        Kit::label(stereo ? QStringLiteral("Stereo image") : QStringLiteral("Phase correlation"),
                   systemFont(textSize(TextStyle::title2), QFont::DemiBold), textColor(), 0, this));
    header->addStretch(1);
    state_ = Kit::label(QStringLiteral("STOPPED"), textFont(TextStyle::caption), accent(), 0, this);
    header->addWidget(state_);
    column->addLayout(header);
    if (stereo) {
        column->addWidget(new StereoScopePlot(model, this), 1);
    } else {
        column->addStretch(1);
        auto* plot = new CorrelationPlot(model, this);
        plot->setMaximumHeight(200);
        column->addWidget(plot, 4);
        column->addStretch(1);
    }
    QLabel* footer =
        Kit::label(stereo ? QStringLiteral("Vertical: mono · Horizontal: opposite phase · Automatic "
                                           "display gain")
                          : QStringLiteral("+1: matching channels · 0: uncorrelated · −1: opposite phase"),
                   textFont(TextStyle::caption), muted(), 0, this);
    footer->setWordWrap(true);
    column->addWidget(footer);
    if (model) connect(model, &StereoMeterModel::frameChanged, this, &MeterPlotWindow::refresh);
    refresh();
}

void MeterPlotWindow::refresh() {
    const bool active = model_ && model_->frame().active;
    const QString text = active ? QStringLiteral("LIVE") : QStringLiteral("STOPPED");
    if (state_->text() != text) state_->setText(text);
}

QWidget* MeterPlotWindow::openWindow(StereoMeterModel& model, bool stereo) {
    const QString title = QString::fromLatin1(stereo ? stereoTitle : correlationTitle);
    ToolWindows& registry = ToolWindows::shared();
    const bool existed = registry.window(title) != nullptr;
    QWidget* window = registry.show(title, new MeterPlotWindow(&model, stereo), 660, 480);
    if (window && !existed) {
        window->setMinimumSize(420, 300);
        registry.setAutosaveName(window, QStringLiteral("Tonquill.plot.") + title);
    }
    return window;
}

} // namespace tq

#include "moc_StereoMeterViews.cpp"
