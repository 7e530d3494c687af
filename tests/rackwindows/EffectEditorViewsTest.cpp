// The effect graphics and editor windows on real Studios, on the offscreen platform: the graphic
// header per kind, the editor windows' sizes, registry and bypass, the dynamics panel's drag and
// detection, the level history's buttons, and renders of the editors and the character plots
// (<build>/review).
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/rackwindows/CharacterGraphics.hpp"
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/EffectEditorSizing.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/rackwindows/views/EffectEditorWindow.hpp"
#include "main/rackwindows/views/EffectGraphicHeader.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "platform/icons/SymbolTable.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace tq;

namespace {

class EffectEditors : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        qApp->installEventFilter(&hook);
        open(clip(2, 48000, 0.1f, 48000));
    }
    void TearDown() override {
        for (const QString& title : opened) ToolWindows::shared().forget(title);
        settle();
        qApp->removeEventFilter(&hook);
        StudioFixture::TearDown();
        settle();
    }
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    RackEffect add(EffectKind kind, ParameterValues values = {}) {
        RackEffect effect(kind, std::move(values));
        std::vector<RackEffect> rack = studio->rack();
        rack.push_back(effect);
        // As the effect library adds one: a step of its own.
        wait(1000);
        input(InputEventType::keyDown, [&] { studio->setRack(rack); });
        settle();
        return effect;
    }
    std::optional<RackEffect> slot(const Uuid& id) const {
        for (const RackEffect& effect : studio->rack())
            if (effect.id == id) return effect;
        return std::nullopt;
    }
    QWidget* editor(const RackEffect& effect, std::optional<double> screen = 1440.0) {
        QWidget* window = showEffectEditor(*studio, effect.id, screen);
        if (window) opened << EffectEditorSizing::toolName(effect);
        settle();
        return window;
    }
    static EffectEditorWindow* content(QWidget* window) { return window->findChild<EffectEditorWindow*>(); }
    // A click on the bypass box, delivered to its window as the platform delivers one.
    static void clickBox(EffectEditorWindow* view) {
        QWidget* top = view->window();
        const QPoint at = view->bypassBox()->mapTo(top, QPoint(7, view->bypassBox()->height() / 2));
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    }

    ParameterEventFilter hook;
    QStringList opened;
};

} // namespace

TEST_F(EffectEditors, HeaderTextsAndSymbolsPerKind) {
    struct Case {
        EffectKind kind;
        const char* symbol;
    };
    const Case cases[] = {
        {EffectKind::compressor, "arrow.down.right.and.arrow.up.left"}, {EffectKind::gate, "slider.horizontal.3"},
        {EffectKind::limiter, "waveform.path"},      {EffectKind::delay, "repeat"},
        {EffectKind::reverb, "square.stack.3d.up"},  {EffectKind::highpass, "line.diagonal"},
        {EffectKind::vst3, "puzzlepiece.extension"}, {EffectKind::multiband, "arrow.down.right.and.arrow.up.left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EffectGraphicHeader::symbolFor(c.kind), c.symbol) << c.kind.rawValue();
        EXPECT_TRUE(SymbolTable::has(c.symbol)) << c.symbol;
    }
    EXPECT_EQ(EffectGraphicHeader::symbolFor(std::nullopt), "waveform");

    const RackEffect tremolo = add(EffectKind::tremolo);
    EffectGraphicHeader compact(*studio, tremolo.id, false);
    EffectGraphicHeader expanded(*studio, tremolo.id, true);
    EXPECT_EQ(compact.titleLabel()->text(), "TREMOLO");
    EXPECT_EQ(compact.symbol(), "waveform.path");
    ASSERT_TRUE(compact.openButton());
    EXPECT_EQ(compact.openButton()->accessibleName(), EffectGraphicHeader::openHover);
    EXPECT_FALSE(compact.presets());
    EXPECT_FALSE(expanded.openButton());
    EXPECT_TRUE(expanded.presets());

    // The open button opens the slot's editor.
    compact.resize(300, 30);
    compact.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&compact));
    opened << EffectEditorSizing::toolName(tremolo);
    QTest::mouseClick(compact.openButton(), Qt::LeftButton);
    settle();
    QWidget* window = ToolWindows::shared().window(EffectEditorSizing::toolName(tremolo));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(content(window)->body(), EffectEditorWindow::Body::character);

    studio->setRack({});
    settle();
    EXPECT_EQ(compact.titleLabel()->text(), "EFFECT REMOVED");
    EXPECT_EQ(compact.symbol(), "waveform");
}

TEST_F(EffectEditors, WindowSizesRegistryAndTitles) {
    const RackEffect eq = add(EffectKind::parametric);
    QWidget* wide = editor(eq, 1440.0);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), QSize(1280, 520));
    EXPECT_EQ(wide->windowFlags() & (Qt::Tool | Qt::WindowStaysOnTopHint), Qt::Tool | Qt::WindowStaysOnTopHint);
    EXPECT_EQ(wide->maximumHeight(), 520);
    // Widened, closed and opened again: back at the rule's width and 520 high.
    wide->resize(1400, 520);
    wide->close();
    EXPECT_FALSE(wide->isVisible());
    QWidget* again = editor(eq, 800.0);
    EXPECT_EQ(again, wide) << "hidden, not released, and reused";
    EXPECT_EQ(again->size(), QSize(850, 520));

    const RackEffect first = add(EffectKind::compressor);
    const RackEffect second = add(EffectKind::compressor);
    QWidget* one = editor(first);
    QWidget* two = editor(second);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_EQ(one->size(), QSize(820, 800));
    EXPECT_EQ(one->minimumSize(), QSize(620, 600));
    EXPECT_NE(one->windowTitle(), two->windowTitle());
    EXPECT_TRUE(one->windowTitle().startsWith(QStringLiteral("Lorvane Brindlewick \u00b7 Compressor \u00b7 ")));
    EXPECT_EQ(one->windowTitle().right(6), QString::fromStdString(first.id.text()).left(6));
    EXPECT_EQ(editor(first), one) << "one window per slot";
    EXPECT_EQ(content(one)->body(), EffectEditorWindow::Body::dynamics);
    EXPECT_TRUE(content(one)->editor()->findChild<DynamicsTransfer*>());
    EXPECT_FALSE(showEffectEditor(*studio, RackEffect(EffectKind::gate).id, 1440.0)) << "not in the rack";

    // Closing hides the window; it stays registered.
    one->close();
    EXPECT_FALSE(one->isVisible());
    EXPECT_EQ(ToolWindows::shared().window(EffectEditorSizing::toolName(first)), one);

    // Shrunk to its minimum, the compressor editor keeps its controls reachable in the scroller.
    one->resize(620, 600);
    one->show();
    settle();
    pictures::grab(*one, panel(), "effect-editor-compressor-620x600");
}

TEST_F(EffectEditors, BypassPlayAndDocumentSwitch) {
    const RackEffect reverb = add(EffectKind::reverb);
    QWidget* window = editor(reverb);
    EffectEditorWindow* view = content(window);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->bypassBox()->isChecked());
    EXPECT_TRUE(view->playButton()->isEnabled());

    wait(1000);
    clickBox(view);
    settle();
    ASSERT_TRUE(slot(reverb.id));
    EXPECT_FALSE(slot(reverb.id)->enabled);
    EXPECT_TRUE(view->bypassBox()->isChecked());
    studio->undo();
    settle();
    ASSERT_TRUE(slot(reverb.id)) << "the undo step is the bypass alone";
    EXPECT_TRUE(slot(reverb.id)->enabled);
    EXPECT_FALSE(view->bypassBox()->isChecked());

    studio->setBusy(true);
    settle();
    EXPECT_FALSE(view->bypassBox()->isEnabled());
    EXPECT_FALSE(view->playButton()->isEnabled());
    studio->setBusy(false);
    studio->setCompare(true);
    settle();
    EXPECT_FALSE(view->bypassBox()->isEnabled());
    studio->setCompare(false);
    settle();
    EXPECT_TRUE(view->bypassBox()->isEnabled());

    // A second document without the slot: the notice, and back.
    open(clip(1, 1000, 0.2f, 48000), QStringLiteral("other.wav"));
    settle();
    EXPECT_EQ(view->body(), EffectEditorWindow::Body::removed);
    auto* notice = qobject_cast<QLabel*>(view->editor());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), EffectEditorWindow::removedNotice);
    EXPECT_TRUE(view->bypassBox()->isChecked());
    clickBox(view);
    settle();
    EXPECT_TRUE(view->bypassBox()->isChecked()) << "ignores changes while absent";
    ASSERT_TRUE(studio->choose(0, true));
    settle();
    EXPECT_EQ(view->body(), EffectEditorWindow::Body::character);

    // Without a file the play button is greyed.
    Studio empty;
    empty.timer()->stop();
    RackEffect gate(EffectKind::gate);
    empty.setRack({gate});
    EffectEditorWindow lone(empty, gate.id);
    settle();
    EXPECT_FALSE(lone.playButton()->isEnabled());
}

TEST_F(EffectEditors, EscapeHidesTheKeyEditorWindowWhichStaysRegistered) {
    const RackEffect chorus = add(EffectKind::chorus);
    QWidget* window = editor(chorus);
    ASSERT_TRUE(window);
    QObject owner;
    EventMonitor::Routes routes;
    routes.owner = &owner;
    routes.mainWindow = [] { return static_cast<QWidget*>(nullptr); };
    EventMonitor monitor(routes, &ToolWindows::shared());
    qApp->installEventFilter(&monitor);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    settle();
    qApp->removeEventFilter(&monitor);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ToolWindows::shared().window(EffectEditorSizing::toolName(chorus)), window);
    EXPECT_EQ(editor(chorus), window) << "shown again by the next open";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(EffectEditors, WindowsOutliveTheirStudio) {
    auto other = std::make_unique<Studio>();
    other->timer()->stop();
    RackEffect limiter(EffectKind::limiter);
    other->setRack({limiter});
    QWidget* window = showEffectEditor(*other, limiter.id, 1440.0);
    ASSERT_TRUE(window);
    opened << EffectEditorSizing::toolName(limiter);
    settle();
    EXPECT_EQ(content(window)->body(), EffectEditorWindow::Body::dynamics);
    other.reset();
    settle();
    EXPECT_EQ(content(window)->body(), EffectEditorWindow::Body::removed);
    window->repaint();
}

TEST_F(EffectEditors, ThresholdDragIsOneUndoStepAndDetectionWritesZeroAndOne) {
    const RackEffect compressor = add(EffectKind::compressor);
    DynamicsControls panel(*studio, compressor.id, true);
    panel.resize(700, panel.sizeHint().height());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    DynamicsTransfer* plot = panel.transfer();
    const DynamicsTransferGeometry g = plot->geometry();
    QWindow* handle = panel.windowHandle();
    const auto at = [&](double level) { return plot->mapTo(&panel, QPointF(g.x(level), 100).toPoint()); };

    wait(1000);
    QTest::mousePress(handle, Qt::LeftButton, {}, at(-30));
    settle();
    EXPECT_NEAR(slot(compressor.id)->values.at("threshold"), -30, 0.2) << "the first pixel writes";
    for (double level : {-28.0, -25.0, -22.0}) QTest::mouseMove(handle, at(level));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at(-22));
    settle();
    EXPECT_NEAR(slot(compressor.id)->values.at("threshold"), -22, 0.2);
    EXPECT_EQ(plot->effect().values.at("threshold"), slot(compressor.id)->values.at("threshold"));
    studio->undo();
    settle();
    EXPECT_EQ(slot(compressor.id)->values.count("threshold"), 0u) << "one undo step took back the drag";

    // Hovering follows the pointer and ends when it leaves.
    QTest::mouseMove(handle, at(-40));
    settle();
    ASSERT_TRUE(plot->cursor());
    EXPECT_NEAR(plot->cursor()->x(), g.x(-40), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot, &leave);
    EXPECT_FALSE(plot->cursor());

    // Far left clamps to the range's −48.
    wait(1000);
    plot->dragTo(QPointF(0, 50));
    settle();
    EXPECT_EQ(slot(compressor.id)->values.at("threshold"), -48);

    ASSERT_TRUE(panel.detection());
    EXPECT_TRUE(panel.detectionButton(0)->isChecked());
    wait(1000);
    QTest::mouseClick(panel.detectionButton(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(slot(compressor.id)->values.at("detector"), 1);
    EXPECT_TRUE(panel.detectionButton(1)->isChecked());
    QTest::mouseClick(panel.detectionButton(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(slot(compressor.id)->values.at("detector"), 0);
    for (DetachedParameter* control : panel.parameters()) EXPECT_NE(control->parameter().id, "detector");
    EXPECT_EQ(panel.parameters().size(), 8u);

    // Disabled while busy and without the slot; the limiter's drag writes the ceiling.
    studio->setBusy(true);
    settle();
    EXPECT_FALSE(panel.isEnabled());
    plot->dragTo(QPointF(g.x(-10), 50));
    settle();
    EXPECT_EQ(slot(compressor.id)->values.at("threshold"), -48) << "nothing while busy";
    studio->setBusy(false);
    const RackEffect limiter = add(EffectKind::limiter);
    DynamicsControls limiting(*studio, limiter.id, false);
    limiting.resize(400, 800);
    wait(1000);
    limiting.transfer()->dragTo(QPointF(100, 0));
    settle();
    EXPECT_EQ(slot(limiter.id)->values.at("ceiling"), 0) << "the top of a limiter plot";
    EXPECT_FALSE(limiting.detection());
    studio->setRack({});
    settle();
    EXPECT_FALSE(panel.isEnabled());
}

TEST_F(EffectEditors, CharacterPanelFollowsTheSlotAndTheRate) {
    const RackEffect notch = add(EffectKind::notch);
    CharacterEffectControls panel(*studio, notch.id, false);
    EXPECT_EQ(panel.plot()->height(), 200);
    EXPECT_EQ(panel.plot()->rate(), 48000) << "the rate of the audio on screen";
    EXPECT_EQ(panel.parameters().size(), 2u);
    EXPECT_EQ(panel.caption()->text(), characterCaption(EffectKind::lowpass));
    EXPECT_FALSE(panel.spectrum());
    EXPECT_TRUE(panel.isEnabled());
    wait(1000);
    panel.parameters()[0]->value().set(2500);
    settle();
    EXPECT_EQ(panel.plot()->effect().value("frequency"), 2500) << "the plot follows the rack";
    studio->setCompare(true);
    settle();
    EXPECT_FALSE(panel.isEnabled());
    studio->setCompare(false);
    studio->setRack({});
    settle();
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_EQ(panel.plot()->effect().kind, EffectKind::eq) << "a default tone EQ while the slot is gone";
    EXPECT_EQ(panel.parameters().size(), 3u);

    const RackEffect tremolo = add(EffectKind::tremolo);
    CharacterEffectControls expanded(*studio, tremolo.id, true);
    EXPECT_EQ(expanded.plot()->height(), 320);
    EXPECT_TRUE(expanded.spectrum());
    EXPECT_EQ(expanded.caption()->text(), characterCaption(EffectKind::tremolo));
}

TEST_F(EffectEditors, LevelHistoryFreezeClearAndReadouts) {
    const RackEffect gate = add(EffectKind::gate);
    DynamicsControls panel(*studio, gate.id, false);
    DynamicsActivity* activity = panel.activity();
    EXPECT_EQ(activity->readoutTexts(),
              QStringList({QStringLiteral("\u2212\u221e dB"), QStringLiteral("\u2212\u221e dB"), QStringLiteral("0.0 dB")}));
    panel.resize(400, 800);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(activity->timer()->isActive());
    EXPECT_EQ(activity->timer()->interval(), 100);
    // The test gives the ticks itself: a loaded machine would let the timer add readings between them.
    activity->timer()->stop();
    for (int k = 0; k < 3; ++k) activity->tick();
    EXPECT_EQ(panel.displayState().readings().size(), 3u) << "stopped playback appends idle readings";
    QTest::mouseClick(activity->freezeButton(), Qt::LeftButton);
    EXPECT_EQ(activity->freezeButton()->text(), "Resume");
    activity->tick();
    EXPECT_EQ(panel.displayState().readings().size(), 3u);
    QTest::mouseClick(activity->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.displayState().readings().empty()) << "Clear works while frozen";
    activity->tick();
    EXPECT_TRUE(panel.displayState().readings().empty());
    QTest::mouseClick(activity->freezeButton(), Qt::LeftButton);
    activity->tick();
    EXPECT_EQ(panel.displayState().readings().size(), 1u);
    // The state survives the panel's rebuilds.
    studio->setRack(studio->rack());
    settle();
    EXPECT_EQ(panel.displayState().readings().size(), 1u);
    panel.hide();
    EXPECT_FALSE(activity->timer()->isActive());
}

TEST_F(EffectEditors, RendersOfEditorsAndCharacterPlots) {
    const std::pair<EffectKind, const char*> editors[] = {{EffectKind::gate, "gate"},
                                                          {EffectKind::compressor, "compressor"},
                                                          {EffectKind::limiter, "limiter"},
                                                          {EffectKind::parametric, "parametric"},
                                                          {EffectKind::tremolo, "tremolo"}};
    for (const auto& [kind, name] : editors) {
        const RackEffect effect = add(kind, kind == EffectKind::compressor ? ParameterValues{{"knee", 12}, {"ratio", 4}}
                                                                          : ParameterValues{});
        QWidget* window = editor(effect);
        ASSERT_TRUE(window);
        settle();
        const QImage image = pictures::grab(*window, panel(), std::string("effect-editor-") + name);
        EXPECT_FALSE(image.isNull());
    }
    // The compact panels as the dock shows them, 320 wide, with their open buttons.
    for (EffectKind kind : {EffectKind::compressor, EffectKind::delay}) {
        const RackEffect effect = add(kind);
        std::unique_ptr<QWidget> compact(hasDynamicsPanel(kind)
                                             ? static_cast<QWidget*>(new DynamicsControls(*studio, effect.id, false))
                                             : static_cast<QWidget*>(new CharacterEffectControls(*studio, effect.id, false)));
        compact->setFixedWidth(320);
        compact->resize(320, compact->heightForWidth(320) > 0 ? compact->heightForWidth(320)
                                                              : compact->sizeHint().height());
        compact->show();
        settle();
        auto* header = compact->findChild<EffectGraphicHeader*>();
        ASSERT_TRUE(header && header->openButton());
        EXPECT_TRUE(header->openButton()->isVisible());
        pictures::grab(*compact, panel(), std::string("effect-compact-") + (hasDynamicsPanel(kind) ? "compressor" : "delay"));
    }

    // The transfer plot: the canvas colour in a corner of the plot area, the orange handle centre.
    const RackEffect compressor = add(EffectKind::compressor);
    DynamicsTransfer transfer(*studio, compressor.id, compressor);
    transfer.resize(420, 300);
    const QImage picture = pictures::grab(transfer, panel(), "dynamics-transfer");
    const QPointF centre = transfer.geometry().handleCentre(compressor);
    EXPECT_TRUE(pictures::near(picture.pixelColor(centre.toPoint()), systemColor(SystemColor::orange), 6));
    EXPECT_TRUE(pictures::near(picture.pixelColor(60, 200), canvasColor(), 3));

    const EffectKind kinds[] = {EffectKind::lowpass,  EffectKind::highpass, EffectKind::notch,  EffectKind::dehum,
                                EffectKind::eq,       EffectKind::deesser,  EffectKind::chorus, EffectKind::flanger,
                                EffectKind::tremolo,  EffectKind::saturation, EffectKind::width, EffectKind::delay,
                                EffectKind::reverb};
    for (EffectKind kind : kinds) {
        ParameterValues values;
        if (kind == EffectKind::dehum) values = {{"harmonics", 10}};
        if (kind == EffectKind::saturation) values = {{"drive", 18}};
        if (kind == EffectKind::lowpass) values = {{"slope", 1}, {"q", 2}, {"cutoff", 4000}};
        CharacterPlot plot(RackEffect(kind, values), 48000);
        plot.resize(520, 320);
        std::string name(kind.rawValue());
        for (char& c : name) c = c == ' ' ? '-' : char(std::tolower(c));
        const QImage image = pictures::grab(plot, panel(), "character-plot-" + name);
        // The canvas colour fills the plot area's corner; the border is in the kind's tint.
        EXPECT_TRUE(pictures::near(image.pixelColor(20, 300), canvasColor(), 3)) << name;
    }
}
