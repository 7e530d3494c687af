#include "main/workspace/views/EditorCommandBar.hpp"

#include "main/WaveView/panels/ChannelSelectors.hpp"
#include "main/WaveView/panels/MarkersPanel.hpp"
#include "main/WaveView/panels/PrecisionPanel.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

#include <algorithm>
#include <array>

namespace tq {

namespace {

struct ToolRow {
    EditorTool tool;
    const char* title;
    const char* symbol;
};

const std::array<ToolRow, 4> toolRows{{{EditorTool::pointer, "Pointer", "cursorarrow"},
                                       {EditorTool::envelope, "Envelope Pen", "pencil.tip"},
                                       {EditorTool::hand, "Hand", "hand.draw"},
                                       {EditorTool::spectral, "Spectral box", "rectangle.dashed"}}};

QWidget* row(QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return group;
}

StripToolButton* addButton(QWidget* group, const QString& title, const QString& symbol, const QString& help,
                           bool labels, const QColor& tint, std::function<void()> action) {
    auto* button = new StripToolButton(CommandGlyph{title, symbol, labels}, tint, group);
    if (!help.isEmpty()) definition(button, help);
    button->setToolTip(help);
    if (action) QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    group->layout()->addWidget(button);
    return button;
}

QMenu* attachMenu(StripToolButton* button) {
    auto* menu = new QMenu(button);
    menu->setToolTipsVisible(true);
    button->setMenu(menu);
    return menu;
}

QAction* addItem(QMenu* menu, const QString& title, const QString& help, std::function<void()> action) {
    QAction* item = menu->addAction(menuItemText(title));
    item->setToolTip(help.isEmpty() ? title : help);
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
    return item;
}

// "Apply envelope" inside a menu, drawn as a process action button.
QPushButton* addProcessItem(QMenu* menu, const QString& title, std::function<void()> action) {
    auto* holder = new QWidgetAction(menu);
    auto* button = new QPushButton(title);
    applyLook(button, std::make_shared<ActionButtonStyle>(ActionRole::process));
    defined(button, title.toStdString());
    button->setAccessibleName(title);
    auto* frame = new QWidget;
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(button);
    holder->setDefaultWidget(frame);
    menu->addAction(holder);
    QObject::connect(button, &QPushButton::clicked, menu, [menu, action = std::move(action)] {
        menu->close();
        action();
    });
    return button;
}

} // namespace

EditorCommandBar::EditorCommandBar(Studio& studio, WorkspacePreferences* settings, QObject* parent)
    : QObject(parent), studio_(studio), settings_(settings ? settings : &WorkspacePreferences::shared()) {}

void EditorCommandBar::follow(QWidget* context, const std::function<void()>& refresh) {
    connect(&studio_, &Studio::changed, context, refresh);
    connect(&studio_, &Studio::sessionsChanged, context, refresh);
    connect(&studio_, &Studio::currentChanged, context, refresh);
    connect(settings_, &WorkspacePreferences::valueChanged, context, refresh);
    refresh();
}

QWidget* EditorCommandBar::toolGroup(bool labels, const QColor& tint, QWidget* parent) {
    Studio& s = studio_;
    QWidget* group = row(parent);
    std::vector<std::pair<EditorTool, StripToolButton*>> tools;
    for (const ToolRow& entry : toolRows) {
        const QString title = QString::fromLatin1(entry.title);
        auto* button = addButton(group, title, entry.symbol, {}, labels, tint,
                                 [&s, tool = entry.tool] { s.setEditorTool(tool); });
        defined(button, title.toStdString());
        describeChoice(button, [button] { return button->selected(); });
        tools.emplace_back(entry.tool, button);
    }
    auto* more = addButton(group, "More", "ellipsis.circle",
                           "Snapping, envelope application and precise selection details", labels, tint, {});
    QMenu* menu = attachMenu(more);
    QAction* snap = menu->addAction("Snap to zero crossings");
    snap->setCheckable(true);
    connect(snap, &QAction::toggled, menu, [&s](bool on) { s.setSnapToZero(on); });
    addItem(menu, "Snap selection edges",
            "Move selection boundaries to nearby zero crossings to reduce edit discontinuities.",
            [&s] { s.snapSelection(); });
    QPushButton* apply = addProcessItem(menu, "Apply envelope", [&s] { s.applyEnvelope(); });
    addItem(menu, "Selection details…", {}, [&s] {
        openTool(
            "Precision editing", [&s] { return new PrecisionPanel(s); }, 610, 480);
    });
    follow(group, [&s, tools, snap, apply] {
        for (const auto& [tool, button] : tools)
            button->setSelected(s.editorTool() == tool);
        const QSignalBlocker quiet(snap);
        snap->setChecked(s.snapToZero());
        apply->setEnabled(s.canEdit());
    });
    return group;
}

QWidget* EditorCommandBar::editGroup(bool labels, const QColor& tint, QWidget* parent) {
    Studio& s = studio_;
    QWidget* group = row(parent);
    auto* cut = addButton(group, "Cut", "scissors", "Cut the selection to the clipboard · Ctrl+X", labels,
                          tint, [&s] { s.cutSelection(); });
    auto* copy = addButton(group, "Copy", "doc.on.doc", "Copy selected audio, or the entire file · Ctrl+C",
                           labels, tint, [&s] { s.copySelection(); });
    auto* paste =
        addButton(group, "Paste", "doc.on.clipboard", "Insert clipboard audio at the playhead · Ctrl+V",
                  labels, tint, [&s] { s.pasteAudio(); });
    auto* crop = addButton(group, "Crop", "crop", "Keep only the selected region · Ctrl+T", labels, tint,
                           [&s] { s.trim(); });
    auto* split = addButton(group, "Split", "rectangle.split.2x1", "Split a section at the playhead · Ctrl+I",
                            labels, tint, [&s] { s.splitSection(); });
    auto* silence = addButton(group, "Silence", "speaker.slash",
                              "Silence the selected audio without changing its duration · Ctrl+Alt+M", labels,
                              tint, [&s] { s.apply(QStringLiteral("Silence")); });
    auto* newCopy = addButton(group, "New copy", "doc.badge.plus",
                              "Copy the selected audio to an independent new document · Ctrl+Shift+N", labels,
                              tint, [&s] { s.copyToNew(); });
    auto* fade = addButton(group, "Fade", "waveform.path",
                           "Apply a fade-in or fade-out using the current fade settings", labels, tint, {});
    QMenu* fades = attachMenu(fade);
    addItem(fades, "Draw fade-in curve", "Prepare a rising gain-envelope curve over the selected range.",
            [&s] { s.prepareFadeCurve(true); });
    addItem(fades, "Draw fade-out curve", "Prepare a falling gain-envelope curve over the selected range.",
            [&s] { s.prepareFadeCurve(false); });
    fades->addSeparator();
    addProcessItem(fades, "Apply envelope", [&s] { s.applyEnvelope(); });
    fades->addSeparator();
    addItem(fades, "Fade in", QString::fromStdString(DefinitionText::lookup("Fade in")),
            [&s] { s.applyFade(true); });
    addItem(fades, "Fade out", {}, [&s] { s.applyFade(false); });
    auto* repeat = addButton(group, "Repeat", "arrow.clockwise", "Repeat the last audio process · Ctrl+R",
                             labels, tint, [&s] { s.repeatLastProcess(); });
    follow(group, [&s, cut, copy, paste, crop, split, silence, newCopy, fade, repeat] {
        const bool selected = s.selection().has_value();
        const bool edit = s.canEdit();
        const bool oneChannel = s.selectedChannel().has_value();
        cut->setEnabled(selected && edit);
        copy->setEnabled(s.hasFile());
        paste->setEnabled(s.hasClipboard() && edit);
        crop->setEnabled(selected && edit && !oneChannel);
        split->setEnabled(edit && !oneChannel);
        silence->setEnabled(edit && selected);
        newCopy->setEnabled(s.hasFile());
        fade->setEnabled(edit);
        repeat->setEnabled(edit);
    });
    return group;
}

QWidget* EditorCommandBar::viewGroup(bool labels, const QColor& tint, QWidget* parent) {
    Studio& s = studio_;
    QWidget* group = row(parent);
    addButton(group, "Out", "minus.magnifyingglass", "Zoom out in time · −", labels, tint,
              [&s] { s.horizontalZoom(false, std::nullopt); });
    addButton(group, "In", "plus.magnifyingglass", "Zoom in in time · =", labels, tint,
              [&s] { s.horizontalZoom(true, std::nullopt); });
    auto* fitSelection = addButton(group, "Selection", "viewfinder",
                                   "Fit the selected region to the waveform view · Ctrl+Alt+0", labels, tint,
                                   [&s] { s.fitSelection(); });
    addButton(group, "Fit", "arrow.left.and.right", "Fit the whole file in the waveform view · Ctrl+0",
              labels, tint, [&s] {
                  s.setViewport(TimeRange{0, 1});
              });
    auto* amplitude =
        addButton(group, "Amplitude", "arrow.up.and.down",
                  "Change vertical waveform magnification without changing audio levels", labels, tint, {});
    QMenu* zoom = attachMenu(amplitude);
    addItem(zoom, "Zoom in", "Increase vertical waveform magnification without changing audio level.",
            [&s] { s.setVerticalZoom(std::min(std::max(s.verticalZoom() * 2, 0.25), 64.0)); });
    addItem(zoom, "Zoom out", "Reduce vertical waveform magnification without changing audio level.",
            [&s] { s.setVerticalZoom(std::min(std::max(s.verticalZoom() * 0.5, 0.25), 64.0)); });
    addItem(zoom, "Reset", {}, [&s] { s.setVerticalZoom(1); });
    auto* channels = new ChannelSelectors(s, group);
    channels->setFixedWidth(compactStrip(group) ? 76 : 110);
    group->layout()->addWidget(channels);
    auto* marker = addButton(group, "Marker", "flag", "Add a named marker at the playhead · M", labels, tint,
                             [&s] { s.addMarker(); });
    auto* navigate =
        addButton(group, "Navigate", "location", "Jump to markers or selection boundaries", labels, tint, {});
    QMenu* places = attachMenu(navigate);
    addItem(places, "Previous marker", "Move the playhead to the preceding marker.",
            [&s] { s.jumpMarker(false); });
    addItem(places, "Next marker", "Move the playhead to the following marker.",
            [&s] { s.jumpMarker(true); });
    addItem(places, "Markers & notes…", "Open the marker list to manage time positions and notes.", [&s] {
        openTool(
            "Markers & Notes", [&s] { return new MarkersPanel(s); }, 720, 620);
    });
    addItem(places, "Selection start", "Move the playhead to the beginning of the selected range.",
            [&s] { s.seek(s.range().lower, false); });
    addItem(places, "Selection end", {}, [&s] { s.seek(s.range().upper, false); });
    follow(group, [&s, fitSelection, marker, channels] {
        channels->setFixedWidth(compactStrip(channels) ? 76 : 110);
        fitSelection->setEnabled(s.selection().has_value());
        marker->setEnabled(s.hasFile());
    });
    return group;
}

void EditorCommandBar::openTool(const QString& name, const std::function<QWidget*()>& view, int width,
                                int height) {
    if (EmbeddedToolState::names().count(name)) {
        EmbeddedToolState::shared().present(name, view, width, height);
        return;
    }
    ToolWindows::shared().show(name, view(), width, height);
}

} // namespace tq

#include "moc_EditorCommandBar.cpp"
