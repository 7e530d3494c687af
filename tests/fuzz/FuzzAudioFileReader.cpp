// The application's audio file reader (libsndfile, then FFmpeg) over any bytes: it opens and
// reads or throws its file error; nothing else.
#include "main/audio/clip/FileError.hpp"
#include "platform/audiofile/AudioFileReader.hpp"
#include "tests/fuzz/FuzzInput.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::fuzz::MemoryFile file(data, size);
    try {
        auto reader = tq::AudioFileReader::open(file.path());
        const int channels = reader->channels();
        if (channels < 1 || channels > 64) return 0;
        constexpr int64_t block = 4096;
        std::vector<std::vector<float>> buffers(static_cast<size_t>(channels), std::vector<float>(block));
        std::vector<float*> out;
        for (auto& buffer : buffers)
            out.push_back(buffer.data());
        // A few seconds of audio at most: decoders that expand tiny inputs stay within the time limit.
        for (int64_t total = 0; total < 1 << 18;) {
            const int64_t got = reader->read(out.data(), block);
            if (got < 0 || got > block) __builtin_trap();
            if (got == 0) break;
            total += got;
        }
    } catch (const tq::FileError&) {
    }
    return 0;
}
