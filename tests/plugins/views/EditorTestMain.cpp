// The LV2 editor tests run on a private Xvfb with Qt's X11 platform: the editors are real X11
// windows with the plug-ins' own UIs inside. The plug-in views are installed as the program does.
#include "main/plugins/views/PluginViews.hpp"
#include "tests/support/TestSupport.hpp"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const pid_t server = tq::testsupport::startVirtualDisplay();
    if (server <= 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        tq::installPluginViews();
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    tq::testsupport::stopVirtualDisplay(server);
    return status;
}
