// Repair settings and finishing presets: signature, load, the built-in presets, and the presets
// file read strictly, written compactly and atomically, and never lost to a save after a read
// failure.
#include "main/audio/clip/PluginError.hpp"
#include "main/restoration/FinishPresetLibrary.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "tests/support/TestSupport.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace tq;
using tq::testsupport::readFile;
using tq::testsupport::runProcess;
using tq::testsupport::ScratchFolder;
using tq::testsupport::writeFile;

namespace {

FinishPreset presetOf(const std::string& tool, double sensitivity, std::vector<double> widths,
                      std::vector<double> drives, double mix) {
    FinishPreset preset;
    preset.name = "Mine";
    preset.tool = tool;
    preset.sensitivity = sensitivity;
    preset.widths = std::move(widths);
    preset.drives = std::move(drives);
    preset.mix = mix;
    return preset;
}

} // namespace

TEST(RepairMasterSettings, FreshSettingsAndTheirSignature) {
    RepairMasterSettings settings;
    EXPECT_EQ(settings.tool(), "Impulse Clean");
    EXPECT_EQ(settings.signature(), "Impulse Clean50.0,30.0,100.0,100.0,100.0,0.0,0.0,0.0");

    // Each field changes the signature; assigning the current value announces nothing.
    QSignalSpy widths(&settings, &RepairMasterSettings::widthsChanged);
    settings.setWidths({100, 100, 100});
    EXPECT_EQ(widths.count(), 0);
    QString last = settings.signature();
    const std::vector<std::function<void()>> changes = {[&] { settings.setTool("Stereo Field"); },
                                                        [&] { settings.setSensitivity(50.000000000000007); },
                                                        [&] { settings.setMix(31); },
                                                        [&] {
                                                            settings.setWidths({100, 100, 99});
                                                        },
                                                        [&] {
                                                            settings.setDrives({0, 0.5, 0});
                                                        },
                                                        [&] {
                                                            settings.setWidths({0, 100, 99});
                                                        }};
    for (const auto& change : changes) {
        change();
        EXPECT_NE(settings.signature(), last);
        last = settings.signature();
    }
}

TEST(RepairMasterSettings, LoadClampsAPresetOfTheCurrentToolAndRefusesOthers) {
    struct Case {
        const char* what;
        FinishPreset preset;
        bool changes;
    };
    const Case cases[] = {
        {"another tool", presetOf("Stereo Field", 10, {0, 0, 0}, {0, 0, 0}, 30), false},
        {"two widths", presetOf("Impulse Clean", 10, {0, 0}, {0, 0, 0}, 30), false},
        {"four drives", presetOf("Impulse Clean", 10, {0, 0, 0}, {0, 0, 0, 0}, 30), false},
        {"out of range", presetOf("Impulse Clean", 150, {250, -5, 100}, {30, 0, -1}, -10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepairMasterSettings settings;
        const QString before = settings.signature();
        settings.load(c.preset);
        if (!c.changes) {
            EXPECT_EQ(settings.signature(), before);
            continue;
        }
        EXPECT_EQ(settings.sensitivity(), 100);
        EXPECT_EQ(settings.widths(), (std::vector<double>{200, 0, 100}));
        EXPECT_EQ(settings.drives(), (std::vector<double>{24, 0, 0}));
        EXPECT_EQ(settings.mix(), 0);
        EXPECT_EQ(settings.tool(), "Impulse Clean");
    }
}

TEST(FinishPreset, FactoryPresetsPerToolLoadIntoTheirTool) {
    const std::pair<const char*, size_t> counts[] = {
        {"Impulse Clean", 5}, {"Micro Mend", 1}, {"Stereo Field", 6}, {"Harmonic Colour", 6}, {"Bogus", 6}};
    for (const auto& [tool, count] : counts) {
        const auto presets = FinishPreset::factory(tool);
        ASSERT_EQ(presets.size(), count) << tool;
        RepairMasterSettings settings;
        settings.setTool(tool);
        for (const FinishPreset& preset : presets) {
            EXPECT_EQ(preset.tool, tool);
            settings.load(preset);
            EXPECT_EQ(settings.widths(), preset.widths);
            EXPECT_EQ(settings.drives(), preset.drives);
            EXPECT_EQ(settings.mix(), preset.mix);
        }
    }
    EXPECT_EQ(FinishPreset::factory("Bogus")[1].name, "Gentle warmth");
    EXPECT_EQ(FinishPreset::factory("Stereo Field")[3].widths, (std::vector<double>{0, 0, 0}));
    EXPECT_NE(FinishPreset::factory("Micro Mend")[0].id, FinishPreset::factory("Micro Mend")[0].id);
}

class PresetLibrary : public ::testing::Test {
  protected:
    std::string file() const { return folder.file("Tonquill/Finishing Presets.json"); }
    void put(const std::string& bytes) {
        std::filesystem::create_directories(folder.file("Tonquill"));
        writeFile(file(), bytes);
    }
    std::vector<std::string> asideFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.file("Tonquill")))
            if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
                names.push_back(entry.path().string());
        return names;
    }
    ScratchFolder folder{"tq-presets."};
};

TEST_F(PresetLibrary, SavesNewestFirstCompactAndReadableByOtherTools) {
    FinishPresetLibrary library(file());
    EXPECT_TRUE(library.entries().empty());
    FinishPreset first = presetOf("Stereo Field", 50, {0, 100, 110}, {0, 0, 0}, 30);
    first.name = "First";
    FinishPreset second = presetOf("Harmonic Colour", 50, {100, 100, 100}, {3, 6, 4}, 20.5);
    second.name = "Zweite · \"quoted\"";
    library.save(first);
    library.save(second);
    ASSERT_EQ(library.entries().size(), 2u);
    EXPECT_EQ(library.entries()[0].name, second.name);

    const std::string bytes = readFile(file());
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_NE(bytes.find("\"id\":\"" + second.id.text() + "\""), std::string::npos);
    const auto keys = runProcess({"jq", "-c", "[.[] | keys_unsorted]", file()});
    EXPECT_EQ(keys.output, "[[\"id\",\"name\",\"tool\",\"sensitivity\",\"widths\",\"drives\",\"mix\"],"
                           "[\"id\",\"name\",\"tool\",\"sensitivity\",\"widths\",\"drives\",\"mix\"]]\n");
    const auto names = runProcess({"/usr/bin/python3", "-c",
                                   "import json,sys; d=json.load(open(sys.argv[1])); print([p['name'] for p "
                                   "in d], d[0]['mix'], d[1]['widths'])",
                                   file()});
    EXPECT_EQ(names.output, "['Zweite · \"quoted\"', 'First'] 20.5 [0.0, 100.0, 110.0]\n") << names.error;

    // A fresh library reads the same list back.
    FinishPresetLibrary again(file());
    EXPECT_EQ(again.entries(), library.entries());
}

TEST_F(PresetLibrary, AFileWrittenElsewhereWithLowerCaseIdsAndExtraKeysLoads) {
    const auto written = runProcess({"/usr/bin/python3", "-c",
                                     "import json,sys\n"
                                     "p={'extra':[1],'mix':40,'drives':[1,2,3],'widths':[90,100,110,120],'"
                                     "sensitivity':12.5,'tool':'Micro Mend',"
                                     "'name':'From python','id':'0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d'}\n"
                                     "json.dump([p], open(sys.argv[1],'w'))",
                                     folder.file("py.json")});
    ASSERT_EQ(written.exitCode, 0) << written.error;
    put(readFile(folder.file("py.json")));
    FinishPresetLibrary library(file());
    ASSERT_EQ(library.entries().size(), 1u);
    EXPECT_EQ(library.entries()[0].id.text(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(library.entries()[0].widths.size(), 4u); // listed, though it would not load
    EXPECT_TRUE(library.notice().isEmpty());
}

TEST_F(PresetLibrary, AnUnreadableFileIsKeptAsideByteForByteBeforeTheNextSave) {
    const std::string valid =
        "{\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"name\":\"a\",\"tool\":\"Micro Mend\","
        "\"sensitivity\":1,\"widths\":[1,2,3],\"drives\":[0,0,0],\"mix\":3}";
    const std::string noMix =
        "{\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E\",\"name\":\"b\",\"tool\":\"Micro Mend\","
        "\"sensitivity\":1,\"widths\":[1,2,3],\"drives\":[0,0,0]}";
    const std::pair<const char*, std::string> rows[] = {
        {"one object without mix", "[" + valid + "," + noMix + "]"},
        {"a newer form", "{\"version\":2,\"presets\":[" + valid + "]}"},
        {"a string for a number", "[" + valid.substr(0, valid.size() - 2) + "\"3\"}]"},
        {"a bad id", "[" + std::string(valid).replace(7, 8, "nothexid") + "]"},
        {"a number beyond doubles", "[" + valid.substr(0, valid.size() - 2) + "1e400}]"},
        {"cut short", "[" + valid},
        {"not UTF-8", "[" + std::string(valid).replace(valid.find("\"a\""), 3, "\"\xff\"") + "]"},
    };
    for (const auto& [what, bytes] : rows) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(folder.file("Tonquill"));
        put(bytes);
        FinishPresetLibrary library(file());
        EXPECT_TRUE(library.entries().empty());
        const auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), bytes);
        const std::string name = std::filesystem::path(aside[0]).filename();
        EXPECT_EQ(
            library.notice(),
            QString::fromStdString("The old presets file could not be read and was kept as " + name + "."));
        EXPECT_EQ(name.rfind("Finishing Presets.unreadable-", 0), 0u);

        library.save(presetOf("Micro Mend", 1, {1, 2, 3}, {0, 0, 0}, 3));
        EXPECT_EQ(readFile(aside[0]), bytes);
        EXPECT_EQ(FinishPresetLibrary(file()).entries().size(), 1u);
    }
}

TEST_F(PresetLibrary, AMissingFileMovesNothingAndTheFirstSaveMakesTheFolder) {
    FinishPresetLibrary library(file());
    EXPECT_TRUE(library.notice().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("Tonquill")));
    library.save(presetOf("Impulse Clean", 20, {100, 100, 100}, {0, 0, 0}, 30));
    EXPECT_EQ(FinishPresetLibrary(file()).entries().size(), 1u);
}

TEST_F(PresetLibrary, HostileFilesAreRefusedWithoutWaitingAndOnlyRegularFilesAreKept) {
    struct Row {
        const char* what;
        std::function<void(const std::string&)> make;
        bool keptAside;
        bool saves;
    };
    const Row rows[] = {
        // Opened for reading (or synced when moved), a FIFO without a writer would block forever.
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false, true},
        {"one byte over 64 MiB (sparse)",
         [](const std::string& path) {
             writeFile(path, "[");
             std::filesystem::resize_file(path, FinishPresetLibrary::kFileLimit + 1);
         },
         true, true},
        {"a link to an endless device",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }, false, true},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(folder.file("Tonquill"));
        std::filesystem::create_directories(folder.file("Tonquill"));
        row.make(file());
        FinishPresetLibrary library(file());
        EXPECT_TRUE(library.entries().empty());
        EXPECT_EQ(asideFiles().size(), row.keptAside ? 1u : 0u);
        EXPECT_EQ(library.notice().isEmpty(), !row.keptAside);
        const FinishPreset preset = presetOf("Impulse Clean", 20, {100, 100, 100}, {0, 0, 0}, 30);
        if (row.saves) {
            library.save(preset);
            EXPECT_EQ(FinishPresetLibrary(file()).entries().size(), 1u);
        } else {
            EXPECT_THROW(library.save(preset), PluginError);
            EXPECT_TRUE(library.entries().empty());
        }
    }
}

TEST_F(PresetLibrary, FailedSavesKeepTheListAndTheFile) {
    FinishPresetLibrary library(file());
    library.save(presetOf("Impulse Clean", 20, {100, 100, 100}, {0, 0, 0}, 30));
    const std::string before = readFile(file());

    // A value JSON cannot hold fails with a message instead of writing null.
    FinishPreset odd = presetOf("Impulse Clean", std::nan(""), {100, 100, 100}, {0, 0, 0}, 30);
    EXPECT_THROW(library.save(odd), PluginError);
    odd.sensitivity = 5;
    odd.drives[2] = INFINITY;
    EXPECT_THROW(library.save(odd), PluginError);
    EXPECT_EQ(library.entries().size(), 1u);
    EXPECT_EQ(readFile(file()), before);

    // A folder that cannot be made: its parent is a regular file.
    writeFile(folder.file("plain"), "x");
    FinishPresetLibrary below(folder.file("plain/Tonquill/Finishing Presets.json"));
    EXPECT_THROW(below.save(presetOf("Impulse Clean", 20, {100, 100, 100}, {0, 0, 0}, 30)), PluginError);
    EXPECT_TRUE(below.entries().empty());
}
