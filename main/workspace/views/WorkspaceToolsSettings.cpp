#include "main/workspace/views/WorkspaceToolsSettings.hpp"

#include "main/app/ApplicationLook.hpp"
#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

namespace {

constexpr const char* exportHelp = "Save your workspace tools and shortcut profile to a portable file.";
constexpr const char* importHelp = "Load tools and shortcut preferences from a saved profile.";

const QStringList& themes() {
    static const QStringList names{QStringLiteral("Slate"), QStringLiteral("Graphite"),
                                   QStringLiteral("Midnight")};
    return names;
}

} // namespace

WorkspaceToolsSettings::WorkspaceToolsSettings(WorkspaceTools* tools, WorkspacePreferences* preferences,
                                               QWidget* parent)
    : ToolForm(tools ? *tools : WorkspaceTools::shared(), &panel, QSize(540, 600), parent),
      preferences_(preferences) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    connect(&tools_, &WorkspaceTools::bindingsChanged, this, &WorkspaceToolsSettings::refresh);
    connect(&tools_, &WorkspaceTools::messageChanged, this, &WorkspaceToolsSettings::refresh);
    sync();
}

QWidget* WorkspaceToolsSettings::build(bool compact) {
    return compact ? buildCompact() : buildExpanded();
}

void WorkspaceToolsSettings::forget() {
    fields_.clear();
    theme_ = nullptr;
    status_ = nullptr;
}

QLineEdit* WorkspaceToolsSettings::keyField(const QString& action) const {
    auto found = fields_.find(action);
    return found == fields_.end() ? nullptr : found->second;
}

void WorkspaceToolsSettings::refresh() {
    if (theme_) {
        const QSignalBlocker quiet(theme_);
        // A stored theme is not checked when read: an unknown one selects no row.
        theme_->setCurrentIndex(themes().indexOf(tools_.theme()));
    }
    if (status_) status_->setText(tools_.message());
    const WorkspaceTools::Bindings& bindings = tools_.bindings();
    for (const auto& [action, field] : fields_) {
        auto found = bindings.find(action);
        const QString letter = found == bindings.end() ? QString() : found->second;
        if (field->text() != letter) {
            const QSignalBlocker quiet(field);
            field->setText(letter);
        }
    }
}

QComboBox* WorkspaceToolsSettings::makeThemePicker(QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->addItems(themes());
    picker->setAccessibleName(QStringLiteral("Dark style"));
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        if (index >= 0) tools_.setTheme(picker->itemText(index));
    });
    theme_ = picker;
    return picker;
}

QLineEdit* WorkspaceToolsSettings::makeKeyField(const QString& action, int width, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("—"));
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignCenter);
    field->setAccessibleName(action);
    commitFieldText(
        field, this,
        [this, action] {
            const auto found = tools_.bindings().find(action);
            return found == tools_.bindings().end() ? QString() : found->second;
        },
        [this, action](const QString& text) {
            tools_.setKey(action, text);
            // The field shows what is stored: a refused entry goes back to the stored letter.
            refresh();
        });
    fields_[action] = field;
    return field;
}

QWidget* WorkspaceToolsSettings::buildExpanded() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(toolLabel(QStringLiteral("Appearance & custom shortcuts"), textFont(TextStyle::title2),
                                textColor(), body));

    auto* themeRow = new QHBoxLayout;
    themeRow->setSpacing(8);
    themeRow->addWidget(
        toolLabel(QStringLiteral("Dark style"), textFont(TextStyle::body), textColor(), body));
    QComboBox* picker = makeThemePicker(body);
    definition(picker, QStringLiteral("Change workspace surfaces while retaining functional colour coding"));
    themeRow->addWidget(picker);
    themeRow->addStretch(1);
    column->addLayout(themeRow);

    auto* profileRow = new QHBoxLayout;
    profileRow->setSpacing(8);
    auto* exporting = new QPushButton(QStringLiteral("Export profile…"), body);
    applyLook(exporting, std::make_shared<ActionButtonStyle>(ActionRole::process));
    exporting->setAccessibleName(exporting->text());
    definition(exporting, QString::fromLatin1(exportHelp));
    connect(exporting, &QPushButton::clicked, this, [this] { tools_.exportProfile(preferences_); });
    profileRow->addWidget(exporting);
    profileRow->addWidget(button(
        QStringLiteral("Import profile…"), QString::fromLatin1(importHelp),
        [this] { tools_.importProfile(preferences_); }, body));
    profileRow->addStretch(1);
    column->addLayout(profileRow);

    status_ = toolLabel({}, textFont(TextStyle::caption), muted(), body);
    status_->setWordWrap(true);
    status_->setAccessibleName(QStringLiteral("Status"));
    column->addWidget(status_);

    auto* rows = new QWidget;
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 8, 0);
    list->setSpacing(6);
    for (const QString& action : WorkspaceTools::actions()) {
        auto* row = new QHBoxLayout;
        row->addWidget(toolLabel(action, textFont(TextStyle::body), textColor(), rows));
        row->addStretch(1);
        row->addWidget(toolLabel(QString::fromLatin1(chord), textFont(TextStyle::body), muted(), rows));
        QLineEdit* field = makeKeyField(action, 45, rows);
        definition(field, QStringLiteral("Assign a unique letter for ") + action);
        row->addWidget(field);
        list->addLayout(row);
    }
    list->addStretch(1);
    column->addWidget(toolScrollArea(rows, Qt::Vertical, body), 1);

    column->addWidget(
        button(
            QStringLiteral("Reset custom keys"),
            QStringLiteral("Remove custom bindings; standard application shortcuts remain available"),
            [this] { tools_.setBindings({}); }, body),
        0, Qt::AlignLeft);
    return body;
}

QWidget* WorkspaceToolsSettings::buildCompact() {
    auto* body = new QWidget(this);
    body->setFont(systemFont(10));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    QComboBox* picker = makeThemePicker(body);
    picker->setFixedWidth(230);
    row->addWidget(picker);
    row->addWidget(button(
        QStringLiteral("Export profile…"), QString::fromLatin1(exportHelp),
        [this] { tools_.exportProfile(preferences_); }, body));
    row->addWidget(button(
        QStringLiteral("Import profile…"), QString::fromLatin1(importHelp),
        [this] { tools_.importProfile(preferences_); }, body));
    row->addWidget(button(
        QStringLiteral("Reset keys"),
        QStringLiteral("Remove custom key assignments and restore built-in shortcuts."),
        [this] { tools_.setBindings({}); }, body));
    row->addStretch(1);
    column->addLayout(row);

    auto* cells = new QWidget;
    auto* grid = new QGridLayout(cells);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    const std::vector<QString>& actions = WorkspaceTools::actions();
    for (int index = 0; index < int(actions.size()); ++index) {
        auto* cell = new QWidget(cells);
        cell->setFixedHeight(27);
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        QLabel* name = toolLabel(actions[std::size_t(index)], systemFont(10), textColor(), cell);
        name->setFixedWidth(140);
        line->addWidget(name);
        line->addWidget(toolLabel(QString::fromLatin1(chord), systemFont(10), muted(), cell));
        line->addWidget(makeKeyField(actions[std::size_t(index)], 35, cell));
        line->addStretch(1);
        // 230 wide, or as wide as the name column, the modifier text and the key field need.
        cell->setMinimumWidth(std::max(230, line->minimumSize().width()));
        const auto [gridRow, gridColumn] = compactCell(index);
        grid->addWidget(cell, gridRow, gridColumn);
    }
    cells->adjustSize();
    QScrollArea* area = toolScrollArea(cells, Qt::Horizontal, body);
    area->setMinimumHeight(4 * 27 + 14);
    column->addWidget(area);

    status_ = toolLabel({}, systemFont(10), muted(), body);
    status_->setAccessibleName(QStringLiteral("Status"));
    column->addWidget(status_);
    column->addStretch(1);
    return body;
}

} // namespace tq

#include "moc_WorkspaceToolsSettings.cpp"
