#pragma once
// AreaFocus: F6 moves the keyboard focus to the window's next area in the order they lie on the
// screen (the files and tools pane, the editor, the file effects pane, the tool dock, the
// transport), Shift+F6 to the previous one, as the desktop's windows do: to the control that last
// had the focus there, else to the area's first control. Areas that are hidden or hold no control
// are passed by. Main thread only.
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QWidget;

namespace tq {

class AreaFocus : public QObject {
  public:
    // `areas` gives the areas inside `scope` in their order now (some are built later than the
    // window); the keys work in the window that holds `scope`.
    AreaFocus(QWidget* scope, std::function<QList<QWidget*>()> areas);

    // Moves the focus one area on (or back); returns the control it went to, or null.
    QWidget* move(bool forward);

  private:
    void remember(QWidget* now);
    int areaOf(const QWidget* widget, const QList<QWidget*>& areas) const;

    QPointer<QWidget> window_; // the scope
    std::function<QList<QWidget*>()> areas_;
    std::map<const QWidget*, QPointer<QWidget>> last_;
    // The area the focus was last in, for a focus that is in none now.
    int lastArea_ = -1;
};

} // namespace tq
