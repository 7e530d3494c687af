#include "main/plugins/VST3Render.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/plugins/VST3Folders.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <future>
#include <optional>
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

constexpr std::size_t kStatusCharacters = 160;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The number of a "The plug-in crashed (signal N)." line.
std::optional<std::string> crashSignal(const std::string& line) {
    static const std::string head = "The plug-in crashed (signal ", tail = ").";
    if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    std::string number = line.substr(head.size(), line.size() - head.size() - tail.size());
    if (number.empty() || number.size() > 3 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return number;
}

// The first `count` characters of UTF-8 text, as bytes.
std::size_t characterBytes(const std::string& text, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t seen = 0; bytes < text.size() && seen < count; ++seen) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    return bytes;
}

} // namespace

std::string helperFailureText(const std::string& name, const std::string& log) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        while (!line.empty() && isSpace(line.back()))
            line.pop_back();
        std::size_t first = 0;
        while (first < line.size() && isSpace(line[first]))
            ++first;
        line.erase(0, first);
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lines.empty()) return log;
    std::string line = lines.back();
    if (auto signal = crashSignal(line)) return name + " crashed (signal " + *signal + ").";
    // The runner keeps only the log's end: a line that filled it may begin inside a word.
    if (lines.size() == 1 && log.size() >= 1800)
        if (const std::size_t space = line.find(' '); space != std::string::npos) line.erase(0, space + 1);
    if (characterBytes(line, kStatusCharacters) < line.size()) {
        std::string cut = line.substr(0, characterBytes(line, kStatusCharacters - 1));
        if (const std::size_t space = cut.find_last_of(' '); space != std::string::npos && space > 0)
            cut.erase(space);
        while (!cut.empty() && isSpace(cut.back()))
            cut.pop_back();
        line = cut + "…";
    }
    return line;
}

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
    try {
        runAudioTool(tool, {"render", bundle, descriptor.classID, state, input, output}, 600);
    } catch (const PluginError& error) {
        throw PluginFault(helperFailureText(descriptor.name, error.what()));
    }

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
