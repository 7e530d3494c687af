#pragma once
// AccessibleControl: what assistive technology is told about a control the program paints itself
// (a plain QWidget would read as a nameless "filler"). A painted control describes itself once,
// in its constructor: its role, name, value, state and actions, and a numeric range for sliders,
// dials and meters. One accessible factory, installed on first use, answers for every described
// widget with an interface that reads the description at each question (so it follows the
// model), offers QAccessibleValueInterface when there is a range, and runs the description's
// actions, which do what the matching click or key does. Main thread only.
#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QLineEdit;
class QObject;
class QWidget;

namespace tq {

struct AccessibleControl {
    QAccessible::Role role = QAccessible::Client;
    // Each text is read at every question; an empty one means the widget's own (accessibleName,
    // accessibleDescription or hover text).
    std::function<QString()> name;
    std::function<QString()> value;
    std::function<QString()> description;

    // A number the control shows or sets. Without `set` it is read-only (a meter).
    struct Range {
        std::function<double()> current;
        std::function<double()> minimum;
        std::function<double()> maximum;
        // 0 or empty: continuous.
        std::function<double()> step;
        std::function<void(double)> set;
    };
    std::optional<Range> range;

    // A control that is on or off: read at every question.
    std::function<bool()> checked;
    // A control shown as chosen among its neighbours (a selected tab or preset).
    std::function<bool()> selected;

    // Named actions (QAccessibleActionInterface's names where one fits), offered while the widget is
    // enabled, before the widget's own focus action. `actionsNow`, when set, is asked instead, for a
    // control whose actions follow its state.
    using Actions = std::vector<std::pair<QString, std::function<void()>>>;
    Actions actions;
    std::function<Actions()> actionsNow;

    // Parts drawn inside the control that a user chooses one by one (the segments of a segmented
    // control): children of the control in the tree, each with its name, its place in the
    // control's coordinates, whether it is the chosen one, and what a click on it does.
    struct Item {
        QString name;
        QRect rect;
        bool selected = false;
        std::function<void()> choose;
    };
    std::function<std::vector<Item>()> items;
    QAccessible::Role itemRole = QAccessible::PageTab;

    // A popup the control opens (a menu): a child of the control in the tree, so its items can be
    // read without opening it; a Button with one reads as a ButtonMenu.
    std::function<QWidget*()> popup;

    // A button whose press does `press`.
    static AccessibleControl button(std::function<void()> press);
    // A slider (or dial, by `role`) over `range`; increase and decrease move it by `nudge` steps,
    // as the arrow keys do.
    static AccessibleControl slider(Range range, std::function<void(int)> nudge,
                                    QAccessible::Role role = QAccessible::Slider);
    // A level meter showing `level` (read-only) and `text` as its value; read as a progress bar.
    static AccessibleControl meter(std::function<double()> level, double minimum, double maximum,
                                   std::function<QString()> text);
};

// Describes `widget` to assistive technology; replaces an earlier description. Safe to call again
// after an interface was already handed out.
void describeAccessible(QWidget* widget, AccessibleControl control);
// Tells listeners that what `widget` shows as its value (or its checked state) changed.
void announceAccessibleValue(QWidget* widget);
void announceAccessibleState(QWidget* widget);

// Buttons need no call: the factory describes every tool button and every checkable button itself,
// so their press and toggle actions click them (the clicked() handlers the program connects run as
// for a pointer; Qt's own toggle only flips the state), a tool button that opens its menu at once
// still offers an action (opening it, or pressing when it has none), and its menu's items are in
// the tree while it is closed.
AccessibleControl buttonControl(QAbstractButton* button);
// A button that is one of a row of tabs: read as a page tab, selected while `chosen` says so; a
// press chooses it, as a click does.
void describeTab(QAbstractButton* tab, std::function<bool()> chosen);
// A button that is one of a set of which one is on (the editor's tools): read as a button that is
// checked while `chosen` says so.
void describeChoice(QAbstractButton* button, std::function<bool()> chosen);
// The widget that holds a row of tabs, read as a tab list called `name`.
void describeTabList(QWidget* row, const QString& name);
// A button whose text is a value it shows (the chosen preset, the version heard): named `name`
// for what it does, its text read as its value and first in its description.
void describeValueButton(QAbstractButton* button, const QString& name);
// A window of its own for a tool: read as a window called `name` (the tool's name, without the
// program's name or a number the title may carry to tell two windows apart).
void describeToolWindow(QWidget* window, const QString& name);

// The rows of a list view (its model's top-level rows, column 0) as list items whose actions do
// what a click on the row does; Qt's own items offer only a selection toggle. A row's name is
// its Qt::AccessibleTextRole (else its Qt::DisplayRole) and its description its Qt::ToolTipRole.
struct AccessibleRows {
    // The actions of `row` (none: a row that a click does nothing on, such as a heading).
    std::function<AccessibleControl::Actions(int row)> actions;
};
// Called once the view has its model.
void describeAccessibleRows(QAbstractItemView* view, AccessibleRows rows);

// Connects `field` so that whatever changes its text (typing, pasting, or assistive technology
// setting it) reaches the model through `commit`; a change to what `held` reports (the model's own
// value, shown by its refresh) commits nothing. `context` ends the connection.
void commitFieldText(QLineEdit* field, QObject* context, std::function<QString()> held,
                     std::function<void(const QString&)> commit);

// Menus and pickers need no call either: a menu's items read as shown (no mnemonic marks, no
// shortcut written after a tab, an item drawn by a widget named as that widget), and a picker that
// is not editable reads its accessible name (else the label whose buddy it is) as its name and its
// choice as its value. Nor do item views: a list reads as the rows of the folder it shows, and a
// tree (a file panel's detail view too) as a table of the rows it shows, every column with its
// header, a folder's children under it while it is open. A scroll area reads its viewport, shown
// scroll bars and corner widget as the toolkit does, and answers a question for a child past them
// with none.

// The text of a menu item that shows `plain` as it stands ("&" is no mnemonic mark in it).
QString menuItemText(const QString& plain);

// Installs the factory now (describeAccessible does on first use); the main window calls it before
// any interface is asked for.
void installAccessibleControls();

} // namespace tq
