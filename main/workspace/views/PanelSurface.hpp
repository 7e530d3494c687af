#pragma once
// PanelSurface: the background of every panel: the theme's panel colour at the layout's panel
// opacity, clipped to a rounded rectangle of radius 6 with a hairline in the panel's tint. It
// repaints when the theme or the layout changes, so every panel follows at once. (The platform's
// translucent blur behind the colour has no counterpart here: the surface is the colour alone.)
// The content goes in the surface's layout.
#include <QColor>
#include <QWidget>

namespace tq {

class WorkspacePreferences;
class WorkspaceTools;

class PanelSurface : public QWidget {
    Q_OBJECT
  public:
    // `content`, when given, fills the surface. Null models mean the shared instances.
    explicit PanelSurface(const QColor& color, QWidget* content = nullptr, QWidget* parent = nullptr,
                          WorkspaceTools* tools = nullptr, WorkspacePreferences* preferences = nullptr);

    const QColor& color() const { return color_; }
    // The colour that fills the surface now.
    QColor fill() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    WorkspaceTools* tools_;
    WorkspacePreferences* preferences_;
};

// Lays `content` on a panel surface in `color` (the design's workbenchPanel).
PanelSurface* workbenchPanel(QWidget* content, const QColor& color, QWidget* parent = nullptr);

} // namespace tq
