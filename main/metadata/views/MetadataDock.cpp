#include "main/metadata/views/MetadataDock.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataFieldRows.hpp"
#include "main/metadata/views/MetadataFileList.hpp"
#include "main/metadata/views/MetadataPreview.hpp"
#include "main/metadata/views/MetadataViewStyle.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ToolForm.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace tq {

namespace {

// The dock's plain buttons: the panels' function button with its label at 10 points.
class DockButton : public FunctionButton {
  public:
    DockButton() : FunctionButton(textColor()) {}
    QFont font() const override { return systemFont(10, QFont::Medium); }
    QSizeF minimumSize() const override { return {0, 22}; }
};

class DockActionButton : public ActionButtonStyle {
  public:
    using ActionButtonStyle::ActionButtonStyle;
    QSizeF minimumSize() const override { return {0, 22}; }
};

class DockExpander : public ExpanderButtonStyle {
  public:
    DockExpander() : ExpanderButtonStyle(true, QColor::fromRgbF(0.82f, 0.75f, 0.45f)) {}
    QFont font() const override { return systemFont(10, QFont::DemiBold); }
};

QPushButton* dockButton(const QString& text, std::shared_ptr<ButtonLook> look, const QString& help,
                        QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    applyLook(made, std::move(look));
    made->setAccessibleName(text);
    definition(made, help);
    return made;
}

} // namespace

RulePicker::RulePicker(QWidget* parent) : QComboBox(parent) {
    for (MetadataRule rule : allMetadataRules())
        addItem(QString::fromStdString(rawValue(rule)));
    setFont(systemFont(10));
    setFixedWidth(115);
    setAccessibleName(QStringLiteral("Rule"));
}

void RulePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(QPen(hasFocus() ? accent() : lineColor(), 1));
    painter.setBrush(canvasColor());
    painter.drawRoundedRect(frame, 5, 5);
    const QRectF chevron(frame.right() - 15, frame.center().y() - 5, 10, 10);
    SymbolTable::paint(painter, chevron, QStringLiteral("chevron.down"), muted());
    painter.setPen(textColor());
    painter.setFont(font());
    const QRectF text = frame.adjusted(7, 0, -19, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, int(text.width())));
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setFont(systemFont(9));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Status"));
}

void StatusLine::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleDescription(text);
    update();
}

QString StatusLine::shownText() const {
    const QString first = text_.section(QLatin1Char('\n'), 0, 0);
    const bool more = first.size() < text_.size();
    const QString line = more ? first + QStringLiteral(" \u2026") : first;
    return fontMetrics().elidedText(line, Qt::ElideRight, width());
}

QSize StatusLine::sizeHint() const {
    return {100, fontMetrics().height()};
}

QSize StatusLine::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(muted());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

MetadataDock::MetadataDock(MetadataModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAccessibleName(QStringLiteral("Metadata"));
    setStyleSheet(metadataViewStyle());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(workbenchPanel(content, WorkbenchPalette::files(), this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(5);
    column->addWidget(topRow(content));

    auto* split = new QSplitter(Qt::Horizontal, content);
    split->setAccessibleName(QStringLiteral("Files and rules"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(7);
    QListView* list = dockFileList(model_, split);
    list->setMinimumWidth(180);
    list->setMaximumWidth(300);
    split->addWidget(list);
    split->addWidget(rulePane(split));
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 600});
    column->addWidget(split, 1);

    auto* status = new StatusLine(content);
    column->addWidget(status);
    follow(message, [this, status] { status->setText(model_.message()); });
    follow(busy, [this, content] { content->setEnabled(!model_.busy()); });

    using M = MetadataModel;
    const std::pair<void (M::*)(), Part> watched[] = {
        {&M::filesChanged, files},
        {&M::targetsChanged, targets},
        {&M::enabledChanged, enabled},
        {&M::rulesChanged, rules},
        {&M::valuesChanged, values},
        {&M::includeArtworkChanged, artwork},
        {&M::selectedOnlyChanged, selectedOnly},
        {&M::messageChanged, message},
        {&M::busyChanged, busy},
    };
    for (const auto& [signal, part] : watched)
        connect(&model, signal, this, [this, part = part] { refreshPart(part); });
    for (int part = 0; part < count; ++part)
        refreshPart(Part(part));
}

void MetadataDock::follow(Part part, std::function<void()> refresher) {
    parts_[part].push_back(std::move(refresher));
}

void MetadataDock::refreshPart(Part part) {
    for (const auto& refresher : parts_[part])
        refresher();
}

QWidget* MetadataDock::topRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QPushButton* add =
        dockButton(QStringLiteral("Add WAVs\u2026"), std::make_shared<DockButton>(),
                   QStringLiteral("Queue multiple RIFF WAV/BWF files for metadata processing"), row);
    connect(add, &QPushButton::clicked, this, [this] { model_.add(); });
    line->addWidget(add);
    auto* only = new PanelCheckBox(QStringLiteral("Selected files only"), row);
    only->setFont(systemFont(10));
    only->setAccessibleName(only->text());
    definition(only, QStringLiteral("Apply rules only to checked files; otherwise use the entire queue"));
    connect(only, &QCheckBox::clicked, this, [this](bool on) { model_.setSelectedOnly(on); });
    follow(selectedOnly, [this, only] { only->setChecked(model_.selectedOnly()); });
    line->addWidget(only);
    auto* count = new QLabel(row);
    count->setFont(systemFont(10));
    QPalette colours = count->palette();
    colours.setColor(QPalette::WindowText, muted());
    count->setPalette(colours);
    follow(files, [this, count] {
        const QString text = QString::number(model_.files().size()) + QStringLiteral(" files");
        count->setText(text);
        count->setAccessibleName(text);
    });
    line->addWidget(count);
    line->addStretch(1);
    QPushButton* full = dockButton(QStringLiteral("Full editor\u2026"), std::make_shared<DockExpander>(),
                                   QStringLiteral("Open all metadata fields, artwork and templates"), row);
    connect(full, &QPushButton::clicked, this, [] { ToolWindows::shared().metadataWindow(); });
    line->addWidget(full);
    QPushButton* preview =
        dockButton(QStringLiteral("Preview\u2026"), std::make_shared<DockButton>(),
                   QStringLiteral("Inspect proposed field changes without writing files"), row);
    connect(preview, &QPushButton::clicked, this, [this] { previewRules(model_); });
    line->addWidget(preview);
    QPushButton* save = dockButton(QStringLiteral("Save tagged copies\u2026"),
                                   std::make_shared<DockActionButton>(ActionRole::process),
                                   QStringLiteral("Write tagged copies; source files stay unchanged"), row);
    connect(save, &QPushButton::clicked, this, [this] { model_.exportCopies(); });
    line->addWidget(save);
    follow(files, [this, preview, save] {
        preview->setEnabled(canPreview(model_));
        save->setEnabled(canSaveCopies(model_));
    });
    const auto enableSave = [this, save] { save->setEnabled(canSaveCopies(model_)); };
    follow(enabled, enableSave);
    follow(artwork, enableSave);
    return row;
}

QWidget* MetadataDock::rulePane(QWidget* parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 0, 6, 0);
    column->setSpacing(5);
    for (const MetadataFieldRow& row : metadataFieldRows())
        column->addWidget(ruleRow(row.id, row.title, content));
    column->addStretch(1);
    QScrollArea* area = toolScrollArea(content, Qt::Vertical, parent);
    area->setAccessibleName(QStringLiteral("Field rules"));
    area->setMinimumWidth(200);
    return area;
}

QWidget* MetadataDock::ruleRow(const std::string& id, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setAccessibleName(title);
    definition(row, ruleRowDefinition(title));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* check = new PanelCheckBox(title, row);
    check->setFont(systemFont(10));
    check->setAccessibleName(title);
    check->setFixedWidth(170);
    connect(check, &QCheckBox::clicked, this, [this, id](bool on) {
        std::set<std::string> checked = model_.enabled();
        if (on)
            checked.insert(id);
        else
            checked.erase(id);
        model_.setEnabled(checked);
    });
    follow(enabled, [this, check, id] { check->setChecked(model_.enabled().count(id) > 0); });
    line->addWidget(check);

    auto* picker = new RulePicker(row);
    connect(picker, &QComboBox::activated, this, [this, id](int index) {
        if (index < 0 || std::size_t(index) >= allMetadataRules().size()) return;
        // Any choice, "Replace" included, stores an explicit entry.
        std::map<std::string, MetadataRule> rules = model_.rules();
        rules[id] = allMetadataRules()[std::size_t(index)];
        model_.setRules(rules);
    });
    follow(rules, [this, picker, id] {
        const auto found = model_.rules().find(id);
        const MetadataRule rule = found == model_.rules().end() ? MetadataRule::replace : found->second;
        const auto& all = allMetadataRules();
        const int index = int(std::find(all.begin(), all.end(), rule) - all.begin());
        if (picker->currentIndex() != index) {
            const QSignalBlocker quiet(picker);
            picker->setCurrentIndex(index);
        }
    });
    line->addWidget(picker);

    auto* field = new QLineEdit(row);
    field->setFont(systemFont(10));
    field->setPlaceholderText(QStringLiteral("Value or {filename} / {index} / {value}"));
    field->setAccessibleName(title);
    commitFieldValue(field, this, model_, id);
    follow(values, [this, field, id] {
        const auto found = model_.values().find(id);
        const QString text =
            found == model_.values().end() ? QString() : QString::fromStdString(found->second);
        if (field->text() != text) field->setText(text);
    });
    line->addWidget(field, 1);
    return row;
}

} // namespace tq

#include "moc_MetadataDock.cpp"
