// Studio's command catalogue over real Studio states: availability, texts, ids, and what each run
// that this build offers does to the studio.
#include "main/app/ToolWindows.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/commands/QuickActionModel.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "studio/StudioFixture.hpp"
#include "support/TestSupport.hpp"

#include <QSet>

#include <cmath>
#include <map>

namespace {

using tq::QuickAction;

class CatalogTest : public StudioFixture {
  protected:
    std::vector<QuickAction> catalog() { return studio->quickActionCatalog(); }
    QuickAction command(const QString& id) {
        for (QuickAction& action : catalog())
            if (action.id == id) return action;
        ADD_FAILURE() << "no command " << id.toStdString();
        return {};
    }
    QSet<QString> availableIds() {
        QSet<QString> ids;
        for (const QuickAction& action : catalog())
            if (action.available) ids.insert(action.id);
        return ids;
    }
    static std::vector<QuickAction> effects(const std::vector<QuickAction>& list) {
        std::vector<QuickAction> found;
        for (const QuickAction& action : list)
            if (action.id.startsWith("effect-")) found.push_back(action);
        return found;
    }
    void settle() {
        ASSERT_TRUE(tq::awaitIdle(*studio, std::chrono::seconds(10), std::chrono::milliseconds(5)));
    }
    // A two-channel second of a 1 kHz clip: channel 0 a ramp, channel 1 constant 0.25.
    static tq::AudioClip ramp() {
        std::vector<tq::Samples> channels(2, tq::Samples(1000));
        for (size_t i = 0; i < 1000; ++i) {
            channels[0][i] = float(i) / 1000.0f;
            channels[1][i] = 0.25f;
        }
        return tq::AudioClip::fromSamples(std::move(channels), 1000);
    }
    void fillRack(size_t count) {
        studio->setRack(std::vector<tq::RackEffect>(count, tq::RackEffect(tq::EffectKind::delay)));
    }
};

const QStringList editableCommands{"curve-in", "curve-out", "apply-curve", "crop",    "repeat", "fadeIn",
                                   "fadeOut",  "gainUp",    "gainDown",    "silence", "reverse"};

TEST_F(CatalogTest, ListsFixedEffectAndFileCommandsWithUniqueIds) {
    open(ramp(), "take.wav");
    open(ramp(), "take.wav");
    const auto list = catalog();
    ASSERT_EQ(list.size(), 58u + 2u);
    QSet<QString> ids;
    for (const QuickAction& action : list)
        ids.insert(action.id);
    EXPECT_EQ(size_t(ids.size()), list.size());

    // Hints speak of this platform's keys.
    EXPECT_EQ(command("open").hint, "Ctrl+O");
    EXPECT_EQ(command("batch-export").hint, "Shift+Ctrl+E");
    EXPECT_EQ(command("cutPreview").hint, QString::fromUtf8("Ctrl+Alt+P · hear the join without editing"));
    EXPECT_EQ(command("curve-in").hint, "Drag points; Alt-drag curvature");
    for (const QuickAction& action : list)
        EXPECT_FALSE(action.hint.contains(QChar(0x2318)) || action.hint.contains(QChar(0x2325)) ||
                     action.hint.contains(QChar(0x21E7)) || action.hint.contains("Option"))
            << action.id.toStdString();

    const auto added = effects(list);
    ASSERT_EQ(added.size(), 20u);
    EXPECT_EQ(added.front().id, QString::fromUtf8("effect-VST3 plug-in…"));
    for (size_t i = 0; i < added.size(); ++i) {
        const tq::EffectKind kind = tq::EffectKind::allCases()[i];
        const QString name = QString::fromUtf8(kind.rawValue().data(), qsizetype(kind.rawValue().size()));
        EXPECT_EQ(added[i].id, "effect-" + name);
        // The stored name stays in the id; the plug-in kind hosted as LV2 is offered as such.
        EXPECT_EQ(added[i].title,
                  "Add " + (kind == tq::EffectKind::audioUnit ? QString::fromUtf8("LV2 plug-in…") : name));
        EXPECT_FALSE(added[i].title.contains("Audio Unit")) << added[i].title.toStdString();
        EXPECT_FALSE(added[i].hint.contains("Audio Unit")) << added[i].hint.toStdString();
        EXPECT_EQ(added[i].category, "Rack");
    }

    // Two documents of one name: one title, two ids, each switching to its own tab.
    const QuickAction first = list[58], second = list[59];
    EXPECT_EQ(first.title, "take.wav");
    EXPECT_EQ(second.title, "take.wav");
    EXPECT_EQ(first.category, "Open files");
    EXPECT_EQ(first.id, "file-" + QString::fromStdString(studio->sessions()[0].id.text()));
    EXPECT_NE(first.id, second.id);
    first();
    EXPECT_EQ(studio->current(), 0);
    second();
    EXPECT_EQ(studio->current(), 1);
}

TEST_F(CatalogTest, AvailabilityFollowsTheStudioState) {
    struct Case {
        const char* state;
        std::function<void()> setUp;
        QStringList available;
        QStringList unavailable;
    };
    const std::vector<Case> cases{
        {"single channel selected",
         [this] {
             open(ramp());
             studio->setSelection(tq::TimeRange{0.1, 0.5});
             studio->setSelectedChannel(0);
         },
         {"remember", "fit", "silence", "export", "in"},
         {"cutPreview", "crop"}},
        {"rack preview on",
         [this] {
             open(ramp());
             studio->setSelection(tq::TimeRange{0.1, 0.5});
             studio->setPreviewClip(ramp());
             studio->setPreviewEnabled(true);
         },
         {"save-session", "copyNew", "cutPreview", "fitAll"},
         QStringList{"export", "in", "out"} + editableCommands},
        {"A/B compare on",
         [this] {
             open(ramp());
             studio->setSelection(tq::TimeRange{0.1, 0.5});
             studio->setCompare(true);
         },
         {"export", "in", "out", "cutPreview"},
         editableCommands},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TearDown();
        SetUp();
        c.setUp();
        const QSet<QString> available = availableIds();
        for (const QString& id : c.available)
            EXPECT_TRUE(available.contains(id)) << id.toStdString();
        for (const QString& id : c.unavailable)
            EXPECT_FALSE(available.contains(id)) << id.toStdString();
    }
}

TEST_F(CatalogTest, WithoutDocumentsOnlyTheDocumentFreeCommandsAreAvailable) {
    const auto list = catalog();
    EXPECT_EQ(list.size(), 58u);
    EXPECT_EQ(availableIds(),
              (QSet<QString>{"open-session", "devices", "open", "batch-export", "metadata", "focus"}));
    for (const QuickAction& action : effects(list))
        EXPECT_FALSE(action.available);
}

TEST_F(CatalogTest, NothingIsAvailableWhileBusy) {
    open(ramp());
    studio->setSelection(tq::TimeRange{0.1, 0.5});
    studio->setBusy(true);
    EXPECT_TRUE(availableIds().isEmpty());
}

TEST_F(CatalogTest, RepeatNamesTheLastProcess) {
    open(ramp());
    QuickAction repeat = command("repeat");
    EXPECT_EQ(repeat.title, "Repeat: no process yet");
    EXPECT_FALSE(repeat.available);
    repeat(); // nothing to repeat: nothing happens
    EXPECT_FALSE(studio->busy());

    command("gainUp")();
    settle();
    const float raised = std::pow(10.0f, 1.0f / 20.0f);
    EXPECT_NEAR(studio->active().clip.channel(1)[10], 0.25f * raised, 1e-6);
    repeat = command("repeat");
    ASSERT_TRUE(studio->lastProcess());
    EXPECT_EQ(repeat.title, "Repeat: " + studio->lastProcess()->title());
    EXPECT_TRUE(repeat.title.contains("Gain"));
    EXPECT_TRUE(repeat.available);
    repeat();
    settle();
    EXPECT_NEAR(studio->active().clip.channel(1)[10], 0.25f * raised * raised, 1e-6);
}

TEST_F(CatalogTest, EffectCommandsNeedRoomInTheRack) {
    open(ramp());
    fillRack(11);
    for (const QuickAction& action : effects(catalog()))
        EXPECT_TRUE(action.available) << action.id.toStdString();
    fillRack(12);
    for (const QuickAction& action : effects(catalog()))
        EXPECT_FALSE(action.available) << action.id.toStdString();
}

TEST_F(CatalogTest, AddingAnEffectOpensItInTheInspector) {
    open(ramp());
    fillRack(2);
    studio->setPreviewClip(ramp());
    studio->setFocusEditor(true);
    studio->setInspectorTab("Rack");
    command(QString::fromUtf8("effect-Chorus"))();

    ASSERT_EQ(studio->rack().size(), 3u);
    const tq::RackEffect& added = studio->rack().back();
    EXPECT_EQ(added.kind, tq::EffectKind::chorus);
    EXPECT_TRUE(added.enabled);
    EXPECT_TRUE(added.values.empty());
    EXPECT_FALSE(added.vst3 || added.plugin);
    EXPECT_NE(added.id, studio->rack().front().id);
    EXPECT_FALSE(studio->previewClip());
    EXPECT_EQ(studio->rackName(), "Custom rack");
    EXPECT_EQ(studio->expandedEffect(), added.id);
    EXPECT_EQ(studio->inspectorTab(), "Effects");
    EXPECT_FALSE(studio->focusEditor());
}

TEST_F(CatalogTest, AStaleEffectCommandChecksAgainBeforeAdding) {
    open(ramp());
    fillRack(11);
    const QuickAction delay = command("effect-Delay");
    ASSERT_TRUE(delay.available);

    fillRack(12);
    delay();
    EXPECT_EQ(studio->rack().size(), 12u);

    fillRack(11);
    studio->setBusy(true);
    delay();
    EXPECT_EQ(studio->rack().size(), 11u);
    studio->setBusy(false);

    studio->setCompare(true);
    delay();
    EXPECT_EQ(studio->rack().size(), 11u);
    studio->setCompare(false);

    studio->setSessions({});
    studio->setCurrent(-1);
    delay();
    EXPECT_EQ(studio->rack().size(), 11u);
}

TEST_F(CatalogTest, FileCommandOfAClosedDocumentOrGoneStudioDoesNothing) {
    open(ramp(), "one.wav");
    open(ramp(), "two.wav");
    const QuickAction first = catalog()[58];
    studio->setSessions({studio->sessions()[1]});
    studio->setCurrent(0);
    first();
    EXPECT_EQ(studio->current(), 0);
    EXPECT_EQ(studio->active().name, "two.wav");

    const QuickAction focus = command("focus");
    studio.reset();
    focus(); // the studio is gone: nothing to do, nothing to crash
    first();
}

TEST_F(CatalogTest, RunsReachTheirOperations) {
    tq::testsupport::ScratchFolder folder;
    const std::string wav = folder.file("opened.wav");
    ramp().writeWav(wav, true);
    tq::ScriptedDialogs dialogs;
    tq::DialogsScope scope(dialogs);

    struct Case {
        const char* id;
        std::function<void()> before;
        std::function<void()> check;
    };
    const std::vector<Case> cases{
        {"focus", [this] { studio->setFocusEditor(true); }, [this] { EXPECT_FALSE(studio->focusEditor()); }},
        {"fitAll",
         [this] {
             studio->setViewport(tq::TimeRange{0.2, 0.4});
         },
         [this] {
             EXPECT_EQ(studio->viewport().lower, 0);
             EXPECT_EQ(studio->viewport().upper, 1);
         }},
        {"fit",
         [this] {
             studio->setSelection(tq::TimeRange{0.25, 0.5});
         },
         [this] { EXPECT_LT(studio->viewport().upper - studio->viewport().lower, 1.0); }},
        {"in", [this] { studio->setPlayhead(0.5); },
         [this] {
             ASSERT_TRUE(studio->selection());
             EXPECT_DOUBLE_EQ(studio->selection()->lower, 0.5);
         }},
        {"out", [this] { studio->setPlayhead(0.5); },
         [this] {
             ASSERT_TRUE(studio->selection());
             EXPECT_DOUBLE_EQ(studio->selection()->upper, 0.5);
         }},
        {"remember",
         [this] {
             studio->setSelection(tq::TimeRange{0.25, 0.5});
         },
         [this] { EXPECT_TRUE(studio->canRecallSelection()); }},
        {"recall",
         [this] {
             studio->setSelection(tq::TimeRange{0.25, 0.5});
             studio->bookmarkSelection();
             studio->setSelection(std::nullopt);
         },
         [this] { EXPECT_EQ(studio->selection()->upper, 0.5); }},
        {"crop",
         [this] {
             studio->setSelection(tq::TimeRange{0.25, 0.5});
         },
         [this] { EXPECT_EQ(studio->active().clip.frames(), 250u); }},
        {"copyNew",
         [this] {
             studio->setSelection(tq::TimeRange{0.25, 0.5});
         },
         [this] {
             ASSERT_EQ(studio->sessions().size(), 2u);
             EXPECT_EQ(studio->active().clip.frames(), 250u);
         }},
        {"reverse", {}, [this] { EXPECT_FLOAT_EQ(studio->active().clip.channel(0)[0], 0.999f); }},
        {"silence",
         [this] {
             studio->setSelection(tq::TimeRange{0.5, 1.0});
         },
         [this] {
             EXPECT_EQ(studio->active().clip.channel(1)[700], 0.0f);
             EXPECT_EQ(studio->active().clip.channel(1)[100], 0.25f);
         }},
        {"gainDown",
         {},
         [this] {
             EXPECT_NEAR(studio->active().clip.channel(1)[0], 0.25f * std::pow(10.0f, -1.0f / 20.0f), 1e-6);
         }},
        {"fadeIn",
         [this] {
             studio->setSelection(tq::TimeRange{0.0, 0.5});
         },
         [this] { EXPECT_EQ(studio->active().clip.channel(1)[0], 0.0f); }},
        {"fadeOut",
         [this] {
             studio->setSelection(tq::TimeRange{0.5, 1.0});
         },
         [this] { EXPECT_NEAR(studio->active().clip.channel(1)[999], 0.0f, 1e-3); }},
        {"curve-in", {}, [this] { EXPECT_FALSE(studio->envelopePoints().empty()); }},
        {"previewRack", [this] { fillRack(1); }, [this] { EXPECT_TRUE(studio->previewClip()); }},
        {"restoreRack", [this] { studio->setLastAppliedRack({tq::RackEffect(tq::EffectKind::chorus)}); },
         [this] {
             ASSERT_EQ(studio->rack().size(), 1u);
             EXPECT_EQ(studio->rack()[0].kind, tq::EffectKind::chorus);
         }},
        {"normalise",
         [] {
             tq::WorkspaceTools::shared().setTab("Edit");
             tq::WorkspacePreferences::shared().update(
                 [](tq::WorkspaceLayout& layout) { layout.libraries = false; });
         },
         [] {
             EXPECT_EQ(tq::WorkspaceTools::shared().tab(), "Loudness");
             EXPECT_TRUE(tq::WorkspacePreferences::shared().value().libraries);
         }},
        {"open", [&] { dialogs.openAnswers.push_back({QString::fromStdString(wav)}); },
         [this] {
             ASSERT_EQ(studio->sessions().size(), 2u);
             EXPECT_EQ(studio->active().name, "opened.wav");
         }},
        {"devices",
         {},
         [] { EXPECT_TRUE(tq::ToolWindows::shared().windows().count("Audio devices & recording")); }},
        // The full analysis, inside the dock.
        {"analysis",
         {},
         [] {
             const tq::EmbeddedToolState::Item* item = nullptr;
             for (const auto& [tab, shown] : tq::EmbeddedToolState::shared().items())
                 if (shown.title == "Wave analysis") item = &shown;
             ASSERT_TRUE(item);
             QWidget* view = item->view();
             ASSERT_TRUE(view);
             EXPECT_TRUE(tq::carriesCompactTool(view));
             EXPECT_FALSE(tq::compactTool(view));
             delete view;
             tq::EmbeddedToolState::shared().clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TearDown();
        SetUp();
        open(ramp());
        if (c.before) c.before();
        const QuickAction action = command(c.id);
        EXPECT_TRUE(action.available);
        ASSERT_TRUE(action.run);
        action();
        settle();
        c.check();
    }
}

} // namespace

namespace {

TEST_F(CatalogTest, ShowingQuickActionsClearsTheSearch) {
    tq::QuickActionModel& model = studio->quickActions();
    model.setQuery("gain");
    model.setSelected(3);
    studio->showQuickActions();
    EXPECT_EQ(model.query(), "");
    EXPECT_EQ(model.selected(), 0);
    EXPECT_EQ(tq::WorkspaceTools::shared().tab(), "Commands");
}

} // namespace
