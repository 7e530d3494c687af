// The rack views' coalescing observer: one check per burst, announcements only when the rack
// views' state differs, the edge cases of a Studio that goes away and of refresh().
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QSignalSpy>

using namespace tq;

namespace {

class RackViewUpdatesTest : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        updates = &studio->rackViewUpdates();
        spy = std::make_unique<QSignalSpy>(updates, &RackViewUpdates::changed);
    }
    // Runs the queued checks; returns how many announcements they made.
    int settle() {
        QCoreApplication::processEvents();
        const int count = int(spy->count());
        spy->clear();
        return count;
    }
    RackViewUpdates* updates = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(RackViewUpdatesTest, MadeOnceAndOwnedByTheStudio) {
    EXPECT_EQ(&studio->rackViewUpdates(), updates);
    EXPECT_EQ(updates->parent(), studio.get());
    EXPECT_EQ(updates->revision(), 0);
    // Without a file the document's id and name are empty and the first flag is off.
    EXPECT_TRUE(updates->snapshot().text[0].isEmpty());
    EXPECT_TRUE(updates->snapshot().text[1].isEmpty());
    EXPECT_FALSE(updates->snapshot().flags[0]);
}

TEST_F(RackViewUpdatesTest, BurstsAndWhatTheyAnnounce) {
    open(clip(2, 1000, 0.1f), "Take A");
    settle();
    const RackEffect gate(EffectKind::gate), limiter(EffectKind::limiter);
    studio->setRack({gate, limiter});
    settle();

    struct Row {
        const char* change;
        std::function<void()> make;
        int announced;
    };
    const std::vector<Row> rows = {
        {"ten changes in one turn",
         [&] {
             for (int i = 0; i < 4; ++i) {
                 studio->setStatus(QString("status %1").arg(i));
                 studio->setBusy(i % 2 == 0);
             }
             studio->setSelection(TimeRange{0.1, 0.2});
             studio->setBusy(false);
         },
         1},
        {"viewport, zoom and mode only",
         [&] {
             studio->setViewport(TimeRange{0.2, 0.4});
             studio->setVerticalZoom(3);
             studio->setMode("Spectrum");
         },
         0},
        {"one parameter value",
         [&] {
             auto rack = studio->rack();
             rack[0].values["threshold"] = -30;
             studio->setRack(rack);
         },
         1},
        {"a slot switched off",
         [&] {
             auto rack = studio->rack();
             rack[1].enabled = false;
             studio->setRack(rack);
         },
         1},
        {"the rack bypassed", [&] { studio->setRackBypassed(true); }, 1},
        {"slots reordered",
         [&] {
             studio->setRack({studio->rack()[1], studio->rack()[0]});
         },
         1},
        {"the same rack assigned again", [&] { studio->setRack(std::vector<RackEffect>(studio->rack())); },
         0},
        {"a selection and back",
         [&] {
             const auto before = studio->selection();
             studio->setSelection(TimeRange{0.5, 0.6});
             studio->setSelection(before);
         },
         0},
        {"an EQ band chosen", [&] { studio->setSelectedEQBand(3); }, 1},
        {"the play head and the meter",
         [&] {
             studio->setPlayhead(0.7);
             studio->setMeter(0.5f);
         },
         0},
    };
    for (const Row& row : rows) {
        const std::int64_t before = updates->revision();
        row.make();
        EXPECT_EQ(settle(), row.announced) << row.change;
        EXPECT_EQ(updates->revision(), before + row.announced) << row.change;
        EXPECT_FALSE(updates->pending()) << row.change;
    }
}

TEST_F(RackViewUpdatesTest, AnotherTabWithTheSameRackAnnounces) {
    open(clip(1, 1000, 0.1f), "First");
    open(clip(1, 1000, 0.1f), "Second");
    studio->setRack({});
    settle();
    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(updates->snapshot().text[1], "First");
    EXPECT_EQ(updates->snapshot().text[0], QString::fromStdString(studio->active().id.text()));
}

TEST_F(RackViewUpdatesTest, RefreshAnnouncesAtOnceAndTheQueuedCheckFindsNothing) {
    const RackEffect eq(EffectKind::parametric);
    studio->setRack({eq});
    settle();
    rackParameterBinding(*studio, eq.id, "b2t", {0, 10}, 0).set(4);
    EXPECT_TRUE(updates->pending());
    const std::int64_t before = updates->revision();
    updates->refresh();
    EXPECT_EQ(updates->revision(), before + 1);
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(settle(), 1) << "only the refresh announced";
    EXPECT_EQ(updates->revision(), before + 1);
    // The play head alone changes nothing, refreshed or not.
    studio->setPlayhead(0.3);
    updates->refresh();
    EXPECT_EQ(updates->revision(), before + 1);
}

TEST_F(RackViewUpdatesTest, ACheckAfterTheStudioIsGoneDoesNothing) {
    studio->setStatus("going");
    EXPECT_TRUE(updates->pending());
    // The observer goes with its Studio; its queued check must not run on either.
    QPointer<RackViewUpdates> watched(updates);
    studio.reset();
    EXPECT_TRUE(watched.isNull());
    QCoreApplication::processEvents();

    // A free-standing observer outliving its Studio.
    auto other = std::make_unique<Studio>();
    other->timer()->stop();
    RackViewUpdates loose(*other);
    QSignalSpy announced(&loose, &RackViewUpdates::changed);
    other->setStatus("changed");
    EXPECT_TRUE(loose.pending());
    other.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(loose.pending());
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(loose.studio(), nullptr);
}

} // namespace
