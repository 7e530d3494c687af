// The launched program tells where the user looks that its settings could not be written, once,
// and says nothing more once they can be again.
#include "tests/app/menus/MenusFixture.hpp"

#include "main/workspace/ApplicationSettings.hpp"
#include "tests/support/FullDisk.hpp"

#include <QFile>

namespace {

class SettingsReport : public MenusFixture {};

TEST_F(SettingsReport, ASettingThatCannotBeWrittenIsToldInTheStatusLineOnce) {
    QSettings& settings = tq::applicationSettings();
    settings.setValue(QStringLiteral("settings-report-test"), 1);
    ASSERT_TRUE(tq::applicationSettingsSaving().save().isEmpty());
    const qint64 size = QFile(settings.fileName()).size();
    {
        // No room for the file with the new value.
        tq::testsupport::FileSizeLimit limit(rlim_t(size + 1000));
        studio().setStatus(QStringLiteral("Before"));
        settings.setValue(QStringLiteral("settings-report-test"), QString(4000, QLatin1Char('v')));
        ASSERT_TRUE(waitUntil(
            [&] { return studio().status() == QStringLiteral("Settings could not be saved: File too large"); }, 5000))
            << studio().status().toStdString();
        // Once: a further change is not told again.
        studio().setStatus(QStringLiteral("Later"));
        settings.setValue(QStringLiteral("settings-report-test"), QString(5000, QLatin1Char('w')));
        EXPECT_FALSE(tq::applicationSettingsSaving().save().isEmpty());
        QTest::qWait(50);
        EXPECT_EQ(studio().status(), QStringLiteral("Later"));
    }
    EXPECT_TRUE(tq::applicationSettingsSaving().save().isEmpty());
    EXPECT_EQ(QSettings(settings.fileName(), QSettings::IniFormat).value(QStringLiteral("settings-report-test")),
              QString(5000, QLatin1Char('w')));
    settings.remove(QStringLiteral("settings-report-test"));
    tq::applicationSettingsSaving().save();
}

} // namespace
