// "--test-large-import FILE": imports the six-channel, 24-bit, 96 kHz field recording of over 4 GB
// through the real document model and proves that nothing was lost or reinterpreted: length,
// channels and rate, bit-exact samples at four places, the iXML channel labels, no guessed
// ambisonic order, and the live render path reading all six channels near the end.
#include "main/audio/clip/PluginError.hpp"
#include "main/devices/LiveRenderState.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

constexpr std::size_t channelCount = 6;
constexpr std::int64_t frameCount = 238183470;
constexpr double sampleRate = 96000;
constexpr std::int64_t dataOffset = 6144;
constexpr std::int64_t bytesPerFrame = 18;
constexpr std::int64_t probeFrames = 256;

// Closes the fixture on every way out; an error of closing is of no interest.
struct ReadOnlyFile {
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd < 0) throw pluginError("Could not open " + path.string() + ": " + std::strerror(errno));
    }
    ~ReadOnlyFile() { ::close(fd); }
    int fd;
};

void probe(const ReadOnlyFile& file, const AudioClip& clip, std::int64_t start) {
    std::int64_t offset = 0;
    if (__builtin_mul_overflow(bytesPerFrame, start, &offset) ||
        __builtin_add_overflow(offset, dataOffset, &offset))
        throw pluginError("Large import probe offset overflows");
    std::uint8_t bytes[probeFrames * bytesPerFrame];
    std::size_t have = 0;
    while (have < sizeof bytes) {
        const ssize_t got =
            ::pread(file.fd, bytes + have, sizeof bytes - have, off_t(offset + std::int64_t(have)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw pluginError(std::string("Large import probe read failed: ") + std::strerror(errno));
        if (got == 0) break;
        have += std::size_t(got);
    }
    // A file shorter than its declared data ends the check as a failure, never past the buffer.
    if (have < sizeof bytes) throw pluginError("Large import probe read short");
    for (std::int64_t j = 0; j < probeFrames; ++j)
        for (std::size_t c = 0; c < channelCount; ++c) {
            const std::uint8_t* at = bytes + bytesPerFrame * j + 3 * std::int64_t(c);
            std::int32_t value =
                std::int32_t(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16);
            if (value & 0x800000) value -= 0x1000000;
            const float expected = float(value) * std::ldexp(1.0f, -23);
            if (clip.channel(c)[std::size_t(start + j)] != expected)
                throw pluginError("Channel sample mismatch");
        }
}

} // namespace

void largeImportCheck(const std::filesystem::path& file) {
    Studio studio;
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>());
    studio.load({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    awaitIdle(studio, std::chrono::seconds(300), std::chrono::milliseconds(50));
    if (studio.busy() || studio.sessions().size() != 1) throw pluginError(studio.status().toStdString());

    const AudioClip clip = studio.clip();
    const std::int64_t n = clip.frames();
    if (clip.channelCount() != channelCount || n != frameCount || clip.rate != sampleRate)
        throw pluginError("Large import length/channel mismatch");
    {
        const ReadOnlyFile fixture(file);
        for (std::int64_t start : {std::int64_t(0), n / 4, n / 2, n - 257})
            probe(fixture, clip, start);
    }

    const Session& document = studio.active();
    const std::vector<std::string> names = {"MixL", "MixR", "Raining bird", "Track 2", "Track 3", "Track 4"};
    if (!document.sourceFormat || document.sourceFormat->channelNames != names)
        throw pluginError("iXML channel names missing");
    if (document.spatialFormat) throw pluginError("Undeclared ambisonic order must not be guessed");

    // The live render state built directly, no player and no device.
    const std::int64_t position =
        std::clamp<std::int64_t>(std::int64_t((double(n) / sampleRate - 0.01) * sampleRate), 0, n - 1);
    // Half a frame more, so that the state's own truncation of seconds lands on `position`.
    LiveRenderState state(clip, (double(position) + 0.5) / sampleRate, false, {}, 0);
    PcmBuffer output(state.format(), 128);
    output.setFrameLength(128);
    if (state.fill(128, output.bufferList()) != 0) throw pluginError("Large playback read failed");
    for (std::size_t c = 0; c < channelCount; ++c)
        if (output.channel(std::uint32_t(c))[0] != clip.channel(c)[std::size_t(position)])
            throw pluginError("Playback channel mismatch");

    std::printf(
        "PASS: actual QUISTERN import: 6 channels, 238183470 frames, 96 kHz, all channel labels; bit-exact "
        "24-bit probes at beginning, quarter, middle and end; six-channel playback near end. Source "
        "unchanged.\n");
}

} // namespace tq
