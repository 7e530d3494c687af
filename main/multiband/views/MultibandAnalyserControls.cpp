#include "main/multiband/views/MultibandAnalyserControls.hpp"

#include "main/history/ParameterUndoContext.hpp"
#include "main/multiband/views/MultibandGeometry.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/StableReadout.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tq {

namespace Kit = SpectrumViewKit;

namespace {

// A label and its pop-up on one line, one cell of the adaptive grid.
QWidget* pickerCell(const QString& title, QComboBox* picker) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(Kit::label(title, systemFont(9), textColor()));
    picker->setFont(systemFont(9));
    picker->setAccessibleName(title);
    row->addWidget(picker, 1);
    return cell;
}

} // namespace

const std::vector<int>& MultibandSpectrumControls::sizes() {
    static const std::vector<int> values(LiveSpectrumModel::kSizes.begin(), LiveSpectrumModel::kSizes.end());
    return values;
}

const std::vector<int>& MultibandSpectrumControls::smoothings() {
    static const std::vector<int> values{0, 3, 6, 12, 24};
    return values;
}

MultibandSpectrumControls::MultibandSpectrumControls(SpectrumSettingsUpdates* updates, QWidget* parent)
    : QWidget(parent), updates_(updates) {
    updates_->setParent(this);
    setAccessibleName(QStringLiteral("Spectrum display settings"));
    setStyleSheet(panelControlSheet());
    setFont(systemFont(9));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // 1. The two pop-ups.
    auto* grid = new AdaptiveColumnGrid(135, 6);
    size_ = new QComboBox;
    for (int size : sizes())
        size_->addItem(QString::asprintf("%lld", static_cast<long long>(size)));
    smoothing_ = new QComboBox;
    smoothing_->addItem(QStringLiteral("None"));
    for (size_t i = 1; i < smoothings().size(); ++i)
        smoothing_->addItem(QStringLiteral("1/") +
                            QString::asprintf("%lld", static_cast<long long>(smoothings()[i])) +
                            QStringLiteral(" octave"));
    QWidget* sizeCell = pickerCell(QStringLiteral("FFT size"), size_);
    QWidget* smoothingCell = pickerCell(QStringLiteral("Smoothing"), smoothing_);
    defined(size_, "FFT size");
    definition(sizeCell, QStringLiteral("More samples reveal finer bass detail, with a slower response"));
    defined(smoothing_, "Smoothing");
    definition(smoothingCell, QStringLiteral("Use None to inspect narrow low-frequency peaks"));
    grid->addWidget(sizeCell);
    grid->addWidget(smoothingCell);
    column->addLayout(grid);
    connect(size_, &QComboBox::activated, this, [this](int index) {
        if (LiveSpectrumModel* m = updates_->model(); m && index >= 0) m->setSize(sizes().at(size_t(index)));
    });
    connect(smoothing_, &QComboBox::activated, this, [this](int index) {
        if (LiveSpectrumModel* m = updates_->model(); m && index >= 0)
            m->setSmoothing(smoothings().at(size_t(index)));
    });

    // 2. Peak hold and its reset.
    auto* peaksRow = new QHBoxLayout;
    peaksRow->setSpacing(8);
    peakHold_ = new PanelCheckBox(QStringLiteral("Peak hold"));
    peakHold_->setFont(systemFont(9));
    defined(peakHold_, "Peak hold");
    connect(peakHold_, &QCheckBox::clicked, this, [this](bool on) {
        if (LiveSpectrumModel* m = updates_->model()) m->setShowPeaks(on);
    });
    reset_ = Kit::textButton(QStringLiteral("Reset peaks"), textColor(), 9);
    reset_->setAccessibleName(reset_->text());
    definition(reset_, QStringLiteral("Reset live peak traces; frozen bands retain their captured display"));
    connect(reset_, &QPushButton::clicked, this, &MultibandSpectrumControls::resetPeaksNow);
    peaksRow->addWidget(peakHold_);
    peaksRow->addWidget(reset_);
    peaksRow->addStretch(1);
    column->addLayout(peaksRow);

    // 3. Bass detail and the resolution.
    auto* bassRow = new QHBoxLayout;
    bassRow->setSpacing(8);
    bass_ = Kit::textButton(QStringLiteral("Bass detail"), textColor(), 9);
    bass_->setAccessibleName(bass_->text());
    defined(bass_, "Bass detail");
    connect(bass_, &QPushButton::clicked, this, &MultibandSpectrumControls::bassDetailNow);
    information_ = stableReadout(QString(), 150, Qt::AlignLeft, monospacedDigitFont(9), muted());
    bassRow->addWidget(bass_);
    bassRow->addWidget(information_);
    bassRow->addStretch(1);
    column->addLayout(bassRow);

    // 4. The note.
    QLabel* note =
        Kit::label(QStringLiteral("Shared with EQ and live spectrum · display only"), systemFont(8), muted());
    note->setWordWrap(true);
    column->addWidget(note);

    connect(updates_, &SpectrumSettingsUpdates::changed, this, &MultibandSpectrumControls::refresh);
    refresh();
}

void MultibandSpectrumControls::resetPeaksNow() {
    if (LiveSpectrumModel* m = updates_->model()) m->setPeaks(m->after());
}

void MultibandSpectrumControls::bassDetailNow() {
    LiveSpectrumModel* m = updates_->model();
    if (!m) return;
    // One press, one settings step, whatever input is current.
    ParameterUndoContext::OneStep step;
    m->setSize(32768);
    m->setSmoothing(0);
    m->setAveraging(0.3);
}

void MultibandSpectrumControls::refresh() {
    LiveSpectrumModel* m = updates_->model();
    if (!m) return;
    const auto at = [](const std::vector<int>& values, int value) {
        const auto found = std::find(values.begin(), values.end(), value);
        return found == values.end() ? -1 : int(found - values.begin());
    };
    size_->setCurrentIndex(at(sizes(), m->size()));
    smoothing_->setCurrentIndex(at(smoothings(), m->smoothing()));
    peakHold_->setChecked(m->showPeaks());
    information_->setText(MultibandGeometry::informationLine(m->rate(), m->size()));
}

} // namespace tq

#include "moc_MultibandAnalyserControls.cpp"
