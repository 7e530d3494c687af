#pragma once
// Running the helper programs (the VST3 host, the encoders, the converter) as child processes.
//
// Every exchange with a helper goes through files: the caller writes its inputs into a scratch
// folder of its own, passes their paths as arguments, runs the helper with runAudioTool and reads
// the outputs back only after it returned normally. On any error the caller discards the folder.
//
// Threads: all three functions and ScratchFolder may be used from any thread, several runs at once;
// they share nothing. runAudioTool blocks its caller for the whole run, so call it from a
// background thread, never from the main thread.
//
// Errors: the runner's own failures are tq::PluginError with the message shown to the user; the
// system's failures pass on as the system reports them: std::system_error for a folder or log that
// cannot be made, std::runtime_error for a program that cannot be started. Catch std::exception
// and show what().
#include <string>
#include <vector>

namespace tq {

// Makes a new folder "Tonquill-<UUID>" in the temporary directory ($TMPDIR, else /tmp), readable by
// the user alone (0700), and returns its path. It holds one entry of its own, "owner.lock", a lock
// this process holds until ScratchFolder removes the folder (or the process ends), which tells
// sweepAbandonedScratchFolders that the folder is in use. The caller owns it and must remove it on
// every path out: prefer ScratchFolder, which does that. Throws std::system_error.
std::string scratchDirectory();

// Removes the scratch folders "Tonquill-<UUID>" in the temporary directory that no running copy of
// the program owns: each folder holds a lock its program keeps while the folder is in use, so what
// is removed is only what a killed or crashed copy left behind. Folders of the user's other copies
// that are running stay. Returns how many were removed. Reads and removes files: call it off the
// main thread (the application does so once at start).
int sweepAbandonedScratchFolders();

// Removes a folder made by scratchDirectory (one a ScratchFolder released, say), with everything in
// it, and lets go of its lock. Errors are ignored.
void removeScratchDirectory(const std::string& path);

// Owns one scratch folder and removes it, with everything in it, when destroyed (errors ignored).
// Move-only. Not for sharing between threads while one of them moves or destroys it.
class ScratchFolder {
  public:
    // Makes a new folder with scratchDirectory().
    ScratchFolder();
    // Takes ownership of an existing folder.
    explicit ScratchFolder(std::string path);
    ~ScratchFolder();
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&& other) noexcept;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Gives up ownership: the folder stays, still marked as this program's, and the caller removes
    // it with removeScratchDirectory.
    std::string release();

  private:
    std::string path_;
};

// The path of the helper program `name` ("TonquillVSTHost", "TonquillOgg", "TonquillMP3", ...).
// Helpers are installed beside the application's own executable. The environment variable
// TQ_TOOL_DIR, when set, names another folder to look in instead (tests and programs run from
// elsewhere use it). Throws PluginError "A bundled audio component is missing. Reinstall Lorvane
// Brindlewick." when no executable file of that name is there.
std::string bundledTool(const std::string& name);

// Runs `tool` with `arguments` as its positional arguments 1, 2, ... (no shell is involved), with
// standard input from /dev/null and standard output and error into a private log. Returns
// normally only when the program ran to its end within `timeout` seconds and exited with status 0.
// Throws PluginError:
//  - "The audio tool timed out. No output was committed." when it still runs at the deadline; it is
//    then asked to terminate and killed 0.15 s later if it has not ended;
//  - the last 1800 bytes of its output (invalid UTF-8 replaced by U+FFFD) when it exits with
//    another status or is ended by a signal;
//  - "The plug-in or encoder stopped unexpectedly (<status>)." when that output is empty; for a
//    program ended by a signal the status is the signal's number.
// When it returns or throws, the child has ended and been reaped and the log is gone.
void runAudioTool(const std::string& tool, const std::vector<std::string>& arguments, double timeout);

// Starts `tool` with `arguments` (argument 0 is the tool's path) and returns at once with its
// process id, for helpers that outlive the call (an editor window); the caller waits for it. Its
// standard input is /dev/null and its standard output and error go to `log` (created or emptied,
// mode 0600). Like every helper the runner starts, it ends with the program, even a program that
// is killed. Call it from a thread that lives as long as the helper (the main thread): the system
// ends the helper when the thread that started it ends. Throws std::system_error when it cannot
// be started.
int startHelperProcess(const std::string& tool, const std::vector<std::string>& arguments,
                       const std::string& log);

} // namespace tq
