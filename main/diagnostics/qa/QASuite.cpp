#include "main/diagnostics/qa/QASuite.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/qa/QASuites.hpp"
#include "main/documents/RecentItems.hpp"
#include "main/studio/Studio.hpp"

#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tq {

void QAChecks::check(bool pass, const std::string& name) {
    if (!pass) {
        std::printf("CHECK FAIL %s\n", name.c_str());
        std::fflush(stdout);
        throw pluginError("QA assertion: " + name);
    }
    ++count;
    std::printf("CHECK PASS %s\n", name.c_str());
    std::fflush(stdout);
}

AudioClip qaClip(std::int64_t frames, std::int64_t channels, double rate) {
    hardCheck(frames >= 0 && channels >= 0);
    std::vector<Samples> samples(static_cast<size_t>(channels));
    for (std::int64_t c = 0; c < channels; ++c) {
        Samples& channel = samples[size_t(c)];
        channel = reservedSamples(size_t(frames));
        for (std::int64_t i = 0; i < frames; ++i)
            channel.push_back(
                float(std::sin(double(i) * 0.071 + double(c) * 0.37) * 0.2 + double(c) * 0.001));
    }
    return AudioClip::fromSamples(std::move(samples), rate);
}

namespace {

std::vector<QASuiteEntry> suiteTable() {
    std::vector<QASuiteEntry> table;
    for (auto family : {qaRoutingSuites, qaFixtureSuites, qaExportSuites, qaBoundarySuites, qaValueSuites,
                        qaHistorySuites, qaMusicSuites, qaLegacySuites}) {
        auto entries = family();
        table.insert(table.end(), std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.end()));
    }
    return table;
}

// Made exclusively and private to the user: a folder that already exists (another process's, or
// a link planted under the name) is never used.
std::filesystem::path makeWorkingFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    const std::filesystem::path folder = base / ("brindlewick-qa-" + Uuid::random().text());
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw std::filesystem::filesystem_error("Could not create the QA working folder", folder,
                                                std::error_code(errno, std::generic_category()));
    return folder;
}

} // namespace

int qaSuite(const std::string& name, const std::vector<std::string>& arguments) {
    QAChecks checks;
    // Removed on every way out from here on, and by a hard stop too.
    const HardCheckFolder folder(makeWorkingFolder());
    for (const QASuiteEntry& entry : suiteTable()) {
        if (entry.name != name || !entry.run) continue;
        QARun run{checks, folder.path(), arguments, entry.name};
        if (entry.run(run) == QAOutcome::blocked) return kQASuiteBlocked;
        std::printf("QA_SUITE %s PASS %lld\n", name.c_str(), static_cast<long long>(checks.count));
        std::fflush(stdout);
        return int(checks.count);
    }
    throw pluginError("Unknown QA suite: " + name);
}

std::vector<std::string> processArguments() {
    std::vector<std::string> arguments;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(file, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

// Shared helpers.

bool qaEqual(const AudioClip& a, const AudioClip& b) {
    if (a.channelCount() != b.channelCount()) return false;
    for (size_t c = 0; c < a.channelCount(); ++c) {
        const Samples& x = a.channel(c);
        const Samples& y = b.channel(c);
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i])) return false;
    }
    return true;
}

bool qaWithin(const AudioClip& a, const AudioClip& b, float tolerance) {
    if (a.channelCount() != b.channelCount()) return false;
    for (size_t c = 0; c < a.channelCount(); ++c) {
        const Samples& x = a.channel(c);
        const Samples& y = b.channel(c);
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!(std::fabs(x[i] - y[i]) < tolerance)) return false;
    }
    return true;
}

bool qaThrows(const std::function<void()>& operation) {
    try {
        operation();
    } catch (...) {
        return true;
    }
    return false;
}

void qaFreshStudio(Studio& studio) {
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>());
}

void qaSetDocuments(Studio& studio, const std::vector<std::pair<std::string, AudioClip>>& documents) {
    std::vector<Session> sessions;
    for (const auto& [name, clip] : documents) {
        Session document;
        document.name = QString::fromStdString(name);
        document.original = clip;
        document.clip = clip;
        sessions.push_back(std::move(document));
    }
    studio.setSessions(std::move(sessions));
}

void qaWaitWhileBusy(Studio& studio, std::chrono::milliseconds limit, std::chrono::milliseconds slice) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (studio.busy() && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(slice, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void qaWriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    // The system's cause travels with the failure (a full disk reads "No space left on device").
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : files::writeAll(fd, bytes.data(), bytes.size());
    if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
    if (error) throw pluginError("Could not write " + file.string() + ": " + std::strerror(error));
}

std::vector<std::uint8_t> qaReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw pluginError("Could not read " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw pluginError("Could not read " + file.string());
    return bytes;
}

} // namespace tq
