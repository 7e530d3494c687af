// "--test-project-format": canonical project names, recognition of both extensions, and that one
// project file opens exactly under "brdlwk" and "marrow" and stays unchanged on disk.
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/documents/Project.hpp"
#include "main/documents/ProjectFile.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tq {

namespace {

[[noreturn]] void fail(const QString& what) {
    throw pluginError("Project format: " + what.toStdString());
}

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw pluginError("Could not read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Removes the scratch folder on every way out.
struct ProjectScratchFolder {
    std::filesystem::path path;
    ~ProjectScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

void projectFormatSelfTest() {
    int checks = 0;
    const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("session"), QStringLiteral("session.brdlwk")},
        {QStringLiteral("session.marrow.marrow."), QStringLiteral("session.brdlwk")},
        {QStringLiteral("session.BRDLWK.brdlwk"), QStringLiteral("session.brdlwk")},
        {QStringLiteral("session.MARROW"), QStringLiteral("session.brdlwk")},
        {QStringLiteral("mix.version.2"), QStringLiteral("mix.version.2.brdlwk")},
        {QStringLiteral("..."), QStringLiteral("Lorvane Brindlewick-session.brdlwk")},
        {QStringLiteral("音 session.marrow"), QStringLiteral("音 session.brdlwk")},
    };
    for (const auto& [proposed, canonical] : names) {
        if (ProjectFile::filename(proposed) != canonical) fail(proposed);
        ++checks;
        if (ProjectFile::filename(canonical) != canonical) fail(QStringLiteral("idempotent ") + proposed);
        ++checks;
    }
    for (const char* path : {"session.brdlwk", "legacy.marrow", "legacy.marrow.marrow.", "UPPER.BRDLWK"}) {
        if (!ProjectFile::isProject(QUrl::fromLocalFile(QString::fromUtf8(path))))
            fail(QStringLiteral("recognise ") + QString::fromUtf8(path));
        ++checks;
    }
    if (ProjectFile::isProject(QUrl::fromLocalFile(QStringLiteral("audio.wav"))))
        fail(QStringLiteral("audio remains audio"));
    ++checks;

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brindlewick-project-format-" + Uuid::random().text());
    std::filesystem::create_directories(folder);
    ProjectScratchFolder scratch{folder};

    const std::vector<float> samples = {0, 0.1f, -0.2f, 0.3f, 0};
    Project project;
    project.name = QStringLiteral("Format test");
    project.rate = 44100;
    project.original = {std::make_shared<const Samples>(samples)};
    project.edited = project.original;
    const std::vector<std::uint8_t> encoded = project.encoded();
    const std::string bytes(encoded.begin(), encoded.end());

    for (const char* extension : {"brdlwk", "marrow"}) {
        const std::filesystem::path file = folder / (std::string("project.") + extension);
        writeFileAtomically(file.string(), bytes);
        {
            Studio studio;
            studio.timer()->stop();
            studio.setRecents(std::make_shared<RecentItems>());
            studio.openProject(QUrl::fromLocalFile(QString::fromStdString(file.string())));
            awaitIdle(studio, std::chrono::seconds(60), std::chrono::milliseconds(10));
            const bool opened = studio.current() >= 0 &&
                                size_t(studio.current()) < studio.sessions().size() &&
                                studio.clip().channelCount() == 1 && studio.clip().channel(0) == samples &&
                                studio.active().original.channelCount() == 1 &&
                                studio.active().original.channel(0) == samples;
            if (!opened) fail(QStringLiteral("open ") + QString::fromLatin1(extension));
            ++checks;
        }
        if (readWhole(file) != bytes)
            fail(QStringLiteral("source preserved ") + QString::fromLatin1(extension));
        ++checks;
    }
    std::printf(
        "PASS: %d project extension checks: canonical names, repeated suffixes, legacy recognition and exact "
        "new/legacy project opening.\n",
        checks);
}

} // namespace tq
