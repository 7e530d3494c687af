#include "main/history/LocalSettingsHistory.hpp"
#include "HistoryFixture.hpp"
#include "Knobs.hpp"

using tq::InputEventType;

namespace {

class LocalHistory : public HistoryFixture {
  protected:
    void SetUp() override {
        HistoryFixture::SetUp();
        history.tracker().watch(&knobs, &Knobs::aChanged, &Knobs::a, &Knobs::setA, "a", "A");
        history.tracker().watch(&knobs, &Knobs::bChanged, &Knobs::b, &Knobs::setB, "b", "B");
    }
    void press(std::function<void()> handling) {
        wait(1000);
        input(InputEventType::keyDown, std::move(handling));
    }

    Knobs knobs;
    tq::LocalSettingsHistory history;
};

TEST_F(LocalHistory, KeepsTheNewest200Steps) {
    for (int i = 1; i <= 201; ++i)
        press([&] { knobs.setA(i); });
    ASSERT_EQ(history.past().size(), 200u);
    while (!history.past().empty())
        history.undo();
    EXPECT_EQ(knobs.a(), 1); // the first step can no longer be undone
}

TEST_F(LocalHistory, UndoAndRedoRestoreWithoutRecordingAndANewChangeDropsTheFuture) {
    press([&] {
        knobs.setA(1);
        knobs.setB(2);
    });
    press([&] { knobs.setA(3); });
    history.undo();
    EXPECT_EQ(knobs.a(), 1);
    EXPECT_EQ(history.past().size(), 1u);
    EXPECT_EQ(history.future().size(), 1u);
    history.undo();
    EXPECT_EQ(knobs.a(), 0);
    EXPECT_EQ(knobs.b(), 0);
    EXPECT_TRUE(history.past().empty());
    EXPECT_EQ(history.future().size(), 2u);

    // Redo, then a change of the same setting right away: a new step, not a merge into the redone one.
    history.redo();
    input(InputEventType::keyDown, [&] { knobs.setA(8); });
    EXPECT_EQ(history.past().size(), 2u);
    EXPECT_TRUE(history.future().empty());
    history.undo();
    EXPECT_EQ(knobs.a(), 1);
}

TEST_F(LocalHistory, RefusedOrEmptyUndoChangesNothing) {
    history.undo();
    history.redo();
    EXPECT_EQ(tq::ParameterUndoContext::depth, 0);
    press([&] { knobs.setA(1); });
    history.allowed = [] { return false; };
    history.undo();
    EXPECT_EQ(knobs.a(), 1);
    EXPECT_EQ(history.past().size(), 1u);
    press([&] { knobs.setA(2); }); // recording is refused as well
    EXPECT_EQ(history.past().size(), 1u);
}

} // namespace
