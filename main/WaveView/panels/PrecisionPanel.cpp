#include "main/WaveView/panels/PrecisionPanel.hpp"

#include "main/WaveView/panels/PanelLook.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tq {

namespace {

QFrame* divider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFixedSize(shape == QFrame::VLine ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    line->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(lineColor().name(QColor::HexArgb)));
    return line;
}

} // namespace

PrecisionPanel::PrecisionPanel(Studio& studio, QWidget* parent) : QWidget(parent), s_(&studio) {
    paintAsPanel(this);
    setAccessibleName("Precision editing");
    setMinimumWidth(590);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto* groups = new QHBoxLayout;
    groups->setSpacing(12);
    column->addLayout(groups);

    const auto group = [&](const char* heading, std::initializer_list<QPushButton*> buttons,
                           const char* text) {
        auto* box = new QWidget(this);
        box->setMinimumHeight(145);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(7);
        stack->addWidget(
            toolLabel(heading, systemFont(textSize(TextStyle::caption), QFont::Bold), textColor(), box));
        for (QPushButton* button : buttons) {
            button->setParent(box);
            stack->addWidget(button, 0, Qt::AlignLeft);
        }
        auto* explanation = toolLabel(text, textFont(TextStyle::caption), muted(), box);
        explanation->setWordWrap(true);
        stack->addWidget(explanation);
        stack->addStretch(1);
        if (groups->count() > 0) groups->addWidget(divider(QFrame::VLine, this));
        groups->addWidget(box, 1);
    };
    const QColor tint = accent();
    auto* region = functionButton("Select between markers", tint, this);
    markEdges_ = functionButton("Mark selection edges", tint, this);
    auto* peak = functionButton("Locate highest sample peak", tint, this);
    auto* reverse = functionButton("Reverse shape", tint, this);
    auto* unity = functionButton("Reset to unity", tint, this);
    group("MARKER REGIONS", {region, markEdges_},
          "Select the region around the playhead; file edges bound the outer regions.");
    group("INSPECT & NAVIGATE", {peak},
          "Search the current channel / range. Moves the playhead without changing audio. Sample peak is not "
          "true peak.");
    group("ENVELOPE SHAPE", {reverse, unity}, "Preview until Apply envelope. Use the Pen to move points.");
    column->addWidget(divider(QFrame::HLine, this));
    status_ = toolLabel({}, textFont(TextStyle::caption), accent(), this);
    status_->setWordWrap(true);
    status_->setMaximumHeight(2 * status_->fontMetrics().lineSpacing() + 2);
    column->addWidget(status_);
    column->addStretch(1);

    connect(region, &QPushButton::clicked, this, [this] { s_->selectMarkerRegion(std::nullopt); });
    connect(markEdges_, &QPushButton::clicked, this, [this] { s_->markSelectionEdges(); });
    connect(peak, &QPushButton::clicked, this, [this] { s_->locateSamplePeak(); });
    connect(reverse, &QPushButton::clicked, this, [this] { s_->reverseEnvelopeShape(); });
    connect(unity, &QPushButton::clicked, this, [this] { s_->resetEnvelopeToUnity(); });
    followStudio(studio, this, [this] {
        if (!s_) return;
        setEnabled(!s_->busy());
        markEdges_->setEnabled(s_->selection().has_value());
        status_->setText(s_->status());
    });
}

} // namespace tq

#include "moc_PrecisionPanel.cpp"
