// The detached parameter control: its slider mapping and field digits, then the real widget on a
// real Studio: a drag as one undo step, typing kept across rack changes, the slope picker, typed
// values, a removed slot, and the rendered column.
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace tq;

namespace {

EffectParameter row(EffectKind kind, std::string_view key) {
    return *kind.parameter(key);
}

EffectParameter made(const char* id, const char* unit, double lower, double upper) {
    EffectParameter p;
    p.id = id;
    p.title = id;
    p.unit = unit;
    p.range = {lower, upper};
    p.initial = lower;
    return p;
}

TEST(DetachedParameterMapping, ScalesAndDigits) {
    const EffectParameter notch = row(EffectKind::notch, "frequency"); // 20...20000 Hz
    ASSERT_TRUE(DetachedParameter::logarithmic(notch));
    EXPECT_NEAR(DetachedParameter::sliderPosition(notch, 20), 1.30103, 1e-5);
    EXPECT_NEAR(DetachedParameter::sliderPosition(notch, 20000), 4.30103, 1e-5);
    const double middle = DetachedParameter::valueAt(notch, 2.80103);
    EXPECT_NEAR(middle, 632.5, 0.1);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(DetachedParameter::format(notch, middle, english), "632");

    struct Row {
        EffectParameter p;
        bool logarithmic;
        int digits;
        double value;
        const char* shown;
    };
    const std::vector<Row> rows = {
        {made("f0", "Hz", 0, 100), false, 2, 12.345, "12.35"},
        {made("f5", "Hz", 0.5, 20), true, 2, 1.5, "1.50"},
        {row(EffectKind::dehum, "harmonics"), false, 0, 6, "6"},
        {row(EffectKind::compressor, "threshold"), false, 2, -18, "-18.00"},
        {row(EffectKind::compressor, "mix"), false, 2, 100, "100.00"},
        {row(EffectKind::compressor, "attack"), false, 2, 0.1, "0.10"},
        {row(EffectKind::notch, "q"), false, 2, 10, "10.00"},
        {row(EffectKind::compressor, "makeup"), false, 2, -0.001, "0.00"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DetachedParameter::logarithmic(r.p), r.logarithmic) << r.p.id;
        EXPECT_EQ(DetachedParameter::digits(r.p), r.digits) << r.p.id;
        EXPECT_EQ(DetachedParameter::format(r.p, r.value, english), r.shown) << r.p.id;
        if (!r.logarithmic) {
            EXPECT_EQ(DetachedParameter::sliderPosition(r.p, r.value), r.value) << r.p.id;
        }
    }

    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(DetachedParameter::parse("1,5", german), std::optional<double>(1.5));
    EXPECT_EQ(DetachedParameter::format(row(EffectKind::compressor, "ratio"), 1.5, german), "1,50");
    EXPECT_EQ(DetachedParameter::parse(" 2.25 ", english), std::optional<double>(2.25));
    for (const char* bad : {"", "abc", "1..2", "nan", "inf", "12 dB"})
        EXPECT_FALSE(DetachedParameter::parse(bad, english)) << bad;
    EXPECT_EQ(DetachedParameter::slopeNames()[2], "48 dB/oct");
}

class DetachedParameterView : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qApp->installEventFilter(&hook);
        open(clip(1, 1000, 0.1f));
    }
    void TearDown() override {
        qApp->removeEventFilter(&hook);
        QLocale::setDefault(QLocale::c());
        StudioFixture::TearDown();
    }
    const RackEffect& first() const { return studio->rack().front(); }
    void show(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    // Runs the queued rack view check.
    static void settle() { QCoreApplication::processEvents(); }

    ParameterEventFilter hook;
};

TEST_F(DetachedParameterView, ASliderDragIsOneUndoStep) {
    RackEffect notch(EffectKind::notch);
    studio->setRack({notch});
    DetachedParameter control(*studio, notch.id, row(EffectKind::notch, "frequency"),
                              studio->rackViewUpdates());
    control.resize(260, control.sizeHint().height());
    show(control);
    ParameterSlider* slider = control.slider();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->accessibleName(), "Frequency slider");
    QWindow* window = control.windowHandle();
    const auto at = [&](double fraction) {
        const double x = 6 + fraction * (slider->width() - 12);
        return slider->mapTo(&control, QPoint(int(std::lround(x)), slider->height() / 2));
    };
    wait(1000);
    QTest::mousePress(window, Qt::LeftButton, {}, at(0.2));
    for (double f : {0.3, 0.4, 0.5})
        QTest::mouseMove(window, at(f));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(0.5));
    settle();
    const double dragged = first().values.at("frequency");
    EXPECT_NEAR(std::log10(dragged), 2.80103, 0.02) << "the middle of the slider";
    EXPECT_EQ(control.field()->text(), DetachedParameter::format(control.parameter(), dragged));
    studio->undo();
    settle();
    EXPECT_EQ(first().values.count("frequency"), 0u) << "one step took back the whole drag";
    EXPECT_EQ(control.field()->text(), "1000");
}

TEST_F(DetachedParameterView, TypingSurvivesRackChangesAndCommitsThroughTheBinding) {
    RackEffect compressor(EffectKind::compressor);
    studio->setRack({compressor});
    DetachedParameter ratio(*studio, compressor.id, row(EffectKind::compressor, "ratio"),
                            studio->rackViewUpdates());
    show(ratio);
    QLineEdit* field = ratio.field();
    EXPECT_EQ(field->width(), DetachedParameter::fieldWidth);
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(field->text(), "3.00");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "7.5");
    // Another control changes the slot meanwhile: the text being typed stays.
    rackParameterBinding(*studio, compressor.id, "ratio", {1, 12}, 3).set(4);
    settle();
    EXPECT_EQ(field->text(), "7.5");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(ratio.slider()->value(), 4);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(first().values.at("ratio"), 7.5);

    // Above the range stores the upper bound; text that is no number changes nothing.
    field->selectAll();
    QTest::keyClicks(field, "99");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(first().values.at("ratio"), 12);
    EXPECT_EQ(field->text(), "12.00");
    const int revision = studio->rackRevision();
    field->selectAll();
    QTest::keyClicks(field, "lots");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(studio->rackRevision(), revision);
    EXPECT_EQ(field->text(), "12.00");

    // A German user types a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    field->selectAll();
    QTest::keyClicks(field, "1,5");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(first().values.at("ratio"), 1.5);
    EXPECT_EQ(field->text(), "1,50");
}

TEST_F(DetachedParameterView, SlopeIsAPickerAndIntegralRowsStep) {
    RackEffect lowpass(EffectKind::lowpass), dehum(EffectKind::dehum);
    studio->setRack({lowpass, dehum});
    DetachedParameter slope(*studio, lowpass.id, row(EffectKind::lowpass, "slope"),
                            studio->rackViewUpdates());
    show(slope);
    ASSERT_TRUE(slope.picker());
    EXPECT_FALSE(slope.slider());
    EXPECT_FALSE(slope.field());
    EXPECT_EQ(slope.picker()->count(), 3);
    EXPECT_EQ(slope.picker()->currentText(), "12 dB/oct");
    slope.picker()->activated(2);
    EXPECT_EQ(first().values.at("slope"), 2);
    EXPECT_EQ(slope.picker()->currentText(), "48 dB/oct");

    DetachedParameter harmonics(*studio, dehum.id, row(EffectKind::dehum, "harmonics"),
                                studio->rackViewUpdates());
    EXPECT_EQ(harmonics.slider()->step(), 1);
    EXPECT_EQ(harmonics.slider()->valueAt(harmonics.slider()->positionOf(4.4)), 4);
}

TEST_F(DetachedParameterView, ARemovedSlotShowsTheDefaultAndWritesNothing) {
    RackEffect gate(EffectKind::gate);
    gate.values["threshold"] = -30;
    studio->setRack({gate});
    DetachedParameter threshold(*studio, gate.id, row(EffectKind::gate, "threshold"),
                                studio->rackViewUpdates());
    show(threshold);
    EXPECT_EQ(threshold.field()->text(), "-30.00");
    studio->setRack({});
    settle();
    EXPECT_EQ(threshold.field()->text(), "-48.00");
    const int revision = studio->rackRevision();
    emit threshold.slider()->moved(-20);
    threshold.field()->setText("-25");
    emit threshold.field()->editingFinished();
    EXPECT_EQ(studio->rackRevision(), revision);
    EXPECT_TRUE(studio->rack().empty());
}

TEST_F(DetachedParameterView, AColumnRendersInTheKitsLook) {
    RackEffect lowpass(EffectKind::lowpass), compressor(EffectKind::compressor), dehum(EffectKind::dehum);
    compressor.values["threshold"] = -24.5;
    studio->setRack({lowpass, compressor, dehum});
    QWidget column;
    column.setFixedWidth(130);
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(8);
    const std::vector<std::pair<Uuid, EffectParameter>> shown = {
        {lowpass.id, row(EffectKind::lowpass, "cutoff")},
        {compressor.id, row(EffectKind::compressor, "threshold")},
        {dehum.id, row(EffectKind::dehum, "harmonics")},
        {lowpass.id, row(EffectKind::lowpass, "slope")},
    };
    for (const auto& [id, p] : shown)
        stack->addWidget(new DetachedParameter(*studio, id, p, studio->rackViewUpdates(), &column));
    column.adjustSize();
    const QImage picture = pictures::grab(column, panel(), "detached-parameters");
    // Nothing clipped: every field fits the column and keeps its 60 points.
    for (QLineEdit* field : column.findChildren<QLineEdit*>()) {
        EXPECT_EQ(field->width(), 60);
        EXPECT_LE(field->mapTo(&column, QPoint(field->width(), 0)).x(), 130);
    }
    const auto fields = column.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->text(), "10000");
    EXPECT_EQ(fields[1]->text(), "-24.50");
    EXPECT_EQ(fields[2]->text(), "6");
    // The field stands on the canvas colour, not on a default grey.
    const QPoint inside = fields[0]->mapTo(&column, QPoint(4, fields[0]->height() / 2));
    EXPECT_TRUE(pictures::near(picture.pixelColor(inside), canvasColor(), 6));
}

} // namespace
