// The musical commands through Studio: grid changes with undo and snapping, tempo and pitch
// changes, pitch detection and tuning, timing anchors and quantise, each one undoable edit that
// restores audio, markers and grid together.
#include "main/musical/MusicTools.hpp"
#include "main/musical/PitchDetection.hpp"
#include "main/musical/Transients.hpp"
#include "tests/musical/MusicAudioSupport.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QDeadlineTimer>

using namespace tq;

namespace {

const QString kTempoMessage = QStringLiteral("Tempo: 20–400 BPM; time signature: 1–16 beats.");

Cue marker(double time, const QString& name, const QString& notes = {}) {
    Cue cue;
    cue.time = time;
    cue.name = name;
    cue.notes = notes;
    return cue;
}

Cue anchor(double time) {
    return marker(time, QStringLiteral("Hit"),
                  QStringLiteral("Timing anchor · drag to correct before quantising"));
}

} // namespace

class StudioMusical : public StudioFixture {
  protected:
    // Runs the event loop until the command's background work has been committed.
    void finish() {
        QDeadlineTimer deadline(20000);
        while (studio->busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(studio->busy());
    }
    void openTone(double seconds, std::size_t channels = 2, double hz = 440, std::vector<Cue> markers = {}) {
        Session session = document("tone.wav", test::tone(hz, 8000, seconds, channels));
        session.markers = std::move(markers);
        open(session);
    }
    void setGrid(const std::function<void(MusicalGrid&)>& change) {
        input(InputEventType::keyDown, [&] { studio->updateMusicGrid(change); });
    }
};

TEST_F(StudioMusical, GridChangeIsOneSettingsStepPerDocument) {
    openTone(1);
    const Uuid first = studio->active().id;
    setGrid([](MusicalGrid& g) { g.bpm = 100; });
    ASSERT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->active().history.back().label, QStringLiteral("Musical grid"));
    EXPECT_EQ(studio->musicGrid().bpm, 100);

    // Invalid changes are refused with the tempo message and leave grid and history alone.
    for (const auto& change : std::vector<std::function<void(MusicalGrid&)>>{
             [](MusicalGrid& g) { g.bpm = 401; }, [](MusicalGrid& g) { g.origin = 600.5; },
             [](MusicalGrid& g) { g.beats = 17; }}) {
        wait(1000);
        studio->setStatus({});
        setGrid(change);
        EXPECT_EQ(studio->status(), kTempoMessage);
        EXPECT_EQ(studio->musicGrid().bpm, 100);
        EXPECT_EQ(studio->active().history.size(), 1u);
    }

    // Undo finds its document by id even after another document became active.
    openTone(1);
    studio->setCurrent(0);
    const int revision = studio->revision();
    ASSERT_EQ(studio->active().id, first);
    studio->undo();
    EXPECT_FALSE(studio->sessions()[0].music && studio->sessions()[0].music->bpm != 120);
    EXPECT_EQ(studio->musicGrid(), MusicalGrid{});
    EXPECT_GT(studio->revision(), revision);
    studio->redo();
    EXPECT_EQ(studio->musicGrid().bpm, 100);
}

TEST_F(StudioMusical, ToolSettingsAreUndoneInTheDocumentHistory) {
    openTone(1);
    MusicTools& tools = studio->musicTools();
    const struct {
        std::function<void()> change;
        const char* label;
    } settings[] = {
        {[&] { tools.setTargetBPM(90); }, "Target tempo"},
        {[&] { tools.setStretch(150); }, "Stretch amount"},
        {[&] { tools.setPreservePitch(false); }, "Preserve pitch"},
        {[&] { tools.setSemitones(3); }, "Pitch semitones"},
        {[&] { tools.setCents(-20); }, "Pitch cents"},
        {[&] { tools.setTargetNote(60); }, "Target note"},
        {[&] { tools.setReference(432); }, "Tuning reference"},
        {[&] { tools.setStrength(40); }, "Quantisation strength"},
        {[&] { tools.setSensitivity(0.5); }, "Transient sensitivity"},
    };
    for (const auto& setting : settings) {
        wait(1000);
        input(InputEventType::keyDown, setting.change);
        EXPECT_EQ(studio->active().history.back().label, QString::fromUtf8(setting.label));
    }
    EXPECT_EQ(studio->active().history.size(), 9u);
    for (int i = 0; i < 9; ++i)
        studio->undo();
    EXPECT_EQ(tools.targetBPM(), 120);
    EXPECT_EQ(tools.stretch(), 100);
    EXPECT_TRUE(tools.preservePitch());
    EXPECT_EQ(tools.cents(), 0);
    EXPECT_EQ(tools.targetNote(), 69);
    EXPECT_EQ(tools.reference(), 440);
    EXPECT_EQ(tools.sensitivity(), 0.2);
    // Changes outside an input event are applied but not recorded.
    tools.setStrength(10);
    EXPECT_TRUE(studio->active().history.empty());
}

TEST_F(StudioMusical, SnapMovesSelectionOrPlayhead) {
    openTone(1);
    // No selection: the play head goes to the nearest step, never past the end.
    studio->setPlayhead(0.3);
    studio->snapToMusic();
    EXPECT_DOUBLE_EQ(studio->playhead(), 0.25);
    studio->setPlayhead(0.99);
    studio->snapToMusic();
    EXPECT_DOUBLE_EQ(studio->playhead(), 1.0);
    // A selection snaps both ends and takes the play head to its start.
    studio->setSelection(TimeRange{0.13, 0.6});
    studio->snapToMusic();
    ASSERT_TRUE(studio->selection());
    EXPECT_DOUBLE_EQ(studio->selection()->lower, 0.125);
    EXPECT_DOUBLE_EQ(studio->selection()->upper, 0.625);
    EXPECT_DOUBLE_EQ(studio->playhead(), 0.125);
    // Narrower than half a step with both ends on one position: nothing changes.
    studio->setSelection(TimeRange{0.26, 0.28});
    studio->snapToMusic();
    EXPECT_DOUBLE_EQ(studio->selection()->lower, 0.26);
    EXPECT_DOUBLE_EQ(studio->selection()->upper, 0.28);
}

TEST_F(StudioMusical, WholeFileTempoChangeMovesGridMarkersAndUndoes) {
    openTone(6, 2, 440, {marker(3, "Verse")});
    setGrid([](MusicalGrid& g) { g.origin = 0.5; });
    const AudioClip before = studio->active().clip;
    studio->transformMusic(90.0 / 120.0, 0, true, 90.0);
    EXPECT_TRUE(studio->busy());
    finish();
    const Session& doc = studio->active();
    EXPECT_EQ(doc.clip.frames(), 64000);
    ASSERT_TRUE(doc.music);
    EXPECT_EQ(doc.music->bpm, 90);
    // Bar 1 stays on its downbeat.
    EXPECT_NEAR(doc.music->origin, 0.5 / 0.75, 1e-12);
    ASSERT_EQ(doc.markers.size(), 1u);
    EXPECT_NEAR(doc.markers[0].time, 4.0, 1e-9);
    ASSERT_TRUE(studio->selection());
    EXPECT_DOUBLE_EQ(studio->selection()->lower, 0);
    EXPECT_DOUBLE_EQ(studio->selection()->upper, 8.0);
    EXPECT_EQ(studio->status(),
              QStringLiteral(
                  "Time/pitch change applied with independent pitch control. Undo restores the source."));
    EXPECT_EQ(doc.history.back().label, QStringLiteral("Tempo / pitch"));

    studio->undo();
    EXPECT_TRUE(test::sameBuffers(studio->active().clip, before));
    EXPECT_EQ(studio->active().markers[0].time, 3);
    EXPECT_EQ(studio->musicGrid().bpm, 120);
    EXPECT_EQ(studio->musicGrid().origin, 0.5);
}

TEST_F(StudioMusical, SelectionTempoChangeKeepsGridAndShiftsLaterMarkers) {
    openTone(6, 2, 440, {marker(0.5, "before"), marker(2, "inside"), marker(5, "after")});
    studio->setSelection(TimeRange{1, 3});
    studio->transformMusic(0.5, 0, false, 90.0);
    finish();
    const Session& doc = studio->active();
    EXPECT_EQ(doc.clip.frames(), 8000 * 8);
    // Without a grid of its own the document now stores the default grid, switched off.
    ASSERT_TRUE(doc.music);
    EXPECT_EQ(*doc.music, MusicalGrid{});
    EXPECT_DOUBLE_EQ(doc.markers[0].time, 0.5);
    EXPECT_DOUBLE_EQ(doc.markers[1].time, 3);
    EXPECT_DOUBLE_EQ(doc.markers[2].time, 7);
    EXPECT_DOUBLE_EQ(studio->selection()->upper, 5);
    EXPECT_EQ(studio->status(),
              QStringLiteral("Tape-style speed change applied: tempo and pitch move together."));
    studio->undo();
    EXPECT_FALSE(studio->active().music);
}

TEST_F(StudioMusical, RefusalsBeforeAnyWork) {
    openTone(1);
    studio->transformMusic(1, 0, true, 10.0);
    EXPECT_EQ(studio->status(), QStringLiteral("Target tempo must be 20–400 BPM."));
    EXPECT_FALSE(studio->busy());
    // A grid whose bar 1 would move past 600 s is refused before any work.
    setGrid([](MusicalGrid& g) { g.origin = 500; });
    studio->transformMusic(0.75, 0, true, 90.0);
    EXPECT_EQ(studio->status(), kTempoMessage);
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->active().history.size(), 1u);
    // One selected channel: a pitch change runs, a speed change is refused.
    studio->setSelectedChannel(1);
    studio->transformMusic(0.5, 0, true, std::nullopt);
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->status(),
              QStringLiteral("Select all channels for length-changing edits, or Copy to New to "
                             "edit this channel independently."));
    const AudioClip before = studio->active().clip;
    studio->transformMusic(1, 300, true, std::nullopt);
    finish();
    EXPECT_EQ(studio->active().clip.channel(0), before.channel(0));
    EXPECT_NE(studio->active().clip.channel(1), before.channel(1));
    EXPECT_EQ(studio->active().clip.frames(), before.frames());
}

TEST_F(StudioMusical, DetectThenTune) {
    openTone(1, 1, 440);
    studio->detectMusicalPitch();
    finish();
    MusicTools& tools = studio->musicTools();
    EXPECT_EQ(tools.targetNote(), 69);
    ASSERT_TRUE(tools.detectedHz());
    EXPECT_NEAR(*tools.detectedHz(), 440, 0.1);
    EXPECT_TRUE(tools.detectedLabel().startsWith(QString::fromUtf8("440.0")));
    EXPECT_TRUE(tools.detectedLabel().contains(QString::fromUtf8(" Hz · A4 · +0.")));
    EXPECT_EQ(studio->active().history.size(), 0u);

    tools.setTargetNote(71);
    studio->tuneToNote();
    finish();
    ASSERT_EQ(studio->active().history.size(), 1u);
    const std::optional<double> tuned = detectedPitch(studio->active().clip);
    ASSERT_TRUE(tuned);
    EXPECT_LT(std::fabs(test::centsBetween(*tuned, 440) - 200), 10);

    // Tuning again compares with the audio now selected, which the tuning itself changed.
    studio->tuneToNote();
    EXPECT_EQ(studio->status(),
              QStringLiteral("The audio or selection changed. Detect pitch again before tuning."));
    studio->detectMusicalPitch();
    finish();
    studio->setSelection(TimeRange{0.2, 0.6});
    studio->tuneToNote();
    EXPECT_EQ(studio->status(),
              QStringLiteral("The audio or selection changed. Detect pitch again before tuning."));
    EXPECT_EQ(studio->active().history.size(), 1u);

    studio->detectMusicalPitch();
    finish();
    tools.setReference(500);
    studio->detectMusicalPitch();
    EXPECT_EQ(studio->status(), QStringLiteral("Reference tuning must be 400–480 Hz."));
    EXPECT_FALSE(studio->busy());
    studio->tuneToNote();
    EXPECT_EQ(studio->status(), QStringLiteral("Detect a note first; reference tuning must be 400–480 Hz."));

    // Silence holds no note.
    open(document("silence.wav", AudioClip::fromSamples({Samples(8000, 0.0f)}, 8000)));
    tools.setReference(440);
    studio->detectMusicalPitch();
    finish();
    EXPECT_FALSE(tools.detectedHz());
    EXPECT_EQ(tools.detectedLabel(),
              QStringLiteral("No stable single-note pitch found. Select a sustained note."));
}

TEST_F(StudioMusical, AnchorsReplaceEachOtherAndQuantiseMovesThem) {
    // Hits at 0.5 s, 1.0 s and 2.13 s in 3 s at 8 kHz; a user marker in between.
    const AudioClip hits = test::bursts({4000, 8000, 17040}, 24000, 8000);
    Session session = document("hits.wav", hits);
    session.markers = {marker(1.5, "Chorus")};
    open(session);

    studio->quantiseMusic();
    EXPECT_EQ(studio->status(), QStringLiteral("Detect timing anchors first, then adjust them if needed."));
    EXPECT_FALSE(studio->busy());

    studio->detectTimingAnchors();
    finish();
    studio->detectTimingAnchors();
    finish();
    const std::vector<Cue>& markers = studio->active().markers;
    ASSERT_EQ(markers.size(), 4u);
    EXPECT_EQ(markers[0].name, QStringLiteral("Chorus"));
    EXPECT_EQ(markers[1].name, QStringLiteral("Hit 1"));
    EXPECT_NEAR(markers[3].time, 2.13, 0.001);
    EXPECT_EQ(studio->status(),
              QStringLiteral("Detected 3 timing anchors. Correct their positions before quantising."));
    EXPECT_EQ(studio->active().history.size(), 2u);

    const AudioClip before = studio->active().clip;
    studio->musicTools().setStrength(50);
    studio->quantiseMusic();
    finish();
    const Session& doc = studio->active();
    EXPECT_EQ(doc.clip.frames(), before.frames());
    EXPECT_NEAR(doc.markers[3].time, 2.1275, 1e-9);
    EXPECT_DOUBLE_EQ(doc.markers[0].time, 1.5);
    // The audio follows the anchor.
    const std::vector<std::int64_t> moved = transients(doc.clip, 0.2);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_LE(std::llabs(moved[2] - 17020), 16);
    EXPECT_EQ(studio->status(),
              QStringLiteral("Timing anchors quantised at 50% strength with pitch preserved."));

    studio->undo();
    EXPECT_TRUE(test::sameBuffers(studio->active().clip, before));
    EXPECT_NEAR(studio->active().markers[3].time, 2.13, 0.001);
    // Undoing both detections leaves only the user's marker.
    studio->undo();
    studio->undo();
    ASSERT_EQ(studio->active().markers.size(), 1u);
    EXPECT_EQ(studio->active().markers[0].name, QStringLiteral("Chorus"));
}

TEST_F(StudioMusical, QuantiseLeavesUnusedAnchorsWhereTheAudioIs) {
    // An anchor at the start of the range and one at its end are not used by quantise: they stay.
    open(document("hits.wav", test::bursts({4000, 8000}, 24000, 8000)));
    std::vector<Cue> markers{anchor(0), anchor(0.49), anchor(3)};
    studio->setMarkersOf(studio->active().id, markers);
    studio->quantiseMusic();
    finish();
    const std::vector<Cue>& after = studio->active().markers;
    ASSERT_EQ(after.size(), 3u);
    EXPECT_DOUBLE_EQ(after[0].time, 0);
    EXPECT_DOUBLE_EQ(after[1].time, 0.5);
    EXPECT_DOUBLE_EQ(after[2].time, 3);
}
