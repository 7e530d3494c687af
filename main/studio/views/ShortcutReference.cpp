#include "main/studio/views/ShortcutReference.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tq {
namespace {

QLabel* text(const QString& content, const QFont& font, const QColor& colour, QWidget* parent) {
    return toolLabel(content, font, colour, parent);
}

QFont keysFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(size));
    return font;
}

QScrollArea* scroller(QWidget* content, Qt::Orientation direction, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(direction == Qt::Vertical);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(direction == Qt::Horizontal ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(direction == Qt::Vertical ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Thin bars in the line colour on the panel, as the panels draw theirs.
    area->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar { background: transparent; width: 8px; height: 8px; margin: 0; }"
                       "QScrollBar::handle { background: %1; border-radius: 3px; min-width: 24px;"
                       " min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(lineColor().name()));
    return area;
}

} // namespace

const std::vector<ShortcutRow>& ShortcutReference::editingShortcuts() {
    static const std::vector<ShortcutRow> rows = {
        {"Crop / Split / Copy to new", "Ctrl+T / Ctrl+I / Ctrl+Shift+N"},
        {"Silence selection", "Ctrl+Alt+M"},
        {"Fade in / out", "Ctrl+Alt+F / Ctrl+Alt+Shift+F"},
        {"Zoom selection / fit file", "Ctrl+Alt+0 / Ctrl+0"},
        {"Previous / next marker", "Ctrl+Alt+← / Ctrl+Alt+→"},
        {"Spectral box tool", "B"},
        {"Quick Actions / repeat process", "Ctrl+K / Ctrl+R"},
        {"Preview cut (no audio change)", "Ctrl+Alt+P / C"},
        {"Remember / recall selection", "Ctrl+Alt+S / Ctrl+Alt+R"},
        {"Set selection In / Out at playhead", "[ / ]"},
        {"Play / pause", "Space"},
        {"Stop / return to start", "Ctrl+."},
        {"Toggle loop", "Ctrl+L"},
        {"Pointer / Envelope Pen / Hand", "V / P / H"},
        {"Return to Pointer", "Esc"},
        {"Extend nearest selection edge", "Shift-click"},
        {"Move playhead / extend selection", "← → / Shift ← →"},
        {"Move one sample / extend by one sample", "Alt ← → / Shift Alt ← →"},
        {"File start / end", "Home / End"},
        {"Selection start / end", "Ctrl+← / Ctrl+→"},
        {"Zoom time / amplitude", "Pinch / Shift-pinch"},
        {"Zoom in / out", "= / −"},
        {"Switch close-up / previous view", "Shift Z"},
        {"Focus editor / restore panels", "Ctrl+Shift+F"},
        {"Select entire file", "Double-click / Ctrl+A"},
    };
    return rows;
}

ShortcutReference::ShortcutReference(std::vector<ShortcutRow> rows, bool compact, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), compact_(compact) {
    if (compact_)
        buildCompact();
    else
        buildPage();
}

QWidget* ShortcutReference::makeCell(const ShortcutRow& row, double fontSize) {
    auto* cell = new QWidget;
    auto* line = new QHBoxLayout(cell);
    line->setSpacing(0);
    line->addWidget(text(row.first, systemFont(fontSize), textColor(), cell));
    line->addStretch(1);
    QLabel* keys = text(row.second, keysFont(fontSize), accent(), cell);
    keys->setObjectName(QStringLiteral("keys"));
    line->addWidget(keys);
    cell->setAccessibleName(row.first + QStringLiteral(": ") + row.second);
    cells_.push_back(cell);
    return cell;
}

void ShortcutReference::buildCompact() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    column->addWidget(text(QStringLiteral("Click the waveform to use letter / arrow shortcuts."),
                           textFont(TextStyle::caption), muted(), this));

    // Six fixed rows; entries fill column by column.
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(0);
    for (size_t i = 0; i < rows_.size(); ++i) {
        QWidget* cell = makeCell(rows_[i], 10);
        cell->layout()->setContentsMargins(4, 0, 4, 0);
        cell->setFixedSize(380, 28);
        layout->addWidget(cell, int(i) % kCompactRows, int(i) / kCompactRows, Qt::AlignCenter);
    }
    grid->adjustSize();
    column->addWidget(scroller(grid, Qt::Horizontal, this), 1);
}

void ShortcutReference::buildPage() {
    setMinimumWidth(650);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, panel());
    setPalette(palette);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(
        text(QStringLiteral("Editing shortcuts"), textFont(TextStyle::title2), textColor(), page));
    column->addWidget(
        text(QStringLiteral("Letter and arrow shortcuts work when the waveform has focus. Click the "
                            "waveform first."),
             systemFont(12), muted(), page));
    for (const ShortcutRow& row : rows_) {
        QWidget* cell = makeCell(row, 12);
        cell->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(cell);
    }
    QLabel* footer =
        text(QStringLiteral("Precise selection: choose Seconds or Samples, then edit Start, End or Duration. "
                            "Listening speed and volume never change the exported file."),
             systemFont(12), muted(), page);
    footer->setWordWrap(true);
    column->addWidget(footer);
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroller(page, Qt::Vertical, this));
}

} // namespace tq

#include "moc_ShortcutReference.cpp"
