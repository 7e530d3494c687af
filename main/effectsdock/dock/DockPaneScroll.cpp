#include "main/effectsdock/dock/DockPaneScroll.hpp"

#include "main/effectsdock/dock/EffectsDock.hpp"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace tq {

DockPaneScroll::DockPaneScroll(EffectsInspector& inspector, QWidget* body)
    : QScrollArea(&inspector), inspector_(inspector) {
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("File effects"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(body);
    // The dock's panel colour shows through (the view fills what it holds by default).
    body->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    body->installEventFilter(this);
    inspector.detailBody()->installEventFilter(this);
    connect(&inspector, &EffectsInspector::paneHeightsChanged, this, &DockPaneScroll::queueFit);
    connect(&inspector, &EffectsInspector::effectSelected, this, &DockPaneScroll::revealSelected);
}

void DockPaneScroll::setFitsPane(bool fits) {
    if (fits == pane_) return;
    pane_ = fits;
    // In the pane the view sizes its part itself (fit); elsewhere the part fills it.
    setWidgetResizable(!fits);
    fit();
    updateGeometry();
}

QSize DockPaneScroll::minimumSizeHint() const {
    if (!pane_) return widget()->minimumSizeHint();
    return {QScrollArea::minimumSizeHint().width(), least_};
}

QSize DockPaneScroll::sizeHint() const {
    if (!pane_) return widget()->sizeHint();
    return {QScrollArea::sizeHint().width(), room_};
}

bool DockPaneScroll::eventFilter(QObject* watched, QEvent* event) {
    // A part's size changed (a page shown, a row added, a preview row appearing): fit again once
    // the changes of this turn are in; elsewhere the dock's own layout follows the part's least.
    if (event->type() == QEvent::LayoutRequest &&
        (watched == widget() || watched == inspector_.detailBody())) {
        if (pane_)
            queueFit();
        else if (watched == widget())
            updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

void DockPaneScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fit();
}

void DockPaneScroll::queueFit() {
    if (queued_ || !pane_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        fit();
    });
}

void DockPaneScroll::fit() {
    if (!pane_) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    const QRect area = contentsRect();
    const int width = std::max(area.width(), 1), height = area.height();
    EffectsInspector::PaneHeights parts = inspector_.paneHeights(width);
    const int least =
        parts.rows + parts.chainLeast + std::min(parts.detailLeast, int(EffectsInspector::detailMinimum));
    const int room = parts.rows + parts.chainLeast + parts.detailLeast;
    whole_ = height < room;
    QSize size;
    if (!whole_) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int chain =
            std::clamp(height - parts.rows - parts.detailLeast, parts.chainLeast, parts.chainFull);
        inspector_.fitToPane({chain, parts.detailLeast, false});
        size = QSize(width, height);
    } else {
        // The chain list has given way to its least (its rows scroll); the page lies whole below
        // it, and this view scrolls the part, beside its bar.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int inner = std::max(1, width - verticalScrollBar()->sizeHint().width());
        parts = inspector_.paneHeights(inner);
        inspector_.fitToPane({parts.chainLeast, parts.detailWhole, true});
        size = QSize(std::max(inner, widget()->minimumSizeHint().width()),
                     parts.rows + parts.chainLeast + parts.detailWhole);
    }
    if (widget()->size() != size) widget()->resize(size);
    if (least != least_ || room != room_) {
        least_ = least;
        room_ = room;
        updateGeometry();
    }
    if (revealFits_ > 0) queueReveal();
}

void DockPaneScroll::revealSelected() {
    if (!pane_) return;
    // A new page settles over a few fits (its rows arrive, its least height grows until the pane
    // scrolls): the first of them that scrolls the part brings the controls into view.
    revealFits_ = 8;
    queueFit();
}

void DockPaneScroll::queueReveal() {
    // After the fit's resize the part lays its children out in the turns that follow.
    QTimer::singleShot(0, this, [this] {
        if (revealFits_ <= 0) return;
        --revealFits_;
        QWidget* controls = inspector_.selectedControls();
        if (!controls) revealFits_ = 0;
        if (!whole_ || !controls || !controls->isVisibleTo(widget())) return;
        revealFits_ = 0;
        // The controls' top at the view's top, or as near as the part's end allows: as many of
        // them in sight as the view holds.
        const int top = controls->mapTo(widget(), QPoint(0, 0)).y();
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::clamp(top, bar->minimum(), bar->maximum()));
    });
}

} // namespace tq

#include "moc_DockPaneScroll.cpp"
