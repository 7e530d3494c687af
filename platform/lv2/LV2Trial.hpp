#pragma once
// LV2Trial: the installed bundles are loaded by a helper program (TonquillLV2Trial) before this
// program parses any of them, so that a description that crashes or hangs lilv costs that bundle
// alone.
//
// The helper is started fresh with posix_spawn (nothing of this process's memory or threads),
// with standard input and error on /dev/null, standard output on a pipe and no other descriptor.
// It ends with this process (a parent-death signal), leaves no core, and lv2EndTrials() kills it
// at once. It reports bundle by bundle; when it crashes, the bundle under way is refused with how
// it ended and a new helper goes on with the bundles after it. One deadline bounds the whole
// trial: the bundles not through by then are refused as "did not answer" (answered false). No
// wait restarts on a signal; every way out kills the helper and reaps it.
//
// Any thread; several trials may run at once. The caller's thread blocks for the trial (at most
// the deadline and a few milliseconds): never call it from the main thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq {

struct LV2TrialPlugin {
    std::string uri;
    std::string name;
    std::string author;
    // rdf:type's URIs and lv2:requiredFeature's, as declared.
    std::vector<std::string> classes;
    std::vector<std::string> requiredFeatures;
    int audioInputs = 0;
    int audioOutputs = 0;
};

struct LV2TrialVerdict {
    // Why the bundle cannot be loaded; nothing when it loaded whole.
    std::optional<std::string> problem;
    // False when the trial ended before the bundle was through (the deadline, or no helper):
    // the verdict says nothing of the bundle itself.
    bool answered = true;
    // The files its look followed, by path.
    std::vector<std::string> files;
    // Its plug-ins, when it loaded.
    std::vector<LV2TrialPlugin> plugins;
};

inline constexpr double kTrialSeconds = 8;

// The helper: in TQ_TOOL_DIR when it is there, else beside this program, else in the bin/ folder
// beside this program's folder (the tests' build folder). Empty when none is there.
std::string lv2TrialHelper();

// Tries `folders` (bundles with a manifest) with `helper` within `seconds` and calls `each` for
// every bundle in order, on the caller's thread, as soon as its verdict is known. After
// lv2EndTrials() it returns at once, leaving the rest without a call.
void lv2Trial(const std::string& helper, const std::vector<std::string>& folders, double seconds,
              const std::function<void(std::size_t, LV2TrialVerdict)>& each);

// Kills every helper under way and starts none after (the program quits).
void lv2EndTrials();
// Whether lv2EndTrials() was called.
bool lv2TrialsEnded();

} // namespace tq
