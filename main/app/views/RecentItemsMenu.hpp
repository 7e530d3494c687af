#pragma once
// RecentItemsMenu: the "Recent files & projects" menu button: the recent audio files and projects
// by kind, each reopening its entry, and "Clear recent history". The menu is built when it opens,
// from the store as it is then. Main thread only.
#include <QToolButton>

namespace tq {

class Studio;

class RecentItemsMenu : public QToolButton {
    Q_OBJECT
  public:
    // Lists the studio's recent items; an entry reopens through the studio.
    explicit RecentItemsMenu(Studio& studio, QWidget* parent = nullptr);
    // Fills the menu from the store (also run when it opens).
    void rebuild();
    // The button's room: its icon and label, without the menu arrow it does not draw.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    Studio& studio_;
};

} // namespace tq
