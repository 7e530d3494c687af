#include "StudioFixture.hpp"

#include <QSignalSpy>

using tq::InputEventType;
using tq::TimeRange;

namespace {

using StudioDocuments = StudioFixture;

TEST_F(StudioDocuments, EachTabKeepsItsViewAndAFirstVisitGetsTheDefault) {
    open(clip(2, 4000, 0), "long.wav");
    studio->setSelection(TimeRange{3, 3.5});
    studio->setSelectedChannel(1);
    studio->setViewport(TimeRange{0.5, 1});
    studio->setVerticalZoom(4);
    studio->setPlayhead(3.8);
    studio->setShowEnvelope(true);
    open(clip(1, 2000, 0), "short.wav");

    EXPECT_FALSE(studio->selection());
    EXPECT_FALSE(studio->selectedChannel());
    EXPECT_EQ(studio->viewport().lower, 0);
    EXPECT_EQ(studio->verticalZoom(), 1);
    EXPECT_EQ(studio->playhead(), 0);
    EXPECT_FALSE(studio->showEnvelope());
    EXPECT_EQ(studio->envelopePoints().size(), 2u);

    ASSERT_TRUE(studio->choose(0, true));
    ASSERT_TRUE(studio->selection());
    EXPECT_EQ(studio->selection()->upper, 3.5);
    EXPECT_EQ(studio->selectedChannel(), 1);
    EXPECT_EQ(studio->viewport().lower, 0.5);
    EXPECT_EQ(studio->verticalZoom(), 4);
    EXPECT_EQ(studio->playhead(), 3.8);
    EXPECT_TRUE(studio->showEnvelope());
}

TEST_F(StudioDocuments, AViewThatNoLongerFitsIsDroppedOrClamped) {
    open(clip(2, 4000, 0), "a.wav");
    open(clip(1, 1000, 0), "b.wav");
    // Remembered for the short document while the long one is shown, as if it had shrunk since.
    studio->setSelection(TimeRange{0.5, 0.9});
    ASSERT_TRUE(studio->choose(0, true));
    studio->setSelection(TimeRange{2, 3});
    studio->setSelectedChannel(1);
    studio->setPlayhead(3.5);
    studio->rememberTab();
    auto sessions = studio->sessions();
    std::swap(sessions[0].clip, sessions[1].clip); // the long document is now 1 s and mono
    studio->setSessions(sessions);
    ASSERT_TRUE(studio->choose(0, false));
    EXPECT_FALSE(studio->selection());
    EXPECT_FALSE(studio->selectedChannel());
    EXPECT_EQ(studio->playhead(), 1);
}

TEST_F(StudioDocuments, ChoosingRefusesWhileBusyOrOutsideTheList) {
    open(clip(1, 1000, 0), "a.wav");
    open(clip(1, 1000, 0), "b.wav");
    const int revision = studio->revision();
    EXPECT_FALSE(studio->choose(2, true));
    EXPECT_FALSE(studio->choose(-1, true));
    studio->setBusy(true);
    EXPECT_FALSE(studio->choose(0, true));
    EXPECT_EQ(studio->current(), 1);
    EXPECT_EQ(studio->revision(), revision);

    // Choosing the active tab again still stops playback, restores its view and counts a revision.
    studio->setBusy(false);
    studio->setPlaying(true);
    studio->setCompare(true);
    EXPECT_TRUE(studio->choose(1, true));
    EXPECT_FALSE(studio->playing());
    EXPECT_FALSE(studio->compare());
    EXPECT_EQ(studio->revision(), revision + 1);
}

TEST_F(StudioDocuments, StepsStayWithTheirDocument) {
    open(clip(1, 1000, 0), "a.wav");
    studio->commit("Edit", clip(1, 1000, 1));
    wait(1000);
    input(InputEventType::leftMouseDown, [&] { studio->setGain(1); });
    open(clip(1, 1000, 5), "b.wav");
    // Still the same drag, but the open step belonged to the other tab.
    input(InputEventType::leftMouseDragged, [&] { studio->setGain(2); });
    input(InputEventType::leftMouseUp, [] {});
    EXPECT_EQ(studio->sessions()[0].history.size(), 2u);
    EXPECT_EQ(studio->sessions()[1].history.size(), 1u);
    studio->undo();
    EXPECT_EQ(studio->gain(), 1);
    EXPECT_EQ(studio->sessions()[0].history.size(), 2u);
    EXPECT_EQ(studio->sessions()[0].clip.channel(0).front(), 1);
}

TEST_F(StudioDocuments, MarkersAndSourceFormatTravelWithTheirDocument) {
    auto marker = [](double time, const char* name) { return tq::Cue{tq::Uuid::random(), time, name, ""}; };
    tq::SourceAudioFormat flac;
    flac.rate = 96000;
    flac.channels = 1;
    flac.bits = 24;
    flac.container = "FLAC";
    tq::Session a = document("a.flac", clip(1, 2000, 0));
    a.sourceFormat = flac;
    a.markers = {marker(0.5, "verse"), marker(1.5, "outro")};
    const std::vector<tq::Cue> aOpened = a.markers;
    open(a);
    open(clip(1, 3000, 0), "b.wav");
    const tq::Uuid b = studio->active().id;
    EXPECT_FALSE(studio->sourceFormat());
    EXPECT_TRUE(studio->markers().empty());
    studio->setPlayhead(2);
    wait(1000);
    input(InputEventType::keyDown, [&] { studio->addMarker(); });
    const std::vector<tq::Cue> bMarked = studio->markers();

    // An edit of the first document moves its markers only.
    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_EQ(studio->sourceFormat(), flac);
    EXPECT_TRUE(studio->markers() == aOpened);
    studio->commit("Trim", clip(1, 1000, 1), std::vector<tq::Cue>{marker(0.25, "verse")});
    const std::vector<tq::Cue> aTrimmed = studio->markers();
    EXPECT_TRUE(studio->markersOf(b) == bMarked);

    // Undo on the second document takes back its own marker and nothing of the first's.
    ASSERT_TRUE(studio->choose(1, true));
    EXPECT_FALSE(studio->sourceFormat());
    EXPECT_TRUE(studio->markers() == bMarked);
    studio->undo();
    EXPECT_TRUE(studio->markers().empty());
    EXPECT_TRUE(studio->markersOf(studio->sessions()[0].id) == aTrimmed);

    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_TRUE(studio->markers() == aTrimmed);
    studio->undo();
    EXPECT_TRUE(studio->markers() == aOpened);
    EXPECT_EQ(studio->sourceFormat(), flac); // an edit never changes where the audio came from

    // Without a document there are neither markers nor a source format, and nothing to write to.
    studio->setSessions({});
    EXPECT_FALSE(studio->hasFile());
    EXPECT_TRUE(studio->markers().empty());
    EXPECT_FALSE(studio->sourceFormat());
    studio->setMarkersOf(b, {marker(0, "lost")});
    EXPECT_TRUE(studio->markersOf(b).empty());
}

TEST_F(StudioDocuments, MovingATabKeepsTheSameDocumentActive) {
    for (const char* name : {"a", "b", "c"})
        open(clip(1, 10, 0), name);
    ASSERT_TRUE(studio->choose(1, true));
    auto names = [&] {
        QString text;
        for (const auto& session : studio->sessions())
            text += session.name;
        return text;
    };
    const auto ids = [&](int i) { return studio->sessions()[size_t(i)].id; };
    QSignalSpy current(studio.get(), &tq::Studio::currentChanged);
    studio->moveFileTab(ids(0), ids(2));
    EXPECT_EQ(names(), "bca");
    EXPECT_EQ(studio->active().name, "b");
    EXPECT_EQ(current.count(), 1);
    studio->moveFileTab(ids(2), ids(0));
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(studio->active().name, "b");
    studio->setBusy(true);
    studio->moveFileTab(ids(0), ids(2));
    EXPECT_EQ(names(), "abc");
}

} // namespace
