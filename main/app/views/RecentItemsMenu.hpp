#pragma once
// RecentItemsMenu: the "Recent files & projects" menu button: the recent audio files and projects
// by kind, each reopening its entry, and "Clear recent history". The menu is built when it opens,
// from the store as it is then. Main thread only.
#include <QToolButton>

#include <functional>

namespace tq {

class Studio;
class RecentItems;
struct RecentEntry;

class RecentItemsMenu : public QToolButton {
    Q_OBJECT
  public:
    // `reopen` reopens an entry (Studio's openRecent); null leaves the entries disabled.
    RecentItemsMenu(Studio& studio, RecentItems& store, std::function<void(const RecentEntry&)> reopen,
                    QWidget* parent = nullptr);
    // Fills the menu from the store (also run when it opens).
    void rebuild();

  private:
    Studio& studio_;
    RecentItems& store_;
    std::function<void(const RecentEntry&)> reopen_;
};

} // namespace tq
