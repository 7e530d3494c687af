#include "main/workspace/views/WaveEditingStrip.hpp"

#include "main/WaveView/panels/WaveQuickControls.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/EditorCommandBar.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/WheelFocus.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QWheelEvent>

namespace tq {

namespace {

class Wash : public QWidget {
  public:
    Wash(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(color_, 0.07));
    }

  private:
    QColor color_;
};

} // namespace

QWidget* washedGroup(QWidget* content, const QColor& color, QWidget* parent) {
    auto* group = new Wash(color, parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(content, 0, Qt::AlignVCenter);
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return group;
}

WaveEditingStrip::WaveEditingStrip(Studio& studio, bool showFades, QWidget* parent)
    : QScrollArea(parent), bar_(new EditorCommandBar(studio, nullptr, this)), showFades_(showFades) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(stripHeight);
    setWidgetResizable(false);
    setAccessibleName(QStringLiteral("Wave editing"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, canvasColor());
    palette.setColor(QPalette::Base, canvasColor());
    setPalette(palette);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);

    auto* row = new QWidget;
    setCompactStrip(row, true);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    if (showFades) {
        auto* quick = new WaveQuickControls(studio, row);
        layout->addWidget(quick, 0, Qt::AlignVCenter);
        connect(&studio, &Studio::changed, quick, [quick, &studio] { quick->setEnabled(studio.canEdit()); });
        connect(&studio, &Studio::sessionsChanged, quick,
                [quick, &studio] { quick->setEnabled(studio.canEdit()); });
        quick->setEnabled(studio.canEdit());
    }
    layout->addWidget(
        washedGroup(bar_->viewGroup(false, WorkbenchPalette::analysis(), row), WorkbenchPalette::analysis()));
    layout->addWidget(
        washedGroup(bar_->editGroup(false, WorkbenchPalette::files(), row), WorkbenchPalette::plugins()));
    row->setFixedHeight(stripHeight);
    row->adjustSize();
    row->setFixedWidth(row->sizeHint().width());
    row->setAutoFillBackground(false);
    setWidget(row);
}

void WaveEditingStrip::wheelEvent(QWheelEvent* event) {
    event->setAccepted(WheelFocus::scrollSideways(horizontalScrollBar(), *event));
}

} // namespace tq

#include "moc_WaveEditingStrip.cpp"
