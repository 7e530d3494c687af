#pragma once
// LV2Trial: the installed bundles are tried by a helper program (TonquillLV2Trial) before this
// program parses any of them or runs any of their code, so that a description or a plug-in that
// crashes, hangs or eats memory costs that plug-in alone.
//
// In the helper each bundle's description is loaded by lilv, then every effect of it is started as
// the program starts one (instantiated at kTrialRate with this program's host features, its ports
// connected, activated), run over a second of silence and a second of noise in blocks of the live
// rack's size, stopped and freed. The helper limits its own address space (kTrialMemoryGB) and
// refuses to open anything but regular files while lilv reads. It reports plug-in by plug-in.
//
// Verdicts. What the plug-in or its description did itself becomes the bundle's verdict: a crash
// ("crashed when started"), a step (a description, one plug-in) that passed its deadline ("did not
// answer within N seconds"; the helper is killed), a failed memory request ("needs more than N GB"), output that is
// not finite ("returned invalid audio"). A crash or a failed memory request after other steps ran in
// the same helper is only believed when the step, tried again first in a fresh helper, ends so
// again. A refused plug-in costs only itself: a fresh helper goes on with the rest of its bundle,
// then with the next bundles. What says nothing of the bundle
// leaves it unanswered (answered false, to be tried again at the next look): a helper ended by
// SIGKILL or SIGTERM that this side did not send (the out-of-memory killer, a session manager), the
// program's quit, a helper that answered out of turn, the whole-trial ceiling.
//
// The helper is started fresh with posix_spawn (nothing of this process's memory or threads),
// with standard input and error on /dev/null, standard output on a pipe and no other descriptor.
// It ends with this process (a parent-death signal), leaves no core, and lv2EndTrials() kills it
// at once. No wait restarts on a signal; every way out kills the helper and reaps it (one stuck in
// the kernel, on a stalled network file system, is reaped when it ends, off the caller's thread).
//
// Any thread; several trials may run at once. The caller's thread blocks for the trial (at most
// the ceiling and a few milliseconds): never call it from the main thread.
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

// A plug-in of a bundle that loaded, refused by its own trial.
struct LV2TrialRefusal {
    std::string uri;
    std::string name;
    // "crashed when started.", "did not answer within 5 seconds.", "needs more than 4 GB.",
    // "returned invalid audio.", "could not be started."
    std::string reason;
};

struct LV2TrialVerdict {
    // Why the bundle cannot be loaded; nothing when its description loaded.
    std::optional<std::string> problem;
    // False when the verdict says nothing of the bundle itself (see above): it is not remembered.
    bool answered = true;
    // The files its trial read or looked at, by path.
    std::vector<std::string> files;
    // Its plug-ins that passed, when it loaded.
    std::vector<LV2TrialPlugin> plugins;
    // Its plug-ins that did not.
    std::vector<LV2TrialRefusal> refused;
};

struct LV2TrialLimits {
    // One plug-in's whole trial.
    double stepSeconds = 5;
    // The whole trial; bundles not through by then are left unanswered.
    double totalSeconds = 180;
    // A bundle's description (its look and lilv's reading: large bundles take seconds).
    double descriptionSeconds = 10;
};

// The helper: in TQ_TOOL_DIR when it is there, else beside this program, else in the bin/ folder
// beside this program's folder (the tests' build folder). Empty when none is there.
std::string lv2TrialHelper();

// Tries `folders` (bundles with a manifest) with `helper` within `limits` and calls `each` for
// every bundle in order, on the caller's thread, as soon as its verdict is known. After
// lv2EndTrials() it returns at once, leaving the rest without a call.
void lv2Trial(const std::string& helper, const std::vector<std::string>& folders, const LV2TrialLimits& limits,
              const std::function<void(std::size_t, LV2TrialVerdict)>& each);

// Kills every helper under way and starts none after (the program quits).
void lv2EndTrials();
// Whether lv2EndTrials() was called.
bool lv2TrialsEnded();

} // namespace tq
