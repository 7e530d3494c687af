#include "main/diagnostics/DynamicsGraphicSelfTest.hpp"

#include "live/TonquillLive.h"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/devices/LiveRackStep.hpp"
#include "main/diagnostics/AuditRoutines.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/rackwindows/CharacterGraphics.hpp"
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "platform/devices/PcmBuffer.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tq {

namespace {

RackEffect make(EffectKind kind, ParameterValues values) { return RackEffect(kind, std::move(values)); }

// |N|/|D| of one section at frequency f.
double magnitude(const Biquad& s, double f, double rate) {
    const double w = 2 * std::numbers::pi * f / rate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    const std::complex<double> n = s.b0 + s.b1 * z1 + s.b2 * z2;
    const std::complex<double> d = 1.0 + s.a1 * z1 + s.a2 * z2;
    return std::sqrt(std::norm(n) / std::max(std::norm(d), 1e-20));
}

} // namespace

void dynamicsGraphicSelfTest() {
    const AudioClip signal = auditSignal(48000, 0.6, 2);

    // 1. Live/Apply parity of the compressor, peak and RMS detection.
    for (double detector : {0.0, 1.0}) {
        const RackEffect a = make(EffectKind::compressor, {{"threshold", -24}, {"ratio", 6}, {"knee", 12}, {"mix", 65},
                                                           {"range", 9}, {"detector", detector}, {"makeup", 4}});
        const AudioClip live = auditLive(signal, a, 317);
        hardCheck(auditDifference(live, effectProcessed(signal, a)) < 1e-4, "compressor live/Apply parity");
    }

    // 2. Parallel dry identity.
    {
        const RackEffect b = make(EffectKind::compressor, {{"mix", 0}, {"makeup", 18}, {"threshold", -48}});
        const AudioClip dry = effectProcessed(signal, b);
        hardCheck(dry.channels.size() == signal.channels.size(), "parallel dry channels");
        for (size_t c = 0; c < dry.channels.size(); ++c) hardCheck(*dry.channels[c] == *signal.channels[c], "parallel dry identity");
    }

    // 3. Dynamics transfer accuracy.
    const RackEffect c = make(EffectKind::compressor, {{"threshold", -24}, {"ratio", 4}, {"attack", 0.1}, {"release", 10},
                                                       {"knee", 12}, {"range", 30}, {"mix", 70}, {"makeup", 3}});
    for (double level : {-40.0, -24.0, -12.0, 0.0}) {
        const float sample = float(std::pow(10.0, level / 20));
        const AudioClip probe = AudioClip::fromSamples({Samples(24000, sample)}, 48000);
        const AudioClip out = effectProcessed(probe, c);
        hardCheck(!out.channels.empty() && !out.channels[0]->empty(), "transfer probe rendered");
        const double got = 20 * std::log10(std::abs(double(out.channels[0]->back())));
        hardCheck(std::abs(got - dynamicsOutputDB(level, c)) <= 0.001, "dynamics transfer accuracy");
    }

    // 4. Limiter ceiling.
    const RackEffect limiter = make(EffectKind::limiter, {{"drive", 18}, {"ceiling", -2}, {"release", 150}});
    const AudioClip limited = effectProcessed(signal, limiter);
    for (const Channel& channel : limited.channels)
        for (float s : *channel) hardCheck(std::abs(s) <= 0.7943382f, "limiter ceiling");

    // 5. Live/Apply parity of the limiter.
    hardCheck(auditDifference(auditLive(signal, limiter, 317), limited) < 1e-4, "limiter live/Apply parity");

    // 6. Per-effect meters.
    {
        const PcmFormat format = PcmFormat::standard(48000, 2);
        PcmBuffer buffer(format, 1024);
        hardCheck(buffer.capacity() == 1024, "meter buffer");
        LiveRackStep step(c, format, nullptr, nullptr);
        for (int n = 0; n < 12; ++n) {
            buffer.setFrameLength(1024);
            for (std::uint32_t ch = 0; ch < 2; ++ch) std::fill_n(buffer.channel(ch), 1024, 0.5f);
            hardCheck(step.process(buffer, 1024), "meter block processed");
        }
        hardCheck(step.builtin() != nullptr, "meter engine handle");
        hardCheck(std::abs(tq_builtin_dynamics_meter(step.builtin(), 0) - -6.0206) < 0.01, "input meter");
        hardCheck(tq_builtin_dynamics_meter(step.builtin(), 2) > 5, "reduction meter");
    }

    // 7. Filter graphics.
    for (EffectKind kind : {EffectKind::eq, EffectKind::highpass, EffectKind::lowpass, EffectKind::notch, EffectKind::dehum}) {
        for (double rate : {8000.0, 48000.0, 96000.0}) {
            const std::vector<Biquad> sections = characterFilters(RackEffect(kind), rate);
            hardCheck(!sections.empty(), "filter sections");
            for (double f : {20.0, 100.0, 1000.0, std::min(0.45 * rate, 20000.0)})
                for (const Biquad& s : sections) hardCheck(std::isfinite(magnitude(s, f, rate)), "finite response");
        }
    }

    printLine("PASS: dynamics transfer accuracy, parallel dry identity, live/Apply parity, limiter ceiling, "
              "per-effect meters and filter graphics.");
}

} // namespace tq
