// The direct effects dock driven as a user drives it: knobs dragged, typed and reset, pickers and
// switches, the parametric EQ's band boxes, the grid columns, the settings history, rendering with
// Cancel, Apply, the preview's life, the disabled states, the larger comparison window.
#include "main/app/ToolWindows.hpp"
#include "main/directfx/views/CharacterPanel.hpp"
#include "main/directfx/views/DirectWaveComparison.hpp"
#include "main/effectpane/views/EQTypePicker.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "tests/directfx/DirectViewFixture.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSettings>

#include <cmath>

namespace tq {
namespace {

using namespace directviews;

class DirectDock : public DirectDockFixture {};

void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
}

TEST_F(DirectDock, KnobDragTypeAndHistory) {
    load(tone(1));
    model().setSelected(EffectKind::lowpass);
    makeDock();
    DirectKnobView* cutoff = knob(EffectKind::lowpass, "cutoff");
    ASSERT_TRUE(cutoff);
    const EffectParameter& row = *EffectKind(EffectKind::lowpass).parameter("cutoff");
    model().setParameter(studio->active().id, EffectKind::lowpass, row, row.range.lower);
    later(1);
    QWidget* focusBefore = cutoff->field();
    const int builds = dock->panelBuilds();

    // 160 up from fraction 0 reaches the top, further changes nothing; 80 back down is halfway.
    drag(cutoff->dial(), -160);
    EXPECT_DOUBLE_EQ(value(EffectKind::lowpass, "cutoff"), 20000);
    EXPECT_FALSE(cutoff->dial()->drag().start);
    later(1);
    drag(cutoff->dial(), -40);
    EXPECT_DOUBLE_EQ(value(EffectKind::lowpass, "cutoff"), 20000);
    later(1);
    drag(cutoff->dial(), 80);
    EXPECT_NEAR(cutoff->dial()->fraction(), 0.5, 1e-9);
    EXPECT_NEAR(value(EffectKind::lowpass, "cutoff"), std::sqrt(100.0 * 20000), 1e-6);
    // The drag updated the panel in place.
    EXPECT_EQ(dock->panelBuilds(), builds);
    EXPECT_EQ(knob(EffectKind::lowpass, "cutoff"), cutoff);
    EXPECT_EQ(cutoff->field()->text(), directKnobText(row, std::sqrt(100.0 * 20000)));

    // One drag is one settings step: "Undo controls" gives the value before it.
    later(1);
    const double before = value(EffectKind::lowpass, "cutoff");
    drag(cutoff->dial(), -30);
    EXPECT_GT(value(EffectKind::lowpass, "cutoff"), before);
    click(dock->button("Undo controls"));
    EXPECT_NEAR(value(EffectKind::lowpass, "cutoff"), before, 1e-9);
    click(dock->button("Redo controls"));
    EXPECT_GT(value(EffectKind::lowpass, "cutoff"), before);

    // Typed numbers: clamped by the binding; locale decimals; text that is no number writes nothing.
    later(1);
    typeInto(cutoff->field(), "30000");
    EXPECT_DOUBLE_EQ(value(EffectKind::lowpass, "cutoff"), 20000);
    EXPECT_EQ(cutoff->field()->text(), "20000");
    EXPECT_EQ(knob(EffectKind::lowpass, "cutoff"), cutoff);
    EXPECT_TRUE(focusBefore->hasFocus());
    DirectKnobView* q = knob(EffectKind::lowpass, "q");
    ASSERT_TRUE(q);
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    later(1);
    typeInto(q->field(), "1,5");
    EXPECT_DOUBLE_EQ(value(EffectKind::lowpass, "q"), 1.5);
    EXPECT_EQ(q->field()->text(), "1,50");
    const size_t steps = model().undoSettings(studio->active().id).size();
    later(1);
    typeInto(q->field(), "abc");
    EXPECT_DOUBLE_EQ(value(EffectKind::lowpass, "q"), 1.5);
    EXPECT_EQ(model().undoSettings(studio->active().id).size(), steps);
    QLocale::setDefault(saved);
}

TEST_F(DirectDock, KnobEdgesOnItsOwnBinding) {
    // A knob with an integral 1...20 row at 10, and one whose default lies outside its range.
    double stored = 10;
    DoubleBinding binding{[&] { return stored; }, [&](double v) { stored = v; }};
    DirectKnobView integral(EffectParameter{"harmonics", "Harmonics", {1, 20}, 6, ""}, binding, Qt::cyan, 34);
    integral.resize(78, 120);
    integral.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&integral));
    drag(integral.dial(), -3);
    EXPECT_EQ(stored, 10);

    // Double-click writes the default unchanged; the knob draws it clamped.
    double wide = 5;
    DoubleBinding wideBinding{[&] { return wide; }, [&](double v) { wide = v; }};
    DirectKnobView outside(EffectParameter{"mix", "Mix", {0, 10}, 25, "%"}, wideBinding, Qt::cyan, 28);
    outside.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outside));
    QTest::mouseDClick(outside.dial(), Qt::LeftButton, {}, outside.dial()->rect().center());
    EXPECT_EQ(wide, 25);
    EXPECT_DOUBLE_EQ(outside.dial()->fraction(), 1);

    // At the top an increment stays at the top; the accessible value and actions.
    outside.dial()->setFocus();
    QTest::keyClick(outside.dial(), Qt::Key_Up);
    EXPECT_EQ(wide, 10);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(outside.dial());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Value), "10.00 %");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Mix");
    ASSERT_TRUE(accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_NEAR(wide, 9.9, 1e-9);
}

TEST_F(DirectDock, PickersAndSwitches) {
    load(tone(1));
    model().setSelected(EffectKind::compressor);
    makeDock();
    auto* detector = qobject_cast<QComboBox*>(control(EffectKind::compressor, "detector")->editor());
    ASSERT_TRUE(detector);
    detector->activated(1); // as the pop-up reports a choice
    detector->setCurrentIndex(1);
    EXPECT_EQ(value(EffectKind::compressor, "detector"), 1);
    EXPECT_EQ(detector->currentText(), "RMS");
    EXPECT_FALSE(enabled(EffectKind::compressor));

    click(dock->categoryButton(EffectCategory::equalization));
    EXPECT_EQ(model().selected(), EffectKind::parametric);
    click(dock->effectButton(EffectKind::highpass));
    EXPECT_EQ(model().selected(), EffectKind::highpass);
    auto* slope = qobject_cast<QComboBox*>(control(EffectKind::highpass, "slope")->editor());
    ASSERT_TRUE(slope);
    slope->activated(2);
    EXPECT_EQ(value(EffectKind::highpass, "slope"), 2);
    slope->setCurrentIndex(2);
    EXPECT_EQ(slope->currentText(), "48 dB/oct");

    // The band switch of the parametric EQ: off stores 0, on stores 1.
    model().setSelected(EffectKind::parametric);
    auto* band = qobject_cast<PanelCheckBox*>(control(EffectKind::parametric, "b0e")->editor());
    ASSERT_TRUE(band);
    EXPECT_TRUE(band->isChecked());
    click(band);
    EXPECT_EQ(value(EffectKind::parametric, "b0e"), 0);
    click(band);
    EXPECT_EQ(value(EffectKind::parametric, "b0e"), 1);
    // The EQ type picker writes its index.
    auto* type = qobject_cast<EQTypePicker*>(control(EffectKind::parametric, "b0t")->editor());
    ASSERT_TRUE(type);
    type->activated(3);
    EXPECT_EQ(value(EffectKind::parametric, "b0t"), 3);

    // Enabling through the effect row; the panel's header follows.
    click(dock->enableBox(EffectKind::parametric));
    EXPECT_TRUE(enabled(EffectKind::parametric));
    EXPECT_EQ(dock->categoryButton(EffectCategory::equalization)->isEnabled(), true);
}

QStringList boxTitles(DirectModulePanel* panel) {
    QStringList titles;
    for (QWidget* box : panel->groupBoxes())
        titles << box->objectName();
    return titles;
}

TEST_F(DirectDock, ParametricBandBoxes) {
    load(tone(1));
    makeDock();
    DirectModulePanel* eq = panel(EffectKind::parametric);
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->groupBoxes().size(), 9u);
    // Titles are drawn in upper case.
    EXPECT_TRUE(eq->groupBoxes()[1]->findChild<QLabel*>()->text() == "EQ BAND 1");
    // Band 2's box (b1) holds b1's keys only.
    QStringList keys;
    for (DirectParameterControl* control : eq->controls())
        if (control->parentWidget() == eq->groupBoxes()[2])
            keys << QString::fromStdString(control->parameter().id);
    EXPECT_EQ(keys, (QStringList{"b1f", "b1g", "b1q", "b1t", "b1e"}));

    auto* field = eq->groupBoxes()[0]->findChild<NumberField*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->accessibleName(), "EQ band count");
    later(1);
    typeInto(field, "3");
    eq = panel(EffectKind::parametric);
    EXPECT_EQ(eq->groupBoxes().size(), 4u);
    later(1);
    typeInto(eq->groupBoxes()[0]->findChild<NumberField*>(), "0");
    eq = panel(EffectKind::parametric);
    EXPECT_EQ(boxTitles(eq), QStringList{"Band count"});
    // The stepper never goes below 1 and stops at 20.
    auto* stepper = eq->groupBoxes()[0]->findChild<DirectBandStepper*>();
    ASSERT_TRUE(stepper);
    click(stepper, {9, stepper->height() - 3});
    EXPECT_EQ(value(EffectKind::parametric, "bands"), 1);
    later(1);
    typeInto(panel(EffectKind::parametric)->groupBoxes()[0]->findChild<NumberField*>(), "20");
    eq = panel(EffectKind::parametric);
    EXPECT_EQ(eq->groupBoxes().size(), 21u);
    click(eq->groupBoxes()[0]->findChild<DirectBandStepper*>(), {9, 3});
    EXPECT_EQ(value(EffectKind::parametric, "bands"), 20);
    keys.clear();
    for (DirectParameterControl* control : eq->controls())
        if (control->parentWidget() == eq->groupBoxes()[2])
            keys << QString::fromStdString(control->parameter().id);
    EXPECT_EQ(keys, (QStringList{"b1f", "b1g", "b1q", "b1t", "b1e"}));
}

int gridColumns(DirectModulePanel* panel, int box) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    // Controls of the first row share its top.
    const auto& controls = panel->controls();
    int count = 0;
    int top = -1;
    for (DirectParameterControl* control : controls) {
        if (control->parentWidget()->parentWidget() != panel->groupBoxes()[size_t(box)]) continue;
        const int y = control->mapTo(panel, QPoint()).y();
        if (top < 0) top = y;
        if (y == top) ++count;
    }
    return count;
}

TEST_F(DirectDock, GridColumnsAndAllEnabledControls) {
    const std::string config = applicationSettings().fileName().toStdString();
    load(tone(1));
    model().setSelected(EffectKind::compressor);
    makeDock({2400, 460});
    EXPECT_EQ(panel(EffectKind::compressor)
                  ->columns(DirectGrouping::groups(panel(EffectKind::compressor)->effect())[0]),
              9);
    EXPECT_EQ(gridColumns(panel(EffectKind::compressor), 0), 9);
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.horizontalControls = false; });
    EXPECT_EQ(panel(EffectKind::compressor)
                  ->columns(DirectGrouping::groups(panel(EffectKind::compressor)->effect())[0]),
              3);
    EXPECT_EQ(gridColumns(panel(EffectKind::compressor), 0), 3);
    model().setSelected(EffectKind::multiband);
    for (int box = 0; box < 5; ++box)
        EXPECT_EQ(panel(EffectKind::multiband)
                      ->columns(DirectGrouping::groups(panel(EffectKind::multiband)->effect())[size_t(box)]),
                  5);
    EXPECT_EQ(gridColumns(panel(EffectKind::multiband), 1), 5);

    // "All enabled controls": the selected panel plus every enabled module's, in module order,
    // and the setting reaches the private settings file.
    enable(EffectKind::reverb);
    enable(EffectKind::compressor);
    EXPECT_EQ(dock->panels().size(), 1u);
    click(dock->allControls());
    EXPECT_EQ(WorkspacePreferences::shared().value().allDirectControls, true);
    ASSERT_EQ(dock->panels().size(), 3u);
    const auto& modules = model().modules(studio->active().id);
    std::vector<EffectKind> expected;
    for (const RackEffect& module : modules)
        if (module.enabled || module.kind == EffectKind::multiband) expected.push_back(module.kind);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(dock->panels()[i]->effect().kind, expected[i]);
    applicationSettings().sync();
    EXPECT_NE(testsupport::readFile(config).find("allDirectControls"), std::string::npos) << config;
    // A knob drag under it keeps the panels; a change of the enabled set rebuilds them.
    const int builds = dock->panelBuilds();
    later(1);
    drag(knob(EffectKind::compressor, "threshold")->dial(), -10);
    EXPECT_EQ(dock->panelBuilds(), builds);
    click(dock->enableBox(EffectKind::limiter));
    EXPECT_EQ(dock->panelBuilds(), builds + 1);
    EXPECT_EQ(dock->panels().size(), 4u);
    click(dock->allControls());
    EXPECT_EQ(dock->panels().size(), 1u);
    EXPECT_EQ(WorkspacePreferences::shared().value().allDirectControls, false);
}

TEST_F(DirectDock, RenderCancelApplyAndThePreviewsLife) {
    load(tone(60));
    model().setSelected(EffectKind::reverb);
    enable(EffectKind::reverb);
    enable(EffectKind::delay);
    enable(EffectKind::chorus);
    makeDock();
    QPushButton* render = dock->button("Render");
    EXPECT_TRUE(render->isEnabled());
    EXPECT_FALSE(dock->button("Before")->isEnabled());
    EXPECT_FALSE(dock->button("Apply to file")->isEnabled());
    EXPECT_TRUE(dock->button("Cancel")->isHidden());

    // Cancel pressed by mouse once the first of three modules is done.
    click(render);
    EXPECT_TRUE(model().working());
    EXPECT_TRUE(studio->busy());
    EXPECT_TRUE(dock->button("Cancel")->isVisible());
    EXPECT_FALSE(render->isEnabled());
    EXPECT_FALSE(dock->mainArea()->isEnabled());
    EXPECT_FALSE(dock->button("Undo controls")->isEnabled());
    EXPECT_TRUE(dock->button("Stop")->isEnabled());
    EXPECT_TRUE(dock->progress()->isVisible());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (model().working() && model().progress() <= 0 && std::chrono::steady_clock::now() < deadline)
        QTest::qWait(2);
    ASSERT_TRUE(model().working());
    click(dock->button("Cancel"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(dock->message()->text(), "Render cancelled; source audio unchanged.");
    EXPECT_TRUE(dock->button("Cancel")->isHidden());
    EXPECT_TRUE(render->isEnabled());
    EXPECT_TRUE(dock->mainArea()->isEnabled());

    // Render again, to the end; the comparison row shows with Before / after.
    click(render);
    ASSERT_TRUE(waitIdle(120));
    ASSERT_TRUE(model().valid(*studio));
    EXPECT_TRUE(dock->button("Before")->isEnabled());
    EXPECT_TRUE(dock->button("Apply to file")->isEnabled());
    EXPECT_TRUE(dock->comparisonRow()->isHidden());
    click(dock->splitSwitch());
    EXPECT_TRUE(model().split());
    EXPECT_TRUE(dock->comparisonRow()->isVisible());
    EXPECT_TRUE(dock->comparison()->comparing());

    // Expand comparison twice: one window, its frame kept.
    click(dock->button("Expand comparison"));
    QWidget* window = ToolWindows::shared().window("Direct comparison");
    ASSERT_TRUE(window);
    window->setGeometry(120, 90, 900, 600);
    const QRect frame = window->geometry();
    click(dock->button("Expand comparison"));
    EXPECT_EQ(ToolWindows::shared().window("Direct comparison"), window);
    EXPECT_EQ(window->geometry(), frame);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · Direct comparison");
    ToolWindows::shared().forget("Direct comparison");

    // Apply: one document undo step, and every module is off.
    const int undoBefore = int(studio->canUndo());
    click(dock->button("Apply to file"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(studio->canUndo());
    for (const RackEffect& module : model().modules(studio->active().id))
        EXPECT_FALSE(module.enabled) << module.kind.rawValue();
    EXPECT_FALSE(model().valid(*studio));
    EXPECT_TRUE(dock->comparisonRow()->isHidden());
    QCoreApplication::processEvents();
    click(dock->button("Undo last edit"));
    EXPECT_EQ(int(studio->canUndo()), undoBefore);
}

TEST_F(DirectDock, FileChangesAndEditsClearThePreview) {
    const Uuid first = load(tone(2), "first.wav");
    load(tone(2, 0.1), "second.wav");
    enable(EffectKind::compressor);
    makeDock();
    model().setSplit(true);
    ASSERT_TRUE(renderAndWait());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->comparisonRow()->isVisible());
    EXPECT_TRUE(dock->button("After")->isEnabled());
    // Another tab.
    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_EQ(studio->active().id, first);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model().output());
    EXPECT_TRUE(dock->comparisonRow()->isHidden());
    EXPECT_FALSE(dock->button("After")->isEnabled());
    // An edit of the audio.
    enable(EffectKind::compressor);
    ASSERT_TRUE(renderAndWait());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->button("Before")->isEnabled());
    studio->setRevision(studio->revision() + 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model().output());
    EXPECT_FALSE(dock->button("Before")->isEnabled());
    EXPECT_FALSE(dock->button("Apply to file")->isEnabled());
    EXPECT_TRUE(dock->comparisonRow()->isHidden());
}

TEST_F(DirectDock, RackPreviewAndSingleChannelDisableRender) {
    load(tone(1));
    makeDock();
    EXPECT_TRUE(dock->button("Render")->isEnabled());
    EXPECT_TRUE(dock->status()->text().startsWith("Direct uses current edited audio"));
    studio->setPreviewEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock->button("Render")->isEnabled());
    EXPECT_EQ(dock->status()->text(),
              "Rack preview active \u2014 apply or discard it before Direct rendering.");
    studio->setPreviewEnabled(false);
    studio->setSelectedChannel(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock->button("Render")->isEnabled());
    studio->setSelectedChannel(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->button("Render")->isEnabled());
}

TEST_F(DirectDock, CategoryRailFollowsTheSelection) {
    load(tone(1));
    makeDock();
    click(dock->categoryButton(EffectCategory::space));
    EXPECT_EQ(model().selected(), EffectKind::reverb);
    EXPECT_TRUE(dock->effectButton(EffectKind::delay));
    EXPECT_FALSE(dock->effectButton(EffectKind::parametric));
    // A selection made elsewhere moves the rail and the effect row.
    model().setSelected(EffectKind::width);
    EXPECT_TRUE(dock->effectButton(EffectKind::width)->property("selected").toBool());
    EXPECT_EQ(dock->panels().size(), 1u);
    EXPECT_EQ(dock->panels()[0]->effect().kind, EffectKind::width);
}

// The manual renderer draws the dock without ever showing it.
TEST_F(DirectDock, BuildsAndPaintsWithoutAShownWindow) {
    load(tone(1));
    DirectEffectsDock hidden(WorkspacePreferences::shared(), *studio, model());
    hidden.resize(1406, 460);
    ASSERT_EQ(hidden.panels().size(), 1u);
    const QImage image = hidden.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1406, 460) * image.devicePixelRatio());
    // The parametric EQ's panel is drawn: its header's tint shows somewhere near the top left.
    EXPECT_TRUE(hidden.panels()[0]->grab().toImage().pixelColor(5, 5).alpha() > 0);
}

// The dock at its 460-point fit, as wide as the window leaves it at 1080 and at 1420.
TEST_F(DirectDock, Pictures) {
    load(tone(8));
    makeDock({1066, 460});
    review(*dock, "direct-dock-1080-parametric");
    dock->resize(1406, 460);
    model().setSelected(EffectKind::multiband);
    enable(EffectKind::compressor);
    enable(EffectKind::limiter);
    enable(EffectKind::reverb);
    click(dock->allControls());
    QCoreApplication::processEvents();
    review(*dock, "direct-dock-1420-multiband-all");
    click(dock->allControls());
    click(dock->button("Render"));
    ASSERT_TRUE(waitIdle());
    click(dock->splitSwitch());
    studio->setViewport({0.2, 0.45});
    QCoreApplication::processEvents();
    ASSERT_TRUE(dock->comparisonRow()->isVisible());
    review(*dock, "direct-dock-1420-comparison");
}

} // namespace
} // namespace tq
