#include "main/restoration/views/RepairMasterPanel.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/restoration/FinishPresetLibrary.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "main/restoration/views/RepairGeometry.hpp"
#include "main/restoration/views/RepairPlots.hpp"
#include "main/restoration/views/RestorationViewParts.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace tq {

namespace {

using restorationviews::button;
using restorationviews::divider;
using restorationviews::label;
using restorationviews::wrapped;

const QString kWindowTitle = QString::fromUtf8(ToolWindows::titlePrefix) + QString::fromUtf8(RepairMasterPanel::toolTitle);

struct QuickSet {
    const char* label;
    const char* help;
};

} // namespace

RepairMasterPanel::RepairMasterPanel(Studio& studio, RepairMasterSettings& settings, RepairPreview* preview,
                                     FinishPresetLibrary& presets, QWidget* parent)
    : QWidget(parent), studio_(&studio), settings_(settings), preview_(preview), presets_(presets) {
    preview_->setParent(this);
    setAccessibleName(QString::fromUtf8(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    signature_ = settings.signature();

    // One slot for the five settings: it acts only when the signature really changed.
    for (auto signal : {&RepairMasterSettings::toolChanged, &RepairMasterSettings::sensitivityChanged,
                        &RepairMasterSettings::widthsChanged, &RepairMasterSettings::drivesChanged,
                        &RepairMasterSettings::mixChanged})
        connect(&settings, signal, this, &RepairMasterPanel::settingsChanged);
    connect(&studio, &Studio::selectionChanged, this, [this] {
        if (shown_) update();
        sync();
    });
    for (auto signal : {&Studio::compareChanged, &Studio::selectedChannelChanged, &Studio::revisionChanged})
        connect(&studio, signal, this, [this] {
            if (shown_) prepare();
            sync();
        });
    const auto documentChanged = [this] {
        if (!studio_) return;
        const std::optional<QString> id =
            studio_->hasFile() ? std::optional<QString>(QString::fromStdString(studio_->active().id.text())) : std::nullopt;
        if (id != activeID_) {
            activeID_ = id;
            if (shown_) prepare();
        }
        sync();
    };
    connect(&studio, &Studio::currentChanged, this, documentChanged);
    connect(&studio, &Studio::sessionsChanged, this, documentChanged);
    for (auto signal : {&Studio::busyChanged, &Studio::statusChanged, &Studio::playingChanged, &Studio::changed})
        connect(&studio, signal, this, &RepairMasterPanel::sync);
    for (auto signal : {&RepairPreview::enabledChanged, &RepairPreview::readyChanged,
                        &RepairPreview::messageChanged, &RepairPreview::audioChanged})
        connect(preview_, signal, this, &RepairMasterPanel::sync);
    connect(&presets, &FinishPresetLibrary::entriesChanged, this, &RepairMasterPanel::rebuildPresetsMenu);
    connect(&ToolWindows::shared(), &ToolWindows::windowClosing, this, [this](const QString& title) {
        if (title == kWindowTitle) cancel();
    });
    activeID_ = studio.hasFile() ? std::optional<QString>(QString::fromStdString(studio.active().id.text())) : std::nullopt;
    build(false);
}

RepairMasterPanel::~RepairMasterPanel() {
    if (shown_) cancel();
}

QString RepairMasterPanel::description(const QString& tool) {
    if (tool == QLatin1String(kImpulseClean)) return QStringLiteral("Isolated spike removal");
    if (tool == QLatin1String(kMicroMend)) return QStringLiteral("Short click interpolation");
    if (tool == QLatin1String(kStereoField)) return QStringLiteral("Three-band stereo imaging");
    if (tool == QLatin1String(kHarmonicColour)) return QStringLiteral("Three-band harmonic saturation");
    return {};
}

void RepairMasterPanel::prepare() {
    if (!studio_) return;
    ++prepares_;
    preview_->prepare(*studio_, settings_);
}

void RepairMasterPanel::update() {
    if (!studio_) return;
    preview_->update(*studio_, settings_);
}

void RepairMasterPanel::cancel() {
    shown_ = false;
    if (studio_) preview_->cancel(*studio_, true);
}

void RepairMasterPanel::settingsChanged() {
    const QString signature = settings_.signature();
    if (signature == signature_) return;
    signature_ = signature;
    if (settings_.tool() != builtTool_) {
        buildToolControls();
        rebuildPresetsMenu();
    }
    syncValues();
    if (shown_) {
        preview_->setEnabled(true);
        update();
    }
    sync();
}

void RepairMasterPanel::ensureLayout() {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_) build(wanted);
}

void RepairMasterPanel::showEvent(QShowEvent* event) {
    ensureLayout();
    QWidget::showEvent(event);
    if (event->spontaneous()) return; // a minimised window coming back
    shown_ = true;
    if (!noticed_ && studio_) {
        noticed_ = true;
        if (!presets_.notice().isEmpty()) studio_->setStatus(presets_.notice());
    }
    prepare();
    fitCompact();
}

void RepairMasterPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return; // minimised: nothing changes
    if (shown_) cancel();
}

void RepairMasterPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCompact();
}

void RepairMasterPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

bool RepairMasterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) fitCompact();
    return QWidget::eventFilter(watched, event);
}

void RepairMasterPanel::fitCompact() {
    if (!compact_ || !graphColumn_) return;
    // The strip fits its scroll area's viewport across; down, the spectrum's plot takes what the
    // before/after graph leaves, never less than 95. Where the dock is too low for that, the
    // spectrum stands beside the graph, as tall as the strip, so both show whole without scrolling;
    // only a dock lower than the graph itself makes the strip scroll.
    const int across = area_ ? area_->viewport()->width() + 12 : width();
    graphColumn_->setFixedWidth(int(std::lround(repairCompactGraphWidth(across))));
    if (!spectrum_) return;
    const int down = area_ ? area_->viewport()->height() : height() - 105;
    const int chrome =
        std::max(0, spectrum_->minimumSizeHint().height() - spectrum_->canvas()->minimumHeight());
    const int graph = graph_->minimumSizeHint().height();
    const int under = down - graph - 5 - chrome;
    const bool beside = under < 95;
    if (auto* column = qobject_cast<QBoxLayout*>(graphColumn_->layout())) {
        column->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Beside, the graph keeps the wider share, so its caption stays on one line.
        column->setStretchFactor(graph_, beside ? 3 : 1);
        column->setStretchFactor(spectrum_, beside ? 2 : 1);
    }
    spectrum_->canvas()->setFixedHeight(beside ? std::max(std::max(down, graph) - chrome, 40) : under);
}

QPushButton* RepairMasterPanel::toolButton(const QString& text) const {
    for (QPushButton* b : toolButtons_)
        if (b->text() == text) return b;
    return nullptr;
}

void RepairMasterPanel::build(bool compact) {
    if (!studio_) return;
    Studio& s = *studio_;
    compact_ = compact;
    built_ = true;
    // The old views are forgotten before they go: their viewport still reports a resize to the
    // filter while the scroll area around it is being destroyed.
    sliders_.clear();
    values_.clear();
    toolButtons_.clear();
    controls_ = nullptr;
    graphColumn_ = nullptr;
    area_ = nullptr;
    spectrum_ = nullptr;
    livePlots_ = nullptr;
    description_ = nullptr;
    delete root_;

    auto* content = new QWidget;
    content_ = content;
    content->setStyleSheet(panelControlSheet());
    content->setFont(systemFont(compact ? 10 : 11));

    // Shared controls.
    tool_ = new QToolButton(content);
    tool_->setPopupMode(QToolButton::InstantPopup);
    tool_->setAccessibleName(QStringLiteral("Tool"));
    applyLook(tool_, std::make_shared<FunctionButton>(accent()));
    toolMenu_ = new QMenu(tool_);
    for (const char* name : kRepairTools) {
        const QString tool = QString::fromUtf8(name);
        QAction* action = toolMenu_->addAction(tool);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, tool] { settings_.setTool(tool); });
    }
    tool_->setMenu(toolMenu_);
    presetsButton_ = new QToolButton(content);
    presetsButton_->setText(QStringLiteral("Presets"));
    presetsButton_->setAccessibleName(QStringLiteral("Presets"));
    presetsButton_->setPopupMode(QToolButton::InstantPopup);
    applyLook(presetsButton_, std::make_shared<FunctionButton>(accent()));
    presetsMenu_ = new QMenu(presetsButton_);
    presetsMenu_->setToolTipsVisible(true);
    presetsButton_->setMenu(presetsMenu_);
    scope_ = label(QString(), systemFont(compact ? 10 : 11), muted(), content);
    switch_ = button(QStringLiteral("Bypass"), std::make_shared<EditorActionButton>(), content);
    connect(switch_, &QPushButton::clicked, this, [this] {
        preview_->setEnabled(!preview_->enabled());
        update();
    });
    apply_ = button(QStringLiteral("Apply"), std::make_shared<ActionButtonStyle>(ActionRole::process), content);
    definition(apply_, QStringLiteral("Commit the current tool\u2019s prepared treatment to the audio edit history."));
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (studio_) preview_->apply(*studio_, settings_);
    });
    undo_ = button(QStringLiteral("Undo"), std::make_shared<ActionButtonStyle>(ActionRole::undo), content);
    defined(undo_, "Undo");
    connect(undo_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->undo();
    });
    play_ = button(QStringLiteral("Play"), std::make_shared<FunctionButton>(accent()), content);
    connect(play_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->togglePlay();
    });
    status_ = label(QString(), textFont(TextStyle::caption), muted(), content);
    message_ = wrapped(QString(), textFont(TextStyle::caption), muted(), content);
    graph_ = new RepairAudioGraph(*preview_, s, 100, content);
    controls_ = new QWidget(content);
    controls_->setFont(systemFont(11));
    new QVBoxLayout(controls_);
    controls_->layout()->setContentsMargins(0, 0, 0, 0);
    controls_->layout()->setSpacing(6);

    auto* toolRow = new QHBoxLayout;
    toolRow->setSpacing(6);
    toolRow->addWidget(label(QStringLiteral("Tool"), systemFont(compact ? 10 : 11), textColor(), content));
    toolRow->addWidget(tool_);

    if (!compact) {
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(20, 20, 20, 20);
        v->setSpacing(12);
        v->addWidget(label(QString::fromUtf8(toolTitle), textFont(TextStyle::title2), textColor(), content));
        auto* toolWidget = new QWidget(content);
        toolWidget->setLayout(toolRow);
        toolRow->setContentsMargins(0, 0, 0, 0);
        toolRow->addStretch(1);
        toolWidget->setMaximumWidth(320);
        v->addWidget(toolWidget);
        auto* scopeRow = new QHBoxLayout;
        scopeRow->addWidget(scope_);
        scopeRow->addStretch(1);
        scopeRow->addWidget(presetsButton_);
        v->addLayout(scopeRow);
        description_ = label(QString(), textFont(TextStyle::headline), accent(), content);
        v->addWidget(description_);
        v->addWidget(graph_);
        const int channels =
            preview_->audio() ? int(preview_->audio()->input().channels.size()) : 0;
        livePlots_ = new RepairLivePlots(s.repairSpectrum(), channels, content);
        v->addWidget(livePlots_);
        v->addWidget(controls_);
        v->addWidget(divider(content));
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addWidget(switch_);
        actions->addWidget(apply_);
        actions->addWidget(undo_);
        actions->addStretch(1);
        v->addLayout(actions);
        auto* playRow = new QHBoxLayout;
        playRow->addWidget(play_);
        playRow->addStretch(1);
        v->addLayout(playRow);
        status_->setWordWrap(true);
        v->addWidget(status_);
        v->addWidget(message_);
        v->addStretch(1);
        QScrollArea* area = restorationviews::scrolled(content, this);
        // The least size is the whole view's, so its window goes no smaller.
        area->setMinimumSize(740, 650);
        layout()->addWidget(area);
        root_ = area;
    } else {
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(6, 6, 6, 6);
        v->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* toolWidget = new QWidget(content);
        toolWidget->setLayout(toolRow);
        toolRow->setContentsMargins(0, 0, 0, 0);
        // The picker labelled "Tool" is 260 wide: the presets menu follows it at once.
        tool_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        toolWidget->setFixedWidth(260);
        top->addWidget(toolWidget);
        top->addWidget(presetsButton_);
        top->addStretch(1);
        top->addWidget(scope_);
        v->addLayout(top);
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        graphColumn_ = new QWidget(strip);
        auto* graphColumn = new QBoxLayout(QBoxLayout::TopToBottom, graphColumn_);
        graphColumn->setContentsMargins(0, 0, 0, 0);
        graphColumn->setSpacing(5);
        graph_->setParent(graphColumn_);
        graphColumn->addWidget(graph_, 1, Qt::AlignTop);
        spectrum_ = new LiveSpectrumView(&s.repairSpectrum(), false, true, 95, nullptr, graphColumn_);
        graphColumn->addWidget(spectrum_, 1, Qt::AlignTop);
        row->addWidget(graphColumn_, 0, Qt::AlignTop);
        row->addWidget(divider(strip, true));
        auto* side = new QWidget(strip);
        side->setFixedWidth(310);
        auto* sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->setSpacing(7);
        controls_->setParent(side);
        sideColumn->addWidget(controls_);
        sideColumn->addStretch(1);
        row->addWidget(side, 0, Qt::AlignTop);
        row->addStretch(1);
        auto* area = new QScrollArea(content);
        area->setWidget(strip);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->viewport()->setAutoFillBackground(false);
        strip->setAutoFillBackground(false);
        // The graphs take no focus: the area is the stop that scrolls them.
        area->setAccessibleName(QStringLiteral("Repair graphs and settings"));
        area_ = area;
        area->viewport()->installEventFilter(this);
        v->addWidget(area, 1);
        // The actions stay under the strip, whole at every dock height: only the graphs and the
        // tool's settings scroll.
        v->addWidget(divider(content));
        auto* actions = new QHBoxLayout;
        actions->setSpacing(6);
        for (QPushButton* b : {switch_, apply_, play_, undo_})
            actions->addWidget(b);
        message_->setMaximumHeight(int(std::ceil(QFontMetricsF(message_->font()).lineSpacing() * 2)) + 1);
        message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        actions->addSpacing(6);
        actions->addWidget(message_, 1);
        v->addLayout(actions);
        // One line: a long status never widens the strip (its whole text is the hover text).
        status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        status_->setMinimumWidth(1);
        v->addWidget(status_);
        layout()->addWidget(content);
        root_ = content;
    }
    builtTool_.clear();
    buildToolControls();
    rebuildPresetsMenu();
    fitCompact();
    sync();
}

void RepairMasterPanel::buildToolControls() {
    if (!controls_) return;
    builtTool_ = settings_.tool();
    sliders_.clear();
    values_.clear();
    toolButtons_.clear();
    QLayout* column = controls_->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (QWidget* w = inner->widget()) w->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    auto* box = static_cast<QVBoxLayout*>(column);
    QWidget* parent = controls_;
    const QFont font = systemFont(11);
    const auto muteCaption = [&](const QString& text) { box->addWidget(wrapped(text, font, muted(), parent)); };
    const auto plain = [&](const QString& text) { box->addWidget(wrapped(text, font, textColor(), parent)); };
    const auto quick = [&](const QString& text, const QString& help, std::function<void()> run) {
        QPushButton* b = button(text, std::make_shared<FunctionButton>(accent()), parent);
        definition(b, help);
        connect(b, &QPushButton::clicked, this, std::move(run));
        toolButtons_.push_back(b);
        return b;
    };
    const auto slider = [&](double lo, double hi, const QString& name, std::function<void(double)> write) {
        auto* sl = new ValueSlider(lo, hi, parent);
        sl->setAccessibleName(name);
        connect(sl, &ValueSlider::moved, this, std::move(write));
        sliders_.push_back(sl);
        return sl;
    };
    const auto valueText = [&](int width) {
        QLabel* l = label(QString(), monospacedDigitFont(11), textColor(), parent);
        if (width > 0) l->setFixedWidth(width);
        values_.push_back(l);
        return l;
    };
    const auto bandRows = [&](bool widths) {
        static const std::array<const char*, 3> names{"Low", "Mid", "High"};
        const std::array<QColor, 3> colours{systemColor(SystemColor::cyan), systemColor(SystemColor::orange),
                                            systemColor(SystemColor::purple)};
        for (int band = 0; band < 3; ++band) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            QLabel* name = label(QString::fromUtf8(names[band]), systemFont(11, QFont::DemiBold), colours[band], parent);
            name->setFixedWidth(45);
            row->addWidget(name);
            const QString access = QString::fromUtf8(names[band]) + (widths ? " width" : " drive");
            row->addWidget(slider(0, widths ? 200 : 24, access, [this, band, widths](double v) {
                std::vector<double> values = widths ? settings_.widths() : settings_.drives();
                if (values.size() != 3) values.resize(3, widths ? 100 : 0);
                values[band] = v;
                widths ? settings_.setWidths(values) : settings_.setDrives(values);
            }), 1);
            row->addWidget(valueText(60));
            box->addLayout(row);
        }
    };
    const QString bandCaption = QStringLiteral("Three bands \u00b7 below 200 Hz / 200 Hz\u20134 kHz / above 4 kHz");
    const QString tool = settings_.tool();
    if (tool == QLatin1String(kImpulseClean)) {
        plain(QStringLiteral("Removes isolated sample spikes. Increase sensitivity for quieter clicks; check percussion "
                             "and transients carefully."));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(label(QStringLiteral("Sensitivity"), font, textColor(), parent));
        row->addWidget(slider(0, 100, QStringLiteral("Sensitivity"), [this](double v) { settings_.setSensitivity(v); }), 1);
        box->addLayout(row);
        box->addWidget(valueText(0));
    } else if (tool == QLatin1String(kMicroMend)) {
        plain(QStringLiteral("Select a click up to 10 ms long in the waveform. Interpolates between the surrounding "
                             "samples. Zoom closely and include only the damaged samples."));
    } else if (tool == QLatin1String(kStereoField)) {
        muteCaption(bandCaption);
        bandRows(true);
        muteCaption(QStringLiteral("100% is unchanged; 0% is mono in that band. Requires both channels of a stereo file."));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(quick(QStringLiteral("Mono bass / natural top"),
                             QStringLiteral("Set three-band widths to 0%, 100% and 110%: mono low band, natural mids "
                                            "and slightly wider highs."),
                             [this] { settings_.setWidths({0, 100, 110}); }));
        row->addWidget(quick(QStringLiteral("Reset width"), QStringLiteral("Restore all three band widths to 100%."),
                             [this] { settings_.setWidths({100, 100, 100}); }));
        row->addStretch(1);
        box->addLayout(row);
    } else {
        muteCaption(bandCaption);
        bandRows(false);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(label(QStringLiteral("Wet mix"), font, textColor(), parent));
        row->addWidget(slider(0, 100, QStringLiteral("Wet mix"), [this](double v) { settings_.setMix(v); }), 1);
        box->addLayout(row);
        box->addWidget(valueText(0));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        buttons->addWidget(quick(QStringLiteral("Gentle warmth"),
                                 QStringLiteral("Set three-band drives to 3, 6 and 4 dB and the processed mix to 20%."),
                                 [this] {
                                     settings_.setDrives({3, 6, 4});
                                     settings_.setMix(20);
                                 }));
        buttons->addWidget(quick(QStringLiteral("Reset drive"), QStringLiteral("Restore all three band drives to 0 dB."),
                                 [this] { settings_.setDrives({0, 0, 0}); }));
        buttons->addStretch(1);
        box->addLayout(buttons);
        muteCaption(QStringLiteral("Parallel soft saturation adds harmonics by band. Check peaks after processing."));
    }
    syncValues();
}

void RepairMasterPanel::rebuildPresetsMenu() {
    if (!presetsMenu_) return;
    presetsMenu_->clear();
    const std::string tool = settings_.tool().toStdString();
    const auto add = [this](const FinishPreset& preset) {
        // A name is shown as it stands: an "&" in it is no mnemonic.
        QAction* action = presetsMenu_->addAction(menuItemText(QString::fromStdString(preset.name)));
        connect(action, &QAction::triggered, this, [this, preset] { settings_.load(preset); });
    };
    for (const FinishPreset& preset : FinishPreset::factory(tool))
        add(preset);
    presetsMenu_->addSeparator();
    QAction* save = presetsMenu_->addAction(QStringLiteral("Save as my preset\u2026"));
    save->setToolTip(QStringLiteral("Name and save these tool settings in your personal preset library."));
    connect(save, &QAction::triggered, this, &RepairMasterPanel::saveAsPreset);
    for (const FinishPreset& preset : presets_.entries())
        if (preset.tool == tool) add(preset);
}

void RepairMasterPanel::saveAsPreset() {
    if (!studio_) return;
    const std::optional<QString> name = studio_->presetName(QStringLiteral("My ") + settings_.tool());
    if (!name) return;
    FinishPreset preset = settings_.snapshot();
    preset.name = name->toStdString();
    try {
        presets_.save(preset);
    } catch (const std::exception& error) {
        if (studio_) studio_->setStatus(QString::fromUtf8(error.what()));
    }
}

void RepairMasterPanel::syncValues() {
    const QString tool = builtTool_;
    std::vector<double> shown;
    std::vector<QString> texts;
    if (tool == QLatin1String(kImpulseClean)) {
        shown = {settings_.sensitivity()};
        texts = {QString::asprintf("Sensitivity %.0f%%", settings_.sensitivity())};
    } else if (tool == QLatin1String(kStereoField)) {
        for (double v : settings_.widths()) {
            shown.push_back(v);
            texts.push_back(QString::asprintf("%.0f%%", v));
        }
    } else if (tool != QLatin1String(kMicroMend)) {
        for (double v : settings_.drives()) {
            shown.push_back(v);
            texts.push_back(QString::asprintf("%.1f dB", v));
        }
        shown.push_back(settings_.mix());
        texts.push_back(QString::asprintf("Wet mix %.0f%%", settings_.mix()));
    }
    for (std::size_t i = 0; i < sliders_.size() && i < shown.size(); ++i)
        sliders_[i]->setValue(shown[i]);
    for (std::size_t i = 0; i < values_.size() && i < texts.size(); ++i)
        if (values_[i]->text() != texts[i]) values_[i]->setText(texts[i]);
}

void RepairMasterPanel::sync() {
    if (!studio_ || !built_) return;
    const Studio& s = *studio_;
    if (content_) content_->setEnabled(!s.busy() && !s.compare());
    const QString tool = settings_.tool();
    if (tool_->text() != tool) tool_->setText(tool);
    for (QAction* action : toolMenu_->actions())
        action->setChecked(action->text() == tool);
    if (description_) {
        const QString text = description(tool);
        if (description_->text() != text) description_->setText(text);
    }
    const QString scope = !s.selection() ? QStringLiteral("Full file")
                          : compact_     ? QStringLiteral("Selected region")
                                         : QStringLiteral("Selected time range");
    if (scope_->text() != scope) scope_->setText(scope);
    const QString switchText = preview_->enabled() ? QStringLiteral("Bypass")
                               : compact_          ? QStringLiteral("Enable preview")
                                                   : QStringLiteral("Enable live preview");
    if (switch_->text() != switchText) {
        switch_->setText(switchText);
        switch_->setAccessibleName(switchText);
    }
    apply_->setEnabled(preview_->ready() && preview_->enabled());
    undo_->setEnabled(s.canUndo());
    const QString playText = s.playing() ? QStringLiteral("Stop")
                             : compact_  ? QStringLiteral("Play")
                                         : QStringLiteral("Play / hear preview");
    if (play_->text() != playText) {
        play_->setText(playText);
        play_->setAccessibleName(playText);
    }
    play_->setEnabled(s.hasFile());
    if (status_->text() != s.status()) {
        status_->setText(s.status());
        status_->setToolTip(compact_ ? s.status() : QString());
    }
    if (message_->text() != preview_->message()) message_->setText(preview_->message());
    if (livePlots_)
        livePlots_->setChannels(preview_->audio() ? int(preview_->audio()->input().channels.size()) : 0);
}

} // namespace tq

#include "moc_RepairMasterPanel.cpp"
