#include "VSTTestSupport.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tq::vsttest {

std::string bundle(const std::string& name) {
    return std::string(TQ_VST3_FIXTURE_DIR) + "/" + name + ".vst3";
}

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TQ_TEST_SCRATCH");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/vst.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

FixtureLog::FixtureLog(const ScratchFolder& folder) : path_(folder.file("fixture.log")) {
    setenv("TQ_FIXTURE_LOG", path_.c_str(), 1);
}

FixtureLog::~FixtureLog() {
    unsetenv("TQ_FIXTURE_LOG");
}

std::vector<std::string> FixtureLog::lines() const {
    std::vector<std::string> result;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

int FixtureLog::count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines()) {
        n += l == line ? 1 : 0;
    }
    return n;
}

ProgramResult runProgram(const std::vector<std::string>& arguments) {
    ProgramResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            result.output.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeFds[0]);
    return result;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace tq::vsttest
