// The presets menu of one slot: its title, its items in order for built-in and plug-in slots, the
// disabled states, rename and remove through the menu, and the rendered open menu.
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QAccessible>
#include <QDir>
#include <QMenu>
#include <QPainter>

using namespace tq;

namespace {

QStringList texts(const QMenu& menu) {
    QStringList shown;
    for (QAction* action : menu.actions())
        shown << (action->isSeparator() ? (action->text().isEmpty() ? QString("—") : "§" + action->text())
                                        : action->text());
    return shown;
}

QAction* action(const QMenu& menu, const QString& text) {
    for (QAction* candidate : menu.actions())
        if (candidate->text() == text) return candidate;
    return nullptr;
}

class SingleEffectPresetsTest : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        folder = QString::fromStdString(testsupport::makeScratchFolder("presets-menu"));
        library = std::make_unique<EffectPresetLibrary>(folder + "/Effect Presets");
        open(clip(1, 1000, 0.1f));
    }
    void TearDown() override {
        library.reset();
        QDir(folder).removeRecursively();
        StudioFixture::TearDown();
    }
    PersonalEffectPreset saved(const std::string& name, const RackEffect& effect) {
        PersonalEffectPreset preset;
        preset.id = Uuid::random();
        preset.name = name;
        preset.effect = effect;
        library->save(preset);
        return preset;
    }
    QString folder;
    std::unique_ptr<EffectPresetLibrary> library;
};

TEST_F(SingleEffectPresetsTest, TitleFollowsTheStartingPoints) {
    RackEffect compressor(EffectKind::compressor);
    EXPECT_EQ(SingleEffectPresets::presetTitle(compressor), "Default");
    // Every value stored explicitly at its default is still the default.
    for (const EffectParameter& p : compressor.kind.parameters())
        compressor.values[p.id] = p.initial;
    EXPECT_EQ(SingleEffectPresets::presetTitle(compressor), "Default");
    compressor.values["ratio"] = 3.5;
    EXPECT_EQ(SingleEffectPresets::presetTitle(compressor), "Custom preset");
    // A further starting point is named when the values equal it.
    const std::vector<EffectStartingPoint> points = EffectKind(EffectKind::compressor).startingPoints();
    ASSERT_GE(points.size(), 2u);
    RackEffect pointed(EffectKind::compressor, points[1].values);
    EXPECT_EQ(SingleEffectPresets::presetTitle(pointed), QString::fromStdString(points[1].name));
    RackEffect vst(EffectKind::vst3);
    EXPECT_EQ(SingleEffectPresets::presetTitle(vst), "Custom preset");
}

// A screen reader hears the button for what it does, with the preset it shows as its value.
TEST_F(SingleEffectPresetsTest, ReadsAsTheEffectPresetWithItsTitleAsValue) {
    RackEffect compressor(EffectKind::compressor);
    studio->setRack({compressor});
    SingleEffectPresets presets(*studio, compressor.id, *library);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&presets);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(read->text(QAccessible::Name), "Effect preset");
    EXPECT_EQ(read->text(QAccessible::Value), "Default");
    compressor.values["ratio"] = 3.5;
    studio->setRack({compressor});
    QCoreApplication::processEvents();
    ASSERT_EQ(presets.text(), "Custom preset");
    EXPECT_EQ(read->text(QAccessible::Name), "Effect preset");
    EXPECT_EQ(read->text(QAccessible::Value), "Custom preset");
}

TEST_F(SingleEffectPresetsTest, ItemsInOrderAndWhenTheMenuIsOff) {
    RackEffect compressor(EffectKind::compressor), limiter(EffectKind::limiter);
    studio->setRack({compressor, limiter});
    SingleEffectPresets presets(*studio, compressor.id, *library);
    EXPECT_EQ(presets.width(), 150);
    EXPECT_EQ(presets.font().pixelSize(), 10);
    QMenu menu;
    presets.populate(menu);
    QStringList expected = {"Save as my preset…", "—"};
    for (const EffectStartingPoint& point : EffectKind(EffectKind::compressor).startingPoints())
        expected << QString::fromStdString(point.name);
    expected << "—"
             << "Save effect preset…"
             << "Load effect preset…";
    EXPECT_EQ(texts(menu), expected);

    // Personal presets that fit come sorted under their heading, with their manage menu.
    saved("Vocal 10", compressor);
    saved("vocal 2", compressor);
    saved("Bass", compressor);
    saved("Brickwall", limiter);
    presets.populate(menu);
    const QStringList withMine = texts(menu);
    ASSERT_GE(withMine.size(), 8);
    EXPECT_EQ(withMine.mid(0, 8), QStringList({"Save as my preset…", "—", "My presets", "Bass", "vocal 2",
                                               "Vocal 10", "Manage my presets", "—"}));
    QMenu* manage = action(menu, "Manage my presets")->menu();
    ASSERT_TRUE(manage);
    EXPECT_EQ(texts(*manage), QStringList({"Bass", "vocal 2", "Vocal 10"}));
    EXPECT_EQ(texts(*manage->actions()[0]->menu()), QStringList({"Rename…", "Remove from menu"}));

    // Choosing a personal preset loads it into this slot.
    RackEffect tuned = compressor;
    tuned.values["ratio"] = 8;
    saved("Hard", tuned);
    presets.populate(menu);
    action(menu, "Hard")->trigger();
    EXPECT_EQ(studio->rack()[0].values.at("ratio"), 8);
    EXPECT_EQ(studio->rack()[0].id, compressor.id);
    EXPECT_EQ(studio->status(), "Loaded Hard.");
    QCoreApplication::processEvents();
    EXPECT_EQ(presets.text(), "Custom preset");

    // Off while a job runs and during A/B compare.
    EXPECT_TRUE(presets.isEnabled());
    studio->setBusy(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(presets.isEnabled());
    studio->setBusy(false);
    studio->setCompare(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(presets.isEnabled());
    studio->setCompare(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(presets.isEnabled());
}

TEST_F(SingleEffectPresetsTest, PlugInSlotsOfferOnlyTheirEditorBetweenTheDividers) {
    RackEffect vst(EffectKind::vst3), lv2(EffectKind::audioUnit);
    vst.vst3 = VST3Descriptor{"/nowhere/Gain.vst3", "7451E001000000010000000200000003", "Gain", {}};
    lv2.plugin = RackPluginDescriptor{};
    lv2.plugin->name = "Delay";
    studio->setRack({vst, lv2});
    for (const RackEffect& slot : {vst, lv2}) {
        SingleEffectPresets presets(*studio, slot.id, *library);
        EXPECT_EQ(presets.text(), "Custom preset");
        QMenu menu;
        presets.populate(menu);
        EXPECT_EQ(texts(menu), QStringList({"Save as my preset…", "—", "Factory presets in plug-in editor…",
                                            "—", "Save effect preset…", "Load effect preset…"}));
    }
    // Without the plug-in views' opener the LV2 item says so instead of doing nothing.
    SingleEffectPresets presets(*studio, lv2.id, *library);
    QMenu menu;
    presets.populate(menu);
    action(menu, "Factory presets in plug-in editor…")->trigger();
    EXPECT_EQ(studio->status(), "Could not open Delay: this build has no LV2 plug-in editors.");
    // With one it is called with the slot.
    std::optional<Uuid> opened;
    SingleEffectPresets::pluginEditorOpener() = [&](Studio&, const RackEffect& effect) {
        opened = effect.id;
    };
    action(menu, "Factory presets in plug-in editor…")->trigger();
    SingleEffectPresets::pluginEditorOpener() = nullptr;
    EXPECT_EQ(opened, std::optional<Uuid>(lv2.id));
}

TEST_F(SingleEffectPresetsTest, RenameAndRemoveThroughTheMenu) {
    RackEffect gate(EffectKind::gate);
    studio->setRack({gate});
    saved("Drums", gate);
    saved("Room", gate);
    SingleEffectPresets presets(*studio, gate.id, *library);
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    dialogs.textAnswers.push_back(QString("  Amp room  "));
    QMenu menu;
    presets.populate(menu);
    QMenu* room = action(*action(menu, "Manage my presets")->menu(), "Room")->menu();
    action(*room, "Rename…")->trigger();
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].initialText, "Room");
    presets.populate(menu);
    EXPECT_EQ(texts(*action(menu, "Manage my presets")->menu()), QStringList({"Amp room", "Drums"}));
    EXPECT_EQ(QDir(folder + "/Effect Presets").entryList(QDir::Files).size(), 2);

    QMenu* drums = action(*action(menu, "Manage my presets")->menu(), "Drums")->menu();
    action(*drums, "Remove from menu")->trigger();
    ASSERT_EQ(library->entries().size(), 1u);
    EXPECT_EQ(library->entries()[0].name, "Amp room");
    // Removing a preset whose file went by other means reports the move error alone.
    presets.populate(menu);
    QMenu* amp = action(*action(menu, "Manage my presets")->menu(), "Amp room")->menu();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(library->entries()[0].file)));
    action(*amp, "Remove from menu")->trigger();
    EXPECT_TRUE(studio->status().contains("No such file")) << studio->status().toStdString();
    EXPECT_FALSE(studio->status().startsWith("Could not save"));
    library->reload();
    library->waitForReload();
    presets.populate(menu);
    EXPECT_FALSE(action(menu, "Manage my presets"));
}

TEST_F(SingleEffectPresetsTest, RendersTheOpenMenuWithPersonalPresets) {
    RackEffect compressor(EffectKind::compressor);
    studio->setRack({compressor});
    saved("Bass", compressor);
    saved("vocal 2", compressor);
    saved("Vocal 10", compressor);
    QWidget host;
    host.setFixedSize(170, 34);
    auto* presets = new SingleEffectPresets(*studio, compressor.id, *library, &host);
    presets->move(10, 6);
    const QImage button = pictures::grab(host, panel(), "presets-button");
    QMenu* menu = presets->menu();
    emit menu->aboutToShow();
    menu->adjustSize();
    const QImage list = menu->grab().toImage();
    QImage picture(std::max(button.width(), list.width()) + 20, button.height() + list.height() + 10,
                   QImage::Format_RGB32);
    picture.fill(panel());
    QPainter painter(&picture);
    painter.drawImage(0, 0, button);
    painter.drawImage(10, button.height() + 2, list);
    painter.end();
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    picture.save(QString::fromStdString(tq::testsupport::reviewDir() + "/presets-menu.png"));
    EXPECT_GT(list.height(), 200);
    EXPECT_EQ(presets->text(), "Default");
}

} // namespace
