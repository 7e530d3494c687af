// Records from the default input through AudioRecorder and prints the take's path once and
// `elapsed` on every tick, until it is killed: the crash test's subject.
#include "main/devices/AudioRecorder.hpp"
#include "main/workspace/ApplicationSettings.hpp"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QSettings& settings = tq::applicationSettings();
    tq::AudioHardware hardware(&settings);
    tq::AudioRecorder recorder({}, hardware, settings);
    recorder.start();
    if (!recorder.recording()) {
        std::fprintf(stderr, "%s\n", recorder.message().toUtf8().constData());
        return 1;
    }
    std::printf("take %s\n", recorder.sink()->url.c_str());
    QObject::connect(recorder.timer(), &QTimer::timeout, [&recorder] {
        std::printf("elapsed %.6f\n", recorder.elapsed());
        std::fflush(stdout);
    });
    std::fflush(stdout);
    return app.exec();
}
