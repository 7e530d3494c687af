#include "encoders/EncoderTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sndfile.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>

namespace tq::test {

int start(const std::vector<std::string>& command, const std::string& logFolder) {
    // Some tests end helpers with crash signals; they must not leave core files behind.
    static const bool noCoreFiles = [] {
        const rlimit none{0, 0};
        return setrlimit(RLIMIT_CORE, &none) == 0;
    }();
    (void)noCoreFiles;
    const pid_t pid = testsupport::startProcess(command, logFolder);
    if (pid < 0) throw std::runtime_error("cannot start " + command[0]);
    return pid;
}

RunResult wait(int pid, const std::string& logFolder) {
    return testsupport::waitProcess(pid, logFolder);
}

RunResult run(const std::vector<std::string>& command) {
    ScratchFolder logs;
    return wait(start(command, logs.path()), logs.path());
}

std::string helper(const std::string& name) {
    return tq::testsupport::binDir() + "/" + name;
}

void writeSine(const std::string& path, int rate, int channels, std::int64_t frames, double frequency,
               double amplitude, std::int64_t silentFrom, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format ? format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> block(static_cast<std::size_t>(channels) * 4096);
    for (std::int64_t start = 0; start < frames; start += 4096) {
        const std::int64_t n = std::min<std::int64_t>(4096, frames - start);
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t frame = start + i;
            for (int c = 0; c < channels; ++c) {
                const bool silent = silentFrom >= 0 && frame >= silentFrom;
                block[i * channels + c] =
                    silent ? 0.0f
                           : float(amplitude / (c + 1) *
                                   std::sin(2 * M_PI * frequency * (c + 1) * double(frame) / rate));
            }
        }
        ASSERT_EQ(sf_writef_float(file, block.data(), n), n);
    }
    ASSERT_EQ(sf_close(file), 0);
}

Audio readAudio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Audio audio;
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file) return audio;
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(file, audio.samples.data(), info.frames), info.frames);
    sf_close(file);
    return audio;
}

double rmsDb(const Audio& audio, int channel, std::int64_t from, std::int64_t to) {
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i)
        sum += double(audio.at(i, channel)) * audio.at(i, channel);
    return 10 * std::log10(sum / double(to - from) + 1e-30);
}

double maxDifference(const Audio& a, const Audio& b) {
    EXPECT_EQ(a.channels, b.channels);
    const std::int64_t frames = std::min(a.frames(), b.frames());
    double worst = 0;
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < std::min(a.channels, b.channels); ++c)
            worst = std::max(worst, double(std::fabs(a.at(i, c) - b.at(i, c))));
    return worst;
}

ProbedStream probe(const std::string& path) {
    const RunResult result = run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=codec_name,sample_rate,channels:format=duration", "-of",
                                  "default=noprint_wrappers=1", path});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    ProbedStream stream;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name")
            stream.codec = value;
        else if (key == "sample_rate")
            stream.rate = std::atoi(value.c_str());
        else if (key == "channels")
            stream.channels = std::atoi(value.c_str());
        else if (key == "duration")
            stream.duration = std::strtod(value.c_str(), nullptr);
    }
    return stream;
}

} // namespace tq::test
