#include "main/app/views/LibraryPane.hpp"

#include "main/WaveView/panels/MarkersPanel.hpp"
#include "main/WaveView/panels/PrecisionPanel.hpp"
#include "main/app/ButtonStyles.hpp"
#include "main/app/TonquillLogo.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/app/views/RecentItemsMenu.hpp"
#include "main/app/views/RootSizing.hpp"
#include "main/history/EditState.hpp"
#include "main/musical/views/MusicalToolsPanel.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/views/ShortcutReference.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/SidebarSizing.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AppearancePanel.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/DefinitionsToggle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelHeading.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/SidebarDivider.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tq {

namespace {

QLabel* paneLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return toolLabel(text, font, colour, parent);
}

QToolButton* plainSymbolButton(const QString& symbol, const QString& hover, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolTable::icon(symbol, textColor(), 15));
    button->setIconSize({15, 15});
    button->setAccessibleName(hover);
    button->setStyleSheet(
        QStringLiteral("QToolButton{border:none;background:transparent;padding:3px}"
                       "QToolButton:hover{background:rgba(255,255,255,14);border-radius:4px}"));
    definition(button, hover);
    return button;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

QProgressBar* busyIndicator(QWidget* parent, int width) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, 4);
    bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px}"
                                      "QProgressBar::chunk{background:%2;border-radius:2px}")
                           .arg(withOpacity(lineColor(), 0.6).name(QColor::HexArgb), accent().name()));
    return bar;
}

// The style of the bars of a list inside a panel: thin, on a clear track.
QString clearBars() {
    return QStringLiteral("QScrollBar:vertical{background:transparent;width:8px;margin:2px}"
                          "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:24px}"
                          "QScrollBar:horizontal{background:transparent;height:8px;margin:2px}"
                          "QScrollBar::handle:horizontal{background:%1;border-radius:3px;min-width:24px}"
                          "QScrollBar::add-line,QScrollBar::sub-line{height:0;width:0}"
                          "QScrollBar::add-page,QScrollBar::sub-page{background:transparent}")
        .arg(withOpacity(textColor(), 0.25).name(QColor::HexArgb));
}

// One history row: the number ("%02d", muted) and the step's label, wrapped, 10 apart, inset by 6
// at the sides; 7 between rows and at the list's top and bottom; the current state (the last row)
// in the accent colour. A label's height is measured once per width: a change of rows lays the
// list out again, and that must not measure every row.
class HistoryRowDelegate : public QStyledItemDelegate {
  public:
    static constexpr int inset = 6, gap = 10, spacing = 7;

    explicit HistoryRowDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {
        font_ = systemFont(10);
        numberWidth_ = QFontMetrics(font_).horizontalAdvance(QStringLiteral("000"));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = view_->viewport()->width();
        if (width != measuredWidth_) {
            heights_.clear();
            measuredWidth_ = width;
        }
        const QString label = index.data().toString();
        auto found = heights_.constFind(label);
        if (found == heights_.constEnd())
            found = heights_.insert(
                label, QFontMetrics(font_)
                           .boundingRect(QRect(0, 0, labelWidth(width), 1 << 20), Qt::TextWordWrap, label)
                           .height());
        const bool last = index.row() == index.model()->rowCount() - 1;
        return {width, spacing + std::max(*found, QFontMetrics(font_).height()) + (last ? spacing : 0)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setFont(font_);
        const QRect area = option.rect.adjusted(inset, spacing, -inset, 0);
        painter->setPen(muted());
        painter->drawText(QRect(area.left(), area.top(), numberWidth_, area.height()),
                          Qt::AlignLeft | Qt::AlignTop, QString::asprintf("%02d", index.row() + 1));
        const bool current = index.row() == index.model()->rowCount() - 1;
        painter->setPen(current ? accent() : systemColor(SystemColor::gray));
        const int left = area.left() + numberWidth_ + gap;
        painter->drawText(QRect(left, area.top(), labelWidth(option.rect.width()), area.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
        painter->restore();
    }

  private:
    int labelWidth(int rowWidth) const { return std::max(1, rowWidth - 2 * inset - numberWidth_ - gap); }

    QListView* view_;
    QFont font_;
    int numberWidth_ = 0;
    mutable int measuredWidth_ = -1;
    mutable QHash<QString, int> heights_;
};

} // namespace

// --- History rows ----------------------------------------------------------------------------

void HistoryRows::setOpen(bool open) {
    if (open == open_) return;
    beginResetModel();
    open_ = open;
    steps_.clear();
    endResetModel();
}

HistoryRows::Step HistoryRows::stepOf(const EditState& state) {
    std::size_t identity = qHash(static_cast<const void*>(state.parameters.get()));
    for (const auto& channel : state.clip.channels)
        identity = qHashMulti(identity, static_cast<const void*>(channel.get()));
    return {state.label, identity};
}

void HistoryRows::follow(const std::vector<EditState>& history, bool trimmed) {
    setOpen(true);
    if (trimmed != trimmed_) {
        trimmed_ = trimmed;
        emit dataChanged(index(0), index(0));
    }
    std::vector<Step> next;
    next.reserve(history.size());
    for (const EditState& state : history)
        next.push_back(stepOf(state));
    // Steps dropped at the oldest end (the history's bounds): where the new first step stands.
    std::size_t dropped = 0;
    if (!next.empty())
        while (dropped < steps_.size() && !(steps_[dropped] == next.front()))
            ++dropped;
    else
        dropped = steps_.size();
    std::size_t kept = 0;
    while (dropped + kept < steps_.size() && kept < next.size() && steps_[dropped + kept] == next[kept])
        ++kept;
    const int previousLast = rowCount() - 1;
    // Row 0 is "Opened original": step i is row i + 1.
    if (dropped + kept < steps_.size()) {
        beginRemoveRows({}, int(dropped + kept) + 1, int(steps_.size()));
        steps_.resize(dropped + kept);
        endRemoveRows();
    }
    if (dropped > 0) {
        beginRemoveRows({}, 1, int(dropped));
        steps_.erase(steps_.begin(), steps_.begin() + std::ptrdiff_t(dropped));
        endRemoveRows();
    }
    if (kept < next.size()) {
        beginInsertRows({}, int(kept) + 1, int(next.size()));
        steps_.insert(steps_.end(), next.begin() + std::ptrdiff_t(kept), next.end());
        endInsertRows();
    }
    lastChanged(previousLast);
}

void HistoryRows::lastChanged(int previousLast) {
    const int last = rowCount() - 1;
    if (last == previousLast) return;
    if (previousLast >= 0 && previousLast < last) emit dataChanged(index(previousLast), index(previousLast));
    if (last >= 0) emit dataChanged(index(last), index(last));
}

int HistoryRows::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !open_) return 0;
    return int(steps_.size()) + 1;
}

QVariant HistoryRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QString first =
        trimmed_ ? QStringLiteral("Earlier steps removed") : QStringLiteral("Opened original");
    const QString label = index.row() == 0 ? first : steps_[std::size_t(index.row() - 1)].label;
    if (role == Qt::DisplayRole) return label;
    return {};
}

QScrollArea* clearScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget fills the content's background; the panel surface shows through instead.
    content->setAutoFillBackground(false);
    // Only the scroll bars carry a style sheet: one on the area would restyle every widget inside
    // it (and re-polish the whole subtree whenever one is added). The area paints nothing itself
    // (no frame, its viewport unfilled).
    const QString bars = clearBars();
    scroll->verticalScrollBar()->setStyleSheet(bars);
    scroll->horizontalScrollBar()->setStyleSheet(bars);
    holdControlsOnly(scroll);
    return scroll;
}

// --- Sidebar tools ---------------------------------------------------------------------------

QColor SidebarTools::colourOf(const QString& title) {
    static const QStringList analysis{"Analyse", "Meters", "Spatial"};
    static const QStringList files{"Metadata", "Colours", "Keys", "Dock", "Undock"};
    if (analysis.contains(title)) return WorkbenchPalette::analysis();
    if (files.contains(title)) return WorkbenchPalette::files();
    return WorkbenchPalette::edit();
}

SidebarTools::SidebarTools(Studio& studio, WorkspacePreferences& preferences, WorkspaceTools& tools,
                           QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column_ = column;
    column->setContentsMargins(6, 8, 6, 8);
    column->setSpacing(7);

    struct Tool {
        const char* title;
        const char* symbol;
        std::function<void()> action; // none: the tool is not part of this program yet
    };
    auto makeGrid = [&](const std::vector<Tool>& list) {
        auto* grid = new QWidget(this);
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(5);
        layout->setVerticalSpacing(5);
        for (size_t i = 0; i < list.size(); ++i) {
            const QString title = QString::fromUtf8(list[i].title);
            auto* button = new QPushButton(title, grid);
            button->setProperty("symbol", QString::fromUtf8(list[i].symbol));
            applyLook(button, std::make_shared<FunctionButton>(colourOf(title)));
            button->setFont(systemFont(10));
            button->setMinimumWidth(10);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setAccessibleName(title);
            button->setToolTip(title);
            definition(button, QString::fromStdString(DefinitionText::lookup(title.toStdString())));
            if (list[i].action)
                connect(button, &QPushButton::clicked, this, list[i].action);
            else
                button->setEnabled(false);
            layout->addWidget(button, int(i / 2), int(i % 2));
            buttons_.push_back(button);
            titles_.push_back(title);
        }
        layout->setColumnStretch(0, 1);
        layout->setColumnStretch(1, 1);
        grids_.push_back(layout);
        return grid;
    };

    auto showKeys = [] {
        ToolWindows::shared().show(QStringLiteral("Keyboard shortcuts"),
                                   new ShortcutReference(ShortcutReference::editingShortcuts(), false), 700,
                                   650);
    };
    first_ = makeGrid({
        {"Normalise", "waveform", [&studio] { studio.showNormalisation(); }},
        {"Repair", "waveform.path", [&studio] { studio.showRepairMaster(); }},
        {"Tempo", "metronome", [&studio] { studio.showMusicalTools(); }},
        {"Loops", "repeat", [&studio] { studio.showLoopBuilder(); }},
        {"Fade", "line.diagonal", [&studio] { studio.setInspectorTab(QStringLiteral("Fades")); }},
        {"Gain", "slider.horizontal.3", [&studio] { studio.setInspectorTab(QStringLiteral("Edit")); }},
        {"Markers", "flag",
         [&studio] {
             EmbeddedToolState::shared().present(
                 QStringLiteral("Markers & Notes"), [&studio] { return new MarkersPanel(studio); }, 720, 620);
         }},
        {"Precision", "scope",
         [&studio] {
             EmbeddedToolState::shared().present(
                 QStringLiteral("Precision editing"), [&studio] { return new PrecisionPanel(studio); }, 610,
                 480);
         }},
        {"Analyse", "chart.bar.xaxis", [&studio] { studio.showWaveAnalysis(); }},
        {"Spatial", "circle.hexagongrid", [&studio] { studio.showSpatialTools(); }},
    });
    column->addWidget(first_);
    column->addSpacing(3);
    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, lineColor());
    rule->setPalette(rulePalette);
    column->addWidget(rule);
    column->addSpacing(3);
    column->addWidget(makeGrid({
        {"Metadata", "tag", [] { ToolWindows::shared().metadataWindow(); }},
        {"Colours", "paintpalette",
         [&studio] {
             EmbeddedToolState::shared().present(
                 QString::fromLatin1(AppearancePanel::toolTitle),
                 [&studio] { return new AppearancePanel(studio); }, 490, 340);
         }},
        {"Lab", "waveform.path", [&studio] { studio.showLaboratory(); }},
        {"Meters", "chart.bar",
         [&tools, &preferences] {
             tools.setTab(QStringLiteral("Spectrum"));
             if (!preferences.value().libraries)
                 preferences.update([](WorkspaceLayout& l) { l.libraries = true; });
         }},
        {"Keys", "keyboard", showKeys},
        {studio.rackDetached() ? "Dock" : "Undock", "rectangle.portrait.and.arrow.right",
         [&studio] {
             if (studio.rackDetached()) {
                 studio.detachedRack().dock();
                 return;
             }
             studio.setInspectorTab(QStringLiteral("Effects"));
             studio.detachedRack().show();
         }},
    }));
    // The dock button's title follows the floating rack.
    QPushButton* undock = buttons_.back();
    connect(&studio, &Studio::rackDetachedChanged, undock, [this, undock, &studio] {
        const QString title = studio.rackDetached() ? QStringLiteral("Dock") : QStringLiteral("Undock");
        titles_.back() = title;
        undock->setText(compact_ ? QString() : title);
        undock->setToolTip(title);
        undock->setAccessibleName(title);
        definition(undock, QString::fromStdString(DefinitionText::lookup(title.toStdString())));
    });
    column->addWidget(new DefinitionsToggle(this));
    column->addStretch();

    auto enableFirst = [this, &studio] { first_->setEnabled(studio.hasFile()); };
    connect(&studio, &Studio::sessionsChanged, this, enableFirst);
    connect(&studio, &Studio::currentChanged, this, enableFirst);
    enableFirst();
    fullHeight_ = sizeHint().height();
}

QPushButton* SidebarTools::button(const QString& title) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (titles_[i] == title) return buttons_[i];
    return nullptr;
}

void SidebarTools::fitTo(QSize size) {
    const bool compact = size.height() < fullHeight_;
    int columns = 2;
    if (compact) {
        // Symbol buttons of at least 22 wide, 4 apart, within the side margins.
        const int room = size.width() - 12;
        columns = std::clamp((room + 4) / (22 + 4), 2, 10);
    }
    if (compact == compact_ && columns == columns_) return;
    compact_ = compact;
    columns_ = columns;
    arrange();
}

void SidebarTools::arrange() {
    // Tighter margins and gaps when short; the rows keep their 5 apart.
    column_->setContentsMargins(6, compact_ ? 4 : 8, 6, compact_ ? 4 : 8);
    column_->setSpacing(compact_ ? 4 : 7);
    size_t index = 0;
    for (QGridLayout* grid : grids_) {
        std::vector<QPushButton*> own;
        for (int i = grid->count() - 1; i >= 0; --i)
            if (auto* button = qobject_cast<QPushButton*>(grid->itemAt(i)->widget())) own.push_back(button);
        for (QPushButton* button : own)
            grid->removeWidget(button);
        std::reverse(own.begin(), own.end());
        for (int c = 0; c < 10; ++c)
            grid->setColumnStretch(c, c < columns_ ? 1 : 0);
        grid->setHorizontalSpacing(compact_ ? 4 : 5);
        for (size_t i = 0; i < own.size(); ++i, ++index) {
            own[i]->setText(compact_ ? QString() : titles_[index]);
            grid->addWidget(own[i], int(i) / columns_, int(i) % columns_);
        }
    }
    updateGeometry();
}

// --- Empty workspace -------------------------------------------------------------------------

EmptyWorkspace::EmptyWorkspace(Studio& studio, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(18);
    column->addStretch();
    auto centred = [column](QWidget* w) { column->addWidget(w, 0, Qt::AlignHCenter); };
    centred(new TonquillLogo(100, this));
    centred(paneLabel(QStringLiteral("No audio files open"), textFont(TextStyle::title2), textColor(), this));
    centred(paneLabel(
        QStringLiteral("Open several files together, or drag them here. Each file gets its own tab."),
        textFont(TextStyle::body), muted(), this));
    auto* open = new QPushButton(QStringLiteral("Open audio files…"), this);
    applyLook(open, std::make_shared<StudioButton>(false));
    definition(open, QStringLiteral("Import one or more audio files as separate document tabs."));
    open->setAccessibleName(open->text());
    connect(open, &QPushButton::clicked, this, [&studio] { studio.open(); });
    centred(open);
    centred(paneLabel(
        QStringLiteral("Use Ctrl-click or Shift-click to select multiple files in the Open dialog."),
        textFont(TextStyle::caption), muted(), this));
    progress_ = busyIndicator(this, 160);
    centred(progress_);
    status_ = paneLabel(studio.status(), textFont(TextStyle::caption), muted(), this);
    status_->setTextFormat(Qt::PlainText);
    centred(status_);
    column->addStretch();
    auto follow = [this, &studio] {
        progress_->setVisible(studio.busy());
        status_->setText(studio.status());
    };
    connect(&studio, &Studio::busyChanged, this, follow);
    connect(&studio, &Studio::statusChanged, this, follow);
    follow();
}

// --- Library pane ----------------------------------------------------------------------------

QString LibraryPane::durationText(double seconds) {
    return RootSizing::timeString(seconds);
}

LibraryPane::LibraryPane(Studio& studio, WorkspacePreferences& preferences, WorkspaceTools& tools,
                         QWidget* parent)
    : QWidget(parent), studio_(studio), preferences_(preferences) {
    content_ = new QWidget;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The three panels scroll each in itself; the pane never gets lower than their least heights
    // (the main row keeps that much), so it needs no scroll area around them.
    // The content is placed by hand (sizePanels), so its height never feeds back into the pane's.
    content_->setParent(this);
    setMinimumHeight(int(contentMinimum));

    // Files.
    auto* filesBody = new QWidget;
    auto* filesColumn = new QVBoxLayout(filesBody);
    filesColumn->setContentsMargins(0, 0, 0, 0);
    filesColumn->setSpacing(0);
    filesColumn->addWidget(
        new PanelHeading(QStringLiteral("FILES"), QStringLiteral("folder"), WorkbenchPalette::files()));
    auto* controls = new QHBoxLayout;
    // Tight, so the full "Recent files & projects" fits the narrowest sidebar.
    controls->setContentsMargins(4, 6, 4, 6);
    controls->setSpacing(0);
    QToolButton* browse = plainSymbolButton(QStringLiteral("folder.badge.gearshape"),
                                            QStringLiteral("Browse computer"), filesBody);
    connect(browse, &QToolButton::clicked, this, [&studio] { studio.showComputerBrowser(); });
    controls->addWidget(browse);
    controls->addWidget(new RecentItemsMenu(studio, filesBody), 1);
    QToolButton* add = plainSymbolButton(QStringLiteral("plus"), QStringLiteral("Open audio"), filesBody);
    connect(add, &QToolButton::clicked, this, [&studio] { studio.open(); });
    controls->addWidget(add);
    filesColumn->addLayout(controls);
    files_ = new QWidget;
    auto* fileRows = new QVBoxLayout(files_);
    fileRows->setContentsMargins(0, 0, 0, 0);
    fileRows->setSpacing(2);
    filesColumn->addWidget(clearScrollArea(files_), 1);

    // Tools.
    auto* toolsBody = new QWidget;
    auto* toolsColumn = new QVBoxLayout(toolsBody);
    toolsColumn->setContentsMargins(0, 0, 0, 0);
    toolsColumn->setSpacing(0);
    toolsColumn->addWidget(new PanelHeading(QStringLiteral("EDIT / PROCESS"), QStringLiteral("scissors"),
                                            WorkbenchPalette::edit()));
    auto* sidebarTools = new SidebarTools(studio, preferences, tools);
    QScrollArea* toolsScroll = clearScrollArea(sidebarTools);
    toolsColumn->addWidget(toolsScroll, 1);
    // The grid follows the room its view gets.
    toolsScroll->viewport()->installEventFilter(this);
    toolsViewport_ = toolsScroll->viewport();
    sidebarTools_ = sidebarTools;

    // History.
    auto* historyBody = new QWidget;
    auto* historyColumn = new QVBoxLayout(historyBody);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(0);
    historyColumn->addWidget(new PanelHeading(
        QStringLiteral("HISTORY"), QStringLiteral("clock.arrow.circlepath"), WorkbenchPalette::analysis()));
    history_ = new QListView(historyBody);
    history_->setFrameShape(QFrame::NoFrame);
    history_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    history_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    history_->setResizeMode(QListView::Adjust);
    history_->setSelectionMode(QAbstractItemView::NoSelection);
    history_->setFocusPolicy(Qt::NoFocus); // display only
    history_->viewport()->setAutoFillBackground(false);
    history_->setAutoFillBackground(false);
    history_->verticalScrollBar()->setStyleSheet(clearBars());
    history_->setAccessibleName(QStringLiteral("History"));
    history_->setItemDelegate(new HistoryRowDelegate(history_));
    noDocument_ = new HistoryRows(this);
    history_->setModel(noDocument_);
    historyColumn->addWidget(history_, 1);

    panels_ = {workbenchPanel(filesBody, WorkbenchPalette::files()),
               workbenchPanel(toolsBody, WorkbenchPalette::edit()),
               workbenchPanel(historyBody, WorkbenchPalette::analysis())};
    dividers_ = {new SidebarDivider(0, nullptr, &preferences), new SidebarDivider(1, nullptr, &preferences)};
    stack->addWidget(panels_[0]);
    stack->addWidget(dividers_[0]);
    stack->addWidget(panels_[1]);
    stack->addWidget(dividers_[1]);
    stack->addWidget(panels_[2]);

    connect(&preferences, &WorkspacePreferences::valueChanged, this, &LibraryPane::sizePanels);
    for (auto signal : {&Studio::sessionsChanged, &Studio::currentChanged, &Studio::revisionChanged}) {
        connect(&studio, signal, this, &LibraryPane::rebuildFiles);
        connect(&studio, signal, this, &LibraryPane::followHistory);
    }
    rebuildFiles();
    followHistory();
}

std::vector<double> LibraryPane::panelHeights() const {
    const double content = std::max(double(height()), contentMinimum);
    return SidebarSizing::fit(content - 2 * SidebarDivider::stripHeight, preferences_.value().sidebarHeights);
}

void LibraryPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizePanels();
}

bool LibraryPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toolsViewport_ && event->type() == QEvent::Resize)
        sidebarTools_->fitTo(toolsViewport_->size());
    return QWidget::eventFilter(watched, event);
}

void LibraryPane::sizePanels() {
    const std::vector<double> heights = panelHeights();
    double total = 2 * SidebarDivider::stripHeight;
    for (size_t i = 0; i < 3; ++i) {
        panels_[i]->setFixedHeight(int(std::lround(heights[i])));
        total += std::lround(heights[i]);
    }
    for (SidebarDivider* divider : dividers_)
        divider->setSizes(heights);
    content_->setGeometry(0, 0, width(), int(total));
}

void LibraryPane::rebuildFiles() {
    clearLayout(files_->layout());
    const auto& sessions = studio_.sessions();
    for (size_t i = 0; i < sessions.size(); ++i) {
        const Session& session = sessions[i];
        const bool active = int(i) == studio_.current();
        auto* row = new QPushButton(files_);
        row->setFlat(true);
        // A bounded part of the name: its layout is measured and drawn at every change.
        const QString shownName = boundedText(session.name);
        row->setAccessibleName(shownName);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(
            QStringLiteral("QPushButton{border:none;border-radius:4px;background:%1;text-align:left}"
                           "QPushButton:hover{background:%2}")
                .arg(active ? withOpacity(WorkbenchPalette::files(), 0.16).name(QColor::HexArgb)
                            : QStringLiteral("transparent"),
                     withOpacity(WorkbenchPalette::files(), active ? 0.22 : 0.08).name(QColor::HexArgb)));
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(7, 7, 7, 7);
        lines->setSpacing(3);
        QLabel* name = paneLabel(shownName, systemFont(10, QFont::DemiBold), textColor(), row);
        name->setTextFormat(Qt::PlainText);
        name->setMinimumWidth(1);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(9);
        QLabel* length = paneLabel(durationText(session.clip.duration()), mono, muted(), row);
        length->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(name);
        lines->addWidget(length);
        row->setFixedHeight(lines->sizeHint().height());
        definition(row, shownName);
        const int index = int(i);
        connect(row, &QPushButton::clicked, this, [this, index] { studio_.choose(index, true); });
        files_->layout()->addWidget(row);
    }
    static_cast<QVBoxLayout*>(files_->layout())->addStretch();
}

void LibraryPane::followHistory() {
    // The models of documents that closed go.
    const auto& sessions = studio_.sessions();
    for (auto entry = historyRows_.begin(); entry != historyRows_.end();) {
        const bool open = std::any_of(sessions.begin(), sessions.end(),
                                      [&](const Session& session) { return session.id == entry->first; });
        if (open) {
            ++entry;
            continue;
        }
        if (history_->model() == entry->second) history_->setModel(noDocument_);
        entry->second->deleteLater();
        entry = historyRows_.erase(entry);
    }
    HistoryRows* shown = noDocument_;
    bool moved = false;
    if (studio_.hasFile()) {
        const Session& document = studio_.active();
        HistoryRows*& rows = historyRows_[document.id];
        if (!rows) rows = new HistoryRows(this);
        const int before = rows->rowCount();
        rows->follow(document.history, document.historyTrimmed);
        moved = rows->rowCount() != before;
        shown = rows;
    }
    if (history_->model() != shown) {
        history_->setModel(shown);
        moved = true;
    }
    // The current state, the last row, stays in sight.
    if (moved && shown->rowCount() > 0) history_->scrollTo(shown->index(shown->rowCount() - 1));
}

} // namespace tq

#include "moc_LibraryPane.cpp"
