// The accessible tree of the real main window as a screen reader walks it, on the offscreen
// platform with accessibility switched on: a walk of the whole tree (hidden parts too) after each
// key that changes the Commands page never reaches a row that does not exist and never crashes;
// every dock page's controls give names without mnemonic marks or shortcuts, and values within
// their ranges.
#include "tests/app/menus/MenusFixture.hpp"
#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/commands/views/CommandButtons.hpp"
#include "main/commands/views/CommandWorkspace.hpp"
#include "main/rackwindows/views/EffectEditorWindow.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tq::accessibletree {
namespace {

using windowtest::Window;

void settleTree() {
    for (int i = 0; i < 4; ++i)
        QTest::qWait(10);
}

// Warnings Qt prints about the accessible tree while a test runs.
QStringList& treeWarnings() {
    static QStringList list;
    return list;
}

QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("QAccessible")) || message.contains(QLatin1String("Invalid index")) ||
        message.contains(QLatin1String("accessible child interface")))
        treeWarnings() << message;
    if (previousHandler) previousHandler(type, context, message);
}

// Reads an element as a screen reader does: its role, texts, state, place and value.
void read(QAccessibleInterface* element) {
    if (!element || !element->isValid()) return;
    (void)element->role();
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        (void)element->text(kind);
    (void)element->state();
    (void)element->rect();
    if (QAccessibleValueInterface* value = element->valueInterface()) {
        (void)value->currentValue();
        (void)value->minimumValue();
        (void)value->maximumValue();
    }
    if (QAccessibleActionInterface* actions = element->actionInterface()) (void)actions->actionNames();
    if (QAccessibleInterface* parent = element->parent()) (void)parent->indexOfChild(element);
}

// The whole tree under `element`, hidden parts too, each element read and handed to `visit`.
int walkTree(QAccessibleInterface* element, QSet<QAccessible::Id>& seen, int depth = 0,
             const std::function<void(QAccessibleInterface*)>& visit = {}) {
    if (!element || !element->isValid() || depth > 80) return 0;
    const QAccessible::Id id = QAccessible::uniqueId(element);
    if (seen.contains(id)) return 0;
    seen.insert(id);
    read(element);
    if (visit) visit(element);
    int count = 1;
    const int children = element->childCount();
    for (int i = 0; i < children; ++i)
        count += walkTree(element->child(i), seen, depth + 1, visit);
    return count;
}

int walkWindow(QWidget& window) {
    QSet<QAccessible::Id> seen;
    return walkTree(QAccessible::queryAccessibleInterface(&window), seen);
}

// What a bridge does with each event: it reads the element the event is about.
void readEvent(QAccessibleEvent* event) {
    if (QAccessibleInterface* element = event->accessibleInterface()) {
        read(element);
        for (int i = 0; i < element->childCount() && i < 50; ++i)
            read(element->child(i));
    }
}

// Accessibility switched on for the test, as a screen reader's bridge switches it on.
struct ActiveAccessibility {
    ActiveAccessibility() {
        treeWarnings().clear();
        previousHandler = qInstallMessageHandler(collect);
        previousUpdate = QAccessible::installUpdateHandler(readEvent);
        QAccessible::setActive(true);
    }
    ~ActiveAccessibility() {
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(previousUpdate);
        qInstallMessageHandler(previousHandler);
    }
    QAccessible::UpdateHandler previousUpdate = nullptr;
};

TEST(AccessibleTree, AWalkAfterEachKeyOnTheCommandsPageReachesOnlyWhatExists) {
    Window w;
    ActiveAccessibility active;
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // Every dock page built first, as a user who visited them has them.
    for (StripToolButton* tab : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(tab->objectName());
        settleTree();
    }
    w.tools.setTab(QStringLiteral("Commands"));
    settleTree();
    auto* page = w.root->findChild<CommandWorkspace*>();
    ASSERT_TRUE(page);
    ASSERT_GT(walkWindow(w.window), 200);
    // Favourites added and removed from the keyboard, the page narrowed to them and back, the
    // arrows and Home / End in between: each change rebuilds the page under the walker.
    StarButton* star = nullptr;
    for (StarButton* each : page->findChildren<StarButton*>())
        if (!star && each->isVisible()) star = each;
    ASSERT_TRUE(star);
    star->setFocus(Qt::TabFocusReason);
    const int keys[] = {Qt::Key_Space, Qt::Key_Right, Qt::Key_Left,  Qt::Key_Home, Qt::Key_End, Qt::Key_Tab,
                        Qt::Key_Space, Qt::Key_Tab,   Qt::Key_Space, Qt::Key_End,  Qt::Key_Home};
    for (int round = 0; round < 3; ++round) {
        for (int key : keys) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &w.window, Qt::Key(key));
            QCoreApplication::processEvents();
            walkWindow(w.window);
            settleTree();
            walkWindow(w.window);
        }
        // Only the favourites, then everything again.
        for (QAbstractButton* box : page->findChildren<QAbstractButton*>())
            if (box->accessibleName() == QLatin1String("Favourites")) {
                box->click();
                walkWindow(w.window);
                settleTree();
                walkWindow(w.window);
                box->click();
            }
        page->findChild<QLineEdit*>()->setText(round == 1 ? QStringLiteral("fade") : QString());
        walkWindow(w.window);
        settleTree();
    }
    // Every dock page, walked as it shows.
    for (StripToolButton* tab : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(tab->objectName());
        walkWindow(w.window);
        settleTree();
        walkWindow(w.window);
    }
    EXPECT_TRUE(treeWarnings().isEmpty()) << treeWarnings().join(QLatin1Char('\n')).toStdString();
}

// What a screen reader would read wrong in the element: a name with a shortcut or a dropped mark
// in it, a reachable control or menu item without a name, a value outside its range, a picker
// named by its choice.
QStringList misread(QAccessibleInterface* element) {
    QStringList found;
    const QString name = element->text(QAccessible::Name);
    const QAccessible::Role role = element->role();
    const QAccessible::State state = element->state();
    QString what = QStringLiteral("%1 \"%2\"").arg(int(role), 0, 16).arg(name);
    if (QObject* object = element->object())
        what += QStringLiteral(" (%1)").arg(QString::fromLatin1(object->metaObject()->className()));
    if (name.contains(QLatin1Char('\t'))) found << what + ": a shortcut in the name";
    if (name.contains(QLatin1String("  "))) found << what + ": a doubled space in the name";
    const bool menuItem = role == QAccessible::MenuItem;
    auto* widget = qobject_cast<QWidget*>(element->object());
    const bool reachable = widget && !state.invisible && (widget->focusPolicy() & Qt::TabFocus) &&
                           !qobject_cast<QAbstractScrollArea*>(widget);
    if ((menuItem || reachable) && name.trimmed().isEmpty()) found << what + ": no name";
    if (QAccessibleValueInterface* value = element->valueInterface()) {
        bool numbers = true, ok = false;
        const double current = value->currentValue().toDouble(&ok);
        numbers &= ok;
        const double low = value->minimumValue().toDouble(&ok);
        numbers &= ok;
        const double high = value->maximumValue().toDouble(&ok);
        numbers &= ok;
        if (numbers && (current < low || current > high))
            found << what + QStringLiteral(": %1 outside %2 … %3").arg(current).arg(low).arg(high);
    }
    if (auto* picker = qobject_cast<QComboBox*>(widget);
        picker && !picker->accessibleName().isEmpty() && name != picker->accessibleName())
        found << what + ": named by its choice, not \"" + picker->accessibleName() + "\"";
    return found;
}

// Every element under `element`, closed menus' items too, but not what a hidden page holds.
void walkShown(QAccessibleInterface* element, QSet<QAccessible::Id>& seen,
               const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    if (!element || !element->isValid() || depth > 80) return;
    const QAccessible::Id id = QAccessible::uniqueId(element);
    if (seen.contains(id)) return;
    seen.insert(id);
    const QAccessible::Role role = element->role();
    const bool menu = role == QAccessible::PopupMenu || role == QAccessible::MenuItem;
    if (element->state().invisible && !menu) return;
    visit(element);
    for (int i = 0; i < element->childCount(); ++i)
        walkShown(element->child(i), seen, visit, depth + 1);
}

TEST(AccessibleTree, EveryDockPageReadsNamesValuesAndRangesAsShown) {
    Window w;
    w.studio->setRack({RackEffect(EffectKind::eq), RackEffect(EffectKind::compressor)});
    settleTree();
    QStringList all;
    QSet<QString> names;
    for (StripToolButton* tab : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(tab->objectName());
        settleTree();
        QSet<QAccessible::Id> seen;
        walkShown(QAccessible::queryAccessibleInterface(&w.window), seen, [&](QAccessibleInterface* element) {
            names.insert(element->text(QAccessible::Name));
            for (const QString& problem : misread(element))
                all << tab->objectName() + ": " + problem;
        });
    }
    all.removeDuplicates();
    EXPECT_TRUE(all.isEmpty()) << all.join(QLatin1Char('\n')).toStdString();
    // Read as shown: the "&" of a name stays, an item drawn as a button reads as it, the chain's
    // arrows say whose place they move.
    for (const char* name :
         {"Markers & notes…", "Apply envelope", "Move earlier: Tone EQ", "Move later: Compressor"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
}

// A file panel as the program shows one (the toolkit's own, a list of a folder of a file-system
// model with four columns): walked while its folders load and change, its list reports the rows
// of the folder it shows, never rows of the model's root.
TEST(AccessibleTree, AFilePanelsListReportsTheRowsOfItsFolder) {
    // As the main window does before any interface is asked for.
    installAccessibleControls();
    ActiveAccessibility active;
    testsupport::ScratchFolder scratch{"tq-panel."};
    const QString root = QString::fromStdString(scratch.file("folders"));
    ASSERT_TRUE(QDir().mkpath(root + "/empty") && QDir().mkpath(root + "/three"));
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        QFile file(root + "/three/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog panel(nullptr, QStringLiteral("Open"), root + "/empty");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (const QString& folder : {root + "/empty", root + "/three", root, root + "/empty"}) {
        panel.setDirectory(folder);
        for (int i = 0; i < 10; ++i) {
            QSet<QAccessible::Id> seen;
            walkTree(QAccessible::queryAccessibleInterface(&panel), seen);
            QTest::qWait(20);
        }
    }
    panel.setDirectory(root + "/three");
    auto* list = panel.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list && list->model());
    EXPECT_TRUE(windowtest::waitUntil([&] { return list->model()->rowCount(list->rootIndex()) == 3; }));
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->childCount(), 3);
    QStringList names;
    for (int i = 0; i < rows->childCount(); ++i)
        names << rows->child(i)->text(QAccessible::Name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.wav", "b.wav", "c.wav"}));
    EXPECT_TRUE(treeWarnings().isEmpty()) << treeWarnings().join(QLatin1Char('\n')).toStdString();
}

// A list given another model (the history list is, for each document) reads the rows of that one,
// and a change of its rows makes them again, as a change of the first model's rows did.
TEST(AccessibleTree, AListGivenAnotherModelFollowsItsRows) {
    installAccessibleControls();
    ActiveAccessibility active;
    QStandardItemModel first, second;
    for (const char* name : {"a", "b"})
        first.appendRow(new QStandardItem(QString::fromLatin1(name)));
    second.appendRow(new QStandardItem(QStringLiteral("other")));
    QListView list;
    list.setModel(&first);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->childCount(), 2);
    const QAccessible::Id before = QAccessible::uniqueId(rows->child(0));

    list.setModel(&second);
    ASSERT_EQ(rows->childCount(), 1);
    EXPECT_EQ(rows->child(0)->text(QAccessible::Name), QStringLiteral("other"));
    settleTree();
    EXPECT_EQ(QAccessible::accessibleInterface(before), nullptr); // made for the first model's row

    const QAccessible::Id shown = QAccessible::uniqueId(rows->child(0));
    second.insertRow(0, new QStandardItem(QStringLiteral("new")));
    EXPECT_EQ(QAccessible::accessibleInterface(shown), nullptr);
    ASSERT_EQ(rows->childCount(), 2);
    EXPECT_EQ(rows->child(0)->text(QAccessible::Name), QStringLiteral("new"));
    EXPECT_TRUE(treeWarnings().isEmpty()) << treeWarnings().join(QLatin1Char('\n')).toStdString();
}

// The same panel in its detail view, as a table of the folder it shows: its rows are the folder's
// files with every column (name, size, type, date) and their headers; a tree keeps its children;
// typing a path and moving the current row name only cells that exist.
TEST(AccessibleTree, AFilePanelsDetailViewReadsAsATableOfItsFolder) {
    installAccessibleControls();
    ActiveAccessibility active;
    testsupport::ScratchFolder scratch{"tq-detail."};
    const QString root = QString::fromStdString(scratch.file("folders"));
    ASSERT_TRUE(QDir().mkpath(root + "/empty") && QDir().mkpath(root + "/three"));
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        QFile file(root + "/three/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4);
    }
    QFileDialog panel(nullptr, QStringLiteral("Open"), root + "/empty");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setViewMode(QFileDialog::Detail);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (const QString& folder : {root + "/empty", root, root + "/three"}) {
        panel.setDirectory(folder);
        for (int i = 0; i < 5; ++i) {
            walkWindow(panel);
            QTest::qWait(20);
        }
    }
    auto* detail = panel.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(detail && detail->model());
    ASSERT_TRUE(windowtest::waitUntil([&] { return detail->model()->rowCount(detail->rootIndex()) == 3; }));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(detail);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::Tree);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->rowCount(), 3);
    ASSERT_EQ(cells->columnCount(), 4);
    QStringList headers;
    for (int column = 0; column < 4; ++column)
        headers << cells->columnDescription(column);
    EXPECT_EQ(headers, (QStringList{"Name", "Size", "Type", "Date Modified"}));
    QStringList names;
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* name = cells->cellAt(row, 0);
        ASSERT_TRUE(name);
        names << name->text(QAccessible::Name);
        for (int column = 1; column < 4; ++column) {
            QAccessibleInterface* cell = cells->cellAt(row, column);
            ASSERT_TRUE(cell) << row << "," << column;
            EXPECT_FALSE(cell->text(QAccessible::Name).isEmpty()) << row << "," << column;
        }
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.wav", "b.wav", "c.wav"}));
    // A path typed into the name field (the panel moves its current row as it completes), then
    // the rows walked by the arrows: each event names a cell the table has.
    auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(field);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, root + QStringLiteral("/three/b"));
    QTest::qWait(100);
    detail->setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End}) {
        QTest::keyClick(detail, key);
        walkWindow(panel);
    }
    EXPECT_TRUE(treeWarnings().isEmpty()) << treeWarnings().join(QLatin1Char('\n')).toStdString();

    // A tree: a folder's children are rows of their own under it, at their depth.
    QStandardItemModel model;
    auto* folder = new QStandardItem(QStringLiteral("Takes"));
    folder->appendRow(new QStandardItem(QStringLiteral("Take 1")));
    folder->appendRow(new QStandardItem(QStringLiteral("Take 2")));
    model.appendRow(folder);
    model.appendRow(new QStandardItem(QStringLiteral("Mix")));
    QTreeView tree;
    tree.setModel(&model);
    tree.expandAll();
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&tree);
    ASSERT_TRUE(read && read->tableInterface());
    EXPECT_EQ(read->role(), QAccessible::Tree);
    ASSERT_EQ(read->tableInterface()->rowCount(), 4);
    QStringList rows;
    for (int row = 0; row < 4; ++row)
        rows << read->tableInterface()->cellAt(row, 0)->text(QAccessible::Name);
    EXPECT_EQ(rows, (QStringList{"Takes", "Take 1", "Take 2", "Mix"}));
    QAccessible::State parent = read->tableInterface()->cellAt(0, 0)->state();
    EXPECT_TRUE(parent.expandable && parent.expanded);
    tree.collapseAll();
    EXPECT_EQ(read->tableInterface()->rowCount(), 2);
    EXPECT_TRUE(treeWarnings().isEmpty()) << treeWarnings().join(QLatin1Char('\n')).toStdString();
}

// The shown element under `root` named `name` with `role`.
QAccessibleInterface* shownElement(QWidget& root, const QString& name, QAccessible::Role role) {
    QAccessibleInterface* found = nullptr;
    QSet<QAccessible::Id> seen;
    walkShown(QAccessible::queryAccessibleInterface(&root), seen, [&](QAccessibleInterface* element) {
        if (!found && element->role() == role && element->text(QAccessible::Name) == name) found = element;
    });
    return found;
}

// Which tab, tool, document and detail page is the current one, as a screen reader hears it: tabs
// read as tabs in a named tab list, the one shown selected, the tool in use checked; buttons that
// show a value are named for what they do.
TEST(AccessibleTree, TabsToolsAndValuesReadTheirStates) {
    ActiveAccessibility active;
    Window w;
    settleTree();
    const auto selected = [&](const QString& name) -> std::optional<bool> {
        QAccessibleInterface* tab = shownElement(w.window, name, QAccessible::PageTab);
        if (!tab) return std::nullopt;
        EXPECT_TRUE(tab->state().selectable) << name.toStdString();
        return tab->state().selected;
    };
    const auto checked = [&](const QString& name) -> std::optional<bool> {
        QAccessibleInterface* tool = shownElement(w.window, name, QAccessible::Button);
        if (!tool) return std::nullopt;
        EXPECT_TRUE(tool->state().checkable) << name.toStdString();
        return tool->state().checked;
    };
    // The dock's tabs.
    w.tools.setTab(QStringLiteral("Spectrum"));
    settleTree();
    EXPECT_EQ(selected("Spectrum"), true);
    EXPECT_EQ(selected("Rack effects"), false);
    QAccessibleInterface* dockTab = shownElement(w.window, QStringLiteral("Spectrum"), QAccessible::PageTab);
    ASSERT_TRUE(dockTab && dockTab->parent());
    EXPECT_EQ(dockTab->parent()->role(), QAccessible::PageTabList);
    EXPECT_EQ(dockTab->parent()->text(QAccessible::Name), "Workspace dock tabs");
    w.tools.setTab(QStringLiteral("Effects"));
    settleTree();
    EXPECT_EQ(selected("Spectrum"), false);
    EXPECT_EQ(selected("Rack effects"), true);
    // The editor's tools: one checked, following the tool in use.
    EXPECT_EQ(checked("Pointer"), true);
    EXPECT_EQ(checked("Hand"), false);
    w.studio->setEditorTool(EditorTool::hand);
    settleTree();
    EXPECT_EQ(checked("Pointer"), false);
    EXPECT_EQ(checked("Hand"), true);
    // The documents' tabs.
    EXPECT_EQ(selected("Take 1.wav"), true);
    EXPECT_EQ(selected("Take 2.wav"), false);
    w.studio->choose(1, true);
    settleTree();
    EXPECT_EQ(selected("Take 1.wav"), false);
    EXPECT_EQ(selected("Take 2.wav"), true);
    QAccessibleInterface* document =
        shownElement(w.window, QStringLiteral("Take 2.wav"), QAccessible::PageTab);
    ASSERT_TRUE(document);
    QAccessibleInterface* list = document->parent();
    while (list && list->role() != QAccessible::PageTabList)
        list = list->parent();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(QAccessible::Name), "Audio document tabs");
    // The effect details' pages.
    EXPECT_EQ(selected("Controls"), true);
    EXPECT_EQ(selected("Analysis"), false);
    // The original / edited switch: named for what it switches, the version heard as its value.
    QAccessibleInterface* heard =
        shownElement(w.window, QStringLiteral("Original or edited"), QAccessible::Button);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Value), "B · Edited");
    EXPECT_TRUE(
        heard->text(QAccessible::Description).startsWith(QStringLiteral("B · Edited. Switch between")));
    w.studio->toggleCompare();
    settleTree();
    EXPECT_EQ(heard->text(QAccessible::Value), "A · Original");
    EXPECT_TRUE(heard->text(QAccessible::Description).startsWith(QStringLiteral("A · Original. ")));
}

// A tool in a window of its own reads as a window called by the tool's name: no program name, no
// slot number (which the title keeps, to tell two editors of one kind apart).
TEST(AccessibleTree, ToolWindowsReadAsWindowsNamedForTheirTools) {
    ActiveAccessibility active;
    Window w;
    RackEffect compressor(EffectKind::compressor);
    w.studio->setRack({compressor});
    QWidget* editor = showEffectEditor(*w.studio, compressor.id);
    ASSERT_TRUE(editor);
    QWidget* about =
        ToolWindows::shared().showWindow(QStringLiteral("Keyboard shortcuts"), new QWidget, 300, 200);
    ASSERT_TRUE(about);
    for (QWidget* window : {editor, about}) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Window) << window->windowTitle().toStdString();
        EXPECT_EQ(read->parent(), QAccessible::queryAccessibleInterface(qApp));
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name), "Compressor");
    EXPECT_TRUE(editor->windowTitle().startsWith(QStringLiteral("Lorvane Brindlewick · Compressor · ")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(about)->text(QAccessible::Name), "Keyboard shortcuts");
    ToolWindows::shared().forget(editor->windowTitle().mid(int(qstrlen(ToolWindows::titlePrefix))));
    ToolWindows::shared().forget(QStringLiteral("Keyboard shortcuts"));
}

// No Tab stop of the window at its first size, on any dock page, is a container without a name: a
// container is a stop only where it acts (the history scrolls its rows, which take no focus), and
// says what it holds.
TEST(AccessibleTree, NoTabStopIsANamelessContainer) {
    ActiveAccessibility active;
    Window w;
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QStringList nameless;
    QSet<QString> containers;
    int stops = 0;
    for (StripToolButton* page : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(page->objectName());
        settleTree();
        w.window.setFocus(Qt::OtherFocusReason);
        QWidget* first = nullptr;
        for (int step = 0; step < 400; ++step) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &w.window, Qt::Key_Tab);
            QCoreApplication::processEvents();
            focus = QApplication::focusWidget();
            if (!focus || focus == first) break;
            if (!first) first = focus;
            ++stops;
            QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(focus);
            ASSERT_TRUE(stop);
            const QAccessible::Role role = stop->role();
            const bool container = role == QAccessible::Client || role == QAccessible::Pane ||
                                   role == QAccessible::Grouping || role == QAccessible::NoRole;
            const QString name = stop->text(QAccessible::Name);
            if (container) containers.insert(name);
            if (!container || !name.trimmed().isEmpty()) continue;
            QString where = page->objectName() + QStringLiteral(":");
            for (QWidget* holder = focus; holder && holder != w.root; holder = holder->parentWidget())
                where += QStringLiteral(" ") + QString::fromLatin1(holder->metaObject()->className());
            nameless << where;
        }
    }
    nameless.removeDuplicates();
    EXPECT_GT(stops, 500);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();
    // The history list shows steps only (undo and redo run them): no stop, but named for a reader.
    EXPECT_FALSE(containers.contains(QStringLiteral("History")));
    bool historyNamed = false;
    for (QListView* list : w.root->findChildren<QListView*>())
        historyNamed = historyNamed || list->accessibleName() == QLatin1String("History");
    EXPECT_TRUE(historyNamed);
}

// A screen reader may ask for a child by an index it counted before the element changed, or by
// any index at all: past the last child the answer is none. (The toolkit's scroll areas took the
// child past the end of their list, and such a question ended the program.)
TEST(AccessibleTree, AQuestionPastTheLastChildIsAnsweredWithNone) {
    ActiveAccessibility active;
    Window w;
    QStringList answered;
    int elements = 0, scrollAreas = 0;
    const auto askPastTheEnd = [&](QAccessibleInterface* element) {
        if (qobject_cast<QAbstractScrollArea*>(element->object())) ++scrollAreas;
        const int children = element->childCount();
        for (int past : {children, children + 1, children + 7, 1 << 28})
            if (element->child(past))
                answered << QString::fromLatin1(element->object()
                                                    ? element->object()->metaObject()->className()
                                                    : "(no object)") +
                                QStringLiteral(" at %1 of %2").arg(past).arg(children);
    };
    for (StripToolButton* page : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(page->objectName());
        settleTree();
        QSet<QAccessible::Id> seen;
        elements += walkTree(QAccessible::queryAccessibleInterface(&w.window), seen, 0, askPastTheEnd);
    }
    answered.removeDuplicates();
    EXPECT_GT(scrollAreas, 0);
    EXPECT_GT(elements, 500);
    EXPECT_TRUE(answered.isEmpty()) << answered.join(QLatin1Char('\n')).toStdString();
}

// The menu bar's items as a screen reader reads them: every item named as shown, a shortcut as its
// accelerator and not in its name.
class AccessibleMenus : public MenusFixture {};

TEST_F(AccessibleMenus, EveryItemOfTheMenuBarReadsAsShown) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window()->menuBar());
    ASSERT_TRUE(bar);
    QStringList all;
    QHash<QString, QString> accelerators;
    QSet<QAccessible::Id> seen;
    walkShown(bar, seen, [&](QAccessibleInterface* element) {
        if (element->role() != QAccessible::MenuItem) return;
        accelerators.insert(element->text(QAccessible::Name), element->text(QAccessible::Accelerator));
        for (const QString& problem : misread(element))
            all << problem;
    });
    EXPECT_GT(accelerators.size(), 60);
    EXPECT_TRUE(all.isEmpty()) << all.join(QLatin1Char('\n')).toStdString();
    const struct {
        const char* name;
        const char* accelerator;
    } items[] = {{"Compare Bench…", "Ctrl+Shift+B"},
                 {"Restoration & Mastering…", ""},
                 {"Audio Devices & Recording…", "Ctrl+,"}};
    for (const auto& item : items) {
        const QString name = QString::fromUtf8(item.name);
        EXPECT_TRUE(accelerators.contains(name)) << item.name;
        EXPECT_EQ(accelerators.value(name), QString::fromUtf8(item.accelerator)) << item.name;
    }
}

} // namespace
} // namespace tq::accessibletree
