#include "main/app/ToolWindows.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/studio/Studio.hpp"

#include <QLabel>

namespace tq {

void Studio::showAudioDevices() {
    AudioHardware::shared().refresh();
    ToolWindows::shared().show(QStringLiteral("Audio devices & recording"),
                               new QLabel(QStringLiteral("Audio devices & recording")), 660, 570);
}

void Studio::showComputerBrowser() {
    ToolWindows::shared().show(QStringLiteral("Browse computer"), new QLabel(QStringLiteral("Browse computer")), 780,
                               600);
}

} // namespace tq
