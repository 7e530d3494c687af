#include "main/app/views/EditorArea.hpp"

#include "main/WaveView/AudioCanvas.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/app/views/FrequencySelectionControls.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/app/views/RootSizing.hpp"
#include "main/app/views/RootView.hpp"
#include "main/app/views/TransportBar.hpp"
#include "main/sections/views/SectionLane.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/views/ListeningControls.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/TabDrag.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/views/WaveEditingStrip.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleValidator>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tq {

namespace {

QFont monoFont(int size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    return font;
}

QLabel* mutedLabel(const QString& text, const QFont& font, QWidget* parent, const QColor& colour = muted()) {
    return toolLabel(text, font, colour, parent);
}

// The status line wraps to two lines within its row's fixed room, so the window's layout need not
// ask it for a height at each width (which would raise the main row's least height to its
// preferred one, and take that from the tool dock).
class EditorStatusLine : public QLabel {
  public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
};

void fill(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

const QString toolButtonSheet = QStringLiteral(
    "QToolButton,QPushButton{border:none;background:transparent;border-radius:4px;padding:2px 5px;color:%1}"
    "QToolButton:hover,QPushButton:hover{background:rgba(255,255,255,16)}"
    "QToolButton:pressed,QPushButton:pressed{background:rgba(255,255,255,32)}");

QToolButton* barSymbol(const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolTable::icon(symbol, textColor(), 13));
    button->setIconSize({13, 13});
    button->setStyleSheet(toolButtonSheet.arg(textColor().name()));
    return button;
}

QString styledCombo() {
    return QStringLiteral(
               "QComboBox{background:rgba(255,255,255,14);color:%1;border:1px solid %2;border-radius:5px;"
               "padding:2px 8px}"
               "QComboBox::drop-down{border:none;width:16px}"
               "QComboBox QAbstractItemView{background:%3;color:%1;selection-background-color:%4}")
        .arg(textColor().name(), withOpacity(lineColor(), 0.8).name(QColor::HexArgb), panel().name(),
             withOpacity(accent(), 0.35).name(QColor::HexArgb));
}

} // namespace

// --- File tabs -------------------------------------------------------------------------------

namespace {

// One document's tab: the select button with the name and the edited marker, the close button, a
// self-painted background (the accent tint and bottom bar when active). It starts a tab drag from
// its select button and takes drags of its own strip; the strip moves it, never rebuilds it, so a
// drag survives the reorder it causes.
class FileTab : public QWidget {
  public:
    FileTab(const Uuid& id, Studio& studio, TabDragState& drag, QWidget* parent)
        : QWidget(parent), id_(id), studio_(studio), drag_(drag) {
        setMinimumWidth(140);
        setMaximumWidth(240);
        setAcceptDrops(true);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(8);
        select_ = new QPushButton(this);
        select_->setFlat(true);
        select_->setIcon(SymbolTable::icon(QStringLiteral("waveform"), textColor(), 13));
        select_->setFont(systemFont(11));
        select_->setStyleSheet(
            QStringLiteral("QPushButton{border:none;background:transparent;color:%1;text-align:left;"
                           "padding:9px 0}")
                .arg(textColor().name()));
        select_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        select_->installEventFilter(this);
        describeTab(select_, [this] { return active_; });
        connect(select_, &QPushButton::clicked, this, [this] {
            const auto& list = studio_.sessions();
            for (size_t k = 0; k < list.size(); ++k)
                if (list[k].id == id_) studio_.choose(int(k), true);
        });
        line->addWidget(select_, 1);
        marker_ = mutedLabel(QStringLiteral("•"), systemFont(11), this, accent());
        line->addWidget(marker_);
        close_ = new QToolButton(this);
        close_->setIcon(SymbolTable::icon(QStringLiteral("xmark"), muted(), 9));
        close_->setIconSize({9, 9});
        close_->setStyleSheet(toolButtonSheet.arg(textColor().name()));
        connect(close_, &QToolButton::clicked, this, [this] { studio_.closeTab(id_, true); });
        line->addWidget(close_);
    }

    const Uuid& id() const { return id_; }
    QPushButton* selectButton() const { return select_; }

    void present(const Session& session, bool active) {
        // A bounded part of the name: laying out a name of megabytes at every measure and paint
        // would hold the window for minutes.
        const QString name = boundedText(session.name);
        if (select_->text() != name) {
            select_->setText(name);
            select_->setAccessibleName(name);
            definition(select_, name);
            close_->setAccessibleName(QStringLiteral("Close ") + name);
            definition(close_, QStringLiteral("Close ") + name);
        }
        marker_->setVisible(session.edited());
        if (active_ != active) {
            active_ = active;
            update();
            announceAccessibleState(select_);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), active_ ? withOpacity(accent(), 0.2) : panel());
        if (active_) painter.fillRect(QRect(0, height() - 2, width(), 2), accent());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == select_) {
            if (event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (event->type() == QEvent::MouseButtonRelease) pressAt_.reset();
            if (event->type() == QEvent::MouseMove && pressAt_) {
                const auto* move = static_cast<QMouseEvent*>(event);
                if ((move->buttons() & Qt::LeftButton) &&
                    (move->position().toPoint() - *pressAt_).manhattanLength() >=
                        QApplication::startDragDistance()) {
                    pressAt_.reset();
                    select_->setDown(false);
                    TabDrag::dragFileTab(this, studio_, drag_, id_);
                    return true;
                }
            }
            if (event->type() == QEvent::ContextMenu) {
                contextMenuEvent(static_cast<QContextMenuEvent*>(event));
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.setToolTipsVisible(true);
        QAction* left = menu.addAction(QStringLiteral("Move tab left"));
        left->setToolTip(QStringLiteral("Move this audio document tab one position left."));
        connect(left, &QAction::triggered, this, [this] { moveBy(-1); });
        QAction* right = menu.addAction(QStringLiteral("Move tab right"));
        right->setToolTip(QStringLiteral("Move this audio document tab one position right."));
        connect(right, &QAction::triggered, this, [this] { moveBy(1); });
        menu.exec(event->globalPos());
    }

    void dragEnterEvent(QDragEnterEvent* event) override { enterTabDrop(target(), event); }
    void dragMoveEvent(QDragMoveEvent* event) override { moveOverTabDrop(target(), event); }
    void dropEvent(QDropEvent* event) override { dropTab(target(), event); }

  private:
    FileTabDrop target() { return FileTabDrop{id_, studio_, drag_}; }

    // Moves this document one place; nothing at either end or once it is closed.
    void moveBy(int offset) {
        const auto& sessions = studio_.sessions();
        for (size_t k = 0; k < sessions.size(); ++k) {
            if (sessions[k].id != id_) continue;
            const long target = long(k) + offset;
            if (target >= 0 && target < long(sessions.size()))
                studio_.moveFileTab(id_, sessions[size_t(target)].id);
            return;
        }
    }

    Uuid id_;
    Studio& studio_;
    TabDragState& drag_;
    QPushButton* select_;
    QLabel* marker_;
    QToolButton* close_;
    bool active_ = false;
    std::optional<QPoint> pressAt_;
};

} // namespace

FileTabs::FileTabs(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(studio), dragState_(new TabDragState(this)) {
    setFixedHeight(stripHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    row_ = new QWidget;
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    scroll_ = clearScrollArea(row_, this);
    describeTabList(row_, QStringLiteral("Audio document tabs"));
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    outer->addWidget(scroll_);
    plus_ = barSymbol(QStringLiteral("plus"), row_);
    plus_->setAccessibleName(QStringLiteral("Open more audio files"));
    definition(plus_, QStringLiteral("Open more audio files"));
    connect(plus_, &QToolButton::clicked, this, [this] {
        if (!studio_.busy()) studio_.open();
    });
    row->addWidget(plus_);
    row->addStretch();
    connect(&studio, &Studio::sessionsChanged, this, &FileTabs::sync);
    connect(&studio, &Studio::revisionChanged, this, &FileTabs::sync);
    connect(&studio, &Studio::currentChanged, this, [this] {
        sync();
        QTimer::singleShot(0, this, &FileTabs::centreActive);
    });
    sync();
}

QPushButton* FileTabs::selectButton(size_t index) const {
    return index < tabs_.size() ? static_cast<FileTab*>(tabs_[index])->selectButton() : nullptr;
}

void FileTabs::sync() {
    auto* row = static_cast<QHBoxLayout*>(row_->layout());
    const auto& sessions = studio_.sessions();
    std::vector<QWidget*> kept;
    kept.reserve(sessions.size());
    for (size_t i = 0; i < sessions.size(); ++i) {
        FileTab* tab = nullptr;
        for (QWidget* existing : tabs_)
            if (static_cast<FileTab*>(existing)->id() == sessions[i].id)
                tab = static_cast<FileTab*>(existing);
        if (!tab) tab = new FileTab(sessions[i].id, studio_, *dragState_, row_);
        tab->present(sessions[i], int(i) == studio_.current());
        kept.push_back(tab);
    }
    for (QWidget* old : tabs_)
        if (std::find(kept.begin(), kept.end(), old) == kept.end()) {
            row->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    // The tabs in the studio's order, before the plus button; widgets in place stay put.
    for (size_t i = 0; i < kept.size(); ++i) {
        if (row->indexOf(kept[i]) == int(i)) continue;
        row->removeWidget(kept[i]);
        row->insertWidget(int(i), kept[i]);
        kept[i]->setVisible(true);
    }
    tabs_ = std::move(kept);
}

void FileTabs::centreActive() {
    const int index = studio_.current();
    if (index < 0 || index >= int(tabs_.size())) return;
    QWidget* tab = tabs_[size_t(index)];
    scroll_->ensureWidgetVisible(tab, scroll_->viewport()->width() / 2, 0);
}

// --- Selection card --------------------------------------------------------------------------

SelectionCard::SelectionCard(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    fill(this, panel());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    units_ = new QComboBox(this);
    units_->addItems({QStringLiteral("Seconds"), QStringLiteral("Samples")});
    units_->setFixedWidth(105);
    units_->setAccessibleName(QStringLiteral("Selection units"));
    units_->setStyleSheet(styledCombo());
    defined(units_, "Selection units");
    connect(units_, &QComboBox::currentIndexChanged, this,
            [this](int index) { studio_.setSelectionInSamples(index == 1); });
    row->addWidget(units_, 0, Qt::AlignBottom);
    for (const char* name : {"Start", "End", "Duration"}) {
        const QString title = QString::fromLatin1(name);
        auto* column = new QVBoxLayout;
        column->setSpacing(5);
        column->addWidget(mutedLabel(title.toUpper(), systemFont(7), this));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(title);
        edit->setFont(monoFont(12));
        edit->setAccessibleName(QStringLiteral("Selection ") + title);
        edit->setStyleSheet(
            QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:5px;"
                           "padding:3px 6px}QLineEdit:focus{border-color:%4}")
                .arg(canvasColor().name(), textColor().name(),
                     withOpacity(lineColor(), 0.9).name(QColor::HexArgb), accent().name()));
        connect(edit, &QLineEdit::editingFinished, this, [this, title] { commit(title); });
        const size_t index = fields_.size();
        commitSetText(edit, [this, index] { return shownText(index); }, [this, title] { commit(title); });
        column->addWidget(edit);
        row->addLayout(column, 1);
        fields_.push_back(edit);
    }
    for (auto signal : {&Studio::selectionChanged, &Studio::selectionInSamplesChanged,
                        &Studio::currentChanged, &Studio::sessionsChanged, &Studio::revisionChanged})
        connect(&studio, signal, this, &SelectionCard::refresh);
    refresh();
}

QLineEdit* SelectionCard::field(const QString& title) const {
    for (QLineEdit* edit : fields_)
        if (edit->objectName() == title) return edit;
    return nullptr;
}

QString SelectionCard::shownText(size_t index) const {
    // With no file the fields keep what they show: nothing to compare with or commit to.
    if (!studio_.hasFile()) return fields_[index]->text();
    const TimeRange range = studio_.range();
    const double values[3] = {range.lower, range.upper, range.upper - range.lower};
    const QLocale locale;
    return studio_.selectionInSamples() ? locale.toString(values[index] * studio_.clip().rate, 'f', 0)
                                        : locale.toString(values[index], 'f', 6);
}

void SelectionCard::refresh() {
    units_->setCurrentIndex(studio_.selectionInSamples() ? 1 : 0);
    if (!studio_.hasFile()) return;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i]->hasFocus() && fields_[i]->isModified()) continue;
        fields_[i]->setText(shownText(i));
        fields_[i]->setModified(false);
    }
}

void SelectionCard::commit(const QString& title) {
    QLineEdit* edit = field(title);
    bool ok = false;
    const double value = QLocale().toDouble(edit->text().trimmed(), &ok);
    // Text that does not read as a number changes nothing; the field shows the range again.
    if (ok) studio_.setSelectionValue(value, title);
    edit->setModified(false);
    refresh();
}

// --- Waveform surface ------------------------------------------------------------------------

namespace {

// The five frequency labels, trailing-aligned from the top edge to the bottom edge of their part.
class FrequencyLabels : public QWidget {
  public:
    FrequencyLabels(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool hybrid = studio_.mode() == QLatin1String("Hybrid");
        QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        if (hybrid)
            area = QRectF(rect().x(), height() / 2.0, width(), height() / 2.0).adjusted(10, 10, -10, -10);
        const QFont font = monoFont(8);
        painter.setFont(font);
        painter.setPen(withOpacity(Qt::white, 0.65));
        const QFontMetricsF metrics(font);
        const QStringList labels = RootSizing::frequencyLabels(studio_.clip().rate);
        for (int i = 0; i < labels.size(); ++i) {
            const double top = area.top() + (area.height() - metrics.height()) * i / 4.0;
            painter.drawText(QRectF(area.left(), top, area.width(), metrics.height()), Qt::AlignRight,
                             labels[i]);
        }
    }

  private:
    Studio& studio_;
};

class AnalysisBadge : public QWidget {
  public:
    explicit AnalysisBadge(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(40, 4);
        bar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px}"
                                          "QProgressBar::chunk{background:%2}")
                               .arg(lineColor().name(), accent().name()));
        row->addWidget(bar);
        row->addWidget(mutedLabel(QStringLiteral("Analysing spectrum…"), systemFont(10), this, textColor()));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(panel(), 0.9));
        painter.drawRoundedRect(rect(), 5, 5);
    }
};

} // namespace

WaveformSurface::WaveformSurface(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setMinimumHeight(80);
    canvas_ = new AudioCanvas(&studio, false);
    // Return or Escape in a field, or a press on a button, gives the keys back to the waveform.
    FieldFocus::shared().setEditor(canvas_->canvas());
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    // The waveform takes the keys itself: its frame is no stop of its own in the Tab chain.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(canvas_);
    caption_ = new QLabel(this);
    QFont captionFont = monoFont(8);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    caption_->setFont(captionFont);
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::WindowText, withOpacity(accent(), 0.65));
    caption_->setPalette(captionPalette);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    labels_ = new FrequencyLabels(studio, this);
    badge_ = new AnalysisBadge(this);
    for (auto signal : {&Studio::modeChanged, &Studio::analysingChanged, &Studio::currentChanged,
                        &Studio::sessionsChanged, &Studio::revisionChanged})
        connect(&studio, signal, this, &WaveformSurface::relayout);
    relayout();
}

bool WaveformSurface::scrolls() const {
    return studio_.clip().channelCount() >= 3;
}

void WaveformSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void WaveformSurface::relayout() {
    const QString& mode = studio_.mode();
    const size_t channels = studio_.clip().channelCount();
    scroll_->setGeometry(rect());
    scroll_->setVerticalScrollBarPolicy(channels >= 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int barWidth = channels >= 3 ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    const double perChannel = mode == QLatin1String("Hybrid") ? 200 : 100;
    const int canvasHeight =
        channels >= 3 ? int(std::max<double>(height(), channels * perChannel)) : height();
    canvas_->resize(std::max(1, width() - barWidth), std::max(1, canvasHeight));
    caption_->setText(mode == QLatin1String("Spectral") ? QStringLiteral("LOGARITHMIC FREQUENCY")
                                                        : QString());
    caption_->adjustSize();
    caption_->move(13, 13);
    labels_->setVisible((mode == QLatin1String("Hybrid") || mode == QLatin1String("Spectral")) &&
                        channels <= 2);
    labels_->setGeometry(rect());
    labels_->update();
    badge_->setVisible(studio_.analysing());
    badge_->adjustSize();
    badge_->move(12, height() - badge_->height() - 12);
    caption_->raise();
    labels_->raise();
    badge_->raise();
}

// --- Editor area -----------------------------------------------------------------------------

EditorArea::EditorArea(Studio& studio, WorkspacePreferences& preferences, QWidget* parent)
    : QWidget(parent), studio_(studio), preferences_(preferences) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(6);
    tabs_ = new FileTabs(studio, this);
    column->addWidget(tabs_);
    column->addWidget(new ListeningControls(studio, this));

    // The editor box.
    editor_ = new QWidget(this);
    editor_->setObjectName(QStringLiteral("editorBox"));
    editor_->setAttribute(Qt::WA_StyledBackground);
    editor_->setStyleSheet(QStringLiteral("#editorBox{background:%1;border:1px solid %2}")
                               .arg(canvasColor().name(), lineColor().name()));
    auto* box = new QVBoxLayout(editor_);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);

    auto* modeBar = new QWidget(editor_);
    modeBar_ = modeBar;
    fill(modeBar, panel());
    auto* bar = new QHBoxLayout(modeBar);
    bar->setContentsMargins(10, 10, 10, 10);
    bar->setSpacing(4);
    auto* viewLabel = mutedLabel(QStringLiteral("View"), systemFont(11), modeBar, textColor());
    bar->addWidget(viewLabel);
    modes_ = new QComboBox(modeBar);
    modes_->addItems({QStringLiteral("Waveform"), QStringLiteral("Rectified"), QStringLiteral("Peak / RMS"),
                      QStringLiteral("Hybrid"), QStringLiteral("Spectral")});
    modes_->setFixedWidth(155 - viewLabel->sizeHint().width() - 4);
    modes_->setAccessibleName(QStringLiteral("View"));
    modes_->setStyleSheet(styledCombo());
    defined(modes_, "View");
    connect(modes_, &QComboBox::textActivated, &studio, &Studio::setMode);
    bar->addWidget(modes_);
    bar->addStretch();
    auto* all = new QPushButton(QStringLiteral("All"), modeBar);
    all->setStyleSheet(toolButtonSheet.arg(textColor().name()));
    all->setFont(systemFont(11));
    definition(all, QStringLiteral("Select all"));
    connect(all, &QPushButton::clicked, &studio, [&studio] {
        studio.stop();
        studio.setSelection(TimeRange{0, studio.clip().duration()});
    });
    auto* clear = new QPushButton(QStringLiteral("Clear"), modeBar);
    clear->setStyleSheet(toolButtonSheet.arg(textColor().name()));
    clear->setFont(systemFont(11));
    defined(clear, "Clear");
    connect(clear, &QPushButton::clicked, &studio, [&studio] {
        studio.stop();
        studio.setSelection(std::nullopt);
    });
    QToolButton* zoomOut = barSymbol(QStringLiteral("minus"), modeBar);
    zoomOut->setAccessibleName(QStringLiteral("Zoom out"));
    connect(zoomOut, &QToolButton::clicked, &studio,
            [&studio] { studio.horizontalZoom(false, std::nullopt); });
    zoom_ = mutedLabel(QString(), monoFont(9), modeBar);
    zoom_->setFixedWidth(52);
    zoom_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QToolButton* zoomIn = barSymbol(QStringLiteral("plus"), modeBar);
    zoomIn->setAccessibleName(QStringLiteral("Zoom in"));
    connect(zoomIn, &QToolButton::clicked, &studio, [&studio] { studio.horizontalZoom(true, std::nullopt); });
    QToolButton* fit = barSymbol(QStringLiteral("arrow.left.and.right"), modeBar);
    fit->setAccessibleName(QStringLiteral("Fit entire file"));
    definition(fit, QStringLiteral("Fit entire file"));
    connect(fit, &QToolButton::clicked, &studio, [&studio] { studio.setViewport(TimeRange{0, 1}); });
    for (QWidget* w : std::initializer_list<QWidget*>{all, clear, zoomOut, zoom_, zoomIn, fit})
        bar->addWidget(w);
    box->addWidget(modeBar);
    spectral_ = new SpectralSelectionControls(studio, editor_);
    box->addWidget(spectral_);

    // The overview strip and the ruler leave the canvas's 42-point level gutter free outside
    // "Spectral" mode, so their times line up with the waveform's.
    overviewRow_ = new QWidget(editor_);
    auto* overviewLine = new QHBoxLayout(overviewRow_);
    overviewLine->setContentsMargins(0, 5, 0, 0);
    overviewLine->setSpacing(0);
    overview_ = new AudioCanvas(&studio, true, overviewRow_);
    overview_->setFixedHeight(30);
    overviewInset_ = new QWidget(overviewRow_);
    overviewInset_->setFixedWidth(42);
    overviewLine->addWidget(overview_, 1);
    overviewLine->addWidget(overviewInset_);
    box->addWidget(overviewRow_);

    editingStrip_ = new WaveEditingStrip(studio, preferences.value().showWaveTools.value_or(true), editor_);
    box->addWidget(editingStrip_);

    sectionLane_ = new SectionLane(studio, studio.sectionDrag(), editor_);
    box->addWidget(sectionLane_);

    rulerRow_ = new QWidget(editor_);
    auto* rulerLine = new QHBoxLayout(rulerRow_);
    rulerLine->setContentsMargins(0, 0, 0, 0);
    rulerLine->setSpacing(0);
    ruler_ = new PlaybackRuler(studio, rulerRow_);
    rulerInset_ = new QWidget(rulerRow_);
    rulerInset_->setFixedWidth(42);
    fill(rulerInset_, panel());
    rulerLine->addWidget(ruler_, 1);
    rulerLine->addWidget(rulerInset_);
    box->addWidget(rulerRow_);

    surface_ = new WaveformSurface(studio, editor_);
    box->addWidget(surface_, 1);

    auto* legend = new QWidget(editor_);
    legend_ = legend;
    fill(legend, panel());
    auto* legendLine = new QHBoxLayout(legend);
    legendLine->setContentsMargins(6, 6, 6, 6);
    hint_ = mutedLabel(QString(), systemFont(8), legend);
    legendLine->addWidget(hint_);
    legendLine->addStretch();
    auto* gradient = new QLabel(legend);
    QPixmap colours(46, 4);
    colours.fill(Qt::transparent);
    {
        QPainter painter(&colours);
        QLinearGradient ramp(0, 0, 46, 0);
        ramp.setColorAt(0, withOpacity(systemColor(SystemColor::purple), 0.3));
        ramp.setColorAt(1 / 3.0, withOpacity(systemColor(SystemColor::pink), 0.6));
        ramp.setColorAt(2 / 3.0, systemColor(SystemColor::orange));
        ramp.setColorAt(1, systemColor(SystemColor::yellow));
        painter.fillRect(colours.rect(), ramp);
    }
    gradient->setPixmap(colours);
    legendLine->addWidget(gradient);
    legendLine->addWidget(mutedLabel(QStringLiteral("−90 → 0 dB"), systemFont(8), legend));
    box->addWidget(legend);
    column->addWidget(editor_, 1);

    card_ = new SelectionCard(studio, this);
    column->addWidget(card_);

    auto* statusRow = new QWidget(this);
    statusRow->setMinimumHeight(24);
    auto* statusLine = new QHBoxLayout(statusRow);
    statusLine->setContentsMargins(6, 0, 6, 0);
    statusLine->setSpacing(8);
    progress_ = new QProgressBar(statusRow);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(40, 4);
    progress_->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px}"
                                            "QProgressBar::chunk{background:%2}")
                                 .arg(lineColor().name(), accent().name()));
    status_ = new EditorStatusLine(statusRow);
    status_->setFont(systemFont(9));
    status_->setPalette([&] {
        QPalette palette = status_->palette();
        palette.setColor(QPalette::WindowText, muted());
        return palette;
    }());
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setMaximumHeight(QFontMetrics(systemFont(9)).lineSpacing() * 2 + 2);
    format_ = new QPushButton(statusRow);
    format_->setFont(systemFont(9));
    format_->setStyleSheet(toolButtonSheet.arg(accent().name()));
    definition(format_, QStringLiteral("File properties: sample rate, bit depth, bitrate and channels"));
    format_->setAccessibleName(QStringLiteral("File properties"));
    connect(format_, &QPushButton::clicked, this, [&studio] { studio.showFileProperties(); });
    cancelBusy_ = new QPushButton(QStringLiteral("Cancel"), statusRow);
    cancelBusy_->setFont(systemFont(9));
    cancelBusy_->setStyleSheet(toolButtonSheet.arg(accent().name()));
    cancelBusy_->setAccessibleName(QStringLiteral("Cancel"));
    definition(cancelBusy_, QStringLiteral("Stop opening or saving the session"));
    cancelBusy_->setVisible(false);
    connect(cancelBusy_, &QPushButton::clicked, this, [&studio] { studio.cancelBusy(); });
    statusLine->addWidget(progress_);
    statusLine->addWidget(cancelBusy_);
    statusLine->addWidget(status_, 1);
    statusLine->addWidget(format_);
    column->addWidget(statusRow);

    for (auto signal : {&Studio::modeChanged, &Studio::viewportChanged, &Studio::editorToolChanged})
        connect(&studio, signal, this, &EditorArea::refreshMode);
    connect(&preferences, &WorkspacePreferences::valueChanged, this, &EditorArea::refreshMode);
    for (auto signal : {&Studio::busyChanged, &Studio::busyCancellableChanged, &Studio::statusChanged,
                        &Studio::currentChanged, &Studio::sessionsChanged, &Studio::revisionChanged})
        connect(&studio, signal, this, &EditorArea::refreshStatus);
    refreshMode();
    refreshStatus();
}

void EditorArea::refreshMode() {
    const QString& mode = studio_.mode();
    const bool spectral = mode == QLatin1String("Spectral");
    modes_->setCurrentText(mode);
    const TimeRange v = studio_.viewport();
    zoom_->setText(RootSizing::zoomReadout(v.lower, v.upper));
    spectral_->setVisible(studio_.editorTool() == EditorTool::spectral);
    overviewRow_->setVisible(preferences_.value().showOverview.value_or(true) && !short_);
    overviewInset_->setVisible(!spectral);
    rulerInset_->setVisible(!spectral);
    if (mode == QLatin1String("Peak / RMS"))
        hint_->setText(QStringLiteral("Blue: peak · Orange: RMS per display column · Pinch: zoom"));
    else if (mode == QLatin1String("Rectified"))
        hint_->setText(QStringLiteral("Absolute amplitude · Pinch: time zoom · Shift+pinch: amplitude zoom"));
    else
        hint_->setText(
            QStringLiteral("Pinch: time zoom · Shift+pinch: amplitude zoom · two-finger scroll: pan"));
}

namespace {

// What the short form saves on the view bar's top and bottom padding.
constexpr int shortBarSaving = 2 * (10 - 5);

} // namespace

void EditorArea::setShort(bool isShort) {
    if (isShort == short_) return;
    short_ = isShort;
    const int pad = short_ ? 5 : 10;
    modeBar_->layout()->setContentsMargins(10, pad, 10, pad);
    legend_->setVisible(!short_);
    refreshMode();
}

int EditorArea::fullMinimumHeight() const {
    int height = minimumSizeHint().height();
    if (!short_) return height;
    if (preferences_.value().showOverview.value_or(true)) height += overviewRow_->sizeHint().height();
    return height + legend_->sizeHint().height() + shortBarSaving;
}

void EditorArea::refreshStatus() {
    progress_->setVisible(studio_.busy());
    // Said before busy begins, so the root view keeps the way to the button enabled.
    cancelBusy_->setProperty(kAnswersWhileBusy, studio_.canCancelBusy());
    cancelBusy_->setVisible(studio_.busy() && studio_.canCancelBusy());
    status_->setText(studio_.status());
    definition(status_, studio_.status());
    format_->setText(studio_.formatSummary());
}

} // namespace tq

#include "moc_EditorArea.cpp"
