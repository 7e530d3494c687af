#include "main/app/AppMenus.hpp"

#include "main/app/AppDelegate.hpp"
#include "main/app/MenuCalls.hpp"
#include "main/app/QuitGuard.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterGroup.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/views/ShortcutReference.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/WorkspaceSettingsView.hpp"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QShortcutEvent>
#include <QWindow>

namespace tq {

AppMenus* AppMenus::makeMenu(AppDelegate& delegate) {
    return new AppMenus(delegate);
}

AppMenus::AppMenus(AppDelegate& delegate)
    : QObject(&delegate), dataFolder(installedDataFolder()), delegate_(delegate), studio_(*delegate.studio()),
      guard_(new QuitGuard(studio_, this)) {
    auto* window = qobject_cast<QMainWindow*>(delegate.window());
    bar_ = window ? window->menuBar() : new QMenuBar();
    // In the window on every desktop: the application menu is opened with the mouse like the rest.
    bar_->setNativeMenuBar(false);
    build();
    guard_->install(window);

    connect(&studio_, &Studio::changed, this, &AppMenus::validate);
    connect(&studio_, &Studio::sessionsChanged, this, &AppMenus::validate);
    connect(&studio_, &Studio::busyChanged, this, &AppMenus::validate);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppMenus::validate);
    connect(&HoverDefinitions::shared(), &HoverDefinitions::enabledChanged, this, &AppMenus::validate);
    qApp->installEventFilter(this);
    validate();
}

AppMenus::~AppMenus() {
    qApp->removeEventFilter(this);
    if (!bar_.isNull() && !bar_->parent()) delete bar_.data();
}

QString AppMenus::installedDataFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/brindlewick"));
}

QMenuBar* AppMenus::menuBar() const {
    return bar_;
}

QAction* AppMenus::action(const QString& name) const {
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

QMenu* AppMenus::menu(const QString& title) const {
    const auto found = menus_.find(title);
    return found == menus_.end() ? nullptr : found->second;
}

QMenu* AppMenus::addMenu(const QString& title) {
    QMenu* menu = bar_->addMenu(menuItemText(title));
    menus_[title] = menu;
    connect(menu, &QMenu::aboutToShow, this, &AppMenus::validate);
    return menu;
}

QAction* AppMenus::add(QMenu* menu, const QString& name, const QString& title,
                       const QList<QKeySequence>& keys, Run run) {
    QAction* action = menu->addAction(menuItemText(title));
    action->setObjectName(name);
    action->setShortcuts(keys);
    // Like a menu bar of the whole application: the keys work in tool windows too, unless a modal
    // dialog covers the editor.
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, this, std::move(run));
    actions_[name] = action;
    return action;
}

void AppMenus::build() {
    Studio& s = studio_;
    const auto keys = [](std::initializer_list<QKeySequence> list) { return QList<QKeySequence>(list); };
    const QList<QKeySequence> none;

    QMenu* app = addMenu(QStringLiteral("Lorvane Brindlewick"));
    add(app, "about", "About Lorvane Brindlewick", none, [this] { about(); });
    if constexpr (menucalls::offersAudioDevices<Studio>)
        add(app, "audioDevices", "Audio Devices & Recording…", keys({QKeySequence(Qt::CTRL | Qt::Key_Comma)}),
            [&s] { menucalls::showAudioDevices(s); });
    app->addSeparator();
    add(app, "quit", "Quit Lorvane Brindlewick", keys({QKeySequence(Qt::CTRL | Qt::Key_Q)}),
        [this] { guard_->quit(); });

    QMenu* help = addMenu(QStringLiteral("Help"));
    add(help, "userManual", "User Manual", none, [this] { userManual(); });

    QMenu* file = addMenu(QStringLiteral("File"));
    add(file, "open", "Import Audio…", keys({QKeySequence(Qt::CTRL | Qt::Key_O)}), [&s] { s.open(); });
    add(file, "openSession", "Open Session…", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}),
        [&s] { s.openProject(); });
    add(file, "saveSession", "Save Session…", keys({QKeySequence(Qt::CTRL | Qt::Key_S)}),
        [&s] { s.saveProject(); });
    file->addSeparator();
    add(file, "export", "Export Audio…", keys({QKeySequence(Qt::CTRL | Qt::Key_E)}),
        [&s] { s.exportAudio(); });
    if constexpr (menucalls::offersComputerBrowser<Studio>)
        add(file, "browseComputer", "Browse Computer…",
            keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}),
            [&s] { menucalls::showComputerBrowser(s); });
    openRecent_ = file->addMenu(QStringLiteral("Open Recent"));
    openRecent_->menuAction()->setObjectName(QStringLiteral("openRecent"));
    connect(openRecent_, &QMenu::aboutToShow, this, &AppMenus::rebuildOpenRecent);
    rebuildOpenRecent();
    add(file, "batchExport", "Batch Process & Export…",
        keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}), [&s] { s.batchExport(); });

    QMenu* edit = addMenu(QStringLiteral("Edit"));
    add(edit, "undo", "Undo", keys({QKeySequence(Qt::CTRL | Qt::Key_Z)}), [this] { undoOrRedo(true); });
    add(edit, "redo", "Redo", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}),
        [this] { undoOrRedo(false); });
    edit->addSeparator();
    add(edit, "cut", "Cut", keys({QKeySequence(Qt::CTRL | Qt::Key_X)}), [&s] { s.cutSelection(); });
    add(edit, "copyAudio", "Copy", keys({QKeySequence(Qt::CTRL | Qt::Key_C)}), [&s] { s.copySelection(); });
    add(edit, "pasteAudio", "Paste", keys({QKeySequence(Qt::CTRL | Qt::Key_V)}), [&s] { s.pasteAudio(); });
    add(edit, "deleteAudio", "Delete Selection", keys({QKeySequence(Qt::Key_Backspace)}),
        [&s] { s.deleteSelection(); });
    edit->addSeparator();
    add(edit, "selectAll", "Select All", keys({QKeySequence(Qt::CTRL | Qt::Key_A)}), [&s] {
        if (!s.hasFile() || s.busy()) return;
        s.stop();
        const AudioClip& clip = s.clip();
        s.setSelection(TimeRange{0, clip.rate > 0 ? double(clip.frames()) / clip.rate : 0});
    });
    add(edit, "clear", "Clear Selection", keys({QKeySequence(Qt::CTRL | Qt::Key_D)}), [&s] {
        if (s.busy()) return;
        s.stop();
        s.setSelection(std::nullopt);
    });
    edit->addSeparator();
    add(edit, "repeatProcess", "Repeat Last Process", keys({QKeySequence(Qt::CTRL | Qt::Key_R)}), [&s] {
        if (s.lastProcess() && s.canEdit()) s.applyRecipe(*s.lastProcess());
    });
    add(edit, "rememberSelection", "Remember Selection", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)}),
        [&s] { s.bookmarkSelection(); });
    add(edit, "recallSelection", "Recall Selection", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)}),
        [&s] { s.recallSelection(); });
    add(edit, "selectionIn", "Set Selection In at Playhead", none, [&s] { s.markSelectionEdge(false); });
    add(edit, "selectionOut", "Set Selection Out at Playhead", none, [&s] { s.markSelectionEdge(true); });
    add(edit, "cropSelection", "Crop to Selection", keys({QKeySequence(Qt::CTRL | Qt::Key_T)}),
        [&s] { s.trim(); });
    add(edit, "splitAtPlayhead", "Split at Playhead", keys({QKeySequence(Qt::CTRL | Qt::Key_I)}),
        [&s] { s.splitSection(); });
    add(edit, "copyToNewFile", "Copy to New File", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}),
        [&s] { s.copyToNew(); });
    add(edit, "silenceSelection", "Silence Selection", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)}),
        [&s] {
            if (!s.selection()) return;
            s.applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Silence", s.gain()}});
        });

    QMenu* effects = addMenu(QStringLiteral("Effects"));
    add(effects, "envelope", "Apply Gain Envelope", none, [&s] { s.applyEnvelope(); });
    effects->addSeparator();
    add(effects, "previewRack", "Preview Effects Rack",
        keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}), [&s] { s.renderRack(false); });
    add(effects, "applyRack", "Apply Effects Rack", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}),
        [&s] { s.renderRack(true); });
    add(effects, "bypassPreview", "Bypass Rack Preview", none, [&s] { s.togglePreview(); });
    add(effects, "fadeIn", "Fade In", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)}),
        [&s] { s.applyFade(true); });
    add(effects, "fadeOut", "Fade Out", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F)}),
        [&s] { s.applyFade(false); });

    QMenu* tools = addMenu(QStringLiteral("Tools"));
    // Ctrl+Shift+B belongs to "Browse Computer…", found first in the bar: the item only shows it.
    add(tools, "compareBench", "Compare Bench…\tCtrl+Shift+B", none, [&s] { s.showComparisonBench(); });
    add(tools, "repairMaster", "Restoration & Mastering…", none, [&s] { s.showRepairMaster(); });
    if constexpr (menucalls::offersLoopBuilder<Studio>)
        add(tools, "loopBuilder", "Loop Builder…", none, [&s] { menucalls::showLoopBuilder(s); });
    add(tools, "quickActions", "Quick Actions…", keys({QKeySequence(Qt::CTRL | Qt::Key_K)}),
        [&s] { s.showQuickActions(); });
    add(tools, "commandPalette", "Command Palette…", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)}),
        [&s] {
            if (!s.busy()) s.setQuickActionsVisible(true);
        });
    add(tools, "waveAnalysis", "Wave Analysis…", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)}),
        [&s] { s.showWaveAnalysis(); });
    add(tools, "laboratory", "Audio Laboratory…", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}),
        [&s] { s.showLaboratory(); });
    add(tools, "metadata", "Batch Metadata…", keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)}),
        [] { ToolWindows::shared().metadataWindow(); });
    add(tools, "floatingEffects", "Floating Effects…", none, [&s] {
        s.setInspectorTab(QStringLiteral("Effects"));
        s.detachedRack().show();
    });
    if constexpr (menucalls::offersSnapSelection<Studio>)
        add(tools, "snap", "Snap Selection to Zero Crossings", keys({QKeySequence(Qt::CTRL | Qt::Key_J)}),
            [&s] { menucalls::snapSelection(s); });

    // Stop and Return to Start do exactly the same.
    const Run stopAndReturn = [&s] {
        s.stop();
        s.setPlayhead(s.playbackRange().lower);
    };
    QMenu* transport = addMenu(QStringLiteral("Transport"));
    add(transport, "previewCut", "Preview Cut", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)}),
        [&s] { s.audition(QStringLiteral("cut")); });
    add(transport, "auditionStart", "Audition Selection Start", none,
        [&s] { s.audition(QStringLiteral("start")); });
    add(transport, "auditionEnd", "Audition Selection End", none,
        [&s] { s.audition(QStringLiteral("end")); });
    transport->addSeparator();
    add(transport, "play", "Play / Pause", keys({QKeySequence(Qt::Key_Space)}), [&s] {
        if (!s.busy()) s.togglePlay();
    });
    add(transport, "rewind", "Return to Start", none, stopAndReturn);
    add(transport, "loop", "Toggle Loop", keys({QKeySequence(Qt::CTRL | Qt::Key_L)}), [&s] { s.setLoop(); });
    add(transport, "loopSelection", "Loop Selection", none, [&s] { s.startLoop(false); });
    add(transport, "loopFile", "Loop Entire File", none, [&s] { s.startLoop(true); });
    add(transport, "stopPlayback", "Stop", keys({QKeySequence(Qt::CTRL | Qt::Key_Period)}), stopAndReturn);
    add(transport, "compare", "Compare Original / Edited", keys({QKeySequence(Qt::CTRL | Qt::Key_B)}), [&s] {
        if (!s.busy()) s.toggleCompare();
    });
    add(transport, "selectionStart", "Go to Selection Start", keys({QKeySequence(Qt::CTRL | Qt::Key_Left)}),
        [&s] { s.seek(s.range().lower, false); });
    add(transport, "selectionEnd", "Go to Selection End", keys({QKeySequence(Qt::CTRL | Qt::Key_Right)}),
        [&s] { s.seek(s.range().upper, false); });
    add(transport, "previousMarker", "Previous Marker",
        keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left)}), [&s] { s.jumpMarker(false); });
    add(transport, "nextMarker", "Next Marker", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right)}),
        [&s] { s.jumpMarker(true); });

    QMenu* view = addMenu(QStringLiteral("View"));
    add(view, "workspaceSettings", "Workspace Customisation…", none, [] {
        ToolWindows::shared().show(QString::fromLatin1(WorkspaceSettingsView::toolTitle),
                                   new WorkspaceSettingsView(), 610, 560);
    });
    QAction* descriptions = add(view, "toggleDescriptions", "Show Hover Descriptions", none, [] {
        HoverDefinitions& hover = HoverDefinitions::shared();
        hover.setEnabled(!hover.enabled());
    });
    descriptions->setCheckable(true);
    add(view, "zoomToSelection", "Zoom to Selection", keys({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0)}),
        [&s] { s.fitSelection(); });
    add(view, "toggleSidebar", "Show / Hide Left Panel",
        keys({QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S)}), [&s] { s.toggleSidebar(); });
    add(view, "focusEditor", "Focus Editor / Restore Panels",
        keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}), [&s] { s.setFocusEditor(!s.focusEditor()); });
    add(view, "switchZoom", "Switch Zoom (Shift Z in waveform)", none, [&s] { s.toggleZoom(); });
    add(view, "shortcuts", "Keyboard Shortcuts…", keys({QKeySequence(Qt::CTRL | Qt::Key_Slash)}), [] {
        const QString title = QStringLiteral("Keyboard shortcuts");
        const bool docked = EmbeddedToolState::names().count(title) && ToolWindows::shared().presentDocked;
        ToolWindows::shared().show(
            title, new ShortcutReference(ShortcutReference::editingShortcuts(), docked), 700, 650);
    });
    // The live meters' own windows, on the rack's output.
    add(view, "stereoImage", "Stereo Image", none,
        [&s] { MeterPlotWindow::openWindow(s.liveSpectrum().meters(), true); });
    add(view, "correlation", "Correlation", none,
        [&s] { MeterPlotWindow::openWindow(s.liveSpectrum().meters(), false); });
    add(view, "outputHistory", "Output Level History", none,
        [&s] { OutputHistoryPlot::openWindow(s.liveSpectrum().meters()); });
    add(view, "wave", "Waveform", keys({QKeySequence(Qt::CTRL | Qt::Key_1)}),
        [&s] { s.setMode(QStringLiteral("Waveform")); });
    add(view, "hybrid", "Hybrid", keys({QKeySequence(Qt::CTRL | Qt::Key_2)}),
        [&s] { s.setMode(QStringLiteral("Hybrid")); });
    add(view, "spectral", "Spectral", keys({QKeySequence(Qt::CTRL | Qt::Key_3)}),
        [&s] { s.setMode(QStringLiteral("Spectral")); });
    add(view, "fit", "Fit Audio", keys({QKeySequence(Qt::CTRL | Qt::Key_0)}), [&s] {
        s.setViewport({0, 1});
    });
    // "+" needs Shift on most layouts: Ctrl+= zooms in as well.
    add(view, "zoomIn", "Zoom In",
        keys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
        [&s] { s.horizontalZoom(true, std::nullopt); });
    add(view, "zoomOut", "Zoom Out", keys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}),
        [&s] { s.horizontalZoom(false, std::nullopt); });
}

void AppMenus::undoOrRedo(bool undo) {
    if (LocalSettingsHistory* history = ToolWindows::shared().focusedSettingsHistory()) {
        undo ? history->undo() : history->redo();
        return;
    }
    undo ? studio_.undo() : studio_.redo();
}

void AppMenus::watchFocusedHistory(LocalSettingsHistory* history) {
    if (history == watchedHistory_) return;
    for (const QMetaObject::Connection& connection : historyConnections_)
        disconnect(connection);
    historyConnections_.clear();
    watchedHistory_ = history;
    if (!history) return;
    historyConnections_ << connect(history, &LocalSettingsHistory::pastChanged, this, &AppMenus::validate)
                        << connect(history, &LocalSettingsHistory::futureChanged, this, &AppMenus::validate);
}

void AppMenus::validate() {
    if (QAction* descriptions = action(QStringLiteral("toggleDescriptions")))
        descriptions->setChecked(HoverDefinitions::shared().enabled());

    if (QAction* bench = action(QStringLiteral("compareBench")))
        bench->setEnabled(studio_.hasFile() && !studio_.busy());
    if (QAction* palette = action(QStringLiteral("commandPalette"))) palette->setEnabled(!studio_.busy());

    LocalSettingsHistory* history = ToolWindows::shared().focusedSettingsHistory();
    watchFocusedHistory(history);
    const bool documentOpen = studio_.hasFile();
    const Session& document = studio_.active();
    const auto title = [](const QString& plain, const QString& label) {
        return menuItemText(label.isEmpty() ? plain : plain + QLatin1Char(' ') + label);
    };
    const auto state = [&](bool undo) {
        const auto& groups = history ? (undo ? history->past() : history->future())
                                     : std::vector<std::shared_ptr<ParameterGroup>>{};
        const auto& steps = undo ? document.history : document.redo;
        QString label;
        if (!groups.empty())
            label = groups.back()->label;
        else if (documentOpen && !steps.empty())
            label = steps.back().label;
        const bool enabled = history ? !groups.empty() && (!history->allowed || history->allowed())
                                     : (undo ? studio_.canUndo() : studio_.canRedo()) && !studio_.busy();
        return std::pair(label, enabled);
    };
    if (QAction* undo = action(QStringLiteral("undo"))) {
        const auto [label, enabled] = state(true);
        undo->setText(title(QStringLiteral("Undo"), label));
        undo->setEnabled(enabled);
    }
    if (QAction* redo = action(QStringLiteral("redo"))) {
        const auto [label, enabled] = state(false);
        redo->setText(title(QStringLiteral("Redo"), label));
        redo->setEnabled(enabled);
    }
}

void AppMenus::rebuildOpenRecent() {
    openRecent_->clear();
    const bool tips = HoverDefinitions::shared().enabled();
    openRecent_->setToolTipsVisible(tips);
    const std::vector<RecentEntry> entries = studio_.recents().items();
    for (const bool project : {false, true}) {
        openRecent_->addAction(project ? QStringLiteral("Projects") : QStringLiteral("Audio files"))
            ->setEnabled(false);
        bool any = false;
        for (const RecentEntry& entry : entries) {
            if (entry.project != project) continue;
            any = true;
            // A stored entry may be of any length: its title is elided in the middle.
            QAction* item = openRecent_->addAction(menuItemText(
                elidedInMiddle(QFileInfo(entry.path).fileName(), openRecent_->font(), recentTitleWidth)));
            item->setData(QVariantList{entry.path, entry.project});
            if (tips) item->setToolTip(boundedText(entry.path, recentPathCharacters));
            connect(item, &QAction::triggered, this, [this, item] { openRecentItem(item); });
        }
        if (!any) openRecent_->addAction(QStringLiteral("None yet"))->setEnabled(false);
        openRecent_->addSeparator();
    }
    QAction* clear = openRecent_->addAction(QStringLiteral("Clear Recent History"));
    clear->setObjectName(QStringLiteral("clearRecentItems"));
    connect(clear, &QAction::triggered, this, &AppMenus::clearRecentItems);
}

void AppMenus::openRecentItem(QAction* item) {
    const QVariantList entry = item ? item->data().toList() : QVariantList{};
    if (entry.size() != 2) return;
    studio_.openRecent(RecentEntry{entry[0].toString(), entry[1].toBool()});
}

void AppMenus::clearRecentItems() {
    studio_.recents().clear();
}

void AppMenus::userManual() {
    const QString path = QDir(dataFolder).filePath(QString::fromLatin1(manualFileName));
    if (QFileInfo(path).isFile()) {
        // The desktop's PDF application, through xdg-open, which ends with a failure when it
        // finds none (or is missing itself). Started detached, that failure would reach standard
        // error only: the status line says so instead, and where the manual lies.
        auto* opener = new QProcess(this);
        QPointer<Studio> studio(&studio_);
        const auto failed = [studio, path] {
            if (studio)
                studio->setStatus(
                    QStringLiteral("Could not open the user manual: no application opened “%1”.")
                        .arg(QDir::toNativeSeparators(path)));
        };
        connect(opener, &QProcess::errorOccurred, this, [opener, failed](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            failed();
            opener->deleteLater();
        });
        connect(opener, &QProcess::finished, this, [opener, failed](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0) failed();
            opener->deleteLater();
        });
        opener->setProcessChannelMode(QProcess::ForwardedChannels);
        opener->start(QStringLiteral("xdg-open"), {path});
        return;
    }
    AlertRequest request;
    request.message = QStringLiteral("User manual is unavailable");
    request.informative = QStringLiteral("The user manual is missing from this installation of Lorvane "
                                         "Brindlewick. Reinstall the application to restore it.");
    request.buttons = {QStringLiteral("OK")};
    Dialogs::current().alert(request);
}

void AppMenus::about() {
    QPointer<AppMenus> menus(this);
    delegate_.showAbout([menus] {
        if (menus) menus->userManual();
    });
}

bool AppMenus::eventFilter(QObject*, QEvent* event) {
    // A key that a view's button binds as well as a menu item reaches one of them at a time,
    // flagged ambiguous, and Qt would run neither: the menu's command runs.
    if (event->type() != QEvent::Shortcut) return false;
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (!shortcut->isAmbiguous()) return false;
    for (const auto& [name, action] : actions_) {
        if (!action->isEnabled() || !action->shortcuts().contains(shortcut->key())) continue;
        action->trigger();
        return true;
    }
    return false;
}

} // namespace tq

#include "moc_AppMenus.cpp"
