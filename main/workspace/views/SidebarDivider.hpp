#pragma once
// SidebarDivider: the 10-high grip between two panels of the left sidebar. Dragging moves the
// boundary within the neighbours' minimums; Up and Down on a focused divider (and the accessible
// increment and decrement) move it by 20; a double-click resets all three panels. Every change
// goes into the current layout's sidebarHeights; the owner passes the heights it shows back in
// through setSizes on its next layout pass. Main thread only.
#include <QWidget>

#include <optional>
#include <vector>

namespace tq {

class WorkspacePreferences;

class SidebarDivider : public QWidget {
    Q_OBJECT
  public:
    static constexpr int stripHeight = 10;
    static constexpr double step = 20;

    // boundary 0: between Files and Edit / Process; 1: between Edit / Process and History.
    explicit SidebarDivider(int boundary, QWidget* parent = nullptr,
                            WorkspacePreferences* preferences = nullptr);

    int boundary() const { return boundary_; }
    const std::vector<double>& sizes() const { return sizes_; }
    void setSizes(const std::vector<double>& sizes);

    // "Files and Edit / Process" or "Edit / Process and History".
    static QString dividerName(int boundary);
    // "180 points above, 280 below".
    QString accessibleValue() const;
    // Moves the boundary by `delta` from the heights shown.
    void adjust(double delta);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void setPreferred(const std::optional<std::vector<double>>& heights);

    int boundary_;
    WorkspacePreferences* preferences_;
    std::vector<double> sizes_;
    std::optional<std::vector<double>> dragStart_;
    double pressY_ = 0;
    bool pressed_ = false;
};

} // namespace tq
