// The window's tests run on a QApplication with the program's look, on the offscreen platform.
#include "main/app/ApplicationLook.hpp"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tq::installApplicationLook(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
