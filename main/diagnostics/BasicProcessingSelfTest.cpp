// The tenth member of "--self-test": the basic clip edits on a five-sample clip, the three-band EQ,
// the spectrum image, the WAV writer and reader in both sample formats, the source-format reader
// and the project coder. Only input and output failures are thrown; every other check is hard.
//
// The one trace outside the process is the temporary WAV. It is created exclusively (a name that
// already exists in the shared temporary folder is never written through) and removed on every way
// out, a failed hard check included.
#include "main/diagnostics/DiagnosticModes.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/analysis/SourceAudioFormat.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/dsp/AnalyserPixels.hpp"
#include "main/audio/dsp/CancelTest.hpp"
#include "main/audio/dsp/ToneEqualizer.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/documents/Project.hpp"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

namespace tq {

namespace {

constexpr double kBasicProcessingRate = 44100;

// Writes `bytes` to `path`: the first write creates the file and refuses one that exists, the
// second replaces the content of the file this test made.
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, bool create) {
    const int flags =
        create ? O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC : O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) throw pluginError("Could not write " + path.string() + ": " + std::strerror(errno));
    if (const int error = files::writeAll(fd, bytes.data(), bytes.size())) {
        ::close(fd);
        throw pluginError("Could not write " + path.string() + ": " + std::strerror(error));
    }
    if (::close(fd) != 0) throw pluginError("Could not write " + path.string() + ": " + std::strerror(errno));
}

double maxDifference(const Samples& a, const Samples& b) {
    double largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::fabs(double(a[i]) - double(b[i])));
    return largest;
}

bool sameChannels(const std::vector<Channel>& a, const std::vector<Channel>& b) {
    if (a.size() != b.size()) return false;
    for (size_t c = 0; c < a.size(); ++c)
        if (*a[c] != *b[c]) return false;
    return true;
}

} // namespace

void selfTest() {
    const AudioClip small =
        AudioClip::fromSamples({{0, 0.25f, -0.5f, 0.75f, 1.0f}, {0, -0.25f, 0.5f, -0.75f, -1.0f}}, kBasicProcessingRate);
    const double sample = 1.0 / kBasicProcessingRate;

    const AudioClip gained = small.processed(std::nullopt, "Gain", -6);
    hardCheck(std::fabs(gained.channel(0)[4] - 0.5011872) < 1e-5, "gain");

    const AudioClip faded = small.processed(std::nullopt, "Fade out", 0);
    hardCheck(faded.channel(0).back() == 0.0f, "fade out");

    const AudioClip normalised = small.processed(std::nullopt, "Normalise", 0);
    hardCheck(std::fabs(normalised.channel(0)[4] - 0.8912509) < 1e-5, "normalise");

    const AudioClip silenced = small.processed(TimeRange{sample, 3 * sample}, "Silence", 0);
    const Samples& isolated = silenced.channel(0);
    hardCheck(isolated[0] == 0 && isolated[1] == 0 && isolated[2] == 0 && isolated[3] == 0.75f,
              "selected-region isolation");

    const AudioClip trimmed = small.trim(TimeRange{sample, 4 * sample});
    hardCheck(trimmed.channel(0).size() == 3 && trimmed.channel(0)[0] == 0.25f, "trim");

    const AudioClip reversed = small.processed(std::nullopt, "Reverse", 0);
    hardCheck(Samples(small.channel(0).rbegin(), small.channel(0).rend()) == reversed.channel(0), "reverse");

    const AudioClip flat = equalized(small, std::nullopt, {0, 0, 0}, neverCancelled);
    hardCheck(flat.channel(0).size() == small.channel(0).size() &&
                  maxDifference(flat.channel(0), small.channel(0)) <= 1e-6,
              "EQ identity");

    const AudioClip demo = AudioClip::demo();
    const SpectrumPixels image = spectrum(demo);
    const std::set<uint8_t> values(image.bytes.begin(), image.bytes.end());
    hardCheck(image.bytes.size() == size_t(image.width) * size_t(image.height) * 4 && values.size() > 50,
              "FFT spectrum");

    const std::filesystem::path file = std::filesystem::path(QDir::tempPath().toStdString()) /
                                       ("Tonquill-test-" + Uuid::random().text() + ".wav");
    bool created = false;
    HardCheckCleanUp removeFile([&] {
        if (!created) return;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    });

    writeBytes(file, demo.wav(false), true);
    created = true;
    const AudioClip read16 = AudioClip::read(file);
    hardCheck(read16.frames() == demo.frames() && read16.rate == demo.rate && read16.channelCount() == 2 &&
                  maxDifference(read16.channel(0), demo.channel(0)) < 7e-5,
              "16-bit WAV roundtrip");
    const SourceAudioFormat format16 = SourceAudioFormat::read(file);
    hardCheck(format16.bits == 16 && format16.pcm && !format16.floating && format16.bitrate &&
                  *format16.bitrate == 1411200,
              "16-bit source format");

    writeBytes(file, demo.wav(true), false);
    const AudioClip readFloat = AudioClip::read(file);
    hardCheck(readFloat.channelCount() >= 1 && readFloat.channel(0) == demo.channel(0),
              "float WAV roundtrip");

    const AudioClip stable = equalized(demo, std::nullopt, {3, -4, 2}, neverCancelled);
    bool finite = true;
    for (const Channel& channel : stable.channels)
        finite =
            finite && std::all_of(channel->begin(), channel->end(), [](float x) { return std::isfinite(x); });
    hardCheck(finite, "EQ stability");

    const SourceAudioFormat formatFloat = SourceAudioFormat::read(file);
    hardCheck(formatFloat.bits == 32 && formatFloat.floating && formatFloat.bitrate &&
                  *formatFloat.bitrate == 2822400,
              "float source format");

    Project project;
    project.name = QStringLiteral("test");
    project.rate = demo.rate;
    project.original = demo.channels;
    project.edited = stable.channels;
    project.sourceFormat = format16;
    const Project decoded = Project::decode(project.encoded());
    hardCheck(sameChannels(decoded.edited, project.edited) &&
                  sameChannels(decoded.original, project.original) && decoded.sourceFormat &&
                  decoded.sourceFormat->bits == 16,
              "session persistence");

    printLine(
        "PASS: gain, fades, selected-region isolation, normalise, trim, reverse, EQ identity/stability, FFT "
        "spectrum, 16-bit WAV roundtrip, float WAV roundtrip, session persistence.");
}

} // namespace tq
