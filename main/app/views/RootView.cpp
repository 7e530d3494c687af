#include "main/app/views/RootView.hpp"

#include "main/analysis/views/AnalysisTools.hpp"
#include "main/app/AppDelegate.hpp"
#include "main/app/ButtonStyles.hpp"
#include "main/app/views/AreaFocus.hpp"
#include "main/app/views/EditorArea.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/app/views/RootSizing.hpp"
#include "main/app/views/TransportBar.hpp"
#include "main/app/views/WorkspaceMirror.hpp"
#include "main/commands/views/CommandTabs.hpp"
#include "main/commands/views/QuickActionsView.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/export/views/ExportSheet.hpp"
#include "main/loudness/views/LoudnessTools.hpp"
#include "main/metadata/views/MetadataTools.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/BrandFooters.hpp"
#include "main/workspace/views/ControlKeys.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FocusRing.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/UnifiedCommandBar.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

// Only local files are taken from a drop.
QList<QUrl> localFiles(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url;
    return files;
}

} // namespace

// --- Handles ---------------------------------------------------------------------------------

ResizeHandle::ResizeHandle(Qt::Orientation orientation, const QColor& fill, bool capsule, const QString& name,
                           QWidget* parent)
    : QWidget(parent), orientation_(orientation), fill_(fill), capsule_(capsule) {
    setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setAccessibleName(name);
}

void ResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    if (capsule_)
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    else
        painter.drawRect(rect());
}

void ResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    press_ = event->globalPosition();
    emit started();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!press_) return;
    const QPointF delta = event->globalPosition() - *press_;
    emit moved(orientation_ == Qt::Horizontal ? delta.x() : delta.y());
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_ || event->button() != Qt::LeftButton) return;
    press_.reset();
    emit ended();
}

// --- Root view -------------------------------------------------------------------------------

QWidget* RootView::make(Studio& studio, AppDelegate&) {
    return new RootView(studio);
}

RootView::RootView(Studio& studio, WorkspacePreferences* preferences, WorkspaceTools* tools, QWidget* parent)
    : QWidget(parent), studio_(studio),
      preferences_(preferences ? preferences : &WorkspacePreferences::shared()),
      tools_(tools ? tools : &WorkspaceTools::shared()) {
    // Before any control of the window is asked about: the program's buttons answer through it.
    installAccessibleControls();
    // The program's controls draw no focus of their own: one ring shows it in every window.
    FocusRing::install();
    // Space and Return press the focused control ahead of the key equivalents that bind them.
    ControlKeys::install();
    // F6 and Shift+F6 go from area to area.
    new AreaFocus(this, [this] { return QList<QWidget*>{library_, centre_, rightPane_, dock_, bottomBar_}; });
    mirrorWorkspace(studio, *preferences_, *tools_);
    setAcceptDrops(true);
    setMinimumSize(1080, 800);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, workspaceColor());
    look.setColor(QPalette::WindowText, textColor());
    look.setColor(QPalette::Highlight, accent());
    setPalette(look);
    connect(tools_, &WorkspaceTools::themeChanged, this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, workspaceColor());
        setPalette(p);
    });

    auto* bands = new QVBoxLayout(this);
    bands->setContentsMargins(padding, padding, padding, padding);
    bands->setSpacing(bandSpacing);

    // 1. The command bar's place.
    commandBar_ = workbenchPanel(new UnifiedCommandBar(studio, preferences_), WorkbenchPalette::edit());
    bands->addWidget(commandBar_);

    // 2. The main row.
    auto* mainRow = new QHBoxLayout;
    mainRow->setSpacing(rowSpacing);
    leftPane_ = new QWidget(this);
    auto* leftLine = new QHBoxLayout(leftPane_);
    leftLine->setContentsMargins(0, 0, 0, 0);
    leftLine->setSpacing(rowSpacing);
    library_ = new LibraryPane(studio, *preferences_, *tools_, leftPane_);
    leftHandle_ = new ResizeHandle(Qt::Horizontal, withOpacity(WorkbenchPalette::files(), 0.45), false,
                                   QStringLiteral("Resize left panel"), leftPane_);
    leftHandle_->setFixedWidth(6);
    definition(leftHandle_, QStringLiteral("Drag to resize the files, tools and history panel"));
    leftLine->addWidget(library_);
    leftLine->addWidget(leftHandle_);
    mainRow->addWidget(leftPane_);

    // The editor area and the effects dock show only with a document: they are built when first
    // needed (relayout), so that a window without one is shown sooner.
    centreStack_ = new QStackedWidget;
    emptyWorkspace_ = new EmptyWorkspace(studio);
    centreStack_->addWidget(emptyWorkspace_);
    centre_ = workbenchPanel(centreStack_, WorkbenchPalette::edit());
    centre_->setMinimumWidth(400);
    mainRow->addWidget(centre_, 1);

    rightPane_ = new QWidget(this);
    auto* rightLine = new QHBoxLayout(rightPane_);
    rightLine->setContentsMargins(0, 0, 0, 0);
    rightLine->setSpacing(rowSpacing);
    rightHandle_ = new ResizeHandle(Qt::Horizontal, withOpacity(WorkbenchPalette::plugins(), 0.22), false,
                                    QStringLiteral("Resize file effects panel"), rightPane_);
    rightHandle_->setFixedWidth(5);
    rightLine->addWidget(rightHandle_);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(rowSpacing);
    // The effects dock over the compact live spectrum. The dock fits itself to the pane: above its
    // process area it scrolls as a whole only where the pane is too low for its controls.
    inspectorPanel_ = new PanelSurface(WorkbenchPalette::plugins());
    rightColumn->addWidget(inspectorPanel_, 1);
    auto* spectrumPadding = new QWidget;
    auto* spectrumLayout = new QVBoxLayout(spectrumPadding);
    spectrumLayout->setContentsMargins(8, 8, 8, 8);
    spectrumLayout->addWidget(new LiveSpectrumView(&studio.liveSpectrum(), false, true, 140, preferences_,
                                                   spectrumPadding, tools_));
    spectrumPane_ = workbenchPanel(spectrumPadding, WorkbenchPalette::analysis());
    spectrumPane_->setFixedHeight(spectrumHeight);
    rightColumn->addWidget(spectrumPane_);
    rightLine->addLayout(rightColumn);
    mainRow->addWidget(rightPane_);
    bands->addLayout(mainRow, 1);

    // 3. The tool dock under its handle.
    dockHandle_ =
        new ResizeHandle(Qt::Vertical, lineColor(), true, QStringLiteral("Resize effects libraries"), this);
    dockHandle_->setFixedHeight(4);
    bands->addWidget(dockHandle_);
    registerAnalysisTabs();
    registerMetadataTabs();
    registerLoudnessTabs();
    registerDirectEffectsTab();
    registerCommandTabs();
    dock_ = new DynamicWorkspaceDock(studio, nullptr, tools_, preferences_);
    bands->addWidget(dock_);

    // 4. The bottom bar.
    bottomBar_ = new QWidget(this);
    auto* bottom = new QHBoxLayout(bottomBar_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(rowSpacing);
    bottom->addWidget(new BrindlewickFooterBrand(bottomBar_));
    transport_ = new TransportBar(studio);
    bottom->addWidget(workbenchPanel(transport_, WorkbenchPalette::files()), 1);
    meters_ = new CompactOutputMeters(&studio.liveSpectrum().meters(), bottomBar_);
    bottom->addWidget(meters_, 0, Qt::AlignVCenter);
    bottom->addWidget(new LorvaneFooterBrand(bottomBar_));
    bottomBar_->setFixedHeight(bottomBarHeight);
    bands->addWidget(bottomBar_);

    // Handles: an anchor at the first change of a drag, the size from anchor and translation.
    connect(leftHandle_, &ResizeHandle::moved, this, [this](double dx) {
        if (!leftAnchor_) leftAnchor_ = preferences_->value().leftWidth;
        const double width = RootSizing::dragLeft(*leftAnchor_, dx);
        preferences_->update([width](WorkspaceLayout& l) { l.leftWidth = width; });
        preferences_->fit(contentWidth());
    });
    connect(leftHandle_, &ResizeHandle::ended, this, [this] { leftAnchor_.reset(); });
    connect(rightHandle_, &ResizeHandle::moved, this, [this](double dx) {
        if (!rightAnchor_) rightAnchor_ = preferences_->value().rackWidth;
        const double width = RootSizing::dragRight(*rightAnchor_, dx);
        preferences_->update([width](WorkspaceLayout& l) { l.rackWidth = width; });
    });
    connect(rightHandle_, &ResizeHandle::ended, this, [this] { rightAnchor_.reset(); });
    connect(dockHandle_, &ResizeHandle::moved, this, [this](double dy) {
        if (!dockAnchor_) dockAnchor_ = preferences_->value().libraryHeight;
        const double height = RootSizing::dragDock(minimumDynamicHeight(), *dockAnchor_, dy, contentHeight());
        preferences_->update([height](WorkspaceLayout& l) { l.libraryHeight = height; });
    });
    connect(dockHandle_, &ResizeHandle::ended, this, [this] { dockAnchor_.reset(); });

    connect(preferences_, &WorkspacePreferences::valueChanged, this, &RootView::relayout);
    connect(tools_, &WorkspaceTools::tabChanged, this, [this] {
        if (preferences_->value().libraries && !studio_.focusEditor()) fitDynamicTool();
        relayout();
    });
    for (auto signal : {&Studio::focusEditorChanged, &Studio::sidebarVisibleChanged,
                        &Studio::rackDetachedChanged, &Studio::sessionsChanged, &Studio::currentChanged})
        connect(&studio, signal, this, &RootView::relayout);
    connect(&studio, &Studio::busyChanged, this, &RootView::updateEnabled);
    // A direct render holds busy, yet its dock must stay usable (Cancel).
    DirectEffectsModel& direct = DirectEffectsModel::shared();
    connect(&direct, &DirectEffectsModel::workingChanged, this, &RootView::updateEnabled);
    // The direct dock's height follows what it shows.
    for (auto signal : {&DirectEffectsModel::selectedChanged, &DirectEffectsModel::characterChanged,
                        &DirectEffectsModel::splitChanged})
        connect(&direct, signal, this, [this] {
            if (tools_->tab() != QLatin1String("Direct")) return;
            if (!preferences_->value().libraries || studio_.focusEditor()) return;
            fitDynamicTool();
            relayout();
        });
    ExportSheet::attach(this, studio);
    // The palette sheet sits on the main window: the root view is disabled while busy.
    QuickActionsView::attach(this, studio);
    // Tools shown in dock tabs belong to the active document; presenting one ends the editor focus
    // and refits the dock.
    EmbeddedToolState& embedded = EmbeddedToolState::shared();
    connect(&studio, &Studio::currentChanged, &embedded, [&embedded] { embedded.clear(); });
    connect(&embedded, &EmbeddedToolState::generationChanged, this, [this] {
        studio_.setFocusEditor(false);
        if (preferences_->value().libraries) fitDynamicTool();
        relayout();
    });
    // Leaving a tool ("Back to …", another document) fits the dock to its tab again, which gives
    // the editor back the height the tool took.
    connect(&embedded, &EmbeddedToolState::itemsChanged, this, [this] {
        const bool left = toolShown_ && !embeddedTool();
        toolShown_ = embeddedTool().has_value();
        if (left && preferences_->value().libraries && !studio_.focusEditor()) fitDynamicTool();
        relayout();
    });
    relayout();
    updateEnabled();
}

RootView::~RootView() = default;

void RootView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Once the window has been drawn, the parts that wait for a document are built while nothing
    // else happens (often while a handed-over file is read).
    if (!deferredQueued_) {
        deferredQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            editorArea();
            effectsDock();
        });
    }
}

void RootView::effectsDock() {
    if (inspector_) return;
    inspector_ = new EffectsInspector(studio_);
    inspector_->fitInPane();
    inspectorPanel_->layout()->addWidget(inspector_);
}

EditorArea* RootView::editorArea() {
    if (!editorArea_) {
        editorArea_ = new EditorArea(studio_, *preferences_);
        centreStack_->addWidget(editorArea_);
    }
    return editorArea_;
}

QWidget* RootView::libraryPane() const {
    return library_;
}

QWidget* RootView::centre() const {
    return centre_;
}

std::optional<double> RootView::contentHeight() const {
    auto* main = qobject_cast<QMainWindow*>(window());
    if (!main || !main->centralWidget()) return std::nullopt;
    return main->centralWidget()->height();
}

double RootView::contentWidth() const {
    auto* main = qobject_cast<QMainWindow*>(window());
    if (!main || !main->centralWidget()) return 1420;
    return main->centralWidget()->width();
}

std::optional<QString> RootView::embeddedTool() const {
    const auto& items = EmbeddedToolState::shared().items();
    const auto item = items.find(tools_->tab());
    if (item == items.end()) return std::nullopt;
    return item->second.title;
}

double RootView::minimumDynamicHeight() const {
    return RootSizing::minimumDynamicHeight(tools_->tab(), embeddedTool());
}

double RootView::availableDockHeight() const {
    return RootSizing::availableDockHeight(contentHeight());
}

int RootView::mainRowHeight(std::optional<double> dock) const {
    // Everything but the main row: the paddings, the command bar, the bottom bar, the dock with its
    // handle when shown, and the spacings between the bands.
    int others = 2 * padding + commandBar_->sizeHint().height() + bottomBarHeight + 2 * bandSpacing;
    if (dock) others += dockHandle_->height() + int(std::lround(*dock)) + 2 * bandSpacing;
    return height() - others;
}

int RootView::mainRowMinimum() const {
    // The compact spectrum asks for no room: it shows only where there is room left for it.
    // A pane whose height follows its width is given that height by the window's layout.
    const auto leastOf = [](QLayoutItem* item) {
        const int plain = item->minimumSize().height();
        if (!item->hasHeightForWidth()) return plain;
        return std::max(plain, item->heightForWidth(item->geometry().width()));
    };
    int least = 0;
    auto* row = static_cast<QLayout*>(layout()->itemAt(1)->layout());
    for (int index = 0; index < row->count(); ++index) {
        QLayoutItem* item = row->itemAt(index);
        QWidget* pane = item->widget();
        if (!pane || !pane->isVisibleTo(this)) continue;
        least = std::max(least, pane == rightPane_ ? (inspector_ ? leastOf(inspectorPanel_->layout()) : 0)
                                                   : leastOf(item));
    }
    return least;
}

double RootView::dockHeight() const {
    const double wanted = RootSizing::dockHeight(minimumDynamicHeight(), availableDockHeight(),
                                                 preferences_->value().libraryHeight);
    if (!contentHeight()) return wanted;
    // Where the panes of the main row cannot go as low as the height rule leaves them, the dock
    // gives up the difference (never going below its own minimum) rather than push the bottom bar
    // out of the window.
    const double room = mainRowHeight(0.0) - mainRowMinimum();
    return std::min(wanted, std::max(minimumDynamicHeight(), room));
}

void RootView::fitDynamicTool() {
    const double height =
        RootSizing::fitDynamicTool(minimumDynamicHeight(), availableDockHeight(),
                                   RootSizing::preferredDynamicHeight(tools_->tab(), embeddedTool()));
    preferences_->update([height](WorkspaceLayout& l) { l.libraryHeight = height; });
}

void RootView::relayout() {
    const WorkspaceLayout& layout = preferences_->value();
    const bool focus = studio_.focusEditor();
    const bool hasFile = studio_.hasFile();
    leftPane_->setVisible(!focus && studio_.sidebarVisible());
    library_->setFixedWidth(int(std::lround(layout.leftWidth)));
    centreStack_->setCurrentWidget(hasFile ? static_cast<QWidget*>(editorArea()) : emptyWorkspace_);
    const bool effectsShown = !focus && hasFile && !studio_.rackDetached() && layout.showRack.value_or(true);
    if (effectsShown) effectsDock();
    rightPane_->setVisible(effectsShown);
    rightPane_->setFixedWidth(int(std::lround(layout.rackWidth)) + rowSpacing + 5);
    const bool dockShown = !focus && layout.libraries;
    dockHandle_->setVisible(dockShown);
    dock_->setVisible(dockShown);
    // A tall tool leaves the editor short: it sets its optional rows aside first.
    if (editorArea_ && hasFile) {
        const std::optional<double> wanted =
            dockShown ? std::optional<double>(RootSizing::dockHeight(
                            minimumDynamicHeight(), availableDockHeight(), layout.libraryHeight))
                      : std::nullopt;
        editorArea_->setShort(contentHeight() && mainRowHeight(wanted) < editorArea_->fullMinimumHeight());
    }
    std::optional<double> shown;
    if (dockShown) {
        shown = double(std::lround(dockHeight()));
        dock_->setFixedHeight(int(*shown));
    }
    // The compact spectrum takes its 180 points only where the effects dock keeps the height its
    // rows, its page and its process area need; a tall tool in the dock leaves the main row too low
    // for both.
    const int inspectorMinimum = inspector_
                                     ? inspectorPanel_->minimumSizeHint().height() -
                                           inspector_->minimumSizeHint().height() + inspector_->roomHeight()
                                     : 0;
    const bool spectrumFits = mainRowHeight(shown) >= inspectorMinimum + rowSpacing + spectrumHeight;
    spectrumPane_->setVisible(!(tools_->tab() == QLatin1String("Spectrum") && layout.libraries) &&
                              spectrumFits);
}

bool RootView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A pane's least height changed (the editor set rows aside, the effects dock arrived): the
    // dock's share follows.
    if (event->type() == QEvent::LayoutRequest && !relayoutQueued_) {
        relayoutQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            relayoutQueued_ = false;
            relayout();
        });
    }
    return handled;
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void RootView::updateEnabled() {
    // Disabling a widget that holds the focus clears it: the control the user works in (the
    // waveform while Space starts playback) takes it back once the window is usable again.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) busyFocus_ = focus;
    applyEnabled();
    QWidget* focus = QApplication::focusWidget();
    if (busyFocus_ && (!focus || focus == busyFocus_) && busyFocus_->isEnabled() && busyFocus_->isVisible() &&
        window()->isActiveWindow()) {
        // As when its window comes back: the focus shows as it did.
        if (!focus) busyFocus_->setFocus(Qt::ActiveWindowFocusReason);
        busyFocus_ = nullptr;
    }
}

void RootView::applyEnabled() {
    // Busy disables the window unless a direct render holds it (the direct dock guards its own
    // controls and keeps Cancel reachable), except the views that answer while busy (their own
    // controls follow the model) and the widgets holding them.
    for (const QPointer<QWidget>& widget : std::as_const(busyDisabled_))
        if (widget) widget->setEnabled(true);
    busyDisabled_.clear();
    const bool busy = studio_.busy() && !DirectEffectsModel::shared().working();
    QSet<QWidget*> kept, holders;
    if (busy)
        for (QWidget* widget : findChildren<QWidget*>())
            if (widget->property(kAnswersWhileBusy).toBool() && !widget->isWindow()) {
                kept.insert(widget);
                for (QWidget* up = widget->parentWidget(); up && up != this; up = up->parentWidget())
                    holders.insert(up);
            }
    if (kept.isEmpty()) return setEnabled(!busy);
    setEnabled(true);
    holders.insert(this);
    for (QWidget* holder : std::as_const(holders))
        for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!kept.contains(child) && !holders.contains(child) && !child->isWindow() &&
                child->isEnabled()) {
                child->setEnabled(false);
                busyDisabled_.append(child);
            }
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* top = window(); top != this && top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    relayout();
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    // Only the main window's own resizes refit the side panes.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize &&
        watchedWindow_->windowTitle() == QLatin1String(AppDelegate::windowTitle)) {
        preferences_->fit(contentWidth());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::dragEnterEvent(QDragEnterEvent* event) {
    if (!studio_.busy() && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void RootView::dropEvent(QDropEvent* event) {
    const QList<QUrl> files = localFiles(event->mimeData());
    if (studio_.busy() || files.isEmpty()) {
        event->ignore();
        return;
    }
    studio_.loadDroppedFiles(files);
    event->acceptProposedAction();
}

} // namespace tq

#include "moc_RootView.cpp"
