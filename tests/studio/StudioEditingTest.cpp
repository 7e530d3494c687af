// Studio's edit commands and marker operations on real documents: clipboard, paste, delete and
// crop with their guards and marker moves; fade curves and envelope points; markers with their
// one undoable path.
#include "studio/StudioFixture.hpp"

#include <cmath>
#include <limits>

using tq::Cue;
using tq::TimeRange;

namespace {

// `channels` channels of `frames` samples at 1000 Hz; channel c, frame i holds c + i / 10000.
tq::AudioClip ramp(size_t channels, size_t frames, double rate = 1000) {
    std::vector<tq::Samples> samples;
    for (size_t c = 0; c < channels; ++c) {
        tq::Samples channel(frames);
        for (size_t i = 0; i < frames; ++i)
            channel[i] = float(c) + float(i) / 10000;
        samples.push_back(std::move(channel));
    }
    return tq::AudioClip::fromSamples(std::move(samples), rate);
}

std::vector<Cue> markersAt(std::initializer_list<double> times) {
    std::vector<Cue> list;
    for (double t : times) {
        Cue marker;
        marker.time = t;
        list.push_back(marker);
    }
    return list;
}

std::vector<double> times(const std::vector<Cue>& list) {
    std::vector<double> out;
    for (const Cue& marker : list)
        out.push_back(marker.time);
    return out;
}

const QString oneChannelMessage =
    "Select all channels for length-changing edits, or Copy to New to edit this channel "
    "independently.";

} // namespace

class StudioEditing : public StudioFixture {
  protected:
    void openRamp(size_t channels = 2, size_t frames = 2000) { open(ramp(channels, frames)); }
    void setMarkers(std::initializer_list<double> list) {
        studio->setMarkersOf(studio->active().id, markersAt(list));
    }
};

TEST_F(StudioEditing, CopyTakesWhatIsShownAndReportsItsLength) {
    openRamp();
    studio->copySelection();
    ASSERT_TRUE(studio->clipboard());
    EXPECT_EQ(studio->clipboard()->frames(), 2000);
    EXPECT_TRUE(studio->hasClipboard());
    EXPECT_EQ(studio->status(), "Copied 00:02.000 of audio.");

    // During A/B compare the original is copied, with the rack preview on the preview.
    studio->commit("Gain", ramp(2, 1500));
    studio->setCompare(true);
    studio->copySelection();
    EXPECT_EQ(studio->clipboard()->channels, studio->active().original.channels);
    studio->setCompare(false);
    const tq::AudioClip preview = ramp(2, 700);
    studio->setPreviewClip(preview);
    studio->setPreviewEnabled(true);
    studio->copySelection();
    EXPECT_EQ(studio->clipboard()->channels, preview.channels);
    studio->setPreviewEnabled(false);

    // One channel copied alone cannot be pasted into the stereo file.
    studio->setSelection(TimeRange{0.5, 1.0});
    studio->setSelectedChannel(1);
    studio->copySelection();
    ASSERT_EQ(studio->clipboard()->channelCount(), 1u);
    EXPECT_EQ(studio->clipboard()->frames(), 500);
    EXPECT_FLOAT_EQ(studio->clipboard()->channel(0)[0], 1.05f);
    studio->setSelectedChannel(std::nullopt);
    const int revision = studio->revision();
    studio->pasteAudio();
    EXPECT_EQ(studio->status(), "Paste requires matching sample rates and channel counts.");
    EXPECT_EQ(studio->revision(), revision);
}

TEST_F(StudioEditing, CutOfOneChannelCopiesAndThenRefusesTheDelete) {
    openRamp();
    studio->setSelection(TimeRange{0.5, 1.0});
    studio->setSelectedChannel(0);
    studio->cutSelection();
    ASSERT_TRUE(studio->clipboard());
    EXPECT_EQ(studio->clipboard()->channelCount(), 1u);
    EXPECT_EQ(studio->status(), oneChannelMessage);
    EXPECT_EQ(studio->active().clip.frames(), 2000);
    EXPECT_TRUE(studio->active().history.empty());
}

TEST_F(StudioEditing, PasteInsertsAtThePlayheadAndMovesLaterMarkers) {
    openRamp();
    studio->setSelection(TimeRange{0, 0.25});
    studio->copySelection();
    setMarkers({0.5, 1.0, 1.5});
    studio->setPlayhead(1.0);
    studio->setViewport(TimeRange{0.2, 0.4});
    studio->pasteAudio();
    EXPECT_EQ(studio->active().clip.frames(), 2250);
    EXPECT_FLOAT_EQ(studio->active().clip.channel(1)[1000], 1.0f); // the pasted start
    EXPECT_EQ(times(studio->markers()), (std::vector<double>{0.5, 1.25, 1.75}));
    EXPECT_FALSE(studio->selection());
    EXPECT_EQ(studio->viewport().lower, 0);
    EXPECT_EQ(studio->viewport().upper, 1);
    EXPECT_EQ(studio->status(), "Paste audio applied. Compare A/B or undo to go back.");
    studio->undo();
    EXPECT_EQ(studio->active().clip.frames(), 2000);
}

TEST_F(StudioEditing, DeleteAndCropMoveThePlayheadAndTheMarkers) {
    openRamp();
    setMarkers({0.25, 0.5, 0.75, 1.0, 1.75});
    studio->setSelection(TimeRange{0.5, 1.0});
    studio->setPlayhead(1.5);
    studio->deleteSelection();
    EXPECT_EQ(studio->active().clip.frames(), 1500);
    EXPECT_EQ(studio->playhead(), 0.5);
    EXPECT_EQ(times(studio->markers()), (std::vector<double>{0.25, 0.5, 1.25}));
    EXPECT_EQ(studio->status(), "Delete selection applied. Compare A/B or undo to go back.");

    studio->setSelection(TimeRange{0, 1.5});
    studio->deleteSelection();
    EXPECT_EQ(studio->status(), "Select less than the whole file to delete audio.");
    EXPECT_EQ(studio->active().clip.frames(), 1500);

    studio->setSelection(TimeRange{0.25, 1.25});
    studio->setPlayhead(1.4);
    studio->trim();
    EXPECT_EQ(studio->active().clip.frames(), 1000);
    EXPECT_EQ(studio->playhead(), 0);
    EXPECT_EQ(times(studio->markers()), (std::vector<double>{0, 0.25, 1.0}));
    EXPECT_EQ(studio->status(), "Trim to selection applied. Compare A/B or undo to go back.");
}

TEST_F(StudioEditing, LengthChangingCommandsRefuseSilentlyWhenTheyMayNotRun) {
    struct Case {
        const char* what;
        std::function<void(tq::Studio&)> arrange;
    };
    const Case cases[] = {
        {"busy", [](tq::Studio& s) { s.setBusy(true); }},
        {"compare", [](tq::Studio& s) { s.setCompare(true); }},
        {"preview", [](tq::Studio& s) { s.setPreviewEnabled(true); }},
        {"no selection", [](tq::Studio& s) { s.setSelection(std::nullopt); }},
    };
    for (const Case& c : cases) {
        studio = std::make_unique<tq::Studio>();
        studio->timer()->stop();
        openRamp();
        studio->setSelection(TimeRange{0.5, 1.0});
        studio->setSelection(TimeRange{0.5, 1.0});
        studio->copySelection();
        studio->setStatus("");
        c.arrange(*studio);
        for (auto command : {&tq::Studio::deleteSelection, &tq::Studio::trim, &tq::Studio::cutSelection}) {
            (studio.get()->*command)();
            EXPECT_EQ(studio->active().clip.frames(), 2000) << c.what;
            EXPECT_EQ(studio->status(), "") << c.what;
        }
        if (std::string(c.what) != "no selection") {
            studio->pasteAudio();
            EXPECT_EQ(studio->active().clip.frames(), 2000) << c.what;
        }
    }
    // Without a document nothing runs and nothing is said.
    studio = std::make_unique<tq::Studio>();
    const QString idle = studio->status();
    EXPECT_FALSE(studio->structuralEditAllowed());
    studio->pasteAudio();
    studio->copySelection();
    EXPECT_EQ(studio->status(), idle);
    EXPECT_FALSE(studio->hasClipboard());
}

TEST_F(StudioEditing, FadeCurvesAndEnvelopePoints) {
    openRamp();
    struct Case {
        bool fadeIn;
        double firstGain, lastGain;
    };
    for (const Case& c : {Case{true, 0, 1}, Case{false, 1, 0}}) {
        const int revision = studio->revision();
        studio->prepareFadeCurve(c.fadeIn);
        ASSERT_EQ(studio->envelopePoints().size(), 2u);
        EXPECT_EQ(studio->envelopePoints()[0].time, 0);
        EXPECT_EQ(studio->envelopePoints()[0].gain, c.firstGain);
        EXPECT_EQ(studio->envelopePoints()[1].time, 1);
        EXPECT_EQ(studio->envelopePoints()[1].gain, c.lastGain);
        EXPECT_TRUE(studio->showEnvelope());
        EXPECT_EQ(studio->editorTool(), tq::EditorTool::envelope);
        EXPECT_EQ(studio->inspectorTab(), "Fades");
        EXPECT_EQ(studio->revision(), revision);
        EXPECT_EQ(studio->active().clip.frames(), 2000);
    }
    EXPECT_FALSE(tq::ParameterUndoContext::active);

    // Two equal gaps: the earlier one is split, halfway in time and gain.
    std::vector<tq::EnvelopePoint> points(3);
    points[0].time = 0, points[0].gain = 0.5;
    points[1].time = 0.5, points[1].gain = 1.5;
    points[2].time = 1, points[2].gain = 1;
    studio->setEnvelopePoints(points);
    studio->setShowEnvelope(false);
    studio->addEnvelopePoint();
    ASSERT_EQ(studio->envelopePoints().size(), 4u);
    EXPECT_EQ(studio->envelopePoints()[1].time, 0.25);
    EXPECT_EQ(studio->envelopePoints()[1].gain, 1.0);
    EXPECT_TRUE(studio->showEnvelope());

    std::vector<tq::EnvelopePoint> full(16);
    for (size_t i = 0; i < full.size(); ++i)
        full[i].time = double(i) / 15;
    studio->setEnvelopePoints(full);
    studio->addEnvelopePoint();
    EXPECT_EQ(studio->envelopePoints().size(), 16u);
}

TEST_F(StudioEditing, JumpingBetweenMarkers) {
    open(ramp(1, 5000));
    setMarkers({3, 2, 1, 2, std::numeric_limits<double>::quiet_NaN()});
    studio->setPlayhead(1);
    struct Step {
        bool forward;
        double expected;
    };
    // A play head on a marker moves on; two markers at one time are one stop; the ends stay put.
    const Step steps[] = {{true, 2}, {true, 3}, {true, 3}, {false, 2}, {false, 1}, {false, 1}};
    for (const Step& step : steps) {
        studio->jumpMarker(step.forward);
        EXPECT_EQ(studio->playhead(), step.expected);
    }
    // Markers within half a sample of the play head are skipped both ways.
    studio->setPlayhead(2.0004);
    studio->jumpMarker(false);
    EXPECT_EQ(studio->playhead(), 1);
}

TEST_F(StudioEditing, AddingAndMovingMarkers) {
    open(ramp(1, 2000));
    setMarkers({0.1, 0.2, 0.3});
    studio->setPlayhead(5);
    studio->addMarker();
    ASSERT_EQ(studio->markers().size(), 4u);
    EXPECT_EQ(studio->markers().back().time, 2.0);
    EXPECT_EQ(studio->markers().back().name, "Marker 4");
    EXPECT_EQ(studio->status(), "Marker added. Open Markers to name it and add notes.");

    const tq::Uuid id = studio->markers()[0].id;
    struct Case {
        double to, expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{-1, 0}, Case{100, 2}, Case{0.12345, 0.123}, Case{inf, 0.123},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0.123}}) {
        studio->moveMarker(id, c.to);
        EXPECT_EQ(studio->markers()[0].time, c.expected) << c.to;
    }
    const int revision = studio->revision();
    studio->moveMarker(tq::Uuid::random(), 1);
    studio->moveMarker(id, 0.123);
    studio->editMarkers("Marker name / notes", [](std::vector<Cue>& list) { list[1].name = list[1].name; });
    // A time that is not finite is never inserted.
    studio->editMarkers("Add marker", [](std::vector<Cue>& list) {
        Cue broken;
        broken.time = std::numeric_limits<double>::quiet_NaN();
        list.push_back(broken);
    });
    EXPECT_EQ(studio->revision(), revision);
    EXPECT_EQ(studio->markers().size(), 4u);
}

TEST_F(StudioEditing, MarkerChangesUndoOnTheirOwnDocument) {
    open(ramp(1, 2000), "a.wav");
    const tq::Uuid first = studio->active().id;
    input(tq::InputEventType::keyDown, [&] { studio->addMarker(); });
    ASSERT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->active().history.back().label, "Add marker");

    open(ramp(1, 2000), "b.wav");
    input(tq::InputEventType::keyDown, [&] { studio->addMarker(); });
    const int revision = studio->revision();
    // Undo the first document's step while the second is current.
    studio->sessions()[0].history.back().parameters->runUndo();
    EXPECT_TRUE(studio->markersOf(first).empty());
    EXPECT_EQ(studio->markers().size(), 1u);
    EXPECT_EQ(studio->revision(), revision + 1);
    studio->sessions()[0].history.back().parameters->runRedo();
    EXPECT_EQ(studio->markersOf(first).size(), 1u);
}

TEST_F(StudioEditing, UndoAndRedoRestoreTheMarkersOfEveryStepExactly) {
    openRamp(1, 2000);
    setMarkers({0.5, 1.0, 1.5});
    struct State {
        const char* after;
        std::vector<Cue> markers;
        int64_t frames;
        double gain;
    };
    std::vector<State> states;
    auto note = [&](const char* after) {
        states.push_back({after, studio->markers(), studio->active().clip.frames(), studio->gain()});
    };
    auto expectState = [&](const State& state, const char* how) {
        EXPECT_TRUE(studio->markers() == state.markers)
            << how << " " << state.after << ": markers at "
            << ::testing::PrintToString(times(studio->markers())) << ", expected "
            << ::testing::PrintToString(times(state.markers));
        EXPECT_EQ(studio->active().clip.frames(), state.frames) << how << " " << state.after;
        EXPECT_EQ(studio->gain(), state.gain) << how << " " << state.after;
    };
    note("opening");

    // Audio edits, marker edits and a watched setting, interleaved.
    keyGain(0.5);
    note("gain");
    studio->setPlayhead(0.25);
    wait(1000);
    input(tq::InputEventType::keyDown, [&] { studio->addMarker(); });
    note("add marker");
    studio->setSelection(TimeRange{0, 0.25});
    studio->copySelection();
    studio->setPlayhead(1.0);
    studio->pasteAudio();
    ASSERT_EQ(times(studio->markers()), (std::vector<double>{0.5, 1.25, 1.75, 0.25}));
    note("paste");
    wait(1000);
    input(tq::InputEventType::keyDown, [&] {
        studio->editMarkers("Marker name / notes", [](std::vector<Cue>& list) { list[2].notes = "chorus"; });
    });
    note("notes");
    studio->setSelection(TimeRange{0.25, 0.75});
    studio->deleteSelection();
    ASSERT_EQ(times(studio->markers()), (std::vector<double>{0.75, 1.25}));
    note("delete");
    keyGain(0.75);
    note("second gain");
    wait(1000);
    input(tq::InputEventType::leftMouseDown, [&] { studio->moveMarker(studio->markers()[1].id, 1.1); });
    input(tq::InputEventType::leftMouseUp, [] {});
    note("move marker");
    studio->setSelection(TimeRange{0.5, 1.0});
    studio->trim();
    ASSERT_EQ(times(studio->markers()), (std::vector<double>{0.25}));
    note("crop");
    ASSERT_EQ(studio->active().history.size(), states.size() - 1);

    for (size_t i = states.size() - 1; i-- > 0;) {
        studio->undo();
        expectState(states[i], "undo to after");
    }
    EXPECT_FALSE(studio->canUndo());
    for (size_t i = 1; i < states.size(); ++i) {
        studio->redo();
        expectState(states[i], "redo to after");
    }
    EXPECT_FALSE(studio->canRedo());
}

TEST_F(StudioEditing, SelectionEdgeMarkersCanBeUndone) {
    openRamp();
    studio->setSelection(TimeRange{0.5, 1.25});
    wait(1000);
    input(tq::InputEventType::leftMouseDown, [&] { studio->markSelectionEdges(); });
    ASSERT_EQ(studio->markers().size(), 2u);
    EXPECT_EQ(studio->markers()[0].name, "Region start");
    EXPECT_EQ(studio->markers()[0].time, 0.5);
    EXPECT_EQ(studio->markers()[1].name, "Region end");
    EXPECT_EQ(studio->markers()[1].time, 1.25);
    studio->undo();
    EXPECT_TRUE(studio->markers().empty());
    studio->redo();
    EXPECT_EQ(studio->markers().size(), 2u);
}

TEST_F(StudioEditing, RegionsBetweenMarkersAndAudition) {
    open(ramp(1, 96000, 48000));
    setMarkers({1.25, 0.25});
    struct Case {
        std::optional<double> at;
        double lower, upper;
    };
    for (const Case& c : {Case{0.5, 0.25, 1.25}, Case{1.25, 1.25, 2.0}, Case{0.1, 0, 0.25}}) {
        studio->selectMarkerRegion(c.at);
        ASSERT_TRUE(studio->selection());
        EXPECT_EQ(studio->selection()->lower, c.lower) << *c.at;
        EXPECT_EQ(studio->selection()->upper, c.upper) << *c.at;
        EXPECT_EQ(studio->playhead(), c.lower);
        EXPECT_EQ(studio->status(), "Selected between markers (file edges bound the first and last region).");
    }
    setMarkers({0.25, 2.0});
    studio->setSelection(TimeRange{0.1, 0.2});
    studio->selectMarkerRegion(2.0);
    EXPECT_EQ(studio->status(), "No audio after this marker.");
    EXPECT_EQ(studio->selection()->upper, 0.2);
    setMarkers({});
    studio->selectMarkerRegion(std::nullopt);
    EXPECT_EQ(studio->selection()->lower, 0);
    EXPECT_EQ(studio->selection()->upper, 2.0);

    studio->setLoop(true);
    studio->setStatus("");
    studio->auditionMarker(1.0);
    EXPECT_EQ(studio->playhead(), 0);
    EXPECT_FALSE(studio->selection());
    EXPECT_FALSE(studio->loop());
    // Playback from the pre-roll is under way.
    EXPECT_TRUE(studio->busy());
    EXPECT_EQ(studio->status(),
              "Auditioning marker with up to 2 seconds of pre-roll. Selection cleared; looping off.");
    studio->stop();
    EXPECT_FALSE(studio->busy());
}
