#include "main/plugins/VST3EditorSession.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace tq {

VST3EditorSession::VST3EditorSession(const std::string& bundle, const std::string& classID,
                                     const Bytes& state) {
    const std::string tool = bundledTool("TonquillVSTHost");
    writeFileAtomically(this->state(),
                        std::string_view(reinterpret_cast<const char*>(state.data()), state.size()));
    const std::string log = folder_.file("log");
    const std::string statePath = this->state();
    // Through the runner's start, so that the editor ends with the program even when it is killed.
    pid_ = startHelperProcess(tool, {"editor", bundle, classID, statePath}, log);
}

VST3EditorSession::~VST3EditorSession() {
    if (pid_ > 0 && running()) {
        ::kill(pid_, SIGTERM);
        // Reaped away from the caller, which does not wait for the helper to end.
        std::thread([pid = pid_] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

bool VST3EditorSession::running() {
    if (exited_ || pid_ <= 0) return false;
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        exited_ = true;
        status_ = status;
        return false;
    }
    return done == 0;
}

Bytes VST3EditorSession::close() {
    if (running()) {
        const std::string request = state() + ".close";
        const int fd = ::open(request.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "Could not create " + request);
        ::close(fd);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(closeLimit);
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline)
                throw pluginError("Close the VST3 editor before processing or saving the rack.");
            std::this_thread::sleep_for(std::chrono::duration<double>(pollInterval));
        }
    }
    // A helper ended by a signal failed, whatever it reported.
    if (!exited_ || !WIFEXITED(status_) || WEXITSTATUS(status_) != 0)
        throw pluginError("The VST3 editor stopped unexpectedly. Remove and reload this slot.");
    std::ifstream file(state(), std::ios::binary);
    if (!file) throw FileError(FileError::readNoSuchFile, state());
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw FileError(FileError::readUnknown, state());
    return bytes;
}

} // namespace tq
