#include "main/metadata/views/MetadataView.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/history/views/SettingsHistoryButtons.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/ArtworkThumbnail.hpp"
#include "main/metadata/views/MetadataFieldRows.hpp"
#include "main/metadata/views/MetadataFileList.hpp"
#include "main/metadata/views/MetadataViewStyle.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QEvent>
#include <QFontDatabase>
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

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    QLabel* made = toolLabel(text, font, colour, parent);
    made->setAccessibleName(text);
    return made;
}

// Sets a label's text (and accessible name) when it changed.
void showText(QLabel* target, const QString& text) {
    if (target->text() == text) return;
    target->setText(text);
    target->setAccessibleName(text);
}

} // namespace

MetadataView::MetadataView(MetadataModel& model, QWidget* parent)
    : ToolForm(WorkspaceTools::shared(), &panel, {preferredWidth, preferredHeight}, parent), model_(model),
      thumbnails_(new ArtworkThumbnailCache(model, this)) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    setStyleSheet(metadataViewStyle());
    using M = MetadataModel;
    const std::pair<void (M::*)(), Part> watched[] = {
        {&M::filesChanged, files},
        {&M::selectedChanged, selected},
        {&M::valuesChanged, values},
        {&M::enabledChanged, enabled},
        {&M::rulesChanged, rules},
        {&M::selectedOnlyChanged, selectedOnly},
        {&M::messageChanged, message},
        {&M::busyChanged, busy},
        {&M::templateNameChanged, templateName},
        {&M::includeArtworkChanged, artwork},
        {&M::artworkNameChanged, artwork},
    };
    for (const auto& [signal, part] : watched)
        connect(&model, signal, this, [this, part = part] { refreshPart(part); });
    sync();
}

void MetadataView::follow(Part part, std::function<void()> refresher) {
    refreshers.push_back(refresher);
    parts_[part].push_back(std::move(refresher));
}

void MetadataView::refreshPart(Part part) {
    for (const auto& refresher : parts_[part])
        refresher();
}

bool MetadataView::event(QEvent* event) {
    const bool handled = ToolForm::event(event);
    // The host marks its header after it made the view compact.
    if ((event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::ParentChange) &&
        history_) {
        history_->setVisible(!compact() || !toolHasHeader(this));
        placeHeader();
    }
    return handled;
}

void MetadataView::placeHeader() {
    // The dock's header names the tool already.
    if (titles_) titles_->setVisible(!(compact() && toolHasHeader(this)));
}

void MetadataView::forget() {
    for (auto& list : parts_)
        list.clear();
}

QWidget* MetadataView::build(bool compact) {
    auto* body = new QWidget;
    body->setObjectName(compact ? QStringLiteral("compactBody") : QStringLiteral("expandedBody"));
    auto* column = new QVBoxLayout(body);
    const int spacing = compact ? 5 : 18;
    const int padding = compact ? 6 : 24;
    column->setSpacing(spacing);
    column->setContentsMargins(padding, padding, padding, padding);
    setMinimumSize(compact ? QSize(0, 0) : QSize(940, 650));

    // Hidden while the dock's header carries the docked tool's settings undo.
    history_ = new SettingsHistoryButtons(model_.settingsHistory(), body);
    history_->setVisible(!compact || !toolHasHeader(this));
    column->addWidget(history_, 0, Qt::AlignLeft);

    auto* split = new QSplitter(Qt::Horizontal, body);
    split->setAccessibleName(QStringLiteral("Files and fields"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(compact ? 5 : 9);
    split->addWidget(filePane(split));
    QLabel* summary = label({}, textFont(TextStyle::caption), muted(), body);
    summary->setWordWrap(true);
    const auto showSummary = [this, summary] { showText(summary, targetSummary(model_)); };
    follow(rules, showSummary);
    follow(selectedOnly, showSummary);
    QLabel* note = label(QStringLiteral("Writes new RIFF WAV copies. Audio payload and unrelated chunks are "
                                        "preserved. RF64/BW64 are not supported. BWF text is ASCII; INFO "
                                        "uses UTF-8."),
                         textFont(TextStyle::caption), muted(), body);
    note->setWordWrap(true);
    if (compact) {
        // A low dock leaves the batch list the whole height of its pane: the header, the template
        // row, the fields and the status area beside its note share the pane beside it, the
        // summary folded into the header row.
        auto* side = new QWidget(split);
        auto* stack = new QVBoxLayout(side);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(spacing);
        QWidget* top = header(side);
        // The title, where no host header names the tool, goes over both panes.
        headerLine_->removeWidget(titles_);
        titles_->setParent(body);
        column->addWidget(titles_);
        headerLine_->insertWidget(0, summary, 10);
        stack->addWidget(top);
        stack->addWidget(templateRow(side));
        stack->addWidget(fieldPane(side), 1);
        auto* footer = new QHBoxLayout;
        footer->setSpacing(10);
        footer->addWidget(statusArea(side), 1, Qt::AlignTop);
        footer->addWidget(note, 1);
        stack->addLayout(footer);
        split->addWidget(side);
    } else {
        column->addWidget(header(body));
        column->addWidget(templateRow(body));
        column->addWidget(summary);
        split->addWidget(fieldPane(split));
    }
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({280, 760});
    column->addWidget(split, 1);
    if (!compact) {
        column->addWidget(statusArea(body));
        column->addWidget(note);
    }

    follow(busy, [this, body] { body->setEnabled(!model_.busy()); });
    placeHeader();
    return body;
}

QWidget* MetadataView::header(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Metadata studio"),
                            compact() ? textFont(TextStyle::headline) : systemFont(26), textColor(), row));
    titles->addWidget(label(QStringLiteral("WAV / Broadcast Wave \u00B7 batch tagging"),
                            textFont(compact() ? TextStyle::caption : TextStyle::body), muted(), row));
    titles_ = new QWidget(row);
    titles_->setLayout(titles);
    titles->setContentsMargins(0, 0, 0, 0);
    line->addWidget(titles_);
    line->addStretch(1);
    headerLine_ = line;
    QWidget* add = button(
        QStringLiteral("Add WAV files\u2026"), {}, [this] { model_.add(); }, row);
    defined(add, "Add WAV files\u2026");
    line->addWidget(add);
    auto* save = new QPushButton(QStringLiteral("Save tagged copies\u2026"), row);
    applyLook(save, std::make_shared<ActionButtonStyle>(ActionRole::process));
    save->setAccessibleName(save->text());
    defined(save, "Save tagged copies\u2026");
    connect(save, &QPushButton::clicked, this, [this] { model_.exportCopies(); });
    line->addWidget(save);
    const auto enable = [this, save] { save->setEnabled(canSaveCopies(model_)); };
    follow(files, enable);
    follow(enabled, enable);
    follow(artwork, enable);
    return row;
}

namespace {

// The template row's band: white at 4 %.
class Band : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(Qt::white, 0.04));
    }
};

// A box on the accent at 4 % with rounded corners of radius 8.
class ArtworkBand : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent(), 0.04));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

QWidget* MetadataView::templateRow(QWidget* parent) {
    auto* band = new Band(parent);
    band->setAccessibleName(QStringLiteral("Template"));
    auto* line = new QHBoxLayout(band);
    const int padding = compact() ? 5 : 10;
    line->setContentsMargins(padding, padding, padding, padding);
    line->setSpacing(compact() ? 6 : 12);
    auto* symbol = new QLabel(band);
    symbol->setPixmap(
        SymbolTable::pixmap(QStringLiteral("doc.badge.gearshape"), accent(), 16, devicePixelRatioF()));
    line->addWidget(symbol);
    QLabel* title = label(QStringLiteral("Template"), textFont(TextStyle::callout), textColor(), band);
    defined(title, "Template");
    line->addWidget(title);

    auto* name = new QLineEdit(band);
    name->setPlaceholderText(QStringLiteral("Template name"));
    name->setAccessibleName(QStringLiteral("Template name"));
    name->setMaximumWidth(260);
    name->setMinimumWidth(compact() ? 90 : 160);
    defined(name, "Template name");
    commitFieldText(
        name, this, [this] { return model_.templateName(); },
        [this](const QString& text) { model_.setTemplateName(text); });
    follow(templateName, [this, name] {
        if (name->text() != model_.templateName()) name->setText(model_.templateName());
    });
    line->addWidget(name, 1);

    QWidget* save = button(
        QStringLiteral("Save template\u2026"), {}, [this] { model_.saveTemplate(); }, band);
    defined(save, "Save template\u2026");
    QWidget* load = button(
        QStringLiteral("Load template\u2026"), {}, [this] { model_.loadTemplate(); }, band);
    // Saving and loading share one explanation.
    defined(load, "Save template\u2026");
    QWidget* reset = button(
        QStringLiteral("Reset"), QStringLiteral("Reset the metadata template fields."),
        [this] { model_.resetTemplate(); }, band);
    line->addWidget(save);
    line->addWidget(load);
    line->addWidget(reset);
    line->addStretch(1);
    QLabel* count = label({}, textFont(TextStyle::caption), muted(), band);
    line->addWidget(count);
    follow(enabled, [this, save, count] {
        save->setEnabled(canSaveTemplate(model_));
        showText(count, selectedFieldsText(model_));
    });
    follow(artwork, [this, save] { save->setEnabled(canSaveTemplate(model_)); });
    return band;
}

QWidget* MetadataView::filePane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    pane->setMinimumWidth(240);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact() ? 4 : 8);
    QLabel* caption = label({}, textFont(TextStyle::caption), accent(), pane);
    follow(files, [this, caption] { showText(caption, batchCaption(model_)); });
    QListView* list = studioFileList(model_, compact(), pane);
    // Compact, the list keeps a row whatever the dock leaves.
    if (compact()) list->setMinimumHeight(44);
    QWidget* clear = button(
        QStringLiteral("Clear batch"), {},
        [this] {
            // Only the queue and the inspected file go; the set-up stays as it is.
            model_.setFiles({});
            model_.setSelected(std::nullopt);
        },
        pane);
    defined(clear, "Clear batch");
    if (compact()) {
        // The caption and the button share a line, leaving the height to the list.
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->addWidget(caption, 1);
        top->addWidget(clear);
        column->addLayout(top);
        column->addWidget(list, 1);
    } else {
        column->addWidget(caption);
        column->addWidget(list, 1);
        column->addWidget(clear, 0, Qt::AlignLeft);
    }
    return pane;
}

QWidget* MetadataView::fieldPane(QWidget* parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 8, 0);
    column->setSpacing(compact() ? 6 : 12);
    QLabel* note = label(QStringLiteral("Check a field to replace it in every queued file. Unchecked fields "
                                        "are preserved."),
                         textFont(TextStyle::callout), muted(), content);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addWidget(artworkBox(content));
    for (const MetadataFieldRow& row : metadataFieldRows())
        column->addWidget(fieldRow(row.id, row.title, content));
    column->addStretch(1);
    QScrollArea* area = toolScrollArea(content, Qt::Vertical, parent);
    area->setAccessibleName(QStringLiteral("Fields"));
    area->setMinimumWidth(540);
    return area;
}

QWidget* MetadataView::artworkBox(QWidget* parent) {
    auto* box = new ArtworkBand(parent);
    box->setAccessibleName(QStringLiteral("Artwork"));
    auto* line = new QHBoxLayout(box);
    const int padding = compact() ? 5 : 12;
    line->setContentsMargins(padding, padding, padding, padding);
    line->setSpacing(16);
    line->addWidget(new ArtworkThumbnail(*thumbnails_, compact() ? 60 : 112, box), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(compact() ? 4 : 8);
    QLabel* heading = label(QStringLiteral("Cover artwork"), textFont(TextStyle::headline), textColor(), box);
    defined(heading, "Cover artwork");
    column->addWidget(heading);
    QLabel* caption = label({}, textFont(TextStyle::caption), textColor(), box);
    caption->setWordWrap(true);
    caption->setMaximumHeight(2 * caption->fontMetrics().lineSpacing());
    column->addWidget(caption);
    auto* apply = new PanelCheckBox(QStringLiteral("Apply artwork to every queued file"), box);
    apply->setAccessibleName(apply->text());
    defined(apply, "Apply artwork to every queued file");
    connect(apply, &QCheckBox::clicked, this, [this](bool on) { model_.setIncludeArtwork(on); });
    column->addWidget(apply);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QWidget* choose = button(
        QStringLiteral("Choose image\u2026"), {}, [this] { model_.chooseArtwork(); }, box);
    defined(choose, "Choose image\u2026");
    QWidget* remove = button(
        QStringLiteral("Remove artwork"), {}, [this] { removeArtwork(); }, box);
    defined(remove, "Remove artwork");
    buttons->addWidget(choose);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    column->addLayout(buttons);
    QLabel* note =
        label(QStringLiteral("JPEG or PNG \u00B7 up to 10 MB \u00B7 embedded ID3 cover art. Some WAV "
                             "players do not display artwork. Replacing artwork replaces all "
                             "embedded pictures."),
              textFont(TextStyle::caption2), muted(), box);
    note->setWordWrap(true);
    column->addWidget(note);
    line->addLayout(column, 1);
    follow(artwork, [this, caption, apply] {
        showText(caption, model_.artworkName());
        apply->setChecked(model_.includeArtwork());
    });
    return box;
}

void MetadataView::removeArtwork() {
    // Three settings of one press: one undo step of the current input event.
    model_.setArtworkData(std::nullopt);
    model_.setArtworkName(QStringLiteral("Remove embedded pictures on export"));
    model_.setIncludeArtwork(true);
}

QWidget* MetadataView::fieldRow(const std::string& id, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setAccessibleName(title);
    definition(row, fieldRowDefinition(title));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(compact() ? 6 : 10);
    auto* check = new PanelCheckBox({}, row);
    check->setAccessibleName(QStringLiteral("Apply ") + title);
    connect(check, &QCheckBox::clicked, this, [this, id](bool on) {
        std::set<std::string> checked = model_.enabled();
        if (on)
            checked.insert(id);
        else
            checked.erase(id);
        model_.setEnabled(checked);
    });
    line->addWidget(check);
    QLabel* name = label(title, textFont(TextStyle::callout), textColor(), row);
    name->setFixedWidth(190);
    defined(name, title.toStdString());
    line->addWidget(name);
    auto* field = new QLineEdit(row);
    field->setPlaceholderText(QStringLiteral("Unchanged unless checked"));
    field->setAccessibleName(title);
    defined(field, title.toStdString());
    commitFieldValue(field, this, model_, id);
    line->addWidget(field, 1);
    follow(enabled, [this, check, id] { check->setChecked(model_.enabled().count(id) > 0); });
    follow(values, [this, field, id] {
        const auto found = model_.values().find(id);
        const QString text =
            found == model_.values().end() ? QString() : QString::fromStdString(found->second);
        if (field->text() != text) field->setText(text);
    });
    return row;
}

QWidget* MetadataView::statusArea(QWidget* parent) {
    auto* text = new QLabel;
    text->setFont(monospacedFont(11));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAccessibleName(QStringLiteral("Status"));
    QPalette colours = text->palette();
    colours.setColor(QPalette::WindowText, textColor());
    text->setPalette(colours);
    QScrollArea* area = toolScrollArea(text, Qt::Vertical, parent);
    area->setFixedHeight(compact() ? 24 : 80);
    area->setAccessibleName(QStringLiteral("Status area"));
    // Its name says what it is; a screen reader reads the message as its description.
    follow(message, [this, text] {
        text->setText(model_.message());
        text->setAccessibleDescription(model_.message());
    });
    return area;
}

} // namespace tq

#include "moc_MetadataView.cpp"
