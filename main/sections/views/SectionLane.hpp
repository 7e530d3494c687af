#pragma once
// SectionLane: the strip above the waveform in which the user edits the active document's section
// arrangement: a header of section commands (split, duplicate, remove, automatic crossfades, the
// crossfade menu, the section's settings) over a 30-point row of blocks laid on the waveform's
// time axis. A click chooses a block, a drag moves it, a drag on an edge handle trims or restores
// it. The lane owns nothing: it reads Studio, writes only the in-flight drag state, and changes
// the arrangement only through Studio's section commands. Disabled, with its blocks still drawn,
// unless Studio can edit and no single channel is selected. Main thread only.
#include <QPixmap>
#include <QWidget>

#include <map>

// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/sections/SectionTimeline.hpp"
#include "main/sections/views/SectionLaneGeometry.hpp"
#endif

#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tq {

class SectionDragState;
class Studio;

// The row of blocks. A drag step repaints this row alone.
class SectionRow : public QWidget {
    Q_OBJECT
  public:
    SectionRow(Studio& studio, SectionDragState& drag, QWidget* parent = nullptr);

    // The axis as the row is drawn now.
    SectionLaneGeometry::Axis axis() const;
    // The placements shown (refreshed when the arrangement changes) and their blocks, drag included.
    const std::vector<SectionPlacement>& placements() const { return placements_; }
    std::vector<QRectF> blocks() const;
    // Whether a gesture is under way.
    bool gestureActive() const { return gesture_.has_value(); }

    // Reads the arrangement again and repaints.
    void reload();
    // Ends a gesture that did not end with a release: idle again, nothing edited.
    void cancelGesture();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Gesture {
        SectionLaneGeometry::Zone zone;
        Uuid id;
        int64_t start = 0;
        SectionLaneGeometry::Axis axis;
        QPointF origin;
        bool started = false;
    };
    void hover(QPointF point);
    QPixmap blockPicture(double width, bool chosen, bool crossfaded, const QString& name);
    Studio& studio_;
    SectionDragState& drag_;
    std::vector<SectionPlacement> placements_;
    std::optional<Gesture> gesture_;
    QString hoverText_;
    std::map<QString, QPixmap> pictures_;
};

class SectionLane : public QWidget {
    Q_OBJECT
  public:
    static constexpr double crossfadeLengths[] = {0, 2, 5, 10, 20, 50, 100, 250};

    SectionLane(Studio& studio, SectionDragState& drag, QWidget* parent = nullptr);

    SectionRow* row() const { return row_; }
    // A header button by its title ("Split", "Duplicate", "Remove", "Settings…",
    // "Enable editable sections").
    QPushButton* button(const QString& title) const;
    QCheckBox* autoCrossfade() const { return automatic_; }
    QToolButton* crossfadeButton() const { return crossfade_; }
    QMenu* crossfadeMenu() const { return menu_; }
    QLabel* trimText() const { return trim_; }

    // The crossfade menu's item titles as shown now.
    QStringList crossfadeTitles() const;

    // Shows the settings of the selected section as the docked tool "Section settings".
    void openSettings();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    Studio& studio_;
    SectionDragState& drag_;
    QLabel* title_;
    QPushButton* enable_;
    QPushButton* split_;
    QPushButton* duplicate_;
    QPushButton* remove_;
    QCheckBox* automatic_;
    QToolButton* crossfade_;
    QMenu* menu_;
    QAction* equalPower_;
    QAction* linear_;
    QPushButton* settings_;
    QLabel* trim_;
    SectionRow* row_;
};

} // namespace tq
