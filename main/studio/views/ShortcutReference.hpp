#pragma once
// ShortcutReference: the editing shortcuts, as a wide horizontally scrolling grid inside a dock
// tab (compact) or as a full page in its own window. It shows the table it is given and binds
// nothing itself. Main thread only.
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QGridLayout;

namespace tq {

using ShortcutRow = std::pair<QString, QString>;

class ShortcutReference : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kCompactRows = 6;

    ShortcutReference(std::vector<ShortcutRow> rows, bool compact, QWidget* parent = nullptr);

    // The table the keyboard-shortcuts tool and the menu's shortcut window show, in this program's
    // key names.
    static const std::vector<ShortcutRow>& editingShortcuts();

    bool compact() const { return compact_; }
    // The cell widget of a row (compact grid or page row), for tests and readers.
    QWidget* cell(int row) const { return cells_[size_t(row)]; }

  private:
    QWidget* makeCell(const ShortcutRow& row, double fontSize);
    void buildCompact();
    void buildPage();

    std::vector<ShortcutRow> rows_;
    bool compact_;
    std::vector<QWidget*> cells_;
};

} // namespace tq
