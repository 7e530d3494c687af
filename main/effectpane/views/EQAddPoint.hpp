#pragma once
// EQAddPoint: the row under an EQ graph: the "Add point" button (disabled at 20 points), the point
// count "N / 20 points" and the colour legend. It follows RackViewUpdates; a slot that has left
// the rack counts its 8 default points. Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

class QLabel;
class QPushButton;

namespace tq {

class RackViewUpdates;
class Studio;

class EQAddPoint : public QWidget {
    Q_OBJECT
  public:
    EQAddPoint(Studio& studio, const Uuid& id, RackViewUpdates& updates, QWidget* parent = nullptr);

    QPushButton* addButton() const { return add_; }
    QLabel* countLabel() const { return count_; }

    void refresh();

  private:
    QPointer<Studio> studio_;
    Uuid id_;
    QPushButton* add_ = nullptr;
    QLabel* count_ = nullptr;
};

} // namespace tq
