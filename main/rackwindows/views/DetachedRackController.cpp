#include "main/rackwindows/views/DetachedRackController.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/views/DetachedRackView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/views/AccessibleControl.hpp"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

DetachedRackWindow::DetachedRackWindow(DetachedRackController& controller)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), controller_(&controller) {}

void DetachedRackWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the panel (it is reused); the rack goes back to the main window.
    QWidget::closeEvent(event);
    if (event->isAccepted() && controller_) controller_->windowWillClose();
}

DetachedRackController::DetachedRackController(Studio& studio) : QObject(&studio), studio_(&studio) {}

DetachedRackController::~DetachedRackController() {
    // The panel is a top-level widget of its own: it goes with its controller.
    delete window_.data();
}

Studio* DetachedRackController::studio() const {
    return studio_.data();
}

void DetachedRackController::show() {
    if (!studio_) return;
    if (window_) {
        studio_->setRackDetached(true);
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    auto* window = new DetachedRackWindow(*this);
    window->setWindowTitle(QString::fromUtf8(title));
    describeToolWindow(window, QString::fromUtf8(toolName));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DetachedRackView(*studio_, studio_->rackViewUpdates(), window));
    window->resize(width, height);
    // Centred first: a saved frame, when there is one, then takes its place.
    centreOnScreen(window);
    ToolWindows::shared().setAutosaveName(window, QString::fromLatin1(autosaveName));
    // A saved frame smaller than the minimum is enlarged.
    window->resize(std::max(window->width(), minimumWidth), std::max(window->height(), minimumHeight));
    window_ = window;
    studio_->setRackDetached(true);
    window->show();
    window->raise();
    window->activateWindow();
}

void DetachedRackController::dock() {
    if (window_ && window_->isVisible()) window_->close();
    if (studio_) studio_->setRackDetached(false);
}

void DetachedRackController::windowWillClose() {
    if (studio_) studio_->setRackDetached(false);
}

// Studio's accessor lives with the type it makes, so tq_studio needs nothing of the rack views.
DetachedRackController& Studio::detachedRack() {
    auto* controller = findChild<DetachedRackController*>(QString(), Qt::FindDirectChildrenOnly);
    if (!controller) controller = new DetachedRackController(*this);
    return *controller;
}

} // namespace tq

#include "moc_DetachedRackController.cpp"
