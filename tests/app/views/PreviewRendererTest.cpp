// The workspace preview mode run as the real program: its picture, its exit codes and a user's
// stored workspace left byte for byte as it was.
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tq::testsupport::ScratchFolder;

struct PreviewRun {
    int exitCode = -1;
    QString output;
};

PreviewRun preview(const ScratchFolder& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.path() + "/config"));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(home.path() + "/data"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(tq::testsupport::binDir() + "/Marrowdeck"),
                  QStringList{"--render-workspace-preview"} + arguments);
    PreviewRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

QByteArray settingsBytes(const ScratchFolder& home) {
    QFile file(QString::fromStdString(home.path() + "/config/Lorvane/Brindlewick.conf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

TEST(WorkspacePreview, WritesA1440By960PictureOfEachSceneAndLeavesTheStoredWorkspaceAlone) {
    ScratchFolder home;
    // A user's stored dock tab: the scenes choose their own tabs, which must not reach this file.
    std::filesystem::create_directories(home.path() + "/config/Lorvane");
    QFile stored(QString::fromStdString(home.path() + "/config/Lorvane/Brindlewick.conf"));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("[General]\nBrindlewick.dock.tab=Loudness\n");
    stored.close();
    const QByteArray before = settingsBytes(home);
    for (const QStringList& scene : {QStringList{}, QStringList{"--preview-spectrum"},
                                     QStringList{"--preview-spatial", "--preview-spectrum"}}) {
        SCOPED_TRACE(scene.join(' ').toStdString());
        const QString png = QString::fromStdString(home.path()) + "/preview.png";
        const PreviewRun run = preview(home, QStringList{png} + scene);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, "Rendered offscreen Qt layout; native waveform surface may be omitted\n");
        const QImage picture(png);
        EXPECT_EQ(picture.size(), QSize(1440, 960));
        QProcess check;
        check.start("pngcheck", {png});
        if (check.waitForStarted()) {
            check.waitForFinished();
            EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        }
        EXPECT_EQ(settingsBytes(home), before);
    }
}

TEST(WorkspacePreview, AMissingOutputFolderFailsWithTheError) {
    ScratchFolder home;
    const PreviewRun run = preview(home, {QString::fromStdString(home.path()) + "/missing/preview.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains("missing/preview.png")) << run.output.toStdString();
}

} // namespace
