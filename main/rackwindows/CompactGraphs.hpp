#pragma once
// A graph of an effect's compact controls that gives way when its host is too short for the graph
// and the first row of controls together: its host may lower it from the height it was given
// (its full height) down to `least`, and, where it `hides`, take it away altogether below that.
// The controls themselves never give way. Main thread only.
#include <QVariant>
#include <QWidget>

namespace tq::compactgraphs {

inline constexpr char leastProperty[] = "tqGraphLeast";
inline constexpr char fullProperty[] = "tqGraphFull";
inline constexpr char hidesProperty[] = "tqGraphHides";

// `graph` has its full height as its fixed height already.
inline void markGivingWay(QWidget* graph, int least, bool hides = false) {
    graph->setProperty(leastProperty, least);
    graph->setProperty(fullProperty, graph->maximumHeight());
    graph->setProperty(hidesProperty, hides);
}

inline bool givesWay(const QWidget* widget) { return widget->property(leastProperty).isValid(); }
inline int least(const QWidget* graph) { return graph->property(leastProperty).toInt(); }
inline int full(const QWidget* graph) { return graph->property(fullProperty).toInt(); }
inline bool hides(const QWidget* graph) { return graph->property(hidesProperty).toBool(); }

} // namespace tq::compactgraphs
