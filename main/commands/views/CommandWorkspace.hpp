#pragma once
// The command workspace of the dock's "Commands" tab: a search field on the palette's query, a
// "Favourites" switch, a strip of one button per group that scrolls the card row to that group's
// card, and the cards themselves side by side, each laying out its commands column by column in
// as many rows as the height allows. It rebuilds once per event-loop pass after a change of the
// studio, its documents, the quick action model or the switch, and when the height changes the
// row count. Main thread only.
#include "main/commands/CommandGrouping.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QGridLayout;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;

namespace tq {

class CommandRefresh;
class PanelCheckBox;
class QuickActionModel;
class StripToolButton;
class Studio;

// What the workspace keeps across tab switches: the favourites switch (off at every start).
class CommandWorkspaceState : public QObject {
    Q_OBJECT
  public:
    static CommandWorkspaceState& shared();
    bool favoritesOnly() const { return favoritesOnly_; }
    void setFavoritesOnly(bool value);

  signals:
    void favoritesOnlyChanged();

  private:
    bool favoritesOnly_ = false;
};

// Rows and widths of the cards, from the workspace's height H.
namespace CommandWorkspaceLayout {
constexpr int cellWidth = 234;
constexpr int cellHeight = 50;
constexpr int cellGap = 8;
// (max(H − 132, 50) ÷ 54) truncated, at least 1.
int rowCount(double height);
// ⌈commands ÷ rows⌉, at least 1.
int columns(int commands, int rowCount);
// columns × 242 + 8.
int cardWidth(int columns);
} // namespace CommandWorkspaceLayout

class CommandCell;
class StarButton;

// One command of a card: its star and its button. The workspace keeps one per command id and
// hands it the command's present state on every rebuild, so a keystroke makes no widgets.
class CommandSlot : public QWidget {
    Q_OBJECT
  public:
    CommandSlot(QuickActionModel& model, QWidget* parent = nullptr);
    void setCommand(const QuickAction& action, bool favourite, const QColor& color);
    StarButton* star() const { return star_; }
    CommandCell* button() const { return button_; }

  private:
    QuickActionModel& model_;
    StarButton* star_;
    CommandCell* button_;
    QString id_;
    std::function<void()> run_;
    QString help_;
    bool favourite_ = false;
};

// One group's card: header, divider and the grid of command cells, laid out column by column.
class CommandGroupPanel : public QWidget {
    Q_OBJECT
  public:
    explicit CommandGroupPanel(const QString& title, QWidget* parent = nullptr);
    // Shows `group` in `rowCount` rows with these cells (one per command, in order).
    void setGroup(const CommandGroup& group, int rowCount, const std::vector<CommandSlot*>& cells);
    const CommandGroup& group() const { return group_; }
    int rowCount() const { return rowCount_; }
    // The small glyph strip of the header.
    static QWidget* miniature(const QString& group, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CommandGroup group_;
    int rowCount_ = 1;
    QColor color_;
    QLabel* count_;
    QGridLayout* grid_;
};

class CommandWorkspace : public QWidget {
    Q_OBJECT
  public:
    // Null state means the shared one.
    CommandWorkspace(Studio& studio, QuickActionModel& model, CommandWorkspaceState* state = nullptr,
                     QWidget* parent = nullptr);

    // The groups shown: the catalogue through the model's filter, the favourites alone when the
    // switch is on, grouped.
    std::vector<CommandGroup> groups() const;

    QLineEdit* searchField() const { return search_; }
    PanelCheckBox* favouritesSwitch() const { return favourites_; }
    const std::vector<StripToolButton*>& stripButtons() const { return stripButtons_; }
    const std::vector<CommandGroupPanel*>& cards() const { return cards_; }
    QScrollArea* cardScroll() const { return cardScroll_; }
    QLabel* emptyLabel() const { return empty_; }
    int rowCount() const { return rowCount_; }
    // Scrolls the card row so that the group's card sits at the leading edge (animated).
    void scrollToGroup(const QString& title);
    QPropertyAnimation* scrollAnimation() const { return animation_; }
    // Builds now (a pending rebuild included); how many builds there were.
    void rebuild();
    int rebuildCount() const { return rebuilds_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    Studio& studio_;
    QuickActionModel& model_;
    CommandWorkspaceState& state_;
    CommandRefresh* refresh_;
    QLineEdit* search_;
    PanelCheckBox* favourites_;
    QHBoxLayout* strip_;
    QWidget* stripRow_;
    QScrollArea* cardScroll_;
    QWidget* cardRow_;
    QHBoxLayout* cardLine_;
    // Reused across rebuilds: strip buttons and cards by group, cells by command id.
    std::map<QString, StripToolButton*> stripPool_;
    struct Card {
        CommandGroupPanel* panel = nullptr;
        QWidget* divider = nullptr;
    };
    std::map<QString, Card> cardPool_;
    std::map<QString, CommandSlot*> slotPool_;
    QLabel* empty_;
    QPropertyAnimation* animation_;
    std::vector<StripToolButton*> stripButtons_;
    std::vector<CommandGroupPanel*> cards_;
    int rowCount_ = 1;
    int rebuilds_ = 0;
};

} // namespace tq
