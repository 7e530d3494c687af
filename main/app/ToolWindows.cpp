#include "main/app/ToolWindows.hpp"

#include "main/history/LocalSettingsHistory.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FocusRing.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tq {

namespace {

constexpr const char* autosaveProperty = "tqAutosaveName";
constexpr const char* compactProperty = "tqCompactTool";
constexpr const char* restoredProperty = "tqRestoredGeometry";

// A tool window shrinks to half its opening size and no further, nor below what its content
// needs: a tool that scrolls would otherwise let the window crush it down to its scroll bars.
class ToolWindowLayout : public QVBoxLayout {
  public:
    ToolWindowLayout(QWidget* window, QSize opening) : QVBoxLayout(window), opening_(opening) {}
    QSize minimumSize() const override {
        QSize least = QVBoxLayout::minimumSize().expandedTo(opening_ / 2);
        if (!hasHeightForWidth()) return least;
        // Text that wraps takes more lines as the window narrows: the least width is the one at
        // which the opening height still holds the tool, and the least height what it needs there.
        int low = least.width();
        int high = std::max(low, opening_.width());
        if (minimumHeightForWidth(low) <= opening_.height()) high = low;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (minimumHeightForWidth(middle) <= opening_.height())
                high = middle;
            else
                low = middle + 1;
        }
        return {low, std::max(least.height(), minimumHeightForWidth(low))};
    }

  private:
    QSize opening_;
};

void setContent(QWidget* window, QWidget* content) {
    auto* layout = static_cast<QVBoxLayout*>(window->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) old->deleteLater();
        delete item;
    }
    layout->addWidget(content);
}

} // namespace

ToolWindows::ToolWindows(QSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings ? settings : &applicationSettings()),
      metadata_(new MetadataModel(this)) {}

ToolWindows& ToolWindows::shared() {
    static ToolWindows* instance = new ToolWindows();
    return *instance;
}

QWidget* ToolWindows::show(const QString& title, QWidget* content, int width, int height) {
    return present(title, content, width, height, false);
}

QWidget* ToolWindows::showUtility(const QString& title, QWidget* content, int width, int height) {
    return present(title, content, width, height, true);
}

QWidget* ToolWindows::showWindow(const QString& title, QWidget* content, int width, int height) {
    return present(title, content, width, height, false, false);
}

QWidget* ToolWindows::tools(QWidget* laboratory) {
    return showUtility(QStringLiteral("Audio laboratory"), laboratory, 760, 740);
}

QWidget* ToolWindows::present(const QString& title, QWidget* content, int width, int height, bool utility,
                              bool mayDock) {
    if (mayDock && presentDocked && presentDocked(title, content, width, height)) return nullptr;
    // The tool takes the keyboard focus; closing it gives the focus back where it was.
    QWidget* focus = QApplication::focusWidget();
    const auto takeFocus = [&](QWidget* window) {
        if (!focus || focus->window() != window) origins_[title] = focus;
        focusFirstControl(content);
    };
    if (QWidget* window = this->window(title)) {
        // The new content must not move or resize the window the user arranged.
        const QRect geometry = window->geometry();
        setContent(window, content);
        window->setGeometry(geometry);
        window->show();
        window->raise();
        window->activateWindow();
        takeFocus(window);
        return window;
    }
    Qt::WindowFlags flags = Qt::Window;
    if (utility) flags = Qt::Tool | Qt::WindowStaysOnTopHint;
    auto* window = new QWidget(nullptr, flags);
    window->setWindowTitle(QString::fromUtf8(titlePrefix) + title);
    describeToolWindow(window, title);
    auto* layout = new ToolWindowLayout(window, QSize(width, height));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    window->resize(width, height);
    centreOnScreen(window);
    windows_[title] = window;
    window->installEventFilter(this);
    window->show();
    window->raise();
    window->activateWindow();
    takeFocus(window);
    return window;
}

QWidget* ToolWindows::window(const QString& title) const {
    auto found = windows_.find(title);
    return found == windows_.end() ? nullptr : found->second.data();
}

void ToolWindows::forget(const QString& title) {
    auto found = windows_.find(title);
    if (found == windows_.end()) return;
    QPointer<QWidget> window = found->second;
    windows_.erase(found);
    if (window) {
        window->hide();
        window->deleteLater();
    }
}

void ToolWindows::setSettingsHistory(const QString& title, LocalSettingsHistory* history) {
    if (history)
        histories_[title] = history;
    else
        histories_.erase(title);
}

LocalSettingsHistory* ToolWindows::settingsHistory(const QString& title) const {
    auto found = histories_.find(title);
    return found == histories_.end() ? nullptr : found->second.data();
}

LocalSettingsHistory* ToolWindows::focusedSettingsHistory() const {
    QWidget* key = QApplication::activeWindow();
    if (!key) return nullptr;
    for (const auto& [title, window] : windows_)
        if (window == key) return settingsHistory(title);
    return nullptr;
}

bool ToolWindows::isToolWindow(const QWidget* window) const {
    if (!window) return false;
    for (const auto& [title, registered] : windows_)
        if (registered == window) return true;
    return false;
}

void ToolWindows::setAutosaveName(QWidget* window, const QString& name) {
    window->setProperty(autosaveProperty, name);
    if (name.isEmpty()) return;
    const QVariant stored = settings_->value(name);
    if (stored.typeId() == QMetaType::QByteArray && window->restoreGeometry(stored.toByteArray())) {
        fitToScreens(window);
        window->setProperty(restoredProperty, true);
    }
    // One filter per window, whether the registry made it or not.
    window->removeEventFilter(this);
    window->installEventFilter(this);
}

bool ToolWindows::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A restored window is fitted again as it first shows, with its frame known.
    if (type == QEvent::Show && watched->isWidgetType() && watched->property(restoredProperty).toBool()) {
        watched->setProperty(restoredProperty, QVariant());
        fitToScreens(static_cast<QWidget*>(watched));
    }
    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Close) &&
        watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        const QString name = window->property(autosaveProperty).toString();
        if (window->isWindow() && !name.isEmpty()) settings_->setValue(name, window->saveGeometry());
        if (type == QEvent::Close && window->isWindow() && isToolWindow(window)) {
            emit windowClosing(window->windowTitle());
            for (auto& [title, registered] : windows_)
                if (registered == window) {
                    const QWidget* focus = QApplication::focusWidget();
                    if (!focus || focus->window() == window) returnFocus(origins_[title]);
                    origins_.erase(title);
                    break;
                }
        }
    }
    return QObject::eventFilter(watched, event);
}

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void fitToScreens(QWidget* window) {
    // The frame, where the window has one yet: the title bar and borders must fit too.
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    const QMargins edges(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
    // The screen the window lies on most, else the one nearest to it, else the primary one.
    QScreen* best = nullptr;
    qint64 bestArea = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect common = area & frame;
        const qint64 overlap = common.isValid() ? qint64(common.width()) * common.height() : 0;
        const QPoint offset = area.center() - frame.center();
        const qint64 distance = qint64(offset.x()) * offset.x() + qint64(offset.y()) * offset.y();
        if (overlap > bestArea || (overlap == 0 && bestArea == 0 && distance < bestDistance)) {
            best = screen;
            bestArea = overlap;
            bestDistance = distance;
        }
    }
    if (!best) best = QGuiApplication::primaryScreen();
    if (!best) return;
    const QRect area = best->availableGeometry();
    // As large as the screen at most (and as the window's least size allows), and wholly on it.
    const QSize room = area.size().shrunkBy(edges).expandedTo(QSize(1, 1));
    const QSize least = window->minimumSize();
    const int width = std::clamp(client.width(), std::min(least.width(), room.width()), room.width());
    const int height = std::clamp(client.height(), std::min(least.height(), room.height()), room.height());
    const int x = std::max(area.left(), std::min(frame.x(), area.right() + 1 - width - edges.left() - edges.right()));
    const int y = std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - height - edges.top() - edges.bottom()));
    if (QSize(width, height) != client.size()) window->resize(width, height);
    if (QPoint(x, y) != frame.topLeft()) window->move(x, y);
}

void setCompactTool(QWidget* view, bool compact) {
    view->setProperty(compactProperty, compact);
}

bool carriesCompactTool(const QWidget* view) {
    return view->property(compactProperty).isValid();
}

bool compactTool(const QWidget* view) {
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        const QVariant flag = widget->property(compactProperty);
        if (flag.isValid()) return flag.toBool();
    }
    return false;
}

} // namespace tq

#include "moc_ToolWindows.cpp"
