#include "HistoryFixture.hpp"

#include <QStringList>

using tq::InputEventType;
using tq::ParameterUndoContext;

namespace {

// Records changes of named plain values, as a watch would.
class SettingsGrouping : public HistoryFixture {
  protected:
    void SetUp() override {
        HistoryFixture::SetUp();
        own(tracker, steps);
    }
    void change(const QString& key, double& field, double value, const QString& label = "Setting") {
        const double old = field;
        field = value;
        tracker.record(
            key, label, [this, &field, key, old] { field = old, log << "undo " + key; },
            [this, &field, key, value] { field = value, log << "redo " + key; });
    }

    tq::ParameterTracker tracker;
    std::vector<std::shared_ptr<tq::ParameterGroup>> steps;
    QStringList log;
    double a = 0, b = 0, c = 0;
};

TEST_F(SettingsGrouping, OneInputEventIsOneStepWithTheFirstLabelAndUndoesLastToFirst) {
    input(InputEventType::leftMouseUp, [&] {
        change("a", a, 1, "First");
        change("b", b, 2, "Second");
        change("c", c, 3, "Third");
    });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->label, "First");
    ASSERT_EQ(steps[0]->changes.size(), 3u);
    steps[0]->runUndo();
    EXPECT_EQ(log, QStringList({"undo c", "undo b", "undo a"}));
    EXPECT_EQ(a + b + c, 0);
    steps[0]->runRedo();
    EXPECT_EQ(a + b + c, 6);
}

TEST_F(SettingsGrouping, NothingIsRecordedOutsideAnEventWhileSuppressedOrWhenTheOwnerRefuses) {
    change("a", a, 1); // a timer or a finished job: no input event is being handled
    input(InputEventType::keyDown, [&] {
        ParameterUndoContext::Suppression suppressed;
        change("a", a, 2);
    });
    input(InputEventType::keyDown, [&] {
        ParameterUndoContext::Suppression suppressed;
        ParameterUndoContext::OneStep oneStep;
        change("a", a, 3);
    });
    tracker.enabled = [] { return false; };
    input(InputEventType::keyDown, [&] { change("a", a, 4); });
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(ParameterUndoContext::depth, 0);
}

TEST_F(SettingsGrouping, ADragOfOneSettingIsOneStepHoweverLongItLasts) {
    input(InputEventType::leftMouseDown, [&] { change("a", a, 0.2); });
    for (double value : {0.3, 0.5, 0.8}) {
        wait(1500);
        input(InputEventType::leftMouseDragged, [&] { change("a", a, value); });
    }
    // A change made while the release itself is handled belongs to the drag, and so does any
    // other setting changed in that same event after it.
    input(InputEventType::leftMouseUp, [&] {
        change("a", a, 0.9);
        change("b", b, 7);
    });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FALSE(ParameterUndoContext::gesture);
    ASSERT_EQ(steps[0]->changes.size(), 2u);
    steps[0]->runUndo();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    steps[0]->runRedo();
    EXPECT_EQ(a, 0.9);
    EXPECT_EQ(b, 7);
}

TEST_F(SettingsGrouping, WithinOneGestureOnlyChangesOfTheSameKeyMergeAcrossEvents) {
    input(InputEventType::leftMouseDown);
    input(InputEventType::leftMouseDragged, [&] { change("a", a, 1); });
    input(InputEventType::leftMouseDragged, [&] { change("b", b, 1); });
    input(InputEventType::leftMouseDragged, [&] { change("a", a, 2); });
    input(InputEventType::leftMouseDragged, [&] {
        change("b", b, 2);
        change("a", a, 3); // same event: joins whatever its key
    });
    input(InputEventType::leftMouseUp);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[3]->changes.size(), 2u);
    // A key press right after the drag of the same setting starts a new step: it has no gesture.
    input(InputEventType::keyDown, [&] { change("a", a, 4); });
    EXPECT_EQ(steps.size(), 5u);
}

TEST_F(SettingsGrouping, KeyboardAndWheelRepeatsMergeWhileLessThanHalfASecondApart) {
    struct Case {
        InputEventType type;
        std::vector<int> gaps; // milliseconds before each further change of "a"
        size_t expectedSteps;
    };
    const Case cases[] = {
        {InputEventType::keyDown, {300}, 1},
        {InputEventType::keyDown, {500}, 2},
        {InputEventType::keyDown, {499, 499, 499, 499, 499}, 1}, // a held key: the sequence keeps merging
        {InputEventType::scrollWheel, {100, 100, 100, 100}, 1},
        {InputEventType::scrollWheel, {100, 600, 100}, 2},
    };
    for (const Case& test : cases) {
        steps.clear();
        tracker.activeGroup.reset();
        input(test.type, [&] { change("a", a, 0); });
        for (int gap : test.gaps) {
            wait(gap);
            input(test.type, [&] { change("a", a, a + 1); });
        }
        EXPECT_EQ(steps.size(), test.expectedSteps) << int(test.type) << " gaps " << test.gaps.size();
    }
    // Another setting opens a new step at once.
    steps.clear();
    input(InputEventType::keyDown, [&] { change("a", a, 1); });
    wait(100);
    input(InputEventType::keyDown, [&] { change("b", b, 1); });
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(SettingsGrouping, AStepNoLongerOnTopOfTheOwnersListIsNeverExtended) {
    input(InputEventType::keyDown, [&] { change("a", a, 1); });
    auto undone = steps.back();
    steps.pop_back(); // the owner undid it, without clearing the open step
    wait(100);
    input(InputEventType::keyDown, [&] { change("a", a, 2); });
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NE(steps[0], undone);

    // With the tracker's default `latest` (none), every change opens a step.
    tq::ParameterTracker bare;
    int appended = 0;
    bare.append = [&](std::shared_ptr<tq::ParameterGroup>) { ++appended; };
    input(InputEventType::keyDown, [&] {
        bare.record("a", "A", {}, {});
        bare.record("a", "A", {}, {});
    });
    EXPECT_EQ(appended, 2);
}

TEST_F(SettingsGrouping, BackAndForthUnderOneKeyKeepsTheOldestUndoAndTheNewestRedo) {
    a = 5;
    input(InputEventType::leftMouseDown, [&] {
        change("a", a, 9);
        change("a", a, 1);
        change("a", a, 6);
    });
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_EQ(steps[0]->changes.size(), 1u);
    steps[0]->runUndo();
    EXPECT_EQ(a, 5);
    steps[0]->runRedo();
    EXPECT_EQ(a, 6);
}

TEST(ParameterUndoContext, TheEndOfAnEventClosesRecordingUnlessAnotherEventBegan) {
    QCoreApplication::processEvents();
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    const auto gesture = ParameterUndoContext::gesture;
    ASSERT_TRUE(gesture);
    ParameterUndoContext::beginEvent(InputEventType::rightMouseDown); // neither starts nor ends a gesture
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDragged);
    EXPECT_EQ(ParameterUndoContext::gesture, gesture);
    ParameterUndoContext::beginEvent(InputEventType::leftMouseUp);
    EXPECT_EQ(ParameterUndoContext::gesture, gesture); // the release is still part of the drag
    EXPECT_TRUE(ParameterUndoContext::active);
    QCoreApplication::processEvents(); // only the release's block finds its event current
    EXPECT_FALSE(ParameterUndoContext::active);
    EXPECT_FALSE(ParameterUndoContext::gesture);

    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    ParameterUndoContext::beginEvent(InputEventType::keyDown);
    EXPECT_FALSE(ParameterUndoContext::gesture);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ParameterUndoContext::active);
}

// A programmatic one-step change during a click: the click's end must still close recording, so
// that a later job or timer change is neither recorded nor merged into that step.
TEST_F(SettingsGrouping, AOneStepChangeLeavesTheInputEventToEndNormally) {
    input(InputEventType::leftMouseDown);
    input(InputEventType::leftMouseUp, [&] {
        change("before", c, 1);
        ParameterUndoContext::OneStep oneStep(&tracker);
        change("a", a, 1, "Loaded preset");
        change("b", b, 1, "Loaded preset");
    });
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1]->changes.size(), 2u);
    EXPECT_FALSE(ParameterUndoContext::active);
    change("c", c, 2); // a timer after the click
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1]->changes.size(), 2u);

    // From a finished job (no event being handled): one step, and recording stays closed.
    {
        ParameterUndoContext::OneStep oneStep(&tracker);
        change("a", a, 3, "Learned");
        change("c", c, 3, "Learned");
    }
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[2]->label, "Learned");
    EXPECT_EQ(steps[2]->changes.size(), 2u);
    change("a", a, 4);
    EXPECT_EQ(steps.size(), 3u);
}

} // namespace
