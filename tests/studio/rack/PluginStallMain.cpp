// The plug-in stall suite's own main: the tests, or (with --quit-after-abandoned-preview) the
// child they start to see a program end while a plug-in's thread is still stuck: the program's
// own last steps, the application object's end and then the one the program takes at exit.
#include "platform/lv2/PluginCalls.hpp"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstring>

int quitAfterAbandonedPreview();

int main(int argc, char** argv) {
    const bool child = argc > 1 && std::strcmp(argv[1], "--quit-after-abandoned-preview") == 0;
    int code = 0;
    {
        QGuiApplication app(argc, argv);
        if (child) {
            code = quitAfterAbandonedPreview();
        } else {
            ::testing::InitGoogleTest(&argc, argv);
            code = RUN_ALL_TESTS();
        }
    }
    if (child) tq::leaveWithoutPluginThreads(code);
    return code;
}
