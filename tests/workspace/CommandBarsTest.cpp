// The unified command bar, the editor command bar's groups and the wave editing strip, offscreen:
// every command reaches its operation and follows its enabling rule; arrangements follow the width.
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/BalancedToolbarLayout.hpp"
#include "main/workspace/views/EditorCommandBar.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/UnifiedCommandBar.hpp"
#include "main/workspace/views/WaveEditingStrip.hpp"

#include "BarFixture.hpp"
#include "Pictures.hpp"

#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace tq;

namespace {

class CommandBars : public BarFixture {};

QAction* menuItem(QAbstractButton* button, const QString& title) {
    auto* tool = qobject_cast<QToolButton*>(button);
    if (!tool || !tool->menu()) return nullptr;
    for (QAction* action : tool->menu()->actions())
        if (action->text() == title) return action;
    return nullptr;
}

TEST_F(CommandBars, WithoutADocumentTheFileCommandsAndToolsWait) {
    UnifiedCommandBar bar(*studio);
    bar.resize(1400, bar.sizeHint().height());
    QWidget* row = bar.arrangementWidget(bar.arrangement());
    EXPECT_FALSE(button(row, "Save session")->isEnabled());
    EXPECT_FALSE(button(row, "Export")->isEnabled());
    EXPECT_FALSE(button(row, "Compare")->isEnabled());
    EXPECT_FALSE(button(row, "Undo")->isEnabled());
    EXPECT_FALSE(button(row, "Redo")->isEnabled());
    EXPECT_EQ(button(row, "Pointer"), nullptr) << "the tool group is absent";
    EXPECT_TRUE(button(row, "Files")->isEnabled());

    open(clip(1, 1000, 0.25f));
    EXPECT_TRUE(button(row, "Save session")->isEnabled());
    EXPECT_TRUE(button(row, "Export")->isEnabled());
    EXPECT_NE(button(row, "Pointer"), nullptr);
}

TEST_F(CommandBars, UndoFollowsTheHistoryAndRuns) {
    open(clip(1, 1000, 0.5f));
    UnifiedCommandBar bar(*studio);
    bar.resize(1400, bar.sizeHint().height());
    QWidget* row = bar.arrangementWidget(bar.arrangement());
    studio->setSelection(TimeRange{0.1, 0.3});
    studio->cutSelection();
    ASSERT_TRUE(studio->canUndo());
    EXPECT_TRUE(button(row, "Undo")->isEnabled());
    QTest::mouseClick(button(row, "Undo"), Qt::LeftButton);
    EXPECT_EQ(studio->active().clip.frames(), 1000u);
    EXPECT_TRUE(button(row, "Redo")->isEnabled());
}

TEST_F(CommandBars, ArrangementsChangeAsTheWindowNarrows) {
    open(clip(1, 1000, 0.5f));
    preferences().update([](WorkspaceLayout& l) { l.labels = true; });
    UnifiedCommandBar bar(*studio);
    bar.show();
    std::vector<int> seen;
    for (int width : {1900, 1200, 1000, 800, 500, 300}) {
        bar.resize(width, 90);
        QCoreApplication::processEvents();
        seen.push_back(bar.arrangement());
        EXPECT_TRUE(bar.arrangementWidget(bar.arrangement())->isVisible());
        // Whatever the arrangement, the tools stay reachable.
        EXPECT_NE(button(bar.arrangementWidget(bar.arrangement()), "Hand"), nullptr) << width;
    }
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 2);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end());
    bar.resize(1900, 90);
    pictures::grab(bar, canvasColor(), "unified-command-bar");
    bar.resize(700, 90);
    pictures::grab(bar, canvasColor(), "unified-command-bar-narrow");
}

TEST_F(CommandBars, NarrowerArrangementsAreBuiltWhenNeededAndFollowTheDocument) {
    preferences().update([](WorkspaceLayout& l) { l.labels = true; });
    UnifiedCommandBar bar(*studio);
    bar.resize(1900, 90);
    bar.show();
    QCoreApplication::processEvents();
    const auto undoButtons = [&] {
        int count = 0;
        for (QAbstractButton* each : bar.findChildren<QAbstractButton*>())
            count += each->accessibleName() == "Undo";
        return count;
    };
    EXPECT_EQ(undoButtons(), 1) << "a bar wide enough for one row builds only that row";

    // The narrower ones, built before the document came, measure the tool group it brings: the
    // bar never picks an arrangement wider than itself.
    bar.resize(300, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(undoButtons(), 3);
    open(clip(1, 1000, 0.5f));
    for (int width = 1900; width >= 300; width -= 50) {
        bar.resize(width, 90);
        QCoreApplication::processEvents();
        const int chosen = bar.arrangement();
        EXPECT_EQ(chosen, bar.arrangementFor(width)) << width;
        if (chosen < 2) {
            EXPECT_LE(bar.arrangementWidget(chosen)->sizeHint().width(), width) << width;
        }
        EXPECT_NE(button(bar.arrangementWidget(chosen), "Hand"), nullptr) << width;
    }
}

TEST_F(CommandBars, WorkspaceCommands) {
    UnifiedCommandBar bar(*studio);
    bar.resize(1400, bar.sizeHint().height());
    QWidget* row = bar.arrangementWidget(bar.arrangement());
    // An absent showRack means shown: the first press hides the rack, the second shows it.
    QTest::mouseClick(button(row, "Right dock"), Qt::LeftButton);
    EXPECT_EQ(layout().showRack, std::optional<bool>(false));
    QTest::mouseClick(button(row, "Right dock"), Qt::LeftButton);
    EXPECT_EQ(layout().showRack, std::optional<bool>(true));
    studio->setRackDetached(true);
    QTest::mouseClick(button(row, "Right dock"), Qt::LeftButton);
    EXPECT_FALSE(studio->rackDetached());
    EXPECT_EQ(layout().showRack, std::optional<bool>(true));

    // Meters removes a tool embedded in Spectrum but does not unhide the tab.
    preferences().update([](WorkspaceLayout& l) {
        l.libraries = false;
        l.hiddenTabs = std::vector<std::string>{"Spectrum", "Commands"};
    });
    tools().setTab("Direct");
    EmbeddedToolState::shared().present(
        "Wave analysis", [] { return new QWidget; }, 100, 100);
    tools().setTab("Spectrum");
    EmbeddedToolState::shared().present(
        "Wave analysis", [] { return new QWidget; }, 100, 100);
    preferences().update([](WorkspaceLayout& l) {
        l.libraries = false;
        l.hiddenTabs = std::vector<std::string>{"Spectrum", "Commands"};
    });
    QTest::mouseClick(button(row, "Meters"), Qt::LeftButton);
    EXPECT_EQ(tools().tab(), "Spectrum");
    EXPECT_EQ(EmbeddedToolState::shared().item("Spectrum"), nullptr);
    EXPECT_NE(EmbeddedToolState::shared().item("Direct"), nullptr);
    EXPECT_TRUE(layout().libraries);
    EXPECT_EQ(layout().hiddenTabs, (std::vector<std::string>{"Spectrum", "Commands"}));

    // Find command unhides Commands and leaves focus mode.
    studio->setFocusEditor(true);
    QTest::mouseClick(button(row, "Show panels"), Qt::LeftButton);
    EXPECT_FALSE(studio->focusEditor());
    ASSERT_NE(button(row, "Focus"), nullptr);
    studio->setFocusEditor(true);
    preferences().update([](WorkspaceLayout& l) { l.libraries = false; });
    QTest::mouseClick(button(row, "Find command"), Qt::LeftButton);
    EXPECT_EQ(tools().tab(), "Commands");
    EXPECT_EQ(layout().hiddenTabs, (std::vector<std::string>{"Spectrum"}));
    EXPECT_TRUE(layout().libraries);
    EXPECT_FALSE(studio->focusEditor());
}

TEST_F(CommandBars, ChoosingAToolBringsItsView) {
    open(clip(1, 1000, 0.5f));
    UnifiedCommandBar bar(*studio);
    bar.resize(1600, bar.sizeHint().height());
    QWidget* row = bar.arrangementWidget(bar.arrangement());
    DirectEffectsModel::shared().setSplit(true);
    QTest::mouseClick(button(row, "Envelope Pen"), Qt::LeftButton);
    EXPECT_EQ(studio->editorTool(), EditorTool::envelope);
    EXPECT_TRUE(studio->showEnvelope());
    // Envelope points are edited on the ordinary waveform: the before/after comparison closes.
    EXPECT_FALSE(DirectEffectsModel::shared().split());
    EXPECT_EQ(studio->inspectorTab(), "Fades");
    EXPECT_TRUE(static_cast<StripToolButton*>(button(row, "Envelope Pen"))->selected());
    EXPECT_FALSE(static_cast<StripToolButton*>(button(row, "Pointer"))->selected());
    QTest::mouseClick(button(row, "Spectral box"), Qt::LeftButton);
    EXPECT_EQ(studio->mode(), "Spectral");
    const QString inspector = studio->inspectorTab();
    QTest::mouseClick(button(row, "Pointer"), Qt::LeftButton);
    EXPECT_EQ(studio->mode(), "Spectral");
    EXPECT_EQ(studio->inspectorTab(), inspector);
}

TEST_F(CommandBars, EditGroupRulesAndActions) {
    EditorCommandBar bar(*studio);
    std::unique_ptr<QWidget> edit(bar.editGroup(false, WorkbenchPalette::files()));
    std::unique_ptr<QWidget> view(bar.viewGroup(false, WorkbenchPalette::analysis()));
    studio->setHasClipboard(true);
    EXPECT_FALSE(button(edit.get(), "Copy")->isEnabled());
    EXPECT_FALSE(button(edit.get(), "New copy")->isEnabled());
    EXPECT_FALSE(button(edit.get(), "Paste")->isEnabled());
    EXPECT_FALSE(button(view.get(), "Marker")->isEnabled());
    for (const char* always : {"Out", "In", "Fit"})
        EXPECT_TRUE(button(view.get(), always)->isEnabled()) << always;

    open(clip(2, 1000, 0.5f));
    studio->setSelection(TimeRange{0.2, 0.4});
    studio->setSelectedChannel(1);
    EXPECT_FALSE(button(edit.get(), "Crop")->isEnabled());
    EXPECT_FALSE(button(edit.get(), "Split")->isEnabled());
    for (const char* allowed : {"Cut", "Silence"})
        EXPECT_TRUE(button(edit.get(), allowed)->isEnabled()) << allowed;
    EXPECT_TRUE(button(view.get(), "Selection")->isEnabled());
    studio->setSelectedChannel(std::nullopt);
    EXPECT_TRUE(button(edit.get(), "Crop")->isEnabled());

    // Silence uses the current gain amount and becomes the process Repeat runs again.
    QTest::mouseClick(button(edit.get(), "Silence"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!studio->busy(), 5000);
    EXPECT_EQ(studio->active().clip.channel(0)[300], 0.0f);
    EXPECT_EQ(studio->active().clip.channel(0)[100], 0.5f);
    QTest::mouseClick(button(edit.get(), "Crop"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!studio->busy(), 5000);
    EXPECT_EQ(studio->active().clip.frames(), 200u);
}

TEST_F(CommandBars, VerticalZoomStepsStayWithinTheirBounds) {
    EditorCommandBar bar(*studio);
    std::unique_ptr<QWidget> view(bar.viewGroup(false, WorkbenchPalette::analysis()));
    QAbstractButton* amplitude = button(view.get(), "Amplitude");
    QAction* in = menuItem(amplitude, "Zoom in");
    QAction* out = menuItem(amplitude, "Zoom out");
    QAction* reset = menuItem(amplitude, "Reset");
    ASSERT_TRUE(in && out && reset);
    studio->setVerticalZoom(1);
    for (int step = 0; step < 6; ++step)
        in->trigger();
    EXPECT_EQ(studio->verticalZoom(), 64);
    in->trigger();
    EXPECT_EQ(studio->verticalZoom(), 64);
    reset->trigger();
    out->trigger();
    out->trigger();
    EXPECT_EQ(studio->verticalZoom(), 0.25);
    out->trigger();
    EXPECT_EQ(studio->verticalZoom(), 0.25);
    reset->trigger();
    EXPECT_EQ(studio->verticalZoom(), 1);
}

TEST(BalancedToolbarLayout, KeepsTheMiddleCentredAndClear) {
    QWidget host;
    auto* layout = new BalancedToolbarLayout(&host);
    const std::array<QSize, 3> sizes{QSize(200, 20), QSize(300, 35), QSize(120, 28)};
    std::vector<QWidget*> children;
    for (QSize size : sizes) {
        auto* child = new QWidget;
        child->setFixedSize(size);
        layout->addWidget(child);
        children.push_back(child);
    }
    EXPECT_EQ(layout->sizeHint(), QSize(712, 35));
    EXPECT_EQ(layout->minimumSize().width(), 712);
    layout->setGeometry(QRect(0, 0, 900, 35));
    EXPECT_EQ(children[1]->geometry().center().x() + 1, 450);
    EXPECT_EQ(children[0]->x(), 0);
    EXPECT_EQ(children[2]->geometry().right(), 899);
    EXPECT_EQ(children[2]->y(), (35 - 28) / 2);
}

TEST(ActionButtonStyle, RoleTintsAndDisabledLook) {
    const QColor green = actionRoleColor(ActionRole::process);
    EXPECT_EQ(green, QColor::fromRgbF(0.3f, 0.82f, 0.47f));
    ActionButtonStyle style(ActionRole::undo);
    EXPECT_NEAR(style.chip({true, false}).fill.alphaF(), 0.18, 0.01);
    EXPECT_NEAR(style.chip({true, true}).fill.alphaF(), 0.36, 0.01);
    const ChipLook disabled = style.chip({false, true});
    EXPECT_NEAR(disabled.fill.alphaF(), 0.06, 0.01);
    EXPECT_NEAR(disabled.stroke.alphaF(), 0.25, 0.01);
    EXPECT_EQ(disabled.text.rgb(), textColor().rgb());
}

// Strip buttons drawn: the selected one solid, the others faint, a disabled one at 35 %.
TEST_F(CommandBars, StripButtonPictures) {
    const QColor tint = WorkbenchPalette::edit();
    const QColor ground = canvasColor();
    QWidget row;
    row.setAutoFillBackground(true);
    auto* plain = new StripToolButton(CommandGlyph{"Pointer", "cursorarrow", true}, tint, &row);
    auto* chosen = new StripToolButton(CommandGlyph{"Hand", "hand.draw", true}, tint, &row);
    auto* off = new StripToolButton(CommandGlyph{"Crop", "crop", false}, tint, &row);
    chosen->setSelected(true);
    off->setEnabled(false);
    plain->move(4, 4);
    chosen->move(plain->sizeHint().width() + 8, 4);
    off->move(chosen->x() + chosen->sizeHint().width() + 4, 4);
    for (auto* b : {plain, chosen, off})
        b->resize(b->sizeHint());
    EXPECT_EQ(plain->height(), 28);
    row.resize(off->geometry().right() + 5, 36);
    const QImage image = pictures::grab(row, ground, "strip-buttons");
    EXPECT_TRUE(pictures::near(image.pixelColor(chosen->x() + 3, 18), tint, 3));
    EXPECT_TRUE(pictures::near(image.pixelColor(plain->x() + 3, 18), pictures::over(tint, 0.09, ground), 3));
    EXPECT_TRUE(
        pictures::near(image.pixelColor(off->x() + 3, 18), pictures::over(tint, 0.09 * 0.35, ground), 3));
    setCompactStrip(&row, true);
    EXPECT_EQ(off->sizeHint().width(), 16 + 4);
    setCompactStrip(&row, false);
    EXPECT_EQ(off->sizeHint().width(), 16 + 12);
}

TEST_F(CommandBars, WaveEditingStripIsOneCompactScrollingRow) {
    WaveEditingStrip strip(*studio);
    strip.resize(300, 60);
    EXPECT_EQ(strip.height(), 38);
    EXPECT_EQ(strip.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QWidget* row = strip.row();
    EXPECT_GT(row->width(), 300) << "the row keeps its width and scrolls";
    auto buttons = row->findChildren<StripToolButton*>();
    ASSERT_FALSE(buttons.empty());
    // Starts with the zoom buttons, every glyph without its title, every button compact.
    std::sort(buttons.begin(), buttons.end(),
              [row](auto* a, auto* b) { return a->mapTo(row, QPoint()).x() < b->mapTo(row, QPoint()).x(); });
    EXPECT_EQ(buttons.front()->accessibleName(), "Out");
    for (StripToolButton* b : buttons) {
        EXPECT_FALSE(b->glyph().labels);
        EXPECT_EQ(b->sizeHint().width(), 20) << b->accessibleName().toStdString();
    }
    EXPECT_EQ(button<StripToolButton>(row, "Cut")->color(), WorkbenchPalette::files());
    EXPECT_EQ(button<StripToolButton>(row, "Out")->color(), WorkbenchPalette::analysis());

    // Without bars a mouse wheel turned down brings the rest of the row in view; at the row's end
    // the wheel goes on to what holds the strip. (A wheel over a button reaches the viewport as
    // the platform's own event; one sent by hand does not travel up, so it is sent there.)
    strip.show();
    QWidget* last = button<StripToolButton>(row, "Repeat");
    const auto shown = [&] {
        return strip.viewport()->rect().contains(
            QRect(last->mapTo(strip.viewport(), QPoint()), last->size()));
    };
    const auto wheelDown = [&] {
        const QPointF at(4, 4);
        QWheelEvent event(at, strip.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip.viewport(), &event);
        return event.isAccepted();
    };
    ASSERT_FALSE(shown());
    QCoreApplication::processEvents();
    ASSERT_GT(strip.horizontalScrollBar()->maximum(), 0);
    int notches = 0;
    while (wheelDown() && ++notches < 200) {
    }
    EXPECT_LT(notches, 200) << "the row ends";
    EXPECT_GT(notches, 0);
    EXPECT_TRUE(shown());
    strip.resize(1200, 38);
    pictures::grab(strip, canvasColor(), "wave-editing-strip");
}

} // namespace
