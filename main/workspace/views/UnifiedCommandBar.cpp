#include "main/workspace/views/UnifiedCommandBar.hpp"
#include "main/workspace/views/AccessibleControl.hpp"

#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/BalancedToolbarLayout.hpp"
#include "main/workspace/views/EditorCommandBar.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/WorkspacePresetMenu.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <limits>

namespace tq {

namespace {

constexpr int scrollRowHeight = 35;

class Section : public QWidget {
  public:
    Section(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(color_, 0.08));
        painter.fillRect(QRect(0, height() - 2, width(), 2), withOpacity(color_, 0.65));
    }

  private:
    QColor color_;
};

QHBoxLayout* rowLayout(QWidget* widget, int spacing) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

StripToolButton* commandButton(QWidget* parent, const QString& title, const QString& symbol,
                               const QColor& tint, std::function<void()> action) {
    auto* button = new StripToolButton(CommandGlyph{title, symbol, false}, tint, parent);
    definition(button, title);
    button->setToolTip(title);
    if (action) QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    parent->layout()->addWidget(button);
    return button;
}

// A sideways scroll row, 35 high, with its scroll bar shown.
QScrollArea* scrollRow(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setFixedHeight(scrollRowHeight);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, canvasColor());
    palette.setColor(QPalette::Base, canvasColor());
    area->setPalette(palette);
    area->viewport()->setAutoFillBackground(true);
    content->setAutoFillBackground(false);
    content->adjustSize();
    area->setWidget(content);
    return area;
}

} // namespace

QWidget* commandSection(const QString& title, const QColor& color, QWidget* content, QWidget* parent) {
    auto* section = new Section(color, parent);
    auto* layout = rowLayout(section, 4);
    layout->setContentsMargins(5, 3, 5, 3);
    auto* label = new QLabel(title.toUpper(), section);
    label->setFont(systemFont(8, QFont::Black));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(content, 0, Qt::AlignVCenter);
    section->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return section;
}

UnifiedCommandBar::UnifiedCommandBar(Studio& studio, WorkspacePreferences* preferences, QWidget* parent)
    : QWidget(parent), studio_(studio),
      preferences_(preferences ? preferences : &WorkspacePreferences::shared()),
      editor_(new EditorCommandBar(studio, preferences_, this)) {
    setAccessibleName(QStringLiteral("Command bar"));
    // The narrower arrangements are built when a width first asks for them: a window wide enough
    // for the single row (as the main window is at its start) never needs them.
    measure();
    followWidths();
    connect(&studio_, &Studio::editorToolChanged, this, &UnifiedCommandBar::followTool);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* UnifiedCommandBar::undoGroup(QWidget* parent) {
    auto* group = new QWidget(parent);
    rowLayout(group, 3);
    const auto add = [&](const QString& title, const char* symbol, ActionRole role,
                         void (Studio::*action)()) {
        auto* button = new QPushButton(title, group);
        button->setProperty("symbol", QString::fromLatin1(symbol));
        applyLook(button, std::make_shared<ActionButtonStyle>(role));
        button->setAccessibleName(title);
        // Reached by Tab; a click leaves the focus where the user works.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, button, [studio = &studio_, action] { (studio->*action)(); });
        group->layout()->addWidget(button);
        return button;
    };
    QPushButton* undo = add("Undo", "arrow.uturn.backward", ActionRole::undo, &Studio::undo);
    QPushButton* redo = add("Redo", "arrow.uturn.forward", ActionRole::redo, &Studio::redo);
    const auto refresh = [this, undo, redo] {
        undo->setEnabled(studio_.canUndo());
        redo->setEnabled(studio_.canRedo());
    };
    connect(&studio_, &Studio::changed, group, refresh);
    connect(&studio_, &Studio::sessionsChanged, group, refresh);
    connect(&studio_, &Studio::currentChanged, group, refresh);
    connect(&studio_.globalSettingsHistory(), &LocalSettingsHistory::pastChanged, group, refresh);
    connect(&studio_.globalSettingsHistory(), &LocalSettingsHistory::futureChanged, group, refresh);
    refresh();
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return group;
}

QWidget* UnifiedCommandBar::fileGroup(QWidget* parent) {
    const QColor tint = WorkbenchPalette::files();
    auto* buttons = new QWidget;
    rowLayout(buttons, 3);
    commandButton(buttons, "Files", "sidebar.left", tint, [this] { studio_.toggleSidebar(); });
    commandButton(buttons, "Open", "folder", tint, [this] {
        if (!studio_.busy()) studio_.open();
    });
    auto* save = commandButton(buttons, "Save session", "square.and.arrow.down", tint,
                               [this] { studio_.saveProject(); });
    auto* exporting =
        commandButton(buttons, "Export", "square.and.arrow.up", tint, [this] { studio_.exportAudio(); });
    const auto refresh = [this, save, exporting] {
        save->setEnabled(studio_.hasFile());
        exporting->setEnabled(studio_.hasFile() && !studio_.previewEnabled());
    };
    connect(&studio_, &Studio::changed, buttons, refresh);
    connect(&studio_, &Studio::sessionsChanged, buttons, refresh);
    refresh();
    return commandSection("FILE", tint, buttons, parent);
}

QWidget* UnifiedCommandBar::toolSlot(QWidget* parent) {
    // The slot keeps its place; its section is made again when the labels setting changes.
    auto* slot = new QWidget(parent);
    rowLayout(slot, 0);
    const auto rebuild = [this, slot] {
        const bool labels = preferences_->value().labels;
        const bool open = studio_.hasFile();
        QWidget* old = slot->findChild<QWidget*>(QStringLiteral("tools"), Qt::FindDirectChildrenOnly);
        if (old && old->property("labels").toBool() == labels && open) return;
        if (old) delete old;
        if (!open) {
            slot->adjustSize();
            return;
        }
        QWidget* section = commandSection("TOOLS", WorkbenchPalette::edit(),
                                          editor_->toolGroup(labels, WorkbenchPalette::edit()), slot);
        section->setObjectName(QStringLiteral("tools"));
        section->setProperty("labels", labels);
        slot->layout()->addWidget(section);
        slot->adjustSize();
    };
    connect(&studio_, &Studio::changed, slot, rebuild);
    connect(&studio_, &Studio::sessionsChanged, slot, rebuild);
    connect(preferences_, &WorkspacePreferences::valueChanged, slot, rebuild);
    rebuild();
    slot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return slot;
}

QWidget* UnifiedCommandBar::workspaceGroup(QWidget* parent) {
    const QColor tint = WorkbenchPalette::output();
    auto* buttons = new QWidget;
    rowLayout(buttons, 3);
    auto* right = commandButton(buttons, "Right dock", "sidebar.right", tint, [this] { rightDock(); });
    // A toggle: pressed while the right dock shows.
    describeChoice(right, [this] { return preferences_->value().showRack.value_or(true); });
    connect(preferences_, &WorkspacePreferences::valueChanged, right,
            [right] { announceAccessibleState(right); });
    auto* compare = commandButton(buttons, "Compare", "square.split.2x1", tint,
                                  [this] { studio_.showComparisonBench(); });
    const auto compareEnabled = [this, compare] { compare->setEnabled(studio_.hasFile()); };
    connect(&studio_, &Studio::sessionsChanged, compare, compareEnabled);
    connect(&studio_, &Studio::currentChanged, compare, compareEnabled);
    compareEnabled();
    auto* presets = commandButton(buttons, "Workspace", WorkspacePresetMenu::symbol, tint, {});
    definition(presets, WorkspacePresetMenu::help);
    presets->setToolTip(WorkspacePresetMenu::help);
    presets->setMenu(new WorkspacePresetMenu(preferences_, presets));
    commandButton(buttons, "Meters", "slider.horizontal.3", tint, [this] { meters(); });
    commandButton(buttons, "Find command", "magnifyingglass", tint, [this] { studio_.showQuickActions(); });
    commandButton(buttons, "Record / Devices", "mic", tint, [this] { studio_.showAudioDevices(); });
    auto* focus = commandButton(buttons, "Focus", "viewfinder", tint,
                                [this] { studio_.setFocusEditor(!studio_.focusEditor()); });
    const auto refresh = [this, focus] {
        const QString title = studio_.focusEditor() ? QStringLiteral("Show panels") : QStringLiteral("Focus");
        if (focus->glyph().title == title) return;
        focus->setGlyph(CommandGlyph{title, QStringLiteral("viewfinder"), false});
        definition(focus, title);
        focus->setToolTip(title);
    };
    connect(&studio_, &Studio::focusEditorChanged, buttons, refresh);
    refresh();
    return commandSection("WORKSPACE", tint, buttons, parent);
}

QWidget* UnifiedCommandBar::build(int index) {
    auto* arrangement = new QWidget(this);
    if (index == 0) {
        auto* layout = new BalancedToolbarLayout(arrangement);
        auto* left = new QWidget;
        auto* leftRow = rowLayout(left, 6);
        leftRow->addWidget(undoGroup(left));
        leftRow->addWidget(fileGroup(left));
        left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(left);
        layout->addWidget(toolSlot(nullptr));
        layout->addWidget(workspaceGroup(nullptr));
        layout->setContentsMargins(5, 4, 5, 4);
        return arrangement;
    }
    auto* column = new QVBoxLayout(arrangement);
    column->setContentsMargins(5, 4, 5, 4);
    column->setSpacing(4);
    auto* first = new QWidget;
    auto* firstRow = rowLayout(first, 6);
    firstRow->addWidget(undoGroup(first));
    firstRow->addWidget(fileGroup(first));
    if (index == 1) firstRow->addStretch(1);
    firstRow->addWidget(workspaceGroup(first));
    if (index == 1)
        column->addWidget(first);
    else
        column->addWidget(scrollRow(first, arrangement));
    column->addWidget(scrollRow(toolSlot(nullptr), arrangement));
    return arrangement;
}

void UnifiedCommandBar::measure() {
    for (int index = 0; index < 3; ++index)
        needs_[std::size_t(index)] =
            arrangements_[std::size_t(index)] ? arrangements_[std::size_t(index)]->sizeHint().width() : -1;
    // Until a layout or its owner gives the bar a width, it offers the single row.
    choose(testAttribute(Qt::WA_Resized) ? width() : std::numeric_limits<int>::max());
}

void UnifiedCommandBar::followWidths() {
    // The tool group comes and goes with the document, which changes the widths: they are measured
    // after every arrangement's groups have followed the change, so after the latest one built.
    for (const QMetaObject::Connection& connection : measuring_)
        disconnect(connection);
    measuring_ = {connect(&studio_, &Studio::changed, this, &UnifiedCommandBar::measure),
                  connect(&studio_, &Studio::sessionsChanged, this, &UnifiedCommandBar::measure),
                  connect(preferences_, &WorkspacePreferences::valueChanged, this, &UnifiedCommandBar::measure)};
}

QWidget* UnifiedCommandBar::arrangementWidget(int index) const {
    const auto at = std::size_t(index);
    if (!arrangements_[at]) {
        // Built hidden and measured with what the bar shows now, as the ones built before were.
        auto* self = const_cast<UnifiedCommandBar*>(this);
        QWidget* arrangement = self->build(index);
        arrangement->hide();
        self->arrangements_[at] = arrangement;
        self->needs_[at] = arrangement->sizeHint().width();
        if (!measuring_[0]) return arrangement; // the constructor follows the widths once built
        self->followWidths();
    }
    return arrangements_[at];
}

int UnifiedCommandBar::arrangementFor(int width) const {
    for (int index = 0; index < 2; ++index) {
        arrangementWidget(index);
        if (width >= needs_[std::size_t(index)]) return index;
    }
    return 2;
}

void UnifiedCommandBar::choose(int width) {
    const int chosen = arrangementFor(width);
    arrangementWidget(chosen);
    for (int index = 0; index < 3; ++index) {
        QWidget* arrangement = arrangements_[std::size_t(index)];
        if (!arrangement) continue;
        arrangement->setVisible(index == chosen);
        if (index == chosen) arrangement->setGeometry(rect());
    }
    if (chosen != current_) {
        current_ = chosen;
        updateGeometry();
    }
}

QSize UnifiedCommandBar::sizeHint() const {
    return arrangementWidget(current_)->sizeHint();
}

QSize UnifiedCommandBar::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void UnifiedCommandBar::resizeEvent(QResizeEvent* event) {
    choose(event->size().width());
}

void UnifiedCommandBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), canvasColor());
}

void UnifiedCommandBar::rightDock() {
    if (studio_.rackDetached()) {
        // Closes the floating rack's window too, which clears the flag.
        studio_.detachedRack().dock();
        preferences_->update([](WorkspaceLayout& layout) { layout.showRack = true; });
        return;
    }
    preferences_->update([](WorkspaceLayout& layout) { layout.showRack = layout.showRack == false; });
}

void UnifiedCommandBar::meters() {
    WorkspaceTools::shared().setTab(QStringLiteral("Spectrum"));
    EmbeddedToolState::shared().remove(QStringLiteral("Spectrum"));
    preferences_->update([](WorkspaceLayout& layout) { layout.libraries = true; });
}

void UnifiedCommandBar::followTool() {
    switch (studio_.editorTool()) {
    case EditorTool::spectral:
        studio_.setMode(QStringLiteral("Spectral"));
        break;
    case EditorTool::envelope:
        studio_.setShowEnvelope(true);
        studio_.setInspectorTab(QStringLiteral("Fades"));
        // Envelope points are drawn on the ordinary waveform, not on the before/after comparison.
        DirectEffectsModel::shared().setSplit(false);
        break;
    case EditorTool::pointer:
    case EditorTool::hand:
        break;
    }
}

} // namespace tq

#include "moc_UnifiedCommandBar.cpp"
