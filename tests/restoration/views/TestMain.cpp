// The restoration views' tests run on a QApplication with the program's look, on the offscreen
// platform, with the settings history's input hook installed as the program installs it.
#include "main/app/ApplicationLook.hpp"
#include "main/history/ParameterEventFilter.hpp"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tq::installApplicationLook(app);
    tq::ParameterEventFilter hook;
    app.installEventFilter(&hook);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
