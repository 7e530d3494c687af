#pragma once
// A launched interactive shell on the offscreen platform: the real main window with its root view,
// the menu bar and the quit guard over a real Studio, scripted dialogs, and real WAV files loaded
// through Studio::load. The guard's end of the application is counted, not carried out.
#include "main/app/AppDelegate.hpp"
#include "main/app/AppMenus.hpp"
#include "main/app/HandedOverFiles.hpp"
#include "main/app/QuitGuard.hpp"
#include "main/app/views/RootView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class MenusFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        tq::AppDelegate::contentFactory() = &tq::RootView::make;
        delegate = std::make_unique<tq::AppDelegate>();
        delegate->buildMenus = [this](tq::AppDelegate& launched) {
            menus = tq::AppMenus::makeMenu(launched);
        };
        delegate->openDocuments = [this](const QStringList& files) {
            tq::openPendingDocuments(*delegate->studio(), files);
        };
        delegate->launch();
        tq::Dialogs::install(&dialogs);
        ASSERT_TRUE(menus);
        menus->guard().terminate = [this] { ++terminated; };
        // The splash comes once the window has been drawn; closed, it takes no focus from the tests.
        ASSERT_TRUE(waitUntil([this] { return delegate->startup().panel() != nullptr; }, 5000));
        delegate->startup().panel()->close();
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
    void TearDown() override {
        delegate.reset();
        tq::AppDelegate::contentFactory() = nullptr;
        tq::Dialogs::install(nullptr);
        QApplication::setQuitOnLastWindowClosed(true);
    }

    tq::Studio& studio() { return *delegate->studio(); }
    QMainWindow* window() { return delegate->window(); }
    QAction* action(const char* name) { return menus->action(QString::fromLatin1(name)); }

  public:
    // Processes events until `done` holds or `ms` pass; returns whether it held.
    static bool waitUntil(const std::function<bool()>& done, int ms = 15000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms) return false;
            QTest::qWait(10);
        }
        return true;
    }

  protected:
    // Runs `act` inside the application's event loop, which the guard's end leaves with 0; after
    // `ms` without an end it is left with 1.
    int inEventLoop(const std::function<void()>& act, int ms = 5000) {
        menus->guard().terminate = [this] {
            ++terminated;
            QCoreApplication::exit(0);
        };
        QTimer::singleShot(0, act);
        QTimer::singleShot(ms, [] { QCoreApplication::exit(1); });
        const int code = QCoreApplication::exec();
        menus->guard().terminate = [this] { ++terminated; };
        return code;
    }

    // A float WAV of a stereo sine in the scratch folder.
    std::string wav(const std::string& name, double seconds = 1.0, double rate = 48000) {
        const int64_t frames = int64_t(seconds * rate);
        const std::string path = scratch.file(name);
        tq::AudioClip::fromSamples(
            {tq::test::sine(440, rate, frames, 0.5), tq::test::sine(660, rate, frames, 0.5)}, rate)
            .writeWav(path, true);
        return path;
    }
    // Loads files as tabs through the studio and waits for them.
    void load(const std::vector<std::string>& paths) {
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        const size_t before = studio().sessions().size();
        studio().load(urls);
        ASSERT_TRUE(waitUntil([&] {
            return !studio().busy() && studio().sessions().size() == before + paths.size();
        })) << studio().status().toStdString();
    }

    tq::testsupport::ScratchFolder scratch{"tq-menus."};
    tq::ScriptedDialogs dialogs;
    std::unique_ptr<tq::AppDelegate> delegate;
    tq::AppMenus* menus = nullptr;
    int terminated = 0;
};
