#pragma once
// UnifiedCommandBar: the main window's toolbar: the undo pair, the FILE group, the editor's TOOLS
// group (while a document is open) and the WORKSPACE group. Of three arrangements it shows the
// first that fits its width: one balanced row (the tools centred, 6 points clear of each side),
// two rows (the tools scrolling below), or two scrolling rows. Each is built once, when first
// needed (a narrower one when a width does not fit the wider), and only the chosen one is shown,
// chosen afresh at every resize. The bar holds no state: buttons call the
// models' operations and follow their enabling rules. Choosing the envelope or spectral tool
// brings the envelope and Fades inspector, or the spectral display, with it. Main thread only.
#include <QWidget>

#include <array>

namespace tq {

class EditorCommandBar;
class Studio;
class WorkspacePreferences;

class UnifiedCommandBar : public QWidget {
    Q_OBJECT
  public:
    // Null preferences mean the shared instance.
    explicit UnifiedCommandBar(Studio& studio, WorkspacePreferences* preferences = nullptr,
                               QWidget* parent = nullptr);

    // 0 one balanced row, 1 two rows, 2 two scrolling rows.
    int arrangement() const { return current_; }
    // The arrangement chosen for a bar `width` wide.
    int arrangementFor(int width) const;
    // Builds the arrangement when it has not been yet.
    QWidget* arrangementWidget(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* build(int index);
    QWidget* undoGroup(QWidget* parent);
    QWidget* fileGroup(QWidget* parent);
    QWidget* toolSlot(QWidget* parent);
    QWidget* workspaceGroup(QWidget* parent);
    void measure();
    void followWidths();
    void choose(int width);
    void rightDock();
    void meters();
    void followTool();

    Studio& studio_;
    WorkspacePreferences* preferences_;
    EditorCommandBar* editor_;
    std::array<QWidget*, 3> arrangements_{};
    std::array<int, 3> needs_{};
    int current_ = 0;
    std::array<QMetaObject::Connection, 3> measuring_;
};

// A titled group of the bar: the title in capitals (8 heavy, in the colour), then `content`, on
// the colour at 0.08 with a 2-point bar of it at 0.65 along the bottom.
QWidget* commandSection(const QString& title, const QColor& color, QWidget* content,
                        QWidget* parent = nullptr);

} // namespace tq
