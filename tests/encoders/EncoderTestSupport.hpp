#pragma once

// Shared by the encoder helper suites: real child processes, generated PCM fixtures, and the
// third-party checkers' views of a file.

#include "tests/support/TestSupport.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tq::test {

// A private folder (mode 0700) under the test's scratch area, removed with everything in it.
class ScratchFolder : public testsupport::ScratchFolder {
  public:
    ScratchFolder() : testsupport::ScratchFolder("tq-encoders.") {}
    std::string operator/(const std::string& name) const { return file(name); }
};

using RunResult = testsupport::ProcessResult;
using testsupport::readFile;
using testsupport::writeFile;

// Runs a program (looked up in PATH when the name has no slash) with the given arguments, no
// shell, standard input from /dev/null, and waits for it.
RunResult run(const std::vector<std::string>& command);

// Starts a program the same way but returns at once (throws when it cannot start); finish with
// wait(). Child processes of the suite leave no core files.
int start(const std::vector<std::string>& command, const std::string& logFolder);
RunResult wait(int pid, const std::string& logFolder);

// The path of one of the helper programs in the build's bin folder.
std::string helper(const std::string& name);

struct Audio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples; // interleaved
    std::int64_t frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
    float at(std::int64_t frame, int channel) const { return samples[frame * channels + channel]; }
};

// Writes `frames` frames of a sine, channel c at frequency x (c + 1) and peak amplitude / (c + 1)
// so that swapped channels show; `silentFrom` silences the frames from there on. The format is a libsndfile
// format (32-bit float WAV by default, the form the application hands over).
void writeSine(const std::string& path, int rate, int channels, std::int64_t frames, double frequency,
               double amplitude, std::int64_t silentFrom = -1, int format = 0);

// Reads a whole file with libsndfile; fails the test when it cannot.
Audio readAudio(const std::string& path);

// RMS level in dBFS of one channel over the frames [from, to).
double rmsDb(const Audio& audio, int channel, std::int64_t from, std::int64_t to);

// Largest sample difference over the frames both hold, channel by channel.
double maxDifference(const Audio& a, const Audio& b);

// What ffprobe reports of the first audio stream.
struct ProbedStream {
    std::string codec;
    int rate = 0;
    int channels = 0;
    double duration = 0;
};
ProbedStream probe(const std::string& path);

} // namespace tq::test
