#pragma once
// Offline rendering of a clip through one VST3 rack slot. The effect never runs in the calling
// process: the slot's state and the audio (32-bit float WAV) go to the host helper's "render"
// operation in a scratch folder, and its output is read back. Synchronous, at most 600 s: call it
// from a background thread. No shared state: several renders may run at once. The input clip is
// never changed, and nothing is left in the temporary folder after any outcome.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/VST3Descriptor.hpp"
#include "main/plugins/VST3Catalogue.hpp"

#include <string>
#include <vector>

namespace tq {

// A failure of the plug-in itself in the helper (it crashed, refused or did not finish), as
// opposed to one found before the helper ran: the rack marks such a slot as failed.
class PluginFault : public PluginError {
  public:
    using PluginError::PluginError;
};

// What the status line shows of a helper's log for the plug-in `name`: its last line that holds
// text, shortened at a word to at most 160 characters; "NAME crashed (signal N)." when the helper
// ended by a fatal signal.
std::string helperFailureText(const std::string& name, const std::string& log);

// Throws PluginError: "Invalid VST3 rack state." for a descriptor that fails validation;
// "VST3 rack effects currently accept mono or stereo audio." for 3 or more channels; the
// unavailable message of checkInstalledVST3 when the bundle is not a scanned effect of the VST3
// folders (nothing is loaded then); the runner's messages (helper missing, time-out) and, as a
// PluginFault, the helper's own message in helperFailureText()'s form (such as "VST3 source
// exceeds mono/stereo or 10 minute limit."); the reader's
// message; "The VST3 effect changed the audio layout unexpectedly." when the result's channel
// count, length or rate differ from the input's.
AudioClip renderVST3(const VST3Descriptor& descriptor, const AudioClip& audio,
                     const std::vector<VSTCatalogEntry>& catalogue);

// The same against the stored catalogue (loadVST3Catalogue()).
AudioClip renderVST3(const VST3Descriptor& descriptor, const AudioClip& audio);

} // namespace tq
