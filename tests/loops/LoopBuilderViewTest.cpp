// The loop builder's panel on the offscreen platform: the real panel in the real dock (and its
// Expand window) over a real Studio that loaded a generated WAV. Openers, initial values, the
// controls' writes, drags on the editors, the working state of both layouts, the status line, the
// lifecycle of panels that share one state, settings undo in the Expand window, the audition on
// the JACK server of the test run (captured by a client of ours), and the two layouts rendered to
// review/ with sampled colours.
#include "main/app/ToolWindows.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/app/views/TransportBar.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/views/LoopBoundaryEditor.hpp"
#include "main/loops/views/LoopBuilderPanel.hpp"
#include "main/loops/views/LoopCrossfadeEditor.hpp"
#include "main/loops/views/LoopEditorGeometry.hpp"
#include "main/loops/views/LoopSeamView.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <jack/jack.h>

#include <cmath>

namespace tq {
namespace {

using test::waitUntil;

const std::string ourClient = "tq-loopview-" + std::to_string(getpid());

template <class T = QWidget> T* named(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

class LoopBuilderView : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        WorkspaceTools::shared().setTab(QStringLiteral("Files"));
        dock = std::make_unique<DynamicWorkspaceDock>(*studio);
        dock->resize(1000, 260);
        dock->show();
    }
    void TearDown() override {
        EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        delete ToolWindows::shared().window(QString::fromLatin1(LoopBuilderPanel::toolTitle));
        dock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StudioFixture::TearDown();
    }

    // A stereo 220 Hz / 330 Hz phrase of `frames` at 48 kHz, written as a WAV and loaded.
    void load(std::int64_t frames = 96000, const std::string& name = "phrase.wav") {
        const AudioClip clip = AudioClip::fromSamples(
            {test::sine(220, 48000, frames, 0.5), test::sine(330, 48000, frames, 0.25)}, 48000);
        const std::string path = folder.file(name);
        clip.writeWav(path, true);
        studio->load({QUrl::fromLocalFile(QString::fromStdString(path))});
        ASSERT_TRUE(waitUntil([&] { return studio->hasFile() && !studio->busy(); }));
    }
    LoopBuilderPanel* docked() const {
        auto* frame = qobject_cast<EmbeddedToolPanel*>(dock->content());
        return frame ? qobject_cast<LoopBuilderPanel*>(frame->body()) : nullptr;
    }
    // Opens the loop builder and gives the dock's panel.
    LoopBuilderPanel* open() {
        studio->showLoopBuilder();
        QCoreApplication::processEvents();
        return docked();
    }
    // The Expand window's panel.
    LoopBuilderPanel* expand() {
        auto* frame = qobject_cast<EmbeddedToolPanel*>(dock->content());
        QWidget* window = frame->expand();
        window->resize(1000, 850);
        QCoreApplication::processEvents();
        return window->findChild<LoopBuilderPanel*>();
    }
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    static void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A press and a drag to `x` inside `widget`, in `editor`'s coordinates.
    static void drag(QWidget* widget, QWidget* editor, double x) {
        const QPoint press = widget->rect().center();
        QTest::mousePress(widget, Qt::LeftButton, {}, press);
        const QPoint to =
            widget->mapFrom(editor, QPoint(int(std::lround(x)), widget->mapTo(editor, press).y()));
        QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<DynamicWorkspaceDock> dock;
};

TEST_F(LoopBuilderView, OpensOnlyWithAFileAndWhileIdle) {
    studio->showLoopBuilder();
    EXPECT_TRUE(EmbeddedToolState::shared().items().empty());
    load();
    studio->setBusy(true);
    studio->showLoopBuilder();
    EXPECT_TRUE(EmbeddedToolState::shared().items().empty());
    studio->setBusy(false);
    LoopBuilderPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->compact());
    EXPECT_EQ(EmbeddedToolState::shared().item("Files")->title, "Loop Builder");
    EXPECT_EQ(EmbeddedToolState::shared().item("Files")->width, 1000);
    EXPECT_EQ(EmbeddedToolState::shared().item("Files")->height, 850);
    EXPECT_EQ(ToolWindows::shared().settingsHistory("Loop Builder"), &panel->state().settingsHistory());
    // The dock's header carries the tool's settings undo.
    auto* frame = qobject_cast<EmbeddedToolPanel*>(dock->content());
    EXPECT_NE(named<QPushButton>(frame, "Undo"), nullptr);
}

TEST_F(LoopBuilderView, OneSelectedChannelGivesAMonoSourceWithoutSpatialFormat) {
    load();
    auto sessions = studio->sessions();
    sessions[std::size_t(studio->current())].spatialFormat = SpatialFormat::sn3d;
    studio->setSessions(sessions);
    studio->setSelection(TimeRange{0.5, 1.5});
    LoopBuilderPanel* whole = open();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->state().source().channelCount(), 2u);
    EXPECT_EQ(whole->state().source().frames(), 48000);
    EXPECT_EQ(whole->state().spatial(), SpatialFormat::sn3d);
    EXPECT_EQ(whole->state().name(), "phrase");
    studio->setSelectedChannel(1);
    LoopBuilderPanel* one = open();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->state().source().channelCount(), 1u);
    EXPECT_EQ(one->state().spatial(), std::nullopt);
}

TEST_F(LoopBuilderView, ShowsTheInitialValuesAndResetWritesTheBoundariesOnly) {
    load();
    open();
    LoopBuilderPanel* panel = expand();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->compact());
    EXPECT_NE(named<QLabel>(panel, "2 ch · 48000 Hz"), nullptr);
    EXPECT_NE(named<QLabel>(panel, "LOOP BUILDER"), nullptr);
    const std::pair<const char*, const char*> initial[] = {{"Start", "0.000000"},   {"End", "2.000000"},
                                                           {"Search range", "100"}, {"Crossfade ms", "20.0"},
                                                           {"Beats", "4.00"},       {"BPM", "120.00"}};
    for (auto [name, shown] : initial) {
        QLineEdit* field = named<QLineEdit>(panel, name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->text(), shown) << name;
    }
    EXPECT_EQ(named<QComboBox>(panel, "Shape")->currentIndex(), 0);
    EXPECT_TRUE(named<QCheckBox>(panel, "Remove DC offset")->isChecked());
    EXPECT_TRUE(named<QCheckBox>(panel, "Prevent clipping from the crossfade")->isChecked());
    EXPECT_FALSE(named<QCheckBox>(panel, "Fit to beats")->isChecked());

    LoopBuilderState& s = panel->state();
    type(named<QLineEdit>(panel, "Start"), "0.5");
    type(named<QLineEdit>(panel, "End"), "1.25");
    type(named<QLineEdit>(panel, "Crossfade ms"), "35");
    named<QComboBox>(panel, "Shape")->setCurrentIndex(1);
    emit named<QComboBox>(panel, "Shape")->activated(1);
    click(named<QCheckBox>(panel, "Fit to beats"));
    type(named<QLineEdit>(panel, "Beats"), "8");
    EXPECT_EQ(s.recipe().start, 0.5);
    EXPECT_EQ(s.recipe().end, 1.25);
    EXPECT_EQ(named<QLineEdit>(panel, "Start")->text(), "0.500000");

    int writes = 0;
    QObject::connect(&s, &LoopBuilderState::recipeChanged, [&] { ++writes; });
    click(named<QPushButton>(panel, "Reset"));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(named<QLineEdit>(panel, "Start")->text(), "0.000000");
    EXPECT_EQ(named<QLineEdit>(panel, "End")->text(), "2.000000");
    EXPECT_EQ(s.recipe().crossfadeMS, 35);
    EXPECT_TRUE(s.recipe().equalPower);
    EXPECT_TRUE(s.recipe().fitBeats);
    EXPECT_EQ(s.recipe().beats, 8);
    // The dock's panel shows the same state.
    EXPECT_EQ(named<QLineEdit>(docked(), "Crossfade ms")->text(), "35.0");
}

TEST_F(LoopBuilderView, FieldsKeepWhatIsTypedAndTheChecksAnswer) {
    load();
    open();
    LoopBuilderPanel* panel = expand();
    LoopBuilderState& s = panel->state();
    QLineEdit* search = named<QLineEdit>(panel, "Search range");
    type(search, "3000");
    EXPECT_EQ(s.searchMS(), 3000);
    const QString typed = QLocale().toString(3000.0, 'f', 0);
    EXPECT_EQ(search->text(), typed);
    click(named<QPushButton>(panel, "Find matching seam"));
    EXPECT_FALSE(s.working());
    EXPECT_EQ(panel->statusText(), "Enter valid boundaries and a search range from 5 to 1000 ms.");
    // Text that does not parse leaves the state as it was and shows it again.
    type(search, "abc");
    EXPECT_EQ(s.searchMS(), 3000);
    EXPECT_EQ(search->text(), typed);

    type(named<QLineEdit>(panel, "Crossfade ms"), "600");
    EXPECT_EQ(s.recipe().crossfadeMS, 600);
    EXPECT_EQ(named<QLineEdit>(panel, "Crossfade ms")->text(), "600.0");
    EXPECT_EQ(named<QSlider>(panel, "Crossfade milliseconds")->value(), 50000);
    click(named<QPushButton>(panel, "Create loop in new tab"));
    ASSERT_TRUE(waitUntil([&] { return !s.working(); }));
    EXPECT_EQ(s.message(), "Enter valid loop boundaries, crossfade, tempo and beat count.");
    EXPECT_EQ(studio->sessions().size(), 1u);
}

TEST_F(LoopBuilderView, DragsOnTheEditorsWriteTheState) {
    load();
    open();
    LoopBuilderPanel* panel = expand();
    LoopBuilderState& s = panel->state();
    auto* editor = panel->findChild<LoopBoundaryEditor*>();
    ASSERT_NE(editor, nullptr);
    const loopgeometry::TimeAxis axis(0, 2, 48000, editor->width());
    QWidget* start = named(editor, "Loop start handle");
    QWidget* end = named(editor, "Loop end handle");
    ASSERT_TRUE(start && end && editor->diamond());
    EXPECT_EQ(editor->diamond()->accessibleName(), "Loop crossfade handle");

    drag(start, editor, axis.x(0.5));
    EXPECT_NEAR(s.recipe().start, 0.5, 2 * axis.span / axis.plot);
    EXPECT_EQ(std::round(s.recipe().start * 48000), s.recipe().start * 48000) << "snapped to a sample";
    drag(end, editor, axis.x(1.5));
    EXPECT_NEAR(s.recipe().end, 1.5, 2 * axis.span / axis.plot);
    const double endNow = s.recipe().end;
    // The diamond sits at end − fade; dragging it 0.1 s to the left lengthens the fade to 0.1 s.
    ASSERT_TRUE(editor->diamond()->isVisible());
    drag(editor->diamond(), editor, axis.x(endNow - 0.1));
    EXPECT_NEAR(s.recipe().crossfadeMS, 100, 2000 * axis.span / axis.plot);

    // END dragged left of START keeps 32 samples.
    drag(named(editor, "Loop end handle"), editor, axis.x(0.1));
    EXPECT_NEAR(s.recipe().end - s.recipe().start, 32.0 / 48000, 1e-9);

    // A press anywhere on the crossfade editor sets the overlap there; left of the plot, none.
    auto* crossfade = panel->findChild<LoopCrossfadeEditor*>();
    ASSERT_NE(crossfade, nullptr);
    EXPECT_EQ(crossfade->accessibleName(), "Drag crossfade overlap");
    type(named<QLineEdit>(panel, "End"), "1.5");
    const double maxFade = s.maxFade();
    const double plot = loopgeometry::plotWidth(crossfade->width());
    QTest::mouseClick(crossfade, Qt::LeftButton, {}, QPoint(int(18 + plot / 2), 20));
    EXPECT_NEAR(s.recipe().crossfadeMS, maxFade * 500, 1000 * maxFade / plot);
    QTest::mouseClick(crossfade, Qt::LeftButton, {}, QPoint(3, 20));
    EXPECT_EQ(s.recipe().crossfadeMS, 0);
    QTest::mouseClick(crossfade, Qt::LeftButton, {}, QPoint(crossfade->width() - 2, 20));
    EXPECT_NEAR(s.recipe().crossfadeMS, maxFade * 1000, 1e-9);
}

TEST_F(LoopBuilderView, SeamViewComesWithTheBuiltLoopAndWorkingLocksTheExpandedColumn) {
    load();
    open();
    LoopBuilderPanel* compact = docked();
    LoopBuilderPanel* panel = expand();
    LoopBuilderState& s = panel->state();
    auto* seam = panel->findChild<LoopSeamView*>();
    ASSERT_NE(seam, nullptr);
    EXPECT_FALSE(seam->isVisible());
    click(named<QPushButton>(panel, "Create loop in new tab"));
    // While the build runs.
    ASSERT_TRUE(s.working());
    EXPECT_EQ(panel->statusText(), "Preparing loop…");
    for (QWidget* control : panel->findChildren<QWidget*>()) {
        if (!control->accessibleName().isEmpty() && control->isVisible()) {
            EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
        }
    }
    EXPECT_FALSE(panel->findChild<LoopBoundaryEditor*>()->isEnabled());
    EXPECT_TRUE(compact->findChild<LoopBoundaryEditor*>()->isEnabled());
    EXPECT_TRUE(named<QPushButton>(compact, "Fit")->isEnabled());
    EXPECT_TRUE(named<QPushButton>(compact, "Zoom loop")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(compact, "Create loop in new tab")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(compact, "Audition")->isEnabled());
    EXPECT_FALSE(named<QLineEdit>(compact, "Start")->isEnabled());
    EXPECT_EQ(compact->statusText(), "Preparing loop…");

    ASSERT_TRUE(waitUntil([&] { return !s.working(); }));
    ASSERT_TRUE(s.result().has_value());
    EXPECT_EQ(studio->sessions().size(), 2u);
    EXPECT_EQ(studio->sessions().back().name, "phrase-loop.wav");
    EXPECT_TRUE(seam->isVisible());
    EXPECT_NE(named<QLabel>(panel, "Join view · last 10 ms → first 10 ms · all channels"), nullptr);
    EXPECT_TRUE(named<QLineEdit>(panel, "Start")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(panel, "Stop")->isEnabled()) << "nothing is auditioned";
    EXPECT_EQ(seam->audio().frames(), s.result()->frames());
    // Any recipe change drops it.
    click(named<QCheckBox>(panel, "Remove DC offset"));
    EXPECT_FALSE(s.result().has_value());
    EXPECT_FALSE(seam->isVisible());
}

TEST_F(LoopBuilderView, HidingTheOnlyPanelDuringABuildClearsWorkingAndDropsTheResult) {
    load();
    LoopBuilderPanel* panel = open();
    LoopBuilderState& s = panel->state();
    std::shared_ptr<LoopBuilderState> keep;
    click(named<QPushButton>(panel, "Create loop in new tab"));
    ASSERT_TRUE(s.working());
    const QString message = s.message();
    // The dock shows another tab: its panel hides.
    WorkspaceTools::shared().setTab(QStringLiteral("Effects"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(s.working());
    QTest::qWait(1500);
    EXPECT_FALSE(s.result().has_value());
    EXPECT_EQ(s.message(), message);
    EXPECT_EQ(studio->sessions().size(), 1u);
}

TEST_F(LoopBuilderView, StatusIsCutAtTwoLinesAndTheCompactHoverHoldsAll) {
    // A long file name makes a long "Created …" message.
    const std::string name = std::string(180, 'n') + ".wav";
    load(96000, name);
    open();
    LoopBuilderPanel* panel = expand();
    panel->window()->resize(560, 850);
    QCoreApplication::processEvents();
    click(named<QPushButton>(panel, "Create loop in new tab"));
    ASSERT_TRUE(waitUntil([&] { return !panel->state().working(); }));
    const QString full = panel->state().message();
    ASSERT_TRUE(full.startsWith("Created nnn")) << full.toStdString();
    const QStringList lines = panel->statusLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…"))) << lines.join('|').toStdString();

    HoverDefinitions::shared().setEnabled(true);
    LoopBuilderPanel* compact = docked();
    ASSERT_EQ(compact->statusLines().size(), 1);
    EXPECT_TRUE(compact->statusLines()[0].endsWith(QStringLiteral("…")));
    QWidget* status = named(compact, full);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->accessibleDescription(), full);
}

TEST_F(LoopBuilderView, SettingsUndoInTheExpandWindowReachesTheLoopSettings) {
    load();
    open();
    LoopBuilderPanel* panel = expand();
    QWidget* window = panel->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(ToolWindows::shared().focusedSettingsHistory(), &panel->state().settingsHistory());
    ParameterUndoContext::beginEvent(InputEventType::keyDown);
    type(named<QLineEdit>(panel, "Crossfade ms"), "45");
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->state().recipe().crossfadeMS, 45);
    ToolWindows::shared().focusedSettingsHistory()->undo();
    EXPECT_EQ(panel->state().recipe().crossfadeMS, 20);
    EXPECT_EQ(named<QLineEdit>(panel, "Crossfade ms")->text(), "20.0");
}

TEST_F(LoopBuilderView, TheOpenersReachTheLoopBuilder) {
    load();
    const std::vector<QuickAction> catalogue = studio->quickActionCatalog();
    const auto command = std::find_if(catalogue.begin(), catalogue.end(),
                                      [](const QuickAction& action) { return action.id == "loopBuilder"; });
    ASSERT_NE(command, catalogue.end());
    EXPECT_TRUE(command->available);
    ASSERT_TRUE(command->run);
    const auto reaches = [&](const std::function<void()>& opener) {
        EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        ASSERT_EQ(docked(), nullptr);
        opener();
        QCoreApplication::processEvents();
        EXPECT_NE(docked(), nullptr);
    };
    reaches(command->run);
    // The sidebar's "Loops".
    SidebarTools sidebar(*studio, WorkspacePreferences::shared(), WorkspaceTools::shared());
    ASSERT_NE(sidebar.button("Loops"), nullptr);
    reaches([&] { click(sidebar.button("Loops")); });
    // The transport's audition menu.
    TransportBar transport(*studio);
    QAction* item = nullptr;
    for (QAction* action : transport.auditionButton()->menu()->actions())
        if (action->text() == "Loop builder…") item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    reaches([&] { item->trigger(); });
}

// Review pictures: the expanded page with a built loop and its seam view, and the compact strip at
// the dock's smallest height; the handles, zones and curves in their colours.
TEST_F(LoopBuilderView, RendersBothLayouts) {
    load();
    open();
    LoopBuilderPanel* panel = expand();
    LoopBuilderState& s = panel->state();
    type(named<QLineEdit>(panel, "Start"), "0.25");
    type(named<QLineEdit>(panel, "End"), "1.75");
    type(named<QLineEdit>(panel, "Crossfade ms"), "120");
    click(named<QPushButton>(panel, "Create loop in new tab"));
    ASSERT_TRUE(waitUntil([&] { return !s.working(); }));
    ASSERT_TRUE(s.result().has_value());
    QWidget* window = panel->window();
    // Tall enough to show the seam view of the built loop below the sections.
    window->resize(1000, 1240);
    QCoreApplication::processEvents();
    const QImage page = pictures::grab(*window, tq::panel(), "loop-builder-expanded");

    auto* editor = panel->findChild<LoopBoundaryEditor*>();
    const loopgeometry::TimeAxis axis(0, 2, 48000, editor->width());
    const auto at = [&](QWidget* widget, QPointF point) {
        return page.pixelColor(widget->mapTo(window, point.toPoint()));
    };
    // START's line in the accent, END's in orange, a crossfade zone in purple over the canvas.
    EXPECT_TRUE(pictures::near(at(editor, {axis.x(0.25), 120}), accent(), 40));
    EXPECT_TRUE(pictures::near(at(editor, {axis.x(1.75), 120}), systemColor(SystemColor::orange), 40));
    const QColor zone = at(editor, {axis.x(0.25) + 6, 26});
    EXPECT_GT(zone.blue(), canvasColor().blue() + 25) << zone.name().toStdString();
    EXPECT_GT(zone.red(), canvasColor().red() + 20) << zone.name().toStdString();
    // The head curve in the accent: near its end it sits high in the overlap.
    auto* crossfade = panel->findChild<LoopCrossfadeEditor*>();
    const double h = crossfade->height();
    const double handle = loopgeometry::handleX(s.recipe().crossfadeMS, s.maxFade(), crossfade->width());
    const auto head = loopgeometry::fadeCurve(false, true, handle - 18, h);
    const QPointF nearEnd = head[90];
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
        found = pictures::near(at(crossfade, nearEnd + QPointF(0, dy)), accent(), 45);
    EXPECT_TRUE(found);

    // Compact at the dock's smallest height for this tool.
    dock->resize(1000, 260);
    WorkspaceTools::shared().setTab(QStringLiteral("Files"));
    QCoreApplication::processEvents();
    QImage strip = pictures::grab(*dock, tq::panel(), "loop-builder-compact");
    LoopBuilderPanel* compact = docked();
    auto* small = compact->findChild<LoopBoundaryEditor*>();
    EXPECT_GE(small->height(), 40);
    const loopgeometry::TimeAxis smallAxis(0, 2, 48000, small->width());
    const QPoint startLine =
        small->mapTo(dock.get(), QPoint(int(std::lround(smallAxis.x(0.25))), small->height() / 2));
    EXPECT_TRUE(pictures::near(strip.pixelColor(startLine), accent(), 40));
    // The narrow overlap's curves end at the handle line's top and bottom, not past them.
    auto* smallFade = compact->findChild<LoopCrossfadeEditor*>();
    const int smallHandle =
        int(loopgeometry::handleX(s.recipe().crossfadeMS, s.maxFade(), smallFade->width()));
    const std::pair<int, QColor> ends[] = {{14, accent()},
                                           {smallFade->height() - 15, systemColor(SystemColor::orange)}};
    for (const auto& [y, colour] : ends)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor beyond =
                strip.pixelColor(smallFade->mapTo(dock.get(), QPoint(smallHandle + dx, y)));
            EXPECT_FALSE(pictures::near(beyond, colour, 60)) << dx << " " << y << " " << beyond.name().toStdString();
        }
}

// On the JACK server of the test run, captured by a client of ours.
class LoopBuilderOnJack : public LoopBuilderView {
  protected:
    void SetUp() override {
        if (jack_client_t* probe = jack_client_open("tq-loopview-probe", JackNoStartServer, nullptr))
            jack_client_close(probe);
        else
            GTEST_SKIP() << "no JACK server";
        PortAudioSystem::setJackClientName(ourClient);
        LoopBuilderView::SetUp();
    }
    // The loudest sample of `frames` captured from our output ports by a new client (taking a
    // capture ends it); 0 when our client has no ports, as when nothing plays.
    static float listen(std::size_t frames) {
        static int serial = 0;
        devicestest::JackCapture capture("tq-loopview-capture-" + std::to_string(getpid()) + "-" +
                                             std::to_string(++serial),
                                         2, frames + 48000);
        capture.connectFrom(ourClient);
        EXPECT_TRUE(waitUntil([&] { return capture.frames() >= frames; }, 30));
        float most = 0;
        for (const auto& channel : capture.take())
            for (float sample : channel)
                most = std::max(most, std::fabs(sample));
        return most;
    }
};

TEST_F(LoopBuilderOnJack, AuditionPlaysAndEveryStopSilencesIt) {
    load();
    open();
    LoopBuilderPanel* panel = expand();
    LoopBuilderState& s = panel->state();
    const auto play = [&] {
        click(named<QPushButton>(panel, s.auditioning() ? "Restart audition" : "Audition loop"));
        ASSERT_TRUE(waitUntil([&] { return s.auditioning(); }, 20)) << s.message().toStdString();
        EXPECT_GT(listen(9600), 0.05f);
    };
    const auto silent = [&] {
        EXPECT_FALSE(s.auditioning());
        EXPECT_FALSE(named<QPushButton>(panel, "Stop")->isEnabled());
        QTest::qWait(100);
        EXPECT_LT(listen(4800), 1e-4f);
    };

    play();
    EXPECT_NE(named<QPushButton>(panel, "Restart audition"), nullptr);
    EXPECT_TRUE(named<QPushButton>(panel, "Stop")->isEnabled());
    click(named<QPushButton>(panel, "Restart audition"));
    ASSERT_TRUE(waitUntil([&] { return s.auditioning(); }, 20));
    click(named<QPushButton>(panel, "Stop"));
    silent();

    play();
    AudioHardware::shared().postStopAuditions();
    silent();

    // With the Expand window open, the dock showing another tab keeps the loop playing.
    play();
    WorkspaceTools::shared().setTab(QStringLiteral("Effects"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.auditioning());
    EXPECT_GT(listen(4800), 0.05f);

    // A recording start stops it.
    AudioRecorder& recorder = studio->recorder();
    recorder.start();
    silent();
    recorder.stop();
    ASSERT_TRUE(waitUntil([&] { return !recorder.recording() && !studio->busy(); }, 20));
}

} // namespace
} // namespace tq
