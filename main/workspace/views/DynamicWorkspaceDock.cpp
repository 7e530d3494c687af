#include "main/workspace/views/DynamicWorkspaceDock.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FocusRing.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelHeading.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/TabDrag.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

namespace {

constexpr int stripHeight = 30;

// A tool tab: a strip button that starts a tab drag and takes drops of its own strip's drags.
class DockTab : public StripToolButton {
  public:
    DockTab(const QString& tab, DynamicWorkspaceDock& dock, WorkspacePreferences& preferences,
            QWidget* parent)
        : StripToolButton(
              CommandGlyph{DynamicWorkspaceDock::look(tab).title, DynamicWorkspaceDock::symbol(tab), true},
              DynamicWorkspaceDock::look(tab).color, parent),
          tab_(tab), dock_(dock), preferences_(preferences) {
        setAcceptDrops(true);
        // Named as drawn (the glyph's title, which StripToolButton gives); the tab's key is its object name.
        setObjectName(tab);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
        StripToolButton::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if ((event->buttons() & Qt::LeftButton) && pressAt_ &&
            (event->position().toPoint() - *pressAt_).manhattanLength() >=
                QApplication::startDragDistance()) {
            pressAt_.reset();
            setDown(false);
            TabDrag::dragToolTab(this, dock_.dragState(), tab_);
            return;
        }
        StripToolButton::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        pressAt_.reset();
        StripToolButton::mouseReleaseEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent* event) override { enterTabDrop(target(), event); }
    void dragMoveEvent(QDragMoveEvent* event) override { moveOverTabDrop(target(), event); }
    void dropEvent(QDropEvent* event) override { dropTab(target(), event); }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.setToolTipsVisible(true);
        QAction* left = menu.addAction(QStringLiteral("Move left"));
        left->setToolTip(QStringLiteral("Move this workspace tab one position to the left."));
        QAction* right = menu.addAction(QStringLiteral("Move right"));
        right->setToolTip(QStringLiteral("Move this workspace tab one position to the right."));
        const QString tab = tab_;
        DynamicWorkspaceDock& dock = dock_;
        QAction* chosen = menu.exec(event->globalPos());
        // The menu's choice may rebuild nothing here: the dock moves the existing buttons.
        if (chosen == left) dock.moveLeft(tab);
        if (chosen == right) dock.moveRight(tab);
    }

  private:
    ToolTabDrop target() { return ToolTabDrop{tab_, dock_.dragState(), preferences_}; }

    QString tab_;
    DynamicWorkspaceDock& dock_;
    WorkspacePreferences& preferences_;
    std::optional<QPoint> pressAt_;
};

// The view of a tab whose tool is not part of this build: its titled panel, empty.
QWidget* emptyTab(const QString& tab) {
    const DynamicWorkspaceDock::TabLook look = DynamicWorkspaceDock::look(tab);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PanelHeading(look.title, look.symbol, look.color));
    layout->addStretch(1);
    return workbenchPanel(column, look.color);
}

} // namespace

DynamicWorkspaceDock::TabLook DynamicWorkspaceDock::look(const QString& tab) {
    static const std::map<QString, std::pair<const char*, const char*>> table{
        {"Direct", {"Direct", "dial.low"}},
        {"Effects", {"Rack effects", "slider.horizontal.3"}},
        {"Spectrum", {"Spectrum", "waveform.path"}},
        {"Metadata", {"Metadata", "tag"}},
        {"Loudness", {"Loudness", "slider.horizontal.3"}},
        {"Edit", {"Edit", "scissors"}},
        {"Repair", {"Repair", "bandage"}},
        {"Timing", {"Timing", "metronome"}},
        {"Spatial", {"Spatial", "circle.hexagongrid"}},
        {"Files", {"Files", "folder"}},
        {"Commands", {"Commands", "square.grid.2x2"}},
        {"Stereo", {"Stereo", "scope"}},
    };
    TabLook look{tab, QStringLiteral("square.grid.2x2"), WorkbenchPalette::analysis()};
    if (auto found = table.find(tab); found != table.end()) {
        look.title = QString::fromUtf8(found->second.first);
        look.symbol = QString::fromUtf8(found->second.second);
    }
    if (tab == QLatin1String("Direct")) look.color = WorkbenchPalette::edit();
    if (tab == QLatin1String("Metadata")) look.color = WorkbenchPalette::files();
    return look;
}

std::map<QString, DynamicWorkspaceDock::TabView>& DynamicWorkspaceDock::tabViews() {
    static std::map<QString, TabView> views;
    return views;
}

DynamicWorkspaceDock::DynamicWorkspaceDock(Studio& studio, QWidget* parent, WorkspaceTools* tools,
                                           WorkspacePreferences* layout, EmbeddedToolState* embedded)
    : QWidget(parent), studio_(studio), tools_(tools ? tools : &WorkspaceTools::shared()),
      layout_(layout ? layout : &WorkspacePreferences::shared()),
      embedded_(embedded ? embedded : &EmbeddedToolState::shared()), dragState_(new TabDragState(this)) {
    setAccessibleName(QStringLiteral("Workspace dock"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(stripHeight);
    scroll->setWidgetResizable(false);
    // The strip shows whatever the dock stands on.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    stripRow_ = new QWidget;
    stripRow_->setAutoFillBackground(false);
    strip_ = new QHBoxLayout(stripRow_);
    strip_->setContentsMargins(0, 1, 0, 1);
    strip_->setSpacing(5);
    strip_->setSizeConstraint(QLayout::SetFixedSize);
    scroll->setWidget(stripRow_);
    describeTabList(stripRow_, QStringLiteral("Workspace dock tabs"));
    holdControlsOnly(scroll);
    column->addWidget(scroll);

    auto* area = new QWidget(this);
    contentLayout_ = new QVBoxLayout(area);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(area, 1);

    connect(layout_, &WorkspacePreferences::valueChanged, this, [this] {
        syncTabs();
        syncSelection();
    });
    connect(tools_, &WorkspaceTools::tabChanged, this, [this] {
        syncSelection();
        syncContent();
        if (!choosingTab_) focusOpenedPage();
    });
    connect(embedded_, &EmbeddedToolState::itemsChanged, this, &DynamicWorkspaceDock::syncContent);
    EmbeddedToolPanel::installDockedTools(embedded_);
    syncTabs();
    syncSelection();
    syncContent();
}

StripToolButton* DynamicWorkspaceDock::makeTab(const QString& tab) {
    auto* button = new DockTab(tab, *this, *layout_, stripRow_);
    describeTab(button, [button] { return button->selected(); });
    button->setFont(systemFont(10, QFont::DemiBold));
    definition(button, QStringLiteral("Drag left or right to reorder · ") + tab);
    button->setToolTip(QStringLiteral("Drag left or right to reorder · ") + tab);
    connect(button, &QToolButton::clicked, this, [this, tab] {
        // A tab chosen on the strip leaves the focus where it is (on the strip, for the keyboard).
        choosingTab_ = true;
        tools_->setTab(tab);
        choosingTab_ = false;
    });
    return button;
}

void DynamicWorkspaceDock::focusOpenedPage() {
    // A page opened by a command (a menu item, a shortcut, the palette) takes the keyboard focus
    // from the window it works in, once the command has shown the dock too.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window() || (shown_ && shown_->isAncestorOf(focus))) return;
    const QPointer<QWidget> origin = focus;
    QTimer::singleShot(0, this, [this, origin] {
        if (!origin || QApplication::focusWidget() != origin || !shown_ || !shown_->isVisible()) return;
        auto* panel = qobject_cast<EmbeddedToolPanel*>(shown_);
        QWidget* scope = panel && panel->body() ? panel->body() : shown_.data();
        if (!focusFirstControl(scope) && panel) focusFirstControl(panel);
        if (panel) {
            for (auto& [name, entry] : panels_)
                if (entry.panel == panel && !entry.origin) entry.origin = origin;
        } else {
            pageOrigin_ = origin;
        }
    });
}

void DynamicWorkspaceDock::syncTabs() {
    std::vector<QString> wanted;
    for (const std::string& tab : layout_->value().visibleTabs())
        wanted.push_back(QString::fromStdString(tab));
    if (wanted == order_) return;
    for (auto it = buttons_.begin(); it != buttons_.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            strip_->removeWidget(it->second);
            it->second->hide();
            // Never deleted under a running drag: it may be the drag's source.
            it->second->deleteLater();
            it = buttons_.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& tab : wanted)
        if (!buttons_.count(tab)) buttons_[tab] = makeTab(tab);
    for (const auto& [tab, button] : buttons_)
        strip_->removeWidget(button);
    for (const QString& tab : wanted) {
        strip_->addWidget(buttons_[tab], 0, Qt::AlignVCenter);
        buttons_[tab]->show();
    }
    order_ = wanted;
    stripRow_->adjustSize();
}

void DynamicWorkspaceDock::syncSelection() {
    for (const auto& [tab, button] : buttons_)
        button->setSelected(tab == tools_->tab());
}

QWidget* DynamicWorkspaceDock::ownView(const QString& tab) {
    QString kind = tab == QLatin1String("Stereo") ? QStringLiteral("Spectrum") : tab;
    // Any name without a view of its own shows the effects library.
    if (!WorkspaceLayout::isToolTab(kind.toStdString())) kind = QStringLiteral("Effects");
    if (auto found = views_.find(kind); found != views_.end()) return found->second;
    const int space = kind == QLatin1String("Effects") ? std::max(height() - 33, 155) : height();
    const auto& registry = tabViews();
    auto maker = registry.find(kind);
    QWidget* view = nullptr;
    if (maker != registry.end() && maker->second)
        view = maker->second(studio_, space);
    else if (kind == QLatin1String("Effects"))
        view = new EffectsLibraryDock(studio_, space);
    else
        view = emptyTab(kind);
    if (kind == QLatin1String("Spatial")) setCompactTool(view, true);
    views_[kind] = view;
    contentLayout_->addWidget(view);
    view->hide();
    return view;
}

void DynamicWorkspaceDock::syncContent() {
    const QString tab = tools_->tab();
    QWidget* focus = QApplication::focusWidget();
    // A tool that held the focus and goes (closed, replaced or its tab left) gives it back.
    QPointer<QWidget> giveBack;
    bool focusLeaves = false;
    // Panels of items that were replaced or removed go.
    for (auto it = panels_.begin(); it != panels_.end();) {
        const EmbeddedToolState::Item* item = embedded_->item(it->first);
        if (!item || item->serial != it->second.serial) {
            auto* panel = qobject_cast<EmbeddedToolPanel*>(it->second.panel);
            if (focus && it->second.panel->isAncestorOf(focus) && !(panel && panel->expanded())) {
                giveBack = it->second.origin;
                focusLeaves = true;
            }
            if (shown_ == it->second.panel) shown_ = nullptr;
            it->second.panel->deleteLater();
            it->second.panel->hide();
            it = panels_.erase(it);
        } else {
            ++it;
        }
    }
    QWidget* next = nullptr;
    bool opened = false;
    if (const EmbeddedToolState::Item* item = embedded_->item(tab)) {
        Embedded& entry = panels_[tab];
        if (!entry.panel) {
            entry.serial = item->serial;
            entry.panel = new EmbeddedToolPanel(*item, tab, *embedded_);
            contentLayout_->addWidget(entry.panel);
            // A tool that replaces one that had the focus sends it back where that one got it.
            entry.origin = focusLeaves ? giveBack.data() : focus;
            opened = isVisible();
        }
        next = entry.panel;
    } else {
        next = ownView(tab);
    }
    if (shown_ && shown_ != next) {
        if (focus && shown_->isAncestorOf(focus)) {
            giveBack = pageOrigin_;
            for (const auto& [name, entry] : panels_)
                if (entry.panel == shown_) giveBack = entry.origin;
            focusLeaves = true;
        }
        pageOrigin_ = nullptr;
        shown_->hide();
    }
    shown_ = next;
    shown_->show();
    if (opened) {
        // The tool opened takes the keyboard focus, as a panel that opens does on the platform,
        // once it has built what it shows (some tools fill their view as it first shows).
        QTimer::singleShot(0, shown_,
                           [panel = QPointer<EmbeddedToolPanel>(qobject_cast<EmbeddedToolPanel*>(shown_))] {
                               if (!panel || !panel->isVisible()) return;
                               if (!panel->body() || !focusFirstControl(panel->body()))
                                   focusFirstControl(panel);
                           });
    } else if (focusLeaves) {
        returnFocus(giveBack);
    }
}

std::vector<StripToolButton*> DynamicWorkspaceDock::tabButtons() const {
    std::vector<StripToolButton*> shown;
    for (int index = 0; index < strip_->count(); ++index)
        if (auto* button = qobject_cast<StripToolButton*>(strip_->itemAt(index)->widget()))
            shown.push_back(button);
    return shown;
}

StripToolButton* DynamicWorkspaceDock::tabButton(const QString& tab) const {
    auto found = buttons_.find(tab);
    return found == buttons_.end() ? nullptr : found->second;
}

void DynamicWorkspaceDock::move(const QString& tab, int offset) {
    const std::vector<std::string> ordered = layout_->value().orderedTabs();
    const auto found = std::find(ordered.begin(), ordered.end(), tab.toStdString());
    if (found == ordered.end()) return;
    const long index = long(found - ordered.begin()) + offset;
    if (index < 0 || index >= long(ordered.size())) return;
    const std::string target = ordered[std::size_t(index)];
    layout_->update([&](WorkspaceLayout& layout) { layout.moveTab(tab.toStdString(), target); });
}

void DynamicWorkspaceDock::moveLeft(const QString& tab) {
    move(tab, -1);
}

void DynamicWorkspaceDock::moveRight(const QString& tab) {
    move(tab, 1);
}

} // namespace tq

#include "moc_DynamicWorkspaceDock.cpp"
