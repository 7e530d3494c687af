// The real main window from the keyboard, on the offscreen platform: every stop of the Tab chain,
// with the dock on each of its tabs, is drawn differently while it holds the focus; Space on the
// waveform plays and pauses with the focus kept; a tool opened from its menu item takes the focus
// and hands it back when it closes. The ring stands out on every face, and a click shows none.
#include "tests/app/menus/MenusFixture.hpp"
#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include "main/WaveView/AudioCanvas.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/app/views/EditorArea.hpp"
#include "main/app/views/RootView.hpp"
#include "main/app/views/TransportBar.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/effectsdock/dock/DockPages.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/FocusRing.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace tq::keyboardfocus {
namespace {

using windowtest::waitUntil;
using windowtest::Window;

void settleFocus() {
    for (int i = 0; i < 4; ++i)
        QTest::qWait(10);
}

QString describeStop(const QWidget* widget) {
    if (!widget) return QStringLiteral("(none)");
    QString name = widget->accessibleName();
    if (name.isEmpty()) name = widget->objectName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

void activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The shown control of `scope` with that accessible name or button text.
QWidget* control(QWidget* scope, const QString& name) {
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        if (widget->accessibleName() == name || (button && button->text() == name)) return widget;
    }
    return nullptr;
}

void tab(QWidget& window) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// Whether the control's picture with the focus shows a ring that stands out from its picture
// without: along at least half of its outline, pixels differ strongly from what was there (a ring
// in the colour of the face under it changes only a few corner pixels).
bool ringStandsOut(const QImage& focused, const QImage& unfocused) {
    if (focused.size() != unfocused.size()) return true;
    const QImage a = focused.convertToFormat(QImage::Format_RGB32);
    const QImage b = unfocused.convertToFormat(QImage::Format_RGB32);
    int strong = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int difference = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                             std::abs(qBlue(p) - qBlue(q))});
            if (difference >= 80) ++strong;
        }
    return strong >= a.width() + a.height();
}

TEST(KeyboardFocus, EveryTabStopIsDrawnDifferentlyWhileFocused) {
    FocusRing::install();
    // The plug-in library in the effects library, as the program shows it.
    installPluginViews();
    Window w;
    activate(w.window);
    QStringList unchanged;
    QSet<QString> reached;
    int stops = 0;
    for (StripToolButton* page : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(page->objectName());
        settleFocus();
        w.window.setFocus(Qt::OtherFocusReason);
        QWidget* first = nullptr;
        QWidget* previous = nullptr;
        QImage focused;
        for (int step = 0; step < 400; ++step) {
            tab(w.window);
            QWidget* focus = QApplication::focusWidget();
            if (previous && previous->isVisible() &&
                previous->size() == QSize(focused.size() / focused.devicePixelRatio())) {
                if (!ringStandsOut(focused, previous->grab().toImage()))
                    unchanged << page->objectName() + QStringLiteral(": ") + describeStop(previous);
            }
            if (!focus || focus == first) break;
            if (!first) first = focus;
            ++stops;
            reached.insert(focus->accessibleName());
            previous = focus;
            focused = focus->grab().toImage();
        }
    }
    unchanged.removeDuplicates();
    EXPECT_GT(stops, 100);
    // The bars and strips are in the chain: the command bar, the dock's tabs, the wave strip and
    // its gain dial.
    for (const char* name : {"Undo", "Open", "Export", "Rack effects", "Commands", "Show or hide fade curve",
                             "Gain preview", "Apply gain", "Snap to zero crossings", "Plug-in effects list"})
        EXPECT_TRUE(reached.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(unchanged.isEmpty()) << unchanged.join(QLatin1Char('\n')).toStdString();
}

// Whether a Tab stop is a container rather than a control: a widget that holds controls Tab reaches
// on their own (a list, a table, a text, a picker or a number field is a control whatever it holds).
bool isContainer(const QWidget* stop) {
    if (qobject_cast<const QAbstractItemView*>(stop) || stop->inherits("QTextEdit") ||
        stop->inherits("QPlainTextEdit") || stop->inherits("QAbstractSpinBox") || stop->inherits("QComboBox"))
        return false;
    for (const QWidget* child : stop->findChildren<QWidget*>())
        if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) &&
            !child->focusProxy() && !child->inherits("QScrollBar"))
            return true;
    return false;
}

// A click moves the focus without a ring, also right after the ring was shown by a Tab; no frame
// of the ring is left shown anywhere.
TEST(KeyboardFocus, AClickShowsNoRing) {
    FocusRing::install();
    Window w;
    activate(w.window);
    w.tools.setTab(QStringLiteral("Effects"));
    settleFocus();
    QWidget* wave = w.root->findChild<WaveformSurface*>()->canvas()->canvas();
    QWidget* builtIn = w.root->findChild<BuiltInEffectsPanel*>();
    ASSERT_TRUE(builtIn);
    const auto ringsShown = [] {
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* frame : top->findChildren<QWidget*>(QStringLiteral("focusRing")))
                shown += frame->isVisible();
        return shown;
    };
    for (QWidget* target :
         {wave, control(w.root, QStringLiteral("Follow")), control(builtIn, QStringLiteral("Compressor"))}) {
        ASSERT_TRUE(target);
        SCOPED_TRACE(describeStop(target).toStdString());
        w.window.setFocus(Qt::OtherFocusReason);
        tab(w.window);
        ASSERT_TRUE(FocusRing::shared().ringed());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settleFocus();
        EXPECT_EQ(QApplication::focusWidget(), target) << describeStop(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().ringed(), nullptr) << describeStop(FocusRing::shared().ringed()).toStdString();
        EXPECT_EQ(ringsShown(), 0);
    }
}

// Space on the waveform plays and pauses; the focus stays on the waveform, so the next Tab goes
// on from there.
TEST(KeyboardFocusOnJack, SpaceOnTheWaveformKeepsTheFocus) {
    FocusRing::install();
    Window w;
    w.studio->timer()->start();
    activate(w.window);
    WaveNSView* wave = w.root->findChild<WaveformSurface*>()->canvas()->canvas();
    wave->setFocus(Qt::TabFocusReason);
    tab(w.window);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, wave);
    wave->setFocus(Qt::TabFocusReason);
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return w.studio->playing() == playing; }))
            << w.studio->status().toStdString();
        settleFocus();
        EXPECT_EQ(QApplication::focusWidget(), wave) << describeStop(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().ringed(), wave);
    }
    tab(w.window);
    EXPECT_EQ(QApplication::focusWidget(), after) << describeStop(QApplication::focusWidget()).toStdString();
}

// Each tool of the menu bar, opened from its menu item while the waveform has the focus: the focus
// moves into the tool (its window, its sheet or its panel in the dock), and closing the tool gives
// it back to the waveform.
class KeyboardFocusMenus : public MenusFixture {};

TEST_F(KeyboardFocusMenus, AToolOpenedFromItsMenuItemTakesTheFocusAndGivesItBack) {
    FocusRing::install();
    installPluginViews();
    installComparisonBenchView();
    studio().setSessions({windowtest::stereoDocument("Take 1.wav", 10 * 48000)});
    studio().choose(0, true);
    settleFocus();
    WaveNSView* wave = window()->findChild<WaveformSurface*>()->canvas()->canvas();
    auto* dock = window()->findChild<DynamicWorkspaceDock*>();
    ASSERT_TRUE(wave && dock);
    for (const char* name :
         {"export", "batchExport", "quickActions", "shortcuts", "audioDevices", "compareBench",
          "repairMaster", "loopBuilder", "waveAnalysis", "laboratory", "metadata"}) {
        SCOPED_TRACE(name);
        activate(*window());
        wave->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), wave);
        QAction* item = action(name);
        ASSERT_TRUE(item);
        menus->validate();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settleFocus();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(waitUntil([&] { return (focus = QApplication::focusWidget()) && focus != wave; }, 3000))
            << describeStop(focus).toStdString();
        auto* panel = qobject_cast<EmbeddedToolPanel*>(dock->content());
        if (focus->window() == window()) {
            // In the dock: the tool's panel, or the page the command opened.
            QWidget* scope = panel ? panel->body() : dock->content();
            EXPECT_TRUE(scope->isAncestorOf(focus)) << describeStop(focus).toStdString();
            EXPECT_EQ(FocusRing::shared().ringed(), focus);
            if (panel)
                panel->back();
            else
                dock->tabButtons().front()->click();
        } else {
            focus->window()->close();
        }
        settleFocus();
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == wave; }, 3000))
            << describeStop(QApplication::focusWidget()).toStdString();
        EmbeddedToolState::shared().clear();
    }
}

// The same with the menu bar, whose Play / Pause item shares Space with the transport's button: the
// waveform keeps the focus, and a second Space pauses.
TEST_F(KeyboardFocusMenus, SpaceOnTheWaveformPlaysAndPausesWithTheMenuBarToo) {
    studio().setSessions({windowtest::stereoDocument("Take 1.wav", 10 * 48000)});
    studio().choose(0, true);
    settleFocus();
    WaveNSView* wave = window()->findChild<WaveformSurface*>()->canvas()->canvas();
    ASSERT_TRUE(wave);
    wave->setFocus(Qt::TabFocusReason);
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return studio().playing() == playing; }, 10000))
            << studio().status().toStdString();
        settleFocus();
        EXPECT_EQ(QApplication::focusWidget(), wave) << describeStop(QApplication::focusWidget()).toStdString();
    }
}

// Space and Return on a focused button, check box and picker of the built-in effects, the Commands
// dock, the export panel and the listening controls: the control takes the key (an effect added,
// a box ticked, a list opened, a file exported), playback does not start and the focus stays on
// the control. Space on the waveform still plays.
TEST_F(KeyboardFocusMenus, SpaceAndReturnPressTheFocusedControlAheadOfPlayPause) {
    FocusRing::install();
    ::setenv("TQ_TOOL_DIR", testsupport::binDir().c_str(), 1);
    load({wav("Take 1.wav", 10)});
    settleFocus();
    auto* dock = window()->findChild<DynamicWorkspaceDock*>();
    ASSERT_TRUE(dock);
    const auto page = [&](const char* tab) {
        if (!std::strcmp(tab, "export")) {
            action("export")->trigger();
        } else {
            for (StripToolButton* button : dock->tabButtons())
                if (button->objectName() == QLatin1String(tab)) button->click();
        }
        settleFocus();
    };
    const QString exported = QString::fromStdString(scratch.file("Keyboard export.wav"));
    dialogs.saveAnswers.push_back(exported);
    AudioExportOptions asWave = studio().exportModel().options();
    asWave.format = AudioExportFormat::wav;
    studio().exportModel().setOptions(asWave);
    const auto rackSize = [&] { return studio().rack().size(); };
    struct Case {
        const char* page;
        const char* name;
        Qt::Key key;
        enum { addsEffect, toggles, opensList, exports } effect;
    };
    const Case cases[] = {
        {"Effects", "Compressor", Qt::Key_Space, Case::addsEffect},
        {"Effects", "Compressor", Qt::Key_Return, Case::addsEffect},
        {"Effects", "Rack slot", Qt::Key_Space, Case::opensList},
        {"Commands", "Add Compressor", Qt::Key_Space, Case::addsEffect},
        {"Commands", "Add Compressor", Qt::Key_Enter, Case::addsEffect},
        {"Commands", "Follow", Qt::Key_Space, Case::toggles},
        {"export", "Format", Qt::Key_Space, Case::opensList},
        {"export", "Normalise peaks to −1 dBFS", Qt::Key_Space, Case::toggles},
        {"export", "Export…", Qt::Key_Return, Case::exports},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.name + (c.key == Qt::Key_Space ? " Space" : " Return"));
        activate(*window());
        page(c.page);
        QWidget* scope = window();
        if (!std::strcmp(c.page, "Effects")) scope = window()->findChild<BuiltInEffectsPanel*>();
        QWidget* target = control(scope, QString::fromUtf8(c.name));
        ASSERT_TRUE(target);
        target->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), target);
        auto* button = qobject_cast<QAbstractButton*>(target);
        const bool wasChecked = button && button->isChecked();
        const size_t effects = rackSize();
        QTest::keyClick(target, c.key);
        switch (c.effect) {
        case Case::addsEffect:
            EXPECT_TRUE(waitUntil([&] { return rackSize() == effects + 1; }, 3000)) << rackSize();
            break;
        case Case::toggles:
            EXPECT_NE(button->isChecked(), wasChecked);
            break;
        case Case::opensList:
            EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
            static_cast<QComboBox*>(target)->hidePopup();
            // (The offscreen platform gives the focus back to the window's control only once the
            // window is key again.)
            activate(*window());
            break;
        case Case::exports:
            // Written in the format chosen, under its extension.
            EXPECT_TRUE(waitUntil([&] {
                return studio().exportModel().message().startsWith(QStringLiteral("Exported "));
            }, 20000)) << studio().exportModel().message().toStdString();
            EXPECT_EQ(QDir(QFileInfo(exported).path()).entryList({QStringLiteral("Keyboard export.*")}).size(), 1);
            break;
        }
        QTest::qWait(150);
        EXPECT_FALSE(studio().playing());
        if (c.effect != Case::exports) {
            EXPECT_EQ(QApplication::focusWidget(), target) << describeStop(QApplication::focusWidget()).toStdString();
        }
        studio().stop();
    }
    // Where nothing takes Space, the menu's Play / Pause still plays.
    WaveNSView* wave = window()->findChild<WaveformSurface*>()->canvas()->canvas();
    wave->setFocus(Qt::TabFocusReason);
    QTest::keyClick(wave, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return studio().playing(); }, 10000)) << studio().status().toStdString();
    studio().stop();
}

// Commands run by their key equivalents while a control holds the focus: Preview and Apply from a
// slider of the selected effect, Undo, and an export run with Return on "Export…". Each leaves the
// focus on that control (or, where the panel built it anew, on the control of the same name),
// never on nothing.
// A click that sets off a command (an effect added, its panel built anew and the focus moved by
// the program) shows no ring either, wherever the focus lands, even where keys showed it before;
// the next Tab shows it again.
TEST_F(KeyboardFocusMenus, WhatAClickSetsOffShowsNoRing) {
    FocusRing::install();
    load({wav("Take 1.wav", 10)});
    settleFocus();
    activate(*window());
    for (StripToolButton* button : window()->findChild<DynamicWorkspaceDock*>()->tabButtons())
        if (button->objectName() == QLatin1String("Effects")) button->click();
    settleFocus();
    // The ring showing from the keys used before the click.
    tab(*window());
    ASSERT_TRUE(FocusRing::shared().ringed());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QWidget* compressor = control(window()->findChild<BuiltInEffectsPanel*>(), QStringLiteral("Compressor"));
        ASSERT_TRUE(compressor);
        const size_t before = studio().rack().size();
        QTest::mouseClick(compressor, Qt::LeftButton, {}, compressor->rect().center());
        ASSERT_TRUE(waitUntil([&] { return studio().rack().size() == before + 1; }, 5000));
        settleFocus();
        EXPECT_EQ(FocusRing::shared().ringed(), nullptr) << describeStop(FocusRing::shared().ringed()).toStdString();
    }
    tab(*window());
    EXPECT_TRUE(FocusRing::shared().ringed());
}

TEST_F(KeyboardFocusMenus, TheFocusStaysOnTheControlAfterACommandRunByItsKeys) {
    FocusRing::install();
    ::setenv("TQ_TOOL_DIR", testsupport::binDir().c_str(), 1);
    load({wav("Take 1.wav", 4)});
    settleFocus();
    auto* builtIn = window()->findChild<BuiltInEffectsPanel*>();
    ASSERT_TRUE(builtIn);
    auto* compressor = qobject_cast<QAbstractButton*>(control(builtIn, QStringLiteral("Compressor")));
    ASSERT_TRUE(compressor);
    compressor->click();
    ASSERT_TRUE(waitUntil([&] { return studio().rack().size() == 1; }));
    settleFocus();
    QWidget* slider = control(builtIn, QStringLiteral("Threshold slider"));
    ASSERT_TRUE(slider);
    const QString sliderName = describeStop(slider);
    const QString name = slider->accessibleName();
    const auto run = [&](QKeyCombination keys) {
        activate(*window());
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        settleFocus();
        ASSERT_TRUE(waitUntil([&] { return !studio().busy(); }, 20000));
        settleFocus();
    };
    // Preview keeps the slider.
    slider->setFocus(Qt::TabFocusReason);
    run(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    EXPECT_EQ(describeStop(QApplication::focusWidget()), sliderName) << studio().status().toStdString();
    EXPECT_TRUE(FocusRing::shared().ringed());
    // Apply clears the rack, and the slider with it: the focus stays in the panel.
    slider = control(builtIn, name);
    ASSERT_TRUE(slider);
    slider->setFocus(Qt::TabFocusReason);
    run(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    ASSERT_TRUE(studio().rack().empty()) << studio().status().toStdString();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && builtIn->isAncestorOf(focus)) << describeStop(focus).toStdString();
    EXPECT_TRUE(FocusRing::shared().ringed());
    // Undo from there keeps it where it is.
    const QString before = describeStop(focus);
    run(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(describeStop(QApplication::focusWidget()), before) << studio().status().toStdString();
    EXPECT_TRUE(FocusRing::shared().ringed());

    AudioExportOptions asWave = studio().exportModel().options();
    asWave.format = AudioExportFormat::wav;
    studio().exportModel().setOptions(asWave);
    dialogs.saveAnswers.push_back(QString::fromStdString(scratch.file("After export.wav")));
    action("export")->trigger();
    settleFocus();
    QWidget* start = control(window(), QStringLiteral("Export…"));
    ASSERT_TRUE(start);
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return studio().exportModel().message().startsWith(QStringLiteral("Exported ")); }, 20000))
        << studio().exportModel().message().toStdString();
    settleFocus();
    EXPECT_EQ(QApplication::focusWidget(), start) << describeStop(QApplication::focusWidget()).toStdString();
}

// The Tab chain of the main window with the dock on each of its tabs, and of the tools the menu bar
// opens (in the dock or in windows of their own): no stop is a container, and each lies in view in
// the scroll areas that hold it as it takes the focus.
TEST_F(KeyboardFocusMenus, NoContainerIsATabStop) {
    FocusRing::install();
    installPluginViews();
    installComparisonBenchView();
    load({wav("Take 1.wav", 2)});
    settleFocus();
    // Rows in the chain, controls in the effect's details.
    studio().setRack({RackEffect(EffectKind::parametric), RackEffect(EffectKind::compressor)});
    settleFocus();
    auto* dock = window()->findChild<DynamicWorkspaceDock*>();
    ASSERT_TRUE(dock);
    QStringList containers, hidden;
    const auto walk = [&](QWidget& scope, const QString& where) {
        activate(*scope.window());
        scope.window()->setFocus(Qt::OtherFocusReason);
        QWidget* first = nullptr;
        for (int step = 0; step < 400; ++step) {
            tab(*scope.window());
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus == first) break;
            if (!first) first = focus;
            if (isContainer(focus)) containers << where + QStringLiteral(": ") + describeStop(focus);
            settleFocus();
            // In view in every scroll area that holds it.
            for (QWidget* up = focus->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
                auto* area = qobject_cast<QScrollArea*>(up);
                if (!area || !area->widget() || !area->widget()->isAncestorOf(focus)) continue;
                // Up and down: where a pane scrolls to what takes the focus.
                const int top = focus->mapTo(area->viewport(), QPoint(0, 0)).y();
                const int bottom = top + focus->height();
                const int height = area->viewport()->height();
                const bool shown = (top >= 0 && bottom <= height) ||
                                   (focus->height() > height && top < height && bottom > 0);
                if (!shown)
                    hidden << where + QStringLiteral(": ") + describeStop(focus) +
                                  QStringLiteral(" at %1 to %2 in %3 of ").arg(top).arg(bottom).arg(height) +
                                  describeStop(area);
            }
        }
    };
    for (StripToolButton* page : dock->tabButtons()) {
        page->click();
        settleFocus();
        walk(*window(), page->objectName());
    }
    for (const char* tool :
         {"export", "laboratory", "compareBench", "repairMaster", "loopBuilder", "metadata"}) {
        action(tool)->trigger();
        settleFocus();
        QWidget* focus = QApplication::focusWidget();
        walk(focus ? *focus->window() : *window(), QString::fromLatin1(tool));
        if (focus && focus->window() != window()) focus->window()->close();
        EmbeddedToolState::shared().clear();
        settleFocus();
    }
    containers.removeDuplicates();
    hidden.removeDuplicates();
    EXPECT_TRUE(containers.isEmpty()) << containers.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(hidden.isEmpty()) << "scrolled out of view:\n"
                                  << hidden.join(QLatin1Char('\n')).toStdString();
}

// F6 and Shift+F6 go from area to area in the order they lie on the screen, each time to the
// control that last had the focus there (else the area's first), with the ring.
TEST_F(KeyboardFocusMenus, F6MovesTheFocusFromAreaToArea) {
    FocusRing::install();
    load({wav("Take 1.wav", 2)});
    settleFocus();
    studio().setRack({RackEffect(EffectKind::compressor)});
    settleFocus();
    auto* root = window()->findChild<RootView*>();
    ASSERT_TRUE(root);
    const QList<QWidget*> areas{root->libraryPane(), root->centre(), root->rightPane(), root->dock(),
                                root->bottomBar()};
    const auto areaOf = [&](const QWidget* focus) {
        for (int i = 0; i < areas.size(); ++i)
            if (focus && areas[i]->isAncestorOf(focus)) return i;
        return -1;
    };
    activate(*window());
    WaveNSView* wave = window()->findChild<WaveformSurface*>()->canvas()->canvas();
    ASSERT_TRUE(wave);
    wave->setFocus(Qt::TabFocusReason);
    settleFocus();
    // In the file effects pane, a control past its first: the one F6 comes back to.
    QWidget* threshold = nullptr;
    int seen = 0;
    for (QWidget* widget = root->rightPane()->nextInFocusChain(); widget != root->rightPane() && seen < 3;
         widget = widget->nextInFocusChain())
        if (root->rightPane()->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && ++seen == 3)
            threshold = widget;
    ASSERT_TRUE(threshold);
    const auto press = [&](bool forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        settleFocus();
        return QApplication::focusWidget();
    };
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "F6" : "Shift+F6");
        wave->setFocus(Qt::TabFocusReason);
        threshold->setFocus(Qt::TabFocusReason);
        wave->setFocus(Qt::TabFocusReason);
        settleFocus();
        int area = 1;
        for (int step = 0; step < areas.size(); ++step) {
            area = (area + (forward ? 1 : areas.size() - 1)) % areas.size();
            QWidget* focus = press(forward);
            EXPECT_EQ(areaOf(focus), area) << describeStop(focus).toStdString();
            EXPECT_EQ(FocusRing::shared().ringed(), focus);
            if (area == 2) EXPECT_EQ(focus, threshold) << describeStop(focus).toStdString();
        }
        // Round to the editor: the waveform again.
        EXPECT_EQ(QApplication::focusWidget(), wave)
            << describeStop(QApplication::focusWidget()).toStdString();
    }
}

// Every slider the window shows for a Compressor and a De-esser in the rack takes
// PageUp and PageDown (a larger step than an arrow's) and Home and End itself: its value moves,
// no pane scrolls.
TEST_F(KeyboardFocusMenus, SlidersTakePageKeysAndHomeAndEnd) {
    FocusRing::install();
    load({wav("Take 1.wav", 2)});
    settleFocus();
    auto* root = window()->findChild<RootView*>();
    ASSERT_TRUE(root);
    for (StripToolButton* button : window()->findChild<DynamicWorkspaceDock*>()->tabButtons())
        if (button->objectName() == QLatin1String("Effects")) button->click();
    QStringList faults;
    int sliders = 0;
    auto* builtIn = window()->findChild<BuiltInEffectsPanel*>();
    ASSERT_TRUE(builtIn);
    // (The EQ's band sliders reorder their bands as a frequency moves: named anew, they are left
    // to the EQ's own tests.)
    for (const char* effect : {"Compressor", "De-esser"}) {
        SCOPED_TRACE(effect);
        studio().setRack({});
        settleFocus();
        auto* add = qobject_cast<QAbstractButton*>(control(builtIn, QString::fromUtf8(effect)));
        ASSERT_TRUE(add);
        add->click();
        ASSERT_TRUE(waitUntil([&] { return studio().rack().size() == 1; }));
        settleFocus();
        activate(*window());
        QList<QWidget*> found;
        for (QWidget* widget : window()->findChildren<QWidget*>())
            if (widget->isVisible() && widget->isEnabled() &&
                (qobject_cast<QAbstractSlider*>(widget) || widget->inherits("tq::ParameterSlider")) &&
                !widget->inherits("QScrollBar"))
                found << widget;
        QStringList names;
        for (QWidget* slider : found)
            if (!slider->accessibleName().isEmpty()) names << slider->accessibleName();
        names.removeDuplicates();
        for (const QString& sliderName : names) {
            // Looked up again for every key: a value set may build its panel anew.
            const auto slider = [&] { return control(window(), sliderName); };
            const auto reading = [&]() -> QAccessibleValueInterface* {
                QWidget* now = slider();
                QAccessibleInterface* face = now ? QAccessible::queryAccessibleInterface(now) : nullptr;
                return face ? face->valueInterface() : nullptr;
            };
            if (!reading()) {
                faults << sliderName + QStringLiteral(" reads no value");
                continue;
            }
            ++sliders;
            // Brought into view as it takes the focus; from there on nothing scrolls.
            slider()->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            // The vertical bars of the scroll areas that hold it.
            QList<QPair<QPointer<QScrollBar>, int>> bars;
            for (QWidget* up = slider()->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
                if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
                    bars << qMakePair(QPointer<QScrollBar>(area->verticalScrollBar()),
                                      area->verticalScrollBar()->value());
            const auto press = [&](Qt::Key key) {
                if (QWidget* now = slider()) QTest::keyClick(now, key);
                QCoreApplication::processEvents();
                QAccessibleValueInterface* value = reading();
                return value ? value->currentValue().toDouble() : std::nan("");
            };
            const double low = reading()->minimumValue().toDouble(),
                         high = reading()->maximumValue().toDouble();
            const QString name = sliderName;
            if (press(Qt::Key_End) != high) faults << name + QStringLiteral(": End");
            if (press(Qt::Key_Home) != low) faults << name + QStringLiteral(": Home");
            const double up = press(Qt::Key_PageUp);
            press(Qt::Key_Home);
            const double arrow = press(Qt::Key_Right);
            // A slider of two steps has no larger one.
            if (!(up >= arrow && arrow > low && (up > arrow || arrow == high)))
                faults << name + QStringLiteral(": PageUp %1 after an arrow's %2").arg(up).arg(arrow);
            press(Qt::Key_End);
            if (!(press(Qt::Key_PageDown) < high)) faults << name + QStringLiteral(": PageDown");
            for (const auto& [bar, was] : bars)
                if (bar && bar->value() != was)
                    faults
                        << name +
                               QStringLiteral(" scrolled its pane from %1 to %2").arg(was).arg(bar->value());
        }
    }
    EXPECT_GE(sliders, 6);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The window's toggles tell a screen reader whether they are on: Right dock while the dock shows,
// the loop button while looping, an effect's power button while it is on, Play while playing.
TEST_F(KeyboardFocusMenus, TogglesReadAsPressedWhileOn) {
    load({wav("Take 1.wav", 10)});
    settleFocus();
    studio().setRack({RackEffect(EffectKind::compressor)});
    settleFocus();
    auto* root = window()->findChild<RootView*>();
    ASSERT_TRUE(root);
    const auto reading = [&](QWidget* widget) {
        QAccessibleInterface* face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return face ? face->state() : QAccessible::State();
    };
    const auto expectOn = [&](QWidget* widget, bool on, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(widget);
        const QAccessible::State state = reading(widget);
        EXPECT_TRUE(state.checkable);
        EXPECT_EQ(bool(state.checked), on);
        EXPECT_EQ(bool(state.pressed), on);
    };
    QWidget* right = control(window(), QStringLiteral("Right dock"));
    expectOn(right, true, "Right dock, shown");
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.showRack = false; });
    settleFocus();
    expectOn(right, false, "Right dock, hidden");
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.showRack = true; });
    settleFocus();
    QWidget* loop = nullptr;
    for (QWidget* widget : root->transport()->findChildren<QWidget*>())
        if (widget->accessibleName().startsWith(QStringLiteral("Toggle looping")) ||
            widget->toolTip().startsWith(QStringLiteral("Toggle looping")))
            loop = widget;
    for (const bool on : {true, false}) {
        studio().setLoop(on);
        expectOn(loop, on, on ? "loop, on" : "loop, off");
    }
    auto* row = window()->findChild<EffectChainRow*>();
    ASSERT_TRUE(row);
    expectOn(row->powerButton(), true, "effect on");
    row->powerButton()->click();
    settleFocus();
    row = window()->findChild<EffectChainRow*>();
    ASSERT_TRUE(row);
    expectOn(row->powerButton(), false, "effect bypassed");
    QWidget* play = control(window(), QStringLiteral("Play or pause · Space"));
    expectOn(play, false, "Play, stopped");
    studio().togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio().playing(); }, 10000)) << studio().status().toStdString();
    expectOn(play, true, "Play, playing");
    studio().togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !studio().playing(); }, 10000));
}

// A closed drop-down reads its choice as its text. Keys in an open drop-down list act there only:
// Space, Escape and Return never start playback,
// the list closes on Escape and Return, and the picker keeps the focus (with its ring) once it has.
TEST_F(KeyboardFocusMenus, KeysInAnOpenListActThereOnly) {
    FocusRing::install();
    load({wav("Take 1.wav", 10)});
    settleFocus();
    auto* builtIn = window()->findChild<BuiltInEffectsPanel*>();
    ASSERT_TRUE(builtIn);
    for (int i = 0; i < 2; ++i) {
        auto* compressor = qobject_cast<QAbstractButton*>(control(builtIn, QStringLiteral("Compressor")));
        ASSERT_TRUE(compressor);
        compressor->click();
        ASSERT_TRUE(waitUntil([&] { return studio().rack().size() == size_t(i + 1); }));
        settleFocus();
    }
    // Closed, the picker's text is its choice, as a screen reader reads a drop-down.
    {
        auto* picker = qobject_cast<QComboBox*>(control(window(), QStringLiteral("Rack slot")));
        ASSERT_TRUE(picker);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker);
        ASSERT_TRUE(face && face->textInterface());
        EXPECT_EQ(face->textInterface()->text(0, -1), picker->currentText());
        EXPECT_TRUE(picker->currentText().contains(QStringLiteral("Compressor")));
        EXPECT_EQ(face->textInterface()->characterCount(), picker->currentText().size());
    }
    for (const Qt::Key press : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(QKeySequence(press).toString().toStdString());
        auto* picker = qobject_cast<QComboBox*>(control(window(), QStringLiteral("Rack slot")));
        ASSERT_TRUE(picker);
        activate(*window());
        picker->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
        QWidget* list = QApplication::focusWidget();
        ASSERT_TRUE(list);
        QTest::keyClick(list, press);
        settleFocus();
        QTest::qWait(200);
        EXPECT_FALSE(studio().playing()) << "the key started playback";
        if (press == Qt::Key_Escape || press == Qt::Key_Return)
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list stays open";
        if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
        settleFocus();
        // The window's focus is the picker's, with the ring, once the window is key again (the
        // offscreen platform leaves the closed list's window key).
        picker = qobject_cast<QComboBox*>(control(window(), QStringLiteral("Rack slot")));
        ASSERT_TRUE(picker);
        EXPECT_EQ(window()->focusWidget(), picker) << describeStop(window()->focusWidget()).toStdString();
        activate(*window());
        settleFocus();
        EXPECT_EQ(QApplication::focusWidget(), picker)
            << describeStop(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().ringed(), picker);
        if (studio().playing()) studio().togglePlay();
    }
}

// Every picker of the main window and of the tools the menu bar opens (in the dock or in windows of
// their own), its list opened with Alt+Down and moved with Down: the current row is drawn apart from
// the others.
TEST_F(KeyboardFocusMenus, TheCurrentRowOfAnOpenListShowsItsHighlight) {
    FocusRing::install();
    installPluginViews();
    installComparisonBenchView();
    load({wav("Take 1.wav", 2)});
    settleFocus();
    QStringList flat;
    QSet<QComboBox*> seen;
    int lists = 0;
    for (const char* tool : {"export", "audioDevices", "compareBench", "metadata", "waveAnalysis", "laboratory",
                             "loopBuilder"}) {
        action(tool)->trigger();
        settleFocus();
        QList<QComboBox*> pickers;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowType() != Qt::Popup) pickers += top->findChildren<QComboBox*>();
        for (QComboBox* picker : pickers) {
            if (seen.contains(picker) || !picker->isVisible() || !picker->isEnabled() || picker->count() < 3 ||
                picker->isEditable())
                continue;
            seen.insert(picker);
            SCOPED_TRACE(std::string(tool) + ": " + describeStop(picker).toStdString());
            activate(*picker->window());
            picker->setFocus(Qt::TabFocusReason);
            QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);
            ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
            QAbstractItemView* view = picker->view();
            // Away from the pointer, which would mark a row of its own.
            QCursor::setPos(window()->geometry().bottomRight() + QPoint(300, 300));
            QTest::keyClick(view, Qt::Key_Down);
            settleFocus();
            const int current = view->currentIndex().row();
            const int other = current == 0 ? 1 : 0;
            const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const auto meanOf = [&](int row) {
                const QRect area = view->visualRect(picker->model()->index(row, picker->modelColumn())) & shot.rect();
                double sum[3] = {0, 0, 0};
                int pixels = 0;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x) {
                        const QRgb p = shot.pixel(x, y);
                        sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                        ++pixels;
                    }
                return std::array<double, 3>{sum[0] / std::max(1, pixels), sum[1] / std::max(1, pixels),
                                             sum[2] / std::max(1, pixels)};
            };
            const auto a = meanOf(current), b = meanOf(other);
            const double difference =
                std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            ++lists;
            // The text differs from row to row; a highlight moves the whole row's colour.
            if (difference < 20)
                flat << QString::fromLatin1(tool) + QStringLiteral(": ") + describeStop(picker) +
                            QStringLiteral(" %1").arg(difference);
            picker->hidePopup();
            settleFocus();
        }
    }
    EXPECT_GE(lists, 6);
    EXPECT_TRUE(flat.isEmpty()) << flat.join(QLatin1Char('\n')).toStdString();
}

// Within the right pane the Tab order follows the screen: each stop lies below the one before it,
// or on its row to its right (the chain's rows first, then the selected effect's controls, then
// Preview and Apply).
TEST_F(KeyboardFocusMenus, TheRightPaneIsTabbedInTheOrderItsControlsLieOnTheScreen) {
    FocusRing::install();
    load({wav("Take 1.wav", 2)});
    settleFocus();
    // The chain's rows and the selected effect's controls are made after the pane.
    const RackEffect compressor(EffectKind::compressor);
    studio().setRack({RackEffect(EffectKind::parametric), compressor});
    studio().setExpandedEffect(compressor.id);
    settleFocus();
    auto* pane = window()->findChild<EffectsInspector*>();
    ASSERT_TRUE(pane);
    activate(*window());
    window()->setFocus(Qt::OtherFocusReason);
    QStringList order;
    QStringList outOfOrder;
    // A stop inside one of the pane's scrolling lists (the chain, the selected effect's controls)
    // lies where that list lies; within the list, where it lies in the list's whole content.
    QWidget* selected = pane->selectedControls();
    ASSERT_TRUE(selected);
    QWidget* detail = selected;
    while (detail && !qobject_cast<QScrollArea*>(detail))
        detail = detail->parentWidget();
    ASSERT_TRUE(detail);
    // Each list: the area that shows it, and its whole content.
    const std::pair<QWidget*, QWidget*> lists[] = {{pane->chainList(), pane->chainList()->widget()},
                                                   {detail, selected}};
    struct Place {
        int region = -1; // the list it is in, or -1
        QPoint outer, inner;
    };
    const auto placeOf = [&](QWidget* focus) {
        Place place;
        for (int i = 0; i < 2; ++i)
            if (lists[i].second->isAncestorOf(focus)) place.region = i;
        if (place.region < 0) {
            place.outer = focus->mapTo(pane, QPoint(0, focus->height() / 2));
        } else {
            place.outer = lists[place.region].first->mapTo(pane, QPoint(0, 0));
            place.inner = focus->mapTo(lists[place.region].second, QPoint(0, focus->height() / 2));
        }
        return place;
    };
    // Reading order: below, or on the same line (middles within 12 points) to the right.
    const auto follows = [](QPoint now, QPoint before) {
        return now.y() > before.y() + 12 || (std::abs(now.y() - before.y()) <= 12 && now.x() > before.x());
    };
    std::optional<Place> last;
    QWidget* first = nullptr;
    for (int step = 0; step < 400; ++step) {
        tab(*window());
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == first) break;
        if (!first) first = focus;
        settleFocus();
        if (!pane->isAncestorOf(focus)) continue;
        const Place place = placeOf(focus);
        order << describeStop(focus);
        if (last) {
            const bool inOrder = place.region >= 0 && place.region == last->region
                                     ? follows(place.inner, last->inner)
                                     : follows(place.outer, last->outer) ||
                                           (place.region >= 0 && place.outer.y() >= last->outer.y() - 12);
            if (!inOrder) outOfOrder << order.last();
        }
        last = place;
    }
    EXPECT_TRUE(order.filter(QStringLiteral("Remove Compressor")).size() == 1) << order.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(order.filter(QStringLiteral("Threshold")).size() >= 1) << order.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(outOfOrder.isEmpty()) << "out of screen order:\n" << outOfOrder.join(QLatin1Char('\n')).toStdString()
                                      << "\nin all:\n" << order.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace tq::keyboardfocus
