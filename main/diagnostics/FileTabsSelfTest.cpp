// The fourteenth member of "--self-test": the recent-items list (limits per kind, promotion,
// persistence, clearing) on a private settings file; the empty editor of a fresh Studio, per-tab
// view state and closing tabs; the computer browser's inspection and preview, which never open a
// document; a hover text for every effect parameter and metadata field; and an empty rack after an
// import and a new document.
//
// Every checkFileTabs throws a "Browser tests" error with the checkFileTabs's message. The user's own settings and
// recent list are never touched: stage 1 works on a settings file in a folder of its own, and the
// Studio records into an in-memory list. Both scratch folders are made exclusively (mode 0700, a
// name that exists is never reused) and removed on every way out, the tabs folder first.
#include "main/diagnostics/DiagnosticModes.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/documents/ComputerBrowserModel.hpp"
#include "main/documents/RecentItems.hpp"
#include "main/metadata/WaveDocument.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/DefinitionText.hpp"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

namespace tq {

namespace {

// The mode's own error: domain "Browser tests", code 1, the checkFileTabs's message.
class BrowserTestsError : public PluginError {
  public:
    using PluginError::PluginError;
    const char* domain() const noexcept override { return "Browser tests"; }
};

void checkFileTabs(bool condition, const std::string& message) {
    if (!condition) throw BrowserTestsError(message);
}

// A new folder in the temporary directory, made exclusively with mode 0700; the file system's
// error is thrown as it is.
std::filesystem::path makeScratchFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QDir::tempPath().toStdString()) / name;
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw pluginError("Could not create " + folder.string() + ": " + std::strerror(errno));
    return folder;
}

void removeFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Turns the main loop in 0.01 s slices while `pending` holds, for at most `limit`.
void waitWhile(const std::function<bool()>& pending, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pending() && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Turns the main loop once for `span`.
void runFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

std::vector<QString> paths(const RecentItems& store) {
    std::vector<QString> out;
    for (const RecentEntry& entry : store.items())
        out.push_back(entry.path);
    return out;
}

void recentItems(QSettings& suite) {
    RecentItems first(&suite);
    for (int i = 0; i < 25; ++i)
        first.record(QStringLiteral("/tmp/recent-%1.wav").arg(i), false);
    first.record(QStringLiteral("/tmp/recent-project.marrow"), true);
    first.record(QStringLiteral("/tmp/recent-10.wav"), false);
    checkFileTabs(first.items().size() == 21 && QFileInfo(first.items().front().path).fileName() == "recent-10.wav",
          "Recent limits and duplicate promotion");

    RecentItems second(&suite);
    int projects = 0;
    for (const RecentEntry& entry : second.items())
        projects += entry.project ? 1 : 0;
    checkFileTabs(paths(second) == paths(first) && projects == 1, "Recent files/projects persist separately");

    second.setItems({});
    second.save();
    RecentItems third(&suite);
    checkFileTabs(third.items().empty(), "Clear recent history persists");
}

Session syntheticDocument(const char* name) {
    Session document;
    document.name = QString::fromUtf8(name);
    document.original = AudioClip::fromSamples({Samples(1000, 0.0f)}, 1000);
    document.clip = document.original;
    return document;
}

void emptyEditorAndTabs(Studio& studio) {
    const AudioClip& shown = studio.clip();
    checkFileTabs(studio.sessions().empty() && !studio.hasFile() && !studio.canEdit() &&
              (shown.channels.empty() || shown.channel(0).empty()),
          "Startup must have no loaded audio");
    checkFileTabs(studio.rack().empty() && studio.rackName() == "Empty rack", "Startup rack is empty");

    studio.togglePlay();
    studio.undo();
    studio.redo();
    studio.copyToNew();
    studio.addMarker();
    checkFileTabs(studio.sessions().empty() && !studio.playing(), "Empty editor commands are safe");

    const Session a = syntheticDocument("A");
    const Session b = syntheticDocument("B");
    studio.setSessions({a, b});
    studio.choose(0, true);
    studio.setSelection(TimeRange{0.1, 0.4});
    studio.setViewport({0.1, 0.5});
    studio.setPlayhead(0.2);
    studio.setVerticalZoom(4);
    studio.choose(1, true);
    checkFileTabs(!studio.selection() && studio.viewport().lower == 0 && studio.viewport().upper == 1,
          "New tab starts with its own view");

    studio.choose(0, true);
    const auto& selection = studio.selection();
    checkFileTabs(selection && selection->lower == 0.1 && selection->upper == 0.4 && studio.viewport().lower == 0.1 &&
              studio.viewport().upper == 0.5 && studio.playbackPosition().time() == 0.2 &&
              studio.verticalZoom() == 4,
          "Tab view restored");

    studio.closeTab(b.id, false);
    checkFileTabs(studio.sessions().size() == 1 && studio.active().name == "A", "Close inactive tab");
    studio.closeTab(studio.active().id, false);
    checkFileTabs(!studio.hasFile() && studio.sessions().empty(), "Last tab returns to empty editor");
}

// Every metadata field a batch can set, by its title.
std::vector<std::string> metadataTitles() {
    std::vector<std::string> titles;
    for (const MetadataField& field : MetadataField::info())
        titles.push_back(field.title);
    for (const MetadataField& field : MetadataField::broadcast())
        titles.push_back(field.title);
    titles.push_back("Time reference (samples)");
    titles.push_back("Coding history");
    return titles;
}

void browserDefinitionsAndImport(Studio& studio) {
    const std::filesystem::path folder = makeScratchFolder("tabs-" + Uuid::random().text());
    HardCheckCleanUp removeScratch([folder] { removeFolder(folder); });

    const AudioClip audio = AudioClip::fromSamples({Samples(2400, 0.1f)}, 48000);
    const std::filesystem::path one = folder / "One.wav";
    const std::filesystem::path two = folder / "Two.wav";
    audio.writeWav(one, false, std::nullopt, AudioClip::WavWrite::inPlace);
    audio.writeWav(two, false, std::nullopt, AudioClip::WavWrite::inPlace);
    const QUrl oneURL = QUrl::fromLocalFile(QString::fromStdString(one.string()));
    const QUrl twoURL = QUrl::fromLocalFile(QString::fromStdString(two.string()));

    const BrowserAudioDetails details = BrowserAudioDetails::read(one);
    checkFileTabs(details.rate == 48000 && details.channels == 1 && details.depth.contains("16-bit") &&
              std::fabs(details.duration - 0.05) <= 0.0001,
          "Browser reports actual source format");
    bool covered = details.peaks.size() == 512;
    for (float peak : details.peaks)
        covered = covered && std::fabs(peak - 0.1f) <= 0.001f;
    checkFileTabs(covered, "Browser waveform covers the complete file");

    for (EffectKind kind : EffectKind::allCases())
        for (const EffectParameter& parameter : kind.parameters())
            checkFileTabs(!DefinitionText::lookup(parameter.title).empty(),
                  "Missing parameter definition: " + parameter.title);
    for (const std::string& title : metadataTitles())
        checkFileTabs(!DefinitionText::lookup(title).empty(), "Missing metadata definition");

    ComputerBrowserModel browser;
    browser.go(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    browser.setSelection({oneURL});
    browser.inspectSelection();
    waitWhile([&] { return browser.inspecting(); }, std::chrono::seconds(5));
    checkFileTabs(browser.details() && browser.details()->channels == 1 && !studio.hasFile(),
          "Inspection does not open an editor tab: " + browser.inspectionMessage().toStdString() +
              ", loading=" + (browser.inspecting() ? "true" : "false"));

    browser.setSelection({twoURL});
    browser.inspectSelection();
    browser.setSelection({});
    browser.inspectSelection();
    runFor(std::chrono::milliseconds(100));
    checkFileTabs(!browser.details() && !browser.inspecting(), "Stale inspection cannot replace cleared selection");

    browser.setPreviewVolume(0);
    browser.preview(oneURL, 0.02);
    waitWhile([&] { return browser.previewLoading(); }, std::chrono::seconds(5));
    checkFileTabs(browser.previewDuration() > 0 && !studio.hasFile(),
          "Browser preview decodes without opening an editor tab");
    browser.seekPreview(0.02);
    checkFileTabs(std::fabs(browser.previewPosition() - 0.02) <= 0.01, "Browser preview seeking");

    browser.stopPreview();
    browser.preview(twoURL);
    browser.stopPreview();
    runFor(std::chrono::milliseconds(150));
    checkFileTabs(!browser.previewPlaying() && !browser.previewLoading() && browser.previewDuration() == 0,
          "Canceled preview cannot restart playback");

    studio.preset(QStringLiteral("Clean voice"));
    studio.load({oneURL, twoURL});
    waitWhile([&] { return studio.busy(); }, std::chrono::seconds(10));
    const auto& documents = studio.sessions();
    checkFileTabs(!studio.busy() && documents.size() == 2 && documents[0].name == "One.wav" &&
              documents[1].name == "Two.wav" && studio.hasFile(),
          "Multi-file import creates two real documents without a demo");
    checkFileTabs(studio.rack().empty() && studio.rackName() == "Empty rack", "Import clears rack");

    studio.preset(QStringLiteral("Warm room"));
    studio.copyToNew();
    checkFileTabs(studio.rack().empty(), "New document clears rack");
}

} // namespace

void fileTabsSelfTest() {
    const std::string suiteName = "Tonquill.RecentTests." + Uuid::random().text();
    const std::filesystem::path suiteFolder = makeScratchFolder(suiteName);
    HardCheckCleanUp removeSuite([suiteFolder] { removeFolder(suiteFolder); });
    {
        QSettings suite(QString::fromStdString((suiteFolder / (suiteName + ".ini")).string()),
                        QSettings::IniFormat);
        recentItems(suite);
    }
    printLine("PASS: recent files/projects limits, deduplication, ordering, persistence and clearing.");

    Studio studio;
    studio.setRecents(std::make_shared<RecentItems>(nullptr));
    if (QTimer* timer = studio.timer()) timer->stop();
    emptyEditorAndTabs(studio);
    browserDefinitionsAndImport(studio);
    printLine("PASS: empty rack on startup, import and new document; empty startup, safe empty commands, tab "
              "switching/view restoration and tab closing.");
}

} // namespace tq
