// AudioClip::read: the one way audio files become clips. Ogg containers (Opus, Vorbis) are decoded
// by the Ogg helper into a scratch WAV file first; everything else goes to the platform reader.
#include "main/audio/clip/AudioClip.hpp"
#include "main/plugins/AudioTool.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "platform/audiofile/AudioFileReader.hpp"

#include <algorithm>
#include <cctype>

namespace tq {

namespace {

bool validUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || i + length > size) return false;
        for (size_t k = 1; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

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
    // A FIFO would hold the helper as long as nothing writes to it: refused here, at once.
    AudioFileReader::checkOpenable(file);
    // The folder and the decoded file in it go away on every way out.
    ScratchFolder scratch;
    const std::string decoded = scratch.file("decoded.wav");
    // A helper's arguments travel as text: a name that is not UTF-8 reaches it through a link of
    // a plain name instead.
    std::string source = file.string();
    if (!validUtf8(source)) {
        source = scratch.file("source" + file.extension().string());
        std::filesystem::create_symlink(std::filesystem::absolute(file), source);
    }
    runAudioTool(bundledTool("TonquillOgg"), {"decode", source, decoded}, 600);
    return importAudioFile(decoded, progress, 0, memory);
}

} // namespace tq
