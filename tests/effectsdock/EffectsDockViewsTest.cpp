// The real effects dock on a real Studio, offscreen: the enabling tables, the chain rows, routing
// and its change reactions, in-place updates, hide and the plug-in library window, the fades and
// edit pages with their clamps, one undo step per drag, Backspace in a field, and the renders in
// <build>/review with sampled pixels.
// Before any Qt header: the unit has a member named "signals".
#include "platform/lv2/LV2Unit.hpp"

#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/workspace/Pictures.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/diagnostics/BandEQUnit.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/rackwindows/views/DetachedRackView.hpp"
#include "tests/support/TestSupport.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/effectsdock/EffectsDockModel.hpp"
#include "main/effectsdock/dock/DockPages.hpp"
#include "main/effectsdock/dock/DockPaneScroll.hpp"
#include "main/effectsdock/dock/DockParts.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/effectsdock/dock/EnvelopeEditor.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <regex>

namespace tq {
namespace {

using windowtest::stereoDocument;

Session monoDocument(const QString& name, int frames, double rate = 48000) {
    Session session = stereoDocument(name, frames, rate);
    session.original.channels.resize(1);
    session.clip = session.original;
    return session;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    settle();
}

template <class T = QAbstractButton> T* named(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name && widget->isVisibleTo(root)) return widget;
    return nullptr;
}

class Dock : public ::testing::Test {
  protected:
    void SetUp() override {
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        qApp->installEventFilter(&hook);
    }
    void TearDown() override {
        qApp->removeEventFilter(&hook);
        dock.reset();
        settle();
        studio.reset();
    }
    void open(Session session) {
        studio->setSessions({std::move(session)});
        ASSERT_TRUE(studio->choose(0, true));
    }
    void make(int width = 340, int height = 900) {
        dock = std::make_unique<EffectsInspector>(*studio);
        dock->resize(width, height);
        dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dock.get()));
        dock->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dock.get()));
        settle();
    }
    std::vector<RackEffect> seven() const {
        std::vector<RackEffect> rack;
        for (EffectKind kind : {EffectKind::highpass, EffectKind::eq, EffectKind::compressor, EffectKind::deesser,
                                EffectKind::delay, EffectKind::reverb, EffectKind::limiter})
            rack.emplace_back(kind);
        return rack;
    }

    ParameterEventFilter hook;
    std::unique_ptr<Studio> studio;
    std::unique_ptr<EffectsInspector> dock;
};

TEST_F(Dock, EmptyAndFullChainsAndTheEnablingTable) {
    open(stereoDocument("Take.wav", 96000));
    make();
    EXPECT_EQ(dock->countLabel()->text(), "0/12");
    EXPECT_GE(dock->chainList()->minimumHeight(), 45);
    EXPECT_LE(dock->chainList()->maximumHeight(), 48);
    EXPECT_FALSE(named(dock.get(), "Preview")->isEnabled());
    EXPECT_FALSE(named(dock.get(), "Apply to audio")->isEnabled());
    EXPECT_EQ(dock->scopeLabel()->text(), "Process: entire file");

    studio->setRack(seven());
    settle();
    EXPECT_EQ(dock->countLabel()->text(), "7/12");
    ASSERT_EQ(dock->rows().size(), 7u);
    EXPECT_EQ(dock->chainList()->maximumHeight(), 234);
    EXPECT_EQ(dock->chainList()->height(), 234);
    EXPECT_GT(dock->chainList()->widget()->height(), 234) << "more rows scroll";
    EXPECT_EQ(dock->rows().front()->numberText(), "01");
    EXPECT_FALSE(dock->rows().front()->upButton()->isEnabled());
    EXPECT_TRUE(dock->rows().front()->downButton()->isEnabled());
    EXPECT_FALSE(dock->rows().back()->downButton()->isEnabled());

    // A table of Studio states against the enabled controls.
    PanelCheckBox* tail = named<PanelCheckBox>(dock.get(), "Tail");
    ASSERT_TRUE(tail);
    studio->setSelection(TimeRange{0.1, 0.5});
    settle();
    EXPECT_EQ(dock->scopeLabel()->text(), "Process: selected region");
    EXPECT_FALSE(tail->isEnabled());
    studio->setSelection(std::nullopt);
    settle();
    EXPECT_TRUE(tail->isEnabled());

    studio->setRackBypassed(true);
    settle();
    EXPECT_TRUE(named(dock.get(), "Preview")->isEnabled());
    EXPECT_FALSE(named(dock.get(), "Apply to audio")->isEnabled());
    EXPECT_EQ(dock->rows()[2]->statusText(), "Bypassed");
    studio->setRackBypassed(false);
    std::vector<RackEffect> off = studio->rack();
    for (RackEffect& effect : off) effect.enabled = false;
    studio->setRack(off);
    settle();
    EXPECT_TRUE(named(dock.get(), "Preview")->isEnabled());
    EXPECT_TRUE(named(dock.get(), "Apply to audio")->isEnabled());

    for (auto set : {+[](Studio& s, bool on) { s.setBusy(on); }, +[](Studio& s, bool on) { s.setCompare(on); }}) {
        set(*studio, true);
        settle();
        EXPECT_FALSE(dock->isEnabled());
        EXPECT_FALSE(named(dock.get(), "Hide right dock")->isEnabled());
        set(*studio, false);
        settle();
        EXPECT_TRUE(dock->isEnabled());
    }
}

TEST_F(Dock, RowsActOnTheirSlotByIdentity) {
    open(stereoDocument("Take.wav", 96000));
    std::vector<RackEffect> rack = seven();
    RackEffect vst(EffectKind::vst3);
    vst.vst3 = VST3Descriptor{"/none.vst3", "00000000000000000000000000000000", "Fixture Gain", {}};
    rack.push_back(vst);
    studio->setRack(rack);
    make();
    ASSERT_EQ(dock->rows().size(), 8u);
    EXPECT_EQ(dock->rows()[7]->tagText(), "VST3");
    EXPECT_EQ(dock->rows()[7]->editButton()->text(), "Open");
    EXPECT_EQ(dock->rows()[5]->tagText(), "BUILT-IN");

    // Power twice: back as it was, two rack assignments.
    EffectChainRow* compressor = dock->rows()[2];
    const int revision = studio->rackRevision();
    click(compressor->powerButton());
    EXPECT_FALSE(studio->rack()[2].enabled);
    EXPECT_EQ(compressor->statusText(), "Bypassed");
    EXPECT_EQ(compressor->powerButton()->accessibleName(), "Enable Compressor");
    click(compressor->powerButton());
    EXPECT_TRUE(studio->rack()[2].enabled);
    EXPECT_EQ(studio->rackRevision(), revision + 2);

    // Edit on a built-in slot selects it and lands on Controls / Effects, opening no window.
    dock->navigation().setTab("Analysis");
    studio->setInspectorTab("Edit");
    settle();
    click(compressor->editButton());
    EXPECT_EQ(studio->expandedEffect(), rack[2].id);
    EXPECT_EQ(studio->inspectorTab(), "Effects");
    EXPECT_EQ(dock->navigation().tab(), "Controls");
    EXPECT_TRUE(compressor->expanded());
    ASSERT_TRUE(dock->selectedControls());
    EXPECT_EQ(dock->currentPage(), dock->selectedControls());

    // A move keeps the row with its slot; the rows are kept, not rebuilt.
    const std::vector<EffectChainRow*> before = dock->rows();
    click(compressor->upButton());
    EXPECT_EQ(studio->rack()[1].id, rack[2].id);
    EXPECT_EQ(dock->rows()[1], compressor);
    EXPECT_EQ(compressor->numberText(), "02");

    // Removing the expanded slot leaves the selection pointing at it: the hint shows.
    click(compressor->removeButton());
    EXPECT_EQ(studio->rack().size(), 7u);
    EXPECT_EQ(studio->expandedEffect(), rack[2].id);
    EXPECT_FALSE(dock->selectedControls());
    ASSERT_TRUE(dock->currentPage());
    EXPECT_EQ(named(dock->currentPage(), "Fade & envelope")->text(), "Fade & envelope");
    for (EffectChainRow* row : dock->rows()) EXPECT_FALSE(row->expanded());
}

// A plug-in slot that failed (crashed in its helper, did not answer) says so in its row until its
// power is switched off and on again.
TEST_F(Dock, AFailedPluginSlotSaysSoUntilItIsTurnedOnAgain) {
    open(stereoDocument("Take.wav", 96000));
    RackEffect vst(EffectKind::vst3);
    vst.vst3 = VST3Descriptor{"/none.vst3", "00000000000000000000000000000000", "Fixture Gain", {}};
    studio->setRack({vst});
    make();
    ASSERT_EQ(dock->rows().size(), 1u);
    EffectChainRow* row = dock->rows()[0];
    EXPECT_EQ(row->statusText(), "On");
    studio->rackPlugins().failed[vst.id] = "Fixture Gain crashed (signal 11).";
    studio->setStatus(QStringLiteral("Rack unchanged: Fixture Gain crashed (signal 11)."));
    settle();
    EXPECT_EQ(row->statusText(), "Failed");
    click(row->powerButton());
    EXPECT_EQ(row->statusText(), "Failed");
    click(row->powerButton());
    EXPECT_TRUE(studio->rack()[0].enabled);
    EXPECT_TRUE(studio->rackPlugins().failed.empty());
    EXPECT_EQ(row->statusText(), "On");
}

TEST_F(Dock, PagesFollowTheStudiosPageAndTheChangeReactions) {
    open(stereoDocument("Take.wav", 96000));
    WorkspaceTools tools(nullptr);
    WorkspacePreferences preferences(nullptr, &tools);
    LibraryPane library(*studio, preferences, tools);
    make();
    // No reaction when first shown: the tab starts on Controls, the page on the hint.
    EXPECT_EQ(dock->navigation().tab(), "Controls");
    click(named(dock.get(), "Gain & edits"));
    EXPECT_EQ(dock->currentPage(), dock->editsPage());
    click(named(dock.get(), "Analysis"));
    EXPECT_TRUE(named(dock->currentPage(), "Open spectrum workspace"));

    // The library pane's "Fade" lands on the fades page under Controls.
    click(named(&library, "Fade"));
    EXPECT_EQ(dock->navigation().tab(), "Controls");
    EXPECT_EQ(dock->currentPage(), dock->fadesPage());
    click(named(&library, "Gain"));
    EXPECT_EQ(dock->currentPage(), dock->editsPage());

    // Adding from the built-in library selects the new effect and shows its controls.
    click(named(dock.get(), "Analysis"));
    const std::optional<Uuid> added = BuiltInEffectsPanel::add(*studio, EffectKind::reverb);
    settle();
    ASSERT_TRUE(added);
    EXPECT_EQ(dock->navigation().tab(), "Controls");
    ASSERT_TRUE(dock->selectedControls());
    EXPECT_EQ(dock->selectedControls()->id(), *added);
}

TEST_F(Dock, SelectedControlsChooseOneGroupPerKind) {
    open(stereoDocument("Take.wav", 96000));
    make();
    RackEffect lv2(EffectKind::audioUnit);
    for (EffectKind kind : {EffectKind::width, EffectKind::eq, EffectKind::compressor, EffectKind::audioUnit}) {
        const RackEffect effect = kind == EffectKind::audioUnit ? lv2 : RackEffect(kind);
        studio->setRack({effect});
        studio->setExpandedEffect(effect.id);
        settle();
        ASSERT_TRUE(dock->selectedControls());
        SelectedEffectControls* area = dock->selectedControls();
        ASSERT_TRUE(area->kindGroup());
        const QString expectedTag = kind == EffectKind::audioUnit ? "LV2" : "BUILT-IN";
        const QStringList labels = [&] {
            QStringList texts;
            for (QLabel* label : area->findChildren<QLabel*>()) texts << label->text();
            return texts;
        }();
        EXPECT_TRUE(labels.contains(expectedTag)) << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains(EffectsDock::displayName(effect)));
        if (kind == EffectKind::audioUnit) {
            // While a job holds the Studio nothing opens.
            EXPECT_EQ(named(area, "Open plug-in editor")->text(), "Open plug-in editor");
        }
    }
    // Preview buttons only while a rendered preview exists.
    EXPECT_FALSE(named(dock.get(), "Discard rendered preview"));
    studio->setPreviewClip(studio->active().clip);
    studio->setPreviewEnabled(true);
    settle();
    EXPECT_TRUE(named(dock.get(), "Bypass rendered preview"));
    studio->setPreviewEnabled(false);
    settle();
    EXPECT_TRUE(named(dock.get(), "Hear rendered preview"));
}

TEST_F(Dock, AStudioChangeRebuildsNothingAndATypedFieldKeepsFocus) {
    open(stereoDocument("Take.wav", 96000));
    studio->setRack(seven());
    make();
    studio->setInspectorTab("Fades");
    settle();
    const std::vector<EffectChainRow*> rows = dock->rows();
    ClampedField* field = dock->fadesPage()->durationField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "2.5");
    studio->setRackBypassed(true);
    studio->setGain(3);
    settle();
    EXPECT_EQ(dock->rows(), rows);
    EXPECT_EQ(field->text(), "2.5");
    EXPECT_EQ(dock->fadesPage()->durationField(), field);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(studio->fadeDuration(), 2.5);
}

TEST_F(Dock, FadeAndSilenceFieldsCommitThroughTheirClamps) {
    open(stereoDocument("Take.wav", 96000));
    make();
    studio->setInspectorTab("Fades");
    settle();
    ClampedField* fade = dock->fadesPage()->durationField();
    const struct {
        const char* typed;
        double held;
    } fades[] = {{"45", 30}, {"0", 0.01}, {"-2", 0.01}, {"abc", 1}, {"0.25", 0.25}};
    for (const auto& c : fades) {
        fade->setFocus();
        fade->selectAll();
        QTest::keyClicks(fade, c.typed);
        QTest::keyClick(fade, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(studio->fadeDuration(), c.held) << c.typed;
    }
    // A value from elsewhere is held too while the page is shown.
    studio->setFadeDuration(99);
    EXPECT_DOUBLE_EQ(studio->fadeDuration(), 30);

    // The slider's cap follows the range: a selection of 5 ms gives 0.02, the whole 2 s file 2.
    studio->setSelection(TimeRange{0.1, 0.105});
    settle();
    EXPECT_DOUBLE_EQ(dock->fadesPage()->durationSlider()->maximumNumber(), 0.02);
    studio->setSelection(std::nullopt);
    settle();
    EXPECT_DOUBLE_EQ(dock->fadesPage()->durationSlider()->maximumNumber(), 2);
    studio->setFadeWholeSelection(true);
    settle();
    EXPECT_FALSE(dock->fadesPage()->durationSlider()->isVisibleTo(dock.get()));
    EXPECT_FALSE(dock->fadesPage()->durationField()->isVisibleTo(dock.get()));

    studio->setInspectorTab("Edit");
    settle();
    ClampedField* silence = dock->editsPage()->silenceField();
    const struct {
        const char* typed;
        double held;
    } silences[] = {{"120", 60}, {"0", 0.001}, {"abc", 1}, {"2", 2}};
    for (const auto& c : silences) {
        silence->setFocus();
        silence->selectAll();
        QTest::keyClicks(silence, c.typed);
        silence->clearFocus(); // focus-out commits as Return does
        settle();
        EXPECT_DOUBLE_EQ(studio->insertSeconds(), c.held) << c.typed;
    }
}

TEST_F(Dock, EnvelopeButtonsAndTheEditorsHandles) {
    open(stereoDocument("Take.wav", 96000));
    make();
    studio->setInspectorTab("Fades");
    settle();
    EnvelopeEditor* editor = dock->fadesPage()->envelopeEditor();
    ASSERT_EQ(editor->handles().size(), 2u);
    EXPECT_EQ(editor->handles()[1]->accessibleName(), "Envelope point 2");
    QPushButton* add = named<QPushButton>(dock.get(), "＋ Point");
    while (studio->envelopePoints().size() < 15) studio->addEnvelopePoint();
    settle();
    EXPECT_TRUE(add->isEnabled());
    click(add);
    EXPECT_EQ(studio->envelopePoints().size(), 16u);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(editor->handles().size(), 16u);
    EXPECT_EQ(editor->handles()[15]->accessibleName(), "Envelope point 16");

    click(named(dock.get(), "Fade out curve"));
    ASSERT_EQ(studio->envelopePoints().size(), 2u);
    EXPECT_EQ(studio->envelopePoints()[1].gain, 0);
    click(named(dock.get(), "Reset"));
    EXPECT_EQ(studio->envelopePoints().size(), 2u);
    EXPECT_EQ(studio->envelopePoints()[1].gain, 1);
    click(named(dock.get(), "Apply envelope"));
    EXPECT_EQ(studio->status(), "No pending gain curve to apply.");

    // Removing the middle of three points from the editor.
    studio->addEnvelopePoint();
    settle();
    editor->removePoint(0);
    editor->removePoint(2);
    EXPECT_EQ(studio->envelopePoints().size(), 3u);
    editor->removePoint(1);
    EXPECT_EQ(studio->envelopePoints().size(), 2u);
}

TEST_F(Dock, ASliderDragAndAnEnvelopeDragAreEachOneUndoStep) {
    open(stereoDocument("Take.wav", 96000));
    make();
    studio->setInspectorTab("Edit");
    settle();
    StepSlider* gain = dock->editsPage()->gainSlider();
    QWindow* window = dock->windowHandle();
    QStyleOptionSlider option;
    option.initFrom(gain);
    option.orientation = Qt::Horizontal;
    option.minimum = gain->minimum();
    option.maximum = gain->maximum();
    option.sliderPosition = gain->sliderPosition();
    option.sliderValue = gain->value();
    option.subControls = QStyle::SC_All;
    const QRect handle = gain->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, gain);
    const QPoint start = gain->mapTo(dock.get(), handle.center());
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 150; dx += 20) QTest::mouseMove(window, start + QPoint(dx, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(150, 0));
    settle();
    EXPECT_GT(studio->gain(), 6);
    EXPECT_EQ(dock->editsPage()->gainReadout()->text(), EffectsDock::gainReadout(studio->gain()));
    studio->undo();
    settle();
    EXPECT_EQ(studio->gain(), 0) << "one undo takes back the whole drag";
    EXPECT_EQ(dock->editsPage()->gainReadout()->text(), "+0.0 dB");

    studio->setInspectorTab("Fades");
    settle();
    EnvelopeEditor* editor = dock->fadesPage()->envelopeEditor();
    EnvelopeHandle* last = editor->handles()[1];
    const QPoint grab = last->mapTo(dock.get(), last->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    for (int dy = 10; dy <= 60; dy += 10) QTest::mouseMove(window, grab + QPoint(-30, dy));
    QTest::mouseRelease(window, Qt::LeftButton, {}, grab + QPoint(-30, 60));
    settle();
    ASSERT_EQ(studio->envelopePoints().size(), 2u);
    EXPECT_EQ(studio->envelopePoints()[1].time, 1) << "the last point keeps its time";
    EXPECT_LT(studio->envelopePoints()[1].gain, 0.5);
    EXPECT_TRUE(studio->showEnvelope());
    studio->undo();
    settle();
    EXPECT_EQ(studio->envelopePoints()[1].gain, 1) << "one undo takes back the whole drag";
}

TEST_F(Dock, EditsPageEnablingAndBackspaceInAFieldNeverDeletesAudio) {
    open(monoDocument("Mono.wav", 96000));
    make();
    studio->setInspectorTab("Edit");
    settle();
    for (const char* name : {"Cut", "Delete selected audio", "Trim to selection", "Duplicate region",
                             "Replace region", "Paste", "Swap channels", "Mono mix"})
        EXPECT_FALSE(named(dock.get(), QString::fromUtf8(name))->isEnabled()) << name;
    for (const char* name : {"Copy", "Apply gain", "Silence", "Reverse", "Invert polarity", "Remove DC"})
        EXPECT_TRUE(named(dock.get(), QString::fromUtf8(name))->isEnabled()) << name;
    studio->setSelection(TimeRange{0.5, 1.0});
    click(named(dock.get(), "Copy"));
    EXPECT_TRUE(named(dock.get(), "Paste")->isEnabled());
    EXPECT_TRUE(named(dock.get(), "Replace region")->isEnabled());

    // The window's Delete command on Backspace does not reach audio while a field is typed in.
    QAction remove(dock.get());
    remove.setShortcut(QKeySequence(Qt::Key_Backspace));
    remove.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&remove, &QAction::triggered, studio.get(), [this] { studio->deleteSelection(); });
    dock->addAction(&remove);
    const int64_t frames = studio->active().clip.frames();
    ClampedField* silence = dock->editsPage()->silenceField();
    dock->activateWindow();
    silence->setFocus();
    silence->selectAll();
    QTest::keyClick(silence, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(studio->active().clip.frames(), frames);
    EXPECT_TRUE(silence->text().isEmpty());

    // With the rack preview on the whole page is disabled and the notice shows.
    studio->setPreviewClip(studio->active().clip);
    studio->setPreviewEnabled(true);
    settle();
    EXPECT_FALSE(dock->editsPage()->isEnabled());
}

TEST_F(Dock, HideWritesTheLayoutAndPlugInsTwiceReusesOneWindow) {
    open(stereoDocument("Take.wav", 96000));
    make();
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.showRack = true; });
    click(named(dock.get(), "Hide right dock"));
    EXPECT_EQ(WorkspacePreferences::shared().value().showRack, std::optional<bool>(false));
    applicationSettings().sync();
    QFile file(applicationSettings().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("showRack") && stored.contains("false")) << stored.toStdString();

    click(named(dock.get(), "Plug-ins…"));
    QWidget* first = ToolWindows::shared().window("Plug-in effects");
    ASSERT_TRUE(first);
    click(named(dock.get(), "Plug-ins…"));
    EXPECT_EQ(ToolWindows::shared().window("Plug-in effects"), first);
    int count = 0;
    for (const auto& [title, window] : ToolWindows::shared().windows()) count += title == "Plug-in effects";
    EXPECT_EQ(count, 1);
    ToolWindows::shared().forget("Plug-in effects");
}

TEST_F(Dock, EveryGlossaryTermTheDockUsesResolves) {
    for (const char* term : {"Batch…", "Remove point", "Curve", "Use the entire selection", "Duration", "╱ Fade in",
                             "╲ Fade out", "Smooth transitions", "Show on waveform", "Apply envelope", "Adjustment",
                             "Apply gain", "Peak normalise to \u22121 dB", "Copy", "Cut", "Paste",
                             "Delete selected audio", "Trim to selection", "Silence", "Reverse", "Undo", "Redo",
                             "Duplicate region", "Replace region", "Insert silence at playhead"})
        EXPECT_FALSE(DefinitionText::lookup(term).empty()) << term;
    EXPECT_EQ(DefinitionText::lookup("Batch…"),
              "Apply the current rack to multiple files and export them with shared format settings.");
}

TEST_F(Dock, ApplyWithToneEQIsOneUndoStep) {
    open(stereoDocument("Take.wav", 48000));
    RackEffect tone(EffectKind::eq, {{"low", 12}, {"mid", 12}, {"high", 12}});
    studio->setRack({tone});
    make();
    const float before = studio->active().clip.channel(0)[100];
    click(named(dock.get(), "Preview"));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !studio->busy(); }, 30));
    settle();
    EXPECT_TRUE(studio->previewClip().has_value());
    click(named(dock.get(), "Apply to audio"));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !studio->busy(); }, 30));
    settle();
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(dock->countLabel()->text(), "0/12");
    EXPECT_GT(std::fabs(studio->active().clip.channel(0)[100]), std::fabs(before) * 1.5);
    studio->undo();
    settle();
    EXPECT_EQ(studio->active().clip.channel(0)[100], before) << "one undo takes back the Apply";
}

} // namespace
} // namespace tq

namespace tq {
namespace {

// The dock in the main window at 1420 × 910, with the right dock `rackWidth` wide.
struct DockWindow : windowtest::Window {
    explicit DockWindow(double rackWidth) : Window(std::vector<Session>{stereoDocument("Take 1.wav", 480000)}) {
        preferences.update([rackWidth](WorkspaceLayout& l) {
            l.rackWidth = rackWidth;
            l.libraries = false;
        });
        settle();
    }
    EffectsInspector* dock() const { return root->findChild<EffectsInspector*>(); }
    QImage picture(const QString& name) {
        // Layout requests travel up one level per turn of the loop: let them all arrive.
        for (int i = 0; i < 4; ++i) settle();
        save(name);
        return root->grab().toImage();
    }
    // The pixel at `at` of `widget`, in the root's picture.
    QColor pixel(const QImage& image, QWidget* widget, QPoint at) const {
        return image.pixelColor(widget->mapTo(root, at));
    }
};

// Whether some pixel of the widget's area is near `colour`.
bool shows(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

TEST(DockRenders, TheDockInTheMainWindowAtBothWidths) {
    for (double width : {290.0, 470.0}) {
        DockWindow w(width);
        EffectsInspector* dock = w.dock();
        ASSERT_TRUE(dock) << "the right pane holds the dock";
        ASSERT_TRUE(dock->isVisible());
        EXPECT_GE(w.root->rightPane()->height(), 340);
        const QString suffix = QStringLiteral("-%1.png").arg(int(width));
        w.picture(QStringLiteral("effects-dock-empty") + suffix);

        std::vector<RackEffect> rack;
        for (EffectKind kind : {EffectKind::highpass, EffectKind::eq, EffectKind::compressor, EffectKind::deesser,
                                EffectKind::delay, EffectKind::reverb, EffectKind::limiter})
            rack.emplace_back(kind);
        rack[4].enabled = false;
        w.studio->setRack(rack);
        w.studio->setExpandedEffect(rack[2].id);
        const QImage seven = w.picture(QStringLiteral("effects-dock-seven-compressor") + suffix);
        ASSERT_EQ(dock->rows().size(), 7u);
        // The pane shows the selected effect's controls; each row is looked at brought into view
        // in the chain list, the pane at its top.
        const auto inView = [&](EffectChainRow* row) {
            dock->paneScroll()->verticalScrollBar()->setValue(0);
            dock->chainList()->ensureWidgetVisible(row, 0, 0);
            for (int i = 0; i < 4; ++i) settle();
            return w.root->grab().toImage();
        };
        // The expanded row's tint, away from its controls; an ordinary row's faint white.
        EffectChainRow* expanded = dock->rows()[2];
        EffectChainRow* plain = dock->rows()[1];
        const QPoint inside(expanded->width() / 2, 2);
        EXPECT_TRUE(pictures::near(w.pixel(inView(expanded), expanded, inside), pictures::over(WorkbenchPalette::edit(), 0.13, panel()), 3));
        const QImage plainShown = inView(plain);
        EXPECT_TRUE(pictures::near(w.pixel(plainShown, plain, inside), pictures::over(Qt::white, 0.025, panel()), 3));
        // Power: green on a heard slot, muted on a switched-off one.
        const auto area = [&](EffectChainRow* row) {
            return QRect(row->powerButton()->mapTo(w.root, QPoint(0, 0)), row->powerButton()->size());
        };
        EXPECT_TRUE(shows(plainShown, area(plain), systemColor(SystemColor::green), 40));
        const QImage offShown = inView(dock->rows()[4]);
        EXPECT_FALSE(shows(offShown, area(dock->rows()[4]), systemColor(SystemColor::green), 40));
        EXPECT_TRUE(shows(offShown, area(dock->rows()[4]), muted(), 40));

        w.studio->setInspectorTab("Fades");
        w.picture(QStringLiteral("effects-dock-fades") + suffix);
        w.studio->setInspectorTab("Edit");
        w.picture(QStringLiteral("effects-dock-edit") + suffix);
    }
}

} // namespace
} // namespace tq

namespace tq {
namespace {

// The whole of each page, in a dock tall enough to show it without scrolling, at both widths.
TEST_F(Dock, WholePagesForReview) {
    open(stereoDocument("Take.wav", 96000));
    std::vector<RackEffect> rack = seven();
    studio->setRack(rack);
    for (int width : {290, 470}) {
        make(width, 1700);
        for (const char* page : {"Fades", "Edit"}) {
            studio->setInspectorTab(page);
            for (int i = 0; i < 4; ++i) settle();
            pictures::grab(*dock, panel(), QStringLiteral("effects-dock-page-%1-%2").arg(page).arg(width).toStdString());
        }
        studio->setExpandedEffect(rack[2].id);
        for (int i = 0; i < 4; ++i) settle();
        pictures::grab(*dock, panel(), QStringLiteral("effects-dock-page-compressor-%1").arg(width).toStdString());
    }
}

} // namespace
} // namespace tq

namespace tq {
namespace {

// "RMS lev dB" of the first channel of the audio, as sox reads it from a float WAV.
double soxRms(const AudioClip& clip) {
    testsupport::ScratchFolder folder;
    const std::string wav = folder.file("level.wav");
    clip.writeWav(wav, true);
    const auto result = testsupport::runProcess({"sox", wav, "-n", "stats"});
    const std::string text = result.output + result.error;
    std::smatch rms;
    EXPECT_TRUE(std::regex_search(text, rms, std::regex(R"(RMS lev dB\s+(-?[0-9.]+))"))) << text;
    return rms.empty() ? 0 : std::stod(rms[1]);
}

// A sine at 1 kHz, 0.25 peak, both channels, 1 s at 48 kHz.
Session toneDocument() {
    Samples tone(48000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.25 * std::sin(2 * M_PI * 1000 * double(i) / 48000));
    Session session;
    session.name = "Tone.wav";
    session.original = AudioClip::fromSamples({tone, tone}, 48000);
    session.clip = session.original;
    return session;
}

// Preview, then Apply from the dock: the preview is heard, Apply lands as one undo step and empties
// the chain, and the level of the result (sox) is the slot's.
TEST_F(Dock, PreviewAndApplyWithBuiltInAndLV2Slots) {
    struct Case {
        const char* name;
        std::function<RackEffect()> slot;
        double gainDB; // the level change sox must read; NaN: only "changed, finite"
    };
    std::shared_ptr<EffectUnit> bandEQ;
    const Case cases[] = {
        {"Tone EQ", [] { return RackEffect(EffectKind::eq, {{"mid", 6}}); }, 6},
        {"in-tree band EQ",
         [&] {
             bandEQ = makeBandEQUnit(6);
             return bandEQEffect(*bandEQ);
         },
         6},
        {"mda RingMod",
         [] {
             auto unit = std::shared_ptr<EffectUnit>(LV2Unit::instantiate("http://drobilla.net/plugins/mda/RingMod"));
             EXPECT_TRUE(unit);
             RackEffect slot(EffectKind::audioUnit);
             if (unit) slot.plugin = describeRackUnit(*unit);
             return slot;
         },
         std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        open(toneDocument());
        const double before = soxRms(studio->active().clip);
        studio->setRack({c.slot()});
        make();
        click(named(dock.get(), "Preview"));
        ASSERT_TRUE(windowtest::waitUntil([&] { return !studio->busy(); }, 60));
        settle();
        ASSERT_TRUE(studio->previewClip().has_value()) << studio->status().toStdString();
        click(named(dock.get(), "Apply to audio"));
        ASSERT_TRUE(windowtest::waitUntil([&] { return !studio->busy(); }, 60));
        settle();
        EXPECT_TRUE(studio->rack().empty()) << studio->status().toStdString();
        EXPECT_EQ(dock->countLabel()->text(), "0/12");
        const double after = soxRms(studio->active().clip);
        if (std::isnan(c.gainDB)) EXPECT_GT(std::fabs(after - before), 0.1);
        else EXPECT_NEAR(after - before, c.gainDB, 0.3);
        studio->undo();
        settle();
        EXPECT_NEAR(soxRms(studio->active().clip), before, 0.01) << "one undo takes back the Apply";
        dock.reset();
        settle();
    }
}

} // namespace
} // namespace tq

namespace tq {
namespace {

// The floating rack window: its left column is a dock of its own on "Controls"; the dock's detach
// button opens the window on the Effects page, and its hide button docks it again.
TEST_F(Dock, DetachAndHideWithTheFloatingRackWindow) {
    EffectsInspector::installInRackWindow();
    open(stereoDocument("Take.wav", 96000));
    std::vector<RackEffect> rack = seven();
    studio->setRack(rack);
    studio->setExpandedEffect(rack[2].id);
    make();
    studio->setInspectorTab("Edit");
    settle();

    QAbstractButton* detach = named(dock.get(), "Detach effects panel");
    ASSERT_TRUE(detach);
    click(detach);
    EXPECT_EQ(studio->inspectorTab(), "Effects");
    EXPECT_TRUE(studio->rackDetached());
    QWidget* window = studio->detachedRack().window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* view = window->findChild<DetachedRackView*>();
    ASSERT_TRUE(view);
    auto* column = qobject_cast<EffectsInspector*>(view->leftColumn());
    ASSERT_TRUE(column) << "the left column is the dock";
    EXPECT_EQ(view->leftColumn()->width(), 350);
    EXPECT_EQ(column->navigation().tab(), "Controls");
    EXPECT_NE(&column->navigation(), &dock->navigation());
    EXPECT_EQ(column->rows().size(), 7u);
    EXPECT_TRUE(column->selectedControls());
    for (int i = 0; i < 4; ++i) settle();
    window->resize(1100, 900);
    for (int i = 0; i < 4; ++i) settle();
    pictures::grab(*window, panel(), "effects-dock-floating-rack");

    // The main dock's hide button docks the window as it hides the pane.
    click(named(dock.get(), "Hide right dock"));
    EXPECT_FALSE(studio->rackDetached());
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace tq
