// "--test-live-core" and "--test-live-performance", second half: the live rack sounds like Apply.
// The gain preview's smoothing, every built-in kind in 317-frame slices against the offline
// render, the filter slopes, the twenty-band EQ; with device tests, plug-in parameter changes while
// the step runs, state capture and restore, live bypass, loop wrapping of the render callback, a
// short silent run on the output device, an in-place update of a built-in step, and an installed
// VST3 effect named by the environment.
#include "live/TonquillLive.h"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/devices/LiveRackPlayer.hpp"
#include "main/devices/LiveVSTStore.hpp"
#include "main/diagnostics/AuditRoutines.hpp"
#include "main/diagnostics/BandEQUnit.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Catalogue.hpp"
#include "main/plugins/VST3Folders.hpp"

#include <QEventLoop>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>

namespace tq {
namespace {

constexpr double kLiveRackRate = 48000;
constexpr std::uint32_t kSlice = 317;

struct ControlDeleter {
    void operator()(TqControlBlock* block) const { tq_control_free(block); }
};

struct Section {
    double b0, b1, b2, a1, a2;
};

double response(const std::vector<Section>& cascade, double frequency, double rate) {
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * frequency / rate);
    const std::complex<double> z2 = z1 * z1;
    double magnitude = 1;
    for (const Section& s : cascade) {
        const double num = std::norm(s.b0 + s.b1 * z1 + s.b2 * z2);
        const double den = std::max(std::norm(1.0 + s.a1 * z1 + s.a2 * z2), 1e-20);
        magnitude *= std::sqrt(num / den);
    }
    return magnitude;
}

AudioClip testClip() {
    Samples left(32768), right(32768);
    for (std::size_t k = 0; k < left.size(); ++k) {
        left[k] = float(0.3 * std::sin(0.061 * double(k)) + 0.1 * std::cos(0.29 * double(k)));
        right[k] = left[k] * -0.7f;
    }
    return AudioClip(
        {std::make_shared<const Samples>(std::move(left)), std::make_shared<const Samples>(std::move(right))},
        kLiveRackRate);
}

// The largest difference of the step's output in 317-frame slices from the Apply render, the live
// output `lag` frames late.
double sliceDifference(LiveRackStep& step, PcmBuffer& buffer, const AudioClip& clip, const AudioClip& applied,
                       std::int64_t lag) {
    double largest = 0;
    const std::int64_t frames = clip.frames();
    for (std::int64_t start = 0; start < frames; start += kSlice) {
        const auto count = std::uint32_t(std::min<std::int64_t>(kSlice, frames - start));
        buffer.setFrameLength(count);
        for (std::uint32_t c = 0; c < 2; ++c)
            std::copy_n(clip.channels[c]->data() + start, count, buffer.channel(c));
        hardCheck(step.process(buffer, count));
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::int64_t k = start + i;
                if (k < lag) continue;
                const double expected = (*applied.channels[c])[std::size_t(k - lag)];
                largest = std::max(largest, std::abs(double(buffer.channel(c)[i]) - expected));
            }
    }
    return largest;
}

// The shortest text that reads back to the same 32-bit float, locale-free.
std::string floatText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, float(value)).ptr;
    return std::string(text, end);
}

void fillConstant(PcmBuffer& buffer, float left, float right) {
    buffer.setFrameLength(1024);
    std::fill_n(buffer.channel(0), 1024, left);
    std::fill_n(buffer.channel(1), 1024, right);
}

float parameterValue(const EffectUnit& unit, std::uint64_t address) {
    for (const UnitParameter& p : unit.parameters())
        if (p.address == address) return p.value;
    return std::nanf("");
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw pluginError("Could not read " + path + ".");
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A state file named by the environment is read only when it is a regular file of this user and
// no folder above it lets others replace it.
bool trustedStateFile(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) return false;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(path, error).parent_path();
    if (error) return false;
    for (;;) {
        if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IWOTH)) return false;
        if (folder == folder.root_path()) return true;
        folder = folder.parent_path();
    }
}

// The VST3 effect under test: the bundle and state that TQ_LIVE_TEST_VST3 and
// TQ_LIVE_TEST_VST3_STATE name, when the state is trusted and the bundle is a scanned effect of
// the VST3 folders; nothing otherwise (the check is skipped).
std::optional<VST3Descriptor> installedTestVST3() {
    const char* bundle = std::getenv("TQ_LIVE_TEST_VST3");
    const char* state = std::getenv("TQ_LIVE_TEST_VST3_STATE");
    if (!bundle || !*bundle || !state || !*state) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_directory(bundle, error) || !trustedStateFile(state)) return std::nullopt;
    const std::vector<VSTCatalogEntry> catalogue = loadVST3Catalogue();
    const auto wanted = std::filesystem::weakly_canonical(bundle, error);
    for (const VSTCatalogEntry& entry : catalogue) {
        if (std::filesystem::weakly_canonical(entry.path, error) != wanted) continue;
        VST3Descriptor descriptor{entry.path, entry.effect.classID, entry.effect.name, {}};
        try {
            descriptor.path = checkInstalledVST3(descriptor, catalogue);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        descriptor.state = readFile(state);
        return descriptor;
    }
    return std::nullopt;
}

void runMainLoop(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void liveRackSelfTest(bool includeDeviceTests) {
    // 1. The selection-gain preview: exactly 1 outside the range, 1 % of the way per frame inside.
    std::unique_ptr<TqControlBlock, ControlDeleter> control(tq_control());
    hardCheck(bool(control));
    TqControlBlock* block = control.get();
    tq_gain_set(block, 1000, 2000, 0.5f);
    hardCheck(tq_gain_sample(block, 0) == 1.0f);
    for (int frame = 0; frame < 1000; ++frame)
        tq_gain_sample(block, frame);
    hardCheck(std::abs(tq_gain_sample(block, 1500) - 0.5f) < 1e-4f);
    hardCheck(tq_gain_sample(block, 2000) == 1.0f);
    tq_gain_set(block, 1000, 2000, 1.0f);
    for (int i = 0; i < 1200; ++i)
        tq_gain_sample(block, 1500);
    hardCheck(std::abs(tq_gain_sample(block, 1500) - 1.0f) < 1e-4f);

    // 2. Fixtures.
    const AudioClip clip = testClip();
    const PcmFormat format = PcmFormat::standard(kLiveRackRate, 2);
    PcmBuffer buffer(format, 1024);
    hardCheck(buffer.capacity() == 1024);

    // 3. Every built-in kind live in 317-frame slices against Apply.
    for (EffectKind kind : liveBuiltinKinds()) {
        RackEffect effect(kind);
        if (kind == EffectKind::parametric) effect.values["b2g"] = 7;
        if (kind == EffectKind::eq) effect.values["low"] = 4;
        LiveRackStep step(effect, format, nullptr, nullptr);
        const AudioClip applied = effectProcessed(clip, effect);
        const double difference =
            sliceDifference(step, buffer, clip, applied, kind == EffectKind::limiter ? 239 : 0);
        if (!(difference < 0.002))
            throw pluginError("Live " + std::string(effectCaseName(kind)) +
                              " differs from Apply: " + floatText(difference));
    }

    // 4. Filter slopes against Butterworth cascades at 1 kHz.
    for (const bool lowpass : {true, false}) {
        const double reference = lowpass ? 10000 : 100;
        for (int slope = 0; slope < 3; ++slope) {
            const int order = 2 << slope;
            const double w0 = 2 * std::numbers::pi * 1000 / kLiveRackRate;
            std::vector<Section> cascade;
            for (int k = 1; k <= order / 2; ++k) {
                const double twoQ =
                    slope == 0 ? std::sqrt(2.0) : 1 / std::cos((2 * k - 1) * std::numbers::pi / (2 * order));
                const double alpha = std::sin(w0) / twoQ, a0 = 1 + alpha;
                const double b0 = (lowpass ? 1 - std::cos(w0) : 1 + std::cos(w0)) / 2 / a0;
                cascade.push_back(
                    {b0, lowpass ? 2 * b0 : -2 * b0, b0, -2 * std::cos(w0) / a0, (1 - alpha) / a0});
            }
            hardCheck(std::abs(20 * std::log10(response(cascade, 1000, kLiveRackRate)) + 3.0103) < 0.001);
            double x =
                std::tan(std::numbers::pi * reference / kLiveRackRate) / std::tan(std::numbers::pi * 1000 / kLiveRackRate);
            if (!lowpass) x = 1 / x;
            hardCheck(std::abs(response(cascade, reference, kLiveRackRate) -
                               1 / std::sqrt(1 + std::pow(x, 2 * order))) < 1e-6);
            const RackEffect filter(lowpass ? EffectKind::lowpass : EffectKind::highpass,
                                    {{"cutoff", 1000}, {"q", 0.707}, {"slope", slope}});
            hardCheck(auditDifference(effectProcessed(clip, filter), auditLive(clip, filter, int(kSlice))) <
                      1e-4);
        }
    }

    // 5. The twentieth band of the parametric EQ through every filter type.
    for (int type = 0; type <= 10; ++type) {
        const RackEffect eq(EffectKind::parametric,
                            {{"bands", 20}, {"b19t", type}, {"b19f", 1000}, {"b19g", 6}, {"b19q", 0.707}});
        const Biquad band = Biquad::eqBand(eq, 19, kLiveRackRate);
        const auto m = [&](double f) { return band.magnitude(f, kLiveRackRate); };
        switch (type) {
        case 1:
            hardCheck(m(40) > 1.9 && std::abs(m(16000) - 1) < 0.01);
            break;
        case 2:
            hardCheck(m(16000) > 1.9 && std::abs(m(40) - 1) < 0.01);
            break;
        case 3:
            hardCheck(m(1000) < 1e-4);
            break;
        case 4:
            hardCheck(m(40) < 0.01 && m(16000) > 0.99);
            break;
        case 5:
            hardCheck(m(40) > 0.99 && m(16000) < 0.01);
            break;
        case 6:
            hardCheck(m(40) == 1 && m(16000) == 1);
            break;
        default:
            break;
        }
        LiveRackStep step(eq, format, nullptr, nullptr);
        hardCheck(sliceDifference(step, buffer, clip, effectProcessed(clip, eq), 0) < 1e-4);
    }
    printLine("PASS: twenty-band EQ shelves, notch, HPF, LPF, bypass and live/render parity.");

    if (!includeDeviceTests) {
        printLine("PASS: live built-in processing parity; device and AU tests explicitly excluded.");
        return;
    }

    // 7. Band EQ parameter changes while its step runs, capture and restore, live bypass.
    {
        std::shared_ptr<EffectUnit> unit = makeBandEQUnit(-6);
        const RackEffect effect = bandEQEffect(*unit);
        LiveRackStep step(effect, format, unit, nullptr);
        const auto flat = [&] {
            fillConstant(buffer, 0.25f, 0.25f);
            hardCheck(step.process(buffer, 1024));
            return buffer.channel(0)[1023];
        };
        const auto toneBlock = [&] {
            buffer.setFrameLength(1024);
            for (std::uint32_t i = 0; i < 1024; ++i) {
                const double t = 2 * std::numbers::pi * double(i) / kLiveRackRate;
                buffer.channel(0)[i] = buffer.channel(1)[i] =
                    float(0.3 * std::sin(1000 * t) + 0.2 * std::sin(5000 * t));
            }
            hardCheck(step.process(buffer, 1024));
            double sum = 0;
            for (std::uint32_t i = 512; i < 1024; ++i)
                sum += double(buffer.channel(0)[i]) * buffer.channel(0)[i];
            return float(std::sqrt(sum / 512));
        };
        float last = 0;
        for (int i = 0; i < 5; ++i)
            last = flat();
        hardCheck(std::abs(last - 0.1252968f) < 0.001f);
        unit->setParameter(kBandEQGain, -12);
        for (int i = 0; i < 5; ++i)
            last = flat();
        hardCheck(std::abs(last - 0.0627972f) < 0.001f);

        unit->setParameter(bandEQAddress(0, BandEQField::type), kBandEQParametric);
        unit->setParameter(bandEQAddress(0, BandEQField::bypass), 0);
        unit->setParameter(bandEQAddress(0, BandEQField::frequency), 1000);
        unit->setParameter(bandEQAddress(0, BandEQField::bandwidth), 1);
        unit->setParameter(bandEQAddress(0, BandEQField::gain), 9);
        unit->setParameter(kBandEQGain, -3);
        for (int i = 0; i < 30; ++i)
            toneBlock();
        const float a = toneBlock();
        unit->setParameter(bandEQAddress(0, BandEQField::frequency), 5000);
        unit->setParameter(bandEQAddress(0, BandEQField::bandwidth), 2);
        unit->setParameter(bandEQAddress(0, BandEQField::gain), -9);
        unit->setParameter(kBandEQGain, -9);
        for (int i = 0; i < 30; ++i)
            toneBlock();
        const float b = toneBlock();
        hardCheck(b < 0.7f * a);

        const RackPluginDescriptor captured = describeRackUnit(*unit);
        std::shared_ptr<EffectUnit> second = makeBandEQUnit();
        restore(captured, *second);
        hardCheck(std::abs(parameterValue(*second, bandEQAddress(0, BandEQField::frequency)) - 5000) < 1.0f);
        hardCheck(std::abs(parameterValue(*second, bandEQAddress(0, BandEQField::gain)) + 9) < 0.01f);
        hardCheck(std::abs(parameterValue(*second, bandEQAddress(0, BandEQField::bandwidth)) - 2) < 0.01f);
        hardCheck(std::abs(parameterValue(*second, kBandEQGain) + 9) < 0.01f);

        unit->setParameter(bandEQAddress(0, BandEQField::bypass), 1);
        step.update(effect, true);
        hardCheck(std::abs(flat() - 0.25f) < 0.001f);
    }

    // 8. A three-frame loop wraps seamlessly inside one 1024-frame callback.
    {
        const AudioClip loop({std::make_shared<const Samples>(Samples{0.1f, 0.2f, 0.3f}),
                              std::make_shared<const Samples>(Samples{0.4f, 0.5f, 0.6f})},
                             kLiveRackRate);
        LiveRenderState state(loop, 0, true, {}, 0);
        buffer.setFrameLength(1024);
        hardCheck(state.fill(1024, buffer.bufferList()) == 0);
        hardCheck(std::abs(buffer.channel(0)[1023] - 0.1f) < 1e-4f);
        hardCheck(tq_position(state.control()) == 1);
    }

    // 9. A short silent run on the output device.
    {
        LiveRackPlayer player(clip, 0, true, {}, 0, 1, 0);
        runMainLoop(std::chrono::milliseconds(150));
        hardCheck(player.position() > 0);
        hardCheck(tq_position(player.state()->control()) >= 0);
        player.stop();
        player.stop();
    }

    // 10. A built-in step takes new settings in place.
    {
        RackEffect width(EffectKind::width);
        LiveRackStep step(width, format, nullptr, nullptr);
        width.values["width"] = 0;
        step.update(width, false);
        fillConstant(buffer, 0.3f, 0.1f);
        hardCheck(step.process(buffer, 1024));
        hardCheck(std::abs(buffer.channel(0)[900] - 0.2f) < 1e-4f);
    }

    // 11. The installed VST3 effect: processing, a second instance of the same module, state capture.
    if (const std::optional<VST3Descriptor> descriptor = installedTestVST3()) {
        const auto first = std::make_shared<LiveVSTInstance>(*descriptor);
        RackEffect effect(EffectKind::vst3);
        effect.vst3 = *descriptor;
        LiveRackStep step(effect, format, nullptr, first);
        fillConstant(buffer, 0.3f, 0.1f);
        hardCheck(step.process(buffer, 1024));
        hardCheck(std::abs(buffer.channel(0)[900] - 0.1f) < 0.001f &&
                  std::abs(buffer.channel(1)[900] - 0.3f) < 0.001f);

        LiveVSTInstance second(*descriptor);
        if (tq_vst_configure(second.handle(), 2, kLiveRackRate) != 1) throw pluginError(tq_vst_error());
        if (tq_vst_save(second.handle(), second.statePath().c_str()) != 1) throw pluginError(tq_vst_error());
        readFile(second.statePath());
        if (tq_vst_save(first->handle(), first->statePath().c_str()) != 1) throw pluginError(tq_vst_error());
        hardCheck(!readFile(first->statePath()).empty());
        printLine(("PASS: installed " + descriptor->name +
                   " live processing, shared module instances and state capture.")
                      .c_str());
    }

    printLine(
        "PASS: live built-in parity across callback boundaries, AU knob updates, live bypass and seamless "
        "loop wrapping.");
}

} // namespace tq
