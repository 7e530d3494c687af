// Shell tests run on a QApplication: real windows on the offscreen platform (or on a private X
// server, where a test asks for one).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
