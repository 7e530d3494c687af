#include "main/rackwindows/views/DetachedRackView.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/views/DetachedEffectCard.hpp"
#include "main/rackwindows/views/DetachedRackChainList.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tq {

namespace {

QWidget* divider(Qt::Orientation orientation) {
    auto* line = new QWidget;
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, lineColor());
    line->setPalette(palette);
    return line;
}

QLabel* labelDetachedRackView(const QString& text, const QFont& font, const QColor& colour) {
    auto* result = new QLabel(text);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

// The studio button at the small control size of the panel's header.
class SmallStudioButton : public StudioButton {
  public:
    SmallStudioButton() : StudioButton(false) {}
    QFont font() const override { return systemFont(10, QFont::Medium); }
    QMarginsF padding() const override { return {6, 5, 6, 5}; }
};

QPushButton* studioButton(const QString& text, const QString& symbol, const QString& hover) {
    auto* button = new QPushButton(text);
    if (!symbol.isEmpty()) button->setProperty("symbol", symbol);
    applyLook(button, std::make_shared<SmallStudioButton>());
    button->setAccessibleName(text.isEmpty() ? hover : text);
    definition(button, hover);
    return button;
}

} // namespace

// --- Transport -----------------------------------------------------------------------------

DetachedRackTransport::DetachedRackTransport(Studio& studio, RackViewUpdates& updates, QWidget* parent)
    : QWidget(parent), studio_(&studio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    play_ = studioButton(QStringLiteral("Play"), QStringLiteral("play.fill"),
                         QStringLiteral("Play or pause the current file through its effects rack."));
    play_->setFixedWidth(playWidth);
    stop_ = studioButton(QString(), QStringLiteral("stop.fill"), QStringLiteral("Stop"));
    loop_ = studioButton(studio.loopLabel(), QString(),
                         QStringLiteral("Cycle between no loop, selection loop and whole-file loop."));
    loop_->setFixedWidth(loopWidth);
    row->addWidget(play_);
    row->addWidget(stop_);
    row->addWidget(loop_);

    connect(play_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->togglePlay();
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (!studio_) return;
        studio_->stop();
        const double start = studio_->playbackRange().lower;
        if (studio_->playhead() != start) studio_->setPlayhead(start);
    });
    connect(loop_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->setLoop();
    });
    connect(&updates, &RackViewUpdates::changed, this, &DetachedRackTransport::refresh);
    refresh();
}

void DetachedRackTransport::refresh() {
    if (!studio_) return;
    const bool playing = studio_->playing();
    play_->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play_->setProperty("symbol", playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    play_->setAccessibleName(play_->text());
    const bool usable = studio_->hasFile() && !studio_->busy();
    play_->setEnabled(usable);
    loop_->setEnabled(usable);
    loop_->setText(studio_->loopLabel());
    loop_->setAccessibleName(loop_->text());
    play_->update();
}

// --- View ----------------------------------------------------------------------------------

DetachedRackView::LeftColumnMaker& DetachedRackView::leftColumnMaker() {
    static LeftColumnMaker maker;
    return maker;
}

DetachedRackView::DetachedRackView(Studio& studio, RackViewUpdates& updates, QWidget* parent)
    : QWidget(parent), studio_(&studio), updates_(updates) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, panel());
    palette.setColor(QPalette::WindowText, textColor());
    palette.setColor(QPalette::Text, textColor());
    setPalette(palette);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    header->addWidget(labelDetachedRackView(QStringLiteral("FILE EFFECTS"), textFont(TextStyle::headline), textColor()));
    header->addStretch(1);
    transport_ = new DetachedRackTransport(studio, updates, this);
    header->addWidget(transport_);
    dock_ = new QPushButton(QStringLiteral("Dock rack"));
    applyLook(dock_, std::make_shared<ToolBackButtonStyle>());
    dock_->setAccessibleName(dock_->text());
    definition(dock_, QString::fromUtf8(dockHover));
    connect(dock_, &QPushButton::clicked, this, [this] {
        WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.showRack = true; });
        if (studio_) studio_->detachedRack().dock();
    });
    header->addWidget(dock_);
    stack->addLayout(header);
    stack->addWidget(divider(Qt::Horizontal));

    // Body.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    const LeftColumnMaker& maker = leftColumnMaker();
    left_ = maker ? maker(studio) : nullptr;
    if (!left_) left_ = new DetachedRackChainList(studio, updates);
    left_->setParent(this);
    left_->setFixedWidth(leftColumnWidth);
    body->addWidget(left_);
    body->addWidget(divider(Qt::Vertical));

    scroller_ = new QScrollArea(this);
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The panel kit's thin indicator, not the platform's bar.
    scroller_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:transparent;width:8px;margin:2px}"
                       "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:24px}"
                       "QScrollBar::add-line,QScrollBar::sub-line{height:0;width:0}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:transparent}")
            .arg(withOpacity(textColor(), 0.25).name(QColor::HexArgb)));
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroller_->viewport()->setAutoFillBackground(false);
    surfaceLayout_ = new QVBoxLayout(content);
    surfaceLayout_->setContentsMargins(12, 12, 12, 12);
    surfaceLayout_->setSpacing(12);
    surfaceLayout_->addWidget(labelDetachedRackView(QStringLiteral("CONTROL SURFACE"), systemFont(11, QFont::Bold),
                                    systemColor(SystemColor::cyan)));
    hint_ = labelDetachedRackView(QString::fromUtf8(hint), systemFont(13), muted());
    hint_->setWordWrap(true);
    surfaceLayout_->addWidget(hint_);
    surfaceLayout_->addWidget(divider(Qt::Horizontal));
    spectrum_ =
        new LiveSpectrumView(&studio.liveSpectrum(), false, false, {}, &WorkspacePreferences::shared());
    surfaceLayout_->addWidget(spectrum_);
    surfaceLayout_->addStretch(1);
    scroller_->setWidget(content);
    body->addWidget(scroller_, 1);
    stack->addLayout(body, 1);

    connect(&updates, &RackViewUpdates::changed, this, &DetachedRackView::refresh);
    connect(&studio, &Studio::expandedEffectChanged, this, &DetachedRackView::refresh);
    refresh();
}

void DetachedRackView::refresh() {
    if (!studio_) return;
    std::optional<Uuid> shown;
    int index = -1;
    if (const std::optional<Uuid>& expanded = studio_->expandedEffect()) {
        const std::vector<RackEffect>& rack = studio_->rack();
        for (size_t i = 0; i < rack.size(); ++i)
            if (rack[i].id == *expanded) {
                shown = *expanded;
                index = int(i);
                break;
            }
    }
    if (shown == cardID_ && index == cardIndex_) return;
    if (card_) {
        // Out of the layout now; deleted once the event that led here has been handled.
        surfaceLayout_->removeWidget(card_);
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    cardID_ = shown;
    cardIndex_ = index;
    if (shown) {
        card_ = new DetachedEffectCard(*studio_, *shown, index, updates_);
        // Under the title, where the hint stands otherwise.
        surfaceLayout_->insertWidget(1, card_);
    }
    hint_->setVisible(!shown);
}

} // namespace tq

#include "moc_DetachedRackView.cpp"
