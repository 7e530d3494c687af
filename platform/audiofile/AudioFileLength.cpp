#include "platform/audiofile/AudioFileLength.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

namespace tq {

namespace {

// Bytes per sample of the uncompressed subtypes; 0 for any other.
int sampleBytes(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

} // namespace

// libsndfile notes a shortened chunk in its log as "data : ANNOUNCED (should be ACTUAL)" (WAV)
// or "SSND : ..." (AIFF). The sizes that streaming writers leave (0 and 0xFFFFFFFF) are no such
// promise. For CAF it logs only the announced size ("data : N", which counts a 4-byte edit
// count as well) and shortens without a word, so that size is compared with the frames left.
bool soundFileEndsEarly(SNDFILE* handle) {
    SF_INFO info{};
    sf_command(handle, SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    const bool caf = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_CAF;
    const int64_t frameBytes = int64_t(sampleBytes(info.format)) * info.channels;
    std::vector<char> log(65536);
    sf_command(handle, SFC_GET_LOG_INFO, log.data(), int(log.size()));
    std::istringstream lines(std::string(log.data()));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos) continue;
        line.erase(0, at);
        if (line.rfind("data :", 0) != 0 && line.rfind("SSND :", 0) != 0) continue;
        unsigned long long announced = 0, actual = 0;
        const int fields = std::sscanf(line.c_str() + 6, " %llu (should be %llu)", &announced, &actual);
        if (fields == 2 && announced > actual && announced != 0xFFFFFFFFull && announced != 0) return true;
        if (fields == 1 && caf && frameBytes > 0 && announced >= 4 && announced < (1ull << 62) &&
            int64_t(announced - 4) / frameBytes > info.frames)
            return true;
    }
    return false;
}

int64_t announcedPcmFrames(const AVFormatContext* format, int stream) {
    const AVStream* audio = format->streams[stream];
    const int rate = audio->codecpar->sample_rate;
    if (av_get_bits_per_sample(audio->codecpar->codec_id) <= 0 || rate <= 0) return 0;
    if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
        audio->duration == AV_NOPTS_VALUE || audio->duration <= 0)
        return 0;
    return av_rescale_q(audio->duration, audio->time_base, AVRational{1, rate});
}

} // namespace tq
