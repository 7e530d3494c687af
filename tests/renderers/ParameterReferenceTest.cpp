// "reference.json" written for the 18 drawn kinds and checked with jq and Python's json module
// against the parameter tables, the presets and the glossary.
#include "main/renderers/ParameterReference.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace reference = tq::ParameterReference;
using tq::testsupport::runProcess;

std::vector<nlohmann::json> entries() {
    std::vector<nlohmann::json> effects;
    const auto kinds = reference::drawnKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        effects.push_back(reference::entry(kinds[i], reference::imageName(i)));
    return effects;
}

// Checks every effect object against the kind's table with Python's own number reading.
constexpr const char* pythonCheck = R"(
import json, sys
effects = json.load(open(sys.argv[1]))["effects"]
expected = json.load(open(sys.argv[2]))
assert len(effects) == len(expected) == 18
for effect, kind in zip(effects, expected):
    assert list(effect) == ["category", "detail", "image", "name", "parameters", "presets"], list(effect)
    assert effect["name"] == kind["name"] and effect["image"] == kind["image"], effect["name"]
    assert effect["category"] == kind["category"] and effect["detail"] == kind["detail"], effect["name"]
    assert len(effect["parameters"]) == len(kind["parameters"]), effect["name"]
    for p, row in zip(effect["parameters"], kind["parameters"]):
        assert list(p) == ["default", "definition", "integral", "key", "max", "min", "title", "unit"], list(p)
        for key in ("min", "max", "default"):
            assert type(p[key]) in (int, float) and float(p[key]) == float.fromhex(row[key]), (p["key"], key)
        assert p["integral"] is row["integral"], p["key"]
        assert p["key"] == row["key"] and p["title"] == row["title"] and p["unit"] == row["unit"]
        assert p["definition"] == row["definition"], p["title"]
    assert [x["name"] for x in effect["presets"]] == [x["name"] for x in kind["presets"]]
    for x, y in zip(effect["presets"], kind["presets"]):
        assert {k: float(v) for k, v in x["values"].items()} == {k: float.fromhex(v) for k, v in y["values"].items()}
print("ok")
)";

std::string hex(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// The expectation, written independently of the writer: doubles as exact hexadecimal text.
nlohmann::json expectation() {
    nlohmann::json kinds = nlohmann::json::array();
    const auto drawn = reference::drawnKinds();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const tq::EffectKind kind = drawn[i];
        nlohmann::json parameters = nlohmann::json::array(), presets = nlohmann::json::array();
        for (const tq::EffectParameter& p : kind.parameters())
            parameters.push_back({{"key", p.id},
                                  {"title", p.title},
                                  {"unit", p.unit},
                                  {"min", hex(p.range.lower)},
                                  {"max", hex(p.range.upper)},
                                  {"default", hex(p.initial)},
                                  {"integral", p.integral()},
                                  {"definition", tq::DefinitionText::lookup(p.title)}});
        for (const auto& point : kind.startingPoints()) {
            nlohmann::json values = nlohmann::json::object();
            for (const auto& [key, value] : point.values)
                values[key] = hex(value);
            presets.push_back({{"name", point.name}, {"values", values}});
        }
        char image[32];
        std::snprintf(image, sizeof image, "effect-%02zu.png", i);
        kinds.push_back({{"name", std::string(kind.rawValue())},
                         {"image", image},
                         {"detail", std::string(kind.detail())},
                         {"category", std::string(kind.category().rawValue())},
                         {"parameters", parameters},
                         {"presets", presets}});
    }
    return kinds;
}

TEST(ParameterReference, WritesEveryDrawnKindSortedAndExact) {
    tq::testsupport::ScratchFolder folder;
    reference::write(entries(), folder.path());
    const std::string file = folder.file("reference.json");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"reference.json"});

    const auto sorted = runProcess({"jq", "-S", ".", file}), plain = runProcess({"jq", ".", file});
    ASSERT_EQ(plain.exitCode, 0) << plain.error;
    EXPECT_EQ(sorted.output, plain.output);

    const auto names = runProcess({"jq", "-r", ".effects[] | .name + \" \" + .image", file});
    EXPECT_EQ(names.output,
              "Low-pass filter effect-00.png\nNotch filter effect-01.png\nChorus effect-02.png\n"
              "Flanger effect-03.png\nTremolo effect-04.png\nDe-esser effect-05.png\n"
              "Parametric EQ effect-06.png\nDe-hum effect-07.png\nNoise gate effect-08.png\n"
              "Saturation effect-09.png\nStereo width effect-10.png\n"
              "Multiband mastering compressor effect-11.png\nTone EQ effect-12.png\n"
              "Compressor effect-13.png\nPeak limiter effect-14.png\nDelay effect-15.png\n"
              "Room reverb effect-16.png\nHigh-pass filter effect-17.png\n");

    const std::string expected = folder.file("expected.json"), script = folder.file("check.py");
    tq::testsupport::writeFile(expected, expectation().dump());
    tq::testsupport::writeFile(script, pythonCheck);
    const auto checked = runProcess({"python3", script, file, expected});
    EXPECT_EQ(checked.exitCode, 0) << checked.error;
    EXPECT_EQ(checked.output, "ok\n");

    // The compressor lists its table defaults; a parameter the glossary lacks gets "".
    const auto parsed = nlohmann::json::parse(tq::testsupport::readFile(file));
    const auto& compressor = parsed["effects"][13];
    EXPECT_EQ(compressor["parameters"][0]["default"].get<double>(),
              tq::EffectKind(tq::EffectKind::compressor).parameters()[0].initial);
    for (const auto& effect : parsed["effects"])
        for (const auto& p : effect["parameters"])
            if (tq::DefinitionText::lookup(p["title"].get<std::string>()).empty()) {
                EXPECT_EQ(p["definition"], "");
            }
}

TEST(ParameterReference, DefinitionsAreTheGlossary) {
    tq::testsupport::ScratchFolder folder;
    reference::write({}, folder.path());
    const auto parsed = nlohmann::json::parse(tq::testsupport::readFile(folder.file("reference.json")));
    EXPECT_EQ(parsed["effects"], nlohmann::json::array());
    const auto& definitions = parsed["definitions"];
    std::size_t terms = 0;
    for (const auto* rows : {&tq::DefinitionText::rows(), &tq::DefinitionText::viewRows()})
        for (const auto& [term, text] : *rows) {
            ASSERT_TRUE(definitions.contains(std::string(term))) << term;
            // A term listed twice keeps its first text, as the hover lookup does.
            EXPECT_EQ(definitions[std::string(term)], tq::DefinitionText::lookup(term)) << term;
            ++terms;
        }
    EXPECT_LE(definitions.size(), terms);
    EXPECT_GT(definitions.size(), 300u);
}

TEST(ParameterReference, KindsWithoutPresetsListAnEmptyArray) {
    for (tq::EffectKind kind : reference::drawnKinds()) {
        const nlohmann::json entry = reference::entry(kind, "x.png");
        EXPECT_TRUE(entry["presets"].is_array());
        EXPECT_EQ(entry["presets"].size(), kind.startingPoints().size());
    }
    EXPECT_EQ(reference::entry(tq::EffectKind::vst3, "x.png")["presets"], nlohmann::json::array());
    EXPECT_EQ(reference::categoryName(tq::EffectKind::vst3), "Plug-ins");
}

TEST(ParameterReference, AFolderThatCannotTakeTheFileThrowsAndLeavesNothing) {
    tq::testsupport::ScratchFolder folder;
    tq::testsupport::writeFile(folder.file("plain"), "not a folder");
    for (const char* name : {"missing", "plain"})
        EXPECT_THROW(reference::write(entries(), folder.file(name)), tq::PluginError) << name;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"plain"});

    const std::string locked = folder.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    // Folder modes do not bind every user (root writes anyway).
    if (access(locked.c_str(), W_OK) != 0) {
        EXPECT_THROW(reference::write(entries(), locked), tq::PluginError);
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    chmod(locked.c_str(), 0700);
}

} // namespace
