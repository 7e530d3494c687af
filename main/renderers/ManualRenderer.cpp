#include "main/renderers/ManualRenderer.hpp"

#include "live/TonquillLive.h"
#include "main/analysis/DetailedAnalysis.hpp"
#include "main/analysis/views/DetailedAnalysisView.hpp"
#include "main/analysis/views/SpatialPanel.hpp"
#include "main/app/ApplicationLook.hpp"
#include "main/app/BrindlewickAboutView.hpp"
#include "main/app/BrindlewickStartupController.hpp"
#include "main/app/views/RootView.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/AnalyserPixels.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/bench/ComparisonBench.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/devices/views/AudioDevicesView.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/export/views/AudioExportView.hpp"
#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/views/LoopBuilderPanel.hpp"
#include "main/loudness/views/NormalisationPanel.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/WaveDocument.hpp"
#include "main/metadata/views/MetadataView.hpp"
#include "main/multiband/views/MultibandControls.hpp"
#include "main/musical/views/MusicalToolsPanel.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/rackwindows/views/EffectGraphicHeader.hpp"
#include "main/effectpane/views/DetachedEQControls.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/restoration/FinishPresetLibrary.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "main/restoration/views/LaboratoryView.hpp"
#include "main/restoration/views/RepairMasterPanel.hpp"
#include "main/renderers/ParameterReference.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/AnalyserImage.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveIndexStore.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/WaveEditingStrip.hpp"
#include "main/workspace/views/WorkspaceSettingsView.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#ifndef BRINDLEWICK_VERSION
#define BRINDLEWICK_VERSION ""
#endif

namespace tq {

namespace {

QString q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Writes the file whole: a failed write leaves the older file (or none) in place.
void writeWhole(const std::filesystem::path& path, const QByteArray& bytes) {
    QSaveFile file(q(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw pluginError("Could not write “" + path.string() + "”: " + file.errorString().toStdString());
}

// Runs the event loop for `seconds`, so views lay out, load and draw.
void settle(double seconds) {
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(std::lround(seconds * 1000));
    while (clock.elapsed() < total) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, total - clock.elapsed())));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (clock.elapsed() < total) QThread::msleep(5);
    }
}

const ManualPicture& picture(const std::string& name) {
    for (const ManualPicture& candidate : manualPictures())
        if (candidate.name == name) return candidate;
    throw pluginError("No manual picture named " + name);
}

// A bench executor that keeps the build's hand-offs until drained, all on this thread.
class InlineBenchExecutor final : public BenchExecutor {
  public:
    void background(std::function<void()> work) override { queue_.push_back(std::move(work)); }
    void toMain(std::function<void()> call) override { queue_.push_back(std::move(call)); }
    void drain() {
        while (!queue_.empty()) {
            auto call = std::move(queue_.front());
            queue_.pop_front();
            call();
        }
    }

  private:
    std::deque<std::function<void()>> queue_;
};

// The panel an effect kind's picture shows.
enum class EffectPanel { Character, Equaliser, Dynamics, Multiband };

EffectPanel effectPanel(EffectKind kind) {
    if (kind == EffectKind::gate || kind == EffectKind::compressor || kind == EffectKind::limiter)
        return EffectPanel::Dynamics;
    if (kind == EffectKind::parametric) return EffectPanel::Equaliser;
    if (kind == EffectKind::multiband) return EffectPanel::Multiband;
    return EffectPanel::Character;
}

class ManualRun {
  public:
    explicit ManualRun(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void run();

  private:
    // Hosts `view` in an offscreen top-level window of the picture's size, lets it settle, grabs it
    // and writes "<name>.png". Takes ownership of the view. `shown`, when given, runs once the view
    // has been shown and settled, before the grab.
    void shot(const std::string& name, QWidget* view, const std::function<void()>& shown = {});
    void measuredSnapshot(LiveSpectrumModel& model);
    void setUp();
    void workspace();
    void effects();
    void exportPanel();
    void metadata();
    void normalisation();
    void restoration();
    void analysis();
    void laboratory();
    void direct();
    void about();
    void startup();
    void waveControls();
    void spatial();
    void timing();
    void loop();
    void devices();
    void workspaceSettings();
    void comparison();

    std::filesystem::path folder_;
    AudioClip clip_ = AudioClip::demo();
    // Private copies of the stored workspace: what the pictures change stays in this run.
    std::unique_ptr<WorkspaceTools> tools_;
    std::unique_ptr<WorkspacePreferences> preferences_;
    std::unique_ptr<Studio> studio_;
    std::unique_ptr<MetadataModel> metadata_;
    std::shared_ptr<LoopBuilderState> loop_;
    std::unique_ptr<ComparisonBench> bench_;
    std::vector<nlohmann::json> reference_;
};

void ManualRun::shot(const std::string& name, QWidget* view, const std::function<void()>& shown) {
    const ManualPicture& size = picture(name);
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->setObjectName(QStringLiteral("manualPicture"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(size.padding, size.padding, size.padding, size.padding);
    layout->setSpacing(0);
    layout->addWidget(view);
    if (size.panelBackground) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, panel());
        window->setPalette(palette);
        window->setAutoFillBackground(true);
    }
    window->setFixedSize(size.width, size.height);
    window->show();
    layout->activate();
    settle(name == "workspace" ? 3.0 : 0.3);
    if (shown) {
        shown();
        settle(0.3);
    }
    layout->activate();
    const QImage image = window->grab().toImage();
    if (image.isNull() || image.width() <= 0) throw pluginError("Manual image rendering failed");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) throw pluginError("Manual PNG encoding failed");
    writeWhole(folder_ / (name + ".png"), png);
    window->close();
}

void ManualRun::measuredSnapshot(LiveSpectrumModel& model) {
    model.begin(clip_.rate, QStringLiteral("Demonstration snapshot"));
    TqSpectrumRing* ring = tq_spectrum_create();
    const float* left = clip_.channel(0).data() + 44100;
    const float* right = clip_.channel(1).data() + 44100;
    tq_spectrum_push(ring, left, right, left, right, 8200);
    model.consume(ring);
    model.setRunning(false);
    model.setFrozen(true);
    tq_spectrum_free(ring);
}

void ManualRun::setUp() {
    tools_ = std::make_unique<WorkspaceTools>(nullptr);
    tools_->setTab(WorkspaceTools::shared().tab());
    tools_->setTheme(WorkspaceTools::shared().theme());
    tools_->setBindings(WorkspaceTools::shared().bindings());
    preferences_ = std::make_unique<WorkspacePreferences>(nullptr, tools_.get());
    preferences_->setValue(WorkspacePreferences::shared().value());
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        installApplicationLook(*application, tools_.get());

    studio_ = std::make_unique<Studio>();
    Studio& studio = *studio_;
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>(nullptr));

    Session demo;
    demo.name = QString::fromLatin1(manualAudioName);
    demo.original = clip_;
    demo.clip = clip_;
    studio.setSessions({demo});
    studio.choose(0, true);
    studio.setStatus(QStringLiteral("Demonstration audio · illustrative settings"));
    studio.setRackName(QStringLiteral("Demonstration rack"));

    // Built here, so the waveform draws at once rather than after a background build.
    PeakIndexes indexes;
    for (const Channel& channel : clip_.channels)
        indexes.push_back(std::make_shared<const WavePeakIndex>(std::span<const float>(*channel)));
    WaveIndexStore::shared().prime(clip_.channels, indexes);

    RackEffect compressor(EffectKind::compressor, {{"threshold", -24}, {"knee", 8}});
    studio.setRack({compressor});
    studio.invalidatePreview();
    studio.rackChanged();
    studio.setExpandedEffect(compressor.id);
    studio.setInspectorTab(QStringLiteral("Effects"));
    studio.setAnalysisID(Uuid::random());
    if (std::optional<QImage> image = spectrumImage(spectrum(clip_))) studio.setSpectralImage(*image);
    studio.setAnalysing(false);
    measuredSnapshot(studio.liveSpectrum());
    studio.setReport(AudioReport::measureCancellable(clip_, [] { return false; }));
    studio.setReportRevision(studio.revision());
    studio.setReportFile(studio.active().id);
    studio.setReportRange(std::nullopt);
    studio.setReportChannel(std::nullopt);
    studio.setReportLabel(QStringLiteral("Demonstration audio · whole file"));
}

void ManualRun::workspace() {
    shot("workspace", new RootView(*studio_, preferences_.get(), tools_.get()));
}

void ManualRun::effects() {
    const std::vector<EffectKind> kinds = ParameterReference::drawnKinds();
    Studio& studio = *studio_;
    for (std::size_t position = 0; position < kinds.size(); ++position) {
        const EffectKind kind = kinds[position];
        const std::string image = ParameterReference::imageName(position);
        const std::string name = image.substr(0, image.size() - 4);
        ParameterValues values;
        if (kind == EffectKind::compressor) values = {{"threshold", -24}, {"knee", 8}, {"ratio", 4}};
        const RackEffect effect(kind, values);
        studio.setRack({effect});
        studio.invalidatePreview();
        studio.rackChanged();
        studio.rackViewUpdates().refresh();
        switch (effectPanel(kind)) {
        case EffectPanel::Multiband:
            shot(name, new MultibandControls(studio, effect.id, true));
            break;
        case EffectPanel::Equaliser: {
            // The effect's header above the equaliser's own editor, centred.
            auto* stack = new QWidget;
            auto* column = new QVBoxLayout(stack);
            column->setContentsMargins(0, 0, 0, 0);
            column->addStretch(1);
            column->addWidget(new EffectGraphicHeader(studio, effect.id, true), 0, Qt::AlignHCenter);
            column->addWidget(new DetachedEQControls(studio, effect.id, studio.rackViewUpdates()));
            column->addStretch(1);
            shot(name, stack);
            break;
        }
        case EffectPanel::Dynamics:
            shot(name, new DynamicsControls(studio, effect.id, true));
            break;
        case EffectPanel::Character:
            shot(name, new CharacterEffectControls(studio, effect.id, false));
            break;
        }
        reference_.push_back(ParameterReference::entry(kind, image));
    }
}

void ManualRun::exportPanel() {
    studio_->exportModel().prepare(false);
    shot("export", new AudioExportView(*studio_));
}

void ManualRun::metadata() {
    const std::filesystem::path path = folder_ / manualAudioName;
    const std::vector<std::uint8_t> wav = clip_.wav(true, std::nullopt);
    const WaveDocument document = WaveDocument::read(wav);
    const MetadataValues tags{{"INAM", "Studio texture"},
                              {"IART", "Lorvane Sounds"},
                              {"IPRD", "Brindlewick manual examples"},
                              {"ICMT", "Synthetic demonstration recording"},
                              {"ISFT", manualSoftwareTag(BRINDLEWICK_VERSION)}};
    const std::vector<std::uint8_t> tagged = document.edited(tags);
    writeWhole(path, QByteArray(reinterpret_cast<const char*>(tagged.data()), qsizetype(tagged.size())));
    const MetadataQueueItem read = MetadataModel::readQueueItem(path.string());

    metadata_ = std::make_unique<MetadataModel>();
    MetadataQueueItem file;
    file.id = Uuid::random().text();
    file.path = path.string();
    file.values = read.values;
    file.detail = "44100 Hz · 2 channels · 32-bit float";
    metadata_->setFiles({file});
    metadata_->inspect(file);
    metadata_->setEnabled({"INAM", "IART", "IPRD"});
    metadata_->setTemplateName(QStringLiteral("Demonstration tags"));
    // A loaded machine draws the same picture: the inspection ends before the shot.
    QElapsedTimer clock;
    clock.start();
    while (metadata_->busy() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    shot("metadata", new MetadataView(*metadata_));
}

void ManualRun::normalisation() {
    Studio& studio = *studio_;
    studio.setReportRevision(studio.revision());
    studio.setReportFile(studio.active().id);
    studio.setReportRange(studio.selection());
    studio.setReportChannel(studio.selectedChannel());
    shot("normalisation", new NormalisationPanel(studio));
}

// The repair panel over the detailed report (which the analysis and the laboratory show too) and
// the repair spectrum's snapshot.
void ManualRun::restoration() {
    studio_->setDetailedReport(DetailedAnalysis::measure(clip_, "Demonstration audio", 0));
    // The panel's first show starts a fresh preview, which clears the repair spectrum: the snapshot
    // is taken once it is up, so the picture shows the measured, frozen spectrum.
    shot("restoration",
         new RepairMasterPanel(*studio_, studio_->repairSettings(), new RepairPreview,
                               FinishPresetLibrary::shared()),
         [this] { measuredSnapshot(studio_->repairSpectrum()); });
}

void ManualRun::direct() {
    shot("direct", new DirectEffectsDock(*preferences_, *studio_, DirectEffectsModel::shared()));
}

// The laboratory over a noise print of a quiet two-tone noise and a current report.
void ManualRun::laboratory() {
    Samples noise(22050);
    for (std::size_t j = 0; j < noise.size(); ++j)
        noise[j] = float(0.003 * std::sin(1.754 * double(j)) + 0.002 * std::sin(0.743 * double(j)));
    studio_->setNoiseProfile(noisePrint(AudioClip::fromSamples({std::move(noise)}, clip_.rate)));
    studio_->setReportRevision(studio_->revision());
    studio_->setReportFile(studio_->active().id);
    shot("laboratory", new LaboratoryView(*studio_));
}

void ManualRun::analysis() {
    shot("analysis", new DetailedAnalysisView(*studio_));
}

void ManualRun::about() {
    shot("about", new BrindlewickAboutView([] {}));
}

void ManualRun::startup() {
    shot("startup", new BrindlewickStartupView());
}

void ManualRun::waveControls() {
    shot("wave-controls", new WaveEditingStrip(*studio_, true));
}

void ManualRun::spatial() {
    shot("spatial", new SpatialPanel(*studio_));
}

void ManualRun::timing() {
    shot("timing", new MusicalToolsPanel(*studio_, studio_->musicTools()));
}

void ManualRun::loop() {
    loop_ = std::make_shared<LoopBuilderState>(clip_, QStringLiteral("Demonstration audio"), std::nullopt);
    shot("loop", new LoopBuilderPanel(*studio_, loop_));
}

void ManualRun::devices() {
    shot("devices", new AudioDevicesView(*studio_, studio_->recorder(), AudioHardware::shared()));
}

void ManualRun::workspaceSettings() {
    shot("workspace-settings", new WorkspaceSettingsView(preferences_.get(), tools_.get()));
}

void ManualRun::comparison() {
    Studio& studio = *studio_;
    bench_ = std::make_unique<ComparisonBench>(&studio);
    auto executor = std::make_shared<InlineBenchExecutor>();
    bench_->setExecutor(executor);
    // Nothing is heard: the audition never reaches a device.
    bench_->resolveDevice = [] {};
    bench_->openStream = [](LoopingPlayer&) { return std::unique_ptr<OutputStream>(); };

    BenchSnapshot gentle;
    gentle.name = QStringLiteral("Gentle dynamics");
    gentle.effects = {RackEffect(EffectKind::compressor)};
    BenchSnapshot warm;
    warm.name = QStringLiteral("Warm tone");
    warm.effects = {RackEffect(EffectKind::eq, {{"low", 2}, {"high", -2}})};
    studio.setBench({gentle, warm});
    // The first ten seconds, dry and through each snapshot, at matched level.
    studio.setSelection(std::nullopt);
    studio.setPlayhead(0);
    bench_->setSeconds(10);
    bench_->build();
    executor->drain();
    if (bench_->renders().size() != 3) throw pluginError(bench_->message().toStdString());
    shot("comparison", new ComparisonBenchView(studio, *bench_));
}

void ManualRun::run() {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error || !std::filesystem::is_directory(folder_))
        throw pluginError("Could not create the folder “" + folder_.string() + "”: " +
                          (error ? error.message() : std::string("a file is in the way")));
    setUp();
    // The steps in picture order.
    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"workspace", [this] { workspace(); }},
        {"effects", [this] { effects(); }},
        {"export", [this] { exportPanel(); }},
        {"metadata", [this] { metadata(); }},
        {"normalisation", [this] { normalisation(); }},
        {"restoration", [this] { restoration(); }},
        {"analysis", [this] { analysis(); }},
        {"about", [this] { about(); }},
        {"startup", [this] { startup(); }},
        {"wave-controls", [this] { waveControls(); }},
        {"direct", [this] { direct(); }},
        {"spatial", [this] { spatial(); }},
        {"timing", [this] { timing(); }},
        {"loop", [this] { loop(); }},
        {"devices", [this] { devices(); }},
        {"workspace-settings", [this] { workspaceSettings(); }},
        {"comparison", [this] { comparison(); }},
        {"laboratory", [this] { laboratory(); }},
    };
    for (const auto& [name, step] : steps)
        step();
    ParameterReference::write(reference_, folder_);
    std::printf("Manual interface renders and parameter reference saved to %s\n", folder_.string().c_str());
    std::fflush(stdout);
}

} // namespace

const std::vector<ManualPicture>& manualPictures() {
    static const std::vector<ManualPicture> pictures = [] {
        std::vector<ManualPicture> list{{"workspace", 1420, 980, 0, false}};
        const std::vector<EffectKind> kinds = ParameterReference::drawnKinds();
        for (std::size_t position = 0; position < kinds.size(); ++position) {
            const std::string image = ParameterReference::imageName(position);
            ManualPicture effect{image.substr(0, image.size() - 4), 860, 550, 20, true};
            const EffectPanel kind = effectPanel(kinds[position]);
            if (kind == EffectPanel::Equaliser) effect.height = 950;
            if (kind == EffectPanel::Dynamics) effect.height = 960;
            if (kind == EffectPanel::Multiband) effect.width = 1200, effect.height = 1050;
            list.push_back(effect);
        }
        const std::vector<ManualPicture> rest{
            {"export", 800, 750, 20, true},
            {"metadata", 1080, 850, 20, true},
            {"normalisation", 800, 700, 20, true},
            {"restoration", 800, 850, 0, false},
            {"analysis", 1080, 1000, 20, true},
            {"about", 610, 590, 0, false},
            {"startup", 680, 340, 0, false},
            {"wave-controls", 1200, 70, 10, true},
            {"direct", 1300, 720, 12, true},
            {"spatial", 820, 850, 0, false},
            {"timing", 1000, 900, 15, true},
            {"loop", 1000, 1100, 0, false},
            {"devices", 900, 700, 0, false},
            {"workspace-settings", 800, 850, 0, false},
            {"comparison", 1000, 760, 0, false},
            {"laboratory", 1000, 1000, 15, true},
        };
        list.insert(list.end(), rest.begin(), rest.end());
        return list;
    }();
    return pictures;
}

std::string manualSoftwareTag(const std::string& version) {
    return "Lorvane Brindlewick " + (version.empty() ? std::string("development") : version);
}

void renderManualAssets(const std::filesystem::path& folder) {
    ManualRun(std::filesystem::absolute(folder)).run();
}

} // namespace tq
