// The chain's members run on a QApplication, as in the program; the sound system's session ends
// before the process does, so a test that previewed on the JACK server leaves it.
#include "platform/devices/PortAudioSystem.hpp"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    tq::PortAudioSystem::shared().end();
    return result;
}
