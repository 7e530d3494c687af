#include "main/workspace/views/PickerRows.hpp"

#include <QComboBox>
#include <QStyledItemDelegate>

namespace tq {

void drawListRows(QComboBox* picker) {
    if (picker) picker->setItemDelegate(new QStyledItemDelegate(picker));
}

} // namespace tq
