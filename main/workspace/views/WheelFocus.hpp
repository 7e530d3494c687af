#pragma once
// WheelFocus: the program's one rule for the wheel over value controls. A slider, spin box or
// picker inside a scrolling page (any scroll area) takes the wheel only while it has the keyboard
// focus; otherwise the wheel passes on to the page, which scrolls, so scrolling across a page never
// changes a setting on the way. A control takes the focus by a click or Tab, never by the wheel.
// Installed once on the application, the rule covers Qt's sliders (not scroll bars), spin boxes
// and combo boxes, and every painted control marked with markWheelControl (one that reads the
// wheel itself). Main thread only.
#include <QObject>

class QScrollBar;
class QWheelEvent;
class QWidget;

namespace tq {

class WheelFocus : public QObject {
    Q_OBJECT
  public:
    static WheelFocus& shared();
    // Installs the rule on the application (once; later calls do nothing).
    static void install();

    // Marks a painted control that reads the wheel as one the rule covers.
    static void markWheelControl(QWidget* control);
    // Whether the rule covers `widget`.
    static bool isWheelControl(const QWidget* widget);
    // Whether `control` takes a wheel turned over it now: always outside a scrolling page, and
    // inside one only while it or a part of it has the keyboard focus.
    static bool takesWheel(const QWidget* control);
    // Moves a row that scrolls only sideways by a wheel turned either way (a mouse wheel turns
    // up and down); about one button a notch. Whether the row moved: a row at its end leaves the
    // wheel to what holds it.
    static bool scrollSideways(QScrollBar* bar, const QWheelEvent& wheel);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};

} // namespace tq
