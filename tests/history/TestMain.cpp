// Settings-history tests need an event loop: the end of every input event is a queued block. The
// input hook is also driven through real widgets.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
