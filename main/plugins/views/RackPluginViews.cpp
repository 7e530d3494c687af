// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "main/plugins/views/RackPluginViews.hpp"

#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/views/LV2EditorController.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

namespace {

QLabel* text(const QString& words, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(words, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const QString& title, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    applyLook(made, std::make_shared<FunctionButton>(WorkbenchPalette::plugins()));
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

void paintPanel(QWidget* widget) {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), panel());
}

} // namespace

RackPluginBrowser::RackPluginBrowser(RackPluginManager& manager, Studio& studio, QWidget* parent)
    : QWidget(parent), manager_(manager), studio_(studio) {
    setAccessibleName(QString::fromLatin1(RackPluginManager::browserTitle));
    setMinimumWidth(600);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(18);
    stack->addWidget(
        text(QStringLiteral("Add plug-in to rack"), textFont(TextStyle::title2), textColor(), this));

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    pickerRow->addWidget(text(QStringLiteral("LV2 effect"), textFont(TextStyle::body), textColor(), this));
    picker_ = new QComboBox(this);
    picker_->setAccessibleName(QStringLiteral("LV2 effect"));
    picker_->setFont(textFont(TextStyle::body));
    picker_->setMinimumHeight(24);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picker_->setMaxVisibleItems(18);
    picker_->setView(new QListView(picker_));
    const QColor tint = WorkbenchPalette::plugins();
    picker_->setStyleSheet(
        QStringLiteral(
            "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
            " padding: 2px 8px; }"
            "QComboBox:disabled { color: %4; }"
            "QComboBox::drop-down { border: none; width: 18px; }"
            "QComboBox::down-arrow { image: none; border-left: 4px solid transparent;"
            " border-right: 4px solid transparent; border-top: 5px solid %2; width: 0; height: 0; }"
            "QComboBox QAbstractItemView { background: %5; color: %2; border: 1px solid %3;"
            " selection-background-color: %6; outline: 0; }")
            .arg(withOpacity(tint, 0.1).name(QColor::HexArgb), textColor().name(),
                 withOpacity(tint, 0.35).name(QColor::HexArgb), muted().name(), panel().name(),
                 withOpacity(tint, 0.35).name(QColor::HexArgb)));
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        manager_.selected = picker_->itemData(index).toInt();
        emit manager_.changed();
    });
    pickerRow->addWidget(picker_, 1);
    stack->addLayout(pickerRow);

    auto* actions = new QHBoxLayout;
    rescan_ = button(QStringLiteral("Rescan"), this);
    definition(rescan_, QStringLiteral("Refresh the list of installed LV2 effects."));
    connect(rescan_, &QAbstractButton::clicked, this, [this] { manager_.rescan(); });
    actions->addWidget(rescan_);
    actions->addStretch(1);
    add_ = button(QStringLiteral("Add to rack"), this);
    definition(add_, QStringLiteral("Add the selected effect to the active file’s processing chain."));
    connect(add_, &QAbstractButton::clicked, this, [this] { manager_.add(studio_); });
    actions->addWidget(add_);
    stack->addLayout(actions);

    message_ = text(QString(), textFont(TextStyle::caption), muted(), this);
    stack->addWidget(message_);
    stack->addStretch(1);

    connect(&manager_, &RackPluginManager::changed, this, &RackPluginBrowser::refresh);
    connect(&studio_, &Studio::changed, this, &RackPluginBrowser::refresh);
    refresh();
}

void RackPluginBrowser::refresh() {
    const auto& components = manager_.components;
    bool same = std::size_t(picker_->count()) == components.size();
    for (int i = 0; same && i < picker_->count(); ++i)
        same = picker_->itemText(i) == QString::fromStdString(components[std::size_t(i)].name);
    if (!same) {
        picker_->clear();
        for (std::size_t i = 0; i < components.size(); ++i)
            picker_->addItem(QString::fromStdString(components[i].name), int(i));
    }
    if (manager_.selected >= 0 && manager_.selected < picker_->count())
        picker_->setCurrentIndex(manager_.selected);
    add_->setEnabled(!components.empty() && studio_.rack().size() <= 11);
    // The list follows a look under way.
    message_->setText(manager_.scanningInBackground() ? QStringLiteral("Scanning installed effects…")
                                                      : manager_.message);
    setEnabled(!studio_.busy());
}

void RackPluginBrowser::paintEvent(QPaintEvent*) {
    paintPanel(this);
}

NativePluginEditor::NativePluginEditor(LV2EditorController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), alive_(controller.lifetime()) {
    setAccessibleName(QStringLiteral("Plug-in editor view"));
    setAttribute(Qt::WA_NativeWindow);
}

NativePluginEditor::~NativePluginEditor() {
    // The UI belongs to the controller: it is given back before this window goes (unless the
    // slot, and with it the controller, went first).
    if (!alive_.expired()) controller_.detach(this);
}

void NativePluginEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!alive_.expired()) controller_.attach(this);
}

void NativePluginEditor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closing the editor window destroys its native windows, and the X server would destroy the
    // UI's window with them: it waits outside until the view shows again.
    if (!alive_.expired()) controller_.detach(this);
}

void NativePluginEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible() && !alive_.expired()) controller_.attach(this);
}

RackPluginEditor::RackPluginEditor(RackPluginEditorModel& model, Studio& studio, const QString& name,
                                   QWidget* parent)
    : QWidget(parent), model_(model), studio_(studio) {
    setAccessibleName(name);
    setMinimumSize(460, 140);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(10);
    stack->addWidget(text(name, textFont(TextStyle::headline), textColor(), this));
    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(QStringLiteral("Plug-in editor area"));
    // Indicators wherever the editor is larger than the area.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setMinimumHeight(200);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll_->setWidgetResizable(false);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar { background: rgba(0,0,0,40); border: none; margin: 0; }"
        "QScrollBar:vertical { width: 8px; } QScrollBar:horizontal { height: 8px; }"
        "QScrollBar::handle { background: rgba(255,255,255,70); border-radius: 4px; min-width: 24px;"
        " min-height: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    scroll_->hide();
    stack->addWidget(scroll_, 1);
    message_ = text(model.message, textFont(TextStyle::caption), muted(), this);
    stack->addWidget(message_);
    stack->addWidget(text(QString::fromUtf8(note), textFont(TextStyle::caption), muted(), this));
    connect(&studio_, &Studio::changed, this, [this] { setEnabled(!studio_.busy()); });
    refresh();
}

void RackPluginEditor::refresh() {
    message_->setText(model_.message);
    setEnabled(!studio_.busy());
    auto* controller = dynamic_cast<LV2EditorController*>(model_.controller.get());
    if (!controller) {
        scroll_->hide();
        return;
    }
    if (!native_) {
        native_ = new NativePluginEditor(*controller);
        native_->setFixedSize(QSizeF(model_.width, model_.height).toSize());
        scroll_->setWidget(native_);
    }
    native_->setFixedSize(QSizeF(model_.width, model_.height).toSize());
    scroll_->show();
}

void RackPluginEditor::paintEvent(QPaintEvent*) {
    paintPanel(this);
}

} // namespace tq

#include "moc_RackPluginViews.cpp"
