#pragma once
// The direct effects dock on the offscreen platform over a real Studio with a WAV read back from a
// scratch file, the one model reset as the model suites reset it, and the gestures the suites use.
#include "tests/support/WidgetInput.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/directfx/views/DirectKnob.hpp"
#include "main/directfx/views/DirectModulePanel.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "tests/directfx/DirectModelFixture.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <QDir>
#include <QPushButton>
#include <QTest>

namespace tq::directviews {

using testsupport::review;

// Presses `widget` through its window, as the user does, once the layouts have settled.
inline void click(QWidget* widget, QPoint at = {}) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    testsupport::click(widget, at);
}

// A vertical drag on a widget: press at its centre, move by `dy` in steps, release.
inline void drag(QWidget* widget, int dy) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QWidget* top = widget->window();
    const QPoint start = widget->mapTo(top, widget->rect().center());
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, start);
    const int steps = std::max(1, std::abs(dy) / 20);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(top->windowHandle(), start + QPoint(0, dy * i / steps));
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, start + QPoint(0, dy));
    QCoreApplication::processEvents();
}

class DirectDockFixture : public DirectModelFixture {
  protected:
    void SetUp() override {
        DirectModelFixture::SetUp();
        ParameterUndoContext::active = false;
        ParameterUndoContext::depth = 0;
        model().setSelected(EffectKind::parametric);
        model().setCharacter(false);
        model().setSplit(false);
        model().setMessage(QString());
        WorkspacePreferences::shared().update([](WorkspaceLayout& layout) {
            layout.allDirectControls.reset();
            layout.horizontalControls.reset();
        });
    }
    void TearDown() override {
        model().stop();
        dock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DirectModelFixture::TearDown();
    }
    // A stereo file written as WAV and read back, made current.
    Uuid load(const AudioClip& audio, const std::string& name = "take.wav") {
        const std::string path = folder.file(name);
        audio.writeWav(path, true);
        return open(AudioClip::read(path), QString::fromStdString(name));
    }
    void makeDock(QSize size = {1420, 460}) {
        dock = std::make_unique<DirectEffectsDock>(WorkspacePreferences::shared(), *studio, model());
        dock->resize(size);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
        dock->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dock.get()));
        QCoreApplication::processEvents();
    }
    DirectModulePanel* panel(EffectKind kind) const {
        for (DirectModulePanel* panel : dock->panels())
            if (panel->effect().kind == kind) return panel;
        return nullptr;
    }
    DirectParameterControl* control(EffectKind kind, const std::string& key) const {
        if (DirectModulePanel* p = panel(kind))
            for (DirectParameterControl* control : p->controls())
                if (control->parameter().id == key) return control;
        return nullptr;
    }
    DirectKnobView* knob(EffectKind kind, const std::string& key) const {
        DirectParameterControl* c = control(kind, key);
        return c ? qobject_cast<DirectKnobView*>(c->editor()) : nullptr;
    }
    double value(EffectKind kind, const std::string& key) const {
        return model().parameterValue(studio->active().id, kind, *kind.parameter(key));
    }
    bool enabled(EffectKind kind) const {
        for (const RackEffect& module : model().modules(studio->active().id))
            if (module.kind == kind) return module.enabled;
        return false;
    }

    testsupport::ScratchFolder folder{"direct-views-"};
    std::unique_ptr<DirectEffectsDock> dock;
};

inline AudioClip tone(double seconds, double amplitude = 0.25, double rate = 48000) {
    const Samples s = test::sine(440, rate, int64_t(rate * seconds), amplitude);
    return AudioClip::fromSamples({s, s}, rate);
}

} // namespace tq::directviews
