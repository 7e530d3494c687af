#include "main/workspace/views/FocusRing.hpp"

#include "main/workspace/ThemeColors.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tq {

namespace {

// A focus frame in the accessible tree's sense (Qt leaves those out of it), drawn and placed by
// the ring itself: QFocusFrame's own placement beside the widget would be clipped by the parent
// of a control that fills it.
class RingFrame : public QFocusFrame {
  public:
    RingFrame() : QFocusFrame(nullptr) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoChildEventsForParent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        setObjectName(QStringLiteral("focusRing"));
        ensurePolished();
    }

  protected:
    // Past QFocusFrame's own handling, which follows a widget set on it.
    bool event(QEvent* event) override { return QWidget::event(event); }

    // Two rings, so that it shows on every face it can be drawn over: the accent, and just inside
    // it a line in the colour farthest from the accent (a face in the accent itself, such as the
    // play button's, still shows that one).
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(width(), height());
        const double outer = std::min(2.0, side / 4.0);
        const double inner = std::min(1.5, side / 6.0);
        const QRectF frame = QRectF(rect()).adjusted(outer / 2, outer / 2, -outer / 2, -outer / 2);
        const double radius = std::min(4.0, std::min(frame.width(), frame.height()) / 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent(), outer));
        painter.drawRoundedRect(frame, radius, radius);
        const double step = (outer + inner) / 2;
        const QRectF within = frame.adjusted(step, step, -step, -step);
        if (within.width() <= 0 || within.height() <= 0) return;
        const double innerRadius = std::max(0.0, radius - step);
        painter.setPen(QPen(partner(accent()), inner));
        painter.drawRoundedRect(within, innerRadius, innerRadius);
    }

  private:
    static QColor partner(const QColor& colour) {
        // Relative luminance, as contrast is reckoned for text.
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        const double luminance = 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
                                 0.0722 * channel(colour.blueF());
        return luminance > 0.18 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    }
};

// Controls the ring goes on: a widget inside a window that takes the focus; not a menu or a
// popup's list, which show their current item themselves.
bool ringable(const QWidget* widget) {
    if (!widget || widget->isWindow() || qobject_cast<const QMenu*>(widget)) return false;
    const QWidget* window = widget->window();
    return window && window->windowType() != Qt::Popup;
}

bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

namespace {

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible() &&
           !widget->focusProxy();
}

// A container rather than a control: it holds controls that Tab reaches on their own. A list, a
// table or a text of its own is a control whatever its viewport holds.
bool holdsControls(const QWidget* widget) {
    if (qobject_cast<const QAbstractItemView*>(widget) || widget->inherits("QTextEdit") ||
        widget->inherits("QPlainTextEdit") || widget->inherits("QAbstractSpinBox") ||
        widget->inherits("QComboBox"))
        return false;
    const QList<QWidget*> inside = widget->findChildren<QWidget*>();
    return std::any_of(inside.begin(), inside.end(), [](const QWidget* child) {
        return takesTab(child) && !qobject_cast<const QScrollBar*>(child) && !child->isWindow();
    });
}

// The next (or previous) control Tab reaches from `from` in its window's chain, containers passed.
QWidget* nextControlInChain(QWidget* from, bool forward) {
    QWidget* widget = from;
    for (int guard = 0; guard < 100000; ++guard) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == from) return nullptr;
        if (widget->window() == from->window() && !widget->isWindow() && takesTab(widget) &&
            !holdsControls(widget))
            return widget;
    }
    return nullptr;
}

// Brings a control that took the focus into view in every scroll area that holds it.
void scrollIntoView(QWidget* control) {
    for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up);
            area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control, 4, 4);
}

// The first control inside `scope` that Tab reaches.
QWidget* firstControl(QWidget* scope) {
    if (!scope || !scope->isVisible()) return nullptr;
    // The focus chain's order is the order Tab follows.
    QWidget* widget = scope;
    for (int guard = 0; guard < 100000; ++guard) {
        if (widget != scope && scope->isAncestorOf(widget) && takesTab(widget) && !holdsControls(widget))
            return widget;
        widget = widget->nextInFocusChain();
        if (!widget || widget == scope) break;
    }
    return nullptr;
}

bool canHold(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

FocusRing::FocusRing() = default;

FocusRing& FocusRing::shared() {
    static FocusRing* instance = new FocusRing();
    return *instance;
}

void FocusRing::install() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    FocusRing& ring = shared();
    qApp->installEventFilter(&ring);
    ring.restoring_ = new QTimer(&ring);
    ring.restoring_->setInterval(100);
    QObject::connect(ring.restoring_, &QTimer::timeout, &ring, &FocusRing::restore);
    // The focus leaving every widget (its window no longer key): no ring until it is back.
    QObject::connect(qApp, &QApplication::focusChanged, &ring, [&ring](QWidget* old, QWidget* now) {
        if (now) {
            // The control standing in for one a command disabled or hid keeps the wait for it;
            // anything else the focus goes to ends it.
            if (now != ring.stand_) ring.forget();
            return;
        }
        const bool shown = ring.ringed() != nullptr;
        ring.follow(nullptr, false);
        ring.held_.shown = shown;
        if (old && old == ring.held_.control) ring.lose();
    });
}

bool FocusRing::searching() const {
    return restoring_ && restoring_->isActive();
}

QWidget* FocusRing::ringed() const {
    return ring_ && ring_->isVisible() ? target_.data() : nullptr;
}

void FocusRing::follow(QWidget* focus, bool shown) {
    if (!focus) {
        // Kept for the window's return.
        if (ring_) ring_->hide();
        return;
    }
    if (target_ && target_ != focus) target_->removeEventFilter(this);
    if (!ringable(focus)) {
        target_ = nullptr;
        // Left hidden where it was: it never becomes a window of its own.
        if (ring_) ring_->hide();
        return;
    }
    if (target_ != focus) {
        target_ = focus;
        focus->installEventFilter(this);
    }
    if (held_.control != focus) {
        held_ = {focus, focus->window(), focus->metaObject()->className(), focus->accessibleName(), {}, false};
        for (QWidget* parent = focus->parentWidget(); parent && !parent->isWindow(); parent = parent->parentWidget())
            held_.containers << parent;
    }
    held_.shown = shown;
    if (!shown) {
        if (ring_) ring_->hide();
        if (lastShown_ == focus) lastShown_ = nullptr;
        return;
    }
    place();
}

void FocusRing::place() {
    if (!target_) return;
    // Made on first use, and again after a control deleted while it carried the ring took it along.
    if (!ring_) ring_ = new RingFrame;
    if (ring_->parentWidget() != target_) ring_->setParent(target_);
    ring_->setGeometry(target_->rect());
    ring_->raise();
    ring_->show();
    lastShown_ = target_;
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // What the user worked with last: a call that moves the focus (a panel built anew, a tool
    // taking it as it opens) shows the ring after a key, not after a click.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin)
        byKeyboard_ = false;
    else if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
             !isModifier(static_cast<QKeyEvent*>(event)->key()))
        byKeyboard_ = true;
    // The control the focus went from, enabled or shown again once its command is over: the focus
    // comes back at once rather than at the next look.
    if ((type == QEvent::EnabledChange || type == QEvent::Show) && lost_.window && watched == lost_.control)
        QTimer::singleShot(0, this, &FocusRing::restore);
    // The toolkit's own move off a control disabled or hidden is a Tab's, seen as the control
    // loses the focus (ahead of the next one taking it).
    if (type == QEvent::FocusOut && watched == held_.control) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        movedOn_ = !canHold(held_.control) && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
        return false;
    }
    if (type == QEvent::FocusIn && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A click's focus comes ahead of the press itself, which filters installed after this one
        // may act on first (a command the press sets off moving the focus on): the click is known
        // from here.
        if (reason == Qt::MouseFocusReason) byKeyboard_ = false;
        // The toolkit hands the focus of a control disabled or hidden to the next one in the
        // window's Tab chain, often in another area: it is taken to the nearest control in the
        // lost one's place instead, which holds it until that one is back.
        const bool moved = std::exchange(movedOn_, false);
        if (moved && widget == QApplication::focusWidget() && held_.control && held_.control != widget &&
            held_.window == widget->window() && !canHold(held_.control)) {
            standIn(widget);
            return false;
        }
        // A container is no stop of its own: the focus goes on to a control (the next or previous
        // one for a Tab, else its first), as the user meant; a click's focus stays where it was.
        if (widget == QApplication::focusWidget() && reason != Qt::MouseFocusReason && !widget->isWindow() &&
            holdsControls(widget)) {
            passOn(widget, reason);
            return false;
        }
        if (widget == QApplication::focusWidget() && reason != Qt::MouseFocusReason) scrollIntoView(widget);
        if (widget == QApplication::focusWidget()) {
            // A closing popup or the window coming back hands the focus back as it was shown.
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
                follow(widget, lastShown_ == widget);
            else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ShortcutFocusReason)
                follow(widget, true);
            else
                follow(widget, reason != Qt::MouseFocusReason && (byKeyboard_ || ringed()));
        }
        return false;
    }
    if (watched != target_) return false;
    switch (type) {
    case QEvent::Resize:
        if (ringed()) ring_->setGeometry(target_->rect());
        break;
    case QEvent::ChildAdded:
        // A child shown later must not cover the ring.
        if (ringed()) ring_->raise();
        break;
    case QEvent::KeyPress:
        if (!ringed() && !isModifier(static_cast<QKeyEvent*>(event)->key())) place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::passOn(QWidget* container, Qt::FocusReason reason) {
    // Taken out of the chain for good: Tab passes it by from now on.
    container->setFocusPolicy(Qt::NoFocus);
    const bool tab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    QTimer::singleShot(0, this, [this, container = QPointer<QWidget>(container), reason, tab] {
        if (!container || QApplication::focusWidget() != container) return;
        QWidget* next =
            tab ? nextControlInChain(container, reason == Qt::TabFocusReason) : firstControl(container);
        if (!next) return;
        next->setFocus(tab ? reason : Qt::OtherFocusReason);
        if (tab && QApplication::focusWidget() == next) follow(next, true);
    });
}

void FocusRing::forget() {
    lost_ = {};
    stand_ = nullptr;
    if (restoring_) restoring_->stop();
}

// The first control Tab reaches in the nearest container of the lost control that still has one.
QWidget* FocusRing::inPlaceOfLost() const {
    for (const QPointer<QWidget>& container : lost_.containers)
        if (QWidget* found = firstControl(container); found && found != lost_.control) return found;
    return nullptr;
}

void FocusRing::standIn(QWidget* borrower) {
    lost_ = held_;
    lostSince_.start();
    stand_ = borrower;
    // The ring as it showed, until the focus is in place.
    follow(borrower, lost_.shown);
    // Moved once the toolkit's own change is over.
    QTimer::singleShot(0, this, [this, borrower = QPointer<QWidget>(borrower)] {
        if (!lost_.window || QApplication::focusWidget() != borrower) return;
        QWidget* place = inPlaceOfLost();
        if (!place) place = borrower;
        give(place);
    });
}

void FocusRing::give(QWidget* control) {
    const bool shown = lost_.shown;
    stand_ = control;
    if (QApplication::focusWidget() != control) control->setFocus(Qt::OtherFocusReason);
    // The ring as it was on the lost control.
    if (QApplication::focusWidget() == control) follow(control, shown);
}

void FocusRing::lose() {
    // Its window still key: not the window losing the focus, which gives it back itself.
    if (!held_.window || QApplication::activeWindow() != held_.window) return;
    lost_ = held_;
    stand_ = nullptr;
    lostSince_.start();
    // Looked at once the change is over: a control deleted is gone then, one disabled is still
    // there, one that let the focus go on purpose can still hold it.
    QTimer::singleShot(0, this, [this] {
        if (!lost_.window) return;
        if (canHold(lost_.control)) {
            forget();
            return;
        }
        restore();
        if (lost_.window && !stand_) restoring_->start();
    });
}

void FocusRing::restore() {
    QWidget* focus = QApplication::focusWidget();
    if ((focus && focus != stand_) || !lost_.window) {
        forget();
        return;
    }
    // Only while its window is key; until then it waits.
    if (QApplication::activeWindow() != lost_.window) return;
    if (canHold(lost_.control)) {
        // Back from being disabled or hidden: it takes the focus again.
        QWidget* back = lost_.control;
        give(back);
        forget();
        return;
    }
    // Waiting for a control disabled or hidden while its command runs: a neighbour in its place
    // holds the focus meanwhile; no look round is needed, its return is seen as it comes.
    if (stand_) {
        restoring_->stop();
        return;
    }
    QWidget* next = nullptr;
    if (!lost_.control && !lost_.name.isEmpty()) {
        for (QWidget* widget : lost_.window->findChildren<QWidget*>())
            if (widget->accessibleName() == lost_.name && widget->metaObject()->className() == lost_.kind &&
                canHold(widget)) {
                next = widget;
                break;
            }
    }
    if (next) {
        give(next);
        forget();
        return;
    }
    // A control still there (disabled or hidden) lends the focus to the nearest control in its
    // place until it is back; one gone for good gives way to it at once.
    if ((next = inPlaceOfLost())) {
        if (lost_.control) {
            give(next);
            restoring_->stop();
        } else {
            give(next);
            forget();
        }
        return;
    }
    // Nothing to give it to: a panel built anew a moment later is looked at for a few seconds,
    // then the search ends. A control still there and nothing else to hold the focus: its return
    // on enable or show is still seen, without a look round.
    if (lostSince_.hasExpired(kGiveUpMs)) {
        restoring_->stop();
        if (!lost_.control) lost_ = {};
    }
}

QWidget* focusFirstControl(QWidget* scope) {
    QWidget* first = firstControl(scope);
    if (first) first->setFocus(Qt::OtherFocusReason);
    return first;
}

bool returnFocus(QWidget* origin) {
    if (!origin || !origin->isVisible() || !origin->isEnabled() || origin->focusPolicy() == Qt::NoFocus)
        return false;
    if (QWidget* window = origin->window(); window && !window->isActiveWindow()) window->activateWindow();
    origin->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace tq

#include "moc_FocusRing.cpp"
