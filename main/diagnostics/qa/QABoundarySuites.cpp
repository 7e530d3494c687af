// "core-boundaries", "empty-audio", "file-roundtrips", "nonfinite-import" and "corrupt-import":
// the audio value's edits at tiny and awkward lengths, every channel count and rate; WAV files
// written and read back; and the reader refusing non-finite, damaged and oversized input.
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/qa/QASuites.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace tq {

namespace {

const double kRates[] = {8000, 44100, 48000, 96000, 192000};
const std::int64_t kChannelCounts[] = {1, 2, 6, 16};
const std::int64_t kFrameCounts[] = {1, 2, 127, 128, 129, 1023, 1024, 1025};

std::string whole(double value) {
    return std::to_string(static_cast<long long>(value));
}

bool allZero(const AudioClip& clip) {
    for (const Channel& channel : clip.channels)
        for (float sample : *channel)
            if (sample != 0) return false;
    return true;
}

AudioClip zeros(std::int64_t frames, std::int64_t channels, double rate) {
    return AudioClip::fromSamples(std::vector<Samples>(size_t(channels), Samples(size_t(frames), 0.0f)),
                                  rate);
}

QAOutcome coreBoundaries(QARun& run) {
    QAChecks& checks = run.checks;
    for (double rate : kRates)
        for (std::int64_t channels : kChannelCounts)
            for (std::int64_t frames : kFrameCounts) {
                const AudioClip fixture = qaClip(frames, channels, rate);
                const std::string p =
                    "r" + whole(rate) + "-c" + std::to_string(channels) + "-n" + std::to_string(frames);
                checks.check(qaEqual(fixture.processed(std::nullopt, "Gain", 0), fixture), p + "-gain-unity");
                checks.check(
                    qaEqual(
                        fixture.processed(std::nullopt, "Reverse", 0).processed(std::nullopt, "Reverse", 0),
                        fixture),
                    p + "-reverse-twice");
                checks.check(qaEqual(fixture.trim({0, fixture.duration()}), fixture), p + "-full-trim");
                checks.check(allZero(fixture.processed(std::nullopt, "Silence", 0)), p + "-silence");

                const double t = double(frames - 1) / rate;
                const AudioClip last = fixture.processed(TimeRange{t, t}, "Silence", 0);
                bool isolated = last.frames() == frames && last.channelCount() == fixture.channelCount();
                for (size_t c = 0; isolated && c < last.channelCount(); ++c) {
                    const Samples& edited = last.channel(c);
                    const Samples& source = fixture.channel(c);
                    isolated = !edited.empty() && edited.size() == source.size() && edited.back() == 0 &&
                               std::equal(source.begin(), source.end() - 1, edited.begin());
                }
                checks.check(isolated, p + "-last-sample-isolation");

                const AudioClip silent = zeros(frames, channels, rate);
                checks.check(qaEqual(silent.processed(std::nullopt, "Normalise", 0), silent),
                             p + "-silent-normalise");
            }
    return QAOutcome::completed;
}

QAOutcome emptyAudio(QARun& run) {
    const AudioClip empty = AudioClip::fromSamples({Samples()}, 48000);
    run.checks.check(empty.processed(std::nullopt, "Gain", 0).frames() == 0, "empty-gain-no-crash");
    run.checks.check(empty.processed(std::nullopt, "Reverse", 0).frames() == 0, "empty-reverse-no-crash");
    return QAOutcome::completed;
}

QAOutcome fileRoundtrips(QARun& run) {
    QAChecks& checks = run.checks;
    for (double rate : kRates)
        for (std::int64_t channels : kChannelCounts)
            for (bool floatSamples : {false, true}) {
                const std::string flag = floatSamples ? "true" : "false";
                const AudioClip fixture = qaClip(1025, channels, rate);
                const std::vector<std::uint8_t> bytes = fixture.wav(floatSamples);
                const std::filesystem::path file =
                    run.folder / ("\u00e9 \u97f3 space-" + whole(rate) + "-" + std::to_string(channels) +
                                  "-" + flag + ".wav");
                qaWriteFile(file, bytes);
                std::vector<double> fractions;
                const AudioClip decoded =
                    AudioClip::read(file, [&](double fraction) { fractions.push_back(fraction); });
                const std::string p = "file-r" + whole(rate) + "-c" + std::to_string(channels) + "-f" + flag;
                checks.check(decoded.frames() == 1025 && decoded.rate == rate &&
                                 std::int64_t(decoded.channelCount()) == channels,
                             p + "-shape");
                checks.check(qaWithin(decoded, fixture, floatSamples ? 1e-8f : 7e-5f), p + "-samples");
                checks.check(qaReadFile(file) == bytes, p + "-source-unchanged");
                checks.check(!fractions.empty() && fractions.back() == 1.0 &&
                                 std::is_sorted(fractions.begin(), fractions.end()),
                             p + "-progress");
            }
    return QAOutcome::completed;
}

QAOutcome nonfiniteImport(QARun& run) {
    QAChecks& checks = run.checks;
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 3; ++i) {
        AudioClip clip = qaClip(256, 2, 48000);
        Samples second = clip.channel(1);
        second[127] = values[i];
        clip.channels[1] = std::make_shared<const Samples>(std::move(second));
        const std::filesystem::path file = run.folder / ("bad-" + std::to_string(i) + ".wav");
        qaWriteFile(file, clip.wav(true));
        checks.check(qaThrows([&] { AudioClip::read(file); }), "reject-nonfinite-" + std::to_string(i));
    }
    const AudioClip tiny = AudioClip::fromSamples(
        {{std::bit_cast<float>(0x00000001u), std::bit_cast<float>(0x80000001u), 0.0f, -0.0f}}, 48000);
    const std::filesystem::path file = run.folder / "tiny.wav";
    qaWriteFile(file, tiny.wav(true));
    const AudioClip decoded = AudioClip::read(file);
    hardCheck(decoded.channelCount() > 0);
    bool finite = true;
    for (float sample : decoded.channel(0))
        finite = finite && std::isfinite(sample);
    checks.check(finite && decoded.frames() == 4, "subnormal-and-zero-safe");
    return QAOutcome::completed;
}

QAOutcome corruptImport(QARun& run) {
    QAChecks& checks = run.checks;
    const std::vector<std::uint8_t> wav = qaClip(1025, 2, 48000).wav(true);
    const std::vector<std::vector<std::uint8_t>> payloads = {
        {},
        {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'},
        {0x52, 0x49, 0x46, 0x46, 0xC3, 0xBF, 0xC3, 0xBF, 0xC3, 0xBF, 0x7F, 0x57, 0x41, 0x56, 0x45},
        std::vector<std::uint8_t>(wav.begin(), wav.begin() + 20),
    };
    for (size_t i = 0; i < payloads.size(); ++i) {
        const std::filesystem::path file = run.folder / ("malformed-" + std::to_string(i) + ".wav");
        qaWriteFile(file, payloads[i]);
        checks.check(qaThrows([&] { AudioClip::read(file); }), "reject-malformed-" + std::to_string(i));
    }
    const std::filesystem::path empty = run.folder / "empty.wav";
    qaWriteFile(empty, AudioClip::fromSamples({Samples()}, 48000).wav(true));
    checks.check(qaThrows([&] { AudioClip::read(empty); }), "reject-zero-frame-import");
    const std::filesystem::path wide = run.folder / "17channels.wav";
    qaWriteFile(wide, qaClip(100, 17, 48000).wav(true));
    checks.check(qaThrows([&] { AudioClip::read(wide); }), "reject-17-channel-import");
    return QAOutcome::completed;
}

} // namespace

std::vector<QASuiteEntry> qaBoundarySuites() {
    return {
        {"core-boundaries", coreBoundaries}, {"empty-audio", emptyAudio},
        {"file-roundtrips", fileRoundtrips}, {"nonfinite-import", nonfiniteImport},
        {"corrupt-import", corruptImport},
    };
}

} // namespace tq
