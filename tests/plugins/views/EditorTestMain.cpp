// The LV2 editor tests run on a private Xvfb with Qt's X11 platform: the editors are real X11
// windows with the plug-ins' own UIs inside. The plug-in views are installed as the program does.
#include "main/plugins/views/PluginViews.hpp"
#include "tests/support/TestSupport.hpp"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A bundle that gives an installed plug-in (mda's Delay) an X11 UI whose library cannot load: the
// editor of a plug-in that fails to make its UI. On the LV2 path before the installed folders.
void addBrokenUI(const tq::testsupport::ScratchFolder& folder) {
    const std::filesystem::path bundle = folder.file("tq-broken-ui.lv2");
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "manifest.ttl")
        << "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
           "<http://drobilla.net/plugins/mda/Delay> ui:ui <urn:brindlewick:test:broken-ui> .\n"
           "<urn:brindlewick:test:broken-ui> a ui:X11UI ; ui:binary <broken-ui.so> .\n";
    std::ofstream(bundle / "broken-ui.so") << "not a shared library\n";
    const char* path = std::getenv("LV2_PATH");
    const std::string installed = path && *path ? path : "~/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";
    setenv("LV2_PATH", (folder.path() + ":" + installed).c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
    const tq::testsupport::ScratchFolder extraPlugins;
    addBrokenUI(extraPlugins);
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
