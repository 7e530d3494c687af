#pragma once
// VST3EditorSession: one running out-of-process VST3 editor: the host helper's "editor" operation
// on a state file in a scratch folder of its own, which the helper keeps current while the user
// turns the effect's knobs. close() asks the helper to end (an empty file at the state path +
// ".close"), waits for it and returns the final state; releasing a session that still runs asks
// the helper to terminate without waiting for it, and removes the folder.
//
// Main thread: close() polls every 0.02 s and blocks for at most 3 s.
#include "main/audio/model/VST3Descriptor.hpp"
#include "main/plugins/AudioTool.hpp"

#include <sys/types.h>

#include <string>

namespace tq {

class VST3EditorSession {
  public:
    // Starts the helper on `bundle` (a path already checked against the installed effects), the
    // class id and the state bytes. Throws the file system's error or PluginError when the helper
    // is missing or cannot start.
    VST3EditorSession(const std::string& bundle, const std::string& classID, const Bytes& state);
    ~VST3EditorSession();
    VST3EditorSession(const VST3EditorSession&) = delete;
    VST3EditorSession& operator=(const VST3EditorSession&) = delete;

    const std::string& dir() const { return folder_.path(); }
    std::string state() const { return folder_.file("state"); }
    pid_t process() const { return pid_; }
    bool running();

    // The final state. Throws "Close the VST3 editor before processing or saving the rack." when
    // the helper still runs 3 s after the request (the session stays usable), "The VST3 editor
    // stopped unexpectedly. Remove and reload this slot." when it failed, or the file error.
    Bytes close();

    static constexpr double closeLimit = 3.0;
    static constexpr double pollInterval = 0.02;

  private:
    ScratchFolder folder_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

} // namespace tq
