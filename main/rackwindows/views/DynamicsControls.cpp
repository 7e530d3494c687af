#include "main/rackwindows/views/DynamicsControls.hpp"

#include "main/rackwindows/CompactGraphs.hpp"

#include "main/rackwindows/RackParameterBinding.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/views/EffectGraphicHeader.hpp"
#include "main/rackwindows/views/LayoutEmptying.hpp"
#include "main/rackwindows/views/PlotStroke.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

QLabel* makeLabelDynamicsControls(const QString& text, const QFont& font, const QColor& colour, bool wrap = false) {
    auto* label = new QLabel(text);
    label->setFont(font);
    QPalette look = label->palette();
    look.setColor(QPalette::WindowText, colour);
    label->setPalette(look);
    label->setWordWrap(wrap);
    return label;
}

QFont monoFont(double size) {
    QFont font = systemFont(size);
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// A small painted button: the panel's flat chip (the tint at 0.08, a hairline), raised in the tint
// at 0.3 while checked.
class ChipButton : public QPushButton {
  public:
    ChipButton(const QString& text, double size, QWidget* parent = nullptr) : QPushButton(text, parent) {
        setFont(systemFont(size));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 16, 20};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.45);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor tint = accent();
        p.setPen(QPen(withOpacity(tint, 0.22), 1));
        p.setBrush(withOpacity(tint, isChecked() ? 0.3 : (isDown() ? 0.18 : 0.08)));
        p.drawRoundedRect(box, 4, 4);
        QFont f = font();
        if (isChecked()) f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(textColor());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// One readout: the label in its colour and the right-aligned value, on the canvas colour.
class Readout : public QWidget {
  public:
    Readout(const QString& label, const QColor& colour, QLabel*& value) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(3);
        row->addWidget(makeLabelDynamicsControls(label, systemFont(10), colour));
        value = makeLabelDynamicsControls(QString(), monospacedDigitFont(10), textColor());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value, 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(path, canvasColor());
    }
};

// The history plot.
class HistoryPlot : public QWidget {
  public:
    explicit HistoryPlot(DynamicsDisplayState& display) : display_(&display) { setMinimumHeight(40); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double W = width(), H = height();
        drawCachedLayer(p, grid_, *this, [&](QPainter& layer) {
            QPainterPath canvas;
            canvas.addRoundedRect(QRectF(rect()), 4, 4);
            layer.fillPath(canvas, canvasColor());
            // The traces and the grid stay inside the canvas (levels are clamped), so no clip path.
            layer.setFont(systemFont(8));
            for (int a : {-60, -36, -12, 0}) {
                const double y = -a * H / 72;
                layer.setPen(QPen(withOpacity(Qt::white, 0.12), 1));
                layer.drawLine(QPointF(26, y), QPointF(W, y));
                layer.setPen(muted());
                // Centred on its line, kept inside the canvas.
                layer.drawText(QRectF(0, std::clamp(y - 6, 0.0, std::max(H - 12, 0.0)), 24, 12), Qt::AlignCenter,
                               QString::number(a));
            }
        });
        if (!display_) return;
        const std::vector<DynamicsReading>& readings = display_->readings();
        const int n = int(readings.size());
        if (n < 2) return;
        auto trace = [&](auto value, const QColor& colour, double width) {
            QPolygonF line;
            line.reserve(n);
            for (int k = 0; k < n; ++k)
                line << QPointF(DynamicsHistory::x(k, n, W), DynamicsHistory::y(value(readings[size_t(k)]), H));
            strokeCurve(p, line, colour, width);
        };
        trace([](const DynamicsReading& r) { return r.input; }, systemColor(SystemColor::cyan), 1.3);
        trace([](const DynamicsReading& r) { return r.output; }, accent(), 1.3);
        trace([](const DynamicsReading& r) { return -r.reduction; }, systemColor(SystemColor::orange), 2);
    }

  private:
    QPointer<DynamicsDisplayState> display_;
    QImage grid_;
};

} // namespace

// ---------------------------------------------------------------- display state

void DynamicsDisplayState::setHeld(bool held) {
    if (held_ == held) return;
    held_ = held;
    emit changed();
}

void DynamicsDisplayState::append(const DynamicsReading& reading) {
    DynamicsHistory::append(readings_, reading);
    emit changed();
}

void DynamicsDisplayState::clear() {
    readings_.clear();
    emit changed();
}

// ---------------------------------------------------------------- transfer plot

DynamicsTransfer::DynamicsTransfer(Studio& studio, const Uuid& id, const RackEffect& effect, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id), effect_(effect) {
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Transfer curve"));
    setCursor(Qt::CrossCursor);
}

void DynamicsTransfer::setEffect(const RackEffect& effect) {
    if (effect == effect_) return;
    effect_ = effect;
    update();
}

DynamicsTransferGeometry DynamicsTransfer::geometry() const { return {double(width()), double(height())}; }

void DynamicsTransfer::dragTo(QPointF position) {
    const std::string key = DynamicsTransferGeometry::handleKey(effect_.kind);
    const EffectParameter* row = effect_.kind.parameter(key);
    if (!row || !studio_) return;
    if (studio_->busy() || studio_->compare()) return;
    const double value = geometry().dragValue(effect_.kind, position);
    rackParameterBinding(*studio_, id_, key, row->range, row->initial).set(value);
}

void DynamicsTransfer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragTo(event->position());
}

void DynamicsTransfer::mouseMoveEvent(QMouseEvent* event) {
    cursor_ = event->position();
    if (event->buttons() & Qt::LeftButton) dragTo(event->position());
    update();
}

void DynamicsTransfer::leaveEvent(QEvent* event) {
    cursor_.reset();
    update();
    QWidget::leaveEvent(event);
}

void DynamicsTransfer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DynamicsTransferGeometry g = geometry();
    const double PW = g.plotWidth(), PH = g.plotHeight();
    // The curve is clamped to the axes and the handle stays inside the plot's margins, so no
    // clip path (one would send every stroke through a mask).
    drawCachedLayer(p, grid_, *this, [&](QPainter& layer) {
        QPainterPath canvas;
        canvas.addRoundedRect(QRectF(rect()), 6, 6);
        layer.fillPath(canvas, canvasColor());
        const QFont labels = monoFont(8);
        layer.setFont(labels);
        const std::vector<int> levels = g.levelLabels(QFontMetricsF(labels).height());
        for (int v = -96; v <= 0; v += 12) {
            layer.setPen(QPen(withOpacity(Qt::white, v == 0 ? 0.3 : 0.1), 1));
            layer.drawLine(QPointF(g.x(v), 8), QPointF(g.x(v), 8 + PH));
            layer.drawLine(QPointF(38, g.y(v)), QPointF(38 + PW, g.y(v)));
            layer.setPen(muted());
            if (std::find(levels.begin(), levels.end(), v) != levels.end())
                layer.drawText(QRectF(0, g.y(v) - 6, 40, 12), Qt::AlignCenter, QString::number(v));
            if (v % 24 == 0)
                layer.drawText(QRectF(g.x(v) - 20, PH + 18, 40, 12), Qt::AlignCenter, QString::number(v));
        }
        QPen unity(withOpacity(Qt::white, 0.3), 1);
        unity.setDashPattern({4, 4});
        layer.setPen(unity);
        layer.drawLine(QPointF(38, 8 + PH), QPointF(38 + PW, 8));
    });

    const std::vector<QPointF> curve = g.curve(effect_);
    strokeCurve(p, QPolygonF(QList<QPointF>(curve.begin(), curve.end())), accent(), 2.5);

    const double level = DynamicsTransferGeometry::handleLevel(effect_);
    QPen reference(withOpacity(systemColor(SystemColor::orange), 0.55), 1);
    reference.setDashPattern({3, 3});
    p.setPen(reference);
    p.drawLine(QPointF(38, g.y(level)), QPointF(38 + PW, g.y(level)));

    if (cursor_) {
        p.setPen(Qt::white);
        p.setFont(monoFont(9));
        p.drawText(QRectF(45, 10, width() - 50, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   g.hoverText(effect_, cursor_->x()));
    }

    const QPointF handle = g.handleCentre(effect_);
    const double r = DynamicsTransferGeometry::handleSide / 2;
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(systemColor(SystemColor::orange));
    p.drawEllipse(handle, r, r);
}

// ---------------------------------------------------------------- activity

DynamicsActivity::DynamicsActivity(Studio& studio, const Uuid& id, DynamicsDisplayState& display, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id), display_(&display), timer_(new QTimer(this)) {
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, &DynamicsActivity::tick);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(makeLabelDynamicsControls(QStringLiteral("LEVEL HISTORY \u00b7 12 s"), systemFont(9, QFont::DemiBold),
                                textColor()));
    header->addStretch(1);
    freeze_ = new ChipButton(QStringLiteral("Freeze"), 9);
    freeze_->setFixedWidth(64);
    clear_ = new ChipButton(QStringLiteral("Clear"), 9);
    definition(clear_, QStringLiteral("Clear the dynamics display history."));
    connect(freeze_, &QPushButton::clicked, this, [this] {
        if (display_) display_->setHeld(!display_->held());
    });
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (display_) display_->clear();
    });
    header->addWidget(freeze_);
    header->addWidget(clear_);
    stack->addLayout(header);

    auto* readouts = new QHBoxLayout;
    readouts->setSpacing(6);
    const std::pair<const char*, QColor> items[] = {{"IN", systemColor(SystemColor::cyan)},
                                                     {"OUT", accent()},
                                                     {"GR", systemColor(SystemColor::orange)}};
    for (const auto& [label, colour] : items) {
        QLabel* value = nullptr;
        readouts->addWidget(new Readout(QString::fromLatin1(label), colour, value), 1);
        values_.push_back(value);
    }
    stack->addLayout(readouts);

    plot_ = new HistoryPlot(display);
    stack->addWidget(plot_, 1);
    stack->addWidget(makeLabelDynamicsControls(QString::fromUtf8(legend), systemFont(8), muted()));

    connect(&display, &DynamicsDisplayState::changed, this, &DynamicsActivity::refresh);
    refresh();
}

void DynamicsActivity::tick() {
    if (!display_ || display_->held()) return;
    display_->append(studio_ ? dynamicsReading(*studio_, id_) : DynamicsReading::idle());
}

QStringList DynamicsActivity::readoutTexts() const {
    QStringList texts;
    for (QLabel* value : values_) texts << value->text();
    return texts;
}

void DynamicsActivity::refresh() {
    const DynamicsReading reading =
        display_ ? DynamicsHistory::newest(display_->readings()) : DynamicsReading::idle();
    values_[0]->setText(DynamicsHistory::readoutText(reading.input));
    values_[1]->setText(DynamicsHistory::readoutText(reading.output));
    values_[2]->setText(QString::asprintf("%.1f dB", reading.reduction));
    const bool held = display_ && display_->held();
    freeze_->setText(held ? QStringLiteral("Resume") : QStringLiteral("Freeze"));
    freeze_->setChecked(false);
    freeze_->setAccessibleName(freeze_->text());
    plot_->update();
}

void DynamicsActivity::showEvent(QShowEvent* event) {
    timer_->start();
    QWidget::showEvent(event);
}

void DynamicsActivity::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------- panel

DynamicsControls::DynamicsControls(Studio& studio, const Uuid& id, bool expanded, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id), expanded_(expanded), display_(new DynamicsDisplayState(this)) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(12);
    connect(&studio.rackViewUpdates(), &RackViewUpdates::changed, this, &DynamicsControls::refresh);
    build();
    refresh();
}

RackEffect DynamicsControls::effect() const {
    if (const RackEffect* slot = studio_ ? studio_->rackSlot(id_) : nullptr) return *slot;
    return RackEffect(EffectKind::compressor);
}

QPushButton* DynamicsControls::detectionButton(int value) const {
    return detection_ ? qobject_cast<QPushButton*>(detection_->button(value)) : nullptr;
}

void DynamicsControls::build() {
    emptyLayout(stack_);
    header_ = nullptr;
    transfer_ = nullptr;
    activity_ = nullptr;
    detection_ = nullptr;
    parameters_.clear();
    if (!studio_) return;
    Studio& studio = *studio_;
    const RackEffect slot = effect();
    builtKind_ = slot.kind;

    header_ = new EffectGraphicHeader(studio, id_, expanded_);
    stack_->addWidget(header_);
    transfer_ = new DynamicsTransfer(studio, id_, slot);
    transfer_->setFixedHeight(expanded_ ? 300 : 220);
    if (!expanded_) compactgraphs::markGivingWay(transfer_, 80);
    stack_->addWidget(transfer_);
    caption_ = makeLabelDynamicsControls(dynamicsCaption(slot.kind), systemFont(9), muted(), true);
    stack_->addWidget(caption_);
    activity_ = new DynamicsActivity(studio, id_, *display_);
    activity_->setFixedHeight(expanded_ ? 190 : 150);
    // The level history is a display only: in a short pane it goes before the controls do.
    if (!expanded_)
        compactgraphs::markGivingWay(activity_, std::min(activity_->layout()->minimumSize().height(), 150), true);
    stack_->addWidget(activity_);

    if (slot.kind == EffectKind::compressor) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(makeLabelDynamicsControls(QStringLiteral("Detection"), systemFont(10), textColor()));
        line->addSpacing(8);
        detection_ = new QButtonGroup(row);
        detection_->setExclusive(true);
        const QString titles[] = {QStringLiteral("Peak"), QStringLiteral("RMS \u00b7 10 ms")};
        for (int value = 0; value < 2; ++value) {
            auto* button = new ChipButton(titles[value], 10);
            button->setCheckable(true);
            detection_->addButton(button, value);
            line->addWidget(button);
        }
        line->addStretch(1);
        row->setAccessibleName(QStringLiteral("Detection"));
        definition(row, QString::fromLatin1(detectionHover));
        for (QAbstractButton* button : detection_->buttons()) definition(button, QString::fromLatin1(detectionHover));
        connect(detection_, &QButtonGroup::idClicked, this, [this](int value) {
            const EffectParameter* row = EffectKind(EffectKind::compressor).parameter("detector");
            if (studio_ && row) rackParameterBinding(*studio_, id_, "detector", {0, 1}, row->initial).set(value);
        });
        stack_->addWidget(row);
    }

    auto* grid = new AdaptiveColumnGrid(170, 12);
    for (const EffectParameter& row : slot.kind.parameters()) {
        if (row.id == "detector") continue;
        auto* control = new DetachedParameter(studio, id_, row, studio.rackViewUpdates());
        parameters_.push_back(control);
        grid->addWidget(control);
    }
    stack_->addLayout(grid);
    help_ = makeLabelDynamicsControls(dynamicsHelp(slot.kind), systemFont(10), muted(), true);
    stack_->addWidget(help_);
}

void DynamicsControls::refresh() {
    if (!studio_) {
        setEnabled(false);
        return;
    }
    const RackEffect slot = effect();
    if (builtKind_ != slot.kind) build();
    setEnabled(studio_->rackSlot(id_) && !studio_->busy() && !studio_->compare());
    if (transfer_) transfer_->setEffect(slot);
    if (detection_) {
        const int value = slot.value("detector") > 0.5 ? 1 : 0;
        if (QAbstractButton* button = detection_->button(value)) {
            button->setChecked(true);
            for (QAbstractButton* other : detection_->buttons()) other->update();
        }
    }
}

} // namespace tq

#include "moc_DynamicsControls.cpp"
