// Shell tests run on a QApplication: real windows on the offscreen platform (or on a private X
// server, where a test asks for one).
#include "main/app/ApplicationLook.hpp"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tq::installApplicationLook(app); // the renders in review/ show the program's own look
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
