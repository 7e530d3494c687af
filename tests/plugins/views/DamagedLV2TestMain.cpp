// The plug-in views with damaged LV2 bundles installed: they are made in a scratch folder that
// LV2_PATH names before the system's plug-ins, before anything loads the LV2 world. The plug-in
// views are installed as the program does.
#include "DamagedLV2Fixtures.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "tests/support/TestSupport.hpp"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

std::string damagedLV2Folder;

int main(int argc, char** argv) {
    const tq::testsupport::ScratchFolder folder{"tq-damaged-lv2."};
    damagedLV2Folder = folder.path();
    tq::damagedlv2::make(folder.path());
    setenv("LV2_PATH", (folder.path() + ":/usr/lib/lv2").c_str(), 1);
    QApplication app(argc, argv);
    tq::installPluginViews();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
