// The EQ editors' tests run on a QApplication: the views are real widgets on the offscreen
// platform, and the rack view updates are queued on its event loop.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
