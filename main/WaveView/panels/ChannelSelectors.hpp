#pragma once
// ChannelSelectors: the channel buttons of the editor's command bar: "Mono" or "All" (every
// channel), then, with two or more channels, "L" "R" or the channel numbers in a row that scrolls
// sideways (by the wheel; the selected channel is scrolled into view). A button shows selected
// when its channel is the studio's selected channel; pressing one selects it through the studio
// (which resets the gain preview and stops playback). Rebuilt when the channel count changes;
// disabled while the studio is busy. Main thread only.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace tq {

class Studio;

class ChannelSelectors : public QWidget {
    Q_OBJECT
  public:
    explicit ChannelSelectors(Studio& studio, QWidget* parent = nullptr);

    // The buttons in order: the all-channels button first.
    const std::vector<QAbstractButton*>& buttons() const { return buttons_; }

  protected:
    // The wheel over the channel row scrolls it sideways (the row has no scroll bar); a wheel the
    // row cannot follow goes on to the strip around it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void rebuild(int channels);

    QPointer<Studio> s_;
    QHBoxLayout* channelRow_;
    QWidget* scroller_;
    std::vector<QAbstractButton*> buttons_;
    int channels_ = -1;
};

} // namespace tq
