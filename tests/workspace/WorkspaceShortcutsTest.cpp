// Custom shortcut keys, the workspace profile file, embedded tools and Studio's workspace
// operations, on the shared workspace models (put back before each test).
#include "main/audio/clip/PluginError.hpp"
#include "main/workspace/CustomisationProfile.hpp"
#include "main/workspace/Dialogs.hpp"

#include "BarFixture.hpp"
#include "SettingsFile.hpp"

#include <QKeyEvent>
#include <QSettings>

#include <sys/stat.h>

using namespace tq;
using testsupport::ScratchFolder;

namespace {

class Workspace : public BarFixture {};

QKeyEvent key(int letter, Qt::KeyboardModifiers modifiers) {
    // Under Ctrl the text is a control character: handle must read the key.
    return QKeyEvent(QEvent::KeyPress, letter, modifiers, QString(QChar(char16_t(letter - Qt::Key_A + 1))));
}

constexpr Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

TEST_F(Workspace, HandleTakesExactlyCtrlAltMetaAndTheBoundLetter) {
    tools().setBindings({{"Focus waveform", "f"}, {"Stop", ""}});
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int letter;
        bool taken;
    };
    for (const Case& c : {Case{chord, Qt::Key_F, true}, Case{chord | Qt::ShiftModifier, Qt::Key_F, false},
                          Case{Qt::ControlModifier | Qt::AltModifier, Qt::Key_F, false},
                          Case{chord | Qt::KeypadModifier, Qt::Key_F, true}, Case{chord, Qt::Key_G, false}}) {
        const bool before = studio->focusEditor();
        QKeyEvent event = key(c.letter, c.modifiers);
        EXPECT_EQ(tools().handle(&event, *studio), c.taken) << int(c.modifiers);
        EXPECT_EQ(studio->focusEditor(), c.taken ? !before : before);
    }
    studio->setBusy(true);
    QKeyEvent event = key(Qt::Key_F, chord);
    EXPECT_FALSE(tools().handle(&event, *studio)) << "no custom key while busy";
    studio->setBusy(false);
}

TEST_F(Workspace, HandleRunsActionsAndConsumesEditKeysWithoutAFile) {
    tools().setBindings({{"Apply envelope", "e"}, {"Metadata workspace", "m"}, {"Unknown thing", "u"}});
    QKeyEvent apply = key(Qt::Key_E, chord);
    EXPECT_TRUE(tools().handle(&apply, *studio)) << "consumed though nothing can be edited";
    QKeyEvent unknown = key(Qt::Key_U, chord);
    EXPECT_FALSE(tools().handle(&unknown, *studio));
    preferences().update([](WorkspaceLayout& l) { l.libraries = false; });
    QKeyEvent metadata = key(Qt::Key_M, chord);
    EXPECT_TRUE(tools().handle(&metadata, *studio));
    EXPECT_EQ(tools().tab(), "Metadata");
    EXPECT_TRUE(layout().libraries);
}

TEST_F(Workspace, SetKeyMessages) {
    const QString saved = "Saved. Custom keys use Ctrl+Alt+Meta plus the letter.";
    const QString oneLetter = "Use one letter A–Z, or leave blank.";
    struct Case {
        const char* action;
        QString text;
        QString message;
        QString stored; // the action's letter afterwards
    };
    const std::vector<Case> cases{
        {"Stop", "S", saved, "s"},     {"Undo", "  z\t", saved, "z"},
        {"Redo", "ab", oneLetter, ""}, {"Redo", "4", oneLetter, ""},
        {"Redo", "é", oneLetter, ""},  {"Redo", "s", "That key is assigned to another action.", ""},
        {"Stop", "s", saved, "s"},     {"Undo", "", saved, ""},
        {"Redo", " ", saved, ""},
    };
    for (const Case& c : cases) {
        tools().setKey(c.action, c.text);
        EXPECT_EQ(tools().message(), c.message) << c.action << " " << c.text.toStdString();
        const auto found = tools().bindings().find(c.action);
        EXPECT_EQ(found == tools().bindings().end() ? QString() : found->second, c.stored) << c.action;
    }
    // Two empty letters never collide.
    EXPECT_EQ(tools().bindings().at("Undo"), "");
    EXPECT_EQ(tools().bindings().at("Redo"), "");
}

TEST(CustomisationProfile, ValidationMessages) {
    const auto failure = [](const CustomisationProfile& profile) -> std::string {
        try {
            profile.validate();
            return "";
        } catch (const PluginError& error) {
            return error.what();
        }
    };
    CustomisationProfile good;
    good.keys = {{"Stop", "s"}, {"Undo", ""}, {"Redo", ""}};
    EXPECT_EQ(failure(good), "");
    std::map<std::string, std::string> seventeen;
    for (const QString& action : WorkspaceTools::actions())
        seventeen[action.toStdString()] = "";
    EXPECT_EQ(seventeen.size(), 16u);
    seventeen["Extra"] = "";
    struct Case {
        std::function<void(CustomisationProfile&)> change;
        std::string message;
    };
    const std::vector<Case> cases{
        {[](auto& p) { p.version = 2; }, "Invalid workspace profile"},
        {[](auto& p) { p.theme = "Neon"; }, "Invalid workspace profile"},
        {[&](auto& p) { p.keys = seventeen; }, "Invalid workspace profile"},
        {[](auto& p) { p.keys["Dance"] = "d"; }, "Invalid workspace profile"},
        {[](auto& p) { p.keys["Stop"] = "S"; }, "Invalid workspace profile"},
        {[](auto& p) { p.keys["Undo"] = "s"; }, "Duplicate shortcuts in profile"},
    };
    for (const Case& c : cases) {
        CustomisationProfile profile = good;
        c.change(profile);
        EXPECT_EQ(failure(profile), c.message);
    }
    // A valid profile comes back unchanged.
    good.layout.hiddenTabs = std::vector<std::string>{"Metadata"};
    EXPECT_EQ(CustomisationProfile::decode(good.encode()), good);
}

class Profile : public BarFixture {
  protected:
    std::string exported() {
        ScriptedDialogs dialogs;
        DialogsScope scope(dialogs);
        const std::string path = folder.file("Brindlewick-workspace.json");
        dialogs.saveAnswers.push_back(QString::fromStdString(path));
        tools().exportProfile();
        EXPECT_EQ(dialogs.panels.at(0).suggestedName, "Brindlewick-workspace.json");
        return path;
    }
    QString import(const std::string& path) {
        ScriptedDialogs dialogs;
        DialogsScope scope(dialogs);
        dialogs.openAnswers.push_back({QString::fromStdString(path)});
        tools().importProfile();
        return tools().message();
    }
    ScratchFolder folder;
};

TEST_F(Profile, ExportIsSortedPrettyJsonThatOtherToolsRead) {
    tools().setBindings({{"Stop", "s"}, {"Play / pause", "p"}});
    tools().setTheme("Midnight");
    preferences().update([](WorkspaceLayout& l) { l.hiddenTabs = std::vector<std::string>{"Files"}; });
    const std::string path = exported();
    EXPECT_EQ(tools().message(), "Workspace profile exported.");
    const auto sorted = testsupport::runProcess({"jq", "-S", ".", path});
    const auto plain = testsupport::runProcess({"jq", ".", path});
    ASSERT_EQ(sorted.exitCode, 0) << sorted.error;
    EXPECT_EQ(sorted.output, plain.output);
    EXPECT_EQ(testsupport::runProcess({"python3", "-m", "json.tool", path}).exitCode, 0);
    const std::string text = testsupport::readFile(path);
    EXPECT_LT(text.find("\"keys\""), text.find("\"layout\""));
    EXPECT_LT(text.find("\"theme\""), text.find("\"version\""));

    // Importing it elsewhere replaces the whole map.
    tools().setBindings({{"Undo", "u"}});
    tools().setTheme("Slate");
    preferences().setValue(WorkspaceLayout{});
    EXPECT_EQ(import(path), "Workspace profile imported. Audio and saved layouts unchanged.");
    EXPECT_EQ(tools().bindings(), (WorkspaceTools::Bindings{{"Play / pause", "p"}, {"Stop", "s"}}));
    EXPECT_EQ(tools().theme(), "Midnight");
    EXPECT_EQ(layout().hiddenTabs,
              std::optional<std::vector<std::string>>(std::vector<std::string>{"Files"}));
}

TEST_F(Profile, ImportRefusesLargeOrSpecialFilesAndBadProfiles) {
    tools().setBindings({{"Stop", "s"}});
    const std::string path = exported();
    std::string text = testsupport::readFile(path);
    const auto sized = [&](std::size_t size) {
        std::string padded = text;
        padded.insert(padded.size() - 1, size - text.size(), ' ');
        const std::string file = folder.file("sized-" + std::to_string(size) + ".json");
        testsupport::writeFile(file, padded);
        return file;
    };
    tools().setBindings({});
    EXPECT_EQ(import(sized(65536)), "Workspace profile imported. Audio and saved layouts unchanged.");
    tools().setBindings({});
    EXPECT_EQ(import(sized(65537)), "Profile unchanged: Profile exceeds 64 KiB");
    EXPECT_TRUE(tools().bindings().empty());

    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(import(fifo).startsWith("Profile unchanged: ")) << "a FIFO fails at once";
    EXPECT_TRUE(import("/dev/zero").startsWith("Profile unchanged: "));

    struct Case {
        std::string from, to, message;
    };
    for (const Case& c :
         {Case{"\"s\"", "\"S\"", "Invalid workspace profile"},
          Case{"\"Stop\": \"s\"", "\"Stop\": \"s\", \"Undo\": \"s\"", "Duplicate shortcuts in profile"},
          Case{"\"version\": 1", "\"version\": 2", "Invalid workspace profile"},
          // Versions are read at full width and compared exactly: none of these is 1.
          Case{"\"version\": 1", "\"version\": 4294967297", "Invalid workspace profile"},
          Case{"\"version\": 1", "\"version\": -4294967295", "Invalid workspace profile"},
          Case{"\"version\": 1", "\"version\": 18446744073709551617",
               "The profile's members have the wrong type."},
          Case{"\"version\": 1", "\"version\": 9223372036854775809",
               "The profile's members have the wrong type."},
          Case{"\"version\": 1", "\"version\": 1.5", "The profile's members have the wrong type."}}) {
        std::string changed = text;
        ASSERT_NE(changed.find(c.from), std::string::npos) << c.from;
        changed.replace(changed.find(c.from), c.from.size(), c.to);
        const std::string file = folder.file("changed.json");
        testsupport::writeFile(file, changed);
        EXPECT_EQ(import(file), QString::fromStdString("Profile unchanged: " + c.message));
    }
    EXPECT_TRUE(tools().bindings().empty());
}

TEST_F(Workspace, PresentEmbedsUnhidesAndRaisesTheGeneration) {
    EmbeddedToolState& state = EmbeddedToolState::shared();
    preferences().update([](WorkspaceLayout& l) {
        l.libraries = false;
        l.hiddenTabs = std::vector<std::string>{"Spatial", "Spatial", "Files"};
    });
    const int start = state.generation();
    state.present(
        "Channels & Ambisonics", [] { return nullptr; }, 500, 400);
    EXPECT_EQ(tools().tab(), "Spatial");
    EXPECT_EQ(layout().hiddenTabs, (std::vector<std::string>{"Files"}));
    EXPECT_TRUE(layout().libraries);
    EXPECT_EQ(state.generation(), start + 1);
    tools().setTab("Effects");
    state.present(
        "Wave analysis", [] { return nullptr; }, 500, 400);
    state.present(
        "File properties", [] { return nullptr; }, 300, 200);
    ASSERT_NE(state.item("Effects"), nullptr);
    EXPECT_EQ(state.item("Effects")->title, "File properties");
    state.present(
        "File properties", [] { return nullptr; }, 300, 200);
    EXPECT_EQ(state.generation(), start + 4);
    EXPECT_EQ(state.item("Spatial")->title, "Channels & Ambisonics");
    EXPECT_EQ(EmbeddedToolState::names().size(), 24u);
}

TEST_F(Workspace, ApplyWorkspaceView) {
    const auto apply = [&](const std::function<void(WorkspaceLayout&)>& change) {
        WorkspaceLayout l;
        change(l);
        studio->applyWorkspaceView(l, tools());
    };
    // Nothing set changes nothing but a hidden selected tab.
    tools().setTab("Loudness");
    apply([](WorkspaceLayout&) {});
    EXPECT_EQ(tools().tab(), "Loudness");
    apply([](WorkspaceLayout& l) {
        l.toolTab = "Metadata";
        l.hiddenTabs = std::vector<std::string>{"Metadata", "Loudness", "Direct"};
    });
    EXPECT_EQ(tools().tab(), "Effects") << "the first visible tab";
    apply([](WorkspaceLayout& l) {
        l.hiddenTabs =
            std::vector<std::string>(WorkspaceLayout::toolTabs().begin(), WorkspaceLayout::toolTabs().end());
    });
    EXPECT_EQ(tools().tab(), "Direct");

    studio->setMode("Waveform");
    for (const char* mode : {"Peak / RMS", "Bogus", "peak / rms"}) {
        apply([&](WorkspaceLayout& l) { l.waveMode = mode; });
        EXPECT_EQ(studio->mode(), "Peak / RMS") << mode;
    }
    for (const char* theme : {"Graphite", "Neon"}) {
        apply([&](WorkspaceLayout& l) { l.themeName = theme; });
        EXPECT_EQ(tools().theme(), "Graphite") << theme;
    }
    apply([](WorkspaceLayout& l) {
        l.showSidebar = false;
        l.focusWaveform = true;
    });
    EXPECT_FALSE(studio->sidebarVisible());
    EXPECT_TRUE(studio->focusEditor());

    tools().setBindings({{"Stop", "s"}});
    std::map<std::string, std::string> seventeen;
    for (const QString& action : WorkspaceTools::actions())
        seventeen[action.toStdString()] = "";
    seventeen["Extra"] = "";
    for (const auto& keys : {seventeen, std::map<std::string, std::string>{{"Stop", "x"}, {"Undo", "x"}}}) {
        apply([&](WorkspaceLayout& l) { l.customKeys = keys; });
        EXPECT_EQ(tools().bindings(), (WorkspaceTools::Bindings{{"Stop", "s"}}));
    }
    apply([](WorkspaceLayout& l) { l.customKeys = std::map<std::string, std::string>{{"Undo", "u"}}; });
    EXPECT_EQ(tools().bindings(), (WorkspaceTools::Bindings{{"Undo", "u"}}));

    // The same layout again writes nothing to the settings and announces nothing.
    WorkspaceLayout same;
    same.toolTab = "Direct";
    same.themeName = "Graphite";
    same.customKeys = std::map<std::string, std::string>{{"Undo", "u"}};
    studio->applyWorkspaceView(same, tools());
    int announced = 0;
    QObject watcher;
    QObject::connect(&tools(), &WorkspaceTools::tabChanged, &watcher, [&] { ++announced; });
    QObject::connect(&tools(), &WorkspaceTools::themeChanged, &watcher, [&] { ++announced; });
    QObject::connect(&tools(), &WorkspaceTools::bindingsChanged, &watcher, [&] { ++announced; });
    QObject::connect(studio.get(), &Studio::changed, &watcher, [&] { ++announced; });
    studio->applyWorkspaceView(same, tools());
    EXPECT_EQ(announced, 0);
}

} // namespace
