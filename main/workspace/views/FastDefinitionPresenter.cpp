#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace tq {

namespace {

constexpr int labelWidth = 310;

// The per-widget hover hook: the design's definition modifier.
class DefinitionFilter : public QObject {
  public:
    DefinitionFilter(QWidget* widget, const QString& text) : QObject(widget), widget_(widget), text_(text) {
        HoverDefinitions& settings = HoverDefinitions::shared();
        connect(&settings, &HoverDefinitions::enabledChanged, this, [this](bool enabled) {
            describe();
            if (!enabled) FastDefinitionPresenter::shared().leave(widget_);
        });
        widget->installEventFilter(this);
        describe();
    }
    ~DefinitionFilter() override { FastDefinitionPresenter::shared().leave(widget_); }

    void setText(const QString& text) {
        text_ = text;
        describe();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_) {
            switch (event->type()) {
            case QEvent::Enter:
                FastDefinitionPresenter::shared().enter(widget_, text_);
                break;
            case QEvent::Leave:
            case QEvent::Hide:
                FastDefinitionPresenter::shared().leave(widget_);
                break;
            case QEvent::ToolTip:
                // The definition is this widget's one hover text.
                if (!text_.isEmpty()) return true;
                break;
            default:
                break;
            }
        }
        return false;
    }

  private:
    void describe() {
        widget_->setAccessibleDescription(HoverDefinitions::shared().enabled() ? text_ : QString());
    }

    QWidget* widget_;
    QString text_;
};

} // namespace

FastDefinitionPresenter::FastDefinitionPresenter(HoverDefinitions* settings, QObject* parent)
    : QObject(parent), settings_(settings ? settings : &HoverDefinitions::shared()) {
    pointer = [] { return QCursor::pos(); };
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const QWidget* owner = ownerWidget_;
        if (owner && !owner->isVisible()) return dismiss();
        if (settings_->enabled()) show(text_);
    });
}

FastDefinitionPresenter& FastDefinitionPresenter::shared() {
    static FastDefinitionPresenter* instance = new FastDefinitionPresenter();
    return *instance;
}

bool FastDefinitionPresenter::showing() const {
    return panel_ && panel_->isVisible();
}

void FastDefinitionPresenter::enter(const QObject* owner, const QString& text) {
    timer_.stop();
    if (panel_) panel_->hide();
    owner_ = owner;
    ownerWidget_ = qobject_cast<const QWidget*>(owner);
    text_ = text;
    if (quiet_ && pointer() != quietAt_) quiet_ = false;
    watch();
    if (!settings_->enabled() || text.isEmpty()) return;
    // An enter that no pointer motion made (a menu or window closed over the control) waits for
    // the pointer to move.
    if (!quiet_) timer_.start();
}

void FastDefinitionPresenter::leave(const QObject* owner) {
    if (owner != owner_) return;
    dismiss();
}

void FastDefinitionPresenter::dismiss() {
    timer_.stop();
    owner_ = nullptr;
    ownerWidget_ = nullptr;
    if (panel_) panel_->hide();
}

void FastDefinitionPresenter::silence() {
    if (!quiet_) quietAt_ = pointer();
    quiet_ = true;
    if (owner_) dismiss();
}

void FastDefinitionPresenter::pointerMoved() {
    if (quiet_ && pointer() != quietAt_) {
        quiet_ = false;
        // The control the pointer came to rest on while it was quiet explains itself now.
        if (owner_ && !text_.isEmpty() && settings_->enabled() && !timer_.isActive() && !showing())
            timer_.start();
    }
    if (!owner_) return;
    // A leave can go missing (the owner moved or was covered): the pointer decides.
    const QWidget* owner = ownerWidget_;
    if (owner && !QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()).contains(pointer())) dismiss();
}

void FastDefinitionPresenter::watch() {
    // Once a control has asked, the presenter sees every input of the program: a menu or window
    // that closes over a resting pointer must find it quiet, whether or not a text was showing.
    if (watching_ || !qApp) return;
    watching_ = true;
    qApp->installEventFilter(this);
}

bool FastDefinitionPresenter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ApplicationDeactivate:
    case QEvent::FocusIn:
        silence();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
        // A menu or list opening or closing (a menu choice) or a window moving: a text shown
        // would be left where no control under the pointer asked for it.
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && widget != panel_ && widget->isWindow() && widget->windowType() != Qt::ToolTip &&
            (event->type() == QEvent::Move || widget->windowType() == Qt::Popup))
            silence();
        break;
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        pointerMoved();
        break;
    case QEvent::ToolTip:
        // Another widget's native tool tip is about to show: it is the one hover text then.
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && widget != ownerWidget_ && !widget->toolTip().isEmpty())
            dismiss();
        break;
    default:
        break;
    }
    return false;
}

QRect FastDefinitionPresenter::placement(QPoint pointer, QSize panel, QRect available) {
    const int right = available.x() + available.width(), bottom = available.y() + available.height();
    const int x = std::max(available.x() + 4, std::min(right - panel.width() - 4, pointer.x() + 12));
    const int y = std::max(available.y() + 4, std::min(bottom - panel.height() - 4, pointer.y() + 15));
    return QRect(QPoint(x, y), panel);
}

void FastDefinitionPresenter::show(const QString& text) {
    if (!panel_) {
        panel_ = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                          Qt::WindowDoesNotAcceptFocus);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->setFocusPolicy(Qt::NoFocus);
        panel_->setAutoFillBackground(true);
        QPalette palette = panel_->palette();
        palette.setColor(QPalette::Window, systemColor(SystemColor::windowBackground));
        palette.setColor(QPalette::WindowText, systemColor(SystemColor::label));
        panel_->setPalette(palette);
        label_ = new QLabel(panel_);
        label_->setWordWrap(true);
        label_->setFont(systemFont(12));
        label_->setTextFormat(Qt::PlainText);
    }
    label_->setText(text);
    int labelHeight = label_->heightForWidth(labelWidth);
    if (labelHeight <= 0) labelHeight = 40;
    labelHeight = std::min(labelHeight, 1000);
    label_->setGeometry(10, 8, labelWidth, labelHeight);
    const QSize size(panelWidth, labelHeight + 16);
    const QPoint at = pointer();
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1920, 1080));
    panel_->setGeometry(placement(at, size, available));
    QToolTip::hideText();
    panel_->show();
    panel_->raise();
}

void definition(QWidget* widget, const QString& text) {
    if (!widget) return;
    for (QObject* child : widget->children()) {
        if (auto* filter = dynamic_cast<DefinitionFilter*>(child)) {
            filter->setText(text);
            return;
        }
    }
    new DefinitionFilter(widget, text);
}

void defined(QWidget* widget, std::string_view term) {
    definition(widget, QString::fromStdString(DefinitionText::lookup(term)));
}

} // namespace tq

#include "moc_FastDefinitionPresenter.cpp"
