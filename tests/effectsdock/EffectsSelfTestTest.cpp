// The effects member of the self-test chain, in process: its two lines in order, the user's data
// and settings folders byte for byte as they were, and no preset folder left in the temporary
// folder.
#include "main/diagnostics/DiagnosticModes.hpp"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>

namespace {

// Every file under `folder` with its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) files[path] = file.readAll();
    }
    return files;
}

QStringList presetFolders() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("tonquill-effect-presets-*")}, QDir::Dirs);
}

TEST(EffectsSelfTest, PrintsItsTwoLinesAndLeavesNoTrace) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const auto dataBefore = snapshot(data);
    const auto configBefore = snapshot(config);
    const QStringList scratchBefore = presetFolders();

    testing::internal::CaptureStdout();
    tq::effectsSelfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "PASS: every built-in factory preset is distinct and switches all parameters; finishing presets are "
              "distinct.\n"
              "PASS: four fade shapes and duration limits, editable envelopes, compressor response/stereo linking, "
              "limiter ceiling, delay timing/feedback, room reflections, high-pass DC rejection, rack "
              "bypass/order/selection/tails, clipboard edits, presets and session settings.\n");
    EXPECT_EQ(snapshot(data), dataBefore);
    EXPECT_EQ(snapshot(config), configBefore);
    EXPECT_EQ(presetFolders(), scratchBefore);
}

} // namespace
