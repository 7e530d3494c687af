// The LV2 rack manager over the installed LV2 effects (the in-tree fixtures and Debian's mda
// plug-ins): the sorted list, adding, units reused by ready(), capture into the rack, reconcile,
// and an oversized stored state.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/studio/Studio.hpp"
#include "platform/lv2/LV2Fixtures.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

using namespace tq;

namespace {

class RackPluginManagerTest : public ::testing::Test {
  protected:
    std::unique_ptr<Studio> studio;
    void SetUp() override {
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
    }
    RackPluginManager& manager() { return studio->rackPlugins(); }
    int indexOf(const std::string& uri) {
        for (std::size_t i = 0; i < manager().components.size(); ++i)
            if (manager().components[i].uri == uri) return int(i);
        return -1;
    }
    void addAndWait(int index) {
        manager().selected = index;
        manager().add(*studio);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (studio->busy() && std::chrono::steady_clock::now() < deadline)
            QTest::qWait(5);
        ASSERT_FALSE(studio->busy());
    }
};

TEST_F(RackPluginManagerTest, ComponentsSortByNameIgnoringCaseAndKeepTheirOrderOtherwise) {
    EXPECT_EQ(manager().message, "Choose an installed LV2 effect to add to the rack.");
    manager().scan();
    const auto& list = manager().components;
    ASSERT_GT(list.size(), 2u);
    EXPECT_EQ(manager().message,
              QString::number(list.size()) +
                  " LV2 effects available. Add VST3 effects from the rack’s Add effect menu.");
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_LE(QString::fromStdString(list[i - 1].name)
                      .compare(QString::fromStdString(list[i].name), Qt::CaseInsensitive),
                  0)
            << list[i - 1].name << " before " << list[i].name;
    // Names that differ only in case compare equal and keep the world's order (by URI).
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (QString::fromStdString(list[i - 1].name)
                .compare(QString::fromStdString(list[i].name), Qt::CaseInsensitive) == 0) {
            EXPECT_LT(list[i - 1].uri, list[i].uri);
        }
    }
    EXPECT_EQ(manager().selected, 0);

    // Names that differ only in case keep their order; both go before a later letter.
    const auto info = [](const char* name, const char* uri) {
        LV2PluginInfo item;
        item.name = name;
        item.uri = uri;
        return item;
    };
    const std::vector<LV2PluginInfo> sorted = RackPluginManager::sortedByName(
        {info("delay", "u:1"), info("Compressor", "u:2"), info("Delay", "u:3"), info("chorus", "u:4")});
    std::vector<std::string> uris;
    for (const LV2PluginInfo& item : sorted)
        uris.push_back(item.uri);
    EXPECT_EQ(uris, (std::vector<std::string>{"u:4", "u:2", "u:1", "u:3"}));
}

TEST_F(RackPluginManagerTest, AddReadyCaptureAndReconcile) {
    manager().scan();
    const int eq = indexOf(tq::testing::kBandEq);
    ASSERT_GE(eq, 0);
    studio->setRack(std::vector<RackEffect>(12, RackEffect(EffectKind::limiter)));
    manager().selected = eq;
    manager().add(*studio);
    EXPECT_FALSE(studio->busy());
    manager().selected = -1;
    studio->setRack({});
    manager().add(*studio);
    EXPECT_FALSE(studio->busy());

    addAndWait(eq);
    ASSERT_EQ(studio->rack().size(), 1u);
    const RackEffect slot = studio->rack()[0];
    EXPECT_EQ(slot.kind, EffectKind::audioUnit);
    ASSERT_TRUE(slot.plugin);
    EXPECT_EQ(studio->rackName(), "Custom rack");
    EXPECT_EQ(manager().message, "Added " + QString::fromStdString(slot.plugin->name) + " to the rack.");
    ASSERT_EQ(manager().units.count(slot.id), 1u);

    // ready() gives the running unit: no second unit and no restore over its settings.
    const std::shared_ptr<EffectUnit> unit = manager().units.at(slot.id);
    unit->setParameter(tq::testing::kEqGain, 5);
    EXPECT_EQ(manager().ready(slot, *studio), unit);

    // Capture writes the running unit's settings into the slot.
    manager().capture(*studio);
    EXPECT_EQ(studio->rack()[0].plugin->parameters.at(std::to_string(tq::testing::kEqGain)), 5.0f);
    int published = 0;
    QObject::connect(studio.get(), &Studio::rackSlotsChanged, [&] { ++published; });
    manager().capture(*studio);
    EXPECT_EQ(published, 0);

    // A slot without a unit gets one made from its stored settings.
    RackEffect copy = studio->rack()[0];
    copy.id = Uuid::random();
    const std::shared_ptr<EffectUnit> made = manager().ready(copy, *studio);
    EXPECT_NE(made, unit);
    for (const UnitParameter& parameter : made->parameters()) {
        if (parameter.address == tq::testing::kEqGain) {
            EXPECT_EQ(parameter.value, 5.0f);
        }
    }

    // Units of slots that left the rack, or stopped being LV2 slots, are forgotten.
    RackEffect retyped = studio->rack()[0];
    retyped.kind = EffectKind::limiter;
    studio->setRack({retyped});
    EXPECT_TRUE(manager().units.empty());
}

TEST_F(RackPluginManagerTest, CaptureRefusesMissingAndOversizedStates) {
    RackEffect bare(EffectKind::audioUnit);
    bare.enabled = false;
    studio->setRack({RackEffect(EffectKind::limiter), bare});
    try {
        manager().capture(*studio);
        ADD_FAILURE() << "capture returned";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Missing plug-in state.");
    }

    auto unit = LV2Unit::instantiate(tq::testing::kBandEq);
    RackEffect stored(EffectKind::audioUnit);
    stored.plugin = describeRackUnit(*unit);
    stored.plugin->state = Bytes(kRackPluginStateLimit + 1, 0);
    studio->setRack({stored});
    try {
        manager().capture(*studio);
        ADD_FAILURE() << "capture returned";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Invalid or oversized plug-in state.");
    }
    EXPECT_EQ(studio->rack()[0], stored);
    EXPECT_THROW(manager().ready(stored, *studio), std::exception);
    EXPECT_TRUE(manager().units.empty());
}

} // namespace
