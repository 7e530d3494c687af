// Marrowdeck's entry: one command-line mode when a switch of the mode table is present, otherwise
// the interactive application.
#include "main/app/AppDelegate.hpp"
#include "main/app/AppMenus.hpp"
#include "main/app/HandedOverFiles.hpp"
#include "main/app/LaunchTiming.hpp"
#include "main/app/MarrowdeckModes.hpp"
#include "main/app/views/RootView.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/multiband/views/MultibandViews.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "main/rackwindows/views/EffectGraphicsViews.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

int leave(int code);

int startInteractive(int argc, char** argv) {
    // Qt reads only what precedes the files, so no file name is ever taken as a Qt option.
    const tq::InteractiveArguments interactive =
        tq::splitInteractiveArguments(std::vector<std::string>(argv, argv + argc));
    int qtArgumentCount = interactive.qtArgumentCount;
    // Read before Qt takes its options out of argv.
    const QStringList files = tq::handedOverFiles(std::vector<std::string>(argv, argv + argc));
    // Their read begins now, beside Qt's start and the window's construction (on a thread ten steps
    // nicer than the program's); the studio takes it over once it exists.
    tq::preloadBeforeStudio(files);
    tq::useOffscreenPlatformWithoutDisplay();
    // The first text the window measures waits for fontconfig to read its configuration and
    // caches (several milliseconds); that is done beside QApplication's own start instead.
    std::thread fonts([] { FcInit(); });
    QApplication application(qtArgumentCount, argv);
    fonts.join();
    // The first widget that names itself for accessibility has Qt's bridge connect to the session
    // bus, and the main thread waits for the connection: a handshake with the bus, or without one
    // the D-Bus library's attempt to start one (a child process, forked from a process that by then
    // holds the file being read). The connection is made here, beside the window's construction;
    // the bridge then finds it made.
    std::promise<void> busDone;
    std::future<void> bus = busDone.get_future();
    std::thread busConnection([&busDone] {
        QDBusConnection::sessionBus();
        busDone.set_value();
    });

    tq::AppDelegate::contentFactory() = &tq::RootView::make;
    tq::AppDelegate delegate;
    delegate.buildMenus = [](tq::AppDelegate& launched) { tq::AppMenus::makeMenu(launched); };
    delegate.openDocuments = [&delegate](const QStringList& handed) {
        tq::openPendingDocuments(*delegate.studio(), handed);
    };
    delegate.preloadDocuments = [&delegate](const QStringList& handed) {
        tq::preloadPendingDocuments(*delegate.studio(), handed);
    };
    delegate.open(files);
    tq::installLaunchTiming(delegate);
    delegate.launch();
    const int code = application.exec();
    // A bus that still has not answered (its calls time out after 25 s) is not waited for.
    if (bus.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        busConnection.detach();
        leave(code);
        std::fflush(nullptr);
        std::_Exit(code);
    }
    busConnection.join();
    return code;
}

// Ends the sound system's session before the process ends; a session that does not end in time (a
// stalled sound server) is left behind, and the process exits at once rather than run the
// libraries' own ends under a thread still inside them. The same for a plug-in's thread.
int leave(int code) {
    // A plug-in thread given up at its deadline (or still ending a plug-in) may be inside code the
    // libraries' ends would pull away: past a moment's wait the process does not run them.
    if (!tq::PortAudioSystem::shared().end()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    tq::leaveWithoutPluginThreads(code);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // The plug-in library in the dock and the rack plug-in windows, for the window and the modes
    // that draw it alike.
    tq::installPluginViews();
    const std::vector<std::string> arguments(argv, argv + argc);
    // Tool views that their models open (the models sit below the view layer).
    tq::installComparisonBenchView();
    tq::installMultibandViews();
    tq::installEffectGraphicsViews();
    tq::EffectsInspector::installInRackWindow();
    const tq::ModeTable modes = tq::marrowdeckModes();
    if (auto match = tq::matchMode(modes, arguments)) {
        // No mode shows a window, and every value belongs to the mode: Qt gets the offscreen
        // platform and the program name alone.
        tq::useOffscreenPlatform();
        int qtArgumentCount = 1;
        if (!tq::modeUsesDevices(match->row->flag)) tq::PortAudioSystem::setDeviceFree(true);
        QApplication application(qtArgumentCount, argv);
        return leave(tq::runMode(*match));
    }
    return leave(startInteractive(argc, argv));
}
