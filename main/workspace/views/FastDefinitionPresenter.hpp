#pragma once
// Hover definitions on widgets. definition(widget, text) and defined(widget, term) attach an event
// filter that asks the one presenter for a panel when the pointer enters the widget and gives it
// up when it leaves or the widget hides; the widget's accessible description is the text while
// hover definitions are on and empty while they are off.
//
// FastDefinitionPresenter shows one reused frameless tool-tip panel, a quarter of a second after
// the last enter, for the widget that entered last; the panel takes no input and no focus. A
// leave from a widget that is not the current owner changes nothing. One hover text at a time in
// the whole program: while a panel is pending or shown, any key, click or wheel anywhere, a focus
// change, a menu opening or closing (a menu choice), a window moving, the pointer outside the
// owner, the program losing the active state or a native tool tip of another widget ends it; a
// widget with a definition shows no native tool tip of its own. After such an end the presenter
// stays quiet until the pointer moves: the enter that a closing menu or window hands the control
// under a resting pointer shows nothing. Main thread only.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <string_view>

class QLabel;
class QWidget;

namespace tq {

class HoverDefinitions;

class FastDefinitionPresenter : public QObject {
    Q_OBJECT
  public:
    static constexpr int delayMs = 250;
    static constexpr int panelWidth = 330;

    explicit FastDefinitionPresenter(HoverDefinitions* settings = nullptr, QObject* parent = nullptr);
    static FastDefinitionPresenter& shared();

    void enter(const QObject* owner, const QString& text);
    void leave(const QObject* owner);

    const QObject* owner() const { return owner_; }
    bool pending() const { return timer_.isActive(); }
    // The panel (null before its first showing).
    QWidget* panel() const { return panel_; }
    bool showing() const;
    // Whether enters wait for the pointer to move (after a key, click, menu or window move).
    bool quiet() const { return quiet_; }

    // Where the pointer is (QCursor::pos by default; tests put it where they need it).
    std::function<QPoint()> pointer;

    // The panel's frame for a pointer position, in top-down screen coordinates: its top edge 15
    // below the pointer and its left edge 12 right of it, kept 4 inside `available`.
    static QRect placement(QPoint pointer, QSize panel, QRect available);

  protected:
    // Installed on the application from the first enter on.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show(const QString& text);
    // Ends the pending or shown panel, as a leave of its owner does.
    void dismiss();
    // Ends the panel for an input that was not the pointer's motion, and stays quiet until the
    // pointer moves.
    void silence();
    void pointerMoved();
    void watch();

    HoverDefinitions* settings_;
    const QObject* owner_ = nullptr;
    QPointer<const QWidget> ownerWidget_;
    bool watching_ = false;
    bool quiet_ = false;
    QPoint quietAt_;
    QString text_;
    QTimer timer_;
    QWidget* panel_ = nullptr;
    QLabel* label_ = nullptr;
};

// Gives `widget` the hover explanation `text` (replacing an earlier one).
void definition(QWidget* widget, const QString& text);
// The same with the glossary's text for `term`.
void defined(QWidget* widget, std::string_view term);

} // namespace tq
