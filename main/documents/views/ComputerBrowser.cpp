#include "main/documents/views/ComputerBrowser.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/app/views/RecentItemsMenu.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/documents/ProjectFile.hpp"
#include "main/documents/views/BrowserPreviewWaveform.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

QString kindText(const BrowserEntry& entry) {
    if (entry.directory) return QStringLiteral("Folder");
    if (ProjectFile::isProject(entry.url)) return QStringLiteral("Project");
    return QFileInfo(entry.url.fileName()).suffix().toUpper();
}

// The folder's entries as rows of two columns, the name and the kind; a row drags out as its file
// URL. The header texts are not drawn but are what assistive technology reads for the columns.
class EntryList : public QAbstractTableModel {
  public:
    static constexpr int kindRole = Qt::UserRole + 1;
    static constexpr int urlRole = Qt::UserRole + 2;
    static constexpr int nameColumn = 0;
    static constexpr int kindColumn = 1;

    explicit EntryList(ComputerBrowserModel& browser, QObject* parent)
        : QAbstractTableModel(parent), browser_(browser) {
        connect(&browser_, &ComputerBrowserModel::entriesChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(browser_.entries().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(browser_.entries().size())) return {};
        const BrowserEntry& entry = browser_.entries()[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return index.column() == kindColumn ? kindText(entry) : entry.url.fileName();
        case kindRole:
            return kindText(entry);
        case urlRole:
            return entry.url;
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        if (section == nameColumn) return QStringLiteral("Name");
        if (section == kindColumn) return QStringLiteral("Type");
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        // Each dragged row once, whichever of its cells the selection holds.
        QList<QUrl> urls;
        for (const QModelIndex& index : indexes) {
            const QUrl url = data(index, urlRole).toUrl();
            if (!urls.contains(url)) urls.push_back(url);
        }
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        return mime;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  private:
    ComputerBrowserModel& browser_;
};

// A row: the kind's symbol and the name in the first cell, the kind at the trailing edge of the
// second; the two cells read as one row.
class EntryDelegate : public QStyledItemDelegate {
  public:
    // The pointer's row, shared by both of its cells.
    static bool hovered(const QStyleOptionViewItem& option, const QModelIndex& index) {
        const QVariant row = option.widget ? option.widget->property("hoveredRow") : QVariant();
        return row.isValid() ? row.toInt() == index.row() : bool(option.state & QStyle::State_MouseOver);
    }
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRectF row = option.rect;
        if (option.state & QStyle::State_Selected)
            painter->fillRect(row, withOpacity(accent(), 0.28));
        else if (hovered(option, index))
            painter->fillRect(row, withOpacity(textColor(), 0.05));
        const QString kind = index.data(EntryList::kindRole).toString();
        if (index.column() == EntryList::kindColumn) {
            painter->setFont(textFont(TextStyle::caption));
            painter->setPen(muted());
            painter->drawText(row.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, kind);
            painter->restore();
            return;
        }
        QString symbol = QStringLiteral("waveform");
        QColor tint = accent();
        if (kind == QLatin1String("Folder")) {
            symbol = QStringLiteral("folder.fill");
            tint = systemColor(SystemColor::orange);
        } else if (kind == QLatin1String("Project")) {
            symbol = QStringLiteral("doc.richtext");
        }
        const QRectF icon(row.left() + 6, row.center().y() - 7, 14, 14);
        SymbolTable::paint(*painter, icon, symbol, tint);
        painter->setFont(textFont(TextStyle::body));
        painter->setPen(textColor());
        const QRectF name(icon.right() + 7, row.top(), row.right() - 6 - icon.right() - 7, row.height());
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(painter->font())
                              .elidedText(index.data().toString(), Qt::ElideMiddle, name.width()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.column() == EntryList::kindColumn)
            return {int(std::ceil(QFontMetricsF(textFont(TextStyle::caption))
                                      .horizontalAdvance(index.data(EntryList::kindRole).toString()))) +
                        14,
                    24};
        return {200, 24};
    }
};

// The folder list: whole rows are selected, and the keys move as in a list (Up and Down, Home and
// End to the first and last row; Left and Right stay on the row). A drag first stops the preview.
class FolderList : public QTableView {
  public:
    FolderList(ComputerBrowserModel& browser, QWidget* parent) : QTableView(parent), browser_(browser) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setShowGrid(false);
        setWordWrap(false);
        setTabKeyNavigation(false);
        setCornerButtonEnabled(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setProperty("hoveredRow", -1);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(24);
        horizontalHeader()->hide();
        horizontalHeader()->setStretchLastSection(false);
        horizontalHeader()->setHighlightSections(false);
    }
    // Sizes the columns once a model is set: the name takes the width the kind leaves.
    void fitColumns() {
        horizontalHeader()->setSectionResizeMode(EntryList::nameColumn, QHeaderView::Stretch);
        horizontalHeader()->setSectionResizeMode(EntryList::kindColumn, QHeaderView::ResizeToContents);
    }
    void keyboardSearch(const QString& search) override {
        // Typing finds a row by its name, whichever cell is current.
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.column() != EntryList::nameColumn)
            selectionModel()->setCurrentIndex(current.siblingAtColumn(EntryList::nameColumn),
                                              QItemSelectionModel::NoUpdate);
        QTableView::keyboardSearch(search);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        hover(indexAt(event->position().toPoint()).row());
        QTableView::mouseMoveEvent(event);
    }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Leave) hover(-1);
        return QTableView::viewportEvent(event);
    }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex current = currentIndex();
        const int rows = model() ? model()->rowCount() : 0;
        switch (action) {
        case MoveLeft:
        case MoveRight:
            return current;
        case MoveHome:
            return rows ? model()->index(0, current.isValid() ? current.column() : 0) : QModelIndex();
        case MoveEnd:
            return rows ? model()->index(rows - 1, current.isValid() ? current.column() : 0)
                        : QModelIndex();
        default:
            return QTableView::moveCursor(action, modifiers);
        }
    }
    void startDrag(Qt::DropActions actions) override {
        browser_.stopPreview();
        QTableView::startDrag(actions);
    }

  private:
    void hover(int row) {
        if (property("hoveredRow").toInt() == row) return;
        setProperty("hoveredRow", row);
        viewport()->update();
    }

    ComputerBrowserModel& browser_;
};

QPushButton* functionButton(const QString& text, QWidget* parent, double size = 0) {
    auto* button = new QPushButton(text, parent);
    applyLook(button, std::make_shared<FunctionButton>(accent()));
    if (size > 0) button->setFont(systemFont(size));
    button->setAccessibleName(text);
    return button;
}

QString sheet() {
    return QStringLiteral(
               "QTableView { background: %1; color: %2; border: 1px solid %3; border-radius: 5px; outline: "
               "none; selection-background-color: transparent; }"
               "QSlider::groove:horizontal { height: 4px; background: %3; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %4; border-radius: 2px; }"
               "QSlider::sub-page:horizontal:disabled { background: %3; }"
               "QSlider::handle:horizontal { background: %2; width: 12px; margin: -5px 0; border-radius: "
               "6px; }"
               "QSlider::handle:horizontal:disabled { background: %5; }"
               "QProgressBar { background: %1; border: none; border-radius: 3px; max-height: 6px; }"
               "QProgressBar::chunk { background: %4; border-radius: 3px; }"
               "QScrollBar:vertical { background: %1; width: 8px; border: none; }"
               "QScrollBar::handle:vertical { background: %3; min-height: 24px; border-radius: 4px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
               "QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 3px; padding: "
               "2px 6px; }"
               "QToolButton:disabled { color: %5; }")
        .arg(css(canvasColor()), css(textColor()), css(lineColor()), css(accent()), css(muted()));
}

constexpr int sliderScale = 1000; // the position slider counts milliseconds

} // namespace

QString ComputerBrowser::rateText(double rate) {
    return QString::asprintf("%.4g kHz", rate / 1000);
}

ComputerBrowser::ComputerBrowser(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(studio), browser_(new ComputerBrowserModel(nullptr, this)) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    setStyleSheet(sheet());
    auto* column = new QVBoxLayout(this);
    column->setSpacing(4);
    column->setContentsMargins(14, 14, 14, 14);
    margins_ = column;

    // 1. Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    back_ = new QToolButton(this);
    back_->setIcon(SymbolTable::icon(QStringLiteral("chevron.left"), textColor(), 14));
    back_->setAccessibleName(QStringLiteral("Back"));
    connect(back_, &QToolButton::clicked, browser_, &ComputerBrowserModel::back);
    toolbar->addWidget(back_);
    up_ = functionButton(QStringLiteral("Up"), this);
    defined(up_, "Up");
    connect(up_, &QPushButton::clicked, this, [this] {
        QDir parent(browser_->folder().toLocalFile());
        parent.cdUp();
        browser_->go(QUrl::fromLocalFile(parent.absolutePath()));
    });
    toolbar->addWidget(up_);
    auto* home = functionButton(QStringLiteral("Home"), this);
    defined(home, "Home");
    connect(home, &QPushButton::clicked, this,
            [this] { browser_->go(QUrl::fromLocalFile(QDir::homePath())); });
    toolbar->addWidget(home);
    auto* choose = functionButton(QStringLiteral("Choose folder…"), this);
    defined(choose, "Choose folder…");
    connect(choose, &QPushButton::clicked, browser_, &ComputerBrowserModel::choose);
    toolbar->addWidget(choose);
    auto* refresh = functionButton(QStringLiteral("Refresh"), this);
    defined(refresh, "Refresh");
    connect(refresh, &QPushButton::clicked, browser_, &ComputerBrowserModel::refresh);
    toolbar->addWidget(refresh);
    toolbar->addStretch(1);
    toolbar->addWidget(new RecentItemsMenu(studio_, this));
    column->addLayout(toolbar);

    // 2. Folder path.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    path_ = toolLabel({}, mono, muted(), this);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(path_);

    // 3. Folder list.
    auto* folderList = new FolderList(*browser_, this);
    list_ = folderList;
    list_->setModel(new EntryList(*browser_, list_));
    folderList->fitColumns();
    list_->setItemDelegate(new EntryDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setMouseTracking(true);
    list_->setAccessibleName(QStringLiteral("Folder contents"));
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QList<QUrl> selected;
        for (const QModelIndex& index : list_->selectionModel()->selectedRows(EntryList::nameColumn))
            selected.push_back(index.data(EntryList::urlRole).toUrl());
        browser_->setSelection(selected);
    });
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const BrowserEntry* entry = browser_->entry(index.data(EntryList::urlRole).toUrl());
        if (!entry) return;
        if (entry->directory)
            browser_->go(entry->url);
        else
            open({entry->url});
    });
    column->addWidget(list_, 1);

    // 4. Properties and overview, while details are shown.
    properties_ = new QWidget(this);
    auto* propertyRow = new QHBoxLayout(properties_);
    propertyRow->setContentsMargins(0, 4, 0, 0);
    propertyRow->setSpacing(18);
    const char* titles[4] = {"Sample rate", "Bit depth", "Channels", "Duration"};
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    valueFont.setPixelSize(11);
    for (int i = 0; i < 4; ++i) {
        auto* property = new QWidget(properties_);
        auto* stack = new QVBoxLayout(property);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        stack->addWidget(toolLabel(QString::fromLatin1(titles[i]), systemFont(9), muted(), property));
        values_[i] = toolLabel({}, valueFont, textColor(), property);
        values_[i]->setAccessibleName(QString::fromLatin1(titles[i]));
        stack->addWidget(values_[i]);
        defined(property, titles[i]);
        propertyRow->addWidget(property, 1);
    }
    column->addWidget(properties_);
    waveform_ = new BrowserPreviewWaveform(this);
    waveform_->seek = [this](double time) {
        if (studio_.busy() || browser_->selection().isEmpty()) return;
        studio_.stop();
        browser_->preview(selectedInListOrder().value(0, browser_->selection().front()), time);
    };
    column->addWidget(waveform_);

    // 5. Inspection line.
    auto* inspectionRow = new QHBoxLayout;
    inspectionRow->setSpacing(6);
    auto* spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    spinner_ = spinner;
    inspectionRow->addWidget(spinner_);
    inspection_ = toolLabel({}, systemFont(9), muted(), this);
    inspectionRow->addWidget(inspection_, 1);
    column->addLayout(inspectionRow);

    // 6. Transport row.
    auto* transport = new QHBoxLayout;
    transport->setSpacing(8);
    previewButton_ = functionButton(QStringLiteral("Preview audio"), this, 10);
    previewButton_->setFixedWidth(91 + 14);
    defined(previewButton_, "Preview audio");
    connect(previewButton_, &QPushButton::clicked, this, [this] {
        if (browser_->selection().isEmpty()) return;
        studio_.stop();
        browser_->preview(browser_->selection().front());
    });
    transport->addWidget(previewButton_);
    stopButton_ = new QPushButton(QStringLiteral("Stop"), this);
    applyLook(stopButton_, std::make_shared<ActionButtonStyle>(ActionRole::cancel));
    stopButton_->setAccessibleName(QStringLiteral("Stop"));
    defined(stopButton_, "Stop");
    connect(stopButton_, &QPushButton::clicked, browser_, &ComputerBrowserModel::stopPreview);
    transport->addWidget(stopButton_);
    position_ = new QSlider(Qt::Horizontal, this);
    position_->setAccessibleName(QStringLiteral("Preview position"));
    connect(position_, &QSlider::valueChanged, this, [this](int value) {
        if (position_->isSliderDown() || position_->hasFocus())
            browser_->seekPreview(double(value) / sliderScale);
    });
    transport->addWidget(position_, 1);
    QFont readout = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    readout.setPixelSize(9);
    time_ = toolLabel({}, readout, textColor(), this);
    time_->setFixedWidth(134);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    transport->addWidget(time_);
    auto* speaker = new QLabel(this);
    speaker->setPixmap(
        SymbolTable::pixmap(QStringLiteral("speaker.wave.2"), muted(), 14, devicePixelRatioF()));
    transport->addWidget(speaker);
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setRange(0, 100);
    volume_->setFixedWidth(70);
    volume_->setAccessibleName(QStringLiteral("Preview volume"));
    definition(volume_, QStringLiteral("Preview volume"));
    connect(volume_, &QSlider::valueChanged, this,
            [this](int value) { browser_->setPreviewVolume(double(value) / 100); });
    transport->addWidget(volume_);
    column->addLayout(transport);

    // 7. Open row.
    auto* openRow = new QHBoxLayout;
    message_ = toolLabel({}, textFont(TextStyle::caption), muted(), this);
    openRow->addWidget(message_, 1);
    openButton_ = functionButton(QStringLiteral("Open selected"), this);
    defined(openButton_, "Open selected");
    connect(openButton_, &QPushButton::clicked, this, &ComputerBrowser::openSelected);
    openRow->addWidget(openButton_);
    column->addLayout(openRow);

    // 8. Hint; 9. the studio's status.
    QLabel* hint =
        toolLabel(QStringLiteral("Double-click a folder to browse. Ctrl-click or Shift-click to select "
                                 "multiple files. Drag files into the editor to open them. Projects open "
                                 "as tabs."),
                  textFont(TextStyle::caption), muted(), this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    status_ = toolLabel({}, textFont(TextStyle::caption), textColor(), this);
    status_->setWordWrap(true);
    status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(status_);

    // Every selection change inspects (and so stops the preview).
    connect(browser_, &ComputerBrowserModel::selectionChanged, browser_,
            &ComputerBrowserModel::inspectSelection);
    for (auto signal :
         {&ComputerBrowserModel::folderChanged, &ComputerBrowserModel::entriesChanged,
          &ComputerBrowserModel::selectionChanged, &ComputerBrowserModel::messageChanged,
          &ComputerBrowserModel::inspectingChanged, &ComputerBrowserModel::inspectionMessageChanged,
          &ComputerBrowserModel::backStackChanged})
        connect(browser_, signal, this, &ComputerBrowser::sync);
    connect(browser_, &ComputerBrowserModel::detailsChanged, this, &ComputerBrowser::syncDetails);
    connect(browser_, &ComputerBrowserModel::previewChanged, this, &ComputerBrowser::syncPreview);
    connect(browser_, &ComputerBrowserModel::previewVolumeChanged, this, &ComputerBrowser::syncPreview);
    connect(&studio_, &Studio::busyChanged, this, &ComputerBrowser::sync);
    connect(&studio_, &Studio::statusChanged, this, &ComputerBrowser::sync);
    connect(&studio_, &Studio::playingChanged, this, [this] {
        if (studio_.playing()) browser_->stopPreview();
    });
    connect(&AudioHardware::shared(), &AudioHardware::stopAuditions, browser_,
            &ComputerBrowserModel::stopPreview);
    sync();
    syncDetails();
    syncPreview();
}

void ComputerBrowser::showEvent(QShowEvent* event) {
    const bool compact = compactTool(this);
    const int margin = compact ? 5 : 14;
    margins_->setContentsMargins(margin, margin, margin, margin);
    setMinimumSize(compact ? QSize(0, 0) : QSize(640, 440));
    QWidget::showEvent(event);
}

void ComputerBrowser::hideEvent(QHideEvent* event) {
    browser_->stopPreview();
    browser_->dropInspection();
    QWidget::hideEvent(event);
}

void ComputerBrowser::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

QList<QUrl> ComputerBrowser::selectedInListOrder() const {
    QList<QUrl> ordered;
    for (const BrowserEntry& entry : browser_->entries())
        if (browser_->selection().contains(entry.url)) ordered.push_back(entry.url);
    return ordered;
}

bool ComputerBrowser::previewable() const {
    if (browser_->selection().size() != 1) return false;
    const BrowserEntry* entry = browser_->entry(browser_->selection().front());
    return entry && !entry->directory && !ProjectFile::isProject(entry->url);
}

void ComputerBrowser::open(const QList<QUrl>& urls) {
    if (studio_.busy()) return;
    browser_->stopPreview();
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        const BrowserEntry* entry = browser_->entry(url);
        if (entry && !entry->directory) files.push_back(url);
    }
    // Projects open one after another in the background, then the audio loads: as a drop does.
    if (!files.isEmpty()) studio_.loadDroppedFiles(files);
}

void ComputerBrowser::openSelected() {
    const QList<QUrl> selected = selectedInListOrder();
    if (browser_->selection().size() == 1) {
        const BrowserEntry* entry = browser_->entry(browser_->selection().front());
        if (entry && entry->directory) {
            browser_->go(entry->url);
            return;
        }
    }
    open(selected);
}

void ComputerBrowser::sync() {
    back_->setEnabled(!browser_->backStack().empty());
    up_->setEnabled(browser_->folder().toLocalFile() != QLatin1String("/"));
    path_->setText(browser_->folder().toLocalFile());
    spinner_->setVisible(browser_->inspecting());
    inspection_->setText(browser_->inspectionMessage());
    message_->setText(browser_->message());
    openButton_->setEnabled(!browser_->selection().isEmpty() && !studio_.busy());
    status_->setText(studio_.status());
    status_->setVisible(!studio_.status().isEmpty());
    syncPreview();
}

void ComputerBrowser::syncDetails() {
    const auto& details = browser_->details();
    properties_->setVisible(details.has_value());
    waveform_->setVisible(details.has_value());
    if (details) {
        values_[0]->setText(rateText(details->rate));
        values_[1]->setText(details->depth);
        values_[2]->setText(QString::number(details->channels));
        values_[3]->setText(QString::fromStdString(AudioClip::timeString(details->duration)));
        waveform_->setPeaks(details->peaks);
        waveform_->setDuration(details->duration);
    }
    syncPreview();
}

void ComputerBrowser::syncPreview() {
    const ComputerBrowserModel& b = *browser_;
    const QString action = b.previewLoading()   ? QStringLiteral("Loading…")
                           : b.previewPlaying() ? QStringLiteral("Pause preview")
                                                : QStringLiteral("Preview audio");
    // A screen reader hears what the button would do now, as it reads.
    if (previewButton_->text() != action) {
        previewButton_->setText(action);
        previewButton_->setAccessibleName(action);
    }
    previewButton_->setEnabled(!studio_.busy() && !b.previewLoading() && previewable());
    stopButton_->setEnabled(b.previewPlaying() || b.previewDuration() != 0 || b.previewLoading());
    {
        const QSignalBlocker quiet(position_);
        position_->setRange(0, int(std::lround(std::max(b.previewDuration(), 0.001) * sliderScale)));
        position_->setValue(int(std::lround(b.previewPosition() * sliderScale)));
        position_->setEnabled(b.previewDuration() != 0);
    }
    {
        const QSignalBlocker quiet(volume_);
        volume_->setValue(int(std::lround(b.previewVolume() * 100)));
    }
    const double length = b.details() ? b.details()->duration : b.previewDuration();
    const QString text = QString::fromStdString(AudioClip::timeString(b.previewPosition())) +
                         QStringLiteral(" / ") + QString::fromStdString(AudioClip::timeString(length));
    QFont readout = time_->font();
    readout.setPixelSize(9);
    time_->setFont(fittedFont(readout, text, time_->width(), 0.75));
    time_->setText(text);
    waveform_->setPosition(b.previewPosition());
}

} // namespace tq

#include "moc_ComputerBrowser.cpp"
