#include "main/workspace/views/EmbeddedToolPanel.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/views/SettingsHistoryButtons.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelSurface.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tq {

namespace {

constexpr const char* headerProperty = "tqToolHasHeader";
constexpr const char* unscaledTool = "Output analysis";
constexpr const char* expandedProperty = "tqToolExpanded";

} // namespace

void setToolHasHeader(QWidget* view, bool hasHeader) {
    view->setProperty(headerProperty, hasHeader);
}

bool toolHasHeader(const QWidget* view) {
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        const QVariant value = w->property(headerProperty);
        if (value.isValid()) return value.toBool();
    }
    return false;
}

QString EmbeddedToolPanel::backTitle(const QString& tab) {
    return QStringLiteral("← Back to ") +
           (tab == QLatin1String("Effects") ? QStringLiteral("Rack effects") : tab);
}

EmbeddedToolPanel::EmbeddedToolPanel(const EmbeddedToolState::Item& item, const QString& tab,
                                     EmbeddedToolState& state, QWidget* parent)
    : QWidget(parent), item_(item), tab_(tab), state_(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(workbenchPanel(content, WorkbenchPalette::edit(), this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* backButton = new QPushButton(backTitle(tab), content);
    applyLook(backButton, std::make_shared<ToolBackButtonStyle>());
    backButton->setAccessibleName(backButton->text());
    connect(backButton, &QPushButton::clicked, this, &EmbeddedToolPanel::back);
    header->addWidget(backButton);
    auto* title = new QLabel(item.title, content);
    title->setFont(textFont(TextStyle::headline));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, textColor());
    title->setPalette(palette);
    header->addWidget(title);
    // The tool's own settings undo, when it registered a history under its title.
    if (LocalSettingsHistory* history = ToolWindows::shared().settingsHistory(item.title))
        header->addWidget(new SettingsHistoryButtons(*history, content));
    header->addStretch(1);
    auto* expandButton = new QPushButton(QStringLiteral("Expand"), content);
    expandButton->setProperty("symbol", QStringLiteral("arrow.up.left.and.arrow.down.right"));
    applyLook(expandButton,
              std::make_shared<ExpanderButtonStyle>(true, QColor::fromRgbF(0.82f, 0.75f, 0.45f)));
    definition(expandButton, QStringLiteral("Open this tool in a larger, separate window."));
    expandButton->setAccessibleName(expandButton->text());
    connect(expandButton, &QPushButton::clicked, this, [this] { expand(); });
    header->addWidget(expandButton);
    column->addLayout(header);

    QWidget* view = item.view ? item.view() : nullptr;
    if (!view) view = new QWidget;
    body_ = view;
    if (item.title == QLatin1String(unscaledTool)) {
        auto* scroll = new QScrollArea(content);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        view->setMinimumSize(int(item.width), int(item.height));
        scroll->setWidget(view);
        column->addWidget(scroll, 1);
    } else {
        // A view opened deliberately in its full form (the "analysis" quick action) keeps it.
        if (!carriesCompactTool(view)) setCompactTool(view, true);
        setToolHasHeader(view, true);
        column->addWidget(view, 1);
    }
}

bool EmbeddedToolPanel::expanded() const {
    return property(expandedProperty).toBool();
}

void EmbeddedToolPanel::back() {
    state_.remove(tab_);
}

QWidget* EmbeddedToolPanel::expand() {
    QWidget* view = item_.view ? item_.view() : nullptr;
    // A tool that hands over one widget gives it again from the panel's copy of its item: that
    // widget is the body, and it moves too.
    const bool moved = !view || view == body_;
    if (moved) {
        // The tool gave its one widget to the dock: it moves to the window.
        view = body_;
        if (!view) return nullptr;
        view->setParent(nullptr);
        setCompactTool(view, false);
        setToolHasHeader(view, false);
    }
    QWidget* window =
        ToolWindows::shared().showWindow(item_.title, view, int(item_.width), int(item_.height));
    // The focus went to the window: the panel's going gives it back to nothing in the dock.
    setProperty(expandedProperty, true);
    if (moved) state_.remove(tab_);
    return window;
}

void EmbeddedToolPanel::installDockedTools(EmbeddedToolState* state) {
    EmbeddedToolState* target = state ? state : &EmbeddedToolState::shared();
    ToolWindows::shared().presentDocked = [target](const QString& title, QWidget* content, int width,
                                                   int height) {
        if (!EmbeddedToolState::names().count(title)) return false;
        QPointer<QWidget> given = content;
        // The registry hands over one widget: the dock takes it; an expanded window moves it.
        target->present(
            title, [given]() mutable -> QWidget* { return std::exchange(given, nullptr); }, width, height);
        return true;
    };
}

} // namespace tq

#include "moc_EmbeddedToolPanel.cpp"
