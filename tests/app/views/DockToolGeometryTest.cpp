// Every tool of the dock, opened inside the real main window at the default size and at the
// smallest size the window allows: its primary controls lie whole inside every view that holds
// them and inside the window, are tall enough to hit, and overlap no sibling; the effects dock
// beside it keeps Preview and Apply in reach; no scroll area sits inside another.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/app/views/RootSizing.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/directfx/views/DirectModulePanel.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/loudness/views/LoudnessConsole.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataFieldRows.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tq {
namespace {

using windowtest::stereoDocument;

void settleLayout() {
    // Layout requests travel up one level per turn of the loop: let them all arrive.
    for (int i = 0; i < 6; ++i)
        QTest::qWait(10);
}

// The main window over the shared layout and tool models, as the program runs it: the tools that
// open in the dock choose its tab and show it through the shared models.
struct FittingWindow {
    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    WorkspaceTools& tools = WorkspaceTools::shared();
    WorkspacePreferences& preferences = WorkspacePreferences::shared();
    QMainWindow window;
    RootView* root = nullptr;

    explicit FittingWindow(QSize size) {
        EmbeddedToolState::shared().clear();
        tools.setTab(QStringLiteral("Effects"));
        preferences.update([](WorkspaceLayout& l) { l.libraries = true; });
        studio->timer()->stop();
        studio->setSessions({stereoDocument("Take 1.wav", 30 * 48000), stereoDocument("Take 2.wav", 96000)});
        studio->choose(0, true);
        window.setWindowTitle(AppDelegate::windowTitle);
        root = new RootView(*studio);
        window.setCentralWidget(root);
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settleLayout();
    }
    ~FittingWindow() {
        EmbeddedToolState::shared().clear();
        studio->stop();
    }
    void save(const QString& name) {
        QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
        window.grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/" + name);
    }
};

QRect boxInWindow(QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

QString describeWidget(QWidget* widget) {
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) name = button->text();
    if (name.isEmpty())
        if (auto* label = qobject_cast<QLabel*>(widget)) name = label->text().left(40);
    // An unnamed view is known by the nearest named view that holds it.
    for (QWidget* up = widget->parentWidget(); name.isEmpty() && up; up = up->parentWidget())
        if (!up->accessibleName().isEmpty()) name = QStringLiteral("in ") + up->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

bool isUserControl(QWidget* widget) {
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) ||
           qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
           qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QLineEdit*>(widget);
}

// The shown widget under `scope` called `name`: by accessible name, else by a button's or label's
// text.
QWidget* shownControl(QWidget* scope, const QString& name) {
    const QList<QWidget*> all = scope->findChildren<QWidget*>();
    for (QWidget* widget : all)
        if (widget->isVisible() && widget->accessibleName() == name) return widget;
    for (QWidget* widget : all) {
        if (!widget->isVisible()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->text() == name)
            return button;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text() == name) return label;
    }
    return nullptr;
}

// The geometry a user needs of one control: whole inside each view that holds it (a scroll area's
// viewport included, so it shows without scrolling) and inside the window, at least 14 high, over
// no sibling control.
void expectInReach(QWidget* control) {
    SCOPED_TRACE(describeWidget(control).toStdString());
    const QRect box = boxInWindow(control);
    EXPECT_GE(box.height(), 14);
    // A button shows its whole label.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty()) {
        EXPECT_GE(box.width(), button->minimumSizeHint().width()) << "label cut";
    }
    EXPECT_TRUE(control->window()->rect().contains(box)) << "outside the window";
    for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        EXPECT_TRUE(boxInWindow(up).contains(box)) << "cut by " << describeWidget(up).toStdString();
    for (QObject* other : control->parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(other);
        if (!sibling || sibling == control || !sibling->isVisible() || sibling->isWindow() ||
            !isUserControl(sibling))
            continue;
        EXPECT_FALSE(box.intersects(boxInWindow(sibling)))
            << "over " << describeWidget(sibling).toStdString();
    }
}

// Whether the area shows scroll bars at all (a bar-less sideways strip moved by the wheel is a
// row, not a scroll area a user sees).
bool hasBars(QAbstractScrollArea* area) {
    return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
           area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// No shown scroll area inside another.
void expectNoNestedScrolling(QWidget* window) {
    for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible() || !hasBars(area)) continue;
        for (QWidget* up = area->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
            if (auto* outer = qobject_cast<QAbstractScrollArea*>(up); outer && hasBars(outer)) {
                QStringList chain;
                for (QWidget* link = area->parentWidget(); link != up; link = link->parentWidget())
                    chain << QString::fromLatin1(link->metaObject()->className());
                ADD_FAILURE() << describeWidget(area).toStdString() << " scrolls inside "
                              << describeWidget(up).toStdString() << " through "
                              << chain.join(" < ").toStdString();
            }
    }
}

// The selected module's controls of the Direct tab, once its one scroll area is moved to them: a
// low dock scrolls the comparison away rather than squeezing the module.
std::vector<QWidget*> directModuleControls(FittingWindow& w) {
    auto* direct = w.root->dock()->findChild<DirectEffectsDock*>();
    EXPECT_TRUE(direct && direct->panels().size() == 1u);
    if (!direct || direct->panels().empty()) return {};
    DirectModulePanel* panel = direct->panels().front();
    direct->body()->ensureWidgetVisible(panel, 0, 0);
    settleLayout();
    std::vector<QWidget*> controls(panel->controls().begin(), panel->controls().end());
    EXPECT_FALSE(controls.empty());
    controls.push_back(panel);
    return controls;
}

MetadataQueueItem queuedFile(const std::string& name) {
    return {name, "/queue/" + name + ".wav", {}, "48 kHz · stereo", std::nullopt};
}

// The metadata studio's batch list shows three queued files whole and the field list as much
// height; the summary and the closing note show beside them.
std::vector<QWidget*> metadataRoom(FittingWindow& w) {
    auto* list = qobject_cast<QListView*>(shownControl(w.root->dock(), QStringLiteral("Queued files")));
    auto* fields = qobject_cast<QScrollArea*>(shownControl(w.root->dock(), QStringLiteral("Fields")));
    QWidget* row = fields ? shownControl(fields, QStringLiteral("Title")) : nullptr;
    EXPECT_TRUE(list && fields && row);
    if (!list || !fields || !row) return {};
    EXPECT_EQ(list->model()->rowCount(), 3);
    for (int index = 0; index < list->model()->rowCount(); ++index)
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(index, 0))))
            << "file row " << index << " cut";
    EXPECT_GE(fields->viewport()->height(), 3 * row->height());
    return {list, fields, shownControl(w.root->dock(), targetSummary(ToolWindows::shared().metadata())),
            shownControl(w.root->dock(),
                         QStringLiteral("Writes new RIFF WAV copies. Audio payload and unrelated chunks are "
                                        "preserved. RF64/BW64 are not supported. BWF text is ASCII; INFO "
                                        "uses UTF-8."))};
}

// Whether `widget` is the viewport of a scroll area, and which.
QAbstractScrollArea* areaOfViewport(QWidget* widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

// Whether a shown widget carries text a user reads or a control a user works: labels with text,
// buttons, fields, pickers and sliders (a scroll bar is the scroll area's own), and the drawn
// controls that answer as a button, a reading or a slider.
bool carriesText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return !label->text().isEmpty();
    if (qobject_cast<QScrollBar*>(widget)) return false;
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractSlider*>(widget))
        return true;
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
    if (!access) return false;
    const QAccessible::Role role = access->role();
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
           role == QAccessible::StaticText || role == QAccessible::Slider || role == QAccessible::SpinBox;
}

// Whether a sideways row without bars (the editing strip, the channel buttons) moves when a mouse
// wheel is turned down over it: its only way to bring the rest in view. The row is put back.
bool wheelScrollsSideways(QAbstractScrollArea* area) {
    QScrollBar* bar = area->horizontalScrollBar();
    if (bar->maximum() == 0) return false;
    const int before = bar->value();
    bar->setValue(bar->minimum());
    const QPointF at(2, 2);
    QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &wheel);
    const bool moved = bar->value() > bar->minimum();
    bar->setValue(before);
    return moved;
}

// Every shown text or control under `scope` shows whole: inside each view that holds it and the
// window, unless a scroll area's viewport cuts it (then it scrolls into view along an axis whose
// bar the area offers, or, in a bar-less sideways row, by the wheel); a label that neither wraps
// nor elides is wide enough for its text, and a wrapping one tall enough for its lines; no two
// sibling controls overlap.
void expectNothingCut(QWidget* scope) {
    // A bar shows only where there is something to scroll: a bar that moves nothing takes room from
    // what it would scroll.
    for (QAbstractScrollArea* area : scope->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible()) continue;
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            EXPECT_FALSE(bar->isVisible() && bar->maximum() == 0)
                << describeWidget(area).toStdString() << " shows a "
                << (bar->orientation() == Qt::Horizontal ? "sideways" : "vertical")
                << " bar with nothing to scroll";
    }
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || !carriesText(widget)) continue;
        // Parts of a composite control (a spin box's field, a picker's list) are the control's own.
        bool inner = false;
        for (QWidget* up = widget->parentWidget(); up && up != scope && !inner; up = up->parentWidget())
            inner = qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QComboBox*>(up);
        if (inner) continue;
        const std::string who = describeWidget(widget).toStdString();
        QRect shown = boxInWindow(widget);
        for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            const QRect holder = boxInWindow(up);
            if (QAbstractScrollArea* area = areaOfViewport(up)) {
                // Cut by a viewport: fine along an axis the area scrolls with a bar the user sees.
                const auto scrolls = [](QScrollBar* bar) { return bar->isVisible() && bar->maximum() > 0; };
                if (shown.left() < holder.left() || shown.right() > holder.right()) {
                    const bool barless = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                         area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
                    EXPECT_TRUE(scrolls(area->horizontalScrollBar()) ||
                                (barless && wheelScrollsSideways(area)))
                        << who << " is cut sideways by " << describeWidget(area).toStdString()
                        << ", which shows no sideways bar and no wheel moves";
                }
                if (shown.top() < holder.top() || shown.bottom() > holder.bottom()) {
                    EXPECT_TRUE(scrolls(area->verticalScrollBar()))
                        << who << " is cut by " << describeWidget(area).toStdString()
                        << ", which shows no vertical bar";
                }
                shown &= holder;
                if (shown.isEmpty()) break; // scrolled out of view
                continue;
            }
            EXPECT_TRUE(holder.contains(shown)) << who << " is cut by " << describeWidget(up).toStdString();
            shown &= holder;
        }
        if (shown.isEmpty()) continue;
        EXPECT_TRUE(widget->window()->rect().contains(shown)) << who << " lies outside the window";
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->wordWrap()) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width())
                    << who << " is too narrow for its text";
            } else if (label->hasHeightForWidth()) {
                EXPECT_GE(label->height() + 1, label->heightForWidth(label->width()))
                    << who << " is too low for its lines";
            }
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << who << " is too narrow for its label";
        }
        for (QObject* other : widget->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(other);
            if (!sibling || sibling <= widget || !sibling->isVisible() || sibling->isWindow() ||
                !carriesText(sibling))
                continue;
            EXPECT_FALSE(widget->geometry().intersects(sibling->geometry()))
                << who << " lies over " << describeWidget(sibling).toStdString();
        }
    }
}

struct ToolCase {
    const char* tool;
    std::function<void(FittingWindow&)> open;
    std::vector<QString> primary;
    // Primary controls found otherwise than by name.
    std::function<std::vector<QWidget*>(FittingWindow&)> more = {};
};

const std::vector<ToolCase>& toolCases() {
    static const std::vector<ToolCase> cases{
        {"Export audio",
         [](FittingWindow& w) { w.studio->exportAudio(); },
         {"Export…", "Export all formats…", "Channels", "Format"}},
        {"Batch export",
         [](FittingWindow& w) { w.studio->batchExport(); },
         {"Output folder…", "All 9 formats", "Batch files"}},
        {"Loudness console",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Loudness"));
             settleLayout();
             auto* console = w.root->findChild<LoudnessConsole*>();
             ASSERT_TRUE(console);
             QTest::mouseClick(console->presetButtons().front(), Qt::LeftButton);
         },
         {"Measure now"},
         [](FittingWindow& w) -> std::vector<QWidget*> {
             return {w.root->findChild<LoudnessConsole*>()->summaryLabel()};
         }},
        {"Restoration & Mastering",
         [](FittingWindow& w) { w.studio->showRepairMaster(); },
         {"Bypass", "Apply", "Undo"}},
        // The tallest tool controls: they scroll beside the graph and the spectrum.
        {"Restoration & Mastering, Harmonic Colour",
         [](FittingWindow& w) {
             w.studio->repairSettings().setTool(QStringLiteral("Harmonic Colour"));
             w.studio->showRepairMaster();
         },
         {"Bypass", "Apply", "Undo"}},
        {"Loop Builder",
         [](FittingWindow& w) { w.studio->showLoopBuilder(); },
         {"Find seam", "Create loop in new tab", "Audition"}},
        {"Metadata studio",
         [](FittingWindow&) {
             ToolWindows::shared().metadata().setFiles({queuedFile("a"), queuedFile("b"), queuedFile("c")});
             ToolWindows::shared().metadataWindow();
         },
         {"Save template…", "Load template…", "Reset", "Clear batch", "Add WAV files…", "Save tagged copies…",
          "Status area"},
         metadataRoom},
        {"Direct",
         [](FittingWindow& w) { w.tools.setTab(QStringLiteral("Direct")); },
         {"Render", "Before", "After", "Stop", "Apply to file"},
         directModuleControls},
        {"Direct comparison",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Direct"));
             DirectEffectsModel::shared().setSplit(true);
             settleLayout();
             // The comparison shows a rendered preview.
             QWidget* render = shownControl(w.root->dock(), QStringLiteral("Render"));
             ASSERT_TRUE(render);
             QTest::mouseClick(render, Qt::LeftButton);
             EXPECT_TRUE(windowtest::waitUntil(
                 [&] { return !DirectEffectsModel::shared().working() && !w.studio->busy(); }, 120));
         },
         {"Render", "Before", "After", "Stop", "Apply to file", "Before/after comparison"},
         directModuleControls},
        // The character panel in the same one scroll area, its reference action in reach.
        {"Direct character",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Direct"));
             DirectEffectsModel::shared().setCharacter(true);
         },
         {"Render", "Stop", "Use active file as reference"}},
        {"Built-in effects",
         [](FittingWindow& w) {
             ToolWindows::shared().show(QStringLiteral("Built-in effects"),
                                        new BuiltInEffectsPanel(*w.studio), 920, 210);
             settleLayout();
             // An add keeps the user's place: the add buttons stay in view.
             QWidget* add = shownControl(w.root->dock(), QStringLiteral("Parametric EQ"));
             ASSERT_TRUE(add);
             QTest::mouseClick(add, Qt::LeftButton);
             settleLayout();
             EXPECT_EQ(w.studio->rack().size(), 1u);
         },
         {"Parametric EQ", "Notch", "Stereo width"}},
        // The built-in columns scroll sideways beside the plug-in library; the first column's rows
        // show whole.
        {"Rack effects",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Effects"));
             settleLayout();
             // An add keeps the user's place: the add buttons stay in view.
             QWidget* add = shownControl(w.root->dock(), QStringLiteral("Parametric EQ"));
             ASSERT_TRUE(add);
             QTest::mouseClick(add, Qt::LeftButton);
             settleLayout();
             EXPECT_EQ(w.studio->rack().size(), 1u);
         },
         {"Parametric EQ", "Notch"}},
        // The tab whose least height is the dock's 280.
        {"Edit", [](FittingWindow& w) { w.tools.setTab(QStringLiteral("Edit")); }, {}},
        {"Spectrum",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Spectrum"));
             w.studio->liveSpectrum().setFrozen(true);
         },
         {"Resume", "Reset peaks"}},
    };
    return cases;
}

TEST(DockToolGeometry, EveryToolFitsTheWindowAtTheDefaultAndTheSmallestSize) {
    // What the program installs at its start: the plug-in library beside the built-in one.
    installPluginViews();
    for (const QSize size : {QSize(1420, 910), QSize(1080, 800), QSize(1280, 800)}) {
        for (const ToolCase& tool : toolCases()) {
            SCOPED_TRACE(std::string(tool.tool) + " at " + std::to_string(size.width()) + "×" +
                         std::to_string(size.height()));
            FittingWindow w(size);
            tool.open(w);
            settleLayout();
            QWidget* dock = w.root->dock();
            ASSERT_TRUE(dock->isVisible());
            // The stored height follows the fitting rule of the tool's tab (the content height less
            // 480, within the tool's minimum and preferred heights); the dock shows it unless the
            // panes above cannot go that low, and then gives up no more than that.
            const EmbeddedToolState::Item* item = EmbeddedToolState::shared().item(w.tools.tab());
            const std::optional<QString> title =
                item ? std::optional<QString>(item->title) : std::optional<QString>();
            const double minimum = RootSizing::minimumDynamicHeight(w.tools.tab(), title);
            const double fitted = RootSizing::fitDynamicTool(
                minimum, size.height() - 480.0, RootSizing::preferredDynamicHeight(w.tools.tab(), title));
            EXPECT_EQ(w.preferences.value().libraryHeight, fitted);
            EXPECT_LE(dock->height(), fitted);
            EXPECT_GE(dock->height(), std::min(fitted, size.height() - 507.0));
            EXPECT_TRUE(w.root->rect().contains(QRect(dock->mapTo(w.root, QPoint(0, 0)), dock->size())));
            // Nothing the root lays out needs more height than the window has.
            EXPECT_LE(w.root->minimumSizeHint().height(), w.root->height());
            for (QWidget* band : w.root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!band->isVisible() || band->isWindow()) continue;
                EXPECT_TRUE(w.root->rect().contains(band->geometry())) << describeWidget(band).toStdString();
            }
            for (const QString& name : tool.primary) {
                QWidget* control = shownControl(dock, name);
                EXPECT_TRUE(control) << name.toStdString() << " is not shown";
                if (control) expectInReach(control);
            }
            // Nothing anywhere in the window is cut, beside the tool as in it.
            expectNothingCut(&w.window);
            if (tool.more)
                for (QWidget* control : tool.more(w)) {
                    EXPECT_TRUE(control && control->isVisible());
                    if (control && control->isVisible()) expectInReach(control);
                }
            // The left pane's tool grid keeps its last tools in reach beside a tall tool.
            if (size == QSize(1420, 910)) {
                auto* sidebar = w.root->findChild<SidebarTools*>();
                ASSERT_TRUE(sidebar);
                for (const char* name : {"Normalise", "Keys", "Undock"}) {
                    QPushButton* button = sidebar->button(QString::fromUtf8(name));
                    EXPECT_TRUE(button && button->isVisible()) << name;
                    if (button) expectInReach(button);
                }
            }
            // The effects dock beside the tool keeps its process area whole.
            auto* inspector = w.root->findChild<EffectsInspector*>();
            ASSERT_TRUE(inspector);
            for (const char* name : {"Preview", "Apply to audio"}) {
                QWidget* control = shownControl(inspector, QString::fromUtf8(name));
                EXPECT_TRUE(control) << name << " is not shown";
                if (control) expectInReach(control);
            }
            expectNoNestedScrolling(&w.window);
            const QString slug =
                QString::fromUtf8(tool.tool).toLower().replace(QRegularExpression("[^a-z]+"), "-");
            if (size != QSize(1280, 800))
                w.save(size == QSize(1420, 910) ? QStringLiteral("dock-tool-%1.png").arg(slug)
                                                : QStringLiteral("dock-tool-%1-smallest.png").arg(slug));
            EmbeddedToolState::shared().clear();
            DirectEffectsModel::shared().setSplit(false);
            DirectEffectsModel::shared().setCharacter(false);
            ToolWindows::shared().metadata().setFiles({});
        }
    }
}

// The floating rack's left column is the effects dock at the window's height: with three effects
// every chain row and the process area show whole.
TEST(DockToolGeometry, TheFloatingRacksLeftColumnShowsEveryRowAndItsActions) {
    EffectsInspector::installInRackWindow();
    FittingWindow w(QSize(1420, 910));
    w.studio->setRack({RackEffect(EffectKind::parametric), RackEffect(EffectKind::compressor),
                       RackEffect(EffectKind::reverb)});
    w.studio->detachedRack().show();
    settleLayout();
    QWidget* rack = w.studio->detachedRack().window();
    ASSERT_TRUE(rack && rack->isVisible());
    auto* column = rack->findChild<EffectsInspector*>();
    ASSERT_TRUE(column);
    ASSERT_EQ(column->rows().size(), 3u);
    for (QWidget* row : column->rows())
        expectInReach(row);
    for (const char* name : {"Preview", "Apply to audio", "Save chain", "Batch…"})
        if (QWidget* control = shownControl(column, QString::fromUtf8(name)); control)
            expectInReach(control);
        else
            ADD_FAILURE() << name << " is not shown";
    expectNothingCut(rack);
    expectNoNestedScrolling(rack);
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    rack->grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/dock-tool-floating-rack.png");
    w.studio->detachedRack().dock();
}

} // namespace
} // namespace tq
