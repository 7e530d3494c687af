#pragma once
// The open list of a picker styled by a sheet of the panel kit: its rows are drawn as the sheet's
// list rows, the current one in the sheet's selection colour (QComboBox QAbstractItemView's
// selection-background-color). The menu-like rows Qt draws otherwise follow the picker's own rule,
// which paints the field and leaves the current row looking like every other.
class QComboBox;

namespace tq {

void drawListRows(QComboBox* picker);

} // namespace tq
