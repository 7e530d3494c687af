// The Marrowdeck program itself, run as a child process the way a user or a script runs it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs Marrowdeck with no display and no Qt platform chosen, as on a build server.
ProgramRun runMarrowdeck(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(TQ_BIN_DIR "/Marrowdeck", arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

TEST(Marrowdeck, WithoutARecognisedSwitchTheInteractiveStartReportsWhatIsBuilt) {
    // The line names the modes built so far, in table order.
    const std::string line = "Brindlewick: the editor window is not built yet; command-line modes: "
                             "--evaluate-audio-for-qa, --test-true-peak, --test-loudness-presets.\n";
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--qa-case"}, QStringList{"--unknown", "x"},
          QStringList{"--evaluate-audio-for-qa", "fixture.wav"},
          QStringList{"--self-test=1", "--TEST-TRUE-PEAK"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        ProgramRun run = runMarrowdeck(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, line);
    }
}

} // namespace
