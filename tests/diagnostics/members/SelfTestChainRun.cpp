// Runs "Marrowdeck --self-test" the way a user would, on a user's settings and data, and checks what
// the chain leaves behind:
//   self_test_chain_run EXIT MARROWDECK [ARGS...]
// Before the run a user's workspace, recent items and export options are stored with the program's
// own writers; the settings and data folders are then copied in memory. The program runs with
// TMPDIR naming an empty folder of its own, its output going straight to this program's. Afterwards
// both folders must be byte-identical to the copy and the temporary folder empty. An unexpected
// exit code prints "check-mode: exit code ..." as tools/check-mode does; every other finding prints
// a line beginning "self-test-chain: ". A chain that ends blocked (77, a member not built yet) ends
// this program with 77 as well.
#include "main/documents/RecentItems.hpp"
#include "main/export/AudioExportOptions.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"

#include <QCoreApplication>
#include <QSettings>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Snapshot = std::map<std::string, std::string>;

// Every file below `root` by its relative path, with its bytes (symbolic links by their target).
Snapshot snapshot(const fs::path& root) {
    Snapshot files;
    std::error_code error;
    if (!fs::exists(root, error)) return files;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            files[name + "/"] = "";
        else {
            std::ifstream in(it->path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

int report(const Snapshot& before, const Snapshot& after, const char* what) {
    int findings = 0;
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            std::printf("self-test-chain: %s: %s was removed\n", what, name.c_str());
        else if (now->second != bytes)
            std::printf("self-test-chain: %s: %s was changed\n", what, name.c_str());
        else
            continue;
        ++findings;
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) {
            std::printf("self-test-chain: %s: %s was added\n", what, name.c_str());
            ++findings;
        }
    return findings;
}

void storeUsersState() {
    QSettings& settings = tq::applicationSettings();
    settings.setValue(QStringLiteral("Brindlewick.theme"), QStringLiteral("Graphite"));
    tq::WorkspaceLayout layout;
    settings.setValue(QString::fromUtf8(tq::WorkspacePreferences::workspaceKey),
                      QByteArray::fromStdString(layout.toJson().dump()));
    tq::AudioExportOptions options;
    options.format = tq::AudioExportFormat::flac;
    options.bits = 16;
    options.sampleRate = 44100;
    settings.setValue(QString::fromUtf8(tq::kAudioExportOptionsKey),
                      QByteArray::fromStdString(options.json()));
    tq::RecentItems recents(&settings);
    recents.record(QStringLiteral("/home/someone/Music/take-1.wav"), false);
    recents.record(QStringLiteral("/home/someone/Music/album.marrow"), true);
    settings.sync();
}

fs::path environmentFolder(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: self_test_chain_run EXIT MARROWDECK [ARGS...]\n");
        return 2;
    }
    const int expected = std::atoi(argv[1]);
    const fs::path config = environmentFolder("XDG_CONFIG_HOME");
    const fs::path data = environmentFolder("XDG_DATA_HOME");
    if (config.empty() || data.empty()) {
        std::fprintf(stderr,
                     "self_test_chain_run: XDG_CONFIG_HOME and XDG_DATA_HOME must name private folders\n");
        return 2;
    }
    {
        int qtArgc = 1;
        QCoreApplication application(qtArgc, argv);
        storeUsersState();
    }
    const Snapshot configBefore = snapshot(config);
    const Snapshot dataBefore = snapshot(data);

    const fs::path base = environmentFolder("TQ_TEST_SCRATCH").empty() ? fs::temp_directory_path()
                                                                       : environmentFolder("TQ_TEST_SCRATCH");
    std::string pattern = (base / "chain-tmp.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("self_test_chain_run: mkdtemp");
        return 2;
    }
    const fs::path temporary = pattern;

    // A desktop session names its runtime folder; without one Qt would make one in TMPDIR.
    fs::path runtime;
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (!named || !*named) {
        std::string folder = (base / "chain-runtime.XXXXXX").string();
        if (::mkdtemp(folder.data())) runtime = folder;
    }

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TMPDIR", temporary.c_str(), 1);
        if (!runtime.empty()) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::execv(argv[2], argv + 2);
        std::perror("self_test_chain_run: exec");
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fflush(nullptr);

    int findings = 0;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary))
        left.push_back(entry.path().filename().string());
    for (const std::string& name : left)
        std::printf("self-test-chain: left in the temporary folder: %s\n", name.c_str());
    findings += int(left.size());
    fs::remove_all(temporary);
    if (!runtime.empty()) fs::remove_all(runtime);
    if (code == 77) return 77; // blocked: a member is not built yet
    findings += report(configBefore, snapshot(config), "settings");
    findings += report(dataBefore, snapshot(data), "data");
    if (code != expected) {
        std::printf("check-mode: exit code %d, expected %d\n", code, expected);
        return 1;
    }
    std::fflush(stdout);
    return findings == 0 ? 0 : 1;
}
