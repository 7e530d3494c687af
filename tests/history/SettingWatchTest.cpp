#include "HistoryFixture.hpp"
#include "Knobs.hpp"

#include <cmath>
#include <limits>

using tq::InputEventType;

namespace {

class SettingWatch : public HistoryFixture {
  protected:
    void SetUp() override {
        HistoryFixture::SetUp();
        own(tracker, steps);
    }
    void watchA(tq::ParameterTracker& through, const QString& label, std::function<void()> after = {}) {
        through.watch(&knobs, &Knobs::aChanged, &Knobs::a, &Knobs::setA, "a", label, tq::NoWatchDetail{},
                      std::move(after));
    }

    Knobs knobs;
    tq::ParameterTracker tracker;
    std::vector<std::shared_ptr<tq::ParameterGroup>> steps;
};

TEST_F(SettingWatch, OnlyRealChangesAfterRegistrationAreRecorded) {
    knobs.setA(3);
    watchA(tracker, "Knob A");
    EXPECT_TRUE(steps.empty());
    input(InputEventType::keyDown, [&] { knobs.setA(3); });
    EXPECT_TRUE(steps.empty());
    input(InputEventType::keyDown, [&] { knobs.setA(4); });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->label, "Knob A");
    steps[0]->runUndo();
    EXPECT_EQ(knobs.a(), 3);
    // A NaN never equals anything, so each change to NaN records.
    wait(1000);
    input(InputEventType::keyDown, [&] { knobs.setA(std::numeric_limits<double>::quiet_NaN()); });
    wait(1000);
    input(InputEventType::keyDown, [&] { knobs.setA(std::numeric_limits<double>::quiet_NaN()); });
    EXPECT_EQ(steps.size(), 3u);
}

TEST_F(SettingWatch, ASecondRegistrationThroughOneTrackerIsIgnoredButNotThroughAnother) {
    watchA(tracker, "First");
    watchA(tracker, "Second");
    tq::ParameterTracker other;
    std::vector<std::shared_ptr<tq::ParameterGroup>> otherSteps;
    own(other, otherSteps);
    watchA(other, "Other");
    input(InputEventType::keyDown, [&] { knobs.setA(1); });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->label, "First");
    EXPECT_EQ(steps[0]->changes.size(), 1u);
    ASSERT_EQ(otherSteps.size(), 1u);
    EXPECT_EQ(otherSteps[0]->label, "Other");

    // Another instance is another property: a new object at a reused address is watched too.
    auto first = std::make_unique<Knobs>();
    tracker.watch(first.get(), &Knobs::bChanged, &Knobs::b, &Knobs::setB, "b", "B");
    first.reset();
    auto second = std::make_unique<Knobs>();
    tracker.watch(second.get(), &Knobs::bChanged, &Knobs::b, &Knobs::setB, "b", "B");
    input(InputEventType::keyDown, [&] { second->setB(5); });
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(SettingWatch, DetailKeysSeparateKindsOfChangeOfOneProperty) {
    auto whichBand = [](const std::vector<double>& old, const std::vector<double>& next) {
        QString text;
        for (size_t i = 0; i < std::min(old.size(), next.size()); ++i)
            if (old[i] != next[i]) text += QString::number(i);
        return text;
    };
    tracker.watch(&knobs, &Knobs::bandsChanged, &Knobs::bands, &Knobs::setBands, "bands", "Bands", whichBand);
    auto setBand = [&](size_t index, double value) {
        auto bands = knobs.bands();
        bands[index] = value;
        knobs.setBands(bands);
    };
    input(InputEventType::leftMouseDown);
    input(InputEventType::leftMouseDragged, [&] { setBand(0, 1); });
    input(InputEventType::leftMouseDragged, [&] { setBand(0, 2); });
    input(InputEventType::leftMouseDragged, [&] { setBand(1, 5); });
    input(InputEventType::leftMouseUp);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]->label, "Bands");
    EXPECT_EQ(steps[1]->label, "Bands");

    // Two detail keys in one event: two entries of one step; undo runs them last to first.
    steps.clear();
    input(InputEventType::keyDown, [&] {
        setBand(2, 1);
        setBand(0, 9);
    });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->changes.size(), 2u);
    steps[0]->runUndo();
    EXPECT_EQ(knobs.bands(), (std::vector<double>{2, 5, 0}));
}

TEST_F(SettingWatch, UndoAfterTheModelIsGoneRunsOnlyTheAfterRestoreAction) {
    auto doomed = std::make_unique<Knobs>();
    int restored = 0;
    tracker.watch(doomed.get(), &Knobs::aChanged, &Knobs::a, &Knobs::setA, "a", "A", tq::NoWatchDetail{},
                  [&] { ++restored; });
    input(InputEventType::keyDown, [&] { doomed->setA(1); });
    ASSERT_EQ(steps.size(), 1u);
    doomed.reset();
    steps[0]->runUndo();
    steps[0]->runRedo();
    EXPECT_EQ(restored, 2);
}

TEST_F(SettingWatch, ASuppressedChangeBecomesTheOldValueOfTheNextRecordedOne) {
    watchA(tracker, "A");
    input(InputEventType::keyDown, [&] {
        tq::ParameterUndoContext::Suppression suppressed;
        knobs.setA(5);
    });
    EXPECT_TRUE(steps.empty());
    input(InputEventType::keyDown, [&] { knobs.setA(6); });
    ASSERT_EQ(steps.size(), 1u);
    steps[0]->runUndo();
    EXPECT_EQ(knobs.a(), 5);
    // The watch followed the restore too: the next change records 5 as its old value.
    wait(1000);
    input(InputEventType::keyDown, [&] { knobs.setA(7); });
    ASSERT_EQ(steps.size(), 2u);
    steps[1]->runUndo();
    EXPECT_EQ(knobs.a(), 5);
}

} // namespace
