// The rack parameter binding: reads by identity with the fallback, the clamping and rounding of
// writes, ignored writes, and the one assignment (with its preview drop) of every write.
#include "main/rackwindows/RackParameterBinding.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QSignalSpy>

#include <limits>

using namespace tq;

namespace {

class RackParameterBindingTest : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        open(clip(1, 1000, 0.1f));
    }
    const RackEffect* slot(const Uuid& id) const {
        for (const RackEffect& effect : studio->rack())
            if (effect.id == id) return &effect;
        return nullptr;
    }
    // A rendered preview in place, so that a write can be seen dropping it.
    void withPreview() {
        studio->setPreviewClip(studio->active().clip);
        studio->setPreviewEnabled(true);
    }
};

TEST_F(RackParameterBindingTest, WritesAreClampedRoundedAndStoredOnce) {
    const RackEffect compressor(EffectKind::compressor), dehum(EffectKind::dehum);
    studio->setRack({compressor, dehum});
    struct Row {
        const char* what;
        Uuid id;
        std::string key;
        ParameterRange range;
        double written;
        double stored;
    };
    const std::vector<Row> rows = {
        {"above both ranges", compressor.id, "mix", {0, 100}, 1000, 100},
        {"the binding's range is narrower", compressor.id, "mix", {0, 10}, 50, 10},
        {"a half on a whole-number row", dehum.id, "harmonics", {1, 10}, 2.5, 3},
        {"a half on a continuous row", compressor.id, "ratio", {1, 12}, 2.5, 2.5},
        {"crossed bounds: the lower wins", compressor.id, "makeup", {5, 2}, 1, 5},
        {"a key the kind lacks", compressor.id, "nonsense", {-1, 1}, 7, 1},
    };
    for (const Row& row : rows) {
        DoubleBinding binding = rackParameterBinding(*studio, row.id, row.key, row.range, -99);
        binding.set(row.written);
        ASSERT_TRUE(slot(row.id)) << row.what;
        EXPECT_EQ(slot(row.id)->values.at(row.key), row.stored) << row.what;
    }
    // Negative halves round away from zero too (a row whose range holds them).
    RackEffect eq(EffectKind::parametric);
    studio->setRack({eq});
    rackParameterBinding(*studio, eq.id, "b0t", {-10, 10}, 0).set(2.5);
    EXPECT_EQ(slot(eq.id)->values.at("b0t"), 3);
    EXPECT_EQ(rackParameterBinding(*studio, eq.id, "nonsense", {0, 5}, 9)(), 0) << "no such row reads 0";
}

TEST_F(RackParameterBindingTest, FollowsItsSlotAndGoesQuietWhenItIsGone) {
    RackEffect first(EffectKind::gate), second(EffectKind::limiter);
    second.values["ceiling"] = -3;
    studio->setRack({first, second});
    DoubleBinding ceiling = rackParameterBinding(*studio, second.id, "ceiling", {-12, 0}, -1);
    EXPECT_EQ(ceiling(), -3);
    studio->setRack({second, first});
    EXPECT_EQ(ceiling(), -3);
    ceiling.set(-6);
    EXPECT_EQ(studio->rack()[0].values.at("ceiling"), -6);

    // Non-finite writes leave everything as it was.
    withPreview();
    QSignalSpy slots(studio.get(), &Studio::rackSlotsChanged);
    const int revision = studio->rackRevision();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        ceiling.set(bad);
    EXPECT_EQ(studio->rackRevision(), revision);
    EXPECT_TRUE(studio->previewClip());

    // Removed: reads give the fallback, writes assign nothing and keep the preview.
    studio->setRack({first});
    withPreview();
    const int removedAt = studio->rackRevision();
    EXPECT_EQ(ceiling(), -1);
    ceiling.set(-2);
    EXPECT_EQ(studio->rackRevision(), removedAt);
    EXPECT_TRUE(studio->previewClip());
    EXPECT_EQ(studio->rack().size(), 1u);
}

TEST_F(RackParameterBindingTest, AnUnchangedValueStillAssignsTheRackAndDropsThePreview) {
    RackEffect reverb(EffectKind::reverb);
    reverb.values["mix"] = 30;
    studio->setRack({reverb});
    withPreview();
    const int revision = studio->rackRevision();
    rackParameterBinding(*studio, reverb.id, "mix", {0, 100}, 0).set(30);
    EXPECT_EQ(studio->rackRevision(), revision + 1);
    EXPECT_FALSE(studio->previewClip());
    EXPECT_FALSE(studio->previewEnabled());
}

TEST_F(RackParameterBindingTest, WritesAreSettingsSteps) {
    RackEffect delay(EffectKind::delay);
    studio->setRack({delay});
    DoubleBinding time = rackParameterBinding(*studio, delay.id, "time", {1, 2000}, 0);
    const double before = time();
    wait(1000);
    input(InputEventType::keyDown, [&] { time.set(400); });
    EXPECT_EQ(time(), 400);
    studio->undo();
    EXPECT_EQ(time(), before);
    studio->redo();
    EXPECT_EQ(time(), 400);
}

} // namespace
