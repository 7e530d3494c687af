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

// libsndfile notes a shortened chunk in its log as "data : ANNOUNCED (should be ACTUAL)" (WAV,
// CAF) or "SSND : ..." (AIFF). The sizes that streaming writers leave (0 and 0xFFFFFFFF) are no
// such promise.
bool soundFileEndsEarly(SNDFILE* handle) {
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
        if (std::sscanf(line.c_str() + 6, " %llu (should be %llu)", &announced, &actual) != 2) continue;
        if (announced > actual && announced != 0xFFFFFFFFull && announced != 0) return true;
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
