#pragma once

#include <cstdio>
#include <string>

namespace tq {

// An output file that appears at its path only when it is complete. The bytes go to a temporary
// file made with mkstemp in the same folder; commit() flushes it to disk and renames it over the
// path, so a file already there is replaced in one step and survives every failure. Destroying
// an uncommitted output removes the temporary file, and with interrupt cleanup installed an
// interrupt, termination or crash signal removes it too before the process ends by that signal.
// One output per process at a time; single-threaded.
class AtomicOutput {
  public:
    explicit AtomicOutput(std::string path);
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    ~AtomicOutput();

    // Installs handlers for SIGINT, SIGTERM, SIGHUP, SIGPIPE and the crash signals (SIGABRT,
    // SIGSEGV, SIGBUS, SIGFPE, SIGILL) that remove the temporary file of the output being
    // written, then end the process by the same signal. Call once, early in main.
    static void removeOnInterrupt();

    // Creates the temporary file beside the path and opens it as a stdio stream in `mode`
    // ("wb" or "wb+"). False when the folder does not take a new file.
    bool create(const char* mode);

    // The stream of the temporary file (null before create and after commit or discard).
    std::FILE* stream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Flushes, syncs and closes the stream, gives the file the permissions an ordinary new file
    // (or the file it replaces) would have, and renames it over the path. On any failure the
    // temporary file is removed and false is returned.
    bool commit();

    // Closes and removes the temporary file; the path keeps whatever it held.
    void discard();

  private:
    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};

} // namespace tq
