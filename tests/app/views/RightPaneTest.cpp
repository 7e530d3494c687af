// The effects dock in the main window's right pane, as the program shows it: the selected effect's
// controls show whole at the default size with one, three and five effects (the part above the
// process area scrolling as a whole where the pane is too low for them), the chain list gives way
// before the page, and only one scroll area shows bars at a time. Pictures go to the review folder.
#include "tests/app/views/MainWindowFixture.hpp"

#include "tests/app/views/GeometryChecks.hpp"

#include "main/effectsdock/EffectsDockModel.hpp"
#include "main/effectsdock/dock/DockPages.hpp"
#include "main/effectsdock/dock/DockPaneScroll.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"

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

std::string nameOf(const RackEffect& effect) {
    return std::string(effect.kind.rawValue());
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

TEST(RightPane, TheSelectedEffectsControlsShowWholeAtTheDefaultSizeWithOneThreeAndFiveEffects) {
    const std::vector<std::vector<EffectKind>> racks = {
        {EffectKind::parametric},
        {EffectKind::compressor, EffectKind::reverb, EffectKind::deesser},
        {EffectKind::compressor, EffectKind::reverb, EffectKind::deesser, EffectKind::dehum,
         EffectKind::multiband}};
    for (const std::vector<EffectKind>& kinds : racks) {
        const std::vector<RackEffect> rack = rackOf(kinds);
        for (const RackEffect& effect : rack) {
            SCOPED_TRACE(nameOf(effect) + " of " + std::to_string(rack.size()));
            windowtest::SharedModelsWindow w;
            w.studio->setRack(rack);
            w.studio->setExpandedEffect(effect.id);
            settleLayout();
            auto* dock = w.root->findChild<EffectsInspector*>();
            ASSERT_TRUE(dock && dock->selectedControls());
            // The tool dock keeps its height: the pane scrolls rather than taking room from it.
            EXPECT_EQ(w.root->dock()->height(), int(w.root->dockHeight()));
            EXPECT_GE(dock->chainList()->height(), 45);
            expectPageWhole(*dock);
            // Too low for the page: the part above the process area scrolls, as a whole.
            EXPECT_TRUE(dock->paneScroll()->scrollsWhole());
            EXPECT_GT(dock->paneScroll()->verticalScrollBar()->maximum(), 0);
            for (EffectChainRow* row : dock->rows())
                EXPECT_LE(row->geometry().bottom(), dock->chainList()->viewport()->height())
                    << "a row is hidden in the chain list while the pane scrolls";
            expectNoNestedScrolling(&w.window);
            expectNothingCut(&w.window);
            for (const char* name : {"Preview", "Apply to audio"})
                if (QWidget* control = shownControl(dock, QString::fromUtf8(name)))
                    expectInReach(control);
                else
                    ADD_FAILURE() << name << " is not shown";
            w.save(QStringLiteral("right-pane-%1-%2.png")
                       .arg(rack.size())
                       .arg(QString::fromStdString(nameOf(effect)).toLower().replace(' ', '-')));
            expectFirstSliderWorks(w, *dock, effect);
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
            EXPECT_GE(list->height(), 234);
            EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QScrollBar* bar = dock->paneScroll()->verticalScrollBar();
            EXPECT_GT(bar->maximum(), 0);
            // The wheel over the chain rows and over the page moves the pane: nothing inside takes it.
            for (QWidget* under : std::vector<QWidget*>{dock->rows()[1], dock->selectedControls()}) {
                dock->paneScroll()->ensureWidgetVisible(under, 0, 0);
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
