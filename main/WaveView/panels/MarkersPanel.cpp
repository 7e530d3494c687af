#include "main/WaveView/panels/MarkersPanel.hpp"

#include "main/WaveView/panels/PanelLook.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tq {

namespace {

const Cue* markerWithID(const Studio& s, const Uuid& id) {
    for (const Cue& marker : s.markers())
        if (marker.id == id) return &marker;
    return nullptr;
}

QString secondsText(double seconds) {
    return QLocale().toString(seconds, 'f', 6);
}

} // namespace

QString MarkersPanel::leadingCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int taken = 0; taken < count; ++taken)
        if (finder.toNextBoundary() < 0) return text;
    return text.left(int(finder.position()));
}

// One marker's row: its buttons and fields. The fields read the marker by id at every refresh.
class MarkersPanel::Row : public QWidget {
  public:
    Row(Studio& s, const Uuid& id, bool compact, QWidget* parent) : QWidget(parent), studio_(&s), id_(id) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        column->addLayout(line);
        const QColor tint = accent();
        auto* go = functionButton("Go", tint, this, "Move the playhead to this marker.");
        auto* preroll = functionButton("Pre-roll", tint, this);
        auto* region = functionButton("Region", tint, this,
                                      "Select the region bounded by this marker and its neighbour.");
        name_ = new QLineEdit(this);
        name_->setPlaceholderText("Name");
        name_->setAccessibleName("Name");
        defined(name_, "Name");
        seconds_ = new QLineEdit(this);
        seconds_->setPlaceholderText("Seconds");
        seconds_->setAccessibleName("Seconds");
        seconds_->setFixedWidth(110);
        defined(seconds_, "Seconds");
        auto* remove = functionButton("Remove", tint, this, "Remove this marker from the active file.");
        for (QWidget* control : std::initializer_list<QWidget*>{go, preroll, region})
            line->addWidget(control);
        line->addWidget(name_, 1);
        line->addWidget(seconds_);
        line->addWidget(remove);
        auto* caption = toolLabel("Notes", textFont(TextStyle::caption), muted(), this);
        defined(caption, "Notes");
        column->addWidget(caption);
        notes_ = new QPlainTextEdit(this);
        notes_->setFont(systemFont(12));
        notes_->setFixedHeight(compact ? 36 : 64);
        notes_->setAccessibleName("Notes");
        column->addWidget(notes_);

        connect(go, &QPushButton::clicked, this, [this] {
            if (const Cue* m = marker()) studio_->seek(m->time, false);
        });
        connect(preroll, &QPushButton::clicked, this, [this] {
            if (const Cue* m = marker()) studio_->auditionMarker(m->time);
        });
        connect(region, &QPushButton::clicked, this, [this] {
            if (const Cue* m = marker()) studio_->selectMarkerRegion(m->time);
        });
        connect(remove, &QPushButton::clicked, this, [this] {
            const Uuid id = id_;
            studio_->editMarkers("Remove marker", [id](std::vector<Cue>& list) {
                list.erase(std::remove_if(list.begin(), list.end(), [&](const Cue& m) { return m.id == id; }),
                           list.end());
            });
        });
        commitFieldText(
            name_, this,
            [this] {
                const Cue* m = marker();
                return m ? m->name : QString();
            },
            [this](const QString& text) {
                if (!refreshing_) write(&Cue::name, text);
            });
        connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
            if (!refreshing_) write(&Cue::notes, notes_->toPlainText());
        });
        connect(seconds_, &QLineEdit::editingFinished, this, [this] {
            bool ok = false;
            const double value = QLocale().toDouble(seconds_->text(), &ok);
            if (ok && studio_) studio_->moveMarker(id_, value);
            // A refused or clamped value shows what the marker holds.
            seconds_->setModified(false);
            refresh();
        });
    }

    const Uuid& id() const { return id_; }

    void refresh() {
        const Cue* m = marker();
        refreshing_ = true;
        const QString name = m ? m->name : QString();
        if (name_->text() != name) name_->setText(name);
        const QString notes = m ? m->notes : QString();
        if (notes_->toPlainText() != notes) notes_->setPlainText(notes);
        if (!seconds_->hasFocus() || !seconds_->isModified()) {
            seconds_->setText(secondsText(m ? m->time : 0));
            seconds_->setModified(false);
        }
        refreshing_ = false;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(shape, canvasColor());
    }

  private:
    const Cue* marker() const { return studio_ ? markerWithID(*studio_, id_) : nullptr; }

    void write(QString Cue::*field, const QString& text) {
        if (!studio_ || !marker()) return;
        const Uuid id = id_;
        const QString kept = leadingCharacters(text, textLimit);
        studio_->editMarkers("Marker name / notes", [id, field, kept](std::vector<Cue>& list) {
            for (Cue& m : list)
                if (m.id == id) m.*field = kept;
        });
        // A cut text shows as kept; the model may also have refused the edit (no file, busy).
        refresh();
    }

    QPointer<Studio> studio_;
    Uuid id_;
    QLineEdit* name_;
    QLineEdit* seconds_;
    QPlainTextEdit* notes_;
    bool refreshing_ = false;
};

MarkersPanel::MarkersPanel(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    paintAsPanel(this);
    setAccessibleName("Markers & Notes");
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(toolLabel("Markers & Notes", textFont(TextStyle::headline), textColor(), this));
    header->addStretch(1);
    auto* add = functionButton("Add at playhead", accent(), this);
    connect(add, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->addMarker();
    });
    header->addWidget(add);
    column->addLayout(header);
    documentName_ = toolLabel({}, textFont(TextStyle::body), accent(), this);
    column->addWidget(documentName_);
    auto* help = toolLabel("Click a waveform flag to jump; drag it to move. Double-click a flag to open this "
                           "panel. Saved with .brdlwk sessions, not embedded in WAV exports.",
                           textFont(TextStyle::caption), muted(), this);
    help->setWordWrap(true);
    column->addWidget(help);
    empty_ = toolLabel("No markers yet. Press M while the waveform has focus.", textFont(TextStyle::body),
                       textColor(), this);
    empty_->setContentsMargins(16, 16, 16, 16);
    column->addWidget(empty_);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The indicator shows once there are rows to scroll; a bar over nothing takes room for nothing.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The indicator in the panel's colours rather than the platform's light grey.
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: %1; width: 8px; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(canvasColor().name(), withOpacity(muted(), 0.6).name(QColor::HexArgb)));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget;
    paintAsPanel(list_);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(5);
    rows_->addStretch(1);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);
    applyCompact();
    followStudio(studio, this, [this] { refresh(); });
}

void MarkersPanel::showEvent(QShowEvent* event) {
    // The dock marks the views it hosts as compact once they are placed.
    if (compactTool(this) != compact_) {
        applyCompact();
        for (Row* row : shown_)
            delete row;
        shown_.clear();
        refresh();
    }
    QWidget::showEvent(event);
}

void MarkersPanel::applyCompact() {
    compact_ = compactTool(this);
    const int padding = compact_ ? 6 : 20;
    layout()->setContentsMargins(padding, padding, padding, padding);
    setMinimumSize(compact_ ? QSize(0, 0) : QSize(650, 460));
}

void MarkersPanel::refresh() {
    if (!studio_) return;
    const Studio& s = *studio_;
    setEnabled(!s.busy());
    documentName_->setText(boundedText(s.active().name));
    std::vector<Cue> ordered = s.markers();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Cue& a, const Cue& b) { return a.time < b.time; });
    empty_->setVisible(ordered.empty());

    const bool sameOrder = std::equal(ordered.begin(), ordered.end(), shown_.begin(), shown_.end(),
                                      [](const Cue& m, const Row* row) { return m.id == row->id(); });
    if (!sameOrder) {
        // Rows of markers that stay are kept (with their focus); only their order changes.
        std::vector<Row*> next;
        for (const Cue& m : ordered) {
            const auto found =
                std::find_if(shown_.begin(), shown_.end(), [&](Row* row) { return row->id() == m.id; });
            if (found != shown_.end()) {
                next.push_back(*found);
                shown_.erase(found);
            } else {
                next.push_back(new Row(*studio_, m.id, compact_, list_));
            }
        }
        for (Row* gone : shown_)
            gone->deleteLater();
        for (Row* gone : shown_)
            gone->hide();
        for (Row* row : next)
            rows_->removeWidget(row);
        for (size_t i = 0; i < next.size(); ++i) {
            rows_->insertWidget(int(i), next[i]);
            next[i]->show();
        }
        shown_ = std::move(next);
    }
    for (Row* row : shown_)
        row->refresh();
}

} // namespace tq

#include "moc_MarkersPanel.cpp"
