#include "main/effectsdock/dock/EffectsDock.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/effectsdock/EffectsDockModel.hpp"
#include "main/effectsdock/dock/DockPages.hpp"
#include "main/effectsdock/dock/DockPaneScroll.hpp"
#include "main/effectsdock/dock/DockParts.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/views/PluginLibraryPanel.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/rackwindows/views/DetachedRackView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tq {

// The chain row's name: display name over kind tag and status word; the whole label is the button.
class ChainNameButton : public QAbstractButton {
  public:
    explicit ChainNameButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(30);
    }
    void present(const QString& name, const QString& tag, const QString& status, const QColor& colour) {
        if (name == name_ && tag == tag_ && status == status_ && colour == colour_) return;
        name_ = name;
        tag_ = tag;
        status_ = status;
        colour_ = colour;
        setAccessibleName(name);
        setText(name);
        update();
    }
    const QString& tag() const { return tag_; }
    const QString& status() const { return status_; }
    QSize sizeHint() const override { return {60, 30}; }
    QSize minimumSizeHint() const override { return {20, 30}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont nameFont = systemFont(11, QFont::DemiBold);
        const QFont smallFont = systemFont(8, QFont::Medium);
        const QFontMetricsF nameMetrics(nameFont), smallMetrics(smallFont);
        const double total = nameMetrics.height() + 3 + smallMetrics.height();
        double y = (height() - total) / 2;
        painter.setFont(nameFont);
        painter.setPen(isEnabled() ? textColor() : withOpacity(textColor(), 0.45));
        painter.drawText(QRectF(0, y, width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(name_, Qt::ElideRight, width()));
        y += nameMetrics.height() + 3;
        painter.setFont(smallFont);
        painter.setPen(colour_);
        const double tagWidth = smallMetrics.horizontalAdvance(tag_);
        painter.drawText(QRectF(0, y, tagWidth + 1, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         tag_);
        painter.setPen(muted());
        painter.drawText(QRectF(tagWidth + 6, y, width() - tagWidth - 6, smallMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, status_);
    }

  private:
    QString name_, tag_, status_;
    QColor colour_;
};

namespace {

// Puts the Tab stops inside `scope` (in the order they were made) right after `after` in the
// window's Tab chain, so that controls made after the pane are reached where they lie on the
// screen rather than after everything else. Returns the last one placed (or `after`).
QWidget* tabAfter(QWidget* after, QWidget* scope) {
    for (QWidget* stop : scope->findChildren<QWidget*>()) {
        if (!(stop->focusPolicy() & Qt::TabFocus)) continue;
        QWidget::setTabOrder(after, stop);
        after = stop;
    }
    return after;
}

// The chain list: as high as the rule for its row count asks (its size hint), scrolling beyond.
class ChainListArea : public QScrollArea {
  public:
    explicit ChainListArea(QWidget* parent) : QScrollArea(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setHeights(const EffectsDock::ListHeight& heights) {
        if (heights == heights_) return;
        heights_ = heights;
        setMinimumHeight(heights.minimum);
        setMaximumHeight(heights.maximum);
        updateGeometry();
    }
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), heights_.maximum}; }

  private:
    EffectsDock::ListHeight heights_{0, 0};
};

// The detail area: in the pane it asks for no more than its least height (the pane fits it), so
// that the chain list is what gives way when the dock is lower than it would like.
class DetailArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    void setLeast(std::optional<int> least) {
        if (least == least_) return;
        least_ = least;
        setMinimumHeight(least ? *least : EffectsInspector::detailMinimum);
        updateGeometry();
    }
    QSize sizeHint() const override {
        QSize hint = QScrollArea::sizeHint();
        if (least_) hint.setHeight(*least_);
        return hint;
    }

  private:
    std::optional<int> least_;
};

// The detail tab: title stretched over its half, a 2-point bar under it when selected.
class DetailTabButton : public QAbstractButton {
  public:
    DetailTabButton(const QString& title, const QColor& colour, QWidget* parent)
        : QAbstractButton(parent), colour_(colour) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(systemFont(11, QFont::DemiBold));
        setFixedHeight(int(QFontMetricsF(font()).height()) + 18 + 2);
        describeTab(this, [this] { return selected_; });
    }
    void setSelectedTab(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        update();
        announceAccessibleState(this);
    }
    bool selectedTab() const { return selected_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor text = selected_ ? colour_ : muted();
        if (!isEnabled()) text = withOpacity(text, 0.45);
        painter.setPen(text);
        painter.drawText(QRectF(0, 0, width(), height() - 2), Qt::AlignCenter, this->text());
        if (selected_) painter.fillRect(QRectF(0, height() - 2, width(), 2), colour_);
    }

  private:
    QColor colour_;
    bool selected_ = false;
};

QWidget* dividerEffectsDock(QWidget* parent) {
    return hairline(lineColor(), parent);
}

QLabel* symbolLabel(const QString& symbol, const QColor& tint, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolTable::pixmap(symbol, tint, side, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(side, side);
    return label;
}

void showTab(const QString& tab) {
    WorkspaceTools::shared().setTab(tab);
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.libraries = true; });
}

} // namespace

// --- Shared pieces -------------------------------------------------------------------------------

void EffectsInspector::installInRackWindow() {
    DetachedRackView::leftColumnMaker() = [](Studio& studio) -> QWidget* {
        // The window's column is as high as the window: the dock fits it as it fits the pane, its
        // detail area scrolling and its process area whole at the bottom.
        auto* dock = new EffectsInspector(studio);
        dock->setFixedWidth(DetachedRackView::leftColumnWidth);
        return dock;
    };
}

QColor EffectsInspector::effectColor(const RackEffect& effect) {
    if (effect.kind == EffectKind::vst3) return WorkbenchPalette::plugins();
    if (effect.kind == EffectKind::audioUnit) return WorkbenchPalette::analysis();
    return WorkbenchPalette::edit();
}

QWidget* EffectsInspector::title(const QString& title, const QString& symbol, const QString& detail,
                                 QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(symbolLabel(symbol, accent(), 14, row), 0, Qt::AlignVCenter);
    QLabel* heading = dockLabel(title, 13, textColor(), QFont::Medium, row);
    heading->setAccessibleName(title);
    line->addWidget(heading, 0, Qt::AlignVCenter);
    line->addStretch(1);
    QLabel* small = dockLabel(detail, 7, muted(), QFont::Normal, row);
    QFont font = small->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    small->setFont(font);
    line->addWidget(small, 0, Qt::AlignVCenter);
    return row;
}

QWidget* EffectsInspector::previewNotice(QWidget* parent) {
    auto* band = new FilledBand(withOpacity(accent(), 0.07), parent);
    band->setRadius(5);
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(10, 10, 10, 10);
    QLabel* text = dockNote(
        QStringLiteral("Preview is temporary. Apply the rack to include it in exports and undo history."), 9,
        accent(), band);
    layout->addWidget(text);
    band->setAccessibleName(text->text());
    return band;
}

// --- The dock ----------------------------------------------------------------------------------

EffectsInspector::EffectsInspector(Studio& studio, QWidget* parent)
    : QWidget(parent), s_(studio), navigation_(new EffectsPanelNavigation(this)) {
    setAccessibleName(QStringLiteral("Effects"));
    setFont(systemFont(11));
    setStyleSheet(panelControlSheet());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Everything above the process area, which stays whole at the bottom whatever scrolls above it.
    auto* upper = new QWidget(this);
    auto* column = new QVBoxLayout(upper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    column->addWidget(fileRow());
    column->addWidget(switchRow());
    column->addWidget(dividerEffectsDock(this));

    chainScroll_ = new ChainListArea(this);
    chainScroll_->setFrameShape(QFrame::NoFrame);
    chainScroll_->setWidgetResizable(true);
    chainScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chainScroll_->setAccessibleName(QStringLiteral("Effect chain"));
    // Its rows are the stops: the list itself is none, empty or not.
    holdControlsOnly(chainScroll_);
    auto* chainBody = new QWidget;
    chainBody->setAutoFillBackground(false);
    chainColumn_ = new QVBoxLayout(chainBody);
    chainColumn_->setContentsMargins(6, 6, 6, 6);
    chainColumn_->setSpacing(2);
    emptyHint_ = dockLabel(QStringLiteral("Add effects from the lower panels."), textSize(TextStyle::caption),
                           muted(), QFont::Normal, chainBody);
    emptyHint_->setContentsMargins(12, 12, 12, 12);
    chainColumn_->addWidget(emptyHint_);
    chainColumn_->addStretch(1);
    chainScroll_->setWidget(chainBody);
    chainScroll_->viewport()->setAutoFillBackground(false);
    chainBody->setStyleSheet(QStringLiteral("background:transparent"));
    column->addWidget(chainScroll_);

    column->addWidget(libraryRow());
    column->addWidget(dividerEffectsDock(this));
    column->addWidget(detailTabs());

    auto* detailScroll = new DetailArea(this);
    detailScroll_ = detailScroll;
    detailScroll->setFrameShape(QFrame::NoFrame);
    detailScroll->setWidgetResizable(true);
    // A graphic wider than a narrow dock scrolls rather than being cut.
    detailScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detailScroll->setAccessibleName(QStringLiteral("Effect details"));
    detailScroll->setMinimumHeight(detailMinimum);
    auto* detailBody = new QWidget;
    detailColumn_ = new QVBoxLayout(detailBody);
    detailColumn_->setContentsMargins(10, 10, 10, 10);
    detailColumn_->setSpacing(12);
    analysis_ = analysisPage();
    hint_ = hintPage();
    fades_ = new FadesPage(s_, detailBody);
    edits_ = new EditsPage(s_, detailBody);
    for (QWidget* page : {analysis_, hint_, static_cast<QWidget*>(fades_), static_cast<QWidget*>(edits_)}) {
        detailColumn_->addWidget(page);
        page->hide();
    }
    detailColumn_->addStretch(1);
    detailScroll->setWidget(detailBody);
    detailScroll->viewport()->setAutoFillBackground(false);
    detailBody->setAutoFillBackground(false);
    column->addWidget(detailScroll, 1);
    scroll_ = new DockPaneScroll(*this, upper);
    outer->addWidget(scroll_, 1);

    processDivider_ = dividerEffectsDock(this);
    outer->addWidget(processDivider_);
    process_ = processArea();
    outer->addWidget(process_);

    // The change reactions: on a change only, never when the dock is first shown.
    connect(&s_, &Studio::expandedEffectChanged, this, [this] {
        navigation_->setTab(QString::fromLatin1(EffectsPanelNavigation::controls));
        s_.setInspectorTab(QStringLiteral("Effects"));
    });
    connect(&s_, &Studio::inspectorTabChanged, this,
            [this] { navigation_->setTab(QString::fromLatin1(EffectsPanelNavigation::controls)); });
    connect(navigation_, &EffectsPanelNavigation::tabChanged, this, &EffectsInspector::sync);
    for (auto signal : {&Studio::changed, &Studio::sessionsChanged, &Studio::currentChanged})
        connect(&s_, signal, this, &EffectsInspector::sync);
    sync();
}

EffectsInspector::~EffectsInspector() = default;

void EffectsInspector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

QWidget* EffectsInspector::header() {
    auto* band = new FilledBand(withOpacity(accent(), 0.12), this);
    auto* line = new QHBoxLayout(band);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(6);
    line->addWidget(symbolLabel(QStringLiteral("slider.horizontal.3"), WorkbenchPalette::plugins(), 14, band),
                    0, Qt::AlignVCenter);
    line->addWidget(dockLabel(QStringLiteral("FILE CHAIN"), 12, textColor(), QFont::Bold, band), 0,
                    Qt::AlignVCenter);
    line->addStretch(1);
    auto* hide =
        new StripToolButton({QStringLiteral("Hide right dock"), QStringLiteral("sidebar.right"), false},
                            WorkbenchPalette::plugins(), band);
    definition(hide, QStringLiteral("Hide the right dock. Restore it with the Right dock button in the top "
                                    "Workspace group; audio and effects stay active."));
    connect(hide, &QToolButton::clicked, this, &EffectsInspector::hideDock);
    line->addWidget(hide, 0, Qt::AlignVCenter);

    // The detach button sits in a holder that carries the second hover text.
    auto* holder = new QWidget(band);
    auto* holderLine = new QHBoxLayout(holder);
    holderLine->setContentsMargins(0, 0, 0, 0);
    detach_ = new QToolButton(holder);
    detach_->setProperty("symbol", QStringLiteral("rectangle.portrait.and.arrow.right"));
    detach_->setAccessibleName(QStringLiteral("Detach effects panel"));
    detach_->setCursor(Qt::PointingHandCursor);
    applyLook(detach_, std::make_shared<ExpanderButtonStyle>(true, QColor::fromRgbF(0.82f, 0.75f, 0.45f)));
    definition(detach_, QStringLiteral("Detach effects panel"));
    definition(holder, QStringLiteral("Open this tool in a larger, separate window."));
    connect(detach_, &QToolButton::clicked, this, &EffectsInspector::detach);
    holderLine->addWidget(detach_);
    line->addWidget(holder, 0, Qt::AlignVCenter);
    return band;
}

QWidget* EffectsInspector::fileRow() {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 7, 10, 7);
    fileName_ = dockLabel(QString(), 11, textColor(), QFont::DemiBold, row);
    fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileName_->setAccessibleName(QStringLiteral("Active file"));
    line->addWidget(fileName_, 1);
    count_ = new QLabel(row);
    count_->setFont(monospacedDigitFont(11));
    QPalette palette = count_->palette();
    palette.setColor(QPalette::WindowText, textColor());
    count_->setPalette(palette);
    count_->setAccessibleName(QStringLiteral("Effects in chain"));
    line->addWidget(count_);
    return row;
}

QWidget* EffectsInspector::switchRow() {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 0, 10, 8);
    bypass_ = new PanelCheckBox(QStringLiteral("Bypass all"), row);
    bypass_->setFont(systemFont(11));
    connect(bypass_, &QCheckBox::clicked, this, [this](bool on) { s_.setRackBypassed(on); });
    line->addWidget(bypass_);
    line->addStretch(1);
    live_ = new PanelCheckBox(QStringLiteral("Live"), row);
    live_->setFont(systemFont(11));
    connect(live_, &QCheckBox::clicked, this, [this](bool on) { s_.setLiveRackEnabled(on); });
    line->addWidget(live_);
    return row;
}

QWidget* EffectsInspector::libraryRow() {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(6);
    auto* presets = new QToolButton(row);
    presets->setText(QStringLiteral("Chain presets"));
    presets->setAccessibleName(presets->text());
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setCursor(Qt::PointingHandCursor);
    applyLook(presets, std::make_shared<FunctionButton>(WorkbenchPalette::plugins()));
    auto* menu = new QMenu(presets);
    for (const char* name :
         {"Clean voice", "Warm room", "Slapback", "Gentle master", "Multiband master", "Empty rack"}) {
        const QString text = QString::fromUtf8(name);
        menu->addAction(text, this, [this, text] { s_.preset(text); });
    }
    presets->setMenu(menu);
    line->addWidget(presets);
    line->addStretch(1);
    QPushButton* builtIn = functionButton(QStringLiteral("Built-in…"), WorkbenchPalette::edit(), false, row);
    definition(builtIn, QStringLiteral("Open the library of built-in effects for the active file’s chain."));
    connect(builtIn, &QPushButton::clicked, this, [this] {
        ToolWindows::shared().show(QStringLiteral("Built-in effects"), new BuiltInEffectsPanel(s_), 920, 210);
    });
    line->addWidget(builtIn);
    QPushButton* plugins =
        functionButton(QStringLiteral("Plug-ins…"), WorkbenchPalette::plugins(), false, row);
    definition(plugins, QStringLiteral("Open installed VST3 and LV2 effect browsers."));
    connect(plugins, &QPushButton::clicked, this, &EffectsInspector::openPlugins);
    line->addWidget(plugins);
    return row;
}

void EffectsInspector::openPlugins() {
    ToolWindows::shared().show(QStringLiteral("Plug-in effects"),
                               new PluginLibraryPanel(s_, s_.vstPlugins(), s_.rackPlugins()), 640, 560);
}

QWidget* EffectsInspector::detailTabs() {
    auto* band = new FilledBand(QColor(0, 0, 0, int(0.15 * 255)), this);
    describeTabList(band, QStringLiteral("Effect detail pages"));
    auto* line = new QHBoxLayout(band);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const std::pair<const char*, QColor> tabs[] = {
        {EffectsPanelNavigation::controls, WorkbenchPalette::edit()},
        {EffectsPanelNavigation::analysis, WorkbenchPalette::analysis()}};
    for (const auto& [title, colour] : tabs) {
        auto* tab = new DetailTabButton(QString::fromLatin1(title), colour, band);
        const QString name = QString::fromLatin1(title);
        connect(tab, &QAbstractButton::clicked, this, [this, name] { navigation_->setTab(name); });
        line->addWidget(tab, 1);
        tabs_.push_back(tab);
    }
    return band;
}

QWidget* EffectsInspector::processArea() {
    auto* band = new FilledBand(withOpacity(accent(), 0.045), this);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(7);

    auto* scopeRow = new QHBoxLayout;
    scope_ = dockLabel(QString(), 10, textColor(), QFont::DemiBold, band);
    scopeRow->addWidget(scope_);
    scopeRow->addStretch(1);
    tail_ = new PanelCheckBox(QStringLiteral("Tail"), band);
    tail_->setFont(textFont(TextStyle::caption));
    connect(tail_, &QCheckBox::clicked, this, [this](bool on) { s_.setRackTail(on); });
    scopeRow->addWidget(tail_);
    column->addLayout(scopeRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    preview_ = new QPushButton(QStringLiteral("Preview"), band);
    preview_->setProperty("symbol", QStringLiteral("play.circle"));
    applyLook(preview_, std::make_shared<StudioButton>(false));
    apply_ = new QPushButton(QStringLiteral("Apply to audio"), band);
    apply_->setProperty("symbol", QStringLiteral("checkmark.circle"));
    applyLook(apply_, std::make_shared<StudioButton>(true));
    for (QPushButton* button : {preview_, apply_}) {
        button->setAccessibleName(button->text());
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button, 1);
    }
    connect(preview_, &QPushButton::clicked, this, [this] { s_.renderRack(false); });
    connect(apply_, &QPushButton::clicked, this, [this] { s_.renderRack(true); });
    column->addLayout(actions);

    auto* files = new QHBoxLayout;
    files->setSpacing(6);
    QPushButton* save = functionButton(QStringLiteral("Save chain"), accent(), false, band);
    definition(save, QStringLiteral("Save the current chain, order and effect settings as a rack preset."));
    connect(save, &QPushButton::clicked, this, [this] { s_.saveRack(); });
    QPushButton* load = functionButton(QStringLiteral("Load chain"), accent(), false, band);
    definition(load, QStringLiteral("Replace the active file’s chain with a saved rack preset."));
    connect(load, &QPushButton::clicked, this, [this] { s_.loadRack(); });
    QPushButton* batch = functionButton(QStringLiteral("Batch…"), accent(), false, band);
    defined(batch, "Batch…");
    connect(batch, &QPushButton::clicked, this, [this] { s_.batchExport(); });
    files->addWidget(save);
    files->addWidget(load);
    files->addStretch(1);
    files->addWidget(batch);
    column->addLayout(files);
    column->addWidget(dockLabel(QStringLiteral("Apply commits audio and clears this file’s chain."), 9,
                                muted(), QFont::Normal, band));
    return band;
}

QWidget* EffectsInspector::analysisPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QPushButton* spectrum =
        functionButton(QStringLiteral("Open spectrum workspace"), WorkbenchPalette::analysis(), true, page);
    definition(spectrum, QStringLiteral("Show the Spectrum tools in the lower workspace."));
    connect(spectrum, &QPushButton::clicked, this, [] { showTab(QStringLiteral("Spectrum")); });
    QPushButton* loudness =
        functionButton(QStringLiteral("Loudness & gain"), WorkbenchPalette::analysis(), true, page);
    definition(loudness,
               QStringLiteral("Show loudness measurement and gain controls in the lower workspace."));
    connect(loudness, &QPushButton::clicked, this, [] { showTab(QStringLiteral("Loudness")); });
    column->addWidget(spectrum);
    column->addWidget(loudness);
    return page;
}

QWidget* EffectsInspector::hintPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(dockNote(QStringLiteral("Select an effect above to adjust its controls."),
                               textSize(TextStyle::caption), muted(), page));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    QPushButton* fades =
        functionButton(QStringLiteral("Fade & envelope"), WorkbenchPalette::edit(), true, page);
    definition(fades, QStringLiteral("Show fades and the gain-envelope editor in the right dock."));
    connect(fades, &QPushButton::clicked, this, [this] { s_.setInspectorTab(QStringLiteral("Fades")); });
    QPushButton* edits = functionButton(QStringLiteral("Gain & edits"), WorkbenchPalette::edit(), true, page);
    definition(edits, QStringLiteral("Show gain and destructive editing commands in the right dock."));
    connect(edits, &QPushButton::clicked, this, [this] { s_.setInspectorTab(QStringLiteral("Edit")); });
    row->addWidget(fades);
    row->addWidget(edits);
    column->addLayout(row);
    return page;
}

void EffectsInspector::hideDock() {
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.showRack = false; });
    if (s_.rackDetached()) s_.detachedRack().dock();
}

void EffectsInspector::detach() {
    s_.setInspectorTab(QStringLiteral("Effects"));
    s_.detachedRack().show();
}

QWidget* EffectsInspector::currentPage() const {
    for (QWidget* page : {analysis_, hint_, static_cast<QWidget*>(fades_), static_cast<QWidget*>(edits_),
                          static_cast<QWidget*>(selected_)})
        if (page && !page->isHidden()) return page;
    return nullptr;
}

void EffectsInspector::sync() {
    setEnabledIfChanged(this, !(s_.busy() || s_.compare()));
    setTextIfChanged(fileName_, boundedText(s_.active().name));
    setTextIfChanged(count_, EffectsDock::countText(s_.rack().size()));
    if (bypass_->isChecked() != s_.rackBypassed()) bypass_->setChecked(s_.rackBypassed());
    if (live_->isChecked() != s_.liveRackEnabled()) live_->setChecked(s_.liveRackEnabled());
    syncRows();
    for (QWidget* tab : tabs_) {
        auto* button = static_cast<DetailTabButton*>(tab);
        button->setSelectedTab(button->text() == navigation_->tab());
    }
    syncDetail();
    setTextIfChanged(scope_, EffectsDock::scopeText(s_.selection().has_value()));
    if (tail_->isChecked() != s_.rackTail()) tail_->setChecked(s_.rackTail());
    setEnabledIfChanged(tail_, !s_.selection().has_value());
    setEnabledIfChanged(preview_, !s_.rack().empty());
    setEnabledIfChanged(apply_, !s_.rack().empty() && !s_.rackBypassed());
}

void EffectsInspector::syncRows() {
    const std::vector<RackEffect>& rack = s_.rack();
    bool same = rack.size() == rows_.size();
    for (size_t i = 0; same && i < rack.size(); ++i)
        same = rows_[i]->id() == rack[i].id;
    if (!same) {
        // Keep the rows of slots still in the rack, in the rack's order; make the new ones.
        std::map<Uuid, EffectChainRow*> kept;
        for (EffectChainRow* row : rows_)
            kept[row->id()] = row;
        std::vector<EffectChainRow*> next;
        for (size_t i = 0; i < rack.size(); ++i) {
            auto found = kept.find(rack[i].id);
            if (found != kept.end()) {
                next.push_back(found->second);
                kept.erase(found);
            } else {
                next.push_back(new EffectChainRow(s_, *navigation_, rack[i], int(i), chainScroll_->widget()));
            }
        }
        // A row may be the sender of the change that removes it: it goes once control returns.
        for (auto& [id, row] : kept) {
            row->hide();
            chainColumn_->removeWidget(row);
            row->deleteLater();
        }
        for (EffectChainRow* row : next)
            chainColumn_->removeWidget(row);
        for (size_t i = 0; i < next.size(); ++i) {
            chainColumn_->insertWidget(int(i), next[i]);
            next[i]->show();
        }
        rows_ = std::move(next);
        // The chain's rows come right after the controls above the list, in the rack's order.
        QWidget* last = live_;
        for (EffectChainRow* row : rows_)
            last = tabAfter(last, row);
    }
    // In a holder of its own the list gets its full height; only an empty list may give up its
    // last three points. In the pane the pane decides (fitToPane).
    if (!paneFit_) {
        EffectsDock::ListHeight heights = EffectsDock::chainListHeight(int(rack.size()));
        if (!rack.empty()) heights.minimum = heights.maximum;
        static_cast<ChainListArea*>(chainScroll_)->setHeights(heights);
    }
    if (int(rack.size()) != rowCount_) {
        rowCount_ = int(rack.size());
        emit paneHeightsChanged();
    }
    setVisibleIfChanged(emptyHint_, rack.empty());
    for (size_t i = 0; i < rack.size(); ++i)
        rows_[i]->refresh(rack[i], int(i));
}

void EffectsInspector::syncDetail() {
    const EffectsDock::DetailPage page =
        EffectsDock::detailPage(navigation_->tab(), s_.inspectorTab(), s_.rack(), s_.expandedEffect());
    const RackEffect* slot = EffectsDock::expandedSlot(s_.rack(), s_.expandedEffect());
    bool revealed = false;
    // The selected effect's area is made per slot (and kind); other changes update it in place.
    if (page == EffectsDock::DetailPage::selected && slot &&
        (!selected_ || !(selected_->id() == slot->id) || selected_->kind() != slot->kind)) {
        if (selected_) {
            selected_->hide();
            selected_->deleteLater();
        }
        selected_ = new SelectedEffectControls(s_, slot->id, detailColumn_->parentWidget());
        detailColumn_->insertWidget(0, selected_);
        // Its controls come right after the detail area's tabs, above which they lie.
        if (!tabs_.empty()) tabAfter(tabs_.back(), selected_);
        revealed = true;
    } else if (page != EffectsDock::DetailPage::selected && selected_) {
        selected_->hide();
        selected_->deleteLater();
        selected_ = nullptr;
    }
    setVisibleIfChanged(analysis_, page == EffectsDock::DetailPage::analysis);
    setVisibleIfChanged(hint_, page == EffectsDock::DetailPage::hint);
    setVisibleIfChanged(fades_, page == EffectsDock::DetailPage::fades);
    setVisibleIfChanged(edits_, page == EffectsDock::DetailPage::edits);
    fades_->setActive(page == EffectsDock::DetailPage::fades);
    edits_->setActive(page == EffectsDock::DetailPage::edits);
    if (page == EffectsDock::DetailPage::fades) fades_->sync();
    if (page == EffectsDock::DetailPage::edits) {
        edits_->sync();
        setEnabledIfChanged(edits_, s_.canEdit());
    }
    if (selected_) selected_->sync();
    if (QWidget* shown = currentPage(); shown != shownPage_) {
        shownPage_ = shown;
        emit paneHeightsChanged();
    }
    if (revealed) emit effectSelected();
}

QWidget* EffectsInspector::detailBody() const {
    return detailScroll_->widget();
}

void EffectsInspector::fitInPane() {
    scroll_->setFitsPane(true);
}

int EffectsInspector::roomHeight() const {
    int below = 0;
    for (QWidget* part : {processDivider_, process_})
        below += part->hasHeightForWidth() ? part->heightForWidth(width()) : part->sizeHint().height();
    return scroll_->roomHeight() + below;
}

EffectsInspector::PaneHeights EffectsInspector::paneHeights(int width) const {
    PaneHeights heights;
    // The column has no margins or spacing: its parts' heights add up.
    QLayout* column = scroll_->widget()->layout();
    for (int index = 0; index < column->count(); ++index) {
        QLayoutItem* item = column->itemAt(index);
        if (item->isEmpty() || item->widget() == chainScroll_ || item->widget() == detailScroll_) continue;
        heights.rows += item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    const EffectsDock::ListHeight chain = EffectsDock::chainListHeight(int(s_.rack().size()));
    heights.chainLeast = chain.minimum;
    heights.chainFull = chain.maximum;
    heights.chainAll = s_.rack().empty()
                           ? chain.maximum
                           : std::max(chain.maximum, chainScroll_->widget()->sizeHint().height());
    QWidget* body = detailBody();
    heights.detailWidth = body->minimumSizeHint().width();
    const int bodyWidth = std::max(width, heights.detailWidth);
    heights.detailWhole =
        body->hasHeightForWidth() ? body->heightForWidth(bodyWidth) : body->sizeHint().height();
    const QWidget* page = currentPage();
    const bool controls = page && (page == selected_ || page == fades_ || page == edits_);
    // A page wider than the dock scrolls sideways: its bar takes height under it.
    const int sideways =
        heights.detailWidth > width ? detailScroll_->horizontalScrollBar()->sizeHint().height() : 0;
    heights.detailLeast = controls ? heights.detailWhole + sideways : detailMinimum;
    return heights;
}

void EffectsInspector::fitToPane(const PaneFit& fit) {
    if (paneFit_ == fit) return;
    paneFit_ = fit;
    static_cast<ChainListArea*>(chainScroll_)->setHeights({fit.chain, fit.chain});
    // The chain list scrolls its rows at whatever height it is given; the page is whole when the
    // pane scrolls it.
    chainScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const Qt::ScrollBarPolicy bars = fit.whole ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    detailScroll_->setVerticalScrollBarPolicy(bars);
    detailScroll_->setHorizontalScrollBarPolicy(bars);
    // Without bars of its own the area is as wide as its page; the pane scrolls sideways instead.
    detailScroll_->setMinimumWidth(fit.whole ? detailBody()->minimumSizeHint().width() : 0);
    static_cast<DetailArea*>(detailScroll_)->setLeast(fit.detail);
}

// --- Chain rows --------------------------------------------------------------------------------

EffectChainRow::EffectChainRow(Studio& studio, EffectsPanelNavigation& navigation, const RackEffect& effect,
                               int index, QWidget* parent)
    : QWidget(parent), s_(studio), navigation_(navigation), effect_(effect) {
    setFixedHeight(42);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 7, 0);
    line->setSpacing(7);
    line->addSpacing(3); // the colour bar is painted here
    number_ = new QLabel(this);
    QFont numberFont = systemFont(10);
    numberFont.setStyleHint(QFont::Monospace);
    numberFont.setFamily(QStringLiteral("monospace"));
    number_->setFont(numberFont);
    QPalette palette = number_->palette();
    palette.setColor(QPalette::WindowText, muted());
    number_->setPalette(palette);
    line->addWidget(number_);
    power_ = new SymbolButton(QStringLiteral("power"), muted(), 14, this);
    connect(power_, &QAbstractButton::clicked, this, &EffectChainRow::toggle);
    // A toggle: pressed while the effect is on (not bypassed).
    describeChoice(power_, [this] { return effect_.enabled; });
    line->addWidget(power_);
    name_ = new ChainNameButton(this);
    connect(name_, &QAbstractButton::clicked, this, &EffectChainRow::select);
    line->addWidget(name_, 1);
    edit_ = new QPushButton(this);
    edit_->setCursor(Qt::PointingHandCursor);
    connect(edit_, &QPushButton::clicked, this, &EffectChainRow::editOrOpen);
    line->addWidget(edit_);
    auto* moves = new QVBoxLayout;
    moves->setSpacing(4);
    moves->setContentsMargins(0, 0, 0, 0);
    // Plain buttons: the primary text colour, as the label of a plain button would be.
    up_ = new SymbolButton(QStringLiteral("chevron.up"), textColor(), 9, this);
    down_ = new SymbolButton(QStringLiteral("chevron.down"), textColor(), 9, this);
    up_->setAccessibleName(QStringLiteral("Move earlier"));
    down_->setAccessibleName(QStringLiteral("Move later"));
    definition(up_, QStringLiteral("Move earlier"));
    definition(down_, QStringLiteral("Move later"));
    connect(up_, &QAbstractButton::clicked, this, [this] { s_.moveEffect(effect_.id, -1); });
    connect(down_, &QAbstractButton::clicked, this, [this] { s_.moveEffect(effect_.id, 1); });
    moves->addWidget(up_, 0, Qt::AlignCenter);
    moves->addWidget(down_, 0, Qt::AlignCenter);
    line->addLayout(moves);
    remove_ = new SymbolButton(QStringLiteral("xmark"), textColor(), 10, this);
    connect(remove_, &QAbstractButton::clicked, this, &EffectChainRow::removeSlot);
    line->addWidget(remove_);
    effect_.values.clear();
    index_ = -2;
    refresh(effect, index);
}

void EffectChainRow::refresh(const RackEffect& effect, int index) {
    const bool expanded = s_.expandedEffect() && *s_.expandedEffect() == effect.id;
    const bool bypassed = s_.rackBypassed();
    const QColor colour = EffectsInspector::effectColor(effect);
    const QString name = EffectsDock::displayName(effect);
    if (index != index_) {
        index_ = index;
        number_->setText(EffectsDock::rowNumber(index));
        setAccessibleName(EffectsDock::rowNumber(index) + QLatin1Char(' ') + name);
    }
    const int count = int(s_.rack().size());
    setEnabledIfChanged(up_, index > 0);
    setEnabledIfChanged(down_, index + 1 < count);
    const bool nameChanged = EffectsDock::displayName(effect_) != name || effect_.kind != effect.kind;
    if (nameChanged || up_->accessibleName() == QLatin1String("Move earlier")) {
        // Read apart from their row, the arrows say whose place they change.
        up_->setAccessibleName(QStringLiteral("Move earlier: ") + name);
        down_->setAccessibleName(QStringLiteral("Move later: ") + name);
    }
    const bool switched = effect_.enabled != effect.enabled;
    if (nameChanged || switched || power_->accessibleName().isEmpty()) {
        const QString help = EffectsDock::powerHelp(effect);
        power_->setAccessibleName(help);
        definition(power_, help);
    }
    if (nameChanged || edit_->text().isEmpty()) {
        edit_->setText(EffectsDock::editLabel(effect));
        edit_->setAccessibleName(EffectsDock::editHelp(effect));
        applyLook(edit_, std::make_shared<FunctionButton>(colour));
        edit_->setFont(systemFont(10, QFont::Medium));
        definition(edit_, EffectsDock::editHelp(effect));
        remove_->setAccessibleName(EffectsDock::removeHelp(effect));
        definition(remove_, EffectsDock::removeHelp(effect));
    }
    power_->setTint(EffectsDock::powerOn(effect, bypassed) ? systemColor(SystemColor::green) : muted());
    // A plug-in that failed (crashed in its helper, did not answer) says so until it is turned on again.
    const bool failed = s_.rackPlugins().failed.count(effect.id) > 0;
    name_->present(name, EffectsDock::kindTag(effect),
                   failed ? QStringLiteral("Failed") : EffectsDock::statusWord(effect, bypassed), colour);
    effect_ = effect;
    if (switched) announceAccessibleState(power_);
    if (expanded != expanded_ || colour != colour_) {
        expanded_ = expanded;
        colour_ = colour;
        update();
    }
}

QAbstractButton* EffectChainRow::powerButton() const {
    return power_;
}
QAbstractButton* EffectChainRow::nameButton() const {
    return name_;
}
QAbstractButton* EffectChainRow::upButton() const {
    return up_;
}
QAbstractButton* EffectChainRow::downButton() const {
    return down_;
}
QAbstractButton* EffectChainRow::removeButton() const {
    return remove_;
}

QString EffectChainRow::numberText() const {
    return number_->text();
}
QString EffectChainRow::statusText() const {
    return name_->status();
}
QString EffectChainRow::tagText() const {
    return name_->tag();
}

void EffectChainRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = QRectF(rect());
    painter.fillRect(area, expanded_ ? withOpacity(colour_, 0.13) : QColor(255, 255, 255, int(0.025 * 255)));
    painter.fillRect(QRectF(0, 0, 3, height()), colour_);
    painter.setPen(QPen(expanded_ ? withOpacity(colour_, 0.45) : lineColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
}

void EffectChainRow::toggle() {
    // Setting the rack refreshes the preview and the live chain itself.
    if (const auto next = EffectsDock::toggledRack(s_.rack(), effect_.id)) s_.setRack(*next);
}

void EffectChainRow::select() {
    const Uuid id = effect_.id;
    s_.setExpandedEffect(id);
    s_.setInspectorTab(QStringLiteral("Effects"));
    navigation_.setTab(QString::fromLatin1(EffectsPanelNavigation::controls));
}

void EffectChainRow::editOrOpen() {
    const RackEffect effect = effect_;
    s_.setExpandedEffect(effect.id);
    navigation_.setTab(QString::fromLatin1(EffectsPanelNavigation::controls));
    s_.setInspectorTab(QStringLiteral("Effects"));
    if (effect.kind == EffectKind::audioUnit)
        s_.rackPlugins().open(effect, s_);
    else if (effect.kind == EffectKind::vst3)
        s_.openLiveVST(effect);
}

void EffectChainRow::removeSlot() {
    // Announced even when the slot has already gone: the unchanged rack is assigned again.
    s_.setRack(EffectsDock::removedRack(s_.rack(), effect_.id));
}

} // namespace tq

#include "moc_EffectsDock.cpp"
