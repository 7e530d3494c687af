// The floating rack's effect card on a real Studio (offscreen): the move limits, power with a real
// rendered preview, busy and compare, the plug-in slots (the in-tree VST3 fixture and an mda LV2
// effect), remove, and one card per kind family. Renders go to <build>/review.
#include "DetachedRackSupport.hpp"

#include "main/effectpane/views/DetachedEQControls.hpp"
#include "main/multiband/views/MultibandControls.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DetachedEffectCard.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/rackwindows/views/EffectGraphicHeader.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "platform/lv2/LV2World.hpp"
#include "tests/live/VSTHost/fixtures/FixtureIDs.hpp"
#include "tests/support/TestPaths.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace tq;
using racktests::waitUntil;

namespace {

class EffectCard : public racktests::RackViewFixture {
  protected:
    void SetUp() override {
        RackViewFixture::SetUp();
        HoverDefinitions::shared().setEnabled(true);
    }
    std::unique_ptr<DetachedEffectCard> card(const RackEffect& slot) {
        int index = 0;
        for (size_t i = 0; i < studio->rack().size(); ++i)
            if (studio->rack()[i].id == slot.id) index = int(i);
        auto made = std::make_unique<DetachedEffectCard>(*studio, slot.id, index, studio->rackViewUpdates());
        made->resize(560, made->sizeHint().height());
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
    static RackEffect lv2Delay() {
        RackEffect slot(EffectKind::audioUnit);
        slot.plugin = RackPluginDescriptor{};
        slot.plugin->name = "mda Delay";
        slot.plugin->uri = "http://drobilla.net/plugins/mda/Delay";
        const UnitComponent component = lv2Component(*slot.plugin->uri);
        slot.plugin->type = component.type;
        slot.plugin->subtype = component.subtype;
        slot.plugin->manufacturer = component.manufacturer;
        return slot;
    }
    static RackEffect vst3Gain() {
        RackEffect slot(EffectKind::vst3);
        slot.vst3 =
            VST3Descriptor{tq::testsupport::vst3FixtureDir() + "/TqGain.vst3", TQ_GAIN_CLASS, "TqGain", {}};
        return slot;
    }
};

TEST_F(EffectCard, MoveButtonsStopAtTheEnds) {
    const RackEffect a(EffectKind::delay), b(EffectKind::chorus), c(EffectKind::reverb);
    struct Case {
        std::vector<RackEffect> rack;
        RackEffect slot;
        bool earlier, later;
    } cases[] = {
        {{a}, a, false, false},
        {{a, b, c}, a, false, true},
        {{a, b, c}, b, true, true},
        {{a, b, c}, c, true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.rack.size());
        studio->setRack(each.rack);
        auto shown = card(each.slot);
        EXPECT_EQ(shown->earlierButton()->isEnabled(), each.earlier);
        EXPECT_EQ(shown->laterButton()->isEnabled(), each.later);
    }
    // The first slot moved later: the rack's one assignment swaps it with its neighbour.
    studio->setRack({a, b, c});
    auto first = card(a);
    QSignalSpy assigned(studio.get(), &Studio::rackSlotsChanged);
    QTest::mouseClick(first->laterButton(), Qt::LeftButton);
    EXPECT_EQ(assigned.count(), 1);
    ASSERT_EQ(studio->rack().size(), 3u);
    EXPECT_EQ(studio->rack()[0].id, b.id);
    EXPECT_EQ(studio->rack()[1].id, a.id);
    EXPECT_EQ(first->numberLabel()->text(), QStringLiteral("01"));
}

TEST_F(EffectCard, PowerDropsARenderedPreviewOnceAndShowsBypassed) {
    open(tone());
    const RackEffect delay(EffectKind::delay);
    studio->setRack({delay});
    studio->renderRack(false);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }, 30));
    ASSERT_TRUE(studio->previewClip()) << studio->status().toStdString();
    auto shown = card(delay);
    EXPECT_EQ(shown->powerButton()->property("symbol").toString(), QStringLiteral("power.circle.fill"));
    EXPECT_FALSE(shown->bypassedLabel()->isVisibleTo(shown.get()));

    const int revision = studio->revision();
    QSignalSpy assigned(studio.get(), &Studio::rackSlotsChanged);
    QSignalSpy dropped(studio.get(), &Studio::previewClipChanged);
    QTest::mouseClick(shown->powerButton(), Qt::LeftButton);
    EXPECT_EQ(assigned.count(), 1);
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_FALSE(studio->previewClip());
    EXPECT_EQ(studio->revision(), revision + 1);
    ASSERT_EQ(studio->rack().size(), 1u);
    EXPECT_FALSE(studio->rack()[0].enabled);
    settle();
    EXPECT_EQ(shown->powerButton()->property("symbol").toString(), QStringLiteral("power.circle"));
    EXPECT_TRUE(shown->bypassedLabel()->isVisibleTo(shown.get()));
    EXPECT_EQ(shown->bypassedLabel()->text(), QStringLiteral("BYPASSED"));
    racktests::keep(*shown, "detached-card-bypassed");

    QTest::mouseClick(shown->powerButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(studio->rack()[0].enabled);
    EXPECT_FALSE(shown->bypassedLabel()->isVisibleTo(shown.get()));
}

TEST_F(EffectCard, BusyOrCompareDisablesEveryControl) {
    open(tone());
    const RackEffect compressor(EffectKind::compressor);
    studio->setRack({compressor, RackEffect(EffectKind::delay)});
    auto shown = card(compressor);
    struct Case {
        bool busy, compare, enabled;
    } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.busy << each.compare);
        studio->setBusy(each.busy);
        studio->setCompare(each.compare);
        settle();
        for (QWidget* control :
             std::initializer_list<QWidget*>{shown->powerButton(), shown->laterButton(),
                                             shown->removeButton(), shown->presets(), shown->controls()})
            EXPECT_EQ(control->isEnabled(), each.enabled);
        const RackEffect before = studio->rack()[0];
        QTest::mouseClick(shown->powerButton(), Qt::LeftButton);
        if (!each.enabled) {
            EXPECT_EQ(studio->rack()[0], before);
        }
    }
}

TEST_F(EffectCard, PlugInSlotsShowTheirNamesAndOpenTheirEditors) {
    const RackEffect vst = vst3Gain(), lv2 = lv2Delay(), builtIn(EffectKind::compressor);
    studio->setRack({vst, lv2, builtIn});
    struct Case {
        RackEffect slot;
        QString name;
        QString open; // the open button's label; empty for none
    } cases[] = {
        {vst, "TqGain", "Open plug-in window"},
        {lv2, "mda Delay", "Open mda Delay"},
        {builtIn, "Compressor", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name.toStdString());
        auto shown = card(each.slot);
        EXPECT_EQ(shown->nameLabel()->text(), each.name);
        EXPECT_EQ(shown->powerButton()->accessibleDescription(), "Enable or bypass " + each.name);
        EXPECT_EQ(shown->removeButton()->accessibleDescription(), "Remove " + each.name);
        if (each.open.isEmpty()) {
            EXPECT_EQ(shown->openButton(), nullptr);
            continue;
        }
        ASSERT_NE(shown->openButton(), nullptr);
        EXPECT_EQ(shown->openButton()->text(), each.open);
    }

    auto vstCard = card(vst);
    EXPECT_EQ(vstCard->openButton()->accessibleDescription(),
              QStringLiteral(
                  "Open the native plug-in interface in its own window at its preferred size. Adjustments "
                  "remain live during playback."));
    auto lv2Card = card(lv2);
    bool captioned = false;
    for (QLabel* label : lv2Card->findChildren<QLabel*>())
        captioned = captioned || label->text() == QStringLiteral("LV2 · native editor");
    EXPECT_TRUE(captioned);
    racktests::keep(*lv2Card, "detached-card-lv2");

    // The LV2 editor is made from the installed plug-in: the slot's unit and editor model appear.
    QTest::mouseClick(lv2Card->openButton(), Qt::LeftButton);
    EXPECT_TRUE(studio->busy());
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }, 30));
    EXPECT_EQ(studio->rackPlugins().editors.count(lv2.id), 1u) << studio->status().toStdString();
}

TEST_F(EffectCard, RemoveAssignsTheRackOnceAlsoForAGoneSlot) {
    const RackEffect a(EffectKind::delay), b(EffectKind::chorus);
    studio->setRack({a, b, a});
    auto shown = card(a);
    QSignalSpy assigned(studio.get(), &Studio::rackSlotsChanged);
    QTest::mouseClick(shown->removeButton(), Qt::LeftButton);
    EXPECT_EQ(assigned.count(), 1);
    ASSERT_EQ(studio->rack().size(), 1u);
    EXPECT_EQ(studio->rack()[0].id, b.id);

    // The slot is gone: the card shows a fresh Tone EQ and its power and moves change nothing.
    EXPECT_EQ(shown->effect().kind, EffectKind(EffectKind::eq));
    const std::vector<RackEffect> rack = studio->rack();
    for (QAbstractButton* button : {shown->powerButton(), shown->earlierButton(), shown->laterButton()}) {
        if (button->isEnabled()) QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(studio->rack(), rack);
    }
    QTest::mouseClick(shown->removeButton(), Qt::LeftButton);
    EXPECT_EQ(studio->rack(), rack);
}

TEST_F(EffectCard, EachKindFamilyShowsItsControls) {
    open(tone());
    struct Case {
        EffectKind kind;
        const char* picture;
        std::function<bool(QWidget*)> shows;
    } cases[] = {
        {EffectKind::parametric, "detached-card-eq",
         [](QWidget* controls) {
             return controls->findChild<DetachedEQControls*>() || qobject_cast<DetachedEQControls*>(controls);
         }},
        {EffectKind::multiband, "detached-card-multiband",
         [](QWidget* controls) { return qobject_cast<MultibandControls*>(controls) != nullptr; }},
        {EffectKind::compressor, "detached-card-dynamics",
         [](QWidget* controls) { return qobject_cast<DynamicsControls*>(controls) != nullptr; }},
        {EffectKind::chorus, "detached-card-character",
         [](QWidget* controls) { return qobject_cast<CharacterEffectControls*>(controls) != nullptr; }},
        {EffectKind::vst3, "detached-card-vst3",
         [](QWidget* controls) { return controls->findChild<QPushButton*>() != nullptr; }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.picture);
        RackEffect slot(each.kind);
        if (each.kind == EffectKind::vst3) slot = vst3Gain();
        studio->setRack({slot});
        auto shown = card(slot);
        ASSERT_NE(shown->controls(), nullptr);
        EXPECT_TRUE(each.shows(shown->controls()));
        EXPECT_TRUE(shown->controls()->isVisibleTo(shown.get()));
        EXPECT_EQ(shown->presets()->parentWidget(), shown.get());
        settle();
        shown->resize(560,
                      shown->hasHeightForWidth() ? shown->heightForWidth(560) : shown->sizeHint().height());
        racktests::keep(*shown, each.picture);
    }
}

} // namespace
