// The user manual reaches the desktop's PDF application: a private data and settings folder whose
// default application for PDF documents is a test desktop entry that records its argument. The
// manual is the one the build made, in share/brindlewick beside the program's bin/. Opening
// a document needs a real desktop platform, so the test runs its own program again under a private
// X server; the child runs only there.
#include "main/app/AppDelegate.hpp"
#include "main/app/AppMenus.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/Dialogs.hpp"

#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace support = tq::testsupport;

TEST(UserManual, OpensWithTheDesktopsPdfApplication) {
    support::ScratchFolder home("tq-manual.");
    const std::string config = home.file("config"), data = home.file("data");
    std::filesystem::create_directories(data + "/applications");
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(home.file("share/brindlewick"));
    // The manual the build made (the `manual` target, part of the default build).
    const std::string built =
        std::filesystem::path(support::buildDir() + "/share/brindlewick").lexically_normal().string();
    const std::string manual = built + "/" + tq::AppMenus::manualFileName;
    ASSERT_TRUE(std::filesystem::is_regular_file(manual)) << manual << " is not built";
    const std::string record = home.file("record.sh"), recorded = home.file("recorded.txt");
    support::writeFile(record, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + recorded + "'\n");
    chmod(record.c_str(), 0700);
    support::writeFile(data + "/applications/tq-pdf-recorder.desktop",
                       "[Desktop Entry]\nType=Application\nName=PDF recorder\nExec=" + record +
                           " %f\nMimeType=application/pdf;\nNoDisplay=true\n");
    support::writeFile(config + "/mimeapps.list",
                       "[Default Applications]\napplication/pdf=tq-pdf-recorder.desktop\n");

    const pid_t server = support::startVirtualDisplay();
    if (server <= 0) GTEST_SKIP() << "no Xvfb";
    // `own`: the menus keep the data folder they find beside the program (the test program sits in
    // the build tree's tests/, so that is the build's share/brindlewick); else they are given one.
    const auto child = [&](const std::string& folder, bool own, bool opener = true) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (own) setenv("TQ_MANUAL_OWN_FOLDER", "1", 1);
        // The folder of programs the child searches: none, or a stand-in opener (set beforehand).
        if (!opener && !std::getenv("TQ_MANUAL_NO_OPENER"))
            setenv("TQ_MANUAL_NO_OPENER", home.file("no programs").c_str(), 1);
        setenv("TQ_MANUAL_CHILD", folder.c_str(), 1);
        setenv("TQ_MANUAL_RECORD", recorded.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // Only our entry answers for PDF: no system-wide defaults.
        setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
        const auto result = support::runProcess({"/proc/self/exe", "--gtest_filter=UserManualChild.*"},
                                                support::ErrorStream::merged);
        unsetenv("TQ_MANUAL_CHILD");
        unsetenv("TQ_MANUAL_RECORD");
        unsetenv("TQ_MANUAL_OWN_FOLDER");
        unsetenv("TQ_MANUAL_NO_OPENER");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return result;
    };
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string keptConfig = savedConfig ? savedConfig : "", keptData = savedData ? savedData : "";

    auto result = child(built, true);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    EXPECT_EQ(support::readFile(recorded), manual + "\n");

    // A data folder without the PDF: the alert, and nothing is opened.
    std::filesystem::remove(recorded);
    result = child(home.path() + "/share/brindlewick", false);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(std::filesystem::exists(recorded));

    // The manual is there but no program can open it: the status line says so, with its path.
    std::filesystem::create_directories(home.file("no programs"));
    result = child(built, true, false);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(recorded));

    // xdg-open is there but finds no application for the PDF (it ends with its "no method
    // available" status, 3): the same message, not silence.
    std::filesystem::create_directories(home.file("no viewer"));
    support::writeFile(home.file("no viewer/xdg-open"),
                       "#!/bin/sh\necho 'xdg-open: no method available for opening' \"$1\" >&2\nexit 3\n");
    chmod(home.file("no viewer/xdg-open").c_str(), 0700);
    setenv("TQ_MANUAL_NO_OPENER", home.file("no viewer").c_str(), 1);
    result = child(built, true, false);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(recorded));

    setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    support::stopVirtualDisplay(server);
}

TEST(UserManualChild, OpensOrSaysItIsMissing) {
    const char* folder = std::getenv("TQ_MANUAL_CHILD");
    if (!folder) GTEST_SKIP() << "runs inside the user manual test";
    const QString manual =
        QString::fromLocal8Bit(folder) + "/" + QString::fromLatin1(tq::AppMenus::manualFileName);
    const bool present = QFileInfo::exists(manual);
    tq::AppDelegate delegate;
    tq::AppMenus* menus = nullptr;
    delegate.buildMenus = [&](tq::AppDelegate& launched) { menus = tq::AppMenus::makeMenu(launched); };
    delegate.launch();
    tq::ScriptedDialogs dialogs;
    tq::Dialogs::install(&dialogs);
    ASSERT_TRUE(menus);
    if (std::getenv("TQ_MANUAL_OWN_FOLDER"))
        EXPECT_EQ(menus->dataFolder.toStdString(), folder);
    else
        menus->dataFolder = QString::fromLocal8Bit(folder);
    if (const char* empty = std::getenv("TQ_MANUAL_NO_OPENER")) {
        // No xdg-open to be found, or one that finds no application: the opener ends in failure.
        setenv("PATH", empty, 1);
        unsetenv("BROWSER");
        unsetenv("DEFAULT_BROWSER");
        menus->action(QStringLiteral("userManual"))->trigger();
        EXPECT_TRUE(dialogs.alerts.empty());
        const QString said = "Could not open the user manual: no application opened “" + manual + "”.";
        EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.studio()->status() == said; }, 10000))
            << delegate.studio()->status().toStdString();
        tq::Dialogs::install(nullptr);
        return;
    }
    menus->action(QStringLiteral("userManual"))->trigger();
    if (present) {
        EXPECT_TRUE(dialogs.alerts.empty());
        // xdg-open runs detached; wait for what it started to write.
        const std::string recorded = std::getenv("TQ_MANUAL_RECORD");
        for (int i = 0; i < 200 && !std::filesystem::exists(recorded); ++i)
            QTest::qWait(50);
        EXPECT_TRUE(std::filesystem::exists(recorded));
    } else {
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        EXPECT_EQ(dialogs.alerts[0].message, "User manual is unavailable");
        EXPECT_TRUE(dialogs.alerts[0].informative.contains("Reinstall"));
        QTest::qWait(300);
    }
    tq::Dialogs::install(nullptr);
}

} // namespace
