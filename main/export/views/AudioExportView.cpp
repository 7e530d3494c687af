#include "main/export/views/AudioExportView.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/export/views/ExportPanelText.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PickerRows.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace tq {

namespace {

using namespace ExportPanelText;

constexpr int kNameWidth = 260;
constexpr int kRemoveSide = 16;

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

// The panel kit's dark fields: pickers, the Vorbis slider, progress bars and scroll bars.
QString controlSheet() {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 1px 6px; min-height: 18px; }"
               "QComboBox:disabled { color: %4; border-color: %5; }"
               "QComboBox::drop-down { border: none; width: 16px; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
               " selection-background-color: %6; selection-color: %1; }"
               "QSlider::groove:horizontal { background: %3; height: 4px; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %6; height: 4px; border-radius: 2px; }"
               "QSlider::sub-page:horizontal:disabled { background: %5; }"
               "QSlider::handle:horizontal { background: %2; width: 12px; height: 12px; margin: -4px 0;"
               " border-radius: 6px; }"
               "QSlider::handle:horizontal:disabled { background: %4; }"
               "QProgressBar { background: %3; border: none; border-radius: 3px; max-height: 6px;"
               " min-height: 6px; color: transparent; }"
               "QProgressBar::chunk { background: %6; border-radius: 3px; }"
               "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
               "QListView { background: %7; border: 1px solid %5; border-radius: 5px; }"
               "QScrollBar:horizontal { background: %1; height: 8px; border: none; border-radius: 4px; }"
               "QScrollBar::handle:horizontal { background: %3; min-width: 24px; border-radius: 4px; }"
               "QScrollBar:vertical { background: %1; width: 8px; border: none; border-radius: 4px; }"
               "QScrollBar::handle:vertical { background: %3; min-height: 24px; border-radius: 4px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(css(canvasColor()), css(textColor()), css(lineColor()), css(muted()),
             css(withOpacity(lineColor(), 0.5)), css(accent()), css(withOpacity(canvasColor(), 0.5)));
}

QString lookup(const char* term) {
    return QString::fromStdString(DefinitionText::lookup(term));
}

QPushButton* functionButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    applyLook(button, std::make_shared<FunctionButton>(WorkbenchPalette::files()));
    button->setAccessibleName(text);
    return button;
}

QPushButton* actionButton(const QString& text, ActionRole role, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    applyLook(button, std::make_shared<ActionButtonStyle>(role));
    button->setAccessibleName(text);
    return button;
}

// A picker of the panel: the styled field with the kit's chevron drawn in its drop-down part.
class PanelPicker : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        const QRectF arrow(width() - 15, (height() - 9) / 2.0, 9, 9);
        SymbolTable::paint(painter, arrow, QStringLiteral("chevron.down"),
                           isEnabled() ? textColor() : muted());
    }
};

QComboBox* picker(const QString& label, QWidget* parent) {
    auto* combo = new PanelPicker(parent);
    combo->setStyleSheet(controlSheet());
    drawListRows(combo);
    combo->setAccessibleName(label);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// A labelled control: the label, then the control.
QWidget* labelled(const QString& title, QWidget* control, const QFont& font, QWidget* parent,
                  QLabel** label = nullptr) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel* text = toolLabel(title, font, textColor(), box);
    row->addWidget(text);
    control->setParent(box);
    row->addWidget(control);
    if (label) *label = text;
    return box;
}

QLabel* caption(const QString& text, const QColor& colour, QWidget* parent) {
    QLabel* label = toolLabel(text, textFont(TextStyle::caption), colour, parent);
    label->setWordWrap(true);
    return label;
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(css(lineColor())));
    return line;
}

// A one-line label that elides its text in the middle to its width.
class MiddleElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        fit();
    }
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

  private:
    void fit() { QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(20, width()))); }
    QString full_;
};

// The compact panel's scroll area over the format group and the delivery column: side by side,
// the delivery column 270 to 540 wide, where the area is wide enough for both; otherwise the
// delivery column stands under the format group, so a narrow dock scrolls the strip down rather
// than sideways.
class FormatDeliveryArea : public QScrollArea {
  public:
    FormatDeliveryArea(QWidget* group, QWidget* delivery, QWidget* parent) : QScrollArea(parent) {
        auto* strip = new QWidget;
        group->setParent(strip);
        delivery->setParent(strip);
        group_ = group;
        delivery_ = delivery;
        rule_ = divider(Qt::Vertical, strip);
        columns_ = new QBoxLayout(QBoxLayout::LeftToRight, strip);
        columns_->setContentsMargins(0, 0, 0, 0);
        columns_->setSpacing(12);
        columns_->addWidget(group, 0, Qt::AlignTop);
        columns_->addWidget(rule_);
        columns_->addWidget(delivery, 10, Qt::AlignTop);
        columns_->addStretch(1);
        setWidget(strip);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        arrange();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        arrange();
        QScrollArea::resizeEvent(event);
    }

  private:
    void arrange() {
        // Measured against the width a vertical bar would leave, so the choice does not flip as the
        // bar comes and goes.
        const int room = width() - verticalScrollBar()->sizeHint().width();
        const bool beside = room >= group_->minimumWidth() + 2 * columns_->spacing() + 1 + 270;
        if (arranged_ && beside == beside_) return;
        arranged_ = true;
        beside_ = beside;
        columns_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        rule_->setFrameShape(beside ? QFrame::VLine : QFrame::HLine);
        columns_->setAlignment(group_, beside ? Qt::AlignTop : Qt::AlignLeft);
        columns_->setAlignment(delivery_, beside ? Qt::AlignTop : Qt::AlignLeft);
        if (beside) {
            delivery_->setMinimumWidth(270);
            delivery_->setMaximumWidth(540);
            rule_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            delivery_->setFixedWidth(group_->minimumWidth());
            rule_->setMaximumWidth(group_->minimumWidth());
        }
    }

    QWidget* group_;
    QWidget* delivery_;
    QFrame* rule_;
    QBoxLayout* columns_;
    bool arranged_ = false;
    bool beside_ = true;
};

void setFolderText(QLabel* label, const QString& text) {
    static_cast<MiddleElidedLabel*>(label)->setFullText(text);
}

} // namespace

// The batch list's rows over the model's items, built by the list view as they come into sight.
class BatchListModel : public QAbstractListModel {
  public:
    explicit BatchListModel(AudioExportModel& model, QObject* parent)
        : QAbstractListModel(parent), m_(model) {
        ids_ = currentIds();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_.items().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || size_t(index.row()) >= m_.items().size()) return {};
        const AudioBatchItem& item = m_.items()[size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return item.name;
        if (role == Qt::UserRole) return item.result;
        return {};
    }
    // One entry's result changed: only its row is drawn again.
    void rowChanged(int row) {
        if (row < 0 || row >= rowCount()) return;
        emit dataChanged(index(row), index(row));
    }
    // The list changed: rows are made again only when entries came or went.
    void listChanged() {
        std::vector<Uuid> now = currentIds();
        if (now == ids_) return;
        beginResetModel();
        ids_ = std::move(now);
        endResetModel();
    }

  private:
    std::vector<Uuid> currentIds() const {
        std::vector<Uuid> ids;
        ids.reserve(m_.items().size());
        for (const AudioBatchItem& item : m_.items())
            ids.push_back(item.id);
        return ids;
    }
    AudioExportModel& m_;
    std::vector<Uuid> ids_;
};

namespace {

// Paints one batch row: the name in a 260-wide box, the result caption (orange for a failure),
// and the remove button while no run is working.
class BatchRowDelegate : public QStyledItemDelegate {
  public:
    BatchRowDelegate(AudioExportModel& model, QObject* parent) : QStyledItemDelegate(parent), m_(model) {}

    static QRect removeRect(const QRect& row) {
        return QRect(row.right() - kRemoveSide - 4, row.top() + (row.height() - kRemoveSide) / 2, kRemoveSide,
                     kRemoveSide);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const QFontMetrics name(textFont(TextStyle::body));
        return {kNameWidth + 200, std::max(name.height(), kRemoveSide) + 6};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect row = option.rect.adjusted(6, 0, -2, 0);
        const QFont nameFont = textFont(TextStyle::body);
        const QFont captionFont = textFont(TextStyle::caption);
        painter->setFont(nameFont);
        painter->setPen(textColor());
        const QRect nameBox(row.left(), row.top(), kNameWidth, row.height());
        painter->drawText(
            nameBox, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, kNameWidth - 6));
        const QString result = index.data(Qt::UserRole).toString();
        painter->setFont(captionFont);
        painter->setPen(result.startsWith(QLatin1String("Failed")) ? systemColor(SystemColor::orange)
                                                                   : muted());
        const int resultRight = m_.working() ? row.right() : removeRect(option.rect).left() - 6;
        const QRect resultBox(nameBox.right() + 1, row.top(), std::max(0, resultRight - nameBox.right()),
                              row.height());
        painter->drawText(resultBox, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(captionFont).elidedText(result, Qt::ElideRight, resultBox.width()));
        if (!m_.working())
            SymbolTable::paint(*painter, QRectF(removeRect(option.rect)).adjusted(3, 3, -3, -3),
                               QStringLiteral("xmark"), muted());
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease || m_.working()) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!removeRect(option.rect).contains(mouse->position().toPoint())) return false;
        if (size_t(index.row()) >= m_.items().size()) return false;
        const Uuid id = m_.items()[size_t(index.row())].id;
        std::vector<AudioBatchItem> kept;
        kept.reserve(m_.items().size());
        for (const AudioBatchItem& item : m_.items())
            if (item.id != id) kept.push_back(item);
        m_.setItems(kept);
        return true;
    }

  private:
    AudioExportModel& m_;
};

} // namespace

AudioExportView::AudioExportView(Studio& studio, QWidget* parent)
    : QWidget(parent), s_(studio), m_(studio.exportModel()), listModel_(new BatchListModel(m_, this)),
      lastFormat_(m_.options().format) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(&m_, &AudioExportModel::batchChanged, this, [this] { build(compact_); });
    connect(&m_, &AudioExportModel::optionsChanged, this, &AudioExportView::optionsChanged);
    connect(&m_, &AudioExportModel::itemsChanged, this, &AudioExportView::syncItems);
    connect(&m_, &AudioExportModel::itemChanged, this, [this](int index) { listModel_->rowChanged(index); });
    connect(&m_, &AudioExportModel::completedChanged, this, &AudioExportView::syncProgress);
    connect(&m_, &AudioExportModel::workingChanged, this, &AudioExportView::syncWorking);
    connect(&m_, &AudioExportModel::cancelRequestedChanged, this, &AudioExportView::syncMainButton);
    connect(&m_, &AudioExportModel::folderChanged, this, &AudioExportView::syncFolder);
    connect(&m_, &AudioExportModel::messageChanged, this, &AudioExportView::syncMessage);
    connect(&m_, &AudioExportModel::allFormatsChanged, this, &AudioExportView::syncChecks);
    connect(&m_, &AudioExportModel::selectionOnlyChanged, this, &AudioExportView::syncChecks);
    connect(&m_, &AudioExportModel::channelOnlyChanged, this, &AudioExportView::syncChecks);
    // Undo and Redo follow every history, the rack line the rack, the check boxes the selection.
    connect(&s_, &Studio::changed, this, &AudioExportView::syncStudio);
    connect(&s_, &Studio::sessionsChanged, this, &AudioExportView::syncStudio);
    build(compactTool(this));
}

void AudioExportView::follow() {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_) build(wanted);
}

void AudioExportView::showEvent(QShowEvent* event) {
    follow();
    QWidget::showEvent(event);
}

void AudioExportView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

void AudioExportView::closeTool(Studio& studio) {
    const QString title = QString::fromLatin1(toolTitle);
    // Removing the docked entry may delete the view that asked: nothing of it is used after.
    EmbeddedToolState& state = EmbeddedToolState::shared();
    std::vector<QString> tabs;
    for (const auto& [tab, item] : state.items())
        if (item.title == title) tabs.push_back(tab);
    for (const QString& tab : tabs)
        state.remove(tab);
    if (QWidget* window = ToolWindows::shared().window(title)) window->close();
    studio.setExportVisible(false);
}

void AudioExportView::showFolder(const QString& folder) {
    // Through the desktop's URL handler, never a command line.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QRect AudioExportView::removeButtonRect(int row) const {
    if (!list_ || m_.working()) return {};
    const QRect rect = list_->visualRect(listModel_->index(row));
    return rect.isValid() ? BatchRowDelegate::removeRect(rect) : QRect();
}

QWidget* AudioExportView::formatControls(QWidget* parent) {
    const QFont font = compact_ ? systemFont(11) : textFont(TextStyle::body);
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("formatGroup"));
    group->setAttribute(Qt::WA_StyledBackground);
    group->setStyleSheet(
        QStringLiteral("#formatGroup { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(css(withOpacity(textColor(), 0.04)), css(withOpacity(lineColor(), 0.9))));
    group->setAccessibleName(QStringLiteral("Format & quality"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(compact_ ? 8 : 12);
    column->addWidget(toolLabel(QStringLiteral("Format & quality"),
                                compact_ ? systemFont(11, QFont::DemiBold) : textFont(TextStyle::headline),
                                textColor(), group));

    const auto write = [this](auto change) {
        AudioExportOptions options = m_.options();
        change(options);
        m_.setOptions(options);
    };

    // Format row.
    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(14);
    formatPicker_ = picker(QStringLiteral("Format"), group);
    for (const AudioExportFormat format : allAudioExportFormats)
        formatPicker_->addItem(formatTitle(format), int(format));
    defined(formatPicker_, "Format");
    connect(formatPicker_, &QComboBox::activated, this, [this, write](int index) {
        const auto format = AudioExportFormat(formatPicker_->itemData(index).toInt());
        write([format](AudioExportOptions& options) { options.format = format; });
    });
    formatRow->addWidget(labelled(QStringLiteral("Format"), formatPicker_, font, group));
    rateBox_ = new QWidget(group);
    auto* rateLayout = new QHBoxLayout(rateBox_);
    rateLayout->setContentsMargins(0, 0, 0, 0);
    ratePicker_ = picker(QStringLiteral("Sample rate"), rateBox_);
    for (const int rate : sampleRates()) {
        ratePicker_->addItem(rateLabel(rate), rate);
        if (rate == 0) ratePicker_->setItemData(0, lookup("Keep source"), Qt::ToolTipRole);
    }
    defined(ratePicker_, "Sample rate");
    connect(ratePicker_, &QComboBox::activated, this, [this, write](int index) {
        const int rate = ratePicker_->itemData(index).toInt();
        write([rate](AudioExportOptions& options) { options.sampleRate = rate; });
    });
    QWidget* ratePickerRow = labelled(QStringLiteral("Sample rate"), ratePicker_, font, rateBox_);
    rateLayout->addWidget(ratePickerRow);
    opusText_ = toolLabel(QStringLiteral("48 kHz · Opus"), font, textColor(), rateBox_);
    rateLayout->addWidget(opusText_);
    formatRow->addWidget(rateBox_);
    formatRow->addStretch(1);
    column->addLayout(formatRow);

    // Quality rows: one of three shows.
    depthRow_ = new QWidget(group);
    {
        auto* row = new QHBoxLayout(depthRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        depthPicker_ = picker(QStringLiteral("Bit depth"), depthRow_);
        defined(depthPicker_, "Bit depth");
        connect(depthPicker_, &QComboBox::activated, this, [this, write](int index) {
            const int bits = depthPicker_->itemData(index).toInt();
            write([bits](AudioExportOptions& options) { options.bits = bits; });
        });
        row->addWidget(labelled(QStringLiteral("Bit depth"), depthPicker_, font, depthRow_));
        ditherBox_ = new PanelCheckBox(QStringLiteral("Dither integer output"), depthRow_);
        ditherBox_->setFont(font);
        defined(ditherBox_, "Dither integer output");
        connect(ditherBox_, &QCheckBox::toggled, this,
                [write](bool on) { write([on](AudioExportOptions& options) { options.dither = on; }); });
        row->addWidget(ditherBox_);
        row->addStretch(1);
    }
    column->addWidget(depthRow_);
    bitrateRow_ = new QWidget(group);
    {
        auto* row = new QHBoxLayout(bitrateRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        bitratePicker_ = picker(QStringLiteral("Bit rate"), bitrateRow_);
        defined(bitratePicker_, "Bit rate");
        connect(bitratePicker_, &QComboBox::activated, this, [this, write](int index) {
            const int rate = bitratePicker_->itemData(index).toInt();
            write([rate](AudioExportOptions& options) { options.bitrate = rate; });
        });
        row->addWidget(labelled(QStringLiteral("Bit rate"), bitratePicker_, font, bitrateRow_));
        vbrBox_ = new PanelCheckBox(QString(), bitrateRow_);
        vbrBox_->setFont(font);
        connect(vbrBox_, &QCheckBox::toggled, this,
                [write](bool on) { write([on](AudioExportOptions& options) { options.vbr = on; }); });
        row->addWidget(vbrBox_);
        row->addStretch(1);
    }
    column->addWidget(bitrateRow_);
    vorbisRow_ = new QWidget(group);
    {
        auto* row = new QHBoxLayout(vorbisRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        QLabel* quality = toolLabel(QStringLiteral("Quality"), font, textColor(), vorbisRow_);
        defined(quality, "Quality");
        row->addWidget(quality);
        vorbisSlider_ = new QSlider(Qt::Horizontal, vorbisRow_);
        vorbisSlider_->setStyleSheet(controlSheet());
        vorbisSlider_->setRange(0, 10);
        vorbisSlider_->setSingleStep(1);
        vorbisSlider_->setPageStep(1);
        vorbisSlider_->setMinimumWidth(compact_ ? 150 : 220);
        vorbisSlider_->setAccessibleName(QStringLiteral("Quality"));
        connect(vorbisSlider_, &QSlider::valueChanged, this, [write](int value) {
            write([value](AudioExportOptions& options) { options.vorbisQuality = double(value); });
        });
        row->addWidget(vorbisSlider_);
        vorbisText_ = toolLabel({}, monospacedDigitFont(font.pixelSize() > 0 ? font.pixelSize() : 12),
                                textColor(), vorbisRow_);
        row->addWidget(vorbisText_);
        row->addStretch(1);
    }
    column->addWidget(vorbisRow_);
    qualityCaption_ = caption({}, muted(), group);
    column->addWidget(qualityCaption_);

    // Channel row.
    auto* channelRow = new QHBoxLayout;
    channelRow->setSpacing(14);
    channelsPicker_ = picker(QStringLiteral("Channels"), group);
    for (const QString& mix : channelMixes())
        channelsPicker_->addItem(mix, mix);
    defined(channelsPicker_, "Channels");
    connect(channelsPicker_, &QComboBox::activated, this, [this, write](int index) {
        const std::string mix = channelsPicker_->itemData(index).toString().toStdString();
        write([mix](AudioExportOptions& options) { options.channels = mix; });
    });
    channelRow->addWidget(labelled(QStringLiteral("Channels"), channelsPicker_, font, group));
    normalizeBox_ = new PanelCheckBox(QStringLiteral("Normalise peaks to −1 dBFS"), group);
    normalizeBox_->setFont(font);
    defined(normalizeBox_, "Normalise peaks to −1 dBFS");
    connect(normalizeBox_, &QCheckBox::toggled, this,
            [write](bool on) { write([on](AudioExportOptions& options) { options.normalize = on; }); });
    channelRow->addWidget(normalizeBox_);
    channelRow->addStretch(1);
    column->addLayout(channelRow);
    if (compact_)
        for (QComboBox* combo : {formatPicker_, ratePicker_, depthPicker_, bitratePicker_, channelsPicker_})
            combo->setFont(font);
    formatGroup_ = group;
    return group;
}

QWidget* AudioExportView::batchFiles(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    batchRow_ = new QWidget(box);
    auto* buttons = new QHBoxLayout(batchRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    addFiles_ = functionButton(QStringLiteral("Add files…"), batchRow_);
    defined(addFiles_, "Add files…");
    connect(addFiles_, &QPushButton::clicked, this, [this] { m_.pickFiles(); });
    addOpen_ = functionButton(QStringLiteral("Add open edited files"), batchRow_);
    defined(addOpen_, "Add open edited files");
    connect(addOpen_, &QPushButton::clicked, this, [this] { m_.addOpen(s_); });
    clear_ = functionButton(QStringLiteral("Clear list"), batchRow_);
    defined(clear_, "Clear list");
    connect(clear_, &QPushButton::clicked, this, [this] { m_.setItems({}); });
    count_ =
        toolLabel({}, monospacedDigitFont(compact_ ? 11 : textSize(TextStyle::body)), textColor(), batchRow_);
    buttons->addWidget(addFiles_);
    buttons->addWidget(addOpen_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(count_);
    column->addWidget(batchRow_);

    list_ = new QListView(box);
    list_->setStyleSheet(controlSheet());
    list_->setModel(listModel_);
    list_->setItemDelegate(new BatchRowDelegate(m_, list_));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setFixedHeight(150);
    list_->setMouseTracking(true);
    list_->setAccessibleName(QStringLiteral("Batch files"));
    column->addWidget(list_);

    progress_ = new QProgressBar(box);
    progress_->setStyleSheet(controlSheet());
    progress_->setTextVisible(false);
    progress_->setAccessibleName(QStringLiteral("Batch progress"));
    column->addWidget(progress_);
    return box;
}

QWidget* AudioExportView::exportActions(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    close_ = functionButton(QStringLiteral("Close"), box);
    definition(close_, QStringLiteral("Close this panel and return to the workspace."));
    connect(close_, &QPushButton::clicked, this, [studio = &s_] { closeTool(*studio); });
    row->addWidget(close_);
    showFolder_ = functionButton(QStringLiteral("Show output folder"), box);
    defined(showFolder_, "Show output folder");
    connect(showFolder_, &QPushButton::clicked, this, [this] {
        if (m_.folder()) showFolder(*m_.folder());
    });
    row->addWidget(showFolder_);
    row->addStretch(1);
    exportAll_ = actionButton(QStringLiteral("Export all formats…"), ActionRole::process, box);
    defined(exportAll_, "Export all formats…");
    connect(exportAll_, &QPushButton::clicked, this, [this] { m_.exportAll(s_); });
    row->addWidget(exportAll_);
    main_ = actionButton(QStringLiteral("Export…"), ActionRole::process, box);
    mainCancel_ = false;
    connect(main_, &QPushButton::clicked, this, [this] {
        if (m_.working() && m_.batch())
            m_.setCancelRequested(true);
        else if (m_.batch())
            m_.startBatch(s_);
        else
            m_.exportSingle(s_);
    });
    row->addWidget(main_);
    return box;
}

void AudioExportView::build(bool compact) {
    if (body_) delete body_;
    compact_ = compact;
    built_ = true;
    spinner_ = nullptr;
    rack_ = nullptr;
    batchRow_ = nullptr;
    list_ = nullptr;
    progress_ = nullptr;
    addFiles_ = addOpen_ = clear_ = folderButton_ = nullptr;
    count_ = folderText_ = nullptr;
    folderRow_ = singleRow_ = nullptr;
    allFormats_ = selectionOnly_ = channelOnly_ = nullptr;

    auto* body = new QWidget(this);
    body_ = body;
    layout()->addWidget(body);
    body->setStyleSheet(controlSheet());
    const bool batch = m_.batch();

    undo_ = actionButton(QStringLiteral("Undo"), ActionRole::undo, body);
    defined(undo_, "Undo");
    connect(undo_, &QPushButton::clicked, this, [this] { s_.undo(); });
    redo_ = actionButton(QStringLiteral("Redo"), ActionRole::redo, body);
    defined(redo_, "Redo");
    connect(redo_, &QPushButton::clicked, this, [this] { s_.redo(); });

    const auto makeFolderRow = [&](QWidget* parent, const QFont& font) {
        folderRow_ = new QWidget(parent);
        auto* row = new QHBoxLayout(folderRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        folderButton_ = functionButton(QStringLiteral("Output folder…"), folderRow_);
        defined(folderButton_, "Output folder…");
        connect(folderButton_, &QPushButton::clicked, this, [this] { m_.pickFolder(); });
        row->addWidget(folderButton_);
        auto* text = new MiddleElidedLabel(folderRow_);
        text->setFont(font);
        text->setPalette([&] {
            QPalette palette = text->palette();
            palette.setColor(QPalette::WindowText, muted());
            return palette;
        }());
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        folderText_ = text;
        row->addWidget(text, 1);
    };
    const auto check = [this](const QString& title, QWidget* parent, const QFont& font, auto setter) {
        auto* box = new PanelCheckBox(title, parent);
        box->setFont(font);
        connect(box, &QCheckBox::toggled, this, [this, setter](bool on) { (m_.*setter)(on); });
        return box;
    };

    auto* column = new QVBoxLayout(body);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    if (!compact) {
        setMinimumSize(0, 0);
        body->setFixedWidth(760);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        // 1. Undo and Redo.
        auto* history = new QHBoxLayout;
        history->setSpacing(8);
        history->addWidget(undo_);
        history->addWidget(redo_);
        history->addStretch(1);
        column->addLayout(history);
        // 2. Header.
        auto* header = new QHBoxLayout;
        header->addWidget(
            toolLabel(batch ? QStringLiteral("Batch process & export") : QStringLiteral("Export audio"),
                      textFont(TextStyle::title2), textColor(), body));
        header->addStretch(1);
        spinner_ = new QProgressBar(body);
        spinner_->setRange(0, 0);
        spinner_->setFixedWidth(60);
        spinner_->setTextVisible(false);
        spinner_->setAccessibleName(QStringLiteral("Exporting"));
        header->addWidget(spinner_);
        column->addLayout(header);
        // 3. Batch list, rack line, folder row.
        if (batch) {
            column->addWidget(batchFiles(body));
            rack_ = caption({}, textColor(), body);
            rack_->setMaximumHeight(rack_->fontMetrics().lineSpacing() * 3 + 2);
            column->addWidget(rack_);
            makeFolderRow(body, textFont(TextStyle::caption));
            column->addWidget(folderRow_);
        }
        // 4. Format & quality.
        column->addWidget(formatControls(body));
        // 5. All formats.
        if (batch) {
            allFormats_ = check(QStringLiteral("Export each file in all 9 formats"), body,
                                textFont(TextStyle::body), &AudioExportModel::setAllFormats);
            defined(allFormats_, "Export each file in all 9 formats");
            column->addWidget(allFormats_);
        }
        // 6. Names.
        column->addWidget(
            caption(QStringLiteral("Filenames include quality, sample rate, date and time "
                                   "(hours/minutes). All-formats export uses stereo mixes where "
                                   "required."),
                    muted(), body));
        // 7. Selection and channel.
        if (!batch) {
            singleRow_ = new QWidget(body);
            auto* row = new QHBoxLayout(singleRow_);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(18);
            selectionOnly_ = check(QStringLiteral("Selection only"), singleRow_, textFont(TextStyle::body),
                                   &AudioExportModel::setSelectionOnly);
            defined(selectionOnly_, "Selection only");
            channelOnly_ = check(QStringLiteral("Selected channel only"), singleRow_,
                                 textFont(TextStyle::body), &AudioExportModel::setChannelOnly);
            defined(channelOnly_, "Selected channel only");
            row->addWidget(selectionOnly_);
            row->addWidget(channelOnly_);
            row->addStretch(1);
            column->addWidget(singleRow_);
        }
        // 8, 9. Captions.
        column->addWidget(
            caption(batch ? QStringLiteral("Whole files · fresh plug-in instances per file · unique "
                                           "filenames · originals untouched. Cancellation stops "
                                           "after the current file.")
                          : QStringLiteral("Exports committed edits. Apply the rack first to include "
                                           "its effects."),
                    muted(), body));
        column->addWidget(
            caption(QStringLiteral("Audio exports do not copy descriptive metadata or artwork. Use "
                                   "Batch Metadata for those fields. Maximum 10 minutes / 256 MB "
                                   "decoded audio per file."),
                    muted(), body));
        // 10. Status line.
        status_ = toolLabel({}, textFont(TextStyle::callout), textColor(), body);
        status_->setWordWrap(true);
        status_->setMinimumHeight(36);
        status_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(status_);
        // 11. Actions.
        column->addWidget(exportActions(body));
    } else {
        setMinimumSize(0, 0);
        body->setMinimumWidth(0);
        body->setMaximumWidth(QWIDGETSIZE_MAX);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(6);
        const QFont small = systemFont(11);
        // The batch column stands beside the scrolling strip, not in it: its file list scrolls in
        // the height the dock leaves (a list inside the strip would scroll inside a scroll area),
        // and the folder row and the all-formats switch under it stay in reach.
        QWidget* batchColumn = nullptr;
        if (batch) {
            batchColumn = new QWidget(body);
            batchColumn->setFixedWidth(440);
            auto* items = new QVBoxLayout(batchColumn);
            items->setContentsMargins(0, 0, 0, 0);
            items->setSpacing(5);
            items->addWidget(batchFiles(batchColumn), 1);
            // At the dock's least height the list gives way first, so the folder row and the formats
            // switch stay in reach.
            list_->setMinimumHeight(14);
            list_->setMaximumHeight(QWIDGETSIZE_MAX);
            makeFolderRow(batchColumn, small);
            items->addWidget(folderRow_);
            allFormats_ =
                check(QStringLiteral("All 9 formats"), batchColumn, small, &AudioExportModel::setAllFormats);
            items->addWidget(allFormats_);
        }
        QWidget* group = formatControls(body);
        group->setFixedWidth(470);
        // The delivery column is 270 wide, and takes up to twice that where the strip has room, so
        // its captions wrap less and the column keeps its Undo and Redo in a low dock.
        auto* delivery = new QWidget(body);
        delivery->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* items = new QVBoxLayout(delivery);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(7);
        const QFont captionFont = textFont(TextStyle::caption);
        items->addWidget(toolLabel(QStringLiteral("DELIVERY"),
                                   systemFont(textSize(TextStyle::caption), QFont::Bold), textColor(),
                                   delivery));
        if (!batch) {
            selectionOnly_ = check(QStringLiteral("Selection only"), delivery, captionFont,
                                   &AudioExportModel::setSelectionOnly);
            channelOnly_ = check(QStringLiteral("Selected channel only"), delivery, captionFont,
                                 &AudioExportModel::setChannelOnly);
            items->addWidget(selectionOnly_);
            items->addWidget(channelOnly_);
        }
        items->addWidget(
            caption(batch ? QStringLiteral("Whole files · fresh plug-ins per file. Cancellation stops "
                                           "after current file.")
                          : QStringLiteral("Exports committed edits. Apply rack first to include "
                                           "effects."),
                    textColor(), delivery));
        items->addWidget(
            caption(QStringLiteral("Unique filenames; originals preserved. Metadata/artwork use Batch "
                                   "Metadata. Maximum 10 minutes / 256 MB decoded audio per file."),
                    muted(), delivery));
        auto* history = new QHBoxLayout;
        history->setSpacing(6);
        undo_->setParent(delivery);
        redo_->setParent(delivery);
        history->addWidget(undo_);
        history->addWidget(redo_);
        history->addStretch(1);
        items->addLayout(history);
        items->addStretch(1);

        auto* scroll = new FormatDeliveryArea(group, delivery, body);
        scroll->setStyleSheet(controlSheet());
        if (batchColumn) {
            auto* side = new QHBoxLayout;
            side->setSpacing(12);
            side->addWidget(batchColumn);
            side->addWidget(divider(Qt::Vertical, body));
            side->addWidget(scroll, 1);
            column->addLayout(side, 1);
        } else {
            column->addWidget(scroll, 1);
        }
        column->addWidget(divider(Qt::Horizontal, body));
        column->addWidget(exportActions(body));
        status_ = toolLabel({}, captionFont, textColor(), body);
        status_->setWordWrap(true);
        status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * 2 + 2);
        status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(status_);
    }
    body->show();
    syncFormat();
    syncItems();
    syncFolder();
    syncChecks();
    syncMessage();
    syncWorking();
}

void AudioExportView::optionsChanged() {
    const AudioExportOptions& options = m_.options();
    if (options.format != lastFormat_) {
        lastFormat_ = options.format;
        // Still inside the event that changed the format: the correction joins its settings step.
        const AudioExportOptions corrected = formatChanged(options);
        if (!(corrected == options)) {
            m_.setOptions(corrected); // comes back here with the format already seen
            return;
        }
    }
    syncFormat();
}

void AudioExportView::syncFormat() {
    if (!built_) return;
    const AudioExportOptions& options = m_.options();
    const FormatRows rows = formatRows(options);
    const auto choose = [](QComboBox* combo, const QVariant& value) {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(combo->findData(value));
    };
    choose(formatPicker_, int(options.format));
    ratePicker_->setVisible(rows.ratePicker);
    ratePicker_->parentWidget()->setVisible(rows.ratePicker);
    opusText_->setVisible(!rows.ratePicker);
    if (auto* rates = qobject_cast<QStandardItemModel*>(ratePicker_->model()))
        for (int i = 0; i < rates->rowCount(); ++i)
            rates->item(i)->setEnabled(rateOffered(options.format, ratePicker_->itemData(i).toInt()));
    choose(ratePicker_, options.sampleRate);

    depthRow_->setVisible(rows.quality == FormatRows::Quality::bitDepth);
    bitrateRow_->setVisible(rows.quality == FormatRows::Quality::bitRate);
    vorbisRow_->setVisible(rows.quality == FormatRows::Quality::vorbis);
    {
        const QSignalBlocker quiet(depthPicker_);
        bool same = depthPicker_->count() == int(rows.bitDepths.size());
        for (int i = 0; same && i < depthPicker_->count(); ++i)
            same = depthPicker_->itemData(i).toInt() == rows.bitDepths[size_t(i)];
        if (!same) {
            depthPicker_->clear();
            for (const int bits : rows.bitDepths) {
                depthPicker_->addItem(bitDepthLabel(bits), bits);
                depthPicker_->setItemData(
                    depthPicker_->count() - 1,
                    QString::fromStdString(DefinitionText::lookup(bitDepthLabel(bits).toStdString())),
                    Qt::ToolTipRole);
            }
        }
        depthPicker_->setCurrentIndex(depthPicker_->findData(options.bits));
    }
    {
        const QSignalBlocker quiet(ditherBox_);
        ditherBox_->setChecked(options.dither);
        ditherBox_->setEnabled(rows.ditherEnabled);
    }
    {
        const QSignalBlocker quiet(bitratePicker_);
        bool same = bitratePicker_->count() == int(rows.bitRates.size());
        for (int i = 0; same && i < bitratePicker_->count(); ++i)
            same = bitratePicker_->itemData(i).toInt() == rows.bitRates[size_t(i)];
        if (!same) {
            bitratePicker_->clear();
            for (const int rate : rows.bitRates)
                bitratePicker_->addItem(bitRateLabel(rate), rate);
        }
        bitratePicker_->setCurrentIndex(bitratePicker_->findData(options.bitrate));
    }
    {
        const QSignalBlocker quiet(vbrBox_);
        vbrBox_->setText(rows.vbrTitle);
        vbrBox_->setAccessibleName(rows.vbrTitle);
        vbrBox_->setChecked(options.vbr);
    }
    {
        const QSignalBlocker quiet(vorbisSlider_);
        vorbisSlider_->setValue(vorbisSliderValue(options));
    }
    vorbisText_->setText(ExportPanelText::vorbisText(options));
    qualityCaption_->setText(rows.caption);
    qualityCaption_->setVisible(!rows.caption.isEmpty());
    choose(channelsPicker_, QString::fromStdString(options.channels));
    {
        const QSignalBlocker quiet(normalizeBox_);
        normalizeBox_->setChecked(options.normalize);
    }
}

void AudioExportView::syncItems() {
    if (!built_) return;
    listModel_->listChanged();
    if (list_) list_->viewport()->update();
    syncProgress();
    syncMainButton();
}

void AudioExportView::syncProgress() {
    if (!count_) {
        syncMainButton();
        return;
    }
    const int total = int(m_.items().size());
    count_->setText(QStringLiteral("%1 / %2").arg(m_.completed()).arg(total));
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(std::clamp(m_.completed(), 0, std::max(total, 1)));
    progress_->setVisible(m_.working());
}

void AudioExportView::syncMainButton() {
    if (!main_) return;
    const MainButton button = ExportPanelText::mainButton(m_.batch(), m_.working(), m_.cancelRequested(),
                                                          m_.items().size(), m_.folder().has_value());
    if (button.cancel != mainCancel_) {
        applyLook(main_, std::make_shared<ActionButtonStyle>(button.cancel ? ActionRole::cancel
                                                                           : ActionRole::process));
        mainCancel_ = button.cancel;
    }
    main_->setText(button.title);
    main_->setAccessibleName(button.title);
    main_->setEnabled(button.enabled);
}

void AudioExportView::syncFolder() {
    if (folderText_) {
        const bool none = !m_.folder();
        setFolderText(folderText_, none ? (compact_ ? QStringLiteral("Choose output folder")
                                                    : QStringLiteral("Choose an output folder"))
                                        : *m_.folder());
    }
    if (showFolder_) showFolder_->setVisible(m_.batch() && m_.folder().has_value());
    syncMainButton();
}

void AudioExportView::syncChecks() {
    const auto set = [](QCheckBox* box, bool on) {
        if (!box) return;
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    set(allFormats_, m_.allFormats());
    set(selectionOnly_, m_.selectionOnly());
    set(channelOnly_, m_.channelOnly());
}

void AudioExportView::syncStudio() {
    if (!built_) return;
    const bool working = m_.working();
    undo_->setEnabled(s_.canUndo() && !working);
    redo_->setEnabled(s_.canRedo() && !working);
    if (rack_) {
        const QString line = rackSummary(s_.rack(), s_.rackBypassed());
        if (rack_->text() != line) rack_->setText(line);
    }
    if (selectionOnly_) selectionOnly_->setEnabled(!working && s_.selection().has_value());
    if (channelOnly_) channelOnly_->setEnabled(!working && s_.selectedChannel().has_value());
    if (addOpen_) addOpen_->setEnabled(!s_.sessions().empty());
}

void AudioExportView::syncWorking() {
    if (!built_) return;
    const bool working = m_.working();
    formatGroup_->setEnabled(!working);
    if (batchRow_) batchRow_->setEnabled(!working);
    if (folderRow_) folderRow_->setEnabled(!working);
    if (allFormats_) allFormats_->setEnabled(!working);
    if (spinner_) spinner_->setVisible(working);
    close_->setEnabled(!working);
    exportAll_->setVisible(!m_.batch());
    exportAll_->setEnabled(!working);
    if (list_) list_->viewport()->update(); // the remove buttons come and go
    syncProgress();
    syncMainButton();
    syncStudio();
}

void AudioExportView::syncMessage() {
    if (status_) status_->setText(m_.message());
}

} // namespace tq

#include "moc_AudioExportView.cpp"
