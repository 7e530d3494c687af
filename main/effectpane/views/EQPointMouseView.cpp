#include "main/effectpane/views/EQPointMouseView.hpp"

#include "main/history/ParameterUndoContext.hpp"
#include "main/effectpane/views/EQTypePicker.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>

#include <cmath>
#include <cstring>
#include <utility>

namespace tq {

using namespace EQGeometry;

EQPointMouseView::EQPointMouseView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("EQ points"));
}

EQPointMouseView::EQPointMouseView(const QRect& frame, QWidget* parent) : EQPointMouseView(parent) {
    setGeometry(frame);
}

Studio* EQPointMouseView::studio() const {
    return studio_;
}

void EQPointMouseView::setStudio(Studio* studio) {
    studio_ = studio;
    update();
}

void EQPointMouseView::setEffectID(const Uuid& id) {
    effectID_ = id;
    update();
}

QRectF EQPointMouseView::plotRect() const {
    return plotArea(size());
}

const RackEffect* EQPointMouseView::slot() const {
    return studio_ ? findSlot(*studio_, effectID_) : nullptr;
}

std::optional<int> EQPointMouseView::hitBand(QPointF point) const {
    const RackEffect* effect = slot();
    if (!effect) return std::nullopt;
    return EQGeometry::hitBand(*effect, point, plotRect());
}

void EQPointMouseView::mousePressEvent(QMouseEvent* event) {
    // Accepted whatever happens, so a press here never reaches the window (or moves it).
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const std::optional<int> band = hitBand(event->position());
    if (!band) return;
    const RackEffect* effect = slot();
    setFocus(Qt::MouseFocusReason);
    dragBand_ = band;
    dragEvent_.reset();
    dragStart_ = event->position();
    dragRect_ = plotRect();
    originFrequency_ = effect->value(bandKey(*band, 'f'));
    originGain_ = effect->value(bandKey(*band, 'g'));
    if (studio_->selectedEQBand() != *band) studio_->setSelectedEQBand(*band);
    update();
}

void EQPointMouseView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!studio_ || !dragBand_) return;
    const QPointF delta = event->position() - dragStart_;
    const Qt::KeyboardModifiers held = event->modifiers();
    const PointDrag drag{*dragBand_, originFrequency_, originGain_, dragRect_.size()};
    // One drag is one settings step. The history joins a gesture's changes only while they touch
    // the same keys, and a point drag moves frequency and gain by turns: so each step after the
    // first is recorded as part of the input event that made the first.
    const Uuid current = ParameterUndoContext::event;
    if (dragEvent_ && ParameterUndoContext::active) ParameterUndoContext::event = *dragEvent_;
    const bool wrote =
        applyPointDrag(*studio_, effectID_, drag, delta, held & Qt::ShiftModifier, held & Qt::AltModifier);
    if (wrote && !dragEvent_ && ParameterUndoContext::active) dragEvent_ = current;
    ParameterUndoContext::event = current;
    if (wrote) emit edited();
    update();
}

void EQPointMouseView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) dragBand_.reset();
}

QMenu* EQPointMouseView::pointMenu(int band, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const RackEffect effect = slotOrDefault(*studio_, effectID_);
    const QString title = QStringLiteral("EQ point %1").arg(bandPosition(effect, band));
    menu->setTitle(title);
    menu->addSection(title);
    const auto item = [this](QMenu* into, const QString& text, int tag) {
        QAction* action = into->addAction(text);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { menuAction(tag); });
        return action;
    };
    const bool on = effect.value(bandKey(band, 'e')) > 0 && effect.value(bandKey(band, 't')) != 6;
    item(menu, on ? QStringLiteral("Bypass point") : QStringLiteral("Enable point"), 1);
    QMenu* types = menu->addMenu(QStringLiteral("Filter type"));
    types->setTitle(QStringLiteral("Filter type"));
    const int current = int(effect.value(bandKey(band, 't')));
    for (int type = 0; type < int(EQTypePicker::names().size()); ++type) {
        QAction* action = item(types, EQTypePicker::names()[size_t(type)], 10 + type);
        action->setCheckable(true);
        action->setChecked(type == current);
    }
    menu->addSeparator();
    item(menu, QStringLiteral("Delete point"), 0);
    return menu;
}

void EQPointMouseView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    const std::optional<int> band = hitBand(event->pos());
    if (!band) return;
    dragBand_.reset();
    menuBand_ = band;
    studio_->setSelectedEQBand(*band);
    // The menu lives as long as it is open; a view that goes meanwhile takes it along.
    QMenu* menu = pointMenu(*band, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void EQPointMouseView::menuAction(int tag) {
    if (!studio_ || !menuBand_) return;
    const int band = *menuBand_;
    const int before = studio_->rackRevision();
    if (tag == 0)
        studio_->deleteEQPoint(effectID_, band);
    else if (tag == 1)
        studio_->toggleEQPoint(effectID_, band);
    else
        studio_->setEQPointType(effectID_, band, tag - 10);
    if (studio_->rackRevision() != before) emit edited();
    update();
}

std::vector<EQPointMouseView::Handle> EQPointMouseView::handles(const RackEffect& effect) const {
    const int n = bandCount(effect);
    const QRectF plot = plotRect();
    const std::vector<int> order = effect.eqBandOrder();
    std::vector<Handle> all(size_t(std::max(n, 0)));
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] >= 0 && order[i] < n) all[size_t(order[i])].number = int(i) + 1;
    for (int i = 0; i < n; ++i) {
        Handle& handle = all[size_t(i)];
        handle.at = eqPointPosition(effect, i, plot);
        handle.active = bandActive(effect, i);
        if (!handle.number) handle.number = i + 1;
    }
    return all;
}

QImage EQPointMouseView::blank() const {
    const double ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void EQPointMouseView::paintEvent(QPaintEvent*) {
    const RackEffect* effect = slot();
    if (!effect || bandCount(*effect) <= 0) return;
    // The handles change with the slot, the selection and the size only: a spectrum tick under
    // them repaints the kept picture.
    const double ratio = devicePixelRatioF();
    const int selected = studio_->selectedEQBand();
    const std::vector<Handle> now = handles(*effect);
    if (cache_.isNull() || cached_ != now || cachedSelected_ != selected || cache_.size() != size() * ratio) {
        const int n = int(now.size());
        const int split = selected >= 0 && selected < n ? selected : n;
        bool keep = !below_.isNull() && below_.size() == size() * ratio && layerSplit_ == split &&
                    layered_.size() == now.size();
        for (int i = 0; keep && i < n; ++i)
            keep = i == split || layered_[size_t(i)] == now[size_t(i)];
        if (!keep) {
            below_ = blank();
            {
                QPainter into(&below_);
                for (int i = 0; i < split; ++i)
                    paintSprite(into, i, now[size_t(i)], false);
            }
            above_ = blank();
            {
                QPainter into(&above_);
                for (int i = split + 1; i < n; ++i)
                    paintSprite(into, i, now[size_t(i)], false);
            }
            layered_ = now;
            layerSplit_ = split;
        }
        if (cache_.size() != size() * ratio) {
            cache_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(ratio);
        }
        // The under layer was drawn on a clear picture of the same size: copied as it is.
        std::memcpy(cache_.bits(), below_.constBits(), size_t(cache_.sizeInBytes()));
        QPainter into(&cache_);
        if (split < n) paintSprite(into, split, now[size_t(split)], true);
        if (split + 1 < n) into.drawImage(QPointF(0, 0), above_);
        cached_ = now;
        cachedSelected_ = selected;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), cache_);
}

void EQPointMouseView::paintSprite(QPainter& painter, int band, const Handle& handle, bool selected) {
    const double ratio = devicePixelRatioF();
    // A handle is drawn once per look into a sprite at its position's quarter-pixel phase, then
    // placed at the position's whole device pixels: moving a point, or drawing twenty of them again
    // when their numbers change, copies small pictures.
    const auto split = [ratio](double v) {
        const double quarters = std::round(v * ratio * 4);
        const double whole = std::floor(quarters / 4);
        return std::pair<double, int>{whole, int(quarters - whole * 4)};
    };
    const auto [wholeX, phaseX] = split(handle.at.x());
    const auto [wholeY, phaseY] = split(handle.at.y());
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                            .arg(bandColor(band).rgba())
                            .arg(int(selected))
                            .arg(int(handle.active))
                            .arg(handle.number)
                            .arg(phaseX)
                            .arg(phaseY)
                            .arg(ratio);
    auto found = sprites_.find(key);
    constexpr int half = 16;
    if (found == sprites_.end()) {
        if (sprites_.size() > 512) sprites_.clear();
        QImage sprite(QSize(2 * half, 2 * half) * ratio, QImage::Format_ARGB32_Premultiplied);
        sprite.setDevicePixelRatio(ratio);
        sprite.fill(Qt::transparent);
        QPainter into(&sprite);
        Handle centred = handle;
        centred.at = QPointF(half + phaseX / (4 * ratio), half + phaseY / (4 * ratio));
        paintHandle(into, band, centred, selected);
        into.end();
        found = sprites_.insert(key, sprite);
    }
    painter.drawImage(QPointF(wholeX / ratio - half, wholeY / ratio - half), *found);
}

void EQPointMouseView::paintHandle(QPainter& painter, int band, const Handle& handle, bool selected) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = systemFont(9, QFont::Bold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const QPointF p = handle.at;
    const QColor colour = bandColor(band);
    painter.setBrush(handle.active ? colour : withOpacity(colour, 0.25));
    painter.setPen(selected ? QPen(Qt::white, 2.5) : QPen(QColor::fromRgbF(0, 0, 0, 0.65f), 1.5));
    painter.drawEllipse(
        QRectF(p.x() - handleDiameter / 2, p.y() - handleDiameter / 2, handleDiameter, handleDiameter));
    const QString label = QString::number(handle.number);
    const QSizeF textSize(metrics.horizontalAdvance(label), metrics.height());
    // Laying out text is most of a handle's cost: each label is laid out once.
    static QHash<QString, QStaticText> laidOut;
    auto found = laidOut.find(label);
    if (found == laidOut.end()) {
        QStaticText text(label);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font);
        found = laidOut.insert(label, text);
    }
    painter.setPen(handle.active ? Qt::black : Qt::white);
    painter.drawStaticText(QPointF(p.x() - textSize.width() / 2, p.y() - textSize.height() / 2), *found);
}

} // namespace tq

#include "moc_EQPointMouseView.cpp"
