// AudioClip::read: the one way audio files become clips. Ogg containers (Opus, Vorbis) are decoded
// by the Ogg helper into a scratch WAV file first; everything else goes to the platform reader.
#include "main/audio/clip/AudioClip.hpp"
#include "main/plugins/AudioTool.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <algorithm>
#include <cctype>

namespace tq {

namespace {

bool takesOggPath(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "opus" || extension == "ogg" || extension == "oga";
}

} // namespace

AudioClip AudioClip::read(const std::filesystem::path& file, const std::function<void(double)>& progress,
                          bool background) {
    const ImportMemory memory = background ? ImportMemory::asWritten : ImportMemory::ahead;
    if (!takesOggPath(file)) return importAudioFile(file, progress, 0, memory);
    // The folder and the decoded file in it go away on every way out.
    ScratchFolder scratch;
    const std::string decoded = scratch.file("decoded.wav");
    runAudioTool(bundledTool("TonquillOgg"), {"decode", file.string(), decoded}, 600);
    return importAudioFile(decoded, progress, 0, memory);
}

} // namespace tq
