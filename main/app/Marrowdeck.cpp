// Marrowdeck's entry: one command-line mode when a switch of the mode table is present, otherwise
// the interactive application.
#include "main/app/AppDelegate.hpp"
#include "main/app/MarrowdeckModes.hpp"
#include "main/app/views/RootView.hpp"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int startInteractive(int argc, char** argv) {
    // Qt reads only what precedes the files, so no file name is ever taken as a Qt option.
    const tq::InteractiveArguments interactive =
        tq::splitInteractiveArguments(std::vector<std::string>(argv, argv + argc));
    int qtArgumentCount = interactive.qtArgumentCount;
    tq::useOffscreenPlatformWithoutDisplay();
    QApplication application(qtArgumentCount, argv);

    tq::AppDelegate::contentFactory() = &tq::RootView::make;
    tq::AppDelegate delegate;
    QStringList files;
    for (const std::string& file : interactive.files)
        files << QString::fromStdString(file);
    delegate.open(files);
    delegate.launch();
    return application.exec();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const tq::ModeTable modes = tq::marrowdeckModes();
    if (auto match = tq::matchMode(modes, arguments)) {
        // No mode shows a window, and every value belongs to the mode: Qt gets the offscreen
        // platform and the program name alone.
        tq::useOffscreenPlatform();
        int qtArgumentCount = 1;
        QApplication application(qtArgumentCount, argv);
        return tq::runMode(*match);
    }
    return startInteractive(argc, argv);
}
