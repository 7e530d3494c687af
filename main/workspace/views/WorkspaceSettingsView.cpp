#include "main/workspace/views/WorkspaceSettingsView.hpp"

#include "main/app/ApplicationLook.hpp"
#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/DefinitionsToggle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/views/WorkspacePresetMenu.hpp"
#include "main/workspace/views/WorkspaceToolsSettings.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace tq {

namespace {

constexpr const char* saveHelp = "Name and save the current arrangement of workspace panels.";
constexpr const char* resetHelp = "Restore the default workspace panel arrangement without changing audio.";
constexpr const char* appearanceHelp = "Open workspace appearance and keyboard shortcut preferences.";
// Sliders move continuously: this many steps over any range.
constexpr int sliderSteps = 10000;

struct SizeRow {
    const char* label;
    double WorkspaceLayout::*field;
    double low;
    double high;
};

const std::array<SizeRow, 5>& sizeRows() {
    static const std::array<SizeRow, 5> rows{{
        {"Left panel", &WorkspaceLayout::leftWidth, 180, 340},
        {"Effects rack", &WorkspaceLayout::rackWidth, 290, 470},
        {"Dynamic section", &WorkspaceLayout::libraryHeight, 180, 460},
        {"Spectrum height", &WorkspaceLayout::spectrumHeight, 70, 220},
        {"Panel opacity", &WorkspaceLayout::opacity, 0.65, 1},
    }};
    return rows;
}

// One switch over the current layout.
struct Switch {
    const char* label;
    std::function<bool(const WorkspaceLayout&)> get;
    std::function<void(WorkspaceLayout&, bool)> set;
};

// An optional flag: absent reads as `fallback`; a change stores a present value.
Switch flag(const char* label, std::optional<bool> WorkspaceLayout::*field, bool fallback) {
    return {label, [field, fallback](const WorkspaceLayout& l) { return (l.*field).value_or(fallback); },
            [field](WorkspaceLayout& l, bool on) { l.*field = on; }};
}

Switch plain(const char* label, bool WorkspaceLayout::*field) {
    return {label, [field](const WorkspaceLayout& l) { return l.*field; },
            [field](WorkspaceLayout& l, bool on) { l.*field = on; }};
}

const std::vector<Switch>& switches() {
    static const std::vector<Switch> rows{
        plain("Show dynamic section", &WorkspaceLayout::libraries),
        flag("Show files / history", &WorkspaceLayout::showSidebar, true),
        flag("Show file effects rack", &WorkspaceLayout::showRack, true),
        flag("Show waveform quick controls", &WorkspaceLayout::showWaveTools, true),
        flag("Show waveform overview", &WorkspaceLayout::showOverview, true),
        flag("Show all enabled Direct modules together", &WorkspaceLayout::allDirectControls, false),
        flag("Arrange small effect panels horizontally", &WorkspaceLayout::horizontalControls, true),
        plain("Show toolbar labels on wide windows", &WorkspaceLayout::labels),
    };
    return rows;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, lineColor());
    line->setPalette(palette);
    return line;
}

} // namespace

QString WorkspaceSettingsView::readout(double value, double upper) {
    return upper > 1 ? QString::asprintf("%.0f pt", value) : QString::asprintf("%.0f%%", value * 100);
}

QString WorkspaceSettingsView::tabLabel(const std::string& tab) {
    return tab == "Effects" ? QStringLiteral("Rack effects") : QString::fromStdString(tab);
}

void WorkspaceSettingsView::setTabShown(WorkspacePreferences& preferences, WorkspaceTools& tools,
                                        const std::string& tab, bool shown) {
    const WorkspaceLayout& current = preferences.value();
    std::vector<std::string> hidden = current.hiddenTabs.value_or(std::vector<std::string>{});
    if (shown)
        std::erase(hidden, tab);
    else if (current.visibleTabs().size() > 1)
        hidden.push_back(tab);
    // Stored even when unchanged, as every switch assignment is.
    preferences.update([&](WorkspaceLayout& layout) { layout.hiddenTabs = hidden; });
    const std::vector<std::string> visible = preferences.value().visibleTabs();
    if (!contains(visible, tools.tab().toStdString())) {
        tools.setTab(QString::fromStdString(visible.front()));
        preferences.update([&](WorkspaceLayout& layout) { layout.toolTab = visible.front(); });
    }
}

WorkspaceSettingsView::WorkspaceSettingsView(WorkspacePreferences* preferences, WorkspaceTools* tools,
                                             QWidget* parent)
    : ToolForm(tools ? *tools : WorkspaceTools::shared(), &workspaceColor, QSize(570, 650), parent),
      preferences_(preferences ? *preferences : WorkspacePreferences::shared()) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    connect(&preferences_, &WorkspacePreferences::valueChanged, this, &WorkspaceSettingsView::refresh);
    connect(&preferences_, &WorkspacePreferences::savedChanged, this, &WorkspaceSettingsView::refresh);
    connect(&tools_, &WorkspaceTools::tabChanged, this, &WorkspaceSettingsView::refresh);
    sync();
}

QWidget* WorkspaceSettingsView::build(bool compact) {
    return compact ? buildCompact() : buildWindow();
}

QWidget* WorkspaceSettingsView::presetButton(QWidget* parent) {
    auto* item = new QPushButton(QStringLiteral("Workspace"), parent);
    item->setProperty("symbol", QString::fromLatin1(WorkspacePresetMenu::symbol));
    applyLook(item, std::make_shared<StudioButton>(false));
    item->setAccessibleName(item->text());
    definition(item, QString::fromLatin1(WorkspacePresetMenu::help));
    item->setMenu(new WorkspacePresetMenu(&preferences_, item));
    return item;
}

QWidget* WorkspaceSettingsView::deleteButton(QWidget* parent) {
    auto* item = new QPushButton(QStringLiteral("Delete saved workspace"), parent);
    applyLook(item, std::make_shared<StudioButton>(false));
    item->setAccessibleName(item->text());
    auto* menu = new QMenu(item);
    menu->setToolTipsVisible(true);
    WorkspacePreferences* model = &preferences_;
    const auto rebuild = [menu, model] {
        menu->clear();
        // std::map orders its keys by byte, which for UTF-8 is code point order.
        for (const auto& [name, layout] : model->saved())
            connect(menu->addAction(menuItemText(QString::fromStdString(name))), &QAction::triggered, menu,
                    [model, name = name] {
                        std::map<std::string, WorkspaceLayout> saved = model->saved();
                        if (!saved.erase(name)) return;
                        model->setSaved(saved);
                        model->persistSaved();
                    });
    };
    connect(menu, &QMenu::aboutToShow, menu, rebuild);
    rebuild();
    item->setMenu(menu);
    deleteMenu_ = menu;
    return item;
}

QWidget* WorkspaceSettingsView::sizeControls(QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    const double size = compact() ? 10 : textSize(TextStyle::body);
    for (const SizeRow& row : sizeRows()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel* title = toolLabel(QString::fromLatin1(row.label), systemFont(size), textColor(), group);
        title->setFixedWidth(120);
        line->addWidget(title);
        auto* slider = new QSlider(Qt::Horizontal, group);
        slider->setRange(0, sliderSteps);
        slider->setAccessibleName(QString::fromLatin1(row.label));
        line->addWidget(slider, 1);
        QLabel* value = toolLabel({}, monospacedDigitFont(size), textColor(), group);
        value->setFixedWidth(64);
        value->setAccessibleName(QString::fromLatin1(row.label) + QStringLiteral(" value"));
        line->addWidget(value);
        column->addLayout(line);
        const SizeRow r = row;
        connect(slider, &QSlider::valueChanged, this, [this, r](int step) {
            const double chosen = r.low + (r.high - r.low) * step / sliderSteps;
            preferences_.update([&](WorkspaceLayout& layout) { layout.*(r.field) = chosen; });
        });
        refreshers.push_back([this, r, slider, value] {
            const double current = preferences_.value().*(r.field);
            const QSignalBlocker quiet(slider);
            slider->setValue(int(std::lround((current - r.low) / (r.high - r.low) * sliderSteps)));
            value->setText(readout(current, r.high));
        });
    }
    return group;
}

QWidget* WorkspaceSettingsView::visibilityControls(QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    for (const Switch& row : switches()) {
        auto* box = new PanelCheckBox(QString::fromLatin1(row.label), group);
        box->setAccessibleName(box->text());
        column->addWidget(box);
        const Switch* r = &row;
        connect(box, &QCheckBox::toggled, this, [this, r](bool on) {
            preferences_.update([&](WorkspaceLayout& layout) { r->set(layout, on); });
        });
        refreshers.push_back([this, r, box] {
            const QSignalBlocker quiet(box);
            box->setChecked(r->get(preferences_.value()));
        });
    }
    column->addStretch(1);
    return group;
}

QWidget* WorkspaceSettingsView::tabControls(QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    for (int c = 0; c < 3; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    // Eleven places in a fixed grid; at each refresh they take the tabs in the current order.
    std::vector<QCheckBox*> boxes;
    for (std::size_t index = 0; index < WorkspaceLayout::toolTabs().size(); ++index) {
        auto* box = new PanelCheckBox({}, group);
        grid->addWidget(box, int(index / 3), int(index % 3), Qt::AlignLeft);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            setTabShown(preferences_, tools_, box->property("tab").toString().toStdString(), on);
        });
        boxes.push_back(box);
    }
    refreshers.push_back([this, boxes] {
        const WorkspaceLayout& layout = preferences_.value();
        const std::vector<std::string> ordered = layout.orderedTabs();
        const std::vector<std::string> visible = layout.visibleTabs();
        for (std::size_t index = 0; index < boxes.size() && index < ordered.size(); ++index) {
            QCheckBox* box = boxes[index];
            const QSignalBlocker quiet(box);
            box->setProperty("tab", QString::fromStdString(ordered[index]));
            box->setText(tabLabel(ordered[index]));
            box->setAccessibleName(box->text());
            box->setChecked(contains(visible, ordered[index]));
        }
    });
    return group;
}

QWidget* WorkspaceSettingsView::buildWindow() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(
        toolLabel(QString::fromLatin1(toolTitle), textFont(TextStyle::title2), textColor(), content));
    column->addWidget(presetButton(content), 0, Qt::AlignLeft);
    QLabel* caption =
        toolLabel(QStringLiteral("Job presets change views and visible tools. They never change "
                                 "your audio or processing chain."),
                  textFont(TextStyle::caption), muted(), content);
    caption->setWordWrap(true);
    column->addWidget(caption);
    column->addWidget(sizeControls(content));
    column->addWidget(visibilityControls(content));
    column->addWidget(toolLabel(QStringLiteral("VISIBLE TOOL TABS · drag tabs left or right to reorder"),
                                systemFont(textSize(TextStyle::caption), QFont::Bold), textColor(), content));
    column->addWidget(tabControls(content));
    column->addWidget(new DefinitionsToggle(content));
    column->addWidget(button(
                          QStringLiteral("Appearance & custom shortcuts…"),
                          QString::fromLatin1(appearanceHelp), [] { showAppearanceAndShortcuts(); }, content),
                      0, Qt::AlignLeft);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* save = new QPushButton(QStringLiteral("Save workspace…"), content);
    applyLook(save, std::make_shared<ActionButtonStyle>(ActionRole::process));
    save->setAccessibleName(save->text());
    definition(save, QString::fromLatin1(saveHelp));
    connect(save, &QPushButton::clicked, this, [this] { preferences_.promptSave(); });
    row->addWidget(save);
    row->addWidget(deleteButton(content));
    row->addStretch(1);
    row->addWidget(button(
        QStringLiteral("Reset view"), QString::fromLatin1(resetHelp),
        [this] { preferences_.preset("Default"); }, content));
    column->addLayout(row);
    column->addStretch(1);
    QScrollArea* area = toolScrollArea(content, Qt::Vertical, this);
    area->setAccessibleName(QStringLiteral("Workspace customisation controls"));
    return area;
}

QWidget* WorkspaceSettingsView::buildCompact() {
    auto* body = new QWidget(this);
    body->setFont(systemFont(10));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(presetButton(body));
    row->addStretch(1);
    row->addWidget(button(
        QStringLiteral("Save workspace…"), QString::fromLatin1(saveHelp),
        [this] { preferences_.promptSave(); }, body));
    row->addWidget(deleteButton(body));
    row->addWidget(button(
        QStringLiteral("Reset view"), QString::fromLatin1(resetHelp),
        [this] { preferences_.preset("Default"); }, body));
    column->addLayout(row);

    auto* strip = new QWidget;
    auto* groups = new QHBoxLayout(strip);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(12);
    QWidget* sizes = sizeControls(strip);
    sizes->setFixedWidth(340);
    groups->addWidget(sizes, 0, Qt::AlignTop);
    groups->addWidget(divider(Qt::Vertical, strip));
    QWidget* visibility = visibilityControls(strip);
    visibility->setFixedWidth(310);
    groups->addWidget(visibility, 0, Qt::AlignTop);
    groups->addWidget(divider(Qt::Vertical, strip));
    auto* tabs = new QWidget(strip);
    tabs->setFixedWidth(340);
    auto* tabColumn = new QVBoxLayout(tabs);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    tabColumn->setSpacing(6);
    tabColumn->addWidget(
        toolLabel(QStringLiteral("VISIBLE TOOL TABS"), systemFont(10, QFont::Bold), textColor(), tabs));
    tabColumn->addWidget(tabControls(tabs));
    auto* toggle = new DefinitionsToggle(tabs);
    tabColumn->addWidget(toggle);
    tabColumn->addWidget(button(
                             QStringLiteral("Appearance & shortcuts…"), QString::fromLatin1(appearanceHelp),
                             [] { showAppearanceAndShortcuts(); }, tabs),
                         0, Qt::AlignLeft);
    tabColumn->addStretch(1);
    groups->addWidget(tabs, 0, Qt::AlignTop);
    refresh();
    strip->adjustSize();
    QScrollArea* area = toolScrollArea(strip, Qt::Horizontal, body);
    area->setWidgetResizable(false);
    area->setMinimumHeight(strip->sizeHint().height() + 18);
    column->addWidget(area, 1);
    return body;
}

QWidget* showWorkspaceCustomisation(int width, int height) {
    return ToolWindows::shared().show(QString::fromLatin1(WorkspaceSettingsView::toolTitle),
                                      new WorkspaceSettingsView, width, height);
}

QWidget* showAppearanceAndShortcuts() {
    return ToolWindows::shared().show(QString::fromLatin1(WorkspaceToolsSettings::toolTitle),
                                      new WorkspaceToolsSettings, WorkspaceToolsSettings::preferredWidth,
                                      WorkspaceToolsSettings::preferredHeight);
}

} // namespace tq

#include "moc_WorkspaceSettingsView.cpp"
