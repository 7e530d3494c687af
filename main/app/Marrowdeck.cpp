// Marrowdeck's entry: one command-line mode when a switch of the mode table is present, otherwise
// the interactive application.
#include "main/app/MarrowdeckModes.hpp"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int startInteractive(const tq::ModeTable& modes) {
    std::string list = tq::builtModeList(modes);
    std::printf("Brindlewick: the editor window is not built yet; command-line modes: %s.\n",
                list.empty() ? "none yet" : list.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Read before Qt takes the arguments it knows out of argv.
    const std::vector<std::string> arguments(argv, argv + argc);
    tq::useOffscreenPlatformWithoutDisplay();
    QApplication application(argc, argv);

    const tq::ModeTable modes = tq::marrowdeckModes();
    if (auto match = tq::matchMode(modes, arguments)) return tq::runMode(*match);
    return startInteractive(modes);
}
