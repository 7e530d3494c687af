#pragma once
// CommandGrouping: the command workspace's sorting of the catalogue into named groups: thirteen
// task groups, one family per effect category (holding the commands that add an effect), the open
// files and a catch-all, in one fixed order. It also names a symbol (of the SVG symbol table) and a
// workbench colour for every group and a symbol for every command. Pure tables and functions of
// their arguments; main thread only, like the views that call them.
#include "main/commands/QuickAction.hpp"

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

namespace tq {

struct CommandGroup {
    // The group name: also its identity and the key of its symbol and colour.
    QString title;
    // The group's commands in the order in which they reached the grouping.
    std::vector<QuickAction> actions;
};

namespace CommandGrouping {

// The 22 group names: the task groups, the effect families in category order, "Open files" and
// "Other".
const QStringList& order();
// The group a command belongs to: always one of order().
QString group(const QuickAction& action);
// The non-empty groups of `actions`, in order(); each keeps the commands in list order.
std::vector<CommandGroup> groups(const std::vector<QuickAction>& actions);
// The symbol of a group ("slider.horizontal.3" for the families and unknown names).
QString icon(const QString& group);
// The colour of a group (the edit colour for unknown names).
QColor color(const QString& group);
// The symbol of one command: its effect kind's, its own, or its group's.
QString actionIcon(const QuickAction& action);

} // namespace CommandGrouping

} // namespace tq
