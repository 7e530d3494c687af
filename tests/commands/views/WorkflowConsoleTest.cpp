// The workflow consoles in the dock: the columns of each section, the button colours, what each
// button does to a real Studio, and the row that scrolls sideways.
#include "tests/commands/views/CommandViewsFixture.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/commands/views/CommandButtons.hpp"
#include "main/commands/views/CommandTabs.hpp"
#include "main/commands/views/WorkflowConsole.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedPicker.hpp"

#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace tq::commandstest;

// Scrolls the button into view and presses it as the pointer does.
void press(tq::WorkflowConsole* console, const QString& title) {
    ASSERT_TRUE(console);
    tq::TaskButton* button = console->button(title);
    ASSERT_TRUE(button) << title.toStdString();
    console->scrollArea()->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
    click(button);
}

TEST(WorkflowConsoleColumns, SectionChoosesTheColumns) {
    struct Row {
        const char* section;
        QStringList headings;
    };
    const QStringList files{"FILES & DELIVERY", "CAPTURE & WORKSPACE"};
    for (const Row& row :
         std::vector<Row>{{"Edit", {"SELECTION & EDITS", "INTERACTIVE FADES", "VIEW & HISTORY"}},
                          {"Repair", {"RESTORE", "INSPECT"}},
                          {"Timing", {"TEMPO & LOOPS", "NAVIGATE"}},
                          {"Files", files},
                          {"", files},
                          {"edit", files}}) {
        SCOPED_TRACE(row.section);
        QStringList headings;
        for (const auto& column : tq::WorkflowConsole::columns(QString::fromLatin1(row.section)))
            headings << column.heading;
        EXPECT_EQ(headings, row.headings);
    }
    EXPECT_EQ(tq::WorkflowConsole::rowWidth(3), 948);
    EXPECT_EQ(tq::WorkflowConsole::rowWidth(2), 634);
}

class ConsoleTab : public ::testing::Test {
  protected:
    void SetUp() override {
        studio->timer()->stop();
        tq::registerCommandTabs();
        tq::EmbeddedToolState::shared().clear();
        tq::WorkspaceTools::shared().setTab(QStringLiteral("Edit"));
        dock = std::make_unique<tq::DynamicWorkspaceDock>(*studio);
        dock->resize(700, 420);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
    }
    void TearDown() override {
        tq::EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        dock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        studio.reset();
    }
    tq::WorkflowConsole* console(const QString& tab) {
        tq::EmbeddedToolState::shared().remove(tab);
        tq::WorkspaceTools::shared().setTab(tab);
        QCoreApplication::processEvents();
        return qobject_cast<tq::WorkflowConsole*>(dock->content());
    }
    void open(double seconds = 2.0) {
        tq::Session session;
        session.name = QStringLiteral("take.wav");
        const auto frames = int64_t(seconds * 48000);
        const tq::AudioClip audio =
            tq::AudioClip::fromSamples({std::vector<float>(std::size_t(frames), 0.25f)}, 48000);
        session.original = audio;
        session.clip = audio;
        studio->setSessions({session});
        ASSERT_TRUE(studio->choose(0, true));
    }

    std::unique_ptr<tq::Studio> studio = std::make_unique<tq::Studio>();
    std::unique_ptr<tq::DynamicWorkspaceDock> dock;
};

TEST_F(ConsoleTab, ColoursFollowTheTitle) {
    tq::WorkflowConsole* edit = console(QStringLiteral("Edit"));
    ASSERT_TRUE(edit);
    struct Row {
        const char* title;
        int dominant; // 0 red, 1 green, 2 blue
        int weakest;
    };
    for (const Row& row : std::vector<Row>{{"Apply curve", 1, 0}, {"Undo", 0, 2}, {"Redo", 2, 0}}) {
        SCOPED_TRACE(row.title);
        tq::TaskButton* button = edit->button(QString::fromLatin1(row.title));
        ASSERT_TRUE(button);
        const QImage image = button->grab().toImage();
        // The outline at the top edge, away from the corners.
        const QColor edge = image.pixelColor(image.width() / 2, 0);
        const int channels[3] = {edge.red(), edge.green(), edge.blue()};
        for (int c = 0; c < 3; ++c) {
            if (c != row.dominant) {
                EXPECT_GT(channels[row.dominant], channels[c]) << edge.name().toStdString();
            }
            if (c != row.weakest) {
                EXPECT_LT(channels[row.weakest], channels[c]) << edge.name().toStdString();
            }
        }
    }
    for (tq::TaskButton* button : edit->buttons()) {
        const QString title = button->text();
        if (title == "Apply curve" || title == "Undo" || title == "Redo") continue;
        EXPECT_EQ(button->color(), tq::WorkbenchPalette::edit()) << title.toStdString();
        EXPECT_TRUE(button->isEnabled()) << title.toStdString();
    }
}

TEST_F(ConsoleTab, ToolsOpenInTheConsolesOwnTabAtTheirSizes) {
    struct Row {
        const char* tab;
        const char* button;
        const char* tool;
        double width, height;
    };
    for (const Row& row :
         std::vector<Row>{{"Edit", "Precision selection", "Precision editing", 610, 480},
                          {"Edit", "Markers & notes", "Markers & Notes", 720, 620},
                          {"Repair", "Detailed file analysis", "Wave analysis", 960, 820},
                          {"Files", "Layout settings", "Workspace customisation", 610, 560},
                          {"Files", "Styles & shortcuts", "Appearance & shortcuts", 590, 650}}) {
        SCOPED_TRACE(row.button);
        tq::WorkflowConsole* shown = console(QString::fromLatin1(row.tab));
        ASSERT_TRUE(shown);
        press(shown, QString::fromUtf8(row.button));
        const tq::EmbeddedToolState::Item* item =
            tq::EmbeddedToolState::shared().item(QString::fromLatin1(row.tab));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title, QString::fromUtf8(row.tool));
        EXPECT_EQ(item->width, row.width);
        EXPECT_EQ(item->height, row.height);
        EXPECT_EQ(tq::WorkspaceTools::shared().tab(), QString::fromLatin1(row.tab));
        // The embedded tool wins over the console.
        QCoreApplication::processEvents();
        EXPECT_FALSE(qobject_cast<tq::WorkflowConsole*>(dock->content()));
        EXPECT_FALSE(tq::ToolWindows::shared().window(QString::fromUtf8(row.tool)));
    }
}

TEST_F(ConsoleTab, DockSwitchesChangeTheTabOnly) {
    for (const auto& [tab, button, target] :
         std::vector<std::tuple<QString, QString, QString>>{{"Repair", "Normalise & gain", "Loudness"},
                                                            {"Repair", "Spectrum", "Spectrum"},
                                                            {"Files", "Metadata workspace", "Metadata"},
                                                            {"Files", "Find any command", "Commands"}}) {
        SCOPED_TRACE(button.toStdString());
        tq::WorkflowConsole* shown = console(tab);
        ASSERT_TRUE(shown);
        const tq::WorkspaceLayout layout = tq::WorkspacePreferences::shared().value();
        const std::size_t tools = tq::EmbeddedToolState::shared().items().size();
        press(shown, button);
        EXPECT_EQ(tq::WorkspaceTools::shared().tab(), target);
        EXPECT_EQ(tq::EmbeddedToolState::shared().items().size(), tools);
        EXPECT_EQ(tq::WorkspacePreferences::shared().value().libraries, layout.libraries);
        EXPECT_EQ(tq::WorkspacePreferences::shared().value().visibleTabs(), layout.visibleTabs());
    }
}

TEST_F(ConsoleTab, ButtonsRunTheirOperations) {
    // Without a document: "Fit whole file" still sets the viewport, "Copy to new file" does nothing.
    tq::WorkflowConsole* edit = console(QStringLiteral("Edit"));
    studio->setViewport(tq::TimeRange{0.3, 0.6});
    press(edit, (QStringLiteral("Fit whole file")));
    EXPECT_EQ(studio->viewport().lower, 0);
    EXPECT_EQ(studio->viewport().upper, 1);
    press(edit, (QStringLiteral("Copy to new file")));
    EXPECT_TRUE(studio->sessions().empty());

    open(2.0);
    edit = console(QStringLiteral("Edit"));
    // The switches and the picker write the studio and follow it.
    edit->scrollArea()->ensureWidgetVisible(edit->showCurveSwitch());
    QCoreApplication::processEvents();
    click(edit->showCurveSwitch());
    EXPECT_TRUE(studio->showEnvelope());
    const bool smooth = studio->envelopeSmooth();
    click(edit->smoothSwitch());
    EXPECT_EQ(studio->envelopeSmooth(), !smooth);
    studio->setShowEnvelope(false);
    EXPECT_FALSE(edit->showCurveSwitch()->isChecked());
    studio->setMode(QStringLiteral("Rectified"));
    EXPECT_EQ(edit->wavePicker()->current(), -1);
    edit->scrollArea()->ensureWidgetVisible(edit->wavePicker());
    QCoreApplication::processEvents();
    click(edit->wavePicker(), edit->wavePicker()->segmentRect(1).center().toPoint());
    EXPECT_EQ(studio->mode(), "Hybrid");
    EXPECT_EQ(edit->wavePicker()->current(), 1);

    // Crop, undo and redo.
    studio->setSelection(tq::TimeRange{0.5, 1.0});
    press(edit, (QStringLiteral("Crop selection")));
    EXPECT_NEAR(studio->duration(), 0.5, 1e-3);
    press(edit, (QStringLiteral("Undo")));
    EXPECT_NEAR(studio->duration(), 2.0, 1e-3);
    press(edit, (QStringLiteral("Redo")));
    EXPECT_NEAR(studio->duration(), 0.5, 1e-3);
    press(edit, (QStringLiteral("Undo")));

    // Selection start and end, with and without a selection.
    tq::WorkflowConsole* timing = console(QStringLiteral("Timing"));
    studio->setSelection(tq::TimeRange{0.5, 1.25});
    press(timing, (QStringLiteral("Selection end")));
    EXPECT_NEAR(studio->playhead(), 1.25, 1e-6);
    press(timing, (QStringLiteral("Selection start")));
    EXPECT_NEAR(studio->playhead(), 0.5, 1e-6);
    studio->setSelection(std::nullopt);
    press(timing, (QStringLiteral("Selection end")));
    EXPECT_NEAR(studio->playhead(), 2.0, 1e-3);
    press(timing, (QStringLiteral("Selection start")));
    EXPECT_NEAR(studio->playhead(), 0.0, 1e-6);
    // Markers.
    const std::size_t markers = studio->markers().size();
    press(timing, (QStringLiteral("Add marker")));
    EXPECT_EQ(studio->markers().size(), markers + 1);

    // Tools that the studio shows in the dock itself.
    tq::installComparisonBenchView();
    for (const auto& [tab, button, tool] : std::vector<std::tuple<QString, QString, QString>>{
             {"Timing", "Tempo, pitch & musical grid", "Tempo, pitch & timing"},
             {"Timing", "Loop builder", "Loop Builder"},
             {"Repair", "Compare chains", "Compare Bench"},
             {"Repair", "Repair & mastering", "Restoration & Mastering"},
             {"Repair", "Audio laboratory", "Audio laboratory"},
             {"Files", "Record / audio devices", "Audio devices & recording"}}) {
        SCOPED_TRACE(button.toStdString());
        press(console(tab), button);
        const tq::EmbeddedToolState::Item* item = tq::EmbeddedToolState::shared().item(tab);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title, tool);
    }
}

// Every command of the catalogue runs something, with a document open and without one.
TEST_F(ConsoleTab, EveryCatalogueCommandHasARun) {
    for (bool withFile : {false, true}) {
        if (withFile) open(1.0);
        for (const tq::QuickAction& action : studio->quickActionCatalog())
            EXPECT_TRUE(bool(action.run)) << action.id.toStdString();
    }
}

// "Stereo" shows the spectrum workspace too.
TEST_F(ConsoleTab, StereoShowsTheSpectrumWorkspace) {
    tq::WorkspaceTools::shared().setTab(QStringLiteral("Stereo"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->content()->inherits("tq::SpectrumWorkspace"));
}

TEST_F(ConsoleTab, RowsScrollSideways) {
    for (const auto& [tab, width] : std::vector<std::pair<QString, int>>{{"Edit", 948}, {"Timing", 634}}) {
        SCOPED_TRACE(tab.toStdString());
        tq::WorkflowConsole* shown = console(tab);
        ASSERT_TRUE(shown);
        dock->resize(500, 420);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown->scrollArea()->widget()->minimumSizeHint().width(), width);
        QScrollBar* bar = shown->scrollArea()->horizontalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        for (tq::TaskButton* button : shown->buttons())
            EXPECT_EQ(button->width(), tq::WorkflowConsole::columnWidth);
    }
}

TEST_F(ConsoleTab, Renders) {
    dock->resize(1100, 330);
    for (const char* tab : {"Edit", "Repair", "Timing", "Files"}) {
        tq::WorkflowConsole* shown = console(QString::fromLatin1(tab));
        ASSERT_TRUE(shown);
        QCoreApplication::processEvents();
        review(*dock, QStringLiteral("console-%1").arg(QString::fromLatin1(tab).toLower()));
    }
    // Every tab at the dock's smallest height for it.
    for (const auto& [tab, height] : std::vector<std::pair<QString, int>>{{"Edit", 280},
                                                                          {"Repair", 220},
                                                                          {"Timing", 250},
                                                                          {"Files", 240},
                                                                          {"Commands", 220},
                                                                          {"Spectrum", 220}}) {
        dock->resize(1100, height);
        tq::WorkspaceTools::shared().setTab(tab);
        QCoreApplication::processEvents();
        review(*dock, QStringLiteral("dock-smallest-%1").arg(tab.toLower()));
    }
}

} // namespace
