#include "main/workspace/views/AppearancePanel.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ToolForm.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

// A swatch button showing a colour; a click asks for another.
class ColourWell : public QPushButton {
  public:
    ColourWell(const QString& title, std::function<QColor()> get, std::function<void(const QColor&)> set,
               QWidget* parent)
        : QPushButton(parent), title_(title), get_(std::move(get)), set_(std::move(set)) {
        setAccessibleName(title);
        setFixedSize(44, 22);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QPushButton::clicked, this, [this] {
            const QColor chosen = AppearancePanel::chooser()(get_(), title_, this);
            if (chosen.isValid()) set_(QColor::fromRgbF(chosen.redF(), chosen.greenF(), chosen.blueF()));
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(lineColor(), 1));
        painter.setBrush(get_());
        painter.drawRoundedRect(box, 4, 4);
    }

  private:
    QString title_;
    std::function<QColor()> get_;
    std::function<void(const QColor&)> set_;
};

} // namespace

AppearancePanel::Chooser& AppearancePanel::chooser() {
    static Chooser choose = [](const QColor& current, const QString& title, QWidget* parent) {
        return QColorDialog::getColor(current, parent, title);
    };
    return choose;
}

AppearancePanel::AppearancePanel(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    // The stack stands in the panel; in the dock it goes into a scroll area, which scrolls where
    // the dock is lower than the stack (showEvent).
    auto* page = new QWidget(this);
    page_ = page;
    area_ = toolScrollArea(new QWidget, Qt::Vertical, this); // a placeholder until the dock shows it
    area_->hide();
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->addWidget(page);
    outer_->addWidget(area_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(20);
    column->addWidget(
        toolLabel(QString::fromLatin1(toolTitle), textFont(TextStyle::headline), textColor(), this));
    const auto picker = [&](const QString& title, auto get, auto set) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(toolLabel(title, textFont(TextStyle::body), textColor(), this));
        row->addStretch(1);
        auto* well = new ColourWell(title, get, set, this);
        connect(&studio_, &Studio::changed, well, qOverload<>(&QWidget::update));
        row->addWidget(well);
        column->addLayout(row);
    };
    picker(
        "Unselected waveform", [this] { return studio_.waveformColor(); },
        [this](const QColor& c) { studio_.setWaveformColor(c); });
    picker(
        "Selected waveform", [this] { return studio_.selectionColor(); },
        [this](const QColor& c) { studio_.setSelectionColor(c); });
    picker(
        "Playhead", [this] { return studio_.playheadColor(); },
        [this](const QColor& c) { studio_.setPlayheadColor(c); });

    auto* contrastRow = new QHBoxLayout;
    QLabel* contrastLabel = toolLabel("Grid contrast", textFont(TextStyle::body), textColor(), this);
    defined(contrastLabel, "Grid contrast");
    contrastRow->addWidget(contrastLabel);
    contrast_ = new QSlider(Qt::Horizontal, this);
    contrast_->setRange(500, 1500);
    contrast_->setAccessibleName(QStringLiteral("Grid contrast"));
    contrastRow->addWidget(contrast_, 1);
    column->addLayout(contrastRow);
    const auto showContrast = [this] {
        const QSignalBlocker quiet(contrast_);
        contrast_->setValue(int(std::lround(studio_.gridContrast() * 1000)));
    };
    connect(&studio_, &Studio::gridContrastChanged, contrast_, showContrast);
    connect(contrast_, &QSlider::valueChanged, this,
            [this](int value) { studio_.setGridContrast(value / 1000.0); });
    showContrast();

    auto* restore = new QPushButton(QStringLiteral("Restore slate defaults"), this);
    applyLook(restore, std::make_shared<FunctionButton>(accent()));
    restore->setAccessibleName(restore->text());
    definition(restore,
               QStringLiteral("Restore the default waveform, selection, playhead and grid colours."));
    connect(restore, &QPushButton::clicked, this, &AppearancePanel::restoreDefaults);
    auto* restoreRow = new QHBoxLayout;
    restoreRow->addWidget(restore);
    restoreRow->addStretch(1);
    column->addLayout(restoreRow);

    QLabel* note =
        toolLabel(QStringLiteral("Colours are saved on this computer. The dBFS ruler follows vertical zoom; "
                                 "positive values show floating-point headroom above full scale."),
                  textFont(TextStyle::caption), muted(), this);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
}

void AppearancePanel::showEvent(QShowEvent* event) {
    // Compact inside the dock, the stack in its scroll area; at most 440 wide in a window of its
    // own, the stack whole.
    const bool compact = compactTool(this);
    setMaximumWidth(compact ? QWIDGETSIZE_MAX : 440);
    if (compact != (area_->widget() == page_)) {
        if (compact) {
            outer_->removeWidget(page_);
            area_->setWidget(page_); // replaces (and deletes) the placeholder
        } else {
            area_->takeWidget();
            outer_->insertWidget(0, page_);
        }
        page_->show();
        area_->setVisible(compact);
    }
    QWidget::showEvent(event);
}

void AppearancePanel::restoreDefaults() {
    studio_.setWaveformColor(accent());
    studio_.setSelectionColor(selectionNS());
    studio_.setPlayheadColor(QColor::fromRgbF(0.94f, 0.94f, 0.94f));
    studio_.setGridContrast(1);
}

void AppearancePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

} // namespace tq

#include "moc_AppearancePanel.cpp"
