#include "main/rackwindows/views/CharacterEffectControls.hpp"

#include "main/rackwindows/CompactGraphs.hpp"

#include "main/rackwindows/CharacterGraphics.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/views/EffectGraphicHeader.hpp"
#include "main/rackwindows/views/LayoutEmptying.hpp"
#include "main/rackwindows/views/PlotStroke.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

namespace G = CharacterPlotGeometry;

namespace {

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, bool wrap = false) {
    auto* label = new QLabel(text);
    label->setFont(font);
    QPalette look = label->palette();
    look.setColor(QPalette::WindowText, colour);
    label->setPalette(look);
    label->setWordWrap(wrap);
    return label;
}

QFont labelFont() {
    QFont font = systemFont(9);
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

} // namespace

// ---------------------------------------------------------------- plot

CharacterPlot::CharacterPlot(const RackEffect& effect, double rate, QWidget* parent)
    : QWidget(parent), effect_(effect), rate_(rate) {
    setAccessibleName(QStringLiteral("Character plot"));
}

void CharacterPlot::setEffect(const RackEffect& effect, double rate) {
    if (effect == effect_ && rate == rate_) return;
    effect_ = effect;
    rate_ = rate;
    update();
}

QColor CharacterPlot::tint(EffectKind kind) {
    switch (kind) {
    case EffectKind::chorus:
    case EffectKind::flanger:
    case EffectKind::tremolo:
        return systemColor(SystemColor::pink);
    case EffectKind::saturation:
        return systemColor(SystemColor::orange);
    case EffectKind::width:
        return systemColor(SystemColor::mint);
    case EffectKind::delay:
    case EffectKind::reverb:
        return systemColor(SystemColor::cyan);
    default:
        return accent();
    }
}

void CharacterPlot::drawFrame(QPainter& p, EffectKind kind, QSizeF size) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(0, 0), size), 8, 8);
    p.fillPath(frame, canvasColor());
    const QRectF plot = G::area(size.width(), size.height());
    p.setPen(QPen(withOpacity(Qt::white, 0.1), 1));
    for (int k = 0; k <= 4; ++k) {
        const double t = k / 4.0;
        p.drawLine(QPointF(plot.left() + plot.width() * t, plot.bottom()),
                   QPointF(plot.left() + plot.width() * t, plot.top()));
        p.drawLine(QPointF(plot.left(), plot.bottom() - plot.height() * t),
                   QPointF(plot.right(), plot.bottom() - plot.height() * t));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(tint(kind), 0.2), 1));
    p.drawRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 8, 8);
    p.restore();
}

void CharacterPlot::drawContent(QPainter& p, const RackEffect& effect, double rate, QSizeF size) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Everything here stays inside the frame (levels are clamped to the plot area, labels kept
    // inside), so no clip path is needed: one would send every stroke through a mask.
    const QRectF plot = G::area(size.width(), size.height());
    if (effect.kind == EffectKind::width) {
        const QRectF ellipse = G::widthEllipse(effect, plot);
        const QColor mint = systemColor(SystemColor::mint);
        p.setBrush(withOpacity(mint, 0.12));
        p.setPen(QPen(mint, 2));
        p.drawEllipse(ellipse);
        p.setBrush(Qt::NoBrush);
        QPen centre(Qt::white, 1, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        centre.setDashPattern({4, 4});
        p.setPen(centre);
        p.drawLine(QPointF(plot.center().x(), plot.bottom()), QPointF(plot.center().x(), plot.top()));
    } else if (effect.kind == EffectKind::delay) {
        const std::vector<G::Tap> taps = G::delayTaps(effect, plot);
        const QColor cyan = systemColor(SystemColor::cyan);
        for (size_t h = 0; h < taps.size(); ++h) {
            const double top = G::levelY(plot, taps[h].amplitude);
            p.setPen(QPen(h == 0 ? QColor(Qt::white) : withOpacity(cyan, std::max(1 - 0.08 * double(h), 0.3)), 4,
                          Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(taps[h].x, plot.bottom()), QPointF(taps[h].x, top));
            p.setPen(Qt::NoPen);
            p.setBrush(cyan);
            p.drawEllipse(QPointF(taps[h].x, top), 3, 3);
            p.setBrush(Qt::NoBrush);
        }
    }

    const G::Picture picture = G::picture(effect, rate, plot);
    for (const G::Curve& curve : picture.curves) {
        QColor colour;
        switch (curve.trace) {
        case G::Trace::pink: colour = systemColor(SystemColor::pink); break;
        case G::Trace::cyan: colour = systemColor(SystemColor::cyan); break;
        case G::Trace::cyanFaint: colour = withOpacity(systemColor(SystemColor::cyan), 0.4); break;
        case G::Trace::orange: colour = systemColor(SystemColor::orange); break;
        case G::Trace::accent: colour = accent(); break;
        case G::Trace::reference: colour = withOpacity(Qt::white, 0.3); break;
        }
        QPolygonF line;
        line.reserve(int(curve.levels.size()));
        const double n = double(curve.levels.size() - 1);
        for (size_t i = 0; i < curve.levels.size(); ++i)
            line << QPointF(plot.left() + plot.width() * double(i) / n, G::levelY(plot, curve.levels[i]));
        strokeCurve(p, line, colour, curve.trace == G::Trace::reference ? 1 : 2);
    }
    p.setFont(labelFont());
    p.setPen(muted());
    const QFontMetricsF metrics(p.font());
    for (const G::Label& label : picture.labels) {
        // Centred on its point, moved inside the frame where an edge label would be cut.
        const double width = metrics.horizontalAdvance(label.text) + 2;
        const double left = std::clamp(label.at.x() - width / 2, 2.0, std::max(size.width() - 2 - width, 2.0));
        p.drawText(QRectF(left, label.at.y() - 8, width, 16), Qt::AlignCenter, label.text);
    }
    p.restore();
}

void CharacterPlot::draw(QPainter& p, const RackEffect& effect, double rate, QSizeF size) {
    drawFrame(p, effect.kind, size);
    drawContent(p, effect, rate, size);
}

void CharacterPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The frame and grid change only with the size and the kind's tint: drawn once, then reused.
    drawCachedLayer(p, frame_, *this, [&](QPainter& layer) { drawFrame(layer, effect_.kind, size()); },
                    frameKind_ != effect_.kind);
    frameKind_ = effect_.kind;
    drawContent(p, effect_, rate_, size());
}

// ---------------------------------------------------------------- panel

CharacterEffectControls::CharacterEffectControls(Studio& studio, const Uuid& id, bool expanded, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id), expanded_(expanded) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(12);
    connect(&studio.rackViewUpdates(), &RackViewUpdates::changed, this, &CharacterEffectControls::refresh);
    build();
    refresh();
}

RackEffect CharacterEffectControls::effect() const {
    if (const RackEffect* slot = studio_ ? studio_->rackSlot(id_) : nullptr) return *slot;
    return RackEffect(EffectKind::eq);
}

void CharacterEffectControls::build() {
    emptyLayout(stack_);
    header_ = nullptr;
    plot_ = nullptr;
    spectrum_ = nullptr;
    parameters_.clear();
    if (!studio_) return;
    Studio& studio = *studio_;
    const RackEffect slot = effect();
    builtKind_ = slot.kind;

    header_ = new EffectGraphicHeader(studio, id_, expanded_);
    stack_->addWidget(header_);
    plot_ = new CharacterPlot(slot, studio.clip().rate);
    plot_->setFixedHeight(expanded_ ? 320 : 200);
    if (!expanded_) compactgraphs::markGivingWay(plot_, 90);
    stack_->addWidget(plot_);
    caption_ = makeLabel(characterCaption(slot.kind), systemFont(10), muted(), true);
    stack_->addWidget(caption_);
    auto* grid = new AdaptiveColumnGrid(170, 14);
    for (const EffectParameter& row : slot.kind.parameters()) {
        auto* control = new DetachedParameter(studio, id_, row, studio.rackViewUpdates());
        parameters_.push_back(control);
        grid->addWidget(control);
    }
    stack_->addLayout(grid);
    if (expanded_) {
        auto* divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette look = divider->palette();
        look.setColor(QPalette::Window, lineColor());
        divider->setPalette(look);
        stack_->addWidget(divider);
        stack_->addWidget(makeLabel(QString::fromUtf8(spectrumTitle), systemFont(9, QFont::DemiBold), muted()));
        spectrum_ = new LiveSpectrumView(&studio.liveSpectrum(), false, false);
        stack_->addWidget(spectrum_);
    }
}

void CharacterEffectControls::refresh() {
    if (!studio_) {
        setEnabled(false);
        return;
    }
    const RackEffect slot = effect();
    if (builtKind_ != slot.kind) build();
    setEnabled(studio_->rackSlot(id_) && !studio_->busy() && !studio_->compare());
    if (plot_) plot_->setEffect(slot, studio_->clip().rate);
    if (caption_) caption_->setText(characterCaption(slot.kind));
}

} // namespace tq

#include "moc_CharacterEffectControls.cpp"
