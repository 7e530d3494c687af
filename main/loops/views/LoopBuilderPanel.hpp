#pragma once
// LoopBuilderPanel: the loop builder's view over the Studio and one LoopBuilderState. Compact (a
// sideways-scrolling strip of the three control groups, the boundary editor with the seam view
// beside it, the action row and a one-line status) while its host sets the compact-tool flag (the
// dock); otherwise the expanded page, one vertically scrolling column that walks through the job.
// Every control reads the state again on the state's signals and writes through setRecipe (a
// copy with one field changed) or setSearchMS; number fields commit on Return or focus loss, never
// clamp, and keep the state as it was for text that does not parse. Nothing is rebuilt on a state
// signal.
//
// One state may be shown by several panels (the dock's and the Expand window's): each holds it
// shared. When a panel hides or goes and no other panel of its state is visible, the state is
// detached (running jobs dropped, `working` cleared, the audition stopped); the audition-stop
// notice stops the audition. Main thread only.
#include "main/workspace/views/ToolForm.hpp"

#include <QPointer>

#include <memory>

class QLabel;

namespace tq {

class LoopBuilderState;
class Studio;

class LoopBuilderPanel : public ToolForm {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Loop Builder";
    static constexpr int preferredWidth = 1000;
    static constexpr int preferredHeight = 850;

    LoopBuilderPanel(Studio& studio, std::shared_ptr<LoopBuilderState> state, QWidget* parent = nullptr);
    ~LoopBuilderPanel() override;

    LoopBuilderState& state() const { return *state_; }
    // "Create loop in new tab".
    void createLoop();
    // The status line's text as shown (the compact one elided to its width).
    QString statusText() const;
    // Lines the status line draws.
    QStringList statusLines() const;

  protected:
    QWidget* build(bool compact) override;
    void forget() override;
    void hideEvent(QHideEvent* event) override;
    // The compact seam view's width follows the panel's.
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* expandedBody();
    QWidget* compactBody();
    QWidget* boundaryControls(QWidget* parent);
    QWidget* joinControls(QWidget* parent);
    QWidget* beatControls(QWidget* parent);
    // Detaches the state when no other panel of it is visible.
    void leave();
    void audition();
    void reset();

    Studio& studio_;
    std::shared_ptr<LoopBuilderState> state_;
    QPointer<QWidget> status_;
};

} // namespace tq
