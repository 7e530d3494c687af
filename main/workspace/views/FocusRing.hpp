#pragma once
// FocusRing: the accent ring, lined inside in a contrasting colour, drawn over the control that
// holds the keyboard focus, so that it shows on any face, the accent's own too. The program
// paints most of its controls itself and styles the others with style sheets, so the platform's
// own focus indication is lost on them: one ring, placed over whichever control takes the focus,
// serves them all, in every window. It shows once the focus arrives by the keyboard or a call
// (a Tab, a shortcut; a call, such as a tool taking the focus as it opens, when the last press was a
// key's), or once a key is pressed in a control a click focused; a click alone shows none, nor
// what a click set off, as on the platform. The ring is a transparent child of
// the focused control, raised over its children, passes every pointer event through, and is left
// out of the accessible tree.
// It also keeps the focus where the user works: when the focused control goes (disabled while a
// command runs, hidden, or deleted as its panel is built anew), the focus never falls to nothing
// nor to the next stop of the window's chain in another area. A control disabled or hidden lends
// it to the nearest control in its place (the first of its nearest container that has one) and
// takes it back the moment it is enabled or shown, unless the user moved it meanwhile; a control
// deleted hands it to the control of the same kind and name the panel shows now, else to the
// nearest control in its place; with the ring, if it showed. With nothing to give it to, a panel
// built anew is looked for for a few seconds, then the search ends. A control that lets the focus
// go on purpose (a field handing it back) stays without. Main thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>

class QTimer;

class QWidget;

namespace tq {

class FocusRing : public QObject {
    Q_OBJECT
  public:
    // Starts following the application's focus; later calls do nothing.
    static void install();
    static FocusRing& shared();
    // The control the ring is drawn on now, or none.
    QWidget* ringed() const;
    // Whether it is looking round for a control to give the focus back to.
    bool searching() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FocusRing();
    void follow(QWidget* focus, bool shown);
    void place();

    // The focused control went without another taking the focus: what to give it back to.
    void lose();
    void restore();
    // The toolkit moved the focus of a control disabled or hidden to `borrower`.
    void standIn(QWidget* borrower);
    // Gives the focus to `control` in place of the lost one, with the ring as the lost one had it.
    void give(QWidget* control);
    QWidget* inPlaceOfLost() const;
    void forget();
    // A container took the focus: it goes on to a control.
    void passOn(QWidget* container, Qt::FocusReason reason);

    QPointer<QWidget> ring_;
    QPointer<QWidget> target_;
    // The control whose ring showed last, so a window coming back shows it as it was.
    QPointer<QWidget> lastShown_;
    // The control that holds the focus now, and what identifies it once it is gone.
    struct Held {
        QPointer<QWidget> control;
        QPointer<QWidget> window;
        QByteArray kind;
        QString name;
        QList<QPointer<QWidget>> containers;
        bool shown = false;
    };
    Held held_;
    Held lost_;
    // The control holding the focus while the lost one is disabled or hidden; the focus going
    // anywhere else ends the wait.
    QPointer<QWidget> stand_;
    // The held control let the focus go as the toolkit moves it off a control disabled or hidden.
    bool movedOn_ = false;
    QTimer* restoring_ = nullptr;
    // When the control went; a search with nothing found ends after kGiveUpMs.
    QElapsedTimer lostSince_;
    static constexpr qint64 kGiveUpMs = 5000;
    // Whether the last press was a key's rather than a click's.
    bool byKeyboard_ = false;
};

// Gives the keyboard focus to the first control inside `scope` that Tab reaches (shown, enabled,
// taking Tab focus), as a tool that opens takes it; returns it, or null when there is none.
QWidget* focusFirstControl(QWidget* scope);
// Gives the focus back to `origin` (where it was before a tool took it) when it can still take it.
bool returnFocus(QWidget* origin);

} // namespace tq
