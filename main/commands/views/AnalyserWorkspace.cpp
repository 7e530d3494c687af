#include "main/commands/views/AnalyserWorkspace.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PanelSurface.hpp"

#include <QDataStream>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

// --- Detached windows --------------------------------------------------------------------------

QString PlotWindows::frameName(const QString& key) {
    return QStringLiteral("Tonquill.plot.") + key;
}

bool PlotWindows::titleStripVisible(const QRect& frame, const QList<QRect>& available) {
    const QRect strip(frame.x(), frame.y(), frame.width(), titleStrip);
    return std::any_of(available.begin(), available.end(),
                       [&](const QRect& area) { return strip.intersects(area); });
}

std::optional<QRect> PlotWindows::savedFrame(const QByteArray& geometry) {
    // The leading part of a saved widget geometry: magic, version, then the frame.
    if (geometry.size() < 4 + 2 + 2 + 16) return std::nullopt;
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame;
    stream >> magic >> major >> minor >> frame;
    if (magic != 0x1D9D0CB || major < 1 || stream.status() != QDataStream::Ok || !frame.isValid())
        return std::nullopt;
    return frame;
}

QList<QRect> PlotWindows::availableAreas() {
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QWidget* PlotWindows::show(StereoMeterModel& meters, bool stereo, ToolWindows* registry,
                           QSettings* settings) {
    ToolWindows& windows = registry ? *registry : ToolWindows::shared();
    QSettings& store = settings ? *settings : applicationSettings();
    const QString key =
        QString::fromLatin1(stereo ? MeterPlotWindow::stereoTitle : MeterPlotWindow::correlationTitle);
    auto* content = new MeterPlotWindow(&meters, stereo);
    // A registered window gets the fresh content at the frame it has and comes forward.
    if (windows.window(key)) return windows.showWindow(key, content, contentWidth, contentHeight);
    QWidget* window = windows.showWindow(key, content, contentWidth, contentHeight);
    if (!window) return nullptr;
    window->setMinimumSize(minimumWidth, minimumHeight);
    const QVariant stored = store.value(frameName(key));
    windows.setAutosaveName(window, frameName(key));
    if (stored.typeId() == QMetaType::QByteArray) {
        if (const std::optional<QRect> frame = savedFrame(stored.toByteArray())) {
            window->resize(std::max(window->width(), minimumWidth),
                           std::max(window->height(), minimumHeight));
            if (!titleStripVisible(*frame, availableAreas())) centreOnScreen(window);
        }
    }
    window->raise();
    window->activateWindow();
    return window;
}

// --- SpectrumWorkspace -------------------------------------------------------------------------

namespace {

QPushButton* functionButton(const QString& title, const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    applyLook(button, std::make_shared<FunctionButton>(colour));
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* expandButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    applyLook(button, std::make_shared<ExpanderButtonStyle>(true, QColor::fromRgbF(0.82f, 0.75f, 0.45f)));
    button->setProperty("symbol", QStringLiteral("arrow.up.left.and.arrow.down.right"));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SpectrumWorkspace::SpectrumWorkspace(Studio& studio, LiveSpectrumModel& model, double height, QWidget* parent)
    : QWidget(parent), studio_(studio), model_(model), height_(height) {
    setAccessibleName(QStringLiteral("Spectrum workspace"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(paneGap);
    row->setAlignment(Qt::AlignTop);

    // The spectrum with its controls.
    auto* spectrumContent = new QWidget;
    auto* spectrumColumn = new QVBoxLayout(spectrumContent);
    spectrumColumn->setContentsMargins(8, 8, 8, 8);
    spectrumColumn->setSpacing(5);
    spectrum_ = new LiveSpectrumView(&model_, false, true, plotHeight(height_), nullptr, spectrumContent);
    spectrumColumn->addWidget(spectrum_);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addStretch(1);
    before_ = new PanelCheckBox(QStringLiteral("Before"), spectrumContent);
    before_->setFont(systemFont(10));
    hold_ = new PanelCheckBox(QStringLiteral("Hold"), spectrumContent);
    hold_->setFont(systemFont(10));
    freeze_ = functionButton(QStringLiteral("Freeze"), WorkbenchPalette::analysis(), spectrumContent);
    resetPeaks_ =
        functionButton(QStringLiteral("Reset peaks"), WorkbenchPalette::analysis(), spectrumContent);
    definition(resetPeaks_, QStringLiteral("Clear held output peaks and clipping indicators."));
    resetPeaks_->setToolTip(QStringLiteral("Clear held output peaks and clipping indicators."));
    for (QWidget* control : std::initializer_list<QWidget*>{before_, hold_, freeze_, resetPeaks_})
        controls->addWidget(control);
    controls->addStretch(1);
    spectrumColumn->addLayout(controls);
    spectrumColumn->addStretch(1);
    spectrumPane_ = workbenchPanel(spectrumContent, WorkbenchPalette::analysis(), this);
    row->addWidget(spectrumPane_, 0, Qt::AlignTop);

    connect(before_, &QCheckBox::toggled, &model_, [this](bool on) { model_.setShowBefore(on); });
    connect(hold_, &QCheckBox::toggled, &model_, [this](bool on) { model_.setShowPeaks(on); });
    connect(freeze_, &QPushButton::clicked, &model_, [this] { model_.setFrozen(!model_.frozen()); });
    connect(resetPeaks_, &QPushButton::clicked, &model_, [this] {
        // The held trace starts again from the present spectrum; held peaks and clip go too.
        model_.setPeaks(model_.after());
        model_.meters().resetHold();
        model_.meters().setClipped(false);
    });
    for (auto signal : {&LiveSpectrumModel::showBeforeChanged, &LiveSpectrumModel::showPeaksChanged,
                        &LiveSpectrumModel::frozenChanged})
        connect(&model_, signal, this, &SpectrumWorkspace::refreshControls);

    // The meter over the history.
    meterColumn_ = new QWidget(this);
    meterColumn_->setFixedWidth(meterWidth);
    auto* meterStack = new QVBoxLayout(meterColumn_);
    meterStack->setContentsMargins(0, 0, 0, 0);
    meterStack->setSpacing(7);
    history_ = new OutputHistoryPlot(&model_.meters(), false, meterColumn_);
    meterStack->addWidget(history_);
    meterStack->addStretch(1);
    row->addWidget(meterColumn_, 0, Qt::AlignTop);
    refreshMeter();
    connect(&studio_, &Studio::sessionsChanged, this, &SpectrumWorkspace::refreshMeter);
    connect(&studio_, &Studio::currentChanged, this, &SpectrumWorkspace::refreshMeter);

    // The stereo image over the correlation.
    auto* stereoContent = new QWidget;
    auto* stereoColumn = new QVBoxLayout(stereoContent);
    stereoColumn->setContentsMargins(8, 8, 8, 8);
    stereoColumn->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("STEREO IMAGE / CORRELATION"), stereoContent);
    title->setFont(systemFont(9, QFont::Bold));
    QPalette colours = title->palette();
    colours.setColor(QPalette::WindowText, textColor());
    title->setPalette(colours);
    header->addWidget(title);
    header->addStretch(1);
    expandStereo_ = expandButton(QStringLiteral("Expand stereo image"), stereoContent);
    expandCorrelation_ = expandButton(QStringLiteral("Expand correlation"), stereoContent);
    header->addWidget(expandStereo_);
    header->addWidget(expandCorrelation_);
    stereoColumn->addLayout(header);
    scope_ = new StereoScopePlot(&model_.meters(), stereoContent);
    scope_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stereoColumn->addWidget(scope_);
    correlation_ = new CorrelationPlot(&model_.meters(), stereoContent);
    correlation_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    correlation_->setFixedHeight(correlationHeight);
    stereoColumn->addWidget(correlation_);
    stereoColumn->addStretch(1);
    stereoPane_ = workbenchPanel(stereoContent, WorkbenchPalette::output(), this);
    row->addWidget(stereoPane_, 1, Qt::AlignTop);
    connect(expandStereo_, &QPushButton::clicked, this, [this] { PlotWindows::show(model_.meters(), true); });
    connect(expandCorrelation_, &QPushButton::clicked, this,
            [this] { PlotWindows::show(model_.meters(), false); });

    refreshControls();
    applySizes();
}

void SpectrumWorkspace::refreshControls() {
    if (before_->isChecked() != model_.showBefore()) before_->setChecked(model_.showBefore());
    if (hold_->isChecked() != model_.showPeaks()) hold_->setChecked(model_.showPeaks());
    const QString freeze = model_.frozen() ? QStringLiteral("Resume") : QStringLiteral("Freeze");
    if (freeze_->text() != freeze) {
        freeze_->setText(freeze);
        freeze_->setAccessibleName(freeze);
    }
}

void SpectrumWorkspace::refreshMeter() {
    const bool multichannel = studio_.clip().channelCount() >= 3;
    if (meter_ && multichannel == multichannel_) return;
    multichannel_ = multichannel;
    if (meter_) meter_->deleteLater();
    meter_ = new StandardLevelMeter(&model_.meters(), multichannel_, meterColumn_);
    static_cast<QVBoxLayout*>(meterColumn_->layout())->insertWidget(0, meter_);
}

void SpectrumWorkspace::setPageHeight(double height) {
    if (height_ == height) return;
    height_ = height;
    applySizes();
}

void SpectrumWorkspace::applySizes() {
    spectrum_->canvas()->setFixedHeight(plotHeight(height_));
    history_->setFixedHeight(historyHeight(height_));
    scope_->setFixedHeight(scopeHeight(height_));
    spectrumPane_->setFixedWidth(spectrumWidth(width()));
}

void SpectrumWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The dock hands a height only at creation: the page follows its own from then on.
    height_ = height();
    applySizes();
}

} // namespace tq

#include "moc_AnalyserWorkspace.cpp"
