#pragma once
// The main window as the application builds it (a QMainWindow holding the root view at
// 1420 × 910), over private layout and tool models, with generated stereo documents.
#include "main/app/AppDelegate.hpp"
#include "main/app/views/RootView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "tests/support/TestPaths.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace tq::windowtest {

// A stereo sine document of `frames` frames.
inline Session stereoDocument(const QString& name, int frames, double rate = 48000) {
    Session session;
    session.name = name;
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = 0.5f * float(std::sin(i * 0.01));
    const auto channel = std::make_shared<const Samples>(std::move(samples));
    session.original = AudioClip({channel, channel}, rate);
    session.clip = session.original;
    return session;
}

struct Window {
    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    WorkspaceTools tools{nullptr};
    WorkspacePreferences preferences{nullptr, &tools};
    QMainWindow window;
    RootView* root = nullptr;

    // Without documents the window shows the empty workspace; the studio's tick is off.
    explicit Window(std::vector<Session> documents) {
        studio->timer()->stop();
        if (!documents.empty()) {
            studio->setSessions(documents);
            studio->choose(0, true);
        }
        window.setWindowTitle(AppDelegate::windowTitle);
        root = new RootView(*studio, &preferences, &tools);
        window.setCentralWidget(root);
        window.resize(1420, 910);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    // Two documents, 10 s and 2 s long.
    explicit Window(bool document = true)
        : Window(document ? std::vector<Session>{stereoDocument("Take 1.wav", 480000),
                                                 stereoDocument("Take 2.wav", 96000)}
                          : std::vector<Session>{}) {}
    ~Window() { studio->stop(); }

    QRect in(QWidget* widget) const { return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()); }
    void save(const QString& name) {
        QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
        root->grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/" + name);
    }
};

// The main window over the shared layout and tool models, as the program runs it: the tools that
// open in the dock choose its tab and show it through the shared models; every other tool goes to
// the registry's windows. Two documents, 30 s and 2 s long; the effects tab and the libraries shown.
struct SharedModelsWindow {
    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    WorkspaceTools& tools = WorkspaceTools::shared();
    WorkspacePreferences& preferences = WorkspacePreferences::shared();
    QMainWindow window;
    RootView* root = nullptr;

    explicit SharedModelsWindow(QSize size = {1420, 910}) {
        EmbeddedToolState::shared().clear();
        tools.setTab(QStringLiteral("Effects"));
        preferences.update([](WorkspaceLayout& l) { l.libraries = true; });
        studio->timer()->stop();
        studio->setSessions({stereoDocument("Take 1.wav", 30 * 48000), stereoDocument("Take 2.wav", 96000)});
        studio->choose(0, true);
        window.setWindowTitle(AppDelegate::windowTitle);
        root = new RootView(*studio);
        window.setCentralWidget(root);
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Layout requests travel up one level per turn of the loop: let them all arrive.
        for (int i = 0; i < 6; ++i)
            QTest::qWait(10);
    }
    ~SharedModelsWindow() {
        EmbeddedToolState::shared().clear();
        studio->stop();
    }
    void save(const QString& name) {
        QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
        window.grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/" + name);
    }
};

// Runs the event loop until `done` answers true or `seconds` pass.
template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace tq::windowtest
