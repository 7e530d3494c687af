#include "main/spectrum/views/AnalyserOptions.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/SegmentedPicker.hpp"
#include "main/workspace/views/StableReadout.hpp"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace Kit = SpectrumViewKit;

// --- Button ------------------------------------------------------------------------------------

SpectrumOptions::SpectrumOptions(LiveSpectrumModel* model, QWidget* parent)
    : QPushButton(QStringLiteral("FFT options…"), parent), model_(model) {
    setAccessibleName(text());
    Kit::setTextButtonColour(this, textColor(), 9);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    definition(this, QStringLiteral("Open FFT settings; all options remain visible while audio plays"));
    connect(this, &QPushButton::clicked, this, [this] {
        if (model_) open(*model_);
    });
}

LiveSpectrumModel* SpectrumOptions::model() const {
    return model_;
}

QWidget* SpectrumOptions::open(LiveSpectrumModel& model) {
    auto* panel = new SpectrumSettingsPanel(new SpectrumSettingsUpdates(&model));
    return ToolWindows::shared().showUtility(QString::fromLatin1(toolTitle), panel, panelWidth, panelHeight);
}

// --- Settings ----------------------------------------------------------------------------------

namespace {

template <class T> int indexOf(const std::vector<T>& values, T value) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return int(i);
    return -1;
}

const std::vector<int> sizes = {512, 1024, 2048, 4096, 8192, 16384, 32768};
const std::vector<double> averagings = {0, 0.1, 0.3, 1, 3};
const std::vector<int> smoothings = {0, 3, 6, 12, 24};
const std::vector<float> floors = {-60, -72, -96, -120, -144};
const std::vector<float> ceilings = {0, 6, 12, 24};

QStringList numbers(const auto& values) {
    QStringList labels;
    for (auto value : values)
        labels << QString::number(qint64(value));
    return labels;
}

} // namespace

const std::vector<SpectrumSetting>& spectrumSettings() {
    using M = LiveSpectrumModel;
    static const std::vector<SpectrumSetting> settings = [] {
        std::vector<SpectrumSetting> made;
        made.push_back({QStringLiteral("FFT size · samples"), QStringLiteral("FFT size"), numbers(sizes),
                        [](const M& m) { return indexOf(sizes, m.size()); },
                        [](M& m, int i) { m.setSize(sizes.at(size_t(i))); }});
        QStringList windows;
        for (SpectrumWindow window : kSpectrumWindows) {
            const std::string_view text = spectrumWindowLabel(window);
            windows << QString::fromLatin1(text.data(), qsizetype(text.size()));
        }
        made.push_back({QStringLiteral("Window"), QStringLiteral("Window"), windows,
                        [](const M& m) {
                            return indexOf(
                                std::vector<SpectrumWindow>(kSpectrumWindows.begin(), kSpectrumWindows.end()),
                                m.windowType());
                        },
                        [](M& m, int i) { m.setWindowType(kSpectrumWindows.at(size_t(i))); }});
        made.push_back({QStringLiteral("Averaging"),
                        QStringLiteral("Averaging"),
                        {QStringLiteral("Instant"), QStringLiteral("100 ms"), QStringLiteral("300 ms"),
                         QStringLiteral("1 s"), QStringLiteral("3 s")},
                        [](const M& m) { return indexOf(averagings, m.averaging()); },
                        [](M& m, int i) { m.setAveraging(averagings.at(size_t(i))); }});
        QStringList smoothingLabels{QStringLiteral("None")};
        for (size_t i = 1; i < smoothings.size(); ++i)
            smoothingLabels << QStringLiteral("1/") + QString::number(smoothings[i]) +
                                   QStringLiteral(" octave");
        made.push_back({QStringLiteral("Frequency smoothing"), QStringLiteral("Frequency smoothing"),
                        smoothingLabels, [](const M& m) { return indexOf(smoothings, m.smoothing()); },
                        [](M& m, int i) { m.setSmoothing(smoothings.at(size_t(i))); }});
        made.push_back({QStringLiteral("Display floor · dBFS"), QStringLiteral("Display floor"),
                        numbers(floors), [](const M& m) { return indexOf(floors, m.floorDB()); },
                        [](M& m, int i) { m.setFloorDB(floors.at(size_t(i))); }});
        made.push_back({QStringLiteral("Display ceiling · dBFS"), QStringLiteral("Display ceiling"),
                        numbers(ceilings), [](const M& m) { return indexOf(ceilings, m.ceilingDB()); },
                        [](M& m, int i) { m.setCeilingDB(ceilings.at(size_t(i))); }});
        return made;
    }();
    return settings;
}

// --- Panel -------------------------------------------------------------------------------------

SpectrumSettingsPanel::SpectrumSettingsPanel(SpectrumSettingsUpdates* updates, std::optional<bool> compact,
                                             QWidget* parent)
    : QWidget(parent), updates_(updates), requested_(compact) {
    updates_->setParent(this);
    setAccessibleName(QString::fromLatin1(SpectrumOptions::toolTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    compact_ = requested_.value_or(false);
    build();
    connect(updates_, &SpectrumSettingsUpdates::changed, this, &SpectrumSettingsPanel::refresh);
}

LiveSpectrumModel* SpectrumSettingsPanel::model() const {
    return updates_->model();
}

void SpectrumSettingsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The dock marks what it hosts as compact; only then is the host known.
    const bool wanted = requested_.value_or(compactTool(this));
    if (wanted != compact_) {
        compact_ = wanted;
        build();
    }
}

void SpectrumSettingsPanel::build() {
    if (body_) body_->deleteLater();
    pickers_.clear();
    const std::vector<SpectrumSetting>& settings = spectrumSettings();
    const double textSize = compact_ ? 10 : 11;

    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette look = content->palette();
    look.setColor(QPalette::Window, panel());
    look.setColor(QPalette::WindowText, textColor());
    content->setPalette(look);
    auto* column = new QVBoxLayout(content);
    const int padding = compact_ ? 6 : 20;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(compact_ ? 6 : 15);

    if (!compact_) {
        column->addWidget(
            Kit::label(QStringLiteral("FFT SETTINGS"), systemFont(12, QFont::DemiBold), textColor(), 1));
        QLabel* note = Kit::label(
            QStringLiteral("Changes apply immediately to this analyser and any plots linked to it."),
            textFont(TextStyle::caption), muted());
        note->setWordWrap(true);
        column->addWidget(note);
    }

    AdaptiveColumnGrid* grid = compact_ ? new AdaptiveColumnGrid(240, 8) : nullptr;
    for (size_t index = 0; index < settings.size(); ++index) {
        const SpectrumSetting& setting = settings[index];
        auto* block = new QWidget;
        auto* stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(5);
        QLabel* heading = Kit::label(setting.heading, systemFont(textSize), textColor());
        defined(heading, setting.heading.toStdString());
        stack->addWidget(heading);
        QWidget* picker = nullptr;
        if (!compact_) {
            auto* segments = new SegmentedPicker(setting.label, setting.choices);
            segments->setFont(systemFont(textSize));
            connect(segments, &SegmentedPicker::chosen, this, [this, index](int choice) {
                if (LiveSpectrumModel* m = model(); m && choice >= 0)
                    spectrumSettings()[index].choose(*m, choice);
            });
            picker = segments;
        } else {
            auto* menuButton = Kit::textButton(QString(), textColor(), textSize);
            menuButton->setAccessibleName(setting.label);
            menuButton->setProperty("symbol", QStringLiteral("chevron.down"));
            connect(menuButton, &QPushButton::clicked, this, [this, index, menuButton] {
                QMenu menu(menuButton);
                const SpectrumSetting& s = spectrumSettings()[index];
                LiveSpectrumModel* m = model();
                const int current = m ? s.current(*m) : -1;
                for (int choice = 0; choice < s.choices.size(); ++choice) {
                    QAction* action = menu.addAction(s.choices[choice]);
                    action->setCheckable(true);
                    action->setChecked(choice == current);
                    connect(action, &QAction::triggered, this, [this, index, choice] {
                        if (LiveSpectrumModel* chosenModel = model())
                            spectrumSettings()[index].choose(*chosenModel, choice);
                    });
                }
                menu.exec(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
            });
            picker = menuButton;
        }
        defined(picker, setting.label.toStdString());
        stack->addWidget(picker, 0, Qt::AlignLeft);
        pickers_.push_back(picker);
        if (grid)
            grid->addWidget(block);
        else
            column->addWidget(block);
    }
    if (grid) column->addLayout(grid);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, lineColor());
    divider->setPalette(line);
    column->addWidget(divider);

    resolution_ = stableReadout(QString(), compact_ ? 240 : 260, Qt::AlignLeft, monospacedDigitFont(textSize),
                                textColor());
    column->addWidget(resolution_);
    QLabel* closing =
        Kit::label(compact_ ? QStringLiteral("Larger FFT sizes respond more slowly. Display settings "
                                             "only; audio is unchanged.")
                            : QStringLiteral("Larger FFT sizes give finer frequency detail but respond "
                                             "more slowly. These settings change the display only."),
                   compact_ ? systemFont(textSize) : textFont(TextStyle::caption), muted());
    closing->setWordWrap(true);
    column->addWidget(closing);
    column->addStretch(1);

    if (compact_) {
        body_ = content;
    } else {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setMinimumSize(580, 430);
        scroll->setWidget(content);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QPalette back = scroll->palette();
        back.setColor(QPalette::Window, panel());
        scroll->setPalette(back);
        body_ = scroll;
    }
    layout()->addWidget(body_);
    refresh();
}

void SpectrumSettingsPanel::refresh() {
    ++refreshCount_;
    LiveSpectrumModel* m = model();
    if (!m) return;
    const std::vector<SpectrumSetting>& settings = spectrumSettings();
    for (size_t index = 0; index < pickers_.size(); ++index) {
        const int current = settings[index].current(*m);
        if (auto* segments = qobject_cast<SegmentedPicker*>(pickers_[index])) {
            segments->setCurrent(current);
        } else if (auto* button = qobject_cast<QPushButton*>(pickers_[index])) {
            const QString text = current >= 0 ? settings[index].choices[current] : QString();
            if (button->text() != text) button->setText(text);
        }
    }
    resolution_->setText(SpectrumGeometry::resolutionLine(m->rate(), m->size()));
}

} // namespace tq

#include "moc_AnalyserOptions.cpp"
