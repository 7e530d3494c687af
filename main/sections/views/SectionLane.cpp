#include "main/sections/views/SectionLane.hpp"

#include "main/sections/SectionDragState.hpp"
#include "main/sections/views/SectionSettings.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace G = SectionLaneGeometry;

namespace {

const QString startEdgeHelp = QStringLiteral("Drag start edge to trim or restore");
const QString endEdgeHelp = QStringLiteral("Drag end edge to trim or restore");

// Borderless header buttons at 10 points, dimmed while disabled.
QString headerSheet() {
    return QStringLiteral(
               "QPushButton,QToolButton{border:none;background:transparent;border-radius:4px;padding:2px 4px;"
               "color:%1}"
               "QPushButton:hover,QToolButton:hover{background:rgba(255,255,255,16)}"
               "QPushButton:pressed,QToolButton:pressed{background:rgba(255,255,255,32)}"
               "QPushButton:disabled,QToolButton:disabled{color:%2}"
               "QToolButton::menu-indicator{image:none;width:0}"
               "QMenu{background:%3;color:%1;border:1px solid %4}"
               "QMenu::item{padding:3px 14px}"
               "QMenu::item:selected{background:%5}"
               "QMenu::separator{height:1px;background:%4;margin:3px 6px}")
        .arg(textColor().name(), withOpacity(muted(), 0.5).name(QColor::HexArgb), panel().name(),
             lineColor().name(), withOpacity(accent(), 0.35).name(QColor::HexArgb));
}

QPushButton* headerButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(systemFont(10));
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString lengthTitle(double ms) {
    return QString::asprintf("%.0f ms", ms);
}

} // namespace

// --- The row of blocks -----------------------------------------------------------------------

SectionRow::SectionRow(Studio& studio, SectionDragState& drag, QWidget* parent)
    : QWidget(parent), studio_(studio), drag_(drag) {
    setFixedHeight(int(G::rowHeight));
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Sections"));
    reload();
}

G::Axis SectionRow::axis() const {
    G::Axis axis;
    axis.width = G::laneWidth(width(), studio_.mode());
    axis.viewport = studio_.viewport();
    const AudioClip& clip = studio_.clip();
    axis.rate = clip.rate;
    axis.duration = clip.rate > 0 ? double(clip.frames()) / clip.rate : 0;
    return axis;
}

void SectionRow::reload() {
    pictures_.clear();
    if (studio_.hasFile() && studio_.active().sections)
        placements_ = studio_.active().sections->placements();
    else
        placements_.clear();
    update();
}

std::vector<QRectF> SectionRow::blocks() const {
    const G::Axis a = axis();
    const std::optional<Uuid>& dragged = drag_.dragged();
    std::vector<QRectF> rects;
    rects.reserve(placements_.size());
    for (const SectionPlacement& placement : placements_)
        rects.push_back(G::blockRect(a, placement.start, placement.section.length(),
                                     dragged && *dragged == placement.section.id ? drag_.dragDelta() : 0));
    return rects;
}

QPixmap SectionRow::blockPicture(double width, bool chosen, bool crossfaded, const QString& name) {
    const qreal ratio = devicePixelRatioF();
    const int pixels = std::max(1, int(std::lround(width * ratio)));
    const QString key = QStringLiteral("%1/%2/%3/").arg(pixels).arg(int(chosen)).arg(int(crossfaded)) + name;
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    // Blocks are drawn once per look and width: a drag or a repaint of a thousand blocks then
    // copies pictures.
    if (pictures_.size() > 4096) pictures_.clear();
    const double w = double(pixels) / ratio;
    QPixmap picture(QSize(pixels, int(std::lround(G::blockHeight * ratio))));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF block(0, 0, w, G::blockHeight);
    painter.setPen(QPen(chosen ? accent() : lineColor(), 1));
    painter.setBrush(withOpacity(accent(), chosen ? 0.55 : 0.2));
    painter.drawRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // The edge handles: 12 wide, as high as the block, "⋮" on black at 0.2, inside its corners.
    const QRectF start(0, 0, G::handleWidth, G::blockHeight);
    const QRectF end(w - G::handleWidth, 0, G::handleWidth, G::blockHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, 0.2));
    painter.drawRoundedRect(start.adjusted(1, 1, 0, -1), 3, 3);
    painter.drawRoundedRect(end.adjusted(0, 1, -1, -1), 3, 3);
    painter.setPen(textColor());
    painter.setFont(systemFont(16, QFont::Bold));
    painter.drawText(start, Qt::AlignCenter, QStringLiteral("⋮"));
    painter.drawText(end, Qt::AlignCenter, QStringLiteral("⋮"));
    const QRectF room = block.adjusted(G::handleWidth + 2, 0, -(G::handleWidth + 2), 0);
    if (room.width() > 8 && !name.isEmpty()) {
        const QFont font = systemFont(10);
        painter.setFont(font);
        painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetrics(font).elidedText(name, Qt::ElideRight, int(room.width())));
    }
    // A section that begins with a crossfade: the orange mark 12 points in from its left edge.
    if (crossfaded && w > 12) {
        painter.setClipRect(QRectF(12, 0, w - 12, G::blockHeight));
        painter.setFont(systemFont(13, QFont::Bold));
        painter.setPen(systemColor(SystemColor::orange));
        painter.drawText(QRectF(12, 0, std::max(w - 12, 12.0), G::blockHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("×"));
    }
    painter.end();
    pictures_.emplace(key, picture);
    return picture;
}

void SectionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    const std::vector<QRectF> rects = blocks();
    const std::optional<Uuid>& selected = studio_.selectedSection();
    const QRectF visible = QRectF(rect()).adjusted(-1, 0, 1, 0);
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRectF& block = rects[i];
        if (!block.intersects(visible)) continue;
        const SectionPlacement& placement = placements_[i];
        const bool chosen = selected && *selected == placement.section.id;
        // Only wide blocks show their names: narrow ones share one picture.
        const bool named = block.width() - 2 * (G::handleWidth + 2) > 8;
        painter.drawPixmap(block.topLeft(), blockPicture(block.width(), chosen, placement.overlap > 0,
                                                         named ? placement.section.name : QString()));
    }
}

void SectionRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    cancelGesture();
    const std::vector<QRectF> rects = blocks();
    const G::Hit hit = G::hit(rects, event->position());
    if (hit.zone == G::Zone::none) return;
    const SectionPlacement& placement = placements_[hit.index];
    gesture_ = Gesture{hit.zone, placement.section.id, placement.start, axis(), event->position(), false};
    event->accept();
}

void SectionRow::mouseMoveEvent(QMouseEvent* event) {
    if (!gesture_) return hover(event->position());
    if (!(event->buttons() & Qt::LeftButton)) return cancelGesture();
    const QPointF moved = event->position() - gesture_->origin;
    const double translation = moved.x();
    const bool body = gesture_->zone == G::Zone::body;
    if (!gesture_->started &&
        std::hypot(moved.x(), moved.y()) >= (body ? G::moveThreshold : G::trimThreshold))
        gesture_->started = true;
    if (!gesture_->started) return;
    if (body) {
        drag_.setDragged(gesture_->id);
        drag_.setDragDelta(translation);
    } else {
        drag_.setTrimLabel(G::trimLabel(G::trimSeconds(gesture_->axis, translation)));
    }
}

void SectionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !gesture_) return QWidget::mouseReleaseEvent(event);
    const Gesture gesture = *gesture_;
    gesture_.reset();
    const double translation = event->position().x() - gesture.origin.x();
    if (!gesture.started) {
        drag_.setTrimLabel(QString());
        studio_.chooseSection(gesture.id);
        return;
    }
    if (gesture.zone == G::Zone::body) {
        // The block goes back to its drawn place until the re-rendered arrangement arrives.
        drag_.setDragged(std::nullopt);
        drag_.setDragDelta(0);
        G::Axis axis = gesture.axis;
        axis.rate = studio_.clip().rate;
        if (const std::optional<int64_t> target = G::moveTarget(axis, gesture.start, translation))
            studio_.moveSection(gesture.id, *target);
        return;
    }
    drag_.setTrimLabel(QString());
    if (const std::optional<int64_t> delta = G::trimDelta(gesture.axis, translation))
        studio_.trimSection(gesture.id, gesture.zone == G::Zone::startEdge, *delta);
}

void SectionRow::cancelGesture() {
    gesture_.reset();
    drag_.setDragged(std::nullopt);
    drag_.setDragDelta(0);
    drag_.setTrimLabel(QString());
}

void SectionRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && gesture_) {
        cancelGesture();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SectionRow::hover(QPointF point) {
    const G::Hit hit = G::hit(blocks(), point);
    const QString text = hit.zone == G::Zone::startEdge ? startEdgeHelp
                         : hit.zone == G::Zone::endEdge ? endEdgeHelp
                                                        : QString();
    if (text == hoverText_) return;
    hoverText_ = text;
    setAccessibleDescription(text);
    if (text.isEmpty())
        FastDefinitionPresenter::shared().leave(this);
    else
        FastDefinitionPresenter::shared().enter(this, text);
}

void SectionRow::leaveEvent(QEvent* event) {
    hoverText_.clear();
    FastDefinitionPresenter::shared().leave(this);
    QWidget::leaveEvent(event);
}

bool SectionRow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        if (gesture_) cancelGesture();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// --- The lane --------------------------------------------------------------------------------

SectionLane::SectionLane(Studio& studio, SectionDragState& drag, QWidget* parent)
    : QWidget(parent), studio_(studio), drag_(drag) {
    setStyleSheet(headerSheet());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 0);
    header->setSpacing(8);
    title_ = new QLabel(this);
    {
        auto* label = new QWidget(this);
        auto* line = new QHBoxLayout(label);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* icon = new QLabel(label);
        icon->setPixmap(
            SymbolTable::pixmap(QStringLiteral("rectangle.split.3x1"), muted(), 11, devicePixelRatioF()));
        title_->setParent(label);
        title_->setText(QStringLiteral("Sections"));
        title_->setFont(systemFont(10));
        QPalette palette = title_->palette();
        palette.setColor(QPalette::WindowText, muted());
        title_->setPalette(palette);
        line->addWidget(icon);
        line->addWidget(title_);
        header->addWidget(label);
    }
    enable_ = headerButton(QStringLiteral("Enable editable sections"), this);
    defined(enable_, "Enable editable sections");
    connect(enable_, &QPushButton::clicked, &studio, &Studio::enableSections);
    header->addWidget(enable_);

    split_ = headerButton(QStringLiteral("Split"), this);
    defined(split_, "Split");
    split_->setToolTip(QStringLiteral("Split at playhead without changing the audio"));
    connect(split_, &QPushButton::clicked, &studio, &Studio::splitSection);
    duplicate_ = headerButton(QStringLiteral("Duplicate"), this);
    defined(duplicate_, "Duplicate");
    connect(duplicate_, &QPushButton::clicked, &studio, &Studio::duplicateSection);
    remove_ = headerButton(QStringLiteral("Remove"), this);
    definition(remove_, QStringLiteral("Remove the selected section from the section arrangement."));
    connect(remove_, &QPushButton::clicked, &studio, &Studio::removeSection);
    automatic_ = new PanelCheckBox(QStringLiteral("Auto crossfade"), this);
    automatic_->setFont(systemFont(10));
    defined(automatic_, "Auto crossfade");
    connect(automatic_, &QCheckBox::clicked, this, [this](bool on) {
        studio_.changeSections(QStringLiteral("Crossfade setting"),
                               [on](SectionTimeline& timeline) { timeline.automatic = on; });
        refresh();
    });

    crossfade_ = new QToolButton(this);
    crossfade_->setFont(systemFont(10));
    crossfade_->setPopupMode(QToolButton::InstantPopup);
    crossfade_->setAccessibleName(QStringLiteral("Crossfade"));
    menu_ = new QMenu(crossfade_);
    menu_->setFont(systemFont(11));
    for (double ms : crossfadeLengths) {
        QAction* item = menu_->addAction(lengthTitle(ms));
        connect(item, &QAction::triggered, this, [this, ms] {
            studio_.changeSections(QStringLiteral("Crossfade duration"),
                                   [ms](SectionTimeline& timeline) { timeline.crossfadeMS = ms; });
        });
    }
    menu_->addSeparator();
    equalPower_ = menu_->addAction(QStringLiteral("Equal power"));
    connect(equalPower_, &QAction::triggered, this, [this] {
        studio_.changeSections(QStringLiteral("Crossfade shape"),
                               [](SectionTimeline& timeline) { timeline.equalPower = true; });
    });
    linear_ = menu_->addAction(QStringLiteral("Linear"));
    connect(linear_, &QAction::triggered, this, [this] {
        studio_.changeSections(QStringLiteral("Crossfade shape"),
                               [](SectionTimeline& timeline) { timeline.equalPower = false; });
    });
    crossfade_->setMenu(menu_);

    settings_ = headerButton(QStringLiteral("Settings…"), this);
    definition(settings_, QStringLiteral("Open the selected section’s timing and processing controls."));
    connect(settings_, &QPushButton::clicked, this, &SectionLane::openSettings);

    for (QWidget* item :
         std::initializer_list<QWidget*>{split_, duplicate_, remove_, automatic_, crossfade_, settings_})
        header->addWidget(item);
    trim_ = new QLabel(this);
    trim_->setFont(monospacedDigitFont(10));
    QPalette trimPalette = trim_->palette();
    trimPalette.setColor(QPalette::WindowText, accent());
    trim_->setPalette(trimPalette);
    header->addWidget(trim_);
    header->addStretch(1);
    column->addLayout(header);

    row_ = new SectionRow(studio, drag, this);
    column->addWidget(row_);

    auto reload = [this] {
        row_->reload();
        refresh();
    };
    for (auto signal : {&Studio::sessionsChanged, &Studio::currentChanged, &Studio::revisionChanged})
        connect(&studio, signal, this, reload);
    // Another document: a gesture on the old one's blocks means nothing now.
    connect(&studio, &Studio::currentChanged, row_, &SectionRow::cancelGesture);
    for (auto signal : {&Studio::selectedSectionChanged, &Studio::selectedChannelChanged,
                        &Studio::busyChanged, &Studio::compareChanged, &Studio::previewEnabledChanged})
        connect(&studio, signal, this, &SectionLane::refresh);
    for (auto signal : {&Studio::selectedSectionChanged, &Studio::modeChanged, &Studio::viewportChanged})
        connect(&studio, signal, row_, qOverload<>(&QWidget::update));
    for (auto signal : {&SectionDragState::draggedChanged, &SectionDragState::dragDeltaChanged})
        connect(&drag, signal, row_, qOverload<>(&QWidget::update));
    connect(&drag, &SectionDragState::trimLabelChanged, this, [this] {
        trim_->setText(drag_.trimLabel());
        trim_->setVisible(!drag_.trimLabel().isEmpty());
    });
    trim_->setText(drag.trimLabel());
    trim_->setVisible(!drag.trimLabel().isEmpty());
    refresh();
}

QPushButton* SectionLane::button(const QString& title) const {
    for (QPushButton* item : {enable_, split_, duplicate_, remove_, settings_})
        if (item->text() == title) return item;
    return nullptr;
}

QStringList SectionLane::crossfadeTitles() const {
    QStringList titles;
    for (QAction* item : menu_->actions())
        if (!item->isSeparator()) titles << item->text();
    return titles;
}

void SectionLane::refresh() {
    const bool file = studio_.hasFile();
    const std::optional<SectionTimeline>* timeline = file ? &studio_.active().sections : nullptr;
    const bool arranged = timeline && timeline->has_value();
    const std::optional<Uuid>& selected = studio_.selectedSection();
    enable_->setVisible(!arranged);
    for (QWidget* item : std::initializer_list<QWidget*>{split_, duplicate_, remove_, automatic_, crossfade_})
        item->setVisible(arranged);
    settings_->setVisible(arranged && selected.has_value());
    row_->setVisible(arranged);
    if (arranged) {
        const SectionTimeline& value = **timeline;
        duplicate_->setEnabled(selected.has_value());
        remove_->setEnabled(selected.has_value() && value.sections.size() >= 2);
        automatic_->setChecked(value.automatic);
        crossfade_->setText(lengthTitle(value.crossfadeMS));
        equalPower_->setText(value.equalPower ? QStringLiteral("✓ Equal power")
                                              : QStringLiteral("Equal power"));
        linear_->setText(value.equalPower ? QStringLiteral("Linear") : QStringLiteral("✓ Linear"));
    }
    setEnabled(studio_.canEdit() && !studio_.selectedChannel());
}

void SectionLane::openSettings() {
    const std::optional<Uuid> id = studio_.selectedSection();
    if (!id) return;
    Studio* studio = &studio_;
    const Uuid section = *id;
    EmbeddedToolState::shared().present(
        QStringLiteral("Section settings"),
        [studio, section] { return new SectionSettings(*studio, section); }, 430, 330);
}

void SectionLane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(panel(), 0.6));
}

} // namespace tq

#include "moc_SectionLane.cpp"
