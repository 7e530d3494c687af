#include "main/rackwindows/views/NoiseProfilePlot.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace noiseplot {

QRectF plotRect(double width, double height) {
    return QRectF(30, 12, std::max(width - 40, 1.0), std::max(height - 34, 1.0));
}

double reference(const NoisePrint& print) {
    const std::size_t half = print.power.size() / 2;
    double ref = 0;
    bool nan = false;
    for (std::size_t i = 0; i < half; ++i) {
        if (std::isnan(print.power[i])) nan = true;
        else ref = std::max(ref, print.power[i]);
    }
    if (nan || !(ref >= 1e-20)) return 1e-20;
    return ref;
}

double topFrequency(double rate) {
    return rate / 2 < 20000 ? rate / 2 : 20000;
}

std::size_t bin(double frequency, double rate, std::size_t count) {
    const double raw = frequency / rate * double(count);
    const long long last = (long long)(count / 2) - 1;
    long long b = std::isfinite(raw) ? (long long)raw : 0;
    if (b < 0) b = 0;
    if (b > last) b = std::max(last, 0LL);
    return std::size_t(b);
}

double depth(double power, double scale, double reference) {
    const double d = -10 * std::log10(std::max(power * scale, 1e-20) / reference);
    if (std::isnan(d)) return 60;
    return std::clamp(d, 0.0, 60.0);
}

std::vector<QPointF> curve(const NoisePrint& print, double scale, const QRectF& plot) {
    const double ref = reference(print);
    const double fmax = topFrequency(print.rate);
    const std::size_t n = print.power.size();
    const auto y = [&](double f) {
        return plot.top() + plot.height() * depth(print.power[bin(f, print.rate, n)], scale, ref) / 60;
    };
    std::vector<QPointF> points;
    points.reserve(401);
    points.emplace_back(plot.left(), y(20));
    for (int i = 1; i <= 400; ++i) {
        const double t = i / 400.0;
        const double f = 20 * std::pow(fmax / 20, t);
        points.emplace_back(plot.left() + plot.width() * t, y(f));
    }
    return points;
}

std::vector<FrequencyLabel> frequencyLabels(double rate, const QRectF& plot) {
    const double fmax = topFrequency(rate);
    std::vector<FrequencyLabel> labels;
    for (double f : {20.0, 100.0, 1000.0, 10000.0}) {
        if (!(f < fmax)) continue;
        const QString text = f < 1000 ? QString::asprintf("%.0f", f) : QString::asprintf("%.0fk", f / 1000);
        labels.push_back({text, QPointF(plot.left() + plot.width() * std::log(f / 20) / std::log(fmax / 20),
                                        plot.bottom() + 14)});
    }
    return labels;
}

bool drawable(const std::optional<NoisePrint>& print) {
    return print && print->power.size() > 1 && std::isfinite(print->rate) && print->rate > 0;
}

} // namespace noiseplot

class NoiseProfileCanvas : public QWidget {
  public:
    NoiseProfileCanvas(NoiseProfilePlot* owner, double height) : QWidget(owner), owner_(owner) {
        setFixedHeight(int(std::lround(height)));
        setMinimumWidth(1);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_->paintCanvas(painter, width(), height());
    }

  private:
    NoiseProfilePlot* owner_;
};

NoiseProfilePlot::NoiseProfilePlot(std::optional<NoisePrint> profile, double strength, double plotHeight,
                                   QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)), strength_(strength) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    canvas_ = new NoiseProfileCanvas(this, plotHeight);
    canvas_->setAccessibleName(QStringLiteral("Learned noise profile"));
    column->addWidget(canvas_);
    caption_ = new QLabel(QString::fromUtf8(caption), this);
    caption_->setFont(systemFont(9));
    caption_->setWordWrap(true);
    QPalette palette = caption_->palette();
    palette.setColor(QPalette::WindowText, muted());
    caption_->setPalette(palette);
    column->addWidget(caption_);
}

QWidget* NoiseProfilePlot::canvas() const {
    return canvas_;
}

void NoiseProfilePlot::setProfile(const std::optional<NoisePrint>& profile) {
    if (profile == profile_) return;
    profile_ = profile;
    canvas_->update();
}

void NoiseProfilePlot::setStrength(double strength) {
    if (strength == strength_) return;
    strength_ = strength;
    canvas_->update();
}

void NoiseProfilePlot::paintCanvas(QPainter& painter, double w, double h) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
    painter.setClipPath(clip);
    painter.fillRect(QRectF(0, 0, w, h), canvasColor());
    const QRectF plot = noiseplot::plotRect(w, h);
    painter.setFont(systemFont(8));
    for (int level : {-60, -30, 0}) {
        const double y = plot.top() + plot.height() * (-level / 60.0);
        painter.setPen(QPen(withOpacity(Qt::white, 0.12), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(muted());
        painter.drawText(QRectF(13 - 20, y - 8, 40, 16), Qt::AlignCenter, QString::number(level));
    }
    if (!noiseplot::drawable(profile_)) {
        painter.setFont(systemFont(11));
        painter.setPen(muted());
        painter.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QString::fromUtf8(hint));
        painter.restore();
        return;
    }
    const QColor cyan = systemColor(SystemColor::cyan);
    for (int pass = 0; pass < 2; ++pass) {
        const double scale = pass == 0 ? 1 : strength_;
        const QColor colour = pass == 0 || strength_ == 1 ? cyan : accent();
        const std::vector<QPointF> points = noiseplot::curve(*profile_, scale, plot);
        QPainterPath path(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        painter.strokePath(path, QPen(colour, 1.5));
    }
    painter.setFont(systemFont(8));
    painter.setPen(muted());
    for (const auto& label : noiseplot::frequencyLabels(profile_->rate, plot))
        painter.drawText(QRectF(label.centre.x() - 20, label.centre.y() - 8, 40, 16), Qt::AlignCenter, label.text);
    painter.restore();
}

} // namespace tq

#include "moc_NoiseProfilePlot.cpp"
