// The "Tempo, pitch & timing" tool through its own controls on the offscreen platform, with the
// outcomes read from the real Studio: opening, the grid controls as settings steps, the tool
// settings, the tempo, stretch and pitch commands on real audio, the texts, both layouts, the
// locale of the number fields, and a grid kept through saving and opening the project.
#include "main/musical/views/MusicalToolsPanel.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/musical/PitchDetection.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/ValueSlider.hpp"
#include "tests/musical/MusicAudioSupport.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

#include <set>

using namespace tq;

namespace {

const QString kTempoMessage = QStringLiteral("Tempo: 20–400 BPM; time signature: 1–16 beats.");

class MusicalPanel : public StudioFixture {
  protected:
    void SetUp() override { StudioFixture::SetUp(); }
    void TearDown() override {
        holder.reset();
        view = nullptr;
        StudioFixture::TearDown();
    }
    void openTone(double seconds, double hz = 440, double rate = 8000) {
        open(document("tone.wav", test::tone(hz, rate, seconds, 2)));
    }
    // The window form at the tool's size, or the compact form in the dock's tool frame at the
    // dock's smallest height (220).
    MusicalToolsPanel& show(bool compact = false) {
        holder.reset();
        Studio* s = studio.get();
        if (compact) {
            EmbeddedToolState::Item item{QString::fromLatin1(MusicalToolsPanel::toolTitle),
                                         [s] { return new MusicalToolsPanel(*s, s->musicTools()); }, 610, 740,
                                         1};
            auto* host = new EmbeddedToolPanel(item, "Timing", EmbeddedToolState::shared());
            holder.reset(host);
            view = qobject_cast<MusicalToolsPanel*>(host->body());
            host->resize(610, 220);
        } else {
            view = new MusicalToolsPanel(*s, s->musicTools());
            holder.reset(view);
            view->resize(MusicalToolsPanel::toolWidth, MusicalToolsPanel::toolHeight);
        }
        holder->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
        QCoreApplication::processEvents();
        return *view;
    }
    template <class T> T* control(const char* name) {
        T* found = qobject_cast<T*>(view->control(QString::fromUtf8(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void type(const char* field, const QString& text) {
        wait(1000);
        NumberField* edit = control<NumberField>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Events sent to a widget pass no window: the input event is opened as the event monitor
        // opens it for a window's events.
        input(InputEventType::keyDown, [&] { QTest::keyClick(edit, Qt::Key_Return); });
    }
    void click(const char* button) {
        wait(1000);
        QAbstractButton* target = control<QAbstractButton>(button);
        input(InputEventType::leftMouseDown, [&] { QTest::mousePress(target, Qt::LeftButton); });
        input(InputEventType::leftMouseUp, [&] { QTest::mouseRelease(target, Qt::LeftButton); });
    }
    void finish() {
        QDeadlineTimer deadline(30000);
        while (studio->busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(studio->busy());
    }
    size_t steps() { return studio->active().history.size(); }

    std::unique_ptr<QWidget> holder;
    MusicalToolsPanel* view = nullptr;
};

TEST_F(MusicalPanel, OpeningCopiesTheGridTempoWithoutASettingsStep) {
    EmbeddedToolState& dock = EmbeddedToolState::shared();
    dock.clear();
    // No file, no tool.
    studio->showMusicalTools();
    EXPECT_TRUE(dock.items().empty());
    openTone(1);
    input(InputEventType::keyDown,
          [&] { studio->updateMusicGrid([](MusicalGrid& grid) { grid.bpm = 96; }); });
    input(InputEventType::keyDown, [&] { studio->musicTools().setTargetBPM(70); });
    const size_t before = steps();
    input(InputEventType::leftMouseDown, [&] { studio->showMusicalTools(); });
    EXPECT_EQ(studio->musicTools().targetBPM(), 96);
    EXPECT_EQ(steps(), before);
    ASSERT_EQ(dock.items().size(), 1u);
    const EmbeddedToolState::Item& item = dock.items().begin()->second;
    EXPECT_EQ(item.title, "Tempo, pitch & timing");
    EXPECT_EQ(item.width, 610);
    EXPECT_EQ(item.height, 740);
    std::unique_ptr<QWidget> made(item.view());
    EXPECT_NE(qobject_cast<MusicalToolsPanel*>(made.get()), nullptr);
    dock.clear();
}

TEST_F(MusicalPanel, WithoutAFileThePanelIsDisabledAndShowsTheDefaults) {
    show();
    EXPECT_FALSE(view->body()->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("Show bars")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("Snap to grid")->isChecked());
    EXPECT_EQ(control<NumberField>("Grid BPM")->text(), "120");
    EXPECT_EQ(control<QComboBox>("Beats")->currentText(), "4");
    EXPECT_EQ(control<QComboBox>("Beat unit")->currentText(), "/4");
    EXPECT_EQ(control<QComboBox>("Quantise")->currentText(), "1/16");
    EXPECT_EQ(view->swingText()->text(), "0%");
    EXPECT_EQ(view->tempoText()->text(), "From 120.0 BPM to");
    EXPECT_EQ(control<QComboBox>("Target note")->currentText(), "A4");
    EXPECT_EQ(control<QComboBox>("Target note")->count(), 85);
    EXPECT_EQ(control<QComboBox>("Target note")->itemText(0), "C1");
    openTone(1);
    EXPECT_TRUE(view->body()->isEnabled());
    studio->setCompare(true);
    EXPECT_FALSE(view->body()->isEnabled());
    studio->setCompare(false);
    studio->setBusy(true);
    EXPECT_FALSE(view->body()->isEnabled());
    studio->setBusy(false);
    EXPECT_TRUE(view->body()->isEnabled());
}

TEST_F(MusicalPanel, GridSwitchesAndFieldsAreOneSettingsStepEach) {
    openTone(1);
    show();
    const size_t before = steps();
    click("Snap to grid");
    EXPECT_TRUE(studio->musicGrid().snap);
    EXPECT_TRUE(studio->musicGrid().enabled);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(studio->active().history.back().label, "Musical grid");
    EXPECT_TRUE(control<QCheckBox>("Show bars")->isChecked());
    click("Show bars");
    EXPECT_FALSE(studio->musicGrid().enabled);
    EXPECT_TRUE(studio->musicGrid().snap);
    // 401 is refused: the grid stays, the message shows, the field reads the grid again.
    type("Grid BPM", "401");
    EXPECT_EQ(studio->musicGrid().bpm, 120);
    EXPECT_EQ(studio->status(), kTempoMessage);
    EXPECT_EQ(view->statusText()->text(), kTempoMessage);
    EXPECT_EQ(control<NumberField>("Grid BPM")->text(), "120");
    // Typing commits once, on Return: 1 and 12 are never tried on the way to 96.
    const size_t typed = steps();
    type("Grid BPM", "96");
    EXPECT_EQ(studio->musicGrid().bpm, 96);
    EXPECT_EQ(steps(), typed + 1);
    EXPECT_EQ(view->tempoText()->text(), "From 96.0 BPM to");
    // Set bar 1 reads the play head when it is applied.
    studio->setPlayhead(0.5);
    click("Set bar 1 at playhead");
    EXPECT_EQ(studio->musicGrid().origin, 0.5);
    // Each undo puts the controls back.
    studio->undo();
    studio->undo();
    EXPECT_EQ(control<NumberField>("Grid BPM")->text(), "120");
    EXPECT_EQ(view->lastChangeText()->text(), "Last change: Musical grid");
}

TEST_F(MusicalPanel, TextsFollowTheModels) {
    openTone(1);
    show();
    EXPECT_EQ(view->lastChangeText()->text(), "No changes to undo");
    EXPECT_EQ(view->scopeText()->text(), "Whole file");
    studio->setSelection(TimeRange{0.1, 0.5});
    EXPECT_EQ(view->scopeText()->text(), "Selected time range");
    studio->musicTools().setStrength(99.9);
    EXPECT_EQ(view->strengthText()->text(), "99%");
    input(InputEventType::keyDown,
          [&] { studio->updateMusicGrid([](MusicalGrid& grid) { grid.swing = 0.66; }); });
    EXPECT_EQ(view->swingText()->text(), "66%");
    EXPECT_EQ(view->preserveNote()->text(), "Tempo changes without transposing notes.");
    click("Preserve pitch");
    EXPECT_FALSE(studio->musicTools().preservePitch());
    EXPECT_EQ(view->preserveNote()->text(), "Tape speed: faster raises pitch; slower lowers it.");
    EXPECT_EQ(view->lastChangeText()->text(), "Last change: Preserve pitch");
    show(true);
    EXPECT_EQ(view->scopeText()->text(), "Selected range");
    studio->setSelection(std::nullopt);
    EXPECT_EQ(view->scopeText()->text(), "Whole file");
    // The compact strip leaves out the notes of three groups and keeps the preserve-pitch one.
    for (QLabel* label : view->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().startsWith("Grid BPM changes the ruler")) << label->text().toStdString();
    EXPECT_TRUE(view->preserveNote()->isVisibleTo(view));
}

TEST_F(MusicalPanel, ChangeTempoAndStretchChangeTheLength) {
    openTone(2);
    show();
    input(InputEventType::keyDown,
          [&] { studio->updateMusicGrid([](MusicalGrid& grid) { grid.bpm = 100; }); });
    type("Target BPM", "150");
    EXPECT_EQ(studio->musicTools().targetBPM(), 150);
    const double frames = double(studio->clip().frames());
    click("Change tempo");
    finish();
    EXPECT_NEAR(double(studio->clip().frames()), frames * 2 / 3, frames * 0.01);
    EXPECT_EQ(studio->musicGrid().bpm, 150);
    const double changed = double(studio->clip().frames());
    type("Stretch percent", "200");
    click("Stretch");
    finish();
    EXPECT_NEAR(double(studio->clip().frames()), changed * 2, changed * 0.01);
    EXPECT_EQ(studio->musicGrid().bpm, 150);
}

TEST_F(MusicalPanel, ShiftPitchKeepsThePitchApartFromTheSpeedAndTuneWaitsForADetection) {
    openTone(1, 440, 48000);
    show();
    EXPECT_FALSE(control<QPushButton>("Tune to note")->isEnabled());
    click("Preserve pitch");
    ASSERT_FALSE(studio->musicTools().preservePitch());
    type("Semitones", "12");
    type("Cents", "-50");
    const int64_t frames = studio->clip().frames();
    click("Shift pitch");
    finish();
    EXPECT_NEAR(double(studio->clip().frames()), double(frames), double(frames) * 0.01);
    click("Detect pitch");
    finish();
    ASSERT_TRUE(studio->musicTools().detectedHz());
    EXPECT_NEAR(test::centsBetween(*studio->musicTools().detectedHz(), 440), 1150, 10);
    EXPECT_TRUE(control<QPushButton>("Tune to note")->isEnabled());
    EXPECT_EQ(view->detectedText()->text(), studio->musicTools().detectedLabel());
    EXPECT_EQ(control<QComboBox>("Target note")->currentText(), noteName(studio->musicTools().targetNote()));
}

TEST_F(MusicalPanel, NumberFieldsReadTheUsersLocale) {
    openTone(1);
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    show();
    type("Cents", "1,5");
    EXPECT_EQ(studio->musicTools().cents(), 1.5);
    EXPECT_EQ(control<NumberField>("Cents")->text(), "1,5");
    type("Cents", "zwei");
    EXPECT_EQ(studio->musicTools().cents(), 1.5);
    type("Cents", "inf");
    EXPECT_EQ(studio->musicTools().cents(), 1.5);
    QLocale::setDefault(saved);
}

TEST_F(MusicalPanel, BothLayoutsAreDrawnForReview) {
    openTone(1);
    show(false);
    EXPECT_NE(view->findChild<QScrollArea*>(), nullptr);
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    ASSERT_TRUE(
        view->grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/musical-tools.png"));
    show(true);
    QScrollArea* strip = view->findChild<QScrollArea*>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The four groups at their widths; nothing cut off at the dock's smallest height.
    std::vector<int> widths;
    for (const char* title :
         {"Bars & beats grid", "Tempo & stretch", "Pitch & musical notes", "Quantise audio timing"})
        widths.push_back(view->control(QString::fromUtf8(title))->width());
    EXPECT_EQ(widths, (std::vector<int>{340, 300, 370, 300}));
    for (QWidget* child : strip->widget()->findChildren<QWidget*>())
        if (child->isVisibleTo(view)) {
            EXPECT_LE(child->mapTo(strip->widget(), QPoint(0, child->height())).y(),
                      strip->viewport()->height())
                << child->accessibleName().toStdString();
        }
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisibleTo(view) && !label->wordWrap() && label != view->statusText()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    studio->setStatus(
        "A long status line that the compact strip has no room for, so it is cut off at the right");
    EXPECT_EQ(view->statusText()->accessibleName(), studio->status());
    ASSERT_TRUE(holder->grab().save(QString::fromStdString(tq::testsupport::reviewDir()) +
                                    "/musical-tools-compact.png"));
}

TEST_F(MusicalPanel, AGridSetInThePanelIsSavedAndOpenedAgain) {
    openTone(1);
    show();
    type("Grid BPM", "132");
    click("Snap to grid");
    testsupport::ScratchFolder folder;
    const QString file = QString::fromStdString(folder.file("grid.brdlwk"));
    ScriptedDialogs dialogs;
    dialogs.saveAnswers.push_back(file);
    DialogsScope scope(dialogs);
    studio->saveProject();
    finish();
    ASSERT_TRUE(QFileInfo::exists(file));
    const auto xml = testsupport::runProcess({"plistutil", "-i", file.toStdString(), "-f", "xml"});
    ASSERT_EQ(xml.exitCode, 0);
    const size_t music = xml.output.find("<key>music</key>");
    ASSERT_NE(music, std::string::npos);
    for (const char* key : {"bpm", "beats", "denominator", "division", "origin", "enabled", "snap", "swing"})
        EXPECT_NE(xml.output.find(std::string("<key>") + key + "</key>", music), std::string::npos) << key;
    studio->openProject(QUrl::fromLocalFile(file));
    finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->musicGrid().bpm, 132);
    EXPECT_TRUE(studio->musicGrid().snap);
    EXPECT_EQ(control<NumberField>("Grid BPM")->text(), "132");
}

// Every glossary term that the section lane, the section settings and this panel pass has an
// exact entry of its own (no keyword fallback stands in).
TEST(MusicalPanelGlossary, EveryTermOfTheThreeViewsHasAnEntry) {
    std::set<std::string_view> listed;
    for (const auto& [term, text] : DefinitionText::rows())
        listed.insert(term);
    for (const auto& [term, text] : DefinitionText::viewRows())
        listed.insert(term);
    const char* terms[] = {// The section lane.
                           "Split", "Duplicate", "Auto crossfade", "Enable editable sections",
                           // The section settings.
                           "Section settings", "Name", "Gain", "Fade in", "Fade in (seconds)", "Fade out",
                           "Fade out (seconds)", "Undo", "Redo", "Update section",
                           // The musical tools panel.
                           "Bars & beats grid", "Show bars", "Snap to grid", "BPM", "Grid BPM", "Beats",
                           "Beat unit", "Quantise", "Swing", "Set bar 1 at playhead", "Snap selection",
                           "Target BPM", "Change tempo", "Preserve pitch", "Length", "Stretch percent",
                           "Stretch", "Semitones", "Cents", "Shift pitch", "Detect pitch", "Target note",
                           "Reference Hz", "Hz", "Tune to note", "Quantise audio timing",
                           "Detection threshold", "Detect hits", "Strength", "Quantise audio"};
    for (const char* term : terms) {
        EXPECT_TRUE(listed.count(term)) << term;
        EXPECT_FALSE(DefinitionText::lookup(term).empty()) << term;
    }
}

} // namespace
