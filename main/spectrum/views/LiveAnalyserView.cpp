#include "main/spectrum/views/LiveAnalyserView.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/AnalyserOptions.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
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

namespace tq {

namespace G = SpectrumGeometry;
namespace Kit = SpectrumViewKit;

namespace {

QPainterPath pathThrough(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

QColor analyserOrange() {
    return systemColor(SystemColor::orange);
}

} // namespace

// --- Canvas ------------------------------------------------------------------------------------

LiveSpectrumCanvas::LiveSpectrumCanvas(LiveSpectrumModel* model, bool expanded, QWidget* parent)
    : QWidget(parent), model_(model), expanded_(expanded) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (!model) return;
    const auto repaint = [this] { update(); };
    for (auto signal : {&LiveSpectrumModel::beforeChanged, &LiveSpectrumModel::afterChanged,
                        &LiveSpectrumModel::peaksChanged, &LiveSpectrumModel::showBeforeChanged,
                        &LiveSpectrumModel::showPeaksChanged, &LiveSpectrumModel::sizeChanged})
        connect(model, signal, this, repaint);
    for (auto signal : {&LiveSpectrumModel::floorDBChanged, &LiveSpectrumModel::ceilingDBChanged,
                        &LiveSpectrumModel::rateChanged}) {
        connect(model, signal, this, repaint);
        connect(model, signal, this, &LiveSpectrumCanvas::refreshLabel);
    }
    refreshLabel();
}

void LiveSpectrumCanvas::refreshLabel() {
    if (model_) setAccessibleName(G::accessibleLabel(*model_));
}

void LiveSpectrumCanvas::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    paintPlot(painter, QSizeF(size()));
}

void LiveSpectrumCanvas::paintPlot(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything drawn lies inside the rounded background (the plot and its labels keep clear of
    // the corners), so no clip path is needed: a clip path would cost more than the curves.
    painter.setPen(Qt::NoPen);
    painter.setBrush(canvasColor());
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 4, 4);
    if (!model_) {
        painter.restore();
        return;
    }
    const LiveSpectrumModel& model = *model_;
    const QRectF plot = G::plotRect(size);
    const double fmax = G::displayLimit(model.rate());
    const QPen gridPen(withOpacity(Qt::white, 0.13), 0.5);
    // Resolved once: looking a family up costs more than a whole strip.
    static const QFont labels = [] {
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(7);
        return font;
    }();
    painter.setFont(labels);
    static const QFontMetricsF metrics(labels);

    for (int level : G::levelGrid(model.floorDB(), model.ceilingDB(), expanded_)) {
        const double y = G::levelY(plot, model.normalisedY(float(level)));
        painter.setPen(gridPen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QString text = QString::number(level);
        painter.setPen(muted());
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(QPointF(24 - width, y + metrics.capHeight() / 2), text);
    }
    for (const G::FrequencyLine& line : G::frequencyGrid(fmax)) {
        const double x = G::frequencyX(plot, fmax, line.frequency);
        painter.setPen(gridPen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(muted());
        const double width = metrics.horizontalAdvance(line.label);
        // Centred on its line, but never cut by the canvas's rounded edge.
        const double left = std::clamp(x - width / 2, 2.0, std::max(2.0, size.width() - 2 - width));
        painter.drawText(QPointF(left, size.height() - 5 + metrics.capHeight() / 2), line.label);
    }

    painter.setBrush(Qt::NoBrush);
    if (model.showBefore()) {
        painter.setPen(QPen(withOpacity(analyserOrange(), 0.8), 1));
        painter.drawPath(pathThrough(G::curvePoints(model.before(), model, plot)));
    }
    if (model.showPeaks()) {
        painter.setPen(QPen(withOpacity(Qt::white, 0.4), 1));
        painter.drawPath(pathThrough(G::curvePoints(model.peaks(), model, plot)));
    }
    const std::vector<QPointF> after = G::curvePoints(model.after(), model, plot);
    if (!after.empty()) {
        QPainterPath curve = pathThrough(after);
        QPainterPath fill = curve;
        fill.lineTo(plot.right(), plot.bottom());
        fill.lineTo(plot.left(), plot.bottom());
        fill.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent(), 0.1));
        painter.drawPath(fill);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent(), 1.5));
        painter.drawPath(curve);
    }
    painter.restore();
}

// --- View --------------------------------------------------------------------------------------

LiveSpectrumView::LiveSpectrumView(LiveSpectrumModel* model, bool expanded, bool compact,
                                   std::optional<int> plotHeight, WorkspacePreferences* layout,
                                   QWidget* parent, WorkspaceTools* tools)
    : QWidget(parent), model_(model), layout_(layout ? layout : &WorkspacePreferences::shared()),
      tools_(tools ? tools : &WorkspaceTools::shared()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    // 1. Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    QLabel* title =
        Kit::label(QStringLiteral("LIVE SPECTRUM"), systemFont(9, QFont::DemiBold), textColor(), 1, this);
    title->setAccessibleName(QStringLiteral("LIVE SPECTRUM"));
    defined(title, "LIVE SPECTRUM");
    // The title keeps its width at the narrowest strip; the space between gives way first.
    title->setMinimumWidth(title->sizeHint().width());
    header->addWidget(title);
    header->addStretch(1);
    status_ =
        stableReadout(QString(), 48, Qt::AlignRight, monospacedDigitFont(8, QFont::DemiBold), muted(), this);
    header->addWidget(status_);
    if (compact) {
        expand_ = Kit::expanderButton(QStringLiteral("chevron.up"), QStringLiteral("Expand analyser"),
                                      QStringLiteral("Expand the analyser in the dynamic workspace"), this);
        connect(expand_, &QPushButton::clicked, this, [this] {
            tools_->setTab(QStringLiteral("Spectrum"));
            layout_->update([](WorkspaceLayout& l) { l.libraries = true; });
        });
        header->addWidget(expand_);
        options_ = new SpectrumOptions(model, this);
        header->addWidget(options_);
        connect(layout_, &WorkspacePreferences::valueChanged, this, &LiveSpectrumView::refreshChevron);
        refreshChevron();
    }
    if (!expanded) {
        larger_ = Kit::expanderButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                      QStringLiteral("Open larger spectrum window"),
                                      QStringLiteral("Open larger spectrum window"), this);
        connect(larger_, &QPushButton::clicked, this, [this] {
            if (model_) openLarger(*model_);
        });
        header->addWidget(larger_);
    }
    column->addLayout(header);

    // 2. The plot.
    canvas_ = new LiveSpectrumCanvas(model, expanded, this);
    if (plotHeight)
        canvas_->setFixedHeight(*plotHeight);
    else if (expanded)
        canvas_->setMinimumHeight(260);
    else
        canvas_->setFixedHeight(130);
    canvas_->setSizePolicy(QSizePolicy::Expanding,
                           expanded && !plotHeight ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    column->addWidget(canvas_, expanded && !plotHeight ? 1 : 0);

    // 3. and 4. The rows under the plot.
    if (!compact) {
        rows_ = new QWidget(this);
        auto* rowsColumn = new QVBoxLayout(rows_);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(7);
        auto* switches = new QHBoxLayout;
        switches->setSpacing(10);
        before_ = new PanelCheckBox(QStringLiteral("Before"), rows_);
        before_->setFont(systemFont(9));
        before_->setLabelColor(analyserOrange());
        definition(before_, QStringLiteral("Spectrum of the signal entering the effects rack."));
        connect(before_, &QCheckBox::clicked, this, [this](bool on) {
            if (model_) model_->setShowBefore(on);
        });
        switches->addWidget(before_);
        source_ = stableReadout(QString(), 75, Qt::AlignLeft, monospacedDigitFont(9), accent(), rows_);
        switches->addWidget(source_);
        switches->addStretch(1);
        hold_ = new PanelCheckBox(QStringLiteral("Hold peaks"), rows_);
        hold_->setFont(systemFont(9));
        definition(hold_,
                   QStringLiteral("Retains the highest displayed level at each frequency until reset. Audio "
                                  "continues playing normally."));
        connect(hold_, &QCheckBox::clicked, this, [this](bool on) {
            if (model_) model_->setShowPeaks(on);
        });
        switches->addWidget(hold_);
        rowsColumn->addLayout(switches);

        auto* settings = new QHBoxLayout;
        settings->setSpacing(6);
        summary_ = Kit::label(QString(), systemFont(8), muted(), 0, rows_);
        settings->addWidget(summary_);
        settings->addStretch(1);
        options_ = new SpectrumOptions(model, rows_);
        settings->addWidget(options_);
        rowsColumn->addLayout(settings);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        freeze_ = Kit::textButton(QStringLiteral("Resume"), textColor(), 9, rows_);
        // 44 points, or the width "Resume" needs when this platform's font is wider, so that
        // neither label is cut and the button keeps one width in both states.
        freeze_->setFixedWidth(std::max(44, freeze_->sizeHint().width()));
        freeze_->setText(QStringLiteral("Freeze"));
        freeze_->setAccessibleName(freeze_->text());
        definition(freeze_,
                   QStringLiteral("Freeze holds the displayed spectrum; audio continues processing. Resume "
                                  "restores live updates."));
        connect(freeze_, &QPushButton::clicked, this, [this] {
            if (model_) model_->setFrozen(!model_->frozen());
        });
        buttons->addWidget(freeze_);
        resetPeaks_ = Kit::textButton(QStringLiteral("Reset peaks"), textColor(), 9, rows_);
        definition(resetPeaks_, QStringLiteral("Clears held spectrum maxima so new peaks can be measured."));
        connect(resetPeaks_, &QPushButton::clicked, this, [this] {
            if (model_) model_->setPeaks(model_->after());
        });
        buttons->addWidget(resetPeaks_);
        buttons->addStretch(1);
        rowsColumn->addLayout(buttons);
        column->addWidget(rows_);
    }
    if (expanded && plotHeight) column->addStretch(1);

    if (model) {
        for (auto signal : {&LiveSpectrumModel::frozenChanged, &LiveSpectrumModel::runningChanged,
                            &LiveSpectrumModel::showBeforeChanged, &LiveSpectrumModel::showPeaksChanged,
                            &LiveSpectrumModel::sourceChanged})
            connect(model, signal, this, &LiveSpectrumView::refreshState);
        for (auto signal : {&LiveSpectrumModel::sizeChanged, &LiveSpectrumModel::windowTypeChanged})
            connect(model, signal, this, &LiveSpectrumView::refreshSettings);
    }
    refreshState();
    refreshSettings();
}

LiveSpectrumModel* LiveSpectrumView::model() const {
    return model_;
}

void LiveSpectrumView::refreshState() {
    if (!model_) return;
    status_->setText(SpectrumGeometry::statusWord(model_->frozen(), model_->running()));
    status_->setColour(model_->running() ? accent() : muted());
    if (before_) before_->setChecked(model_->showBefore());
    if (hold_) hold_->setChecked(model_->showPeaks());
    if (source_) source_->setText(model_->source());
    if (freeze_) {
        const QString text = model_->frozen() ? QStringLiteral("Resume") : QStringLiteral("Freeze");
        if (freeze_->text() != text) {
            freeze_->setText(text);
            freeze_->setAccessibleName(text);
        }
    }
}

void LiveSpectrumView::refreshSettings() {
    if (!model_ || !summary_) return;
    summary_->setText(SpectrumGeometry::settingsSummary(*model_));
}

void LiveSpectrumView::refreshChevron() {
    if (!expand_) return;
    expand_->setProperty("symbol", layout_->value().spectrumHeight > 100 ? QStringLiteral("chevron.down")
                                                                         : QStringLiteral("chevron.up"));
    expand_->update();
}

QWidget* LiveSpectrumView::openLarger(LiveSpectrumModel& model) {
    auto* host = new QWidget;
    host->setAutoFillBackground(true);
    QPalette look = host->palette();
    look.setColor(QPalette::Window, panel());
    host->setPalette(look);
    auto* padding = new QVBoxLayout(host);
    padding->setContentsMargins(16, 16, 16, 16);
    padding->addWidget(new LiveSpectrumView(&model, true, false, std::nullopt, nullptr, host));
    return ToolWindows::shared().showUtility(QString::fromLatin1(largerTitle), host, largerWidth,
                                             largerHeight);
}

} // namespace tq

#include "moc_LiveAnalyserView.cpp"
