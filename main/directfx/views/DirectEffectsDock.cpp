#include "main/directfx/views/DirectEffectsDock.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/CharacterPanel.hpp"
#include "main/directfx/views/DirectModulePanel.hpp"
#include "main/directfx/views/DirectWaveComparison.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

QString raw(std::string_view text) {
    return QString::fromUtf8(text.data(), int(text.size()));
}

QLabel* textDirectEffectsDock(const QString& value, const QFont& font, const QColor& colour,
                              QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setFont(font);
    QPalette look = label->palette();
    look.setColor(QPalette::WindowText, colour);
    label->setPalette(look);
    return label;
}

void setColour(QLabel* label, const QColor& colour) {
    QPalette look = label->palette();
    if (look.color(QPalette::WindowText) == colour) return;
    look.setColor(QPalette::WindowText, colour);
    label->setPalette(look);
}

// A thin line in a colour: the dividers of the dock.
class Rule : public QWidget {
  public:
    Rule(Qt::Orientation orientation, QColor colour, QWidget* parent = nullptr)
        : QWidget(parent), colour_(colour) {
        if (orientation == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

  private:
    QColor colour_;
};

// A scroll area without a frame or a background of its own.
QScrollArea* bareScroll(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// A category of the rail: the title (10 semibold, up to two lines) and the count "n/m" (8, muted)
// on the function-button look in the family colour, filled at 18 % while selected.
class CategoryButton : public QAbstractButton {
  public:
    CategoryButton(const QString& title, QColor colour, QWidget* parent)
        : QAbstractButton(parent), colour_(colour) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        definition(this, title + QStringLiteral(" · enabled / available effects"));
    }
    void setState(const QString& count, bool selected) {
        if (count == count_ && selected == selected_) return;
        count_ = count;
        selected_ = selected;
        update();
    }
    QSize sizeHint() const override { return {150, std::max(27, titleHeight(150) + 8)}; }
    // Narrower while the rail's scroll bar takes its share of the 150 points.
    QSize minimumSizeHint() const override { return {100, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return std::max(27, titleHeight(width) + 8); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double pressed = isDown() ? 0.1 : 0;
        painter.setPen(QPen(withOpacity(colour_, isEnabled() ? 0.45 : 0.2), 1));
        painter.setBrush(withOpacity(colour_, (selected_ ? 0.18 : 0.05) + pressed));
        painter.drawRoundedRect(r, 4, 4);
        painter.setOpacity(isEnabled() ? 1 : 0.45);
        const QRectF inner = r.adjusted(7, 4, -7, -4);
        painter.setFont(systemFont(8));
        const double countWidth = painter.fontMetrics().horizontalAdvance(count_);
        painter.setPen(muted());
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, count_);
        painter.setFont(systemFont(10, QFont::DemiBold));
        painter.setPen(selected_ ? colour_ : textColor());
        painter.drawText(inner.adjusted(0, 0, -countWidth - 4, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    }

  private:
    int titleHeight(int width) const {
        const QFontMetrics metrics(systemFont(10, QFont::DemiBold));
        const int available =
            std::max(20, width - 14 - QFontMetrics(systemFont(8)).horizontalAdvance("0/0") - 4);
        const QRect bound = metrics.boundingRect(QRect(0, 0, available, 1000), Qt::TextWordWrap, text());
        return std::min(bound.height(), 2 * metrics.lineSpacing());
    }
    QColor colour_;
    QString count_;
    bool selected_ = false;
};

} // namespace

const std::array<EffectCategory, 6>& directCategories() {
    static const std::array<EffectCategory, 6> shown{EffectCategory::equalization, EffectCategory::dynamics,
                                                     EffectCategory::restoration,  EffectCategory::modulation,
                                                     EffectCategory::space,        EffectCategory::stereo};
    return shown;
}

EffectCategory directSelectedCategory(EffectKind selected) {
    for (EffectCategory category : directCategories()) {
        const auto& kinds = category.effects();
        if (std::find(kinds.begin(), kinds.end(), selected) != kinds.end()) return category;
    }
    return EffectCategory::equalization;
}

const std::array<QColor, 6>& directFamilyColors() {
    static const std::array<QColor, 6> colours{
        systemColor(SystemColor::cyan),   systemColor(SystemColor::orange), systemColor(SystemColor::mint),
        systemColor(SystemColor::purple), systemColor(SystemColor::blue),   systemColor(SystemColor::pink)};
    return colours;
}

QColor directFamilyColor(EffectKind kind) {
    const auto& categories = directCategories();
    for (size_t i = 0; i < categories.size(); ++i) {
        const auto& kinds = categories[i].effects();
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return directFamilyColors()[i];
    }
    return directFamilyColors()[0];
}

QString directCategoryCount(EffectCategory category, const std::vector<RackEffect>& modules) {
    const auto& kinds = category.effects();
    const auto enabled = std::count_if(modules.begin(), modules.end(), [&](const RackEffect& module) {
        return module.enabled && std::find(kinds.begin(), kinds.end(), module.kind) != kinds.end();
    });
    return QStringLiteral("%1/%2").arg(enabled).arg(kinds.size());
}

std::vector<RackEffect> directControlModules(const std::vector<RackEffect>& modules, EffectKind selected,
                                             bool allEnabled) {
    std::vector<RackEffect> shown;
    for (const RackEffect& module : modules)
        if (module.kind == selected || (allEnabled && module.enabled)) shown.push_back(module);
    return shown;
}

// --- Dock ------------------------------------------------------------------------------------

DirectEffectsDock::DirectEffectsDock(WorkspacePreferences& layout, Studio& studio, DirectEffectsModel& model,
                                     QWidget* parent)
    : QWidget(parent), layout_(layout), studio_(studio), model_(model) {
    setAccessibleName(QStringLiteral("Direct effects"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* surface = workbenchPanel(content, systemColor(SystemColor::mint), this);
    outer->addWidget(surface);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(5);

    const auto action = [this](const QString& title, ActionRole role, const QString& help, QWidget* parent) {
        auto* button = new QPushButton(title, parent);
        applyLook(button, std::make_shared<ActionButtonStyle>(role));
        button->setAccessibleName(title);
        if (!help.isEmpty()) definition(button, help);
        buttons_[title] = button;
        return button;
    };

    // 1. Header, scrolling sideways rather than clipping.
    auto* headerRow = new QWidget;
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    headerRow->setFont(systemFont(10));
    header->addWidget(textDirectEffectsDock(QStringLiteral("DIRECT STUDIO"), systemFont(10, QFont::Bold),
                                            textColor(), headerRow));
    character_ = new PanelCheckBox(QStringLiteral("Sound character"), headerRow);
    allControls_ = new PanelCheckBox(QStringLiteral("All enabled controls"), headerRow);
    split_ = new PanelCheckBox(QStringLiteral("Before / after"), headerRow);
    for (PanelCheckBox* box : {character_, allControls_, split_}) {
        box->setFont(systemFont(10));
        box->setAccessibleName(box->text());
        header->addWidget(box);
    }
    header->addStretch(1);
    action(QStringLiteral("Render"), ActionRole::process,
           QStringLiteral("Render a comparison preview with the current direct-effect settings."), headerRow);
    const auto plain = [&](const QString& title, const QString& help) {
        auto* button = new QPushButton(title, headerRow);
        applyLook(button, std::make_shared<StudioButton>(false));
        button->setAccessibleName(title);
        definition(button, help);
        buttons_[title] = button;
    };
    plain(QStringLiteral("Before"),
          QStringLiteral("Audition the source before the current direct-effect treatment."));
    plain(QStringLiteral("After"),
          QStringLiteral("Audition the rendered result of the current direct-effect treatment."));
    defined(action(QStringLiteral("Stop"), ActionRole::cancel, QString(), headerRow), "Stop");
    action(QStringLiteral("Cancel"), ActionRole::cancel,
           QStringLiteral("Stop at the next processing checkpoint; source audio stays unchanged"), headerRow);
    action(QStringLiteral("Apply to file"), ActionRole::process,
           QStringLiteral("Commit the rendered treatment to the active file\u2019s edit history."),
           headerRow);
    for (const char* title : {"Render", "Before", "After", "Stop", "Cancel", "Apply to file"})
        header->addWidget(buttons_.at(QString::fromLatin1(title)));
    header_ = bareScroll(headerRow, content);
    header_->setWidgetResizable(true);
    header_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its minimum width (Cancel included while shown): a narrow dock scrolls it.
    header_->setFixedHeight(headerRow->sizeHint().height() + 8);
    holdControlsOnly(header_);
    stack->addWidget(header_);

    // Everything under the header scrolls in one area: a low dock scrolls the comparison and the
    // module controls whole while the header keeps Render, Before, After, Stop and Apply in view.
    // Nothing inside it scrolls on its own.
    auto* body = new QWidget;
    auto* bodyStack = new QVBoxLayout(body);
    bodyStack->setContentsMargins(0, 0, 0, 0);
    bodyStack->setSpacing(5);
    body_ = bareScroll(body, content);
    body_->setAccessibleName(QStringLiteral("Direct studio controls"));
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stack->addWidget(body_, 1);

    // 2. History row.
    auto* history = new QHBoxLayout;
    history->setSpacing(8);
    for (auto [title, role, help] :
         {std::tuple{"Undo last edit", ActionRole::undo,
                     "Undo the most recent audio or application edit, including Direct Apply"},
          std::tuple{"Undo controls", ActionRole::undo,
                     "Restore the preceding direct-effect settings for this file."},
          std::tuple{"Redo controls", ActionRole::redo,
                     "Restore the next direct-effect settings after undo."}}) {
        history->addWidget(action(QString::fromUtf8(title), role, QString::fromUtf8(help), body));
    }
    auto* historyDivider = new Rule(Qt::Vertical, lineColor(), body);
    historyDivider->setFixedHeight(15);
    history->addWidget(historyDivider);
    status_ = textDirectEffectsDock(QString(), systemFont(9), muted(), body);
    history->addWidget(status_, 1);
    bodyStack->addLayout(history);

    // 3. Progress.
    progress_ = new QProgressBar(body);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress_->setAccessibleName(QStringLiteral("Direct render progress"));
    progress_->setStyleSheet(
        QStringLiteral("QProgressBar{background:rgba(255,255,255,20);border:none;border-radius:3px;}"
                       "QProgressBar::chunk{background:%1;border-radius:3px;}")
            .arg(systemColor(SystemColor::mint).name()));
    bodyStack->addWidget(progress_);

    // 4. Comparison row.
    comparisonRow_ = new QWidget(body);
    auto* comparisonLine = new QHBoxLayout(comparisonRow_);
    comparisonLine->setContentsMargins(0, 0, 0, 0);
    comparison_ = new DirectWaveComparison(studio, model, comparisonRow_);
    comparison_->setFixedHeight(110);
    comparisonLine->addWidget(comparison_, 1);
    auto* expand = new QPushButton(QStringLiteral("Expand comparison"), comparisonRow_);
    expand->setProperty("symbol", QStringLiteral("arrow.up.left.and.arrow.down.right"));
    applyLook(expand, std::make_shared<ExpanderButtonStyle>(true, QColor::fromRgbF(0.82f, 0.75f, 0.45f)));
    expand->setAccessibleName(QStringLiteral("Expand comparison"));
    definition(expand, QStringLiteral("Open the direct-effect before/after comparison in a larger window.\n"
                                      "Open this tool in a larger, separate window."));
    buttons_[expand->text()] = expand;
    comparisonLine->addWidget(expand, 0, Qt::AlignVCenter);
    bodyStack->addWidget(comparisonRow_);

    // 5. Main area.
    mainArea_ = new QWidget(body);
    auto* mainLayout = new QVBoxLayout(mainArea_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // The module controls or the character panel; the hidden one asks for no height.
    controlsArea_ = new QWidget(mainArea_);
    auto* controls = new QHBoxLayout(controlsArea_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(9);
    auto* railContent = new QWidget;
    auto* railStack = new QVBoxLayout(railContent);
    railStack->setContentsMargins(0, 0, 0, 0);
    railStack->setSpacing(5);
    railStack->addWidget(textDirectEffectsDock(QStringLiteral("EFFECT CATEGORIES"),
                                               systemFont(8, QFont::Bold), muted(), railContent));
    for (EffectCategory category : directCategories()) {
        const EffectKind first = category.effects().front();
        auto* button = new CategoryButton(raw(category.rawValue()), directFamilyColor(first), railContent);
        connect(button, &QAbstractButton::clicked, this, [this, first] { model_.setSelected(first); });
        button->setMinimumHeight(button->heightForWidth(150));
        categoryButtons_[int(category)] = button;
        railStack->addWidget(button);
    }
    total_ = textDirectEffectsDock(QString(), systemFont(9), muted(), railContent);
    railStack->addWidget(total_);
    railStack->addStretch(1);
    // Whole at its least height: a short dock scrolls the body, never squeezes the buttons.
    railContent->setParent(controlsArea_);
    railContent->setFixedWidth(150);
    rail_ = railContent;
    controls->addWidget(railContent);
    controls->addWidget(new Rule(Qt::Vertical, lineColor(), controlsArea_));
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    // The effect row and the module panels at their full sizes: wider than the dock, the body
    // scrolls sideways.
    effectRow_ = new QWidget(controlsArea_);
    effectLayout_ = new QHBoxLayout(effectRow_);
    effectLayout_->setContentsMargins(0, 0, 0, 0);
    effectLayout_->setSpacing(8);
    effectRow_->setFixedHeight(32);
    column->addWidget(effectRow_);
    panelRow_ = new QWidget(controlsArea_);
    panelLayout_ = new QHBoxLayout(panelRow_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    panelLayout_->setSpacing(10);
    panelLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(panelRow_, 1);
    controls->addLayout(column, 1);
    mainLayout->addWidget(controlsArea_);
    characterPanel_ = new CharacterPanel(studio, model, mainArea_);
    mainLayout->addWidget(characterPanel_);
    // The rows above keep their heights (the comparison its 110 points); the main area takes the
    // rest of a tall dock and never less than the rail or one module's controls need.
    bodyStack->addWidget(mainArea_, 1);

    // 6. Message.
    message_ = textDirectEffectsDock(QString(), systemFont(9), muted(), content);
    message_->setWordWrap(true);
    message_->setMaximumHeight(QFontMetrics(systemFont(9)).lineSpacing() * 2 + 2);
    stack->addWidget(message_);

    // Actions.
    connect(character_, &QCheckBox::clicked, this, [this](bool on) { model_.setCharacter(on); });
    connect(split_, &QCheckBox::clicked, this, [this](bool on) { model_.setSplit(on); });
    connect(allControls_, &QCheckBox::clicked, this,
            [this](bool on) { layout_.update([on](WorkspaceLayout& l) { l.allDirectControls = on; }); });
    connect(buttons_.at("Render"), &QPushButton::clicked, this, [this] { model_.render(studio_); });
    connect(buttons_.at("Before"), &QPushButton::clicked, this, [this] { model_.audition(studio_, false); });
    connect(buttons_.at("After"), &QPushButton::clicked, this, [this] { model_.audition(studio_, true); });
    connect(buttons_.at("Stop"), &QPushButton::clicked, this, [this] { model_.stop(); });
    connect(buttons_.at("Cancel"), &QPushButton::clicked, this, [this] { model_.cancel(); });
    connect(buttons_.at("Apply to file"), &QPushButton::clicked, this, [this] { model_.apply(studio_); });
    connect(buttons_.at("Undo last edit"), &QPushButton::clicked, this, [this] { studio_.undo(); });
    connect(buttons_.at("Undo controls"), &QPushButton::clicked, this,
            [this] { model_.restoreSettings(file(), false); });
    connect(buttons_.at("Redo controls"), &QPushButton::clicked, this,
            [this] { model_.restoreSettings(file(), true); });
    connect(expand, &QPushButton::clicked, this, &DirectEffectsDock::expandComparison);

    // The model's changes show at once (a drag shows its value in the same step); the studio's
    // many changes are gathered into one sync per turn of the loop.
    for (auto signal : {&DirectEffectsModel::draftsChanged, &DirectEffectsModel::selectedChanged,
                        &DirectEffectsModel::characterChanged, &DirectEffectsModel::workingChanged,
                        &DirectEffectsModel::preparingChanged, &DirectEffectsModel::progressChanged,
                        &DirectEffectsModel::messageChanged, &DirectEffectsModel::outputChanged,
                        &DirectEffectsModel::sourceIDChanged, &DirectEffectsModel::splitChanged,
                        &DirectEffectsModel::playingChanged})
        connect(&model, signal, this, &DirectEffectsDock::sync);
    connect(&layout, &WorkspacePreferences::valueChanged, this, &DirectEffectsDock::sync);
    connect(&studio, &Studio::changed, this, &DirectEffectsDock::scheduleSync);
    // A change of file or of its audio drops the preview, at once.
    seenFile_ = studio.active().id;
    seenRevision_ = studio.revision();
    const auto watch = [this] {
        const Uuid current = studio_.active().id;
        const int revision = studio_.revision();
        if (seenFile_ != current || seenRevision_ != revision) {
            seenFile_ = current;
            seenRevision_ = revision;
            model_.clearPreview();
        }
    };
    for (auto signal : {&Studio::currentChanged, &Studio::sessionsChanged, &Studio::revisionChanged})
        connect(&studio, signal, this, watch);
    sync();
}

DirectEffectsDock::~DirectEffectsDock() = default;

Uuid DirectEffectsDock::file() const {
    return studio_.active().id;
}

QPushButton* DirectEffectsDock::button(const QString& title) const {
    const auto found = buttons_.find(title);
    return found == buttons_.end() ? nullptr : found->second;
}

QAbstractButton* DirectEffectsDock::categoryButton(EffectCategory category) const {
    const auto found = categoryButtons_.find(int(category));
    return found == categoryButtons_.end() ? nullptr : found->second;
}

QCheckBox* DirectEffectsDock::enableBox(EffectKind kind) const {
    const auto found = enableBoxes_.find(int(kind));
    return found == enableBoxes_.end() ? nullptr : found->second;
}

QPushButton* DirectEffectsDock::effectButton(EffectKind kind) const {
    const auto found = effectButtons_.find(int(kind));
    return found == effectButtons_.end() ? nullptr : found->second;
}

void DirectEffectsDock::scheduleSync() {
    if (syncPending_) return;
    syncPending_ = true;
    QTimer::singleShot(0, this, [this] {
        syncPending_ = false;
        sync();
    });
}

void DirectEffectsDock::sync() {
    const bool working = model_.working();
    const bool valid = model_.valid(studio_);
    const Uuid current = file();
    const auto& modules = model_.modules(current);

    if (character_->isChecked() != model_.character()) character_->setChecked(model_.character());
    if (split_->isChecked() != model_.split()) split_->setChecked(model_.split());
    const bool all = layout_.value().allDirectControls.value_or(false);
    if (allControls_->isChecked() != all) allControls_->setChecked(all);

    buttons_.at("Render")->setEnabled(studio_.canEdit() && !studio_.analysing() && !working &&
                                      !studio_.selectedChannel());
    const bool audition = valid && !model_.preparing() && !working;
    buttons_.at("Before")->setEnabled(audition);
    buttons_.at("After")->setEnabled(audition);
    buttons_.at("Cancel")->setVisible(working);
    buttons_.at("Apply to file")->setEnabled(valid && studio_.canEdit() && !working);
    buttons_.at("Undo last edit")->setEnabled(studio_.canUndo() && !studio_.busy());
    buttons_.at("Undo controls")->setEnabled(!working && model_.canUndoSettings(current));
    buttons_.at("Redo controls")->setEnabled(!working && model_.canRedoSettings(current));

    if (studio_.previewEnabled()) {
        status_->setText(
            QStringLiteral("Rack preview active \u2014 apply or discard it before Direct rendering."));
        setColour(status_, systemColor(SystemColor::orange));
    } else {
        const auto enabled = std::count_if(studio_.rack().begin(), studio_.rack().end(),
                                           [](const RackEffect& e) { return e.enabled; });
        status_->setText(
            QStringLiteral(
                "Direct uses current edited audio \u2022 unapplied rack effects excluded (%1 enabled)")
                .arg(enabled));
        setColour(status_, muted());
    }

    progress_->setVisible(working);
    progress_->setValue(int(std::lround(std::clamp(model_.progress(), 0.0, 1.0) * 1000)));
    comparisonRow_->setVisible(model_.split() && valid);
    mainArea_->setEnabled(!working);
    controlsArea_->setVisible(!model_.character());
    characterPanel_->setVisible(model_.character());
    if (message_->text() != model_.message()) message_->setText(model_.message());

    const EffectCategory selectedCategory = directSelectedCategory(model_.selected());
    for (EffectCategory category : directCategories())
        static_cast<CategoryButton*>(categoryButtons_.at(int(category)))
            ->setState(directCategoryCount(category, modules), category == selectedCategory);
    const auto enabledModules = std::count_if(modules.begin(), modules.end(),
                                              [](const RackEffect& module) { return module.enabled; });
    total_->setText(QStringLiteral("%1 effects enabled").arg(enabledModules));

    syncEffectRow();
    syncPanels();
}

void DirectEffectsDock::syncEffectRow() {
    const EffectCategory category = directSelectedCategory(model_.selected());
    const Uuid current = file();
    if (effectRowCategory_ != category) {
        effectRowCategory_ = category;
        for (auto& [kind, box] : enableBoxes_) {
            box->parentWidget()->hide();
            box->parentWidget()->deleteLater();
        }
        enableBoxes_.clear();
        effectButtons_.clear();
        while (QLayoutItem* item = effectLayout_->takeAt(0))
            delete item;
        for (EffectKind kind : category.effects()) {
            auto* entry = new QWidget(effectRow_);
            auto* line = new QHBoxLayout(entry);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(3);
            const QString name = raw(kind.rawValue());
            auto* box = new PanelCheckBox(QString(), entry);
            box->setAccessibleName(QStringLiteral("Enable ") + name);
            connect(box, &QCheckBox::clicked, this, [this, kind](bool on) {
                model_.update(file(), kind, [on](RackEffect& module) { module.enabled = on; });
            });
            line->addWidget(box);
            auto* choose = new QPushButton(name, entry);
            choose->setAccessibleName(name);
            choose->setProperty("selected", false);
            applyLook(choose,
                      std::make_shared<StripButton>(directFamilyColor(kind), false, compactStrip(this)));
            choose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(choose, &QAbstractButton::clicked, this, [this, kind] { model_.setSelected(kind); });
            line->addWidget(choose);
            definition(entry, name + QStringLiteral(" · ") + raw(kind.detail()));
            enableBoxes_[int(kind)] = box;
            effectButtons_[int(kind)] = choose;
            effectLayout_->addWidget(entry);
        }
        effectLayout_->addStretch(1);
    }
    const auto& modules = model_.modules(current);
    for (auto& [tag, box] : enableBoxes_) {
        bool on = false;
        for (const RackEffect& module : modules)
            if (int(module.kind) == tag) {
                on = module.enabled;
                break;
            }
        if (box->isChecked() != on) box->setChecked(on);
        QPushButton* choose = effectButtons_.at(tag);
        const bool selected = int(model_.selected()) == tag;
        if (choose->property("selected").toBool() != selected) {
            choose->setProperty("selected", selected);
            applyLook(choose, std::make_shared<StripButton>(directFamilyColor(EffectKind::Value(tag)),
                                                            selected, compactStrip(this)));
            choose->update();
        }
    }
}

void DirectEffectsDock::syncPanels() {
    const Uuid current = file();
    const bool all = layout_.value().allDirectControls.value_or(false);
    const std::vector<RackEffect> shown =
        directControlModules(model_.modules(current), model_.selected(), all);
    PanelKey key{current, {}, -1, layout_.value().horizontalControls.value_or(true)};
    for (const RackEffect& module : shown) {
        key.kinds.push_back(int(module.kind));
        if (module.kind == EffectKind::parametric) key.bands = module.value("bands");
    }
    if (panelKey_ == key) {
        for (DirectModulePanel* panel : panels_)
            panel->refresh();
        return;
    }
    panelKey_ = key;
    ++panelBuilds_;
    // The old row goes after this turn of the loop: the change may come from one of its own
    // controls (the band-count field, the stepper), still inside its handler.
    std::vector<QWidget*> olds(panels_.begin(), panels_.end());
    olds.insert(olds.end(), panelDividers_.begin(), panelDividers_.end());
    for (QWidget* old : olds) {
        panelLayout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    panels_.clear();
    panelDividers_.clear();
    const std::vector<QColor> bandColors{WorkbenchPalette::analysis(), WorkbenchPalette::files(),
                                         WorkbenchPalette::edit(), WorkbenchPalette::plugins(),
                                         QColor::fromRgbF(0.76f, 0.57f, 0.64f)};
    for (const RackEffect& module : shown) {
        const QColor tint = directFamilyColor(module.kind);
        auto* panel = new DirectModulePanel(module, model_, current, tint, layout_, bandColors, panelRow_);
        auto* divider = new Rule(Qt::Vertical, withOpacity(tint, 0.4), panelRow_);
        panelLayout_->addWidget(panel, 0, Qt::AlignTop);
        panelLayout_->addWidget(divider);
        panels_.push_back(panel);
        panelDividers_.push_back(divider);
    }
}

void DirectEffectsDock::expandComparison() {
    ToolWindows::shared().show(QStringLiteral("Direct comparison"),
                               new DirectWaveComparison(studio_, DirectEffectsModel::shared()), 1000, 650);
}

void DirectEffectsDock::hideEvent(QHideEvent* event) {
    model_.stop();
    QWidget::hideEvent(event);
}

void registerDirectEffectsTab() {
    DynamicWorkspaceDock::tabViews()[QStringLiteral("Direct")] = [](Studio& studio, int) -> QWidget* {
        return new DirectEffectsDock(WorkspacePreferences::shared(), studio, DirectEffectsModel::shared());
    };
}

} // namespace tq

#include "moc_DirectEffectsDock.cpp"
