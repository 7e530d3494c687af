// The built-in effects panel and the dock's effects library: the columns, the enabling rule, what
// an added effect becomes, the add re-checking the state, and the library's widths.
#include "main/audio/model/RackEffect.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

#include "BarFixture.hpp"
#include "Pictures.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <set>

using namespace tq;

namespace {

class BuiltInEffects : public BarFixture {
  protected:
    static std::vector<QPushButton*> effectButtons(QWidget* root) {
        std::vector<QPushButton*> found;
        for (QPushButton* b : root->findChildren<QPushButton*>())
            if (b->parentWidget() && !b->parentWidget()->accessibleName().isEmpty()) found.push_back(b);
        return found;
    }
};

TEST(BuiltInEffectsColumns, EveryBuiltInKindOnceUnderItsColumn) {
    std::vector<QString> titles;
    std::vector<QString> labels;
    std::set<int> kinds;
    std::size_t listed = 0;
    for (EffectCategory category : BuiltInEffectsPanel::categories()) {
        titles.push_back(BuiltInEffectsPanel::columnTitle(category));
        for (EffectKind kind : category.effects()) {
            labels.push_back(BuiltInEffectsPanel::label(kind));
            kinds.insert(int(kind.tag()));
            ++listed;
        }
    }
    EXPECT_EQ(titles,
              std::vector<QString>({"EQ / FILTER", "DYNAMICS", "RESTORE", "MODULATION", "SPACE", "STEREO"}));
    EXPECT_EQ(listed, 18u);
    EXPECT_EQ(kinds.size(), 18u);
    EXPECT_FALSE(kinds.count(EffectKind::vst3) || kinds.count(EffectKind::audioUnit));
    EXPECT_EQ(labels, std::vector<QString>({"Parametric EQ", "Tone EQ", "High-pass", "Low-pass", "Notch",
                                            "Compressor", "Multiband", "Limiter", "Noise gate", "De-hum",
                                            "De-esser", "Chorus", "Flanger", "Tremolo", "Saturation",
                                            "Room reverb", "Delay", "Stereo width"}));
    EXPECT_EQ(EffectsLibraryDock::builtInWidth(900), 540) << "below about 947 points it keeps 540";
    EXPECT_EQ(EffectsLibraryDock::builtInWidth(2000), 1140);
}

TEST_F(BuiltInEffects, ButtonsFollowTheStateAndAddToTheRack) {
    BuiltInEffectsPanel panel(*studio);
    panel.resize(980, 200);
    const std::vector<QPushButton*> buttons = effectButtons(&panel);
    ASSERT_EQ(buttons.size(), 18u);
    for (QPushButton* b : buttons)
        EXPECT_FALSE(b->isEnabled()) << "no document";
    EXPECT_FALSE(BuiltInEffectsPanel::add(*studio, EffectKind::reverb));

    open(clip(1, 100, 0), "Take 3");
    studio->setRackName("Vocal rack");
    QPushButton* reverb = button<QPushButton>(&panel, "Room reverb");
    ASSERT_NE(reverb, nullptr);
    EXPECT_TRUE(reverb->isEnabled());
    EXPECT_EQ(reverb->accessibleDescription(), "Add Room reverb to Take 3");
    QTest::mouseClick(reverb, Qt::LeftButton);
    QTest::mouseClick(reverb, Qt::LeftButton);
    ASSERT_EQ(studio->rack().size(), 2u);
    EXPECT_EQ(studio->rack()[0].kind, EffectKind::reverb);
    EXPECT_NE(studio->rack()[0].id, studio->rack()[1].id);
    EXPECT_TRUE(studio->rack()[1].values.empty());
    EXPECT_EQ(studio->expandedEffect(), std::optional<Uuid>(studio->rack()[1].id));
    EXPECT_EQ(studio->rackName(), "Custom rack");
    EXPECT_EQ(studio->inspectorTab(), "Effects");
    const QImage picture = pictures::grab(panel, workspaceColor(), "built-in-effects");

    // Busy, comparing and a full rack disable every button, and the add itself refuses.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"busy", [&] { studio->setBusy(true); }, [&] { studio->setBusy(false); }},
        {"compare", [&] { studio->setCompare(true); }, [&] { studio->setCompare(false); }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_FALSE(reverb->isEnabled()) << c.what;
        EXPECT_FALSE(BuiltInEffectsPanel::add(*studio, EffectKind::delay)) << c.what;
        EXPECT_EQ(studio->rack().size(), 2u) << c.what;
        c.undo();
    }
    std::vector<RackEffect> eleven(11, RackEffect(EffectKind::delay));
    studio->setRack(eleven);
    EXPECT_TRUE(reverb->isEnabled()) << "the 12th can be added";
    ASSERT_TRUE(BuiltInEffectsPanel::add(*studio, EffectKind::width));
    EXPECT_EQ(studio->rack().size(), 12u);
    for (QPushButton* b : buttons)
        EXPECT_FALSE(b->isEnabled()) << "12 effects";
    EXPECT_FALSE(BuiltInEffectsPanel::add(*studio, EffectKind::width)) << "no 13th";
    EXPECT_EQ(studio->rack().size(), 12u);
}

TEST_F(BuiltInEffects, TheEffectsTabShowsTheLibraryAtLeast155High) {
    open(clip(1, 100, 0), "one.wav");
    DynamicWorkspaceDock dock(*studio);
    dock.resize(1200, 150);
    tools().setTab("Direct");
    tools().setTab("Effects");
    auto* library = qobject_cast<EffectsLibraryDock*>(dock.content());
    ASSERT_NE(library, nullptr);
    EXPECT_GE(library->minimumHeight(), 155);
    EXPECT_EQ(library->builtIn()->columnWidth(), 145);
    library->resize(1000, 230);
    const QImage picture = pictures::grab(*library, workspaceColor(), "effects-library-dock");
    // The heading's faint tint over the surface, below the top border.
    const QColor surface = pictures::over(panel(), layout().opacity, workspaceColor());
    EXPECT_TRUE(pictures::near(picture.pixelColor(300, 14),
                               pictures::over(WorkbenchPalette::edit(), 0.085, surface), 4));
}

TEST_F(BuiltInEffects, TheSelectedEffectsSettingsAndPresetsBesideTheButtons) {
    BuiltInEffectsPanel panel(*studio);
    panel.resize(1900, 230);
    QWidget* strip = nullptr;
    for (QWidget* w : panel.findChildren<QWidget*>())
        if (w->accessibleName() == "Selected effect") strip = w;
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->findChildren<DetachedParameter*>().empty());

    open(clip(1, 100, 0), "Take 3");
    QTest::mouseClick(button<QPushButton>(&panel, "Compressor"), Qt::LeftButton);
    QTest::mouseClick(button<QPushButton>(&panel, "High-pass"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The effect just added: its cutoff and slope, and its presets menu.
    auto controls = strip->findChildren<DetachedParameter*>();
    ASSERT_EQ(controls.size(), 2);
    EXPECT_EQ(controls[0]->slot(), studio->rack()[1].id);
    ASSERT_EQ(strip->findChildren<SingleEffectPresets*>().size(), 1);
    EXPECT_EQ(strip->findChildren<SingleEffectPresets*>()[0]->text(), "Default");

    // Another slot chosen: the compressor's nine settings, set by typing.
    QComboBox* slotPicker = nullptr;
    for (QComboBox* c : strip->findChildren<QComboBox*>())
        if (c->accessibleName() == "Rack slot") slotPicker = c;
    ASSERT_NE(slotPicker, nullptr);
    EXPECT_EQ(slotPicker->itemText(0), "1 · Compressor");
    slotPicker->activated(0);
    QCoreApplication::processEvents();
    controls = strip->findChildren<DetachedParameter*>();
    ASSERT_EQ(controls.size(), 9);
    QLineEdit* ratio = nullptr;
    for (DetachedParameter* c : controls)
        if (c->parameter().id == "ratio") ratio = c->field();
    ASSERT_NE(ratio, nullptr);
    ratio->setText("4.5");
    emit ratio->editingFinished();
    EXPECT_EQ(studio->rack()[0].values.at("ratio"), 4.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->findChildren<SingleEffectPresets*>()[0]->text(), "Custom preset");
    pictures::grab(panel, workspaceColor(), "built-in-effects-selected");

    // Off while a job runs.
    studio->setBusy(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controls[0]->isEnabled());
    studio->setBusy(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(controls[0]->isEnabled());
}

// Of a parametric EQ the strip shows the band every EQ view has selected, numbered as they number
// it, by frequency (the default bands: 30 Hz is 1, 60 Hz is 2), and follows the selection; a band
// whose frequency passes another's takes its new number in place.
TEST_F(BuiltInEffects, TheStripShowsTheSelectedEQBandNumberedByFrequency) {
    BuiltInEffectsPanel panel(*studio);
    panel.resize(1900, 230);
    QWidget* strip = nullptr;
    for (QWidget* w : panel.findChildren<QWidget*>())
        if (w->accessibleName() == "Selected effect") strip = w;
    ASSERT_NE(strip, nullptr);
    open(clip(1, 100, 0), "Take 3");
    ASSERT_TRUE(BuiltInEffectsPanel::add(*studio, EffectKind::parametric));
    QCoreApplication::processEvents();

    const struct {
        int selected;
        QString title;
    } cases[] = {{0, "Band 2 · frequency"}, {6, "Band 1 · frequency"}, {2, "Band 4 · frequency"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        studio->setSelectedEQBand(c.selected);
        QCoreApplication::processEvents();
        std::vector<std::string> ids;
        QString title;
        for (DetachedParameter* control : strip->findChildren<DetachedParameter*>()) {
            ids.push_back(control->parameter().id);
            if (control->parameter().id.back() == 'f') title = control->accessibleName();
        }
        const std::string band = "b" + std::to_string(c.selected);
        EXPECT_EQ(ids, std::vector<std::string>(
                           {"bands", band + "f", band + "g", band + "q", band + "t", band + "e"}));
        EXPECT_EQ(title, c.title);
    }

    // The 600 Hz band (4) brought below 30 Hz becomes 1, in the same control.
    DetachedParameter* frequency = nullptr;
    for (DetachedParameter* control : strip->findChildren<DetachedParameter*>())
        if (control->parameter().id == "b2f") frequency = control;
    ASSERT_NE(frequency, nullptr);
    frequency->value().set(25);
    QCoreApplication::processEvents();
    EXPECT_EQ(frequency->accessibleName(), "Band 1 · frequency");
    EXPECT_EQ(frequency->field()->accessibleName(), "Band 1 · frequency");
    EXPECT_EQ(strip->findChildren<DetachedParameter*>().size(), 6);
}

} // namespace
