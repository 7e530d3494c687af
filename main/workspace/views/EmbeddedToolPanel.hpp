#pragma once
// EmbeddedToolPanel: the frame the dock draws around a tool shown inside one of its tabs: "← Back
// to" the tab (which removes the tool from the tab), the tool's title, and "Expand", which opens
// the tool in its own reused window; the tool stays in the tab. The tool's widget is told it is
// compact and that the frame already shows its title ("Output analysis" keeps its full form in a
// scroll area at least its preferred size). Also installs the tool-window registry's hook, so
// docked titles opened anywhere go to the dock. Main thread only.
#include "main/workspace/EmbeddedToolState.hpp"

#include <QPointer>
#include <QWidget>

namespace tq {

class EmbeddedToolPanel : public QWidget {
    Q_OBJECT
  public:
    EmbeddedToolPanel(const EmbeddedToolState::Item& item, const QString& tab, EmbeddedToolState& state,
                      QWidget* parent = nullptr);

    // "← Back to " and the tab's title.
    static QString backTitle(const QString& tab);
    QWidget* body() const { return body_; }

    void back();
    // Opens the tool in its own window; returns the window.
    QWidget* expand();
    // Whether Expand has moved the tool to its window.
    bool expanded() const;

    // Sends the docked titles that ToolWindows is asked to show to the dock (`state`, shared when null).
    static void installDockedTools(EmbeddedToolState* state = nullptr);

  private:
    EmbeddedToolState::Item item_;
    QString tab_;
    EmbeddedToolState& state_;
    QPointer<QWidget> body_;
};

// The toolHasHeader flag: whether a tool's host already draws its title; inherited like compactTool.
void setToolHasHeader(QWidget* view, bool hasHeader);
bool toolHasHeader(const QWidget* view);

} // namespace tq
