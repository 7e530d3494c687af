// The rack's undo keys: structure changes, the changed parameters of one slot and its switch, and
// which rack changes merge into one step.
#include "studio/StudioFixture.hpp"

#include "main/studio/StudioParameterHistory.hpp"

#include <cmath>
#include <limits>

namespace {

using tq::EffectKind;
using tq::InputEventType;
using tq::RackEffect;

using Rack = std::vector<RackEffect>;

TEST(RackChangeDetail, NamesWhatChanged) {
    RackEffect compressor(EffectKind::compressor, {{"threshold", -20}, {"ratio", 4}});
    RackEffect delay(EffectKind::delay);
    const QString c = QString::fromStdString(compressor.id.text());
    const QString d = QString::fromStdString(delay.id.text());
    ASSERT_EQ(c, c.toUpper());
    ASSERT_EQ(c.size(), 36);
    const Rack rack = {compressor, delay};

    const auto with = [&rack](const std::function<void(Rack&)>& change) {
        Rack changed = rack;
        change(changed);
        return changed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Rack before;
        Rack after;
        QString detail;
    };
    const std::vector<Case> cases = {
        {"nothing", rack, rack, ""},
        {"a slot added", rack, with([](Rack& r) { r.emplace_back(EffectKind::reverb); }), "structure"},
        {"a slot removed", rack, with([](Rack& r) { r.pop_back(); }), "structure"},
        {"slots moved", rack, with([](Rack& r) { std::swap(r[0], r[1]); }), "structure"},
        {"a slot replaced by another identity", rack,
         with([](Rack& r) { r[1] = RackEffect(EffectKind::delay); }), "structure"},
        {"one parameter", rack, with([](Rack& r) { r[0].values["threshold"] = -12; }),
         c + ":threshold:false"},
        {"two parameters, sorted", rack, with([](Rack& r) {
             r[0].values["threshold"] = -12;
             r[0].values["ratio"] = 2;
         }),
         c + ":ratio,threshold:false"},
        {"a key on one side only", rack, with([](Rack& r) { r[0].values["attack"] = 5; }),
         c + ":attack:false"},
        {"a key removed", rack, with([](Rack& r) { r[0].values.erase("ratio"); }), c + ":ratio:false"},
        {"NaN never equals itself", with([nan](Rack& r) { r[0].values["ratio"] = nan; }),
         with([nan](Rack& r) { r[0].values["ratio"] = nan; }), c + ":ratio:false"},
        {"switched off", rack, with([](Rack& r) { r[1].enabled = false; }), d + "::true"},
        {"two slots in rack order", rack, with([](Rack& r) {
             r[1].values["mix"] = 0.5;
             r[0].enabled = false;
         }),
         c + "::true;" + d + ":mix:false"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(tq::rackChangeDetail(test.before, test.after), test.detail);
    }
}

using RackSteps = StudioFixture;

TEST_F(RackSteps, RepeatedChangesOfOneParameterMergeAndOfTwoDoNot) {
    open(clip(1, 1000, 0.5f));
    studio->setRack({RackEffect(EffectKind::compressor, {{"threshold", -20}, {"ratio", 4}})});
    const auto& history = studio->active().history;
    const auto set = [this](const char* key, double value) {
        Rack rack = studio->rack();
        rack[0].values[key] = value;
        studio->setRack(rack);
    };

    // Key presses 0.3 s apart on the threshold: one step.
    for (double threshold : {-18.0, -16.0, -14.0}) {
        wait(300);
        input(InputEventType::keyDown, [&] { set("threshold", threshold); });
    }
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.back().label, "Effects rack");

    // Then the ratio within 0.5 s: a step of its own, under the same label.
    wait(300);
    input(InputEventType::keyDown, [&] { set("ratio", 2); });
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history.back().label, "Effects rack");

    studio->undo();
    EXPECT_EQ(studio->rack()[0].values.at("ratio"), 4);
    EXPECT_EQ(studio->rack()[0].values.at("threshold"), -14);
    studio->undo();
    EXPECT_EQ(studio->rack()[0].values.at("threshold"), -20);
}

TEST_F(RackSteps, AddingASlotThenChangingItAreTwoSteps) {
    open(clip(1, 1000, 0.5f));
    const auto& history = studio->active().history;
    input(InputEventType::keyDown, [&] { studio->setRack({RackEffect(EffectKind::reverb)}); });
    wait(100);
    input(InputEventType::keyDown, [&] {
        auto rack = studio->rack();
        rack[0].values["mix"] = 40;
        studio->setRack(rack);
    });
    ASSERT_EQ(history.size(), 2u);
    ASSERT_EQ(history[0].parameters->changes.size(), 1u);
    EXPECT_TRUE(history[0].parameters->changes[0].key.endsWith(":rack" + QStringLiteral("structure")));
    studio->undo();
    studio->undo();
    EXPECT_TRUE(studio->rack().empty());
}

} // namespace
