#pragma once
// Geometry checks of shown views, shared by the window tests: whether a control lies whole where a
// user reaches it, whether any text or control under a view is cut, and whether a scroll area sits
// inside another. Main thread; the widgets shown.
#include <QRect>
#include <QString>

class QAbstractScrollArea;
class QWidget;

namespace tq {
class Studio;
}

namespace tq::geometry {

// Lets queued layout requests arrive (they travel up one level per turn of the loop).
void settleLayout();
// The widget's box in its window's coordinates.
QRect boxInWindow(QWidget* widget);
// The widget's class and its name as a user knows it, for failure messages.
QString describeWidget(QWidget* widget);
// Buttons, labels, pickers, spin boxes, sliders and fields.
bool isUserControl(QWidget* widget);
// The shown widget under `scope` called `name`: by accessible name, else by a button's or label's
// text; null when none.
QWidget* shownControl(QWidget* scope, const QString& name);
// Clicks the shown control under `scope` called `name` as a user does and lets the layout settle;
// false, with a failure added, when there is none.
bool clickShown(QWidget* scope, const QString& name);
// Presses the left pane's tool button `name` under `root` as a user does; fails the test when it is
// missing or disabled.
void pressSidebarTool(QWidget* root, const char* name);
// Turns on the Direct tab's before/after comparison in `dock` and renders its preview, as a user
// does with "Render"; false when the render did not finish.
bool showRenderedComparison(QWidget* dock, Studio& studio);
// The geometry a user needs of one control: whole inside each view that holds it (a scroll area's
// viewport included, so it shows without scrolling) and inside the window, at least 14 high, over
// no sibling control.
void expectInReach(QWidget* control);
// Whether the area shows scroll bars at all (a bar-less sideways strip moved by the wheel is a
// row, not a scroll area a user sees).
bool hasBars(QAbstractScrollArea* area);
// No shown scroll area with bars inside another.
void expectNoNestedScrolling(QWidget* window);
// Every shown text or control under `scope` shows whole: inside each view that holds it and the
// window, unless a scroll area's viewport cuts it (then it scrolls into view along an axis whose
// bar the area offers, or, in a bar-less sideways row, by the wheel); a label that neither wraps
// nor elides is wide enough for its text, and a wrapping one tall enough for its lines; no two
// sibling controls overlap; no bar shows with nothing to scroll.
void expectNothingCut(QWidget* scope);

} // namespace tq::geometry
