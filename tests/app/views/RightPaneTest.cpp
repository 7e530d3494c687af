// The effects dock in the main window's right pane, as the program shows it: the selected effect's
// controls come into view and show whole at three window sizes with the tool dock open and closed
// and one, three and six effects (the part above the process area scrolling as a whole where the
// pane is too low for them, brought to the controls when an effect is added or selected), and the
// chain list gives way before the page, down to its least. Pictures go to the review folder.
#include "tests/app/views/MainWindowFixture.hpp"

#include "tests/app/views/GeometryChecks.hpp"

#include "main/effectsdock/EffectsDockModel.hpp"
#include "main/effectsdock/dock/DockPages.hpp"
#include "main/effectsdock/dock/DockPaneScroll.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/rackwindows/CompactGraphs.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"

#include <QAbstractSlider>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq {
namespace {

using namespace geometry;

std::vector<RackEffect> rackOf(const std::vector<EffectKind>& kinds) {
    std::vector<RackEffect> rack;
    for (EffectKind kind : kinds)
        rack.emplace_back(kind);
    return rack;
}

// The page of the detail area shows whole: no bar of its own, its body inside its viewport.
void expectPageWhole(EffectsInspector& dock) {
    QScrollArea* detail = dock.detailArea();
    EXPECT_FALSE(detail->verticalScrollBar()->isVisible() && detail->verticalScrollBar()->maximum() > 0)
        << "the page scrolls inside the detail area";
    EXPECT_GE(detail->viewport()->height(), dock.selectedControls()->height() + 20)
        << "the detail area is lower than its page";
}

// Scrolls the pane to the first slider of the effect's own controls and clicks it toward its far
// end as a user does: the slot's values change.
void expectFirstSliderWorks(windowtest::SharedModelsWindow& w, EffectsInspector& dock,
                            const RackEffect& effect) {
    QWidget* group = dock.selectedControls()->kindGroup();
    ASSERT_TRUE(group);
    QWidget* slider = nullptr;
    int x = 0;
    for (QWidget* candidate : group->findChildren<QWidget*>()) {
        if (!candidate->isVisible() || !candidate->isEnabled()) continue;
        if (auto* own = qobject_cast<ParameterSlider*>(candidate)) {
            x = own->positionOf(own->value()) > own->width() / 2.0 ? 4 : own->width() - 4;
        } else if (auto* plain = qobject_cast<QAbstractSlider*>(candidate);
                   plain && plain->orientation() == Qt::Horizontal) {
            x = plain->value() > (plain->minimum() + plain->maximum()) / 2 ? 4 : plain->width() - 4;
        } else {
            continue;
        }
        slider = candidate;
        break;
    }
    ASSERT_TRUE(slider) << "no slider among the controls";
    dock.paneScroll()->ensureWidgetVisible(slider, 0, 0);
    settleLayout();
    expectInReach(slider);
    const ParameterValues before = EffectsDock::expandedSlot(w.studio->rack(), effect.id)->values;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    settleLayout();
    EXPECT_NE(EffectsDock::expandedSlot(w.studio->rack(), effect.id)->values, before)
        << "the slider moved no value";
}

// The first of the selected effect's own controls, in reading order.
QWidget* firstControl(EffectsInspector& dock) {
    QWidget* group = dock.selectedControls()->kindGroup();
    if (!group) return nullptr;
    QWidget* first = nullptr;
    QPoint at;
    for (QWidget* candidate : group->findChildren<QWidget*>()) {
        if (!candidate->isVisibleTo(group) || !(candidate->focusPolicy() & Qt::TabFocus)) continue;
        const QPoint place = candidate->mapTo(group, QPoint(0, 0));
        if (!first || place.y() < at.y() || (place.y() == at.y() && place.x() < at.x())) {
            first = candidate;
            at = place;
        }
    }
    return first;
}

// The first slider of the selected effect's own controls, in reading order.
QWidget* firstSlider(EffectsInspector& dock) {
    QWidget* group = dock.selectedControls()->kindGroup();
    return group ? firstSliderOfGroup(group) : nullptr;
}

// The selected effect's controls come into view in the real window, with the tool dock open and
// closed, one, three and six effects, at the least size and two larger ones: when an effect is
// added (the last) and when one is selected in the chain (the first). The chain list gives way
// first, down to its least, its rows scrolling; Preview and Apply stay in sight.
TEST(RightPane, TheSelectedEffectsControlsComeIntoViewWithTheToolDockOpenOrClosed) {
    const std::vector<std::vector<EffectKind>> racks = {
        {EffectKind::compressor}, {EffectKind::deesser}, {EffectKind::parametric},
        {EffectKind::compressor, EffectKind::reverb, EffectKind::deesser},
        {EffectKind::compressor, EffectKind::reverb, EffectKind::deesser, EffectKind::dehum,
         EffectKind::multiband, EffectKind::parametric}};
    for (const QSize size : {QSize(1080, 822), QSize(1420, 910), QSize(1920, 1080)}) {
        for (const bool dockOpen : {true, false}) {
            for (const std::vector<EffectKind>& kinds : racks) {
                SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                             (dockOpen ? ", tool dock open, " : ", tool dock closed, ") +
                             std::to_string(kinds.size()) + " effects");
                windowtest::SharedModelsWindow w(size);
                w.preferences.update([dockOpen](WorkspaceLayout& l) { l.libraries = dockOpen; });
                settleLayout();
                for (EffectKind kind : kinds)
                    ASSERT_TRUE(BuiltInEffectsPanel::add(*w.studio, kind));
                settleLayout();
                auto* dock = w.root->findChild<EffectsInspector*>();
                ASSERT_TRUE(dock && dock->selectedControls());
                if (dockOpen) EXPECT_EQ(w.root->dock()->height(), int(w.root->dockHeight()));
                const auto check = [&](const char* how) {
                    SCOPED_TRACE(how);
                    QWidget* first = firstControl(*dock);
                    ASSERT_TRUE(first) << "the effect shows no control";
                    expectInReach(first);
                    // Its first row of controls too, not only its picker or its graph.
                    const EffectKind shown = dock->selectedControls()->kind();
                    if (QWidget* slider = firstSlider(*dock)) {
                        SCOPED_TRACE("its first slider");
                        expectInReach(slider);
                    } else if (shown == EffectKind::compressor || shown == EffectKind::deesser ||
                               shown == EffectKind::parametric) {
                        ADD_FAILURE() << "no slider among the controls";
                    }
                    // The graphs give way only where the pane is short: the tallest pane keeps
                    // them whole; elsewhere none goes below its least.
                    for (QWidget* graph : dock->selectedControls()->findChildren<QWidget*>()) {
                        if (!compactgraphs::givesWay(graph)) continue;
                        if (size == QSize(1920, 1080) && !dockOpen) {
                            EXPECT_FALSE(graph->isHidden());
                            EXPECT_EQ(graph->height(), compactgraphs::full(graph));
                        } else if (!graph->isHidden()) {
                            EXPECT_GE(graph->height(), compactgraphs::least(graph));
                        }
                    }
                    expectPageWhole(*dock);
                    // Where the pane scrolls, the chain list has given way to its least.
                    QScrollArea* list = dock->chainList();
                    EXPECT_GE(list->height(), 45);
                    if (dock->paneScroll()->scrollsWhole()) EXPECT_EQ(list->height(), 45);
                    expectNoNestedScrolling(&w.window);
                    expectNothingCut(&w.window);
                    for (const char* name : {"Preview", "Apply to audio"})
                        if (QWidget* control = shownControl(dock, QString::fromUtf8(name)))
                            expectInReach(control);
                        else
                            ADD_FAILURE() << name << " is not shown";
                };
                check("the effect added last");
                const QString picture = QStringLiteral("right-pane-%1x%2-%3-%4")
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(dockOpen ? "dock" : "no-dock")
                                            .arg(kinds.size());
                w.save(picture + ".png");
                if (kinds.size() > 1) {
                    // The first row's name selects it, as a click does.
                    dock->chainList()->ensureWidgetVisible(dock->rows().front());
                    dock->paneScroll()->ensureWidgetVisible(dock->rows().front());
                    settleLayout();
                    QWidget* name = dock->rows().front()->findChild<QAbstractButton*>();
                    ASSERT_TRUE(name);
                    for (QAbstractButton* button : dock->rows().front()->findChildren<QAbstractButton*>())
                        if (button->accessibleName() == EffectsDock::displayName(w.studio->rack().front()))
                            name = button;
                    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(8, name->height() / 2));
                    settleLayout();
                    ASSERT_EQ(w.studio->expandedEffect(), w.studio->rack().front().id);
                    check("the first effect selected");
                    w.save(picture + "-first.png");
                }
                if (size == QSize(1420, 910) && dockOpen)
                    expectFirstSliderWorks(w, *dock, w.studio->rack().front());
            }
        }
    }
}

// Where the pane is high enough for the page with the chain list at its least, the list gives way
// (its rows scrolling) and the pane does not scroll; with room for both, the list is whole; lower,
// the part scrolls as a whole with every row shown.
TEST(RightPane, TheChainListGivesWayBeforeThePaneScrolls) {
    const std::vector<RackEffect> rack =
        rackOf({EffectKind::compressor, EffectKind::reverb, EffectKind::deesser, EffectKind::dehum,
                EffectKind::multiband});
    enum class Expect { whole, listGivesWay, paneScrolls };
    const struct {
        int height;
        Expect expect;
    } cases[] = {{1400, Expect::whole}, {1100, Expect::listGivesWay}, {910, Expect::paneScrolls}};
    for (const auto& c : cases) {
        SCOPED_TRACE("window " + std::to_string(c.height) + " high");
        windowtest::SharedModelsWindow w(QSize(1420, c.height));
        w.preferences.update([](WorkspaceLayout& l) { l.libraries = false; });
        w.studio->setRack(rack);
        w.studio->setExpandedEffect(rack[2].id); // the de-esser
        settleLayout();
        auto* dock = w.root->findChild<EffectsInspector*>();
        ASSERT_TRUE(dock && dock->selectedControls());
        QScrollArea* list = dock->chainList();
        expectPageWhole(*dock);
        expectNoNestedScrolling(&w.window);
        EXPECT_EQ(dock->paneScroll()->scrollsWhole(), c.expect == Expect::paneScrolls);
        switch (c.expect) {
        case Expect::whole:
            EXPECT_EQ(list->height(), 234);
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
            break;
        case Expect::listGivesWay:
            EXPECT_GE(list->height(), 45);
            EXPECT_LT(list->height(), 234);
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows do not scroll";
            EXPECT_EQ(dock->paneScroll()->verticalScrollBar()->maximum(), 0);
            break;
        case Expect::paneScrolls: {
            // The list at its least, its rows scrolling; the pane scrolls the rest.
            EXPECT_EQ(list->height(), 45);
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows do not scroll";
            QScrollBar* bar = dock->paneScroll()->verticalScrollBar();
            EXPECT_GT(bar->maximum(), 0);
            // The wheel over the page moves the pane: nothing inside takes it.
            for (QWidget* under : std::vector<QWidget*>{dock->selectedControls()}) {
                bar->setValue(bar->minimum());
                settleLayout();
                const int before = bar->value();
                const QPoint at(under->width() / 2, 4);
                QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                // As the platform delivers it: what the widget under the pointer ignores goes up.
                QSpontaneKeyEvent::setSpontaneous(&wheel);
                qApp->notify(under, &wheel);
                EXPECT_GT(bar->value(), before) << "the wheel does not scroll the pane";
            }
            break;
        }
        }
        w.save(QStringLiteral("right-pane-five-de-esser-%1.png").arg(c.height));
    }
}

} // namespace
} // namespace tq
