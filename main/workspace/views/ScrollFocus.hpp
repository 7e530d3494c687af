#pragma once
// ScrollFocus: a scrolling page that only holds controls (a row of tabs, a list of buttons) is no
// stop of its own in the Tab chain: the keyboard goes straight to the controls it holds, and the
// control that takes the focus is scrolled into view, from wherever the focus came. Main thread only.

class QScrollArea;

namespace tq {

// Takes `area` out of the Tab chain and keeps the focused control inside it in view.
void holdControlsOnly(QScrollArea* area);

} // namespace tq
