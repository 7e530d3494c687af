// The main window as assistive technology reads it, on the offscreen platform: with each dock tab
// and each docked tool open, every control a user can reach has a role (not a nameless filler) and
// a name, and sliders, dials and meters a value; the controls' accessible actions do what their
// clicks do; text set through the accessible interface reaches the model.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/app/views/RootView.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/directfx/views/DirectKnob.hpp"
#include "main/loudness/LoudnessPresetSelection.hpp"
#include "main/loudness/views/LoudnessConsole.hpp"
#include "main/loudness/views/NormalisationPanel.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataDock.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tq {
namespace {

using windowtest::Window;

void settle() {
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
}

bool valueRole(QAccessible::Role role) {
    return role == QAccessible::Slider || role == QAccessible::Dial || role == QAccessible::SpinBox ||
           role == QAccessible::ProgressBar || role == QAccessible::Indicator;
}

// A control a user reaches: it takes the keyboard focus or offers an action beyond focusing.
// Scroll areas are containers, read through their contents.
bool interactive(QAccessibleInterface* element) {
    auto* widget = qobject_cast<QWidget*>(element->object());
    if (!widget || qobject_cast<QAbstractScrollArea*>(widget)) return false;
    if (widget->focusPolicy() & Qt::TabFocus) return true;
    if (QAccessibleActionInterface* actions = element->actionInterface())
        for (const QString& name : actions->actionNames())
            if (name != QAccessibleActionInterface::setFocusAction()) return true;
    return false;
}

QString describe(QAccessibleInterface* element) {
    QString text =
        QStringLiteral("%1 \"%2\"").arg(int(element->role()), 0, 16).arg(element->text(QAccessible::Name));
    if (QObject* object = element->object())
        text += QStringLiteral(" (%1)").arg(QString::fromLatin1(object->metaObject()->className()));
    return text;
}

// Walks the shown part of the tree under `element`; calls `visit` on each element.
void walk(QAccessibleInterface* element, QSet<QAccessibleInterface*>& seen,
          const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    if (!element || !element->isValid() || seen.contains(element) || depth > 80) return;
    seen.insert(element);
    if (element->state().invisible) return;
    visit(element);
    for (int i = 0; i < element->childCount(); ++i)
        walk(element->child(i), seen, visit, depth + 1);
}

// What assistive technology misses in the window now.
QStringList problems(QWidget& window, int* reached = nullptr) {
    QStringList found;
    int controls = 0;
    QSet<QAccessibleInterface*> seen;
    walk(QAccessible::queryAccessibleInterface(&window), seen, [&](QAccessibleInterface* element) {
        const QAccessible::Role role = element->role();
        if (interactive(element)) {
            ++controls;
            if (role == QAccessible::Client || role == QAccessible::NoRole)
                found << describe(element) + ": no role";
            if (element->text(QAccessible::Name).trimmed().isEmpty())
                found << describe(element) + ": no name";
        }
        if (valueRole(role) && element->text(QAccessible::Value).isEmpty() &&
            !(element->valueInterface() && element->valueInterface()->currentValue().isValid()))
            found << describe(element) + ": no value";
    });
    found.removeDuplicates();
    if (reached) *reached = controls;
    return found;
}

// The first shown element under `root` named `name` (and of `role`, unless NoRole).
QAccessibleInterface* find(QWidget& root, const QString& name, QAccessible::Role role = QAccessible::NoRole) {
    QAccessibleInterface* match = nullptr;
    QSet<QAccessibleInterface*> seen;
    walk(QAccessible::queryAccessibleInterface(&root), seen, [&](QAccessibleInterface* element) {
        if (!match && element->text(QAccessible::Name) == name &&
            (role == QAccessible::NoRole || element->role() == role))
            match = element;
    });
    return match;
}

void act(QAccessibleInterface* element, const QString& action) {
    ASSERT_TRUE(element);
    ASSERT_TRUE(element->actionInterface()) << describe(element).toStdString();
    ASSERT_TRUE(element->actionInterface()->actionNames().contains(action))
        << describe(element).toStdString() << " offers "
        << element->actionInterface()->actionNames().join(", ").toStdString();
    element->actionInterface()->doAction(action);
    settle();
}

// Shows a tool in the dock's current tab and waits until the dock holds it.
void showInDock(Window& w, const std::function<void()>& show) {
    WorkspaceTools::shared().setTab(w.tools.tab());
    show();
    w.tools.setTab(WorkspaceTools::shared().tab());
    auto* dock = w.root->findChild<DynamicWorkspaceDock*>();
    EXPECT_TRUE(windowtest::waitUntil(
        [&] { return qobject_cast<EmbeddedToolPanel*>(dock->content()) != nullptr; }, 5));
    settle();
}

std::vector<RackEffect> eqAndCompressor() {
    return {RackEffect(EffectKind::eq), RackEffect(EffectKind::compressor)};
}

TEST(Accessibility, EveryShownControlHasARoleANameAndItsValue) {
    Window w;
    w.studio->setRack(eqAndCompressor());
    settle();
    QStringList all;
    const auto check = [&](const QString& when) {
        settle();
        int reached = 0;
        for (const QString& problem : problems(w.window, &reached))
            all << when + ": " + problem;
        // The walk goes through the whole window: the bars, the editor, the dock and what it shows.
        EXPECT_GT(reached, 60) << when.toStdString();
    };
    // Every dock tab, the rack's EQ and compressor shown in the inspector.
    for (StripToolButton* tab : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(tab->objectName());
        check(QStringLiteral("tab ") + tab->objectName());
    }
    w.studio->setInspectorTab(QStringLiteral("Effects"));
    for (const RackEffect& slot : w.studio->rack()) {
        w.studio->setExpandedEffect(slot.id);
        check(QStringLiteral("controls of ") + QString::number(int(slot.kind)));
    }
    // Every tool that opens in the dock.
    const std::vector<std::pair<const char*, std::function<void()>>> tools{
        {"normalise", [&] { w.studio->showNormalisation(); }},
        {"devices", [&] { w.studio->showAudioDevices(); }},
        {"bench",
         [&] {
             installComparisonBenchView();
             w.studio->showComparisonBench();
         }},
        {"loops", [&] { w.studio->showLoopBuilder(); }},
        {"timing", [&] { w.studio->showMusicalTools(); }},
        {"repair", [&] { w.studio->showRepairMaster(); }},
        {"spatial", [&] { w.studio->showSpatialTools(); }},
        {"analysis", [&] { w.studio->showWaveAnalysis(); }},
        {"laboratory", [&] { w.studio->showLaboratory(); }},
        {"properties", [&] { w.studio->showFileProperties(); }},
        {"browser", [&] { w.studio->showComputerBrowser(); }},
    };
    for (const auto& [name, show] : tools) {
        SCOPED_TRACE(name);
        showInDock(w, show);
        check(QString::fromLatin1(name));
        EmbeddedToolState::shared().remove(w.tools.tab());
    }
    EXPECT_TRUE(all.isEmpty()) << all.join(QLatin1Char('\n')).toStdString();
}

TEST(Accessibility, SlidersAndMetersGiveTheirValues) {
    Window w;
    // The bottom bar's output meter: a read-only level with both channels' readings.
    QAccessibleInterface* meter = find(w.window, QStringLiteral("Output sample peak"));
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->role(), QAccessible::ProgressBar);
    ASSERT_TRUE(meter->valueInterface());
    EXPECT_EQ(meter->valueInterface()->minimumValue().toDouble(), -60);
    EXPECT_TRUE(meter->text(QAccessible::Value).startsWith(QStringLiteral("L ")))
        << meter->text(QAccessible::Value).toStdString();
    EXPECT_TRUE(meter->state().readOnly);

    // The sliders of the EQ and the compressor shown in the inspector: their values as the fields
    // beside them show them, set as a drag sets them.
    const std::vector<RackEffect> rack = eqAndCompressor();
    w.studio->setRack(rack);
    w.studio->setInspectorTab(QStringLiteral("Effects"));
    for (const RackEffect& slot : rack) {
        SCOPED_TRACE(int(slot.kind));
        w.studio->setExpandedEffect(slot.id);
        settle();
        ParameterSlider* slider = nullptr;
        for (ParameterSlider* each : w.root->findChildren<ParameterSlider*>())
            if (!slider && each->isVisible() && each->isEnabled()) slider = each;
        ASSERT_TRUE(slider);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(slider);
        EXPECT_EQ(element->role(), QAccessible::Slider);
        EXPECT_FALSE(element->text(QAccessible::Name).isEmpty());
        ASSERT_TRUE(element->valueInterface());
        const double middle = (slider->lower() + slider->upper()) / 2;
        element->valueInterface()->setCurrentValue(middle);
        settle();
        EXPECT_NEAR(slider->value(), middle, std::max(slider->step(), 1e-9));
        EXPECT_EQ(element->valueInterface()->currentValue().toDouble(), slider->value());
        EXPECT_FALSE(element->text(QAccessible::Value).isEmpty());
        const QString before = element->text(QAccessible::Value);
        act(element, QAccessibleActionInterface::increaseAction());
        EXPECT_GT(slider->value(), middle);
        EXPECT_NE(element->text(QAccessible::Value), before) << "the value read is the one shown";
        element->valueInterface()->setCurrentValue(slider->upper() + 1000);
        EXPECT_EQ(slider->value(), slider->upper()) << "kept within the slider's bounds";
    }
}

// Each action against what the click it stands for does.
TEST(Accessibility, ActionsDoWhatTheirClicksDo) {
    Window w;
    auto* dock = w.root->findChild<DynamicWorkspaceDock*>();
    ASSERT_TRUE(dock);

    // The dock's tabs: named as drawn, and a press chooses the tab.
    w.tools.setTab(QStringLiteral("Direct"));
    settle();
    act(find(*dock, QStringLiteral("Rack effects"), QAccessible::PageTab),
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.tools.tab(), "Effects");
    EXPECT_EQ(find(*dock, QStringLiteral("Effects"), QAccessible::PageTab), nullptr)
        << "the tab reads as it is drawn";

    // Direct: "Before / after" toggled turns the comparison on in the model, so it stays on.
    w.tools.setTab(QStringLiteral("Direct"));
    settle();
    auto* direct = w.root->findChild<DirectEffectsDock*>();
    ASSERT_TRUE(direct);
    ASSERT_FALSE(direct->splitSwitch()->isChecked());
    act(QAccessible::queryAccessibleInterface(direct->splitSwitch()),
        QAccessibleActionInterface::toggleAction());
    direct->sync();
    EXPECT_TRUE(direct->splitSwitch()->isChecked()) << "the model took the switch";
    act(QAccessible::queryAccessibleInterface(direct->splitSwitch()),
        QAccessibleActionInterface::toggleAction());
    direct->sync();
    EXPECT_FALSE(direct->splitSwitch()->isChecked());

    // Loudness: the preset strip's buttons are buttons whose press chooses the preset.
    w.tools.setTab(QStringLiteral("Loudness"));
    settle();
    auto* console = w.root->findChild<LoudnessConsole*>();
    ASSERT_TRUE(console);
    ASSERT_GE(console->presetButtons().size(), 2u);
    PresetStripButton* first = console->presetButtons()[0];
    QTest::mouseClick(first, Qt::LeftButton);
    const QString clicked = console->choice().id();
    QAccessibleInterface* custom = QAccessible::queryAccessibleInterface(console->customButton());
    EXPECT_EQ(custom->role(), QAccessible::Button);
    act(custom, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(console->choice().id(), "custom");
    act(find(*console, first->name(), QAccessible::Button), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(console->choice().id(), clicked);

    // Normalise: the closed "Presets" menu's items are in the tree, and each one's press sets its target.
    showInDock(w, [&] { w.studio->showNormalisation(); });
    auto* normalise = w.root->findChild<NormalisationPanel*>();
    ASSERT_TRUE(normalise);
    QAccessibleInterface* presets = QAccessible::queryAccessibleInterface(normalise->presetsButton());
    EXPECT_EQ(presets->role(), QAccessible::ButtonMenu);
    QAccessibleInterface* item = nullptr;
    for (int i = 0; i < presets->childCount(); ++i)
        if (QAccessibleInterface* menu = presets->child(i); menu && menu->role() == QAccessible::PopupMenu)
            for (int j = 0; j < menu->childCount(); ++j)
                if (menu->child(j)->text(QAccessible::Name) == QStringLiteral("-16 LUFS"))
                    item = menu->child(j);
    ASSERT_TRUE(item) << "the menu's items are children of the button";
    act(item, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.studio->loudnessMode(), "LUFS");
    EXPECT_EQ(w.studio->loudnessTarget(), -16);
    EmbeddedToolState::shared().remove(w.tools.tab());
}

TEST(Accessibility, TextSetThroughTheInterfaceReachesTheModel) {
    Window w;
    w.tools.setTab(QStringLiteral("Metadata"));
    settle();
    auto* metadata = w.root->findChild<MetadataDock*>();
    ASSERT_TRUE(metadata);
    QLineEdit* field = nullptr;
    for (QLineEdit* each : metadata->findChildren<QLineEdit*>())
        if (!field && each->isVisible() && each->isEnabled() && !each->accessibleName().isEmpty())
            field = each;
    ASSERT_TRUE(field);
    const auto before = metadata->model().values();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(element->editableTextInterface());
    element->editableTextInterface()->replaceText(0, element->textInterface()->characterCount(),
                                                  QStringLiteral("Spoken title"));
    settle();
    bool reached = false;
    for (const auto& [id, value] : metadata->model().values())
        reached |= value == "Spoken title";
    EXPECT_TRUE(reached) << field->accessibleName().toStdString();
    EXPECT_NE(metadata->model().values(), before);
    // The model's own change shows in the field without a second write.
    element->setText(QAccessible::Value, QString());
    settle();
    EXPECT_EQ(field->text(), QString());
}

// The selection's fields commit text set through the interface as typing and Return would.
TEST(Accessibility, SelectionTextSetThroughTheInterfaceMovesTheSelection) {
    Window w;
    settle();
    QLineEdit* end = nullptr;
    for (QLineEdit* each : w.root->findChildren<QLineEdit*>())
        if (each->accessibleName() == QLatin1String("Selection End")) end = each;
    ASSERT_TRUE(end);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(end);
    ASSERT_TRUE(element->editableTextInterface());
    element->setText(QAccessible::Value, QLocale().toString(2.5, 'f', 6));
    settle();
    EXPECT_NEAR(w.studio->range().upper, 2.5, 1e-9);
    EXPECT_EQ(end->text(), QLocale().toString(2.5, 'f', 6));
}

// A number field commits typing only on Return or leaving it; text set through the interface,
// which a replace types in and a set puts in unmodified, reaches the model at once all the same.
TEST(Accessibility, NumberTextSetThroughTheInterfaceReachesTheModel) {
    Window w;
    w.tools.setTab(QStringLiteral("Direct"));
    settle();
    DirectKnobView* knob = nullptr;
    for (DirectKnobView* each : w.root->findChildren<DirectKnobView*>())
        if (!knob && each->isVisible() && each->field()->isEnabled()) knob = each;
    ASSERT_TRUE(knob);
    DirectKnobField* field = knob->field();
    QAccessibleValueInterface* model = QAccessible::queryAccessibleInterface(knob->dial())->valueInterface();
    ASSERT_TRUE(model);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(element->editableTextInterface());
    const double lower = model->minimumValue().toDouble();
    const double upper = model->maximumValue().toDouble();
    struct Case {
        const char* how;
        std::function<void(const QString&)> set;
    };
    const Case cases[] = {
        {"replaced",
         [&](const QString& text) {
             element->editableTextInterface()->replaceText(0, element->textInterface()->characterCount(),
                                                           text);
         }},
        {"set", [&](const QString& text) { element->setText(QAccessible::Value, text); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.how);
        field->clearFocus();
        const double target = std::abs(model->currentValue().toDouble() - upper) < 1e-9 ? lower : upper;
        each.set(QLocale().toString(target, 'f', 3));
        settle();
        EXPECT_NEAR(model->currentValue().toDouble(), target, 1e-6) << field->accessibleName().toStdString();
        EXPECT_FALSE(field->isModified());
        // What the field shows is the model's value: showing it again changes nothing.
        const QString shown = field->text();
        field->refresh();
        EXPECT_EQ(field->text(), shown);
    }
    // Text that is no number changes nothing, and the field shows the value again.
    const double before = model->currentValue().toDouble();
    const QString shown = field->text();
    element->setText(QAccessible::Value, QStringLiteral("loud"));
    settle();
    EXPECT_EQ(model->currentValue().toDouble(), before);
    EXPECT_EQ(field->text(), shown);
}

} // namespace
} // namespace tq
