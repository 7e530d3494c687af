// The section commands through a real Studio: each edit renders in the background and lands as
// one undo step with its audio, markers and arrangement; refusals leave everything as it was.
#include "main/sections/SectionSettingsForm.hpp"
#include "main/sections/SectionTimeline.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>

namespace tq {
namespace {

constexpr double rate = 8000;
const QString cannotEdit =
    "Cannot edit sections: the result must contain audio and fit within the file-size limit.";

AudioClip tone(int64_t frames, size_t channels = 2, double at = rate, double frequency = 0.05) {
    std::vector<Samples> samples(channels);
    for (size_t k = 0; k < channels; ++k)
        for (int64_t i = 0; i < frames; ++i)
            samples[k].push_back(float(std::sin(frequency * double(i)) * (k % 2 ? -0.3 : 0.3)));
    return AudioClip::fromSamples(std::move(samples), at);
}

class StudioSections : public StudioFixture {
  protected:
    // Waits on the event loop, with a deadline, for the background render to land.
    void settle() {
        QElapsedTimer timer;
        timer.start();
        while (studio->busy() && timer.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(studio->busy());
    }
    void openSectioned(const AudioClip& audio, const QString& name = "take.wav") {
        open(audio, name);
        studio->enableSections();
        ASSERT_TRUE(studio->active().sections.has_value());
    }
    const SectionTimeline& timeline() const { return *studio->active().sections; }
    const std::vector<AudioSection>& sections() const { return timeline().sections; }
    // The arrangement rendered now equals the document's audio.
    void expectAudioIsTheRender() {
        const AudioClip rendered = timeline().render();
        const AudioClip& audio = studio->active().clip;
        ASSERT_EQ(rendered.channelCount(), audio.channelCount());
        for (size_t k = 0; k < audio.channelCount(); ++k)
            EXPECT_EQ(rendered.channel(k), audio.channel(k));
    }
    void playAt(int64_t sample) { studio->setPlayhead(double(sample) / rate); }
};

TEST_F(StudioSections, EnablingKeepsTheAudioAndMakesNoUndoStep) {
    const AudioClip audio = tone(8000);
    openSectioned(audio, "Intro.wav");
    EXPECT_EQ(sections().size(), 1u);
    EXPECT_EQ(sections()[0].name, "Intro.wav");
    EXPECT_EQ(studio->selectedSection(), sections()[0].id);
    EXPECT_TRUE(studio->active().history.empty());
    EXPECT_EQ(studio->status(),
              "Single timeline · drag a section to reorder; drag its edges to trim or restore. "
              "Split at the playhead.");
    EXPECT_EQ(studio->active().clip.channels, audio.channels);
}

TEST_F(StudioSections, AudioPastTheLimitsGetsNoArrangement) {
    // 601 s: every later edit and the project reader would refuse such an arrangement.
    open(AudioClip(std::vector<Channel>{std::make_shared<const Samples>(601 * 8000, 0.1f)}, rate));
    studio->enableSections();
    EXPECT_FALSE(studio->active().sections.has_value());
    EXPECT_EQ(studio->status(), cannotEdit);
}

TEST_F(StudioSections, SplitUndoAndRedo) {
    const AudioClip audio = tone(8000);
    openSectioned(audio);
    playAt(3000);
    studio->splitSection();
    EXPECT_TRUE(studio->busy());
    settle();
    ASSERT_EQ(sections().size(), 2u);
    EXPECT_EQ(studio->active().clip.channel(0), audio.channel(0));
    EXPECT_EQ(studio->status(),
              "Split section. Drag section edges to trim or restore audio. Undo is available.");
    studio->undo();
    EXPECT_EQ(sections().size(), 1u);
    EXPECT_EQ(studio->status(), "Undid split section.");
    studio->redo();
    EXPECT_EQ(sections().size(), 2u);
    expectAudioIsTheRender();
}

TEST_F(StudioSections, SplitRefusals) {
    openSectioned(tone(8000));
    for (int64_t at : {int64_t(0), int64_t(8000), int64_t(9000)}) {
        playAt(at);
        studio->splitSection();
        EXPECT_FALSE(studio->busy());
        EXPECT_EQ(studio->status(), "Place the playhead inside the audio to split.");
    }
    // Two sections of different places joined by a 40-sample crossfade (5 ms at 8 kHz).
    studio->trimSection(sections()[0].id, true, 1000);
    settle();
    playAt(2000);
    studio->splitSection();
    settle();
    studio->trimSection(sections()[0].id, false, -500);
    settle();
    ASSERT_EQ(timeline().placements()[1].overlap, 40);
    const int64_t start = timeline().placements()[1].start;
    playAt(start + 10);
    studio->splitSection();
    EXPECT_EQ(studio->status(), "Place the split outside the crossfade, or turn Auto crossfade off first.");
    EXPECT_EQ(sections().size(), 2u);
    // With Auto crossfade off the same place splits.
    studio->changeSections("Crossfade setting", [](SectionTimeline& t) { t.automatic = false; });
    settle();
    playAt(start + 10);
    studio->splitSection();
    settle();
    EXPECT_EQ(sections().size(), 3u);
}

TEST_F(StudioSections, Commands) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    const auto three = [this] {
        playAt(8000);
        studio->splitSection();
        settle();
        playAt(16000);
        studio->splitSection();
        settle();
    };
    const Case cases[] = {
        {"trim back past the source restores only what it holds",
         [this] {
             studio->trimSection(sections()[0].id, false, -16000);
             settle();
             studio->trimSection(sections()[0].id, false, 80000);
         },
         [this] { EXPECT_EQ(sections()[0].upper, 24000); }},
        {"trim the left edge past the length leaves one sample",
         [this] { studio->trimSection(sections()[0].id, true, 99999); },
         [this] {
             EXPECT_EQ(sections()[0].length(), 1);
             EXPECT_EQ(studio->active().clip.frames(), 1);
         }},
        {"move the first past the third's midpoint",
         [&] {
             three();
             studio->moveSection(sections()[0].id, 20001);
         },
         [this] {
             EXPECT_EQ(sections()[2].lower, 0);
             EXPECT_EQ(sections()[0].lower, 8000);
         }},
        {"move the first before the first midpoint",
         [&] {
             three();
             studio->moveSection(sections()[0].id, 100);
         },
         [this] { EXPECT_EQ(sections()[0].lower, 0); }},
        {"delete in the middle crossfades the pieces",
         [this] {
             studio->setSelection(TimeRange{1, 2});
             studio->deleteSelection();
         },
         [this] {
             ASSERT_EQ(sections().size(), 2u);
             EXPECT_EQ(timeline().placements()[1].overlap, 40);
             EXPECT_EQ(studio->active().clip.frames(), 16000 - 40);
             EXPECT_FALSE(studio->selection().has_value());
         }},
        {"delete with Auto crossfade off joins without overlap",
         [this] {
             studio->changeSections("Crossfade setting", [](SectionTimeline& s) { s.automatic = false; });
             settle();
             studio->setSelection(TimeRange{1, 2});
             studio->deleteSelection();
         },
         [this] {
             EXPECT_EQ(sections().size(), 2u);
             EXPECT_EQ(studio->active().clip.frames(), 16000);
         }},
        {"crop inside one section",
         [this] {
             studio->changeSections("Fades", [](SectionTimeline& s) {
                 s.sections[0].fadeIn = 0.5;
                 s.sections[0].fadeOut = 0.5;
             });
             settle();
             studio->setSelection(TimeRange{1, 2});
             studio->trim();
         },
         [this] {
             ASSERT_EQ(sections().size(), 1u);
             EXPECT_EQ(sections()[0].fadeIn, 0);
             EXPECT_EQ(sections()[0].fadeOut, 0);
             EXPECT_EQ(studio->active().clip.frames(), 8000);
             // Every identity is new: the first section is the selected one.
             EXPECT_EQ(studio->selectedSection(), sections()[0].id);
         }},
        {"paste at the play head splits and inserts between the halves",
         [this] {
             studio->setClipboard(tone(4000, 2, rate, 0.2));
             playAt(8000);
             studio->pasteAudio();
         },
         [this] {
             ASSERT_EQ(sections().size(), 3u);
             EXPECT_EQ(sections()[1].name, "Pasted audio");
             EXPECT_EQ(studio->active().clip.frames(), 24000 + 4000 - 80);
             EXPECT_EQ(timeline().sources.size(), 2u);
         }},
        {"duplicate inserts a copy after the selected section", [this] { studio->duplicateSection(); },
         [this] {
             ASSERT_EQ(sections().size(), 2u);
             EXPECT_EQ(sections()[1].name, "take.wav copy");
             EXPECT_NE(sections()[1].id, sections()[0].id);
             EXPECT_EQ(studio->selectedSection(), sections()[0].id);
         }},
        {"removing the only section is refused", [this] { studio->removeSection(); },
         [this] {
             EXPECT_EQ(sections().size(), 1u);
             EXPECT_EQ(studio->status(), cannotEdit);
             EXPECT_TRUE(studio->active().history.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        openSectioned(tone(24000));
        c.run();
        settle();
        c.check();
        expectAudioIsTheRender();
    }
}

TEST_F(StudioSections, PasteOfAnotherFormatIsRefused) {
    openSectioned(tone(8000));
    studio->setClipboard(tone(100, 2, 44100));
    studio->pasteAudio();
    EXPECT_EQ(studio->status(), "Paste requires matching sample rates and channel counts.");
    studio->setClipboard(tone(100, 1, rate));
    studio->pasteAudio();
    EXPECT_EQ(studio->status(), "Paste requires matching sample rates and channel counts.");
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(studio->active().history.empty());
}

TEST_F(StudioSections, MarkersTravelWithTheirAudio) {
    openSectioned(tone(24000));
    playAt(8000);
    studio->splitSection();
    settle();
    const Cue onSecond{Uuid::random(), 1.5, "Chorus", ""};
    const Cue onFirst{Uuid::random(), 0.5, "Verse", ""};
    studio->setMarkersOf(studio->active().id, {onSecond, onFirst});
    studio->changeSections("Crossfade setting", [](SectionTimeline& t) { t.automatic = false; });
    settle();
    studio->moveSection(sections()[1].id, 0);
    settle();
    ASSERT_EQ(studio->markers().size(), 2u);
    EXPECT_NEAR(studio->markers()[0].time, 0.5, 1e-9);
    EXPECT_NEAR(studio->markers()[1].time, 2.5, 1e-9);
    // The audio under "Verse" deleted: the marker goes with it.
    studio->setSelection(TimeRange{2.25, 2.75});
    studio->deleteSelection();
    settle();
    ASSERT_EQ(studio->markers().size(), 1u);
    EXPECT_EQ(studio->markers()[0].id, onSecond.id);
}

TEST_F(StudioSections, UndoBringsAudioMarkersAndArrangementBackTogether) {
    const AudioClip audio = tone(16000);
    openSectioned(audio);
    studio->setMarkersOf(studio->active().id, {Cue{Uuid::random(), 1.75, "End", ""}});
    studio->setSelection(TimeRange{1, 1.5});
    studio->deleteSelection();
    settle();
    ASSERT_EQ(sections().size(), 2u);
    const AudioClip edited = studio->active().clip;
    EXPECT_NEAR(studio->markers()[0].time, 1.25 - 40 / rate, 1e-9);
    studio->undo();
    EXPECT_EQ(sections().size(), 1u);
    EXPECT_EQ(studio->active().clip.channels, audio.channels);
    EXPECT_NEAR(studio->markers()[0].time, 1.75, 1e-9);
    studio->redo();
    EXPECT_EQ(sections().size(), 2u);
    EXPECT_EQ(studio->active().clip.channel(0), edited.channel(0));
    EXPECT_NEAR(studio->markers()[0].time, 1.25 - 40 / rate, 1e-9);
    // A plain edit ends the arrangement; its undo brings the arrangement back.
    studio->commit("Gain", studio->active().clip.processed(std::nullopt, "Gain", -3));
    EXPECT_FALSE(studio->active().sections.has_value());
    studio->undo();
    ASSERT_TRUE(studio->active().sections.has_value());
    EXPECT_EQ(sections().size(), 2u);
}

TEST_F(StudioSections, ARenderForAnotherDocumentIsDropped) {
    const AudioClip first = tone(16000), second = tone(8000, 2, rate, 0.3);
    openSectioned(first, "one.wav");
    open(second, "two.wav");
    ASSERT_TRUE(studio->choose(0, true));
    studio->setSelection(TimeRange{0.5, 1});
    studio->deleteSelection();
    ASSERT_TRUE(studio->busy());
    // The switch is refused while busy; the document list changes under the job instead.
    auto sessions = studio->sessions();
    std::swap(sessions[0], sessions[1]);
    studio->setSessions(sessions);
    settle();
    EXPECT_EQ(studio->sessions()[1].clip.channels, first.channels);
    EXPECT_EQ(studio->sessions()[1].sections->sections.size(), 1u);
    EXPECT_TRUE(studio->sessions()[1].history.empty());
    EXPECT_EQ(studio->sessions()[0].clip.channels, second.channels);
    EXPECT_FALSE(studio->sessions()[0].sections.has_value());
}

TEST_F(StudioSections, RefusalsChangeNothing) {
    openSectioned(tone(8000));
    const QString before = studio->status();
    studio->setBusy(true);
    studio->duplicateSection();
    EXPECT_TRUE(studio->active().history.empty());
    studio->setBusy(false);
    studio->setCompare(true);
    studio->duplicateSection();
    EXPECT_FALSE(studio->busy());
    studio->setCompare(false);
    studio->setSelectedChannel(1);
    studio->duplicateSection();
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->status(),
              "Select all channels for length-changing edits, or Copy to New to edit this channel "
              "independently.");
    studio->setSelectedChannel(std::nullopt);
    EXPECT_TRUE(studio->active().history.empty());
    EXPECT_EQ(sections().size(), 1u);
    // Choosing a section that does not exist does nothing; an existing one selects its range.
    studio->chooseSection(Uuid::random());
    EXPECT_FALSE(studio->selection().has_value());
    studio->chooseSection(sections()[0].id);
    ASSERT_TRUE(studio->selection().has_value());
    EXPECT_EQ(studio->selection()->upper, 1.0);
}

TEST_F(StudioSections, SettingsForm) {
    openSectioned(tone(16000));
    playAt(8000);
    studio->splitSection();
    settle();
    studio->changeSections("Name", [](SectionTimeline& t) {
        t.sections[0].name = "Intro";
        t.sections[0].gain = -3;
    });
    settle();
    const Uuid id = sections()[0].id;
    SectionSettingsForm& form = studio->sectionSettingsForm(id);
    EXPECT_EQ(form.name(), "Intro");
    EXPECT_EQ(form.gain(), -3);
    // Typed values survive rebuilding the panel; the form is not refreshed from the section.
    input(InputEventType::keyDown, [&] { form.setName("Verse"); });
    EXPECT_EQ(&studio->sectionSettingsForm(id), &form);
    EXPECT_EQ(form.name(), "Verse");
    // A gain change is a settings step; undo restores the field, not the audio.
    const AudioClip audio = studio->active().clip;
    wait(1000);
    input(InputEventType::keyDown, [&] { form.setGain(-12); });
    ASSERT_FALSE(studio->active().history.empty());
    EXPECT_EQ(studio->active().history.back().label, "Section gain");
    studio->undo();
    EXPECT_EQ(form.gain(), -3);
    EXPECT_EQ(studio->active().clip.channels, audio.channels);
    // Fades out of range apply within 0...600 s; the envelope of the split goes.
    form.setFadeIn(900);
    form.setFadeOut(-2);
    studio->updateSection(id);
    settle();
    EXPECT_EQ(sections()[0].name, "Verse");
    EXPECT_EQ(sections()[0].fadeIn, 600);
    EXPECT_EQ(sections()[0].fadeOut, 0);
    EXPECT_FALSE(sections()[0].envelopeUpper.has_value());
    EXPECT_EQ(studio->active().history.back().label, "Section settings");
    // A form for a section that is gone still commits a step and changes nothing.
    const Uuid gone = Uuid::random();
    EXPECT_EQ(studio->sectionSettingsForm(gone).name(), "");
    const size_t steps = studio->active().history.size();
    const auto arrangement = sections();
    studio->updateSection(gone);
    settle();
    EXPECT_EQ(studio->active().history.size(), steps + 1);
    EXPECT_EQ(sections(), arrangement);
}

} // namespace
} // namespace tq
