#pragma once
// A real Studio on the offscreen platform with the workspace dock, generated documents, a presets
// library in a scratch folder, and the helpers the restoration view suites share.
#include "tests/support/WidgetInput.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"
#include "tests/restoration/RestorationTestSupport.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/restoration/FinishPresetLibrary.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace tq::restorationviewtest {

using restorationtest::material;
using restorationtest::settle;
using restorationtest::waitUntil;

using testsupport::click;
using testsupport::review;

// Drags a slider's handle from `start` to `fraction` of its width in a few moves.
inline void drag(QWidget* slider, double start, double fraction) {
    QWidget* top = slider->window();
    QWindow* window = top->windowHandle();
    const int y = slider->height() / 2;
    const QPoint from = slider->mapTo(top, QPoint(int(slider->width() * start), y));
    const QPoint to = slider->mapTo(top, QPoint(int(slider->width() * fraction), y));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(window, from + (to - from) * i / 4);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    QCoreApplication::processEvents();
}

// Every visible label of `root` whose text does not fit its width (word-wrapped labels that are
// tall enough for their lines count as fitting).
inline QStringList clippedLabels(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->width() <= 1) continue;
        const QFontMetricsF metrics(label->font());
        if (label->wordWrap()) {
            const QRectF need = metrics.boundingRect(QRectF(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
            if (need.height() > label->height() + 1) out << label->text();
        } else if (metrics.horizontalAdvance(label->text()) > label->width() + 1) {
            out << label->text();
        }
    }
    return out;
}

class ViewFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ParameterUndoContext::active = false;
        ParameterUndoContext::depth = 0;
        studio->timer()->stop();
        library = std::make_unique<FinishPresetLibrary>((scratch / "Finishing Presets.json").string());
    }
    void TearDown() override {
        studio->stop();
        waitUntil([&] { return !studio->busy(); });
        EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        dock.reset();
        for (const auto& [title, window] : std::map(ToolWindows::shared().windows()))
            ToolWindows::shared().forget(title);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        studio.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open(const AudioClip& audio, const char* name = "take.wav") { restorationtest::open(*studio, audio, name); }
    // Writes `audio` as a WAV file in the scratch folder and opens it as the user does.
    void openFile(const AudioClip& audio, const std::string& name = "take.wav") {
        const std::string path = (scratch / name).string();
        audio.writeWav(path, true);
        const size_t before = studio->sessions().size();
        studio->load({QUrl::fromLocalFile(QString::fromStdString(path))});
        ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->sessions().size() == before + 1; }))
            << studio->status().toStdString();
        ASSERT_TRUE(studio->hasFile());
    }
    // The main window's dock, with the docked tools installed.
    void makeDock() {
        WorkspaceTools::shared().setTab(QStringLiteral("Repair"));
        dock = std::make_unique<DynamicWorkspaceDock>(*studio);
        dock->resize(1080, 460);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    }
    QString lastStep() const {
        const auto& history = studio->active().history;
        return history.empty() ? QString() : history.back().label;
    }

    tqtest::Scratch scratch;
    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    std::unique_ptr<FinishPresetLibrary> library;
    std::unique_ptr<DynamicWorkspaceDock> dock;
};

} // namespace tq::restorationviewtest
