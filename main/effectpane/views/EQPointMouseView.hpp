#pragma once
// EQPointMouseView: the EQ graph's surface of band points. It draws one round handle per band
// (22 across, its frequency-order number centred, the selected band ringed white) and takes the
// mouse: a press on a handle selects the band and starts a drag, each move applies the point-drag
// rule from where the drag began (Shift keeps the frequency, Alt the gain), and the right button
// opens the point menu ("Bypass point" or "Enable point", "Filter type", "Delete point"). A press
// beside every handle does nothing. The first click in an inactive window already acts.
//
// y grows downward, as the geometry's. It holds the Studio by QPointer: once the Studio is gone it
// draws nothing and does nothing; a slot that has left the rack makes it inert too. It has no
// background of its own. Main thread only.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/effectpane/views/EQGeometry.hpp"
#endif

#include <optional>

class QMenu;
class QPainter;

namespace tq {

class Studio;

class EQPointMouseView : public QWidget {
    Q_OBJECT
  public:
    explicit EQPointMouseView(QWidget* parent = nullptr);
    // A view made at a frame, as the self-test makes it (never shown).
    explicit EQPointMouseView(const QRect& frame, QWidget* parent = nullptr);

    Studio* studio() const;
    void setStudio(Studio* studio);
    const Uuid& effectID() const { return effectID_; }
    void setEffectID(const Uuid& id);

    // The plot inside the view's bounds.
    QRectF plotRect() const;
    // The band under a point, none when no slot is shown.
    std::optional<int> hitBand(QPointF point) const;

    std::optional<int> dragBand() const { return dragBand_; }
    std::optional<int> menuBand() const { return menuBand_; }

    // The point menu of a band, titled "EQ point N" (what the right button opens). Its actions carry
    // their tags as data: 0 delete, 1 bypass or enable, 10 + type.
    QMenu* pointMenu(int band, QWidget* parent);
    // What a menu choice does, on menuBand().
    void menuAction(int tag);

  signals:
    // The rack was written by a drag step or a menu choice.
    void edited();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // What one handle shows.
    struct Handle {
        QPointF at;
        bool active = false;
        int number = 0;
        bool operator==(const Handle&) const = default;
    };
    const RackEffect* slot() const;
    std::vector<Handle> handles(const RackEffect& effect) const;
    void paintHandle(QPainter& painter, int band, const Handle& handle, bool selected) const;
    QImage blank() const;
    // A handle from its kept sprite, drawn at a quarter-pixel phase of its position.
    void paintSprite(QPainter& painter, int band, const Handle& handle, bool selected);

    QPointer<Studio> studio_;
    Uuid effectID_ = Uuid::random();
    std::optional<int> dragBand_;
    std::optional<int> menuBand_;
    // The handles as last drawn, and what they showed; the handles under and over the selected one
    // are kept as two layers, so a drag draws the moved handle between them.
    QImage cache_;
    std::vector<Handle> cached_;
    int cachedSelected_ = -1;
    QImage below_;
    QImage above_;
    std::vector<Handle> layered_;
    int layerSplit_ = -1;
    QHash<QString, QImage> sprites_;
    // The input event of the drag's first write.
    std::optional<Uuid> dragEvent_;
    QPointF dragStart_;
    QRectF dragRect_;
    double originFrequency_ = 0;
    double originGain_ = 0;
};

} // namespace tq
