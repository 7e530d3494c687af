#pragma once
// A real Studio with the workspace dock (the loudness tab registered) on the offscreen platform,
// one generated document at a time, and the helpers the loudness view suites share.
#include "tests/support/WidgetInput.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/loudness/views/LoudnessTools.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tq::loudnesstest {

using testsupport::click;
using testsupport::review;

template <class Condition> bool waitUntil(Condition done, double seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(5);
    }
    return true;
}

class DockFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ParameterUndoContext::active = false;
        ParameterUndoContext::depth = 0;
        studio->timer()->stop();
        registerLoudnessTabs();
        WorkspaceTools::shared().setTab(QStringLiteral("Files"));
        dock = std::make_unique<DynamicWorkspaceDock>(*studio);
        dock->resize(1500, 360);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    }
    void TearDown() override {
        studio->stop();
        awaitIdle();
        EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        dock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        studio.reset();
    }
    void open(const AudioClip& audio, const QString& name = QStringLiteral("take.wav")) {
        Session session;
        session.name = name;
        session.original = audio;
        session.clip = audio;
        studio->setSessions({session});
        ASSERT_TRUE(studio->choose(0, true));
    }
    // Turns the main loop until the loudness job has come back.
    void awaitIdle() {
        ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }, 120));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    std::unique_ptr<DynamicWorkspaceDock> dock;
    tqtest::Scratch scratch;
};

} // namespace tq::loudnesstest
