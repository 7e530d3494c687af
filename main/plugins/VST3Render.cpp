#include "main/plugins/VST3Render.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/plugins/VST3Folders.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <cerrno>
#include <fstream>
#include <future>
#include <system_error>

namespace tq {

namespace {

void writeBytes(const std::string& path, const void* data, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), std::streamsize(size));
    file.close();
    if (!file) {
        throw std::system_error(errno, std::generic_category(), "Could not write " + path);
    }
}

} // namespace

AudioClip renderVST3(const VST3Descriptor& descriptor, const AudioClip& audio,
                     const std::vector<VSTCatalogEntry>& catalogue) {
    validateVST3Descriptor(descriptor);
    if (audio.channelCount() > 2) {
        throw pluginError("VST3 rack effects currently accept mono or stereo audio.");
    }
    const std::string bundle = checkInstalledVST3(descriptor, catalogue);

    ScratchFolder scratch;
    const std::string state = scratch.file("state");
    const std::string input = scratch.file("input.wav");
    const std::string output = scratch.file("output.wav");
    writeBytes(state, descriptor.state.data(), descriptor.state.size());
    // Streamed straight into the scratch file: no copy of the whole WAV file in memory.
    audio.writeWav(input, true, std::nullopt, AudioClip::WavWrite::inPlace);

    const std::string tool = bundledTool("TonquillVSTHost");
    // The result has the input's shape: its memory is reserved and mapped while the helper runs
    // (the future waits for that on every way out).
    auto storage =
        std::async(std::launch::async, mappedChannels, audio.channelCount(), size_t(audio.frames()));
    runAudioTool(tool, {"render", bundle, descriptor.classID, state, input, output}, 600);

    AudioClip result = importAudioFile(output, storage.get());
    const bool sameLayout =
        result.channelCount() == audio.channelCount() && result.rate == audio.rate &&
        (audio.channelCount() == 0 || result.channel(0).size() == audio.channel(0).size());
    if (!sameLayout) {
        throw pluginError("The VST3 effect changed the audio layout unexpectedly.");
    }
    return result;
}

AudioClip renderVST3(const VST3Descriptor& descriptor, const AudioClip& audio) {
    return renderVST3(descriptor, audio, loadVST3Catalogue());
}

} // namespace tq
