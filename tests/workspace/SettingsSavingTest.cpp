// Settings that cannot be written are told once, with the system's cause, and the file on disk is
// never left cut short: a file-size limit (any machine) and a full tmpfs (where one can be mounted).
#include "main/workspace/ApplicationSettings.hpp"
#include "tests/support/FullDisk.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tq::SettingsSaving;

QByteArray bytesOf(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One settings file in `folder` with a watch that records what it tells.
struct Watched {
    explicit Watched(const std::string& folder)
        : path(folder + "/settings.conf"), settings(QString::fromStdString(path), QSettings::IniFormat),
          saving(settings) {
        saving.setReporter([this](const QString& message) { told.push_back(message.toStdString()); });
    }
    std::string path;
    QSettings settings;
    SettingsSaving saving;
    std::vector<std::string> told;
};

// Runs the common story on a disk that `breakIt` makes refuse a 6 kB file and `mendIt` mends.
void failsOnceAndRecovers(const std::string& folder, const std::function<void()>& breakIt,
                          const std::function<void()>& mendIt, const std::string& cause) {
    Watched watched(folder);
    watched.settings.setValue("first", QString(1500, 'a'));
    ASSERT_EQ(watched.saving.save(), QString());
    const QByteArray whole = bytesOf(watched.path);
    ASSERT_FALSE(whole.isEmpty());

    breakIt();
    // The settings' own deferred write (the path every model takes) is the one that fails.
    watched.settings.setValue("second", QString(6000, 'b'));
    QCoreApplication::processEvents();
    ASSERT_EQ(watched.told, std::vector<std::string>{"Settings could not be saved: " + cause});
    EXPECT_EQ(watched.saving.problem().toStdString(), "Settings could not be saved: " + cause);
    // The file keeps the last whole settings, not a cut-off write.
    EXPECT_EQ(bytesOf(watched.path), whole);
    // Said once: further failing writes say nothing new.
    watched.settings.setValue("third", 3);
    EXPECT_FALSE(watched.saving.save().isEmpty());
    EXPECT_EQ(watched.told.size(), 1u);

    mendIt();
    EXPECT_EQ(watched.saving.save(), QString());
    EXPECT_TRUE(watched.saving.problem().isEmpty());
    QSettings disk(QString::fromStdString(watched.path), QSettings::IniFormat);
    EXPECT_EQ(disk.value("first").toString(), QString(1500, 'a'));
    EXPECT_EQ(disk.value("second").toString(), QString(6000, 'b'));
    EXPECT_EQ(disk.value("third").toInt(), 3);
}

TEST(SettingsSaving, AFileSizeLimitIsToldOnceAndTheFileStaysWhole) {
    tq::testsupport::ScratchFolder folder("tq-settings-limit.");
    std::unique_ptr<tq::testsupport::FileSizeLimit> limit;
    failsOnceAndRecovers(
        folder.path(), [&] { limit = std::make_unique<tq::testsupport::FileSizeLimit>(4000); },
        [&] { limit.reset(); }, "File too large");
}

TEST(SettingsSaving, AFullDiskIsToldOnceAndTheFileStaysWhole) {
    tq::testsupport::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    failsOnceAndRecovers(
        disk.path(), [&] { disk.fill(); }, [&] { disk.empty(); }, "No space left on device");
}

TEST(SettingsSaving, AReadOnlyFolderIsNamed) {
    tq::testsupport::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    Watched watched(disk.path());
    watched.settings.setValue("first", 1);
    ASSERT_EQ(watched.saving.save(), QString());
    ASSERT_EQ(::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    watched.settings.setValue("first", 2);
    EXPECT_EQ(watched.saving.save().toStdString(), "Settings could not be saved: Read-only file system");
    ASSERT_EQ(::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    EXPECT_EQ(watched.saving.save(), QString());
    EXPECT_EQ(QSettings(QString::fromStdString(watched.path), QSettings::IniFormat).value("first").toInt(), 2);
}

} // namespace
