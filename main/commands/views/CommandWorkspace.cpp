#include "main/commands/views/CommandWorkspace.hpp"

#include "main/commands/QuickActionModel.hpp"
#include "main/commands/views/CommandButtons.hpp"
#include "main/commands/views/CommandRefresh.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace tq {

namespace {

constexpr int stripHeight = 25;

QLabel* symbolLabel(const QString& symbol, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolTable::pixmap(symbol, colour, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QLabel* text(const QString& value, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

QWidget* rule(const QColor& colour, bool vertical, QWidget* parent) {
    auto* line = new QWidget(parent);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, colour);
    line->setPalette(colours);
    return line;
}

// The card header's glyph strip: waveform › group symbol on a faint tint.
class Miniature : public QWidget {
  public:
    Miniature(const QString& group, QWidget* parent)
        : QWidget(parent), symbol_(CommandGrouping::icon(group)), color_(CommandGrouping::color(group)) {
        setFixedSize(5 + 11 + 3 + 6 + 3 + 11 + 5, 5 + 11 + 5);
        setAccessibleName(QString());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, withOpacity(color_, 0.12));
        SymbolTable::paint(painter, QRectF(5, 5, 11, 11), QStringLiteral("waveform"), color_);
        SymbolTable::paint(painter, QRectF(19, 7.5, 6, 6), QStringLiteral("chevron.right"), color_);
        SymbolTable::paint(painter, QRectF(28, 5, 11, 11), symbol_, color_);
    }

  private:
    QString symbol_;
    QColor color_;
};

} // namespace

// --- State and layout --------------------------------------------------------------------------

CommandWorkspaceState& CommandWorkspaceState::shared() {
    static CommandWorkspaceState* instance = new CommandWorkspaceState;
    return *instance;
}

void CommandWorkspaceState::setFavoritesOnly(bool value) {
    if (favoritesOnly_ == value) return;
    favoritesOnly_ = value;
    emit favoritesOnlyChanged();
}

int CommandWorkspaceLayout::rowCount(double height) {
    const double rows = std::max(height - 132, 50.0) / 54;
    return std::max(1, int(rows));
}

int CommandWorkspaceLayout::columns(int commands, int rowCount) {
    rowCount = std::max(rowCount, 1);
    return std::max(1, (commands + rowCount - 1) / rowCount);
}

int CommandWorkspaceLayout::cardWidth(int columns) {
    return columns * (cellWidth + cellGap) + 8;
}

// --- CommandSlot -------------------------------------------------------------------------------

CommandSlot::CommandSlot(QuickActionModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(CommandWorkspaceLayout::cellWidth, CommandWorkspaceLayout::cellHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    star_ = new StarButton(false, systemColor(SystemColor::yellow), this);
    connect(star_, &QAbstractButton::clicked, this, [this] { model_.toggle(id_); });
    row->addWidget(star_, 0, Qt::AlignTop);
    button_ = new CommandCell(QString(), QString(), QString(), WorkbenchPalette::edit(), this);
    button_->setFixedHeight(CommandCell::buttonHeight);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // A copy: the run may rebuild the workspace, which hands this slot another command.
        const std::function<void()> run = run_;
        if (run) run();
    });
    row->addWidget(button_, 1, Qt::AlignTop);
}

void CommandSlot::setCommand(const QuickAction& action, bool favourite, const QColor& color) {
    id_ = action.id;
    run_ = action.run;
    button_->setCommand(action.title,
                        action.available ? action.hint : QStringLiteral("Unavailable in this context"),
                        CommandGrouping::actionIcon(action), color);
    button_->setEnabled(action.available);
    const QString help = action.title + QStringLiteral(" • ") + action.hint;
    if (help != help_) {
        help_ = help;
        button_->setToolTip(help);
        definition(button_, help);
    }
    star_->setOn(favourite, systemColor(SystemColor::yellow));
    const QString starHelp =
        favourite ? QStringLiteral("Remove from favourites") : QStringLiteral("Add to favourites");
    if (star_->toolTip() != starHelp || favourite != favourite_) {
        star_->setToolTip(starHelp);
        definition(star_, starHelp);
    }
    star_->setAccessibleName(starHelp + QStringLiteral(": ") + action.title);
    favourite_ = favourite;
}

// --- CommandGroupPanel -------------------------------------------------------------------------

CommandGroupPanel::CommandGroupPanel(const QString& title, QWidget* parent)
    : QWidget(parent), color_(CommandGrouping::color(title)) {
    group_.title = title;
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(symbolLabel(CommandGrouping::icon(title), color_, 16, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(title.toUpper(), systemFont(10, QFont::Bold), color_, this));
    count_ = text(QString(), systemFont(8), muted(), this);
    titles->addWidget(count_);
    header->addLayout(titles);
    header->addStretch(1);
    header->addWidget(miniature(title, this));
    column->addLayout(header);
    column->addWidget(rule(withOpacity(color_, 0.5), false, this));

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(CommandWorkspaceLayout::cellGap);
    grid_->setVerticalSpacing(0);
    grid_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(grid_);
    column->addStretch(1);
}

void CommandGroupPanel::setGroup(const CommandGroup& group, int rowCount,
                                 const std::vector<CommandSlot*>& cells) {
    group_ = group;
    rowCount_ = std::max(rowCount, 1);
    count_->setText(QStringLiteral("%1 commands").arg(group.actions.size()));
    const int columns = CommandWorkspaceLayout::columns(int(group.actions.size()), rowCount_);
    setFixedWidth(CommandWorkspaceLayout::cardWidth(columns));
    while (QLayoutItem* item = grid_->takeAt(0))
        delete item;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Column by column: the first column top to bottom, then the next.
        grid_->addWidget(cells[i], int(i) % rowCount_, int(i) / rowCount_, Qt::AlignTop | Qt::AlignLeft);
        cells[i]->show();
    }
    for (int r = 0; r < grid_->rowCount(); ++r)
        grid_->setRowMinimumHeight(r, r < rowCount_ ? CommandWorkspaceLayout::cellHeight : 0);
}

QWidget* CommandGroupPanel::miniature(const QString& group, QWidget* parent) {
    return new Miniature(group, parent);
}

void CommandGroupPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, withOpacity(color_, 0.045));
    painter.setPen(QPen(withOpacity(color_, 0.25), 1));
    painter.drawPath(shape);
}

// --- CommandWorkspace --------------------------------------------------------------------------

CommandWorkspace::CommandWorkspace(Studio& studio, QuickActionModel& model, CommandWorkspaceState* state,
                                   QWidget* parent)
    : QWidget(parent), studio_(studio), model_(model),
      state_(state ? *state : CommandWorkspaceState::shared()) {
    setAccessibleName(QStringLiteral("Command workspace"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* surface = workbenchPanel(content, WorkbenchPalette::files(), this);
    outer->addWidget(surface);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), WorkbenchPalette::files(), 14, content));
    search_ = new QLineEdit(content);
    search_->setPlaceholderText(QStringLiteral("Find a command, effect or open file…"));
    search_->setAccessibleName(QStringLiteral("Find a command"));
    search_->setFont(systemFont(12));
    search_->setFixedHeight(24);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 5px; padding: 0 6px; }")
                               .arg(withOpacity(textColor(), 0.06).name(QColor::HexArgb), textColor().name(),
                                    withOpacity(WorkbenchPalette::files(), 0.35).name(QColor::HexArgb)));
    search_->setText(model_.query());
    // Writes the query only: the palette's highlighted row keeps its value.
    commitFieldText(
        search_, &model_, [this] { return model_.query(); },
        [this](const QString& value) { model_.setQuery(value); });
    header->addWidget(search_, 1);
    header->addWidget(
        symbolLabel(QStringLiteral("star.fill"), systemColor(SystemColor::yellow), 10, content));
    favourites_ = new PanelCheckBox(QStringLiteral("Favourites"), content);
    favourites_->setFont(systemFont(10));
    favourites_->setChecked(state_.favoritesOnly());
    connect(favourites_, &QCheckBox::toggled, &state_, [this](bool on) { state_.setFavoritesOnly(on); });
    header->addWidget(favourites_);
    header->addWidget(text(QStringLiteral("⇧ scroll / swipe sideways"), systemFont(9), muted(), content));
    column->addLayout(header);

    auto* stripScroll = new QScrollArea(content);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setFixedHeight(stripHeight);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setWidgetResizable(false);
    stripScroll->setAutoFillBackground(false);
    stripScroll->viewport()->setAutoFillBackground(false);
    stripRow_ = new QWidget;
    stripRow_->setAutoFillBackground(false);
    setCompactStrip(stripRow_, true);
    strip_ = new QHBoxLayout(stripRow_);
    strip_->setContentsMargins(0, 1, 0, 1);
    strip_->setSpacing(4);
    strip_->setSizeConstraint(QLayout::SetFixedSize);
    stripScroll->setWidget(stripRow_);
    holdControlsOnly(stripScroll);
    // The scroll areas fill what they hold; the surface shows through instead.
    stripRow_->setAutoFillBackground(false);
    column->addWidget(stripScroll);

    cardScroll_ = new QScrollArea(content);
    cardScroll_->setFrameShape(QFrame::NoFrame);
    cardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cardScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardScroll_->setWidgetResizable(true);
    cardScroll_->setAutoFillBackground(false);
    cardScroll_->viewport()->setAutoFillBackground(false);
    cardRow_ = new QWidget;
    cardLine_ = new QHBoxLayout(cardRow_);
    cardLine_->setContentsMargins(0, 0, 0, 0);
    cardLine_->setSpacing(10);
    cardScroll_->setWidget(cardRow_);
    holdControlsOnly(cardScroll_);
    cardRow_->setAutoFillBackground(false);
    column->addWidget(cardScroll_, 1);
    animation_ = new QPropertyAnimation(cardScroll_->horizontalScrollBar(), "value", this);
    animation_->setDuration(250);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);

    empty_ = text(QStringLiteral("No matching commands. Clear the search or turn off Favourites."),
                  textFont(TextStyle::caption), muted(), content);
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_, 1);

    refresh_ = new CommandRefresh([this] { rebuild(); }, this);
    refresh_->follow(studio_, model_);
    connect(&state_, &CommandWorkspaceState::favoritesOnlyChanged, refresh_, &CommandRefresh::request);
    rowCount_ = CommandWorkspaceLayout::rowCount(height());
    rebuild();
}

std::vector<CommandGroup> CommandWorkspace::groups() const {
    std::vector<QuickAction> shown = model_.filter(studio_.quickActionCatalog());
    if (state_.favoritesOnly()) {
        const QSet<QString>& favourites = model_.favorites();
        shown.erase(
            std::remove_if(shown.begin(), shown.end(),
                           [&](const QuickAction& action) { return !favourites.contains(action.id); }),
            shown.end());
    }
    return CommandGrouping::groups(shown);
}

void CommandWorkspace::rebuild() {
    refresh_->flush();
    ++rebuilds_;
    if (search_->text() != model_.query()) search_->setText(model_.query());
    if (favourites_->isChecked() != state_.favoritesOnly()) favourites_->setChecked(state_.favoritesOnly());
    const std::vector<CommandGroup> shown = groups();
    const QSet<QString>& favourites = model_.favorites();

    // The strip: one button per shown group, reused.
    while (QLayoutItem* item = strip_->takeAt(0))
        delete item;
    std::set<QString> wanted;
    for (const CommandGroup& group : shown)
        wanted.insert(group.title);
    for (const auto& [title, button] : stripPool_)
        if (!wanted.count(title)) button->hide();
    stripButtons_.clear();
    for (const CommandGroup& group : shown) {
        StripToolButton*& button = stripPool_[group.title];
        if (!button) {
            button = new StripToolButton(CommandGlyph{group.title, CommandGrouping::icon(group.title), true},
                                         CommandGrouping::color(group.title), stripRow_);
            button->setFixedHeight(stripHeight - 2);
            button->setAccessibleName(group.title);
            const QString help = QStringLiteral("Jump to ") + group.title.toLower();
            button->setHelp(help);
            definition(button, help);
            connect(button, &QToolButton::clicked, this,
                    [this, title = group.title] { scrollToGroup(title); });
        }
        strip_->addWidget(button);
        button->show();
        stripButtons_.push_back(button);
    }
    strip_->activate();
    stripRow_->adjustSize();

    // The cards: one per shown group, reused, each with the cells of its commands.
    while (QLayoutItem* item = cardLine_->takeAt(0))
        delete item;
    for (const auto& [title, card] : cardPool_) {
        if (wanted.count(title)) continue;
        card.panel->hide();
        card.divider->hide();
    }
    std::set<QString> used;
    cards_.clear();
    for (const CommandGroup& group : shown) {
        Card& card = cardPool_[group.title];
        if (!card.panel) {
            card.panel = new CommandGroupPanel(group.title, cardRow_);
            card.divider = rule(withOpacity(CommandGrouping::color(group.title), 0.4), true, cardRow_);
        }
        const QColor colour = CommandGrouping::color(group.title);
        std::vector<CommandSlot*> cells;
        cells.reserve(group.actions.size());
        for (const QuickAction& action : group.actions) {
            CommandSlot*& slot = slotPool_[action.id];
            if (!slot) slot = new CommandSlot(model_, card.panel);
            slot->setCommand(action, favourites.contains(action.id), colour);
            cells.push_back(slot);
            used.insert(action.id);
        }
        card.panel->setGroup(group, rowCount_, cells);
        cardLine_->addWidget(card.panel);
        cardLine_->addWidget(card.divider);
        card.panel->show();
        card.divider->show();
        cards_.push_back(card.panel);
    }
    cardLine_->addStretch(1);
    for (const auto& [id, slot] : slotPool_)
        if (!used.count(id)) slot->hide();
    cardScroll_->setVisible(!shown.empty());
    empty_->setVisible(shown.empty());
    // Cards get their places now, so a strip click right after a rebuild finds them.
    cardLine_->activate();
}

void CommandWorkspace::scrollToGroup(const QString& title) {
    for (CommandGroupPanel* card : cards_) {
        if (card->group().title != title) continue;
        QScrollBar* bar = cardScroll_->horizontalScrollBar();
        animation_->stop();
        animation_->setStartValue(bar->value());
        animation_->setEndValue(std::min(card->x(), bar->maximum()));
        animation_->start();
        return;
    }
}

void CommandWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int rows = CommandWorkspaceLayout::rowCount(height());
    if (rows == rowCount_) return;
    rowCount_ = rows;
    refresh_->request();
}

} // namespace tq

#include "moc_CommandWorkspace.cpp"
