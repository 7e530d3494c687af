// The main of benchmarks that draw the main window's views as the program shows them: a Qt Widgets
// application with the program's look, always on the offscreen platform (no window is shown).
#include "main/app/ApplicationLook.hpp"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tq::installApplicationLook(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
