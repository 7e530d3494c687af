#include "main/rackwindows/views/EffectEditorWindow.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/effectpane/views/DetachedEQControls.hpp"
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/EffectEditorSizing.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tq {

namespace {

std::optional<RackEffect> slotOf(const Studio& studio, const Uuid& id) {
    if (const RackEffect* slot = studio.rackSlot(id)) return *slot;
    return std::nullopt;
}

} // namespace

EffectEditorWindow::EffectEditorWindow(Studio& studio, const Uuid& id, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id) {
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, panel());
    look.setColor(QPalette::WindowText, textColor());
    look.setColor(QPalette::Text, textColor());
    look.setColor(QPalette::Base, canvasColor());
    look.setColor(QPalette::Highlight, accent());
    setPalette(look);

    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);

    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    play_ = new QPushButton(QStringLiteral("Play"));
    applyLook(play_, std::make_shared<StudioButton>(false));
    play_->setFixedWidth(80);
    connect(play_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->togglePlay();
    });
    row->addWidget(play_);
    bypass_ = new PanelCheckBox(QStringLiteral("Bypass effect"));
    bypass_->setAccessibleName(QStringLiteral("Bypass effect"));
    connect(bypass_, &QCheckBox::clicked, this, &EffectEditorWindow::bypassClicked);
    row->addWidget(bypass_);
    row->addStretch(1);
    auto* live = new QLabel(QStringLiteral("LIVE RACK"));
    live->setFont(systemFont(9));
    QPalette liveLook = live->palette();
    liveLook.setColor(QPalette::WindowText, muted());
    live->setPalette(liveLook);
    row->addWidget(live);
    stack_->addWidget(strip);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette lineLook = divider->palette();
    lineLook.setColor(QPalette::Window, lineColor());
    divider->setPalette(lineLook);
    stack_->addWidget(divider);

    connect(&studio.rackViewUpdates(), &RackViewUpdates::changed, this, &EffectEditorWindow::refresh);
    // A Studio that goes away leaves the window with the notice.
    connect(&studio, &QObject::destroyed, this, &EffectEditorWindow::refresh, Qt::QueuedConnection);
    refresh();
}

std::optional<RackEffect> EffectEditorWindow::effect() const {
    if (!studio_) return std::nullopt;
    return slotOf(*studio_, id_);
}

void EffectEditorWindow::bypassClicked(bool checked) {
    if (!studio_) return refresh();
    std::vector<RackEffect> rack = studio_->rack();
    for (RackEffect& slot : rack) {
        if (slot.id != id_) continue;
        slot.enabled = !checked;
        studio_->setRack(rack);
        return;
    }
    refresh(); // absent: the box stays on
}

void EffectEditorWindow::refresh() {
    const std::optional<RackEffect> slot = effect();
    Body body = Body::removed;
    if (slot)
        body = slot->kind == EffectKind::parametric ? Body::parametric
               : hasDynamicsPanel(slot->kind)        ? Body::dynamics
                                                     : Body::character;
    if (body != body_) rebuild(body);

    const bool playing = studio_ && studio_->playing();
    play_->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play_->setProperty("symbol", playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    play_->setAccessibleName(play_->text());
    play_->setEnabled(studio_ && studio_->hasFile() && !studio_->busy());
    play_->update();
    bypass_->setChecked(!slot || !slot->enabled);
    bypass_->setEnabled(studio_ && !studio_->busy() && !studio_->compare());
}

void EffectEditorWindow::rebuild(Body body) {
    body_ = body;
    if (proper_) {
        stack_->removeWidget(proper_);
        proper_->hide();
        proper_->deleteLater();
    }
    proper_ = nullptr;
    editor_ = nullptr;
    scroller_ = nullptr;
    if (body == Body::parametric && studio_) {
        auto* holder = new QWidget;
        auto* margin = new QVBoxLayout(holder);
        margin->setContentsMargins(12, 12, 12, 12);
        editor_ = new DetachedEQControls(*studio_, id_, studio_->rackViewUpdates());
        margin->addWidget(editor_);
        proper_ = holder;
    } else {
        scroller_ = new QScrollArea;
        scroller_->setWidgetResizable(true);
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->verticalScrollBar()->setStyleSheet(
            QStringLiteral(
                "QScrollBar:vertical{background:transparent;width:9px;margin:0}"
                "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:24px;margin:1px}"
                "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0}"
                "QScrollBar::add-page,QScrollBar::sub-page{background:%2;border-radius:3px}")
                .arg(withOpacity(textColor(), 0.35).name(QColor::HexArgb),
                     withOpacity(lineColor(), 0.35).name(QColor::HexArgb)));
        auto* holder = new QWidget;
        holder->setAutoFillBackground(false);
        auto* margin = new QVBoxLayout(holder);
        if (body == Body::removed || !studio_) {
            margin->setContentsMargins(30, 30, 30, 30);
            auto* notice = new QLabel(QString::fromLatin1(removedNotice));
            notice->setFont(systemFont(13));
            notice->setWordWrap(true);
            QPalette noticeLook = notice->palette();
            noticeLook.setColor(QPalette::WindowText, textColor());
            notice->setPalette(noticeLook);
            editor_ = notice;
        } else {
            margin->setContentsMargins(18, 18, 18, 18);
            if (body == Body::dynamics)
                editor_ = new DynamicsControls(*studio_, id_, true);
            else
                editor_ = new CharacterEffectControls(*studio_, id_, true);
        }
        margin->addWidget(editor_);
        margin->addStretch(1);
        scroller_->setWidget(holder);
        scroller_->viewport()->setAutoFillBackground(false);
        holder->setAutoFillBackground(false);
        proper_ = scroller_;
    }
    stack_->addWidget(proper_, 1);
}

QWidget* showEffectEditor(Studio& studio, const Uuid& id) {
    std::optional<double> screenWidth;
    if (QScreen* screen = QGuiApplication::primaryScreen()) screenWidth = screen->availableGeometry().width();
    return showEffectEditor(studio, id, screenWidth);
}

QWidget* showEffectEditor(Studio& studio, const Uuid& id, std::optional<double> screenWidth) {
    const std::optional<RackEffect> slot = slotOf(studio, id);
    if (!slot) return nullptr;
    const QString name = EffectEditorSizing::toolName(*slot);
    const QSize size = EffectEditorSizing::windowSize(slot->kind, screenWidth);
    const QSize minimum = EffectEditorSizing::minimumSize(slot->kind);
    auto* content = new EffectEditorWindow(studio, id);
    content->setMinimumSize(minimum);

    ToolWindows& tools = ToolWindows::shared();
    QWidget* window = tools.showUtility(name, content, size.width(), size.height());
    if (!window) return nullptr;
    // The title tells two editors of one kind apart by their slots; a screen reader hears the tool.
    describeToolWindow(window, EffectEditorSizing::displayName(*slot));
    window->setMinimumSize(minimum);
    if (slot->kind == EffectKind::parametric) {
        window->setMaximumSize(10000, EffectEditorSizing::parametricHeight);
        window->resize(size);
    } else {
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    return window;
}

} // namespace tq

#include "moc_EffectEditorWindow.cpp"
