// The coded form of slots, descriptors, envelope points, fade shapes and presets, through JSON.
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/JsonContainer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace tq {
namespace {

using nlohmann::json;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Through text and back, as a rack file or preset would go.
RackPreset roundTrip(const RackPreset& preset) {
    return decodeRackPreset(JsonContainer(parseJsonText(encodeJson(preset).dump(2))));
}

RackPreset samplePreset() {
    RackPreset preset;
    preset.name = "Mastering chain";

    RackEffect compressor(EffectKind::compressor, {{"ratio", 4.5}, {"threshold", -20}, {"notARow", 7}});
    RackEffect vst(EffectKind::vst3);
    vst.enabled = false;
    Bytes state(259);
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = std::uint8_t(i * 7);
    vst.vst3 =
        VST3Descriptor{"/home/user/.vst3/Echo.vst3", "0123456789ABCDEF0123456789abcdef", "Echo", state};

    RackEffect unit(EffectKind::audioUnit);
    unit.plugin = RackPluginDescriptor{
        "Band EQ",  0x61756678,          0x62657120,
        0x54714c76, Bytes{0, 1, 2, 255}, {{"0", 0.1f}, {"17", -3.25f}, {"4294967296", 1e-7f}}};
    RackEffect stateless(EffectKind::audioUnit);
    stateless.plugin = RackPluginDescriptor{"Gain", 0x61756678, 1, 2, std::nullopt, {}};
    unit.plugin->uri = "urn:brindlewick:lv2:band-eq";

    preset.effects = {compressor, vst, unit, stateless, RackEffect(EffectKind::parametric)};
    return preset;
}

TEST(EffectCodingTest, PresetRoundTripsThroughJsonText) {
    RackPreset preset = samplePreset();
    EXPECT_EQ(roundTrip(preset), preset);

    RackPreset empty;
    empty.name = "";
    EXPECT_EQ(roundTrip(empty), empty);

    // Base64 padding of every length class.
    for (std::size_t size : {0u, 1u, 2u, 3u, 4u}) {
        RackPreset one;
        one.effects = {RackEffect(EffectKind::vst3)};
        one.effects[0].vst3 = VST3Descriptor{"a.vst3", std::string(32, 'f'), "n", Bytes(size, 0xA5)};
        EXPECT_EQ(roundTrip(one), one) << size;
    }
}

TEST(EffectCodingTest, WrittenFormUsesTheStoredKeysAndLeavesAbsentValuesOut) {
    RackPreset preset = samplePreset();
    json object = encodeJson(preset);
    EXPECT_EQ(object["version"], 1);
    EXPECT_EQ(object["name"], "Mastering chain");
    ASSERT_EQ(object["effects"].size(), 5u);

    const json& plain = object["effects"][0];
    EXPECT_EQ(plain, json({{"id", preset.effects[0].id.text()},
                           {"kind", "Compressor"},
                           {"enabled", true},
                           {"values", {{"notARow", 7.0}, {"ratio", 4.5}, {"threshold", -20.0}}}}));
    EXPECT_EQ(plain["id"].get<std::string>().size(), 36u);

    const json& vst = object["effects"][1];
    EXPECT_EQ(vst["kind"], "VST3 plug-in\u2026");
    EXPECT_EQ(vst["enabled"], false);
    EXPECT_FALSE(vst.contains("plugin"));
    EXPECT_EQ(vst["vst3"]["state"].get<std::string>().substr(0, 8), "AAcOFRwj"); // bytes 0, 7, 14, 21, 28, 35

    const json& unit = object["effects"][2];
    EXPECT_FALSE(unit.contains("vst3"));
    EXPECT_EQ(unit["plugin"]["type"], 0x61756678);
    EXPECT_EQ(unit["plugin"]["state"], "AAEC/w==");
    // Floats are written as their own shortest text.
    EXPECT_EQ(unit["plugin"]["parameters"].dump(), R"({"0":0.1,"17":-3.25,"4294967296":1e-07})");
    EXPECT_FALSE(object["effects"][3]["plugin"].contains("state"));
    EXPECT_EQ(unit["plugin"]["uri"], "urn:brindlewick:lv2:band-eq");
    EXPECT_FALSE(object["effects"][3]["plugin"].contains("uri"));
    EXPECT_EQ(object["effects"][4]["values"], json::object());
}

TEST(EffectCodingTest, ReadingToleratesUnknownKeysNullOptionalsAndLowerCaseIdentities) {
    json object = json::parse(R"({
        "version": 2, "name": "Old", "comment": "written by a newer build",
        "effects": [
            {"id": "3f2504e0-4f89-11d3-9a0c-0305e82c3301", "kind": "Delay", "enabled": true,
             "values": {"time": 300, "feedback": 1e3}, "vst3": null, "plugin": null, "extra": [1, 2]},
            {"id": "3F2504E0-4F89-11D3-9A0C-0305E82C3302", "kind": "Audio Unit plug-in\u2026", "enabled": false,
             "values": {}, "plugin": {"name": "U", "type": 1635083896, "subtype": 1.0, "manufacturer": 0,
                                      "state": null, "parameters": {"5": 2}, "unknown": true}}
        ]})");
    RackPreset preset = decodeRackPreset(JsonContainer(std::as_const(object)));
    EXPECT_EQ(preset.version, 2); // kept as stored; each file type's reader checks it
    EXPECT_EQ(preset.name, "Old");
    ASSERT_EQ(preset.effects.size(), 2u);
    EXPECT_EQ(preset.effects[0].id, *Uuid::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    EXPECT_EQ(preset.effects[0].kind, EffectKind::delay);
    EXPECT_EQ(preset.effects[0].values, (ParameterValues{{"time", 300}, {"feedback", 1000}}));
    EXPECT_EQ(preset.effects[0].value("feedback"), 85); // stored raw, made legal when read
    EXPECT_FALSE(preset.effects[0].vst3);
    EXPECT_FALSE(preset.effects[0].plugin);
    ASSERT_TRUE(preset.effects[1].plugin);
    EXPECT_EQ(preset.effects[1].plugin->subtype, 1u);
    EXPECT_FALSE(preset.effects[1].plugin->state);
    EXPECT_EQ(preset.effects[1].plugin->parameters.at("5"), 2.0f);
}

// A valid one-slot preset, with one mutation applied, must fail to read as a whole.
TEST(EffectCodingTest, ReadingFailsOnTheFirstBadField) {
    const json valid = json::parse(R"({"version": 1, "name": "P", "effects": [
        {"id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "kind": "Compressor", "enabled": true,
         "values": {"ratio": 2},
         "vst3": {"path": "/x.vst3", "classID": "00000000000000000000000000000000", "name": "X",
                  "state": "AAEC"},
         "plugin": {"name": "U", "type": 1635083896, "subtype": 1, "manufacturer": 2, "state": "AA==",
                    "parameters": {"1": 0.5}}}]})");
    ASSERT_NO_THROW(decodeRackPreset(JsonContainer(valid)));

    struct Case {
        const char* what;
        std::function<void(json&)> mutate;
    };
    auto slot = [](json& j) -> json& { return j["effects"][0]; };
    const Case cases[] = {
        {"no version", [](json& j) { j.erase("version"); }},
        {"version not whole", [](json& j) { j["version"] = 1.5; }},
        {"version as text", [](json& j) { j["version"] = "1"; }},
        {"no name", [](json& j) { j.erase("name"); }},
        {"null name", [](json& j) { j["name"] = nullptr; }},
        {"no effects", [](json& j) { j.erase("effects"); }},
        {"effects not an array", [](json& j) { j["effects"] = json::object(); }},
        {"effect not an object", [](json& j) { j["effects"].push_back(3); }},
        {"no id", [&](json& j) { slot(j).erase("id"); }},
        {"malformed id", [&](json& j) { slot(j)["id"] = "3F2504E0-4F89-11D3-9A0C-0305E82C330"; }},
        {"kind in lower case", [&](json& j) { slot(j)["kind"] = "compressor"; }},
        {"kind with three dots", [&](json& j) { slot(j)["kind"] = "VST3 plug-in..."; }},
        {"kind as number", [&](json& j) { slot(j)["kind"] = 15; }},
        {"no enabled", [&](json& j) { slot(j).erase("enabled"); }},
        {"enabled as number", [&](json& j) { slot(j)["enabled"] = 1; }},
        {"no values", [&](json& j) { slot(j).erase("values"); }},
        {"value as text", [&](json& j) { slot(j)["values"]["ratio"] = "2"; }},
        {"null value", [&](json& j) { slot(j)["values"]["ratio"] = nullptr; }},
        {"vst3 without state", [&](json& j) { slot(j)["vst3"].erase("state"); }},
        {"vst3 without class", [&](json& j) { slot(j)["vst3"].erase("classID"); }},
        {"vst3 state not Base64", [&](json& j) { slot(j)["vst3"]["state"] = "AAE"; }},
        {"vst3 state with a stray character", [&](json& j) { slot(j)["vst3"]["state"] = "AA*C"; }},
        {"vst3 not an object", [&](json& j) { slot(j)["vst3"] = "x"; }},
        {"plugin without parameters", [&](json& j) { slot(j)["plugin"].erase("parameters"); }},
        {"plugin without manufacturer", [&](json& j) { slot(j)["plugin"].erase("manufacturer"); }},
        {"plugin code negative", [&](json& j) { slot(j)["plugin"]["type"] = -1; }},
        {"plugin code over 32 bits", [&](json& j) { slot(j)["plugin"]["subtype"] = 4294967296; }},
        {"plugin parameter too large for a float",
         [&](json& j) { slot(j)["plugin"]["parameters"]["1"] = 1e300; }},
        {"plugin state not Base64", [&](json& j) { slot(j)["plugin"]["state"] = "A==="; }},
    };
    for (const Case& c : cases) {
        json broken = valid;
        c.mutate(broken);
        EXPECT_THROW(decodeRackPreset(JsonContainer(std::as_const(broken))), PluginError) << c.what;
    }
}

TEST(EffectCodingTest, ErrorNamesTheBadKey) {
    json object = json::parse(R"({"version": 1, "name": "P", "effects": [
        {"id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "kind": "compressor", "enabled": true, "values": {}}]})");
    try {
        decodeRackPreset(JsonContainer(std::as_const(object)));
        FAIL() << "a lower-case kind was accepted";
    } catch (const PluginError& error) {
        EXPECT_NE(std::string(error.what()).find("effects[0].kind"), std::string::npos) << error.what();
    }
    EXPECT_THROW(decodeRackPreset(JsonContainer(parseJsonText("[1, 2]"))), PluginError);
    EXPECT_THROW(parseJsonText("{\"version\": 1,"), PluginError);
}

TEST(EffectCodingTest, NonFiniteSettingsAreSavedAsTheValueTheyReadAs) {
    RackEffect effect(EffectKind::compressor,
                      {{"ratio", nan}, {"threshold", inf}, {"attack", -inf}, {"mix", 50}, {"notARow", nan}});
    RackPreset preset{1, "Damaged", {effect}};
    std::string text;
    ASSERT_NO_THROW(text = encodeJson(preset).dump());
    EXPECT_EQ(text.find("null"), std::string::npos) << text;

    RackPreset read = decodeRackPreset(JsonContainer(parseJsonText(text)));
    ASSERT_EQ(read.effects.size(), 1u);
    const RackEffect& slot = read.effects[0];
    EXPECT_EQ(
        slot.values,
        (ParameterValues{{"ratio", 3}, {"threshold", -18}, {"attack", 10}, {"mix", 50}, {"notARow", 0}}));
    for (const EffectParameter& row : slot.kind.parameters())
        EXPECT_EQ(slot.value(row.id), effect.value(row.id));
}

TEST(EffectCodingTest, JsonRefusesNonFiniteNumbersItCannotHold) {
    RackEffect unit(EffectKind::audioUnit);
    unit.plugin = RackPluginDescriptor{"U", 0x61756678,   0,
                                       0,   std::nullopt, {{"1", std::numeric_limits<float>::infinity()}}};
    EXPECT_THROW(encodeJson(unit), PluginError);
    EnvelopePoint point;
    point.gain = nan;
    EXPECT_THROW(encodeJson(point), PluginError);
}

TEST(EffectCodingTest, EnvelopePointsWriteCurveOnlyWhenThereIsOne) {
    EnvelopePoint flat{Uuid::random(), 0.25, 0.5, std::nullopt};
    EnvelopePoint curved{Uuid::random(), 1, 0, -2.5};
    EnvelopePoint damaged{Uuid::random(), 0.5, 1, nan};

    json object = json::object();
    JsonContainer container(object);
    encodeEnvelopePoints(container, "envelope", {flat, curved, damaged});
    const json& points = object["envelope"];
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], json({{"id", flat.id.text()}, {"time", 0.25}, {"gain", 0.5}}));
    EXPECT_EQ(points[1]["curve"], -2.5);
    EXPECT_FALSE(points[2].contains("curve")); // a non-finite curve means none

    auto read = decodeEnvelopePoints(JsonContainer(parseJsonText(object.dump())), "envelope");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], flat);
    EXPECT_EQ(read[1], curved);
    EXPECT_FALSE(read[2].curve);
    EXPECT_EQ(read[2].progress(0.3, false), damaged.progress(0.3, false));

    json missingTime = {{"id", flat.id.text()}, {"gain", 1}};
    EXPECT_THROW(decodeEnvelopePoint(JsonContainer(std::as_const(missingTime))), PluginError);
    json nullCurve = {{"id", flat.id.text()}, {"time", 0}, {"gain", 1}, {"curve", nullptr}};
    EXPECT_FALSE(decodeEnvelopePoint(JsonContainer(std::as_const(nullCurve))).curve);
}

// The segment shape decides how a stored curve is heard, so check it with the coded values.
TEST(EffectCodingTest, EnvelopeCurvesShapeTheirSegment) {
    struct Case {
        std::optional<double> curve;
        double x;
        bool smooth;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, 0.5, false, 0.5},
        {std::nullopt, 0.5, true, 0.5},
        {std::nullopt, 0.25, true, 0.25 * 0.25 * 2.5},
        {1.0, 0.5, false, 0.25},
        {1.0, 0.5, true, 0.25}, // a curve wins over the smooth flag
        {10.0, 0.5, false, std::pow(0.5, 16)},
        {-4.0, 0.5, false, std::pow(0.5, 1.0 / 16)},
        {0.00005, 0.3, false, 0.3}, // within 0.0001 of 0: no curve
        {nan, 0.3, true, 0.3 * 0.3 * (3 - 0.6)},
        {2.0, 1.7, false, 1}, // the fraction is limited to 0...1
        {2.0, -0.2, false, 0},
    };
    for (const Case& c : cases) {
        EnvelopePoint point{Uuid::random(), 0, 1, c.curve};
        EXPECT_DOUBLE_EQ(point.progress(c.x, c.smooth), c.expected) << c.x;
    }
}

TEST(EffectCodingTest, FadeShapesAreTheirRawValues) {
    for (FadeShape shape : allFadeShapes) {
        json object = json::object();
        JsonContainer container(object);
        encodeFadeShape(container, "fade", shape);
        EXPECT_EQ(object["fade"], rawValue(shape));
        EXPECT_EQ(decodeFadeShape(JsonContainer(std::as_const(object)), "fade"), shape);
    }
    for (const char* text : {"linear", "Smooth", "Equal Power", ""}) {
        json object = {{"fade", text}};
        EXPECT_THROW(decodeFadeShape(JsonContainer(std::as_const(object)), "fade"), PluginError) << text;
    }
}

TEST(EffectCodingTest, RackListsAreArraysEvenWhenEmpty) {
    json object = json::object();
    JsonContainer container(object);
    encodeRackEffects(container, "rack", {});
    EXPECT_EQ(object["rack"], json::array());
    EXPECT_TRUE(decodeRackEffects(JsonContainer(std::as_const(object)), "rack").empty());
    EXPECT_THROW(decodeRackEffects(JsonContainer(std::as_const(object)), "directEffects"), PluginError);
}

TEST(Base64Test, MatchesTheStandardVectorsAndRejectsMalformedText) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    for (auto [plain, encoded] : vectors) {
        Bytes bytes(plain, plain + std::strlen(plain));
        EXPECT_EQ(base64Encoded(bytes), encoded);
        EXPECT_EQ(base64Decoded(encoded), bytes) << encoded;
    }
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm-v", "=Zm9", "Zm9vY", "Zg=a"})
        EXPECT_FALSE(base64Decoded(bad)) << bad;
}

} // namespace
} // namespace tq
