#include "encoders/common/PcmInput.hpp"

#include "encoders/common/SourceFile.hpp"
#include "platform/audiofile/AudioFileLength.hpp"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

namespace tq {

namespace {

// libsndfile reads an MPEG stream as long as its first frames say: the length of an information
// tag, or one estimated from the bit rate. Frames beyond that (a second stream joined on, or a
// variable-rate stream without the tag) would be left out of the encode.
bool wholeMpegStream(const std::string& path, sf_count_t frames) {
    const MpegFrames walked = walkMpegFrames(path);
    // The tag's own frame, the encoder's delay and its padding: never more than four frames.
    return !walked.changeMode && walked.samples <= frames + 4 * 1152;
}

} // namespace

PcmInput::~PcmInput() {
    if (file_) {
        const QuietStandardError quiet;
        sf_close(file_);
    }
}

bool PcmInput::open(const std::string& path) {
    if (!isRegularFile(path)) return false;
    // libsndfile opens a file cut inside its data chunk's header as a whole file of no frames.
    if (containerEndsEarly(path.c_str())) return false;
    const QuietStandardError quiet;
    SF_INFO info{};
    // Opened here and handed over: libsndfile keeps a path of its own only up to 1024 bytes and
    // refuses a longer one, though the system takes paths up to PATH_MAX.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // libsndfile closes the descriptor with the handle, and also when it refuses the file.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) return false;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (info.channels < 1 || info.samplerate < 1 || info.samplerate > kMaxAudioFileRate ||
        soundFileEndsEarly(file) || (container == SF_FORMAT_OGG && oggHasSeveralStreams(path)) ||
        (container == SF_FORMAT_AIFF && aiffWithoutSampleSize(path)) ||
        (container == SF_FORMAT_MPEG && !wholeMpegStream(path, info.frames))) {
        sf_close(file);
        return false;
    }
    if (file_) sf_close(file_);
    file_ = file;
    channels_ = info.channels;
    rate_ = info.samplerate;
    frames_ = info.frames;
    position_ = 0;
    return true;
}

long PcmInput::read(float* interleaved, long capacity) {
    if (!file_ || capacity <= 0) return -1;
    if (atEnd()) return 0;
    const sf_count_t wanted = std::min<sf_count_t>(capacity, frames_ - position_);
    sf_count_t got = 0;
    {
        const QuietStandardError quiet;
        got = sf_readf_float(file_, interleaved, wanted);
    }
    // A file that stops short of the length its header gave is damaged, not finished.
    if (got <= 0) return -1;
    const float* end = interleaved + got * channels_;
    const float largest = largest_;
    if (std::find_if(static_cast<const float*>(interleaved), end, [largest](float x) {
            return !std::isfinite(x) || (largest > 0 && std::fabs(x) > largest);
        }) != end)
        return -1;
    position_ += got;
    return static_cast<long>(got);
}

} // namespace tq
