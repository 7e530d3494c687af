#include "main/multiband/views/MultibandControls.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/multiband/MultibandFreezeState.hpp"
#include "main/multiband/MultibandPlotState.hpp"
#include "main/multiband/views/MultibandAnalyserControls.hpp"
#include "main/multiband/views/MultibandGeometry.hpp"
#include "main/multiband/views/MultibandGraph.hpp"
#include "main/multiband/views/MultibandReductionMeter.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/views/ValueSlider.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tq {

namespace G = MultibandGeometry;
namespace Kit = SpectrumViewKit;

namespace {

const EffectParameter& rowOf(std::string_view key) {
    for (const EffectParameter& row : masteringParameters())
        if (row.id == key) return row;
    return masteringParameters().front();
}

std::string bandKey(int band, const char* suffix) {
    return "mb" + std::to_string(band) + suffix;
}

// The band's rows but solo and bypass, in table order.
std::vector<EffectParameter> bandRows(int band) {
    std::vector<EffectParameter> rows;
    const std::string prefix = "mb" + std::to_string(band);
    for (const EffectParameter& row : masteringParameters()) {
        if (row.id.rfind(prefix, 0) != 0) continue;
        if (row.id.ends_with("solo") || row.id.ends_with("bypass")) continue;
        rows.push_back(row);
    }
    return rows;
}

QFrame* divider(Qt::Orientation orientation, const QColor& colour, int length = 0) {
    auto* line = new QFrame;
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
        if (length > 0) line->setFixedHeight(length);
    }
    return line;
}

QLabel* note(const QString& text, double size, const QColor& colour) {
    QLabel* label = Kit::label(text, systemFont(size), colour);
    label->setWordWrap(true);
    return label;
}

// A band's column: filled and edged in its colour (expanded) or on the canvas colour (compact).
class BandFrame : public QWidget {
  public:
    BandFrame(int band, bool expanded) : band_(band), expanded_(expanded) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        if (expanded_) {
            const QColor tint = G::bandColor(band_);
            painter.fillPath(shape, withOpacity(tint, 0.045));
            painter.setPen(QPen(withOpacity(tint, 0.55), 1));
            painter.drawPath(shape);
        } else {
            painter.fillPath(shape, withOpacity(canvasColor(), 0.7));
        }
    }

  private:
    int band_;
    bool expanded_;
};

// One parameter of a band in the expanded window: title, slider, fixed-decimals field and unit.
class ParameterRow : public QWidget {
  public:
    ParameterRow(Studio& studio, const Uuid& id, const EffectParameter& row, const QString& bandName)
        : row_(row), value_(rackParameterBinding(studio, id, row.id, row.range, row.initial)) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* title = new FittedLabel(QString::fromStdString(row.title), systemFont(10), textColor());
        title->setFixedWidth(68);
        title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(title);
        slider_ = new ValueSlider(row.range.lower, row.range.upper);
        // The slider gives way first when four columns share a 1000-point window.
        slider_->setMinimumWidth(24);
        field_ = new QLineEdit;
        field_->setFixedWidth(45);
        field_->setFont(systemFont(10));
        // Six characters (−18.00, 180.00) fit the 45 points only with a slim padding.
        field_->setStyleSheet(QStringLiteral("QLineEdit{padding:0px 2px}"));
        field_->setAlignment(Qt::AlignRight);
        const QString name = bandName + u' ' + QString::fromStdString(row.title);
        slider_->setAccessibleName(name);
        field_->setAccessibleName(name);
        line->addWidget(slider_, 1);
        line->addWidget(field_);
        QLabel* unit = Kit::label(QString::fromStdString(row.unit), systemFont(8), muted());
        unit->setFixedWidth(18);
        line->addWidget(unit);
        connect(slider_, &ValueSlider::moved, this, [this](double value) { value_.set(value); });
        connect(field_, &QLineEdit::editingFinished, this, [this] { commit(); });
        commitSetText(
            field_, [this] { return DetachedParameter::format(row_, value_()); }, [this] { commit(); });
        connect(&studio.rackViewUpdates(), &RackViewUpdates::changed, this, [this] { refresh(); });
        refresh();
    }

    void commit() {
        // Text that still shows the value commits nothing (it is the value rounded for showing).
        if (field_->text() != DetachedParameter::format(row_, value_()))
            if (auto typed = DetachedParameter::parse(field_->text())) value_.set(*typed);
        field_->setModified(false);
        refresh();
    }

    void refresh() {
        const double now = value_();
        slider_->setValue(now);
        if (!field_->hasFocus() || !field_->isModified())
            field_->setText(DetachedParameter::format(row_, now));
    }

  private:
    EffectParameter row_;
    DoubleBinding value_;
    ValueSlider* slider_;
    QLineEdit* field_;
};

struct ZoomChoice {
    const char* shortLabel;
    const char* longLabel;
    double upper;
    const char* shortHover;
    const char* longHover;
};

const std::array<ZoomChoice, 4>& zoomChoices() {
    static const std::array<ZoomChoice, 4> choices{{
        {"Full", "Full", 20000, "Show the full frequency range from 20 Hz to 20 kHz.",
         "Show the full frequency range from 20 Hz to 20 kHz."},
        {"2k", "20–2k", 2000, "Show frequencies from 20 Hz to 2 kHz.",
         "Zoom the frequency display to 20 Hz–2 kHz; processing is unchanged."},
        {"500", "20–500", 500, "Show frequencies from 20 to 500 Hz.",
         "Zoom the frequency display to 20–500 Hz; processing is unchanged."},
        {"200", "20–200", 200, "Show frequencies from 20 to 200 Hz.",
         "Zoom the frequency display to 20–200 Hz; processing is unchanged."},
    }};
    return choices;
}

} // namespace

MultibandControls::MultibandControls(Studio& studio, const Uuid& id, bool expanded, QWidget* parent)
    : QWidget(parent), studio_(studio), id_(id), expanded_(expanded), freeze_(new MultibandFreezeState(this)),
      plot_(new MultibandPlotState(this)) {
    setAccessibleName(expanded ? QString::fromLatin1(toolTitle) : QStringLiteral("4-BAND MASTERING"));
    setStyleSheet(panelControlSheet());
    setFont(systemFont(expanded ? 10 : 9));
    if (expanded)
        buildExpanded();
    else
        buildCompact();
    connect(&studio_.rackViewUpdates(), &RackViewUpdates::changed, this, &MultibandControls::refresh);
    connect(freeze_, &MultibandFreezeState::bandsChanged, this, &MultibandControls::refreshFreeze);
    refresh();
    refreshFreeze();
}

RackEffect MultibandControls::effect() const {
    if (const RackEffect* slot = studio_.rackSlot(id_)) return *slot;
    return RackEffect(EffectKind::multiband);
}

DoubleBinding MultibandControls::value(const std::string& key) const {
    const EffectParameter& row = rowOf(key);
    return rackParameterBinding(studio_, id_, key, row.range, row.initial);
}

bool MultibandControls::flag(const std::string& key) const {
    return value(key)() > 0.5;
}

void MultibandControls::setFlag(const std::string& key, bool on) {
    value(key).set(on ? 1 : 0);
}

bool MultibandControls::anySolo() const {
    const RackEffect slot = effect();
    for (int b = 0; b < 4; ++b)
        if (slot.value(bandKey(b, "solo")) > 0.5) return true;
    return false;
}

QWidget* MultibandControls::header() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(Kit::label(QStringLiteral("4-BAND MASTERING"),
                               expanded_ ? textFont(TextStyle::headline) : systemFont(9, QFont::DemiBold),
                               textColor()));
    line->addStretch(1);
    if (!expanded_) {
        expander_ = Kit::expanderButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                        QStringLiteral("Open all four bands in a resizable mastering window"),
                                        QStringLiteral("Open this tool in a larger, separate window."));
        connect(expander_, &QPushButton::clicked, this, [this] { showExpanded(); });
        line->addWidget(expander_);
    }
    line->addWidget(new SingleEffectPresets(studio_, id_, EffectPresetLibrary::shared()));
    return row;
}

QWidget* MultibandControls::zoomRow(bool shortLabels) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    line->addWidget(Kit::label(QStringLiteral("Zoom"), systemFont(9), textColor()));
    for (const ZoomChoice& choice : zoomChoices()) {
        QPushButton* button = Kit::textButton(
            QString::fromUtf8(shortLabels ? choice.shortLabel : choice.longLabel), textColor(), 9);
        button->setAccessibleName(button->text());
        definition(button, QString::fromUtf8(shortLabels ? choice.shortHover : choice.longHover));
        const double upper = choice.upper;
        connect(button, &QPushButton::clicked, this, [this, upper] { plot_->setRange({20, upper}); });
        line->addWidget(button);
        zoom_.push_back(button);
    }
    line->addStretch(1);
    return row;
}

QWidget* MultibandControls::bandColumn(int b) {
    const QColor tint = G::bandColor(b);
    const QString name = G::bandNames().value(b);
    auto* column = new BandFrame(b, expanded_);
    column->setAccessibleName(name);
    auto* stack = new QVBoxLayout(column);
    const int margin = expanded_ ? 7 : 8;
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(expanded_ ? 5 : 6);
    Band& band = bands_[size_t(b)];

    // Name, solo, bypass.
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(
        Kit::label(name, systemFont(expanded_ ? 10 : 9, expanded_ ? QFont::Bold : QFont::DemiBold), tint));
    top->addStretch(1);
    band.solo = new PanelCheckBox(QStringLiteral("Solo"));
    band.bypass = new PanelCheckBox(QStringLiteral("Bypass"));
    for (QCheckBox* box : {band.solo, band.bypass}) {
        box->setFont(systemFont(expanded_ ? 10 : 9));
        box->setAccessibleName(name + u' ' + box->text());
        top->addWidget(box);
    }
    if (!expanded_) {
        defined(band.solo, "Solo");
        defined(band.bypass, "Bypass");
    }
    const std::string soloKey = bandKey(b, "solo"), bypassKey = bandKey(b, "bypass");
    connect(band.solo, &QCheckBox::clicked, this, [this, soloKey](bool on) { setFlag(soloKey, on); });
    connect(band.bypass, &QCheckBox::clicked, this, [this, bypassKey](bool on) { setFlag(bypassKey, on); });
    stack->addLayout(top);

    // Freeze and its mark.
    auto* freezeRow = new QHBoxLayout;
    freezeRow->setSpacing(6);
    // Wide enough for either label.
    band.freeze = Kit::textButton(QStringLiteral("Resume display"), textColor(), expanded_ ? 10 : 9);
    band.freeze->setMinimumWidth(band.freeze->sizeHint().width());
    band.freeze->setText(QStringLiteral("Freeze display"));
    band.freeze->setAccessibleName(name + QStringLiteral(" freeze display"));
    if (!expanded_) {
        band.freeze->setFixedWidth(90);
        definition(
            band.freeze,
            QStringLiteral("Hold this band’s spectrum and gain-reduction reading; audio keeps processing"));
    }
    connect(band.freeze, &QPushButton::clicked, this, [this, b] { freeze_->toggle(studio_, id_, b); });
    freezeRow->addWidget(band.freeze);
    if (!expanded_) {
        auto* mark = new QLabel;
        mark->setPixmap(SymbolTable::pixmap(QStringLiteral("snowflake"), tint, 12, devicePixelRatioF()));
        mark->setFixedWidth(12);
        mark->setAccessibleName(QStringLiteral("Held display"));
        QSizePolicy keep = mark->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        mark->setSizePolicy(keep);
        band.mark = mark;
        freezeRow->addWidget(mark);
    }
    freezeRow->addStretch(1);
    stack->addLayout(freezeRow);

    band.meter = new MultibandReductionMeter(studio_, id_, b);
    stack->addWidget(band.meter);

    if (expanded_) {
        stack->addWidget(divider(Qt::Horizontal, withOpacity(tint, 0.5)));
        for (const EffectParameter& row : bandRows(b))
            stack->addWidget(new ParameterRow(studio_, id_, row, name));
        stack->addStretch(1);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(6);
        int index = 0;
        for (const EffectParameter& row : bandRows(b)) {
            auto* control = new DetachedParameter(studio_, id_, row, studio_.rackViewUpdates());
            control->setMinimumWidth(10);
            grid->addWidget(control, index / 2, index % 2);
            ++index;
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        stack->addLayout(grid);
    }
    return column;
}

void MultibandControls::buildCompact() {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(9);
    stack->addWidget(header());

    graph_ = new MultibandGraph(studio_, id_, &studio_.liveSpectrum(), freeze_, plot_);
    graph_->setFixedHeight(235);
    stack->addWidget(graph_);
    stack->addWidget(zoomRow(false));
    spectrum_ = new MultibandSpectrumControls(new SpectrumSettingsUpdates(&studio_.liveSpectrum()));
    stack->addWidget(spectrum_);

    // The legends.
    auto* legend = new AdaptiveColumnGrid(64, 6);
    QLabel* before =
        Kit::label(QStringLiteral("— Before rack"), systemFont(8), systemColor(SystemColor::orange));
    QLabel* after = Kit::label(QStringLiteral("— After rack"), systemFont(8), accent());
    defined(before, "Before rack");
    defined(after, "After rack");
    legend->addWidget(before);
    legend->addWidget(after);
    legend->addWidget(Kit::label(QStringLiteral("·· Peak hold"), systemFont(8), Qt::white));
    legend->addWidget(Kit::label(QStringLiteral("❄ Held display"), systemFont(8), muted()));
    stack->addLayout(legend);
    auto* bandLegend = new AdaptiveColumnGrid(70, 6);
    for (int b = 0; b < 4; ++b)
        bandLegend->addWidget(
            Kit::label(QStringLiteral("● ") + G::bandNames().value(b), systemFont(9), G::bandColor(b)));
    stack->addLayout(bandLegend);
    stack->addWidget(
        note(QStringLiteral("⅓-octave centres · Hz / kHz · Drag crossover handles horizontally · dBFS "
                            "shows spectrum level · Freeze holds only the display"),
             8, muted()));
    stack->addWidget(
        note(QStringLiteral("24 dB/oct crossovers · phase-aligned parallel mix · stereo-linked bands"), 8,
             muted()));

    // Crossovers and detection.
    auto* crossovers = new AdaptiveColumnGrid(130, 7);
    for (int k = 0; k < 3; ++k)
        crossovers->addWidget(
            new DetachedParameter(studio_, id_, masteringParameters()[size_t(k)], studio_.rackViewUpdates()));
    stack->addLayout(crossovers);
    detectionPair_ = new SegmentedControl(QStringLiteral("Detection"),
                                          {QStringLiteral("Peak"), QStringLiteral("RMS · 10 ms")}, accent(),
                                          {QStringLiteral("0"), QStringLiteral("1")});
    detectionPair_->setAccessibleName(QStringLiteral("Detection"));
    defined(detectionPair_, "Detection");
    connect(detectionPair_, &SegmentedControl::chosen, this,
            [this](const QString& chosen) { value("detector").set(chosen.toDouble()); });
    stack->addWidget(detectionPair_);

    // The bands.
    auto* bands = new AdaptiveColumnGrid(260, 8);
    for (int b = 0; b < 4; ++b)
        bands->addWidget(bandColumn(b));
    stack->addLayout(bands);

    auto* output = new QHBoxLayout;
    output->setSpacing(8);
    output->addWidget(new DetachedParameter(studio_, id_, rowOf("mix"), studio_.rackViewUpdates()), 1);
    output->addWidget(new DetachedParameter(studio_, id_, rowOf("output"), studio_.rackViewUpdates()), 1);
    stack->addLayout(output);

    soloLine_ = note(QStringLiteral("SOLO ACTIVE · Apply and export will include only soloed bands."), 9,
                     systemColor(SystemColor::orange));
    stack->addWidget(soloLine_);
    stack->addWidget(
        note(QStringLiteral("Follow with Peak limiter to control output peaks. Multichannel files link "
                            "each adjacent channel pair."),
             9, muted()));
}

void MultibandControls::buildExpanded() {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    stack->addWidget(header());

    // Graph beside the display settings.
    auto* graphRow = new QWidget;
    graphRow->setFixedHeight(180);
    auto* graphLine = new QHBoxLayout(graphRow);
    graphLine->setContentsMargins(0, 0, 0, 0);
    graphLine->setSpacing(12);
    graph_ = new MultibandGraph(studio_, id_, &studio_.liveSpectrum(), freeze_, plot_);
    graph_->setFixedHeight(175);
    graphLine->addWidget(graph_, 1, Qt::AlignTop);
    graphLine->addWidget(divider(Qt::Vertical, lineColor()));
    auto* side = new QWidget;
    side->setFixedWidth(285);
    auto* sideStack = new QVBoxLayout(side);
    sideStack->setContentsMargins(0, 0, 0, 0);
    sideStack->setSpacing(8);
    sideStack->addWidget(
        Kit::label(QStringLiteral("DISPLAY ONLY"), systemFont(10, QFont::Bold), textColor()));
    spectrum_ = new MultibandSpectrumControls(new SpectrumSettingsUpdates(&studio_.liveSpectrum()));
    sideStack->addWidget(spectrum_);
    sideStack->addWidget(zoomRow(true));
    sideStack->addWidget(Kit::label(QStringLiteral("Orange: before · mint: after · white: peak hold"),
                                    systemFont(9), muted()));
    sideStack->addStretch(1);
    graphLine->addWidget(side, 0, Qt::AlignTop);
    stack->addWidget(graphRow);
    stack->addWidget(divider(Qt::Horizontal, lineColor()));

    // The global parameters and detection.
    auto* globals = new QWidget;
    globals->setFixedHeight(45);
    auto* globalLine = new QHBoxLayout(globals);
    globalLine->setContentsMargins(0, 0, 0, 0);
    globalLine->setSpacing(10);
    for (size_t k = 0; k < 5; ++k)
        globalLine->addWidget(
            new DetachedParameter(studio_, id_, masteringParameters()[k], studio_.rackViewUpdates()), 1,
            Qt::AlignTop);
    globalLine->addWidget(divider(Qt::Vertical, lineColor(), 42), 0, Qt::AlignTop);
    auto* detection = new QWidget;
    detection->setFixedWidth(135);
    auto* detectionStack = new QVBoxLayout(detection);
    detectionStack->setContentsMargins(0, 0, 0, 0);
    detectionStack->setSpacing(3);
    detectionStack->addWidget(Kit::label(QStringLiteral("Detection"), systemFont(10), textColor()));
    detectionMenu_ = new QComboBox;
    detectionMenu_->addItems({QStringLiteral("Peak"), QStringLiteral("RMS · 10 ms")});
    detectionMenu_->setAccessibleName(QStringLiteral("Detection"));
    connect(detectionMenu_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) value("detector").set(index);
    });
    detectionStack->addWidget(detectionMenu_);
    globalLine->addWidget(detection, 0, Qt::AlignTop);
    stack->addWidget(globals);
    stack->addWidget(divider(Qt::Horizontal, lineColor()));

    // The four bands side by side.
    auto* bandRow = new QWidget;
    bandRow->setFixedHeight(250);
    auto* bandLine = new QHBoxLayout(bandRow);
    bandLine->setContentsMargins(0, 0, 0, 0);
    bandLine->setSpacing(8);
    for (int b = 0; b < 4; ++b) {
        bandLine->addWidget(bandColumn(b), 1);
        if (b < 3) bandLine->addWidget(divider(Qt::Vertical, lineColor()));
    }
    stack->addWidget(bandRow);

    soloLine_ = Kit::label(QString(), systemFont(10), muted());
    soloLine_->setFixedHeight(16);
    stack->addWidget(soloLine_);
    stack->addStretch(1);
}

void MultibandControls::refresh() {
    const RackEffect slot = effect();
    for (int b = 0; b < 4; ++b) {
        Band& band = bands_[size_t(b)];
        const QSignalBlocker soloQuiet(band.solo), bypassQuiet(band.bypass);
        band.solo->setChecked(slot.value(bandKey(b, "solo")) > 0.5);
        band.bypass->setChecked(slot.value(bandKey(b, "bypass")) > 0.5);
    }
    const int detector = slot.value("detector") > 0.5 ? 1 : 0;
    if (detectionPair_) detectionPair_->setCurrent(detector);
    if (detectionMenu_) {
        const QSignalBlocker quiet(detectionMenu_);
        detectionMenu_->setCurrentIndex(detector);
    }
    const bool solo = anySolo();
    if (expanded_) {
        soloLine_->setText(
            solo ? QStringLiteral("SOLO ACTIVE · Apply and export include only soloed bands.")
                 : QStringLiteral("24 dB/oct crossovers · stereo-linked bands · use a following "
                                  "limiter for peak protection"));
        QPalette palette = soloLine_->palette();
        palette.setColor(QPalette::WindowText, solo ? systemColor(SystemColor::orange) : muted());
        soloLine_->setPalette(palette);
    } else {
        soloLine_->setVisible(solo);
    }
}

void MultibandControls::refreshFreeze() {
    for (int b = 0; b < 4; ++b) {
        Band& band = bands_[size_t(b)];
        auto found = freeze_->bands().find(b);
        const bool held = found != freeze_->bands().end();
        band.freeze->setText(held ? QStringLiteral("Resume display") : QStringLiteral("Freeze display"));
        if (band.mark) band.mark->setVisible(held);
        band.meter->setHeld(held ? std::optional<double>(found->second.reduction) : std::nullopt);
    }
}

bool MultibandControls::hasHeightForWidth() const {
    return !expanded_;
}

int MultibandControls::heightForWidth(int width) const {
    return layout()->totalHeightForWidth(width);
}

QSize MultibandControls::sizeHint() const {
    if (expanded_) return QWidget::sizeHint();
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

void MultibandControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Containers that ignore height-for-width still leave the compact form the height it needs.
    if (!expanded_) {
        const int needed = heightForWidth(width());
        if (minimumHeight() != needed) setMinimumHeight(needed);
    }
}

QWidget* MultibandControls::showExpanded() {
    std::optional<double> screenWidth;
    if (QScreen* screen = QGuiApplication::primaryScreen()) screenWidth = screen->availableGeometry().width();
    return showExpanded(studio_, id_, screenWidth);
}

QWidget* MultibandControls::showExpanded(Studio& studio, const Uuid& id, std::optional<double> screenWidth) {
    const int width = G::expandedWidth(screenWidth);
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette look = content->palette();
    look.setColor(QPalette::Window, panel());
    look.setColor(QPalette::WindowText, textColor());
    content->setPalette(look);
    auto* margin = new QVBoxLayout(content);
    margin->setContentsMargins(10, 10, 10, 10);
    margin->addWidget(new MultibandControls(studio, id, true));
    content->setMinimumWidth(windowMinimumWidth);
    content->setFixedHeight(windowHeight);

    ToolWindows& tools = ToolWindows::shared();
    QWidget* window = tools.window(QString::fromLatin1(toolTitle));
    const std::optional<QPoint> kept = window ? std::optional<QPoint>(window->pos()) : std::nullopt;
    window = tools.showUtility(QString::fromLatin1(toolTitle), content, width, windowHeight);
    if (!window) return nullptr;
    window->setMinimumSize(windowMinimumWidth, windowHeight);
    window->setMaximumSize(10000, windowHeight);
    window->resize(width, windowHeight);
    if (kept) window->move(*kept);
    return window;
}

} // namespace tq

#include "moc_MultibandControls.cpp"
