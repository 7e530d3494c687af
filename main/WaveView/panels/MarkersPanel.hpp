#pragma once
// MarkersPanel: the tool "Markers & Notes": the current document's markers in time order (a stable
// sort, so markers at one time keep their list order), each row with Go, Pre-roll, Region and
// Remove and fields for its name, its time in seconds (six fraction digits in the user's locale)
// and its notes. Every change goes through Studio's marker operations, so each is one undoable
// step; typing joins into one step the way the settings history joins changes. The panel keeps no
// marker state: rows are rebuilt when the markers' order changes, and otherwise their fields are
// brought up to date in place, so a field being typed in keeps its focus and cursor. Disabled as a
// whole while the studio is busy; compact (6 points of padding, no minimum size, short notes) when
// the dock shows it. Main thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace tq {

class Studio;
struct Uuid;

class MarkersPanel : public QWidget {
    Q_OBJECT
  public:
    explicit MarkersPanel(Studio& studio, QWidget* parent = nullptr);

    // At most `count` user-perceived characters of `text` from its start: a character made of
    // several code units (an emoji, a letter with combining marks) is kept whole or not at all.
    static QString leadingCharacters(const QString& text, int count);
    static constexpr int textLimit = 10000;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    class Row;
    void refresh();
    void applyCompact();

    QPointer<Studio> studio_;
    QLabel* documentName_;
    QLabel* empty_;
    QWidget* list_;
    QVBoxLayout* rows_;
    std::vector<Row*> shown_;
    bool compact_ = false;
};

} // namespace tq
