#include "main/workspace/views/ToolForm.hpp"

#include "main/app/ApplicationLook.hpp"
#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

ToolForm::ToolForm(WorkspaceTools& tools, QColor (*background)(), QSize windowSize, QWidget* parent)
    : QWidget(parent), tools_(tools), background_(background), windowSize_(windowSize) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    setPalette(themePalette(tools_.theme()));
    connect(&tools_, &WorkspaceTools::themeChanged, this, [this](const QString& theme) {
        setPalette(themePalette(theme));
        refresh();
        update();
    });
}

QSize ToolForm::sizeHint() const {
    return compact_ ? QWidget::sizeHint() : windowSize_;
}

void ToolForm::refresh() {
    for (const auto& refresher : refreshers)
        refresher();
}

void ToolForm::sync() {
    ready_ = true;
    const bool wanted = compactTool(this);
    if (body_ && wanted == compact_) return;
    compact_ = wanted;
    refreshers.clear();
    forget();
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = build(compact_);
    layout()->addWidget(body_);
    refresh();
    updateGeometry();
}

bool ToolForm::event(QEvent* event) {
    if (ready_ && (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::ParentChange ||
                   event->type() == QEvent::Show))
        sync();
    return QWidget::event(event);
}

void ToolForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_());
}

QWidget* ToolForm::button(const QString& text, const QString& help, std::function<void()> action,
                          QWidget* parent) {
    auto* item = new QPushButton(text, parent);
    applyLook(item, std::make_shared<StudioButton>(false));
    if (compact_) item->setFont(systemFont(10, QFont::Medium));
    item->setAccessibleName(text);
    if (!help.isEmpty()) definition(item, help);
    connect(item, &QPushButton::clicked, this, std::move(action));
    return item;
}

namespace {

// A scroll area that moves its content up and down only: it is never narrower than the content
// needs, or the content would be cut sideways with no bar to reach it.
class VerticalToolScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override {
        QSize hint = QScrollArea::minimumSizeHint();
        if (QWidget* content = widget()) {
            const int needed = std::max(content->minimumSizeHint().width(), content->minimumWidth());
            hint.setWidth(
                std::max(hint.width(), needed + verticalScrollBar()->sizeHint().width() + 2 * frameWidth()));
        }
        return hint;
    }
};

} // namespace

QScrollArea* toolScrollArea(QWidget* content, Qt::Orientation orientation, QWidget* parent) {
    const bool vertical = orientation == Qt::Vertical;
    auto* area = vertical ? new VerticalToolScrollArea(parent) : new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(vertical);
    area->setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

} // namespace tq

#include "moc_ToolForm.cpp"
