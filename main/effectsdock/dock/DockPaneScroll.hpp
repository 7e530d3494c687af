#pragma once
// DockPaneScroll: the effects dock's scroll view, holding everything above its process area.
// In a holder of its own (the floating rack's column) it shows no bars: its part fills it, as high
// as the part needs at least. In the main window's right pane (setFitsPane) it fits the part to its
// height at every resize and whenever the dock's rows or page change: while it holds the fixed rows,
// the chain list at its least and the detail area's page whole, the part fills it exactly (the chain
// list giving way first, its rows scrolling) and it shows no bars; below that the chain list stays
// at its least, its rows scrolling, the page lies whole below it, and this view scrolls the part:
// when an effect is selected (or added) it brings the effect's controls into view. Main thread
// only.
#include <QScrollArea>

namespace tq {

class EffectsInspector;

// The first slider of an effect's kind group in reading order (top to bottom, then left to right):
// it stands in the effect's first row of controls.
QWidget* firstSliderOfGroup(QWidget* group);

class DockPaneScroll : public QScrollArea {
    Q_OBJECT
  public:
    // `body` is the dock's part above its process area, already laid out.
    DockPaneScroll(EffectsInspector& inspector, QWidget* body);

    void setFitsPane(bool fits);
    bool fitsPane() const { return pane_; }
    // Whether the view scrolls the part as a whole now.
    bool scrollsWhole() const { return whole_; }
    // In the pane: the least height at which the part shows without this view scrolling (the
    // fixed rows, the chain list at its least, the detail area at the dock's least: a hint may
    // scroll inside it), which the window's panes give first. Elsewhere: the part's least.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // In the pane: the height at which the part shows its page whole without this view scrolling.
    int roomHeight() const { return room_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();
    void queueFit();
    // Scrolls the selected effect's controls into view once the part is fitted.
    void revealSelected();
    void queueSettle();
    // Brings the selected effect's controls into view (their first row of controls at least).
    void reveal();
    // Lowers or raises the selected effect's graphs that give way so that its heading, picker
    // and first row of controls fit the view together; true if one changed (a fit follows).
    bool fitGraphs();

    EffectsInspector& inspector_;
    bool pane_ = false;
    bool whole_ = false;
    bool queued_ = false;
    bool settleQueued_ = false;
    // Height the pane has beyond the part's page while it does not scroll the part.
    int spare_ = 0;
    // Turns waited for the part's layout to take the graphs' new heights.
    int graphWaits_ = 0;
    // Fits left in which a selected effect's controls are still to be brought into view.
    int revealFits_ = 0;
    // Settles left in which graphs that change bring the controls into view again.
    int revealedAt_ = 0;
    // Where the last bringing into view left the pane's scroll.
    int revealedValue_ = 0;
    int least_ = 0;
    int room_ = 0;
};

} // namespace tq
