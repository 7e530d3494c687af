#pragma once
// SectionDragState: the section lane's gesture in flight (the section being moved, how far, and
// the text shown while an edge is dragged). One instance, owned by Studio; the lane writes it and
// resets it when a gesture ends, and the section commands never read it. Main thread only.
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

#include <optional>

namespace tq {

class SectionDragState : public QObject {
    Q_OBJECT
  public:
    explicit SectionDragState(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<Uuid>& dragged() const { return dragged_; }
    void setDragged(const std::optional<Uuid>& value) {
        if (value == dragged_) return;
        dragged_ = value;
        emit draggedChanged();
    }
    double dragDelta() const { return dragDelta_; }
    void setDragDelta(double value) {
        if (value == dragDelta_) return;
        dragDelta_ = value;
        emit dragDeltaChanged();
    }
    const QString& trimLabel() const { return trimLabel_; }
    void setTrimLabel(const QString& value) {
        if (value == trimLabel_) return;
        trimLabel_ = value;
        emit trimLabelChanged();
    }

  signals:
    void draggedChanged();
    void dragDeltaChanged();
    void trimLabelChanged();

  private:
    std::optional<Uuid> dragged_;
    double dragDelta_ = 0;
    QString trimLabel_;
};

} // namespace tq
