#include "main/plugins/RackPluginUnit.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/PluginRender.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "platform/lv2/LV2Unit.hpp"
#include "platform/lv2/LV2World.hpp"
#include "platform/lv2/TimePitchUnit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tq {
namespace {

using namespace tq::testing;

const std::string kMdaDelay = "http://drobilla.net/plugins/mda/Delay";

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

RackPluginDescriptor descriptorFor(const std::string& uri, const std::string& name) {
    RackPluginDescriptor descriptor;
    descriptor.name = name;
    const UnitComponent component = lv2Component(uri);
    descriptor.type = component.type;
    descriptor.subtype = component.subtype;
    descriptor.manufacturer = component.manufacturer;
    return descriptor;
}

float valueOf(const EffectUnit& unit, std::uint64_t address) {
    for (const auto& parameter : unit.parameters())
        if (parameter.address == address) return parameter.value;
    return NAN;
}

TEST(RackPluginDescriptor, ValidateChecksTypeStateSizeCountAndFiniteValues) {
    auto make = [](auto change) {
        RackPluginDescriptor descriptor;
        descriptor.type = kEffectUnitType;
        change(descriptor);
        return descriptor;
    };
    auto manyParameters = [](std::size_t count) {
        return [count](RackPluginDescriptor& d) {
            for (std::size_t i = 0; i < count; ++i)
                d.parameters.emplace_hint(d.parameters.end(), std::to_string(1000000 + i), 0.5f);
        };
    };
    struct Case {
        const char* label;
        RackPluginDescriptor descriptor;
        bool valid;
    } cases[] = {
        {"plain", make([](auto&) {}), true},
        {"empty state", make([](auto& d) { d.state = Bytes{}; }), true},
        {"32 MiB state", make([](auto& d) { d.state = Bytes(33554432, 1); }), true},
        {"one byte more", make([](auto& d) { d.state = Bytes(33554433, 1); }), false},
        {"99,999 parameters", make(manyParameters(99999)), true},
        {"100,000 parameters", make(manyParameters(100000)), false},
        {"NaN value", make([](auto& d) {
             d.parameters = {{"1", 0.5f}, {"2", NAN}};
         }),
         false},
        {"infinite value", make([](auto& d) {
             d.parameters = {{"1", -INFINITY}};
         }),
         false},
        {"largest finite value", make([](auto& d) {
             d.parameters = {{"1", std::numeric_limits<float>::max()}};
         }),
         true},
        {"music device type", make([](auto& d) { d.type = 0x61756d75; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(errorOf([&] { validate(c.descriptor); }),
                  c.valid ? "" : "Invalid or oversized plug-in state.");
    }
}

TEST(RackPluginDescriptor, DescribesAUnitAndKeepsTheOldStateWhenTheUnitHasNone) {
    auto eq = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(eq);
    eq->setParameter(kEqGain, -2);
    const RackPluginDescriptor described = describeRackUnit(*eq);
    EXPECT_EQ(described.name, "Brindlewick Band EQ");
    EXPECT_EQ(described.type, kEffectUnitType);
    EXPECT_EQ(described.subtype, lv2Subtype(kBandEq));
    EXPECT_EQ(described.manufacturer, lv2Manufacturer(kBandEq));
    EXPECT_TRUE(described.state);
    EXPECT_EQ(described.parameters.size(), 21u);
    EXPECT_EQ(described.parameters.at("4"), -2.0f);
    EXPECT_EQ(rackPluginURI(described), kBandEq);

    auto mda = LV2Unit::instantiate(kMdaDelay);
    ASSERT_TRUE(mda);
    RackPluginDescriptor fresh = describeRackUnit(*mda);
    EXPECT_FALSE(fresh.state);
    EXPECT_FALSE(fresh.parameters.empty());
    fresh.state = Bytes{1, 2, 3};
    fresh.parameters = {{"999", 1.0f}};
    mda->setParameter(2, 0.25f);
    capture(fresh, *mda);
    EXPECT_EQ(fresh.state, (Bytes{1, 2, 3}));
    EXPECT_FALSE(fresh.parameters.count("999"));
    EXPECT_EQ(fresh.parameters.at("2"), 0.25f);

    // Restoring a state-less descriptor sets parameters only.
    fresh.state.reset();
    auto other = LV2Unit::instantiate(kMdaDelay);
    restore(fresh, *other);
    EXPECT_EQ(valueOf(*other, 2), 0.25f);
}

TEST(RackPluginDescriptor, RestoreClampsSkipsReadOnlyAndLetsParametersWinOverState) {
    auto source = LV2Unit::instantiate(kBandEq);
    source->setParameter(kEqGain, 5);
    source->setParameter(eqBand(0, eqFrequency), 1234);
    source->setParameter(eqBand(0, eqGainDb), 4);
    RackPluginDescriptor descriptor = describeRackUnit(*source);
    descriptor.parameters["4"] = -7;   // disagrees with the state: the map wins
    descriptor.parameters["6"] = 1e9f; // frequency above 22050: clamped
    descriptor.parameters["7"] = -3;   // bandwidth below 0.05: clamped
    descriptor.parameters.erase("8");  // no entry: the state's value stays
    auto target = LV2Unit::instantiate(kBandEq);
    restore(descriptor, *target);
    EXPECT_EQ(valueOf(*target, 4), -7.0f);
    EXPECT_EQ(valueOf(*target, 6), 22050.0f);
    EXPECT_EQ(valueOf(*target, 7), 0.05f);
    EXPECT_EQ(valueOf(*target, eqBand(0, eqGainDb)), 4.0f);

    auto mda = LV2Unit::instantiate(kMdaDelay);
    RackPluginDescriptor clamp = describeRackUnit(*mda);
    clamp.parameters["2"] = 2.0f;
    restore(clamp, *mda);
    EXPECT_EQ(valueOf(*mda, 2), 1.0f);

    auto delay = LV2Unit::instantiate(kLatencyDelay);
    RackPluginDescriptor readOnly = describeRackUnit(*delay);
    readOnly.parameters["3"] = 77; // the latency output
    restore(readOnly, *delay);
    EXPECT_EQ(valueOf(*delay, 3), 0.0f);
}

TEST(RackPluginDescriptor, FailingRestoreGivesTheUnitNothing) {
    auto unit = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(unit);
    RackPluginDescriptor base = describeRackUnit(*unit);
    base.parameters["4"] = 9;
    struct Case {
        const char* label;
        std::function<void(RackPluginDescriptor&)> change;
        const char* error;
    } cases[] = {
        {"NaN parameter", [](auto& d) { d.parameters["5"] = NAN; }, "Invalid or oversized plug-in state."},
        {"wrong type", [](auto& d) { d.type = 0; }, "Invalid or oversized plug-in state."},
        {"state of no property list",
         [](auto& d) {
             d.state = Bytes{'x', 'y'};
         },
         "The data couldn’t be read because it isn’t in the correct format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RackPluginDescriptor descriptor = base;
        c.change(descriptor);
        EXPECT_EQ(errorOf([&] { restore(descriptor, *unit); }), c.error);
        EXPECT_EQ(valueOf(*unit, 4), 0.0f);
    }
}

TEST(RackPluginDescriptor, InstantiatesInstalledUnitsByTheirCodes) {
    RackPluginDescriptor eq = descriptorFor(kBandEq, "Brindlewick Band EQ");
    auto unit = instantiateRackUnit(eq);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->name(), "Brindlewick Band EQ");

    RackPluginDescriptor timePitch;
    timePitch.name = "Time Pitch";
    timePitch.type = TimePitchUnit::kComponent.type;
    timePitch.subtype = TimePitchUnit::kComponent.subtype;
    timePitch.manufacturer = TimePitchUnit::kComponent.manufacturer;
    EXPECT_EQ(instantiateRackUnit(timePitch)->name(), "Time Pitch");

    EXPECT_EQ(
        errorOf([] { instantiateRackUnit(descriptorFor("http://brindlewick.test/lv2/gone", "Gone EQ")); }),
        "Could not load Gone EQ. Check installation and licence.");
    // A stored URI wins when it names the installed effect with the slot's codes, and is ignored
    // when it names another plug-in than the codes do.
    RackPluginDescriptor byURI = eq;
    byURI.uri = kBandEq;
    EXPECT_EQ(rackPluginURI(byURI), std::optional<std::string>(kBandEq));
    byURI.uri = "http://brindlewick.test/lv2/gone";
    EXPECT_EQ(rackPluginURI(byURI), std::optional<std::string>(kBandEq));
    EXPECT_EQ(describeRackUnit(*unit).uri, std::optional<std::string>(kBandEq));

    RackPluginDescriptor oversized = eq;
    oversized.state = Bytes(33554433, 0);
    EXPECT_EQ(errorOf([&] { instantiateRackUnit(oversized); }), "Invalid or oversized plug-in state.");
}

TEST(RackPluginDescriptor, CapturedSettingsRenderTheSameInAFreshUnit) {
    auto source = LV2Unit::instantiate(kBandEq);
    source->setParameter(eqBand(1, eqType), 0);
    source->setParameter(eqBand(1, eqFrequency), 700);
    source->setParameter(eqBand(1, eqGainDb), 9);
    source->setParameter(eqBand(1, eqBypass), 0);
    const RackPluginDescriptor descriptor = describeRackUnit(*source);

    Samples noise(5000);
    std::uint32_t seed = 1;
    for (float& s : noise)
        s = float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24) - 0.5f;
    const AudioClip clip = AudioClip::fromSamples({noise, noise}, 44100);
    auto copy = instantiateRackUnit(descriptor);
    restore(descriptor, *copy);
    EXPECT_EQ(renderAudioUnit(clip, *copy).channel(0), renderAudioUnit(clip, *source).channel(0));
    RackPluginDescriptor again = descriptor;
    capture(again, *copy);
    EXPECT_EQ(again, descriptor);
}

} // namespace
} // namespace tq
