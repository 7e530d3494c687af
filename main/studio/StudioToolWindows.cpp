#include "main/app/ToolWindows.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/devices/views/AudioDevicesView.hpp"
#include "main/documents/views/ComputerBrowser.hpp"
#include "main/studio/Studio.hpp"

namespace tq {

void Studio::showAudioDevices() {
    AudioHardware& hardware = AudioHardware::shared();
    hardware.requestRefresh();
    ToolWindows::shared().show(QString::fromLatin1(AudioDevicesView::toolTitle),
                               new AudioDevicesView(*this, recorder(), hardware), 660, 570);
}

void Studio::showComputerBrowser() {
    ToolWindows::shared().show(QString::fromLatin1(ComputerBrowser::toolTitle), new ComputerBrowser(*this),
                               780, 600);
}

} // namespace tq
