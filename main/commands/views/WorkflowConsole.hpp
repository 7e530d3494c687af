#pragma once
// WorkflowConsole: the one-click task buttons of the dock's "Edit", "Repair", "Timing" and "Files"
// tabs: two or three headed columns of 300 points side by side in a sideways-scrolling row on the
// edit-coloured panel surface. The tab's name picks the columns ("Files" and any other name get
// the files columns). A button runs a Studio operation, presents a tool in the console's own dock
// tab, or switches the dock to another tab; buttons are always enabled and leave refusing to the
// operations. The console shows no readings: only its two switches and the "Wave view" picker
// follow the studio. Main thread only.
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace tq {

class PanelCheckBox;
class SegmentedPicker;
class Studio;
class TaskButton;

class WorkflowConsole : public QWidget {
    Q_OBJECT
  public:
    static constexpr int columnWidth = 300;
    static constexpr int columnGap = 14;
    static constexpr int inset = 10;

    struct Column {
        QString heading;
        QColor color;
    };

    WorkflowConsole(Studio& studio, const QString& section, QWidget* parent = nullptr);

    // The columns of a section, left to right (exact, case-sensitive names).
    static std::vector<Column> columns(const QString& section);
    // A task button's colour by its title's prefix: "Undo" orange, "Redo" blue, "Apply" green,
    // else the edit colour.
    static QColor buttonColor(const QString& title);
    // The width of the row of `count` columns, insets included.
    static int rowWidth(int count) { return count * columnWidth + (count - 1) * columnGap + 2 * inset; }

    const QString& section() const { return section_; }
    // The console's button with this title, or null.
    TaskButton* button(const QString& title) const;
    std::vector<TaskButton*> buttons() const;
    PanelCheckBox* showCurveSwitch() const { return showCurve_; }
    PanelCheckBox* smoothSwitch() const { return smooth_; }
    SegmentedPicker* wavePicker() const { return picker_; }
    QScrollArea* scrollArea() const { return scroll_; }

  private:
    QWidget* column(const Column& column, const std::function<void(QWidget*, QVBoxLayout*)>& content);
    TaskButton* action(QWidget* parent, const QString& title, const QString& symbol,
                       std::function<void()> run);
    void present(const QString& title, std::function<QWidget*()> view, int width, int height);
    void refresh();

    Studio& studio_;
    QString section_;
    QScrollArea* scroll_;
    PanelCheckBox* showCurve_ = nullptr;
    PanelCheckBox* smooth_ = nullptr;
    SegmentedPicker* picker_ = nullptr;
};

} // namespace tq
