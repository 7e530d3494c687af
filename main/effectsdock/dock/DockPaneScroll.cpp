#include "main/effectsdock/dock/DockPaneScroll.hpp"

#include "main/effectsdock/dock/DockPages.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/rackwindows/CompactGraphs.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"

#include <QAbstractSlider>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace tq {
namespace {

// Room kept under the first row of controls brought into view.
constexpr int paneRevealMargin = 6;


// The spacing a graph's layout puts before it, which goes with it when it is hidden.
int spacingAround(const QWidget* graph) {
    const QWidget* holder = graph->parentWidget();
    const auto* box = holder ? qobject_cast<const QBoxLayout*>(holder->layout()) : nullptr;
    return box ? std::max(box->spacing(), 0) : 0;
}

// Takes up to `excess` pixels from the graphs, the lowest first, down to their least; then hides
// those that may go, the lowest first. Returns what is still missing.
int lowerGraphs(const std::vector<QWidget*>& graphs, int excess) {
    for (auto it = graphs.rbegin(); it != graphs.rend() && excess > 0; ++it) {
        QWidget* graph = *it;
        if (graph->isHidden()) continue;
        const int take = std::min(excess, graph->maximumHeight() - compactgraphs::least(graph));
        if (take <= 0) continue;
        graph->setFixedHeight(graph->maximumHeight() - take);
        excess -= take;
    }
    for (auto it = graphs.rbegin(); it != graphs.rend() && excess > 0; ++it) {
        QWidget* graph = *it;
        if (graph->isHidden() || !compactgraphs::hides(graph)) continue;
        excess -= graph->maximumHeight() + spacingAround(graph);
        graph->hide();
    }
    return excess;
}

// Gives up to `spare` pixels back: first shows the hidden graphs that fit at their least, then
// raises the graphs, the highest first, towards their full height.
void raiseGraphs(const std::vector<QWidget*>& graphs, int spare) {
    for (QWidget* graph : graphs) {
        if (!graph->isHidden()) continue;
        const int need = compactgraphs::least(graph) + spacingAround(graph);
        if (need > spare) continue;
        graph->setFixedHeight(compactgraphs::least(graph));
        graph->show();
        spare -= need;
    }
    for (QWidget* graph : graphs) {
        if (graph->isHidden() || spare <= 0) continue;
        const int add = std::min(spare, compactgraphs::full(graph) - graph->maximumHeight());
        if (add <= 0) continue;
        graph->setFixedHeight(graph->maximumHeight() + add);
        spare -= add;
    }
}

} // namespace

// The first slider of a kind group in reading order: it stands in the effect's first row of
// controls.
QWidget* firstSliderOfGroup(QWidget* group) {
    QWidget* first = nullptr;
    QPoint at;
    for (QWidget* candidate : group->findChildren<QWidget*>()) {
        if (!candidate->isVisibleTo(group)) continue;
        auto* plain = qobject_cast<QAbstractSlider*>(candidate);
        if (!qobject_cast<ParameterSlider*>(candidate) && !(plain && plain->orientation() == Qt::Horizontal))
            continue;
        const QPoint place = candidate->mapTo(group, QPoint(0, 0));
        if (!first || place.y() < at.y() || (place.y() == at.y() && place.x() < at.x())) {
            first = candidate;
            at = place;
        }
    }
    return first;
}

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
        spare_ = height - room;
    } else {
        // The chain list has given way to its least (its rows scroll); the page lies whole below
        // it, and this view scrolls the part, beside its bar.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int inner = std::max(1, width - verticalScrollBar()->sizeHint().width());
        parts = inspector_.paneHeights(inner);
        inspector_.fitToPane({parts.chainLeast, parts.detailWhole, true});
        spare_ = 0;
        size = QSize(std::max(inner, widget()->minimumSizeHint().width()),
                     parts.rows + parts.chainLeast + parts.detailWhole);
    }
    if (widget()->size() != size) widget()->resize(size);
    if (least != least_ || room != room_) {
        least_ = least;
        room_ = room;
        updateGeometry();
    }
    queueSettle();
}

void DockPaneScroll::revealSelected() {
    if (!pane_) return;
    // A new page settles over a few fits (its rows arrive, its least height grows until the pane
    // scrolls): the first of them that scrolls the part brings the controls into view.
    revealFits_ = 8;
    queueFit();
}

void DockPaneScroll::queueSettle() {
    // After the fit's resize the part lays its children out in the turns that follow.
    if (settleQueued_) return;
    settleQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        settleQueued_ = false;
        if (!pane_) return;
        // Whether the pane is where the last bringing into view left it (a part grown shorter
        // may have pulled the scroll back to its end), nobody having scrolled it since.
        const QScrollBar* bar = verticalScrollBar();
        const bool left = bar->value() == std::min(revealedValue_, bar->maximum());
        // A graph that changed lays the part out again: the fit is made now, so that the controls
        // come into view in the same turn.
        bool changed = false;
        for (int round = 0; round < 4 && fitGraphs(); ++round) {
            changed = true;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            fit();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        // Controls brought into view on the graphs' old heights come into view again on the new,
        // while the pane still follows the selection (its first fits after it).
        if (changed && revealedAt_ > 0 && left) revealFits_ = std::max(revealFits_, 1);
        if (revealedAt_ > 0) --revealedAt_;
        if (revealFits_ > 0) reveal();
    });
}

bool DockPaneScroll::fitGraphs() {
    SelectedEffectControls* controls = inspector_.selectedControls();
    QWidget* group = controls ? controls->kindGroup() : nullptr;
    if (!group || !controls->isVisibleTo(widget())) return false;
    std::vector<QWidget*> graphs;
    for (QWidget* child : group->findChildren<QWidget*>())
        if (compactgraphs::givesWay(child)) graphs.push_back(child);
    if (graphs.empty()) return false;
    // In layout order, the highest first.
    std::stable_sort(graphs.begin(), graphs.end(), [group](QWidget* a, QWidget* b) {
        return a->mapTo(group, QPoint(0, 0)).y() < b->mapTo(group, QPoint(0, 0)).y();
    });
    // Measured on the part as laid out: wait for the layout to take the graphs' heights.
    const auto unsettled = [&graphs] {
        return std::any_of(graphs.begin(), graphs.end(), [](QWidget* graph) {
            return !graph->isHidden() && graph->height() != graph->maximumHeight();
        });
    };
    // The layouts' pending requests first: they place the graphs as they are now.
    if (unsettled()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (unsettled()) {
        if (++graphWaits_ > 8) return false;
        queueSettle();
        return true;
    }
    graphWaits_ = 0;
    const auto heights = [&graphs] {
        std::vector<int> all;
        for (QWidget* graph : graphs) all.push_back(graph->isHidden() ? -1 : graph->maximumHeight());
        return all;
    };
    const std::vector<int> before = heights();
    if (!whole_) {
        // The part shows whole: the graphs take back what the pane has beyond it.
        if (spare_ > 0) raiseGraphs(graphs, spare_);
    } else if (QWidget* slider = firstSliderOfGroup(group)) {
        const int top = controls->mapTo(widget(), QPoint(0, 0)).y();
        const int bottom = slider->mapTo(widget(), QPoint(0, slider->height())).y() + paneRevealMargin;
        const int excess = bottom - top - viewport()->height();
        if (excess > 0) lowerGraphs(graphs, excess);
        else if (excess < 0) raiseGraphs(graphs, -excess);
    }
    return heights() != before;
}

void DockPaneScroll::reveal() {
    if (revealFits_ <= 0) return;
    --revealFits_;
    SelectedEffectControls* controls = inspector_.selectedControls();
    if (!controls) revealFits_ = 0;
    if (!whole_ || !controls || !controls->isVisibleTo(widget())) return;
    revealFits_ = 0;
    revealedAt_ = 16;
    // The controls' top at the view's top, or as near as the part's end allows: as many of them in
    // sight as the view holds. Where even the graphs at their least leave no room for the first
    // row of controls under the heading, the view goes on down to that row.
    int top = controls->mapTo(widget(), QPoint(0, 0)).y();
    if (QWidget* group = controls->kindGroup())
        if (QWidget* slider = firstSliderOfGroup(group)) {
            const int bottom = slider->mapTo(widget(), QPoint(0, slider->height())).y() + paneRevealMargin;
            // Never past the top of the kind's own group: its heading stays with its controls.
            const int groupTop = group->mapTo(widget(), QPoint(0, 0)).y();
            top = std::max(top, std::min(bottom - viewport()->height(), groupTop));
        }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(top, bar->minimum(), bar->maximum()));
    revealedValue_ = bar->value();
}

} // namespace tq

#include "moc_DockPaneScroll.cpp"
