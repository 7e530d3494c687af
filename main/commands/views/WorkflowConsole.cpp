#include "main/commands/views/WorkflowConsole.hpp"

#include "main/WaveView/panels/MarkersPanel.hpp"
#include "main/WaveView/panels/PrecisionPanel.hpp"
#include "main/analysis/views/DetailedAnalysisView.hpp"
#include "main/commands/views/CommandButtons.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/SegmentedPicker.hpp"
#include "main/workspace/views/WorkspaceSettingsView.hpp"
#include "main/workspace/views/WorkspaceToolsSettings.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tq {

namespace {

const QStringList waveModes{QStringLiteral("Waveform"), QStringLiteral("Hybrid"), QStringLiteral("Spectral")};

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return toolLabel(text, font, colour, parent);
}

} // namespace

std::vector<WorkflowConsole::Column> WorkflowConsole::columns(const QString& section) {
    if (section == QLatin1String("Edit"))
        return {{QStringLiteral("SELECTION & EDITS"), WorkbenchPalette::files()},
                {QStringLiteral("INTERACTIVE FADES"), WorkbenchPalette::edit()},
                {QStringLiteral("VIEW & HISTORY"), WorkbenchPalette::analysis()}};
    if (section == QLatin1String("Repair"))
        return {{QStringLiteral("RESTORE"), WorkbenchPalette::edit()},
                {QStringLiteral("INSPECT"), WorkbenchPalette::analysis()}};
    if (section == QLatin1String("Timing"))
        return {{QStringLiteral("TEMPO & LOOPS"), WorkbenchPalette::edit()},
                {QStringLiteral("NAVIGATE"), WorkbenchPalette::files()}};
    return {{QStringLiteral("FILES & DELIVERY"), WorkbenchPalette::files()},
            {QStringLiteral("CAPTURE & WORKSPACE"), WorkbenchPalette::edit()}};
}

QColor WorkflowConsole::buttonColor(const QString& title) {
    if (title.startsWith(QLatin1String("Undo"))) return QColor::fromRgbF(1.0f, 0.73f, 0.30f);
    if (title.startsWith(QLatin1String("Redo"))) return QColor::fromRgbF(0.38f, 0.73f, 1.0f);
    if (title.startsWith(QLatin1String("Apply"))) return QColor::fromRgbF(0.30f, 0.82f, 0.47f);
    return WorkbenchPalette::edit();
}

WorkflowConsole::WorkflowConsole(Studio& studio, const QString& section, QWidget* parent)
    : QWidget(parent), studio_(studio), section_(section) {
    setAccessibleName(section + QStringLiteral(" console"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAccessibleName(section + QStringLiteral(" tools"));
    outer->addWidget(workbenchPanel(scroll_, WorkbenchPalette::edit(), this));

    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(inset, inset, inset, inset);
    line->setSpacing(columnGap);
    line->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    const std::vector<Column> chosen = columns(section);
    Studio& s = studio_;
    const auto dockSwitch = [](const QString& tab) {
        return [tab] { WorkspaceTools::shared().setTab(tab); };
    };
    const auto selectionEdge = [&s](bool end) {
        return [&s, end] {
            const TimeRange range = s.range();
            s.seek(end ? range.upper : range.lower, false);
        };
    };
    if (section == QLatin1String("Edit")) {
        line->addWidget(column(chosen[0], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(action(p, "Precision selection", "scope", [this, &s] {
                present(
                    QStringLiteral("Precision editing"), [&s] { return new PrecisionPanel(s); }, 610, 480);
            }));
            c->addWidget(action(p, "Copy to new file", "doc.badge.plus", [&s] { s.copyToNew(); }));
            c->addWidget(action(p, "Crop selection", "crop", [&s] { s.trim(); }));
            c->addWidget(action(p, "Split section", "rectangle.split.2x1", [&s] { s.splitSection(); }));
            c->addWidget(action(p, "Markers & notes", "flag", [this, &s] {
                present(
                    QStringLiteral("Markers & Notes"), [&s] { return new MarkersPanel(s); }, 720, 620);
            }));
        }));
        line->addWidget(column(chosen[1], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(action(p, "Draw fade-in", "arrow.up.right", [&s] { s.prepareFadeCurve(true); }));
            c->addWidget(action(p, "Draw fade-out", "arrow.down.right", [&s] { s.prepareFadeCurve(false); }));
            showCurve_ = new PanelCheckBox(QStringLiteral("Show curve"), p);
            showCurve_->setFont(systemFont(11));
            connect(showCurve_, &QCheckBox::toggled, this, [&s](bool on) { s.setShowEnvelope(on); });
            c->addWidget(showCurve_);
            smooth_ = new PanelCheckBox(QStringLiteral("Smooth segments"), p);
            smooth_->setFont(systemFont(11));
            connect(smooth_, &QCheckBox::toggled, this, [&s](bool on) { s.setEnvelopeSmooth(on); });
            c->addWidget(smooth_);
            c->addWidget(action(p, "Apply curve", "checkmark.circle", [&s] { s.applyEnvelope(); }));
            auto* note = label(
                QStringLiteral("Drag points with Envelope Pen. Alt-drag between points bends the segment."),
                textFont(TextStyle::caption), muted(), p);
            note->setWordWrap(true);
            c->addWidget(note);
        }));
        line->addWidget(column(chosen[2], [&](QWidget* p, QVBoxLayout* c) {
            auto* pickerRow = new QHBoxLayout;
            pickerRow->setSpacing(8);
            pickerRow->addWidget(label(QStringLiteral("Wave view"), systemFont(11), textColor(), p));
            picker_ = new SegmentedPicker(QStringLiteral("Wave view"), waveModes, p);
            connect(picker_, &SegmentedPicker::chosen, this, [&s](int index) {
                if (index >= 0 && index < waveModes.size()) s.setMode(waveModes[index]);
            });
            pickerRow->addWidget(picker_, 1);
            c->addLayout(pickerRow);
            c->addWidget(action(p, "Fit selection", "viewfinder", [&s] { s.fitSelection(); }));
            c->addWidget(action(p, "Fit whole file", "arrow.left.and.right", [&s] {
                s.setViewport(TimeRange{0, 1});
            }));
            c->addWidget(action(p, "Undo", "arrow.uturn.backward", [&s] { s.undo(); }));
            c->addWidget(action(p, "Redo", "arrow.uturn.forward", [&s] { s.redo(); }));
        }));
    } else if (section == QLatin1String("Repair")) {
        line->addWidget(column(chosen[0], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(action(p, "Repair & mastering", "waveform.path", [&s] { s.showRepairMaster(); }));
            c->addWidget(action(p, "Audio laboratory", "flask", [&s] { s.showLaboratory(); }));
            c->addWidget(
                action(p, "Normalise & gain", "slider.horizontal.3", dockSwitch(QStringLiteral("Loudness"))));
        }));
        line->addWidget(column(chosen[1], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(action(p, "Detailed file analysis", "chart.bar.xaxis", [this, &s] {
                present(
                    QStringLiteral("Wave analysis"), [&s] { return new DetailedAnalysisView(s); }, 960, 820);
            }));
            c->addWidget(action(p, "Spectrum", "waveform.path", dockSwitch(QStringLiteral("Spectrum"))));
            c->addWidget(action(p, "Compare chains", "square.split.2x1", [&s] { s.showComparisonBench(); }));
        }));
    } else if (section == QLatin1String("Timing")) {
        line->addWidget(column(chosen[0], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(
                action(p, "Tempo, pitch & musical grid", "metronome", [&s] { s.showMusicalTools(); }));
            c->addWidget(action(p, "Loop builder", "repeat", [&s] { s.showLoopBuilder(); }));
            c->addWidget(action(p, "Snap selection", "scope", [&s] { s.snapSelection(); }));
        }));
        line->addWidget(column(chosen[1], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(action(p, "Previous marker", "backward.end", [&s] { s.jumpMarker(false); }));
            c->addWidget(action(p, "Next marker", "forward.end", [&s] { s.jumpMarker(true); }));
            c->addWidget(action(p, "Add marker", "flag", [&s] { s.addMarker(); }));
            c->addWidget(action(p, "Selection start", "arrow.left.to.line", selectionEdge(false)));
            c->addWidget(action(p, "Selection end", "arrow.right.to.line", selectionEdge(true)));
        }));
    } else {
        line->addWidget(column(chosen[0], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(action(p, "Open audio", "folder", [&s] { s.open(); }));
            c->addWidget(action(p, "Save session", "square.and.arrow.down", [&s] { s.saveProject(); }));
            c->addWidget(action(p, "Export audio", "square.and.arrow.up", [&s] { s.exportAudio(); }));
            c->addWidget(action(p, "Metadata workspace", "tag", dockSwitch(QStringLiteral("Metadata"))));
        }));
        line->addWidget(column(chosen[1], [&](QWidget* p, QVBoxLayout* c) {
            c->addWidget(action(p, "Record / audio devices", "mic", [&s] { s.showAudioDevices(); }));
            c->addWidget(action(p, "Find any command", "magnifyingglass", [&s] { s.showQuickActions(); }));
            c->addWidget(action(p, "Layout settings", "rectangle.3.group", [this] {
                present(
                    QStringLiteral("Workspace customisation"), [] { return new WorkspaceSettingsView(); },
                    610, 560);
            }));
            c->addWidget(action(p, "Styles & shortcuts", "paintbrush.pointed", [this] {
                present(
                    QStringLiteral("Appearance & shortcuts"), [] { return new WorkspaceToolsSettings(); },
                    590, 650);
            }));
        }));
    }
    scroll_->setWidget(row);
    // The scroll area fills what it holds; the surface shows through instead.
    row->setAutoFillBackground(false);

    if (showCurve_) {
        connect(&studio_, &Studio::showEnvelopeChanged, this, &WorkflowConsole::refresh);
        connect(&studio_, &Studio::envelopeSmoothChanged, this, &WorkflowConsole::refresh);
        connect(&studio_, &Studio::modeChanged, this, &WorkflowConsole::refresh);
    }
    refresh();
}

QWidget* WorkflowConsole::column(const Column& column,
                                 const std::function<void(QWidget*, QVBoxLayout*)>& content) {
    auto* box = new QWidget;
    box->setFixedWidth(columnWidth);
    box->setAccessibleName(column.heading);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(label(column.heading, systemFont(10, QFont::Bold), column.color, box));
    auto* divider = new QWidget(box);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette colours = divider->palette();
    colours.setColor(QPalette::Window, lineColor());
    divider->setPalette(colours);
    stack->addWidget(divider);
    content(box, stack);
    stack->addStretch(1);
    return box;
}

TaskButton* WorkflowConsole::action(QWidget* parent, const QString& title, const QString& symbol,
                                    std::function<void()> run) {
    auto* button = new TaskButton(title, symbol, buttonColor(title), parent);
    button->setObjectName(title);
    definition(button, title);
    connect(button, &QAbstractButton::clicked, this, [run = std::move(run)] { run(); });
    return button;
}

void WorkflowConsole::present(const QString& title, std::function<QWidget*()> view, int width, int height) {
    // The tool is embedded in the selected tab (the console's own), a fresh view for every press.
    EmbeddedToolState::shared().present(title, std::move(view), width, height);
}

void WorkflowConsole::refresh() {
    if (showCurve_ && showCurve_->isChecked() != studio_.showEnvelope())
        showCurve_->setChecked(studio_.showEnvelope());
    if (smooth_ && smooth_->isChecked() != studio_.envelopeSmooth())
        smooth_->setChecked(studio_.envelopeSmooth());
    if (picker_) picker_->setCurrent(int(waveModes.indexOf(studio_.mode())));
}

TaskButton* WorkflowConsole::button(const QString& title) const {
    return findChild<TaskButton*>(title);
}

std::vector<TaskButton*> WorkflowConsole::buttons() const {
    const QList<TaskButton*> found = findChildren<TaskButton*>();
    return {found.begin(), found.end()};
}

} // namespace tq

#include "moc_WorkflowConsole.cpp"
