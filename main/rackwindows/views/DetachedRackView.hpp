#pragma once
// DetachedRackView: the floating rack panel's content. Top to bottom: the header ("FILE EFFECTS",
// the transport, "Dock rack"), a divider, then the body: the left column (350 wide), a divider,
// and the scrolling control surface: "CONTROL SURFACE", the card of the expanded slot (or the hint
// when no slot of the rack is expanded), a divider and the live spectrum after the rack.
//
// The left column's content comes from a registered maker, the way the workspace dock gets its tab
// views: the effects inspector registers itself once, before the panel is first shown,
//
//     DetachedRackView::leftColumnMaker() = [](Studio& studio) -> QWidget* {
//         return new EffectsInspector(studio, ...);   // a fresh navigation state, "Controls" page
//     };
//
// and the view takes ownership of what the maker returns. Until one is registered the column shows
// DetachedRackChainList (the chain with its add menu).
//
// The view holds the Studio as a plain reference and follows RackViewUpdates (and the expanded
// slot): the transport reads its states again, and the card is made again only when the expanded
// slot or its position changes; the card itself follows the rack. Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tq {

class DetachedEffectCard;
class LiveSpectrumView;
class RackViewUpdates;
class Studio;

// The header's play / pause, stop and loop buttons.
class DetachedRackTransport : public QWidget {
    Q_OBJECT
  public:
    static constexpr int playWidth = 54;
    static constexpr int loopWidth = 110;

    DetachedRackTransport(Studio& studio, RackViewUpdates& updates, QWidget* parent = nullptr);

    QPushButton* playButton() const { return play_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* loopButton() const { return loop_; }

    // Reads the play state, the file, the job and the loop label again.
    void refresh();

  private:
    QPointer<Studio> studio_;
    QPushButton* play_;
    QPushButton* stop_;
    QPushButton* loop_;
};

class DetachedRackView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int leftColumnWidth = 350;
    static constexpr const char* hint = "Select a slot in the chain to show its full controls.";
    static constexpr const char* dockHover =
        "Restore this effects rack to the right dock of the main window.";

    // Makes the left column's content for a Studio; see the note above.
    using LeftColumnMaker = std::function<QWidget*(Studio& studio)>;
    static LeftColumnMaker& leftColumnMaker();

    DetachedRackView(Studio& studio, RackViewUpdates& updates, QWidget* parent = nullptr);

    DetachedRackTransport* transport() const { return transport_; }
    QPushButton* dockButton() const { return dock_; }
    QWidget* leftColumn() const { return left_; }
    QScrollArea* surface() const { return scroller_; }
    // The card shown, null when the hint is.
    DetachedEffectCard* card() const { return card_; }
    QLabel* hintLabel() const { return hint_; }
    LiveSpectrumView* spectrum() const { return spectrum_; }

    // Shows the card of the expanded slot, or the hint.
    void refresh();

  private:
    QPointer<Studio> studio_;
    RackViewUpdates& updates_;
    DetachedRackTransport* transport_ = nullptr;
    QPushButton* dock_ = nullptr;
    QWidget* left_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QVBoxLayout* surfaceLayout_ = nullptr;
    DetachedEffectCard* card_ = nullptr;
    std::optional<Uuid> cardID_;
    int cardIndex_ = -1;
    QLabel* hint_ = nullptr;
    LiveSpectrumView* spectrum_ = nullptr;
};

} // namespace tq
