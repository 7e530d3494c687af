#include "main/diagnostics/EffectParameterAudit.hpp"

#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/CancelTest.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/devices/LiveRackStep.hpp"
#include "main/diagnostics/AuditRoutines.hpp"
#include "main/diagnostics/HardCheck.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr std::int64_t kSegment = 4096;

std::string kindName(EffectKind kind) {
    return std::string(effectCaseName(kind));
}

AudioClip offline(const AudioClip& clip, const RackEffect& effect) {
    return effectProcessed(clip, effect, neverCancelled);
}

bool finite(const AudioClip& clip) {
    for (const Channel& channel : clip.channels)
        if (!std::all_of(channel->begin(), channel->end(), [](float x) { return std::isfinite(x); }))
            return false;
    return true;
}

// The largest absolute sample over every channel; none for a render without samples.
std::optional<double> peakOf(const AudioClip& clip) {
    std::optional<double> peak;
    for (const Channel& channel : clip.channels)
        for (float x : *channel)
            peak = std::max(peak.value_or(0.0), std::fabs(double(x)));
    return peak;
}

// The parity bound: `scale` times the render's peak, at least times 1 (times 1 for an empty one).
double tolerance(const AudioClip& render, double scale) {
    return std::max(peakOf(render).value_or(1.0), 1.0) * scale;
}

// A fresh effect of `kind` with every row of `table` at its lower or upper bound: combination 0
// all lower, 1 all upper, 2 the odd positions upper.
RackEffect combination(EffectKind kind, const std::vector<EffectParameter>& table, int n) {
    RackEffect effect(kind);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool upper = n == 1 || (n == 2 && i % 2 == 1);
        effect.values[table[i].id] = upper ? table[i].range.upper : table[i].range.lower;
    }
    return effect;
}

} // namespace

void EffectAudit::check(bool condition, const std::string& label) {
    ++checks;
    if (condition) return;
    failures.push_back(label);
    printLine(("AUDIT FAIL: " + label).c_str());
}

RackEffect auditBaseEffect(EffectKind kind) {
    RackEffect effect(kind);
    switch (kind) {
    case EffectKind::parametric:
        effect.values["bands"] = 20;
        effect.values["b0g"] = 6;
        for (int band = 1; band < 20; ++band)
            effect.values["b" + std::to_string(band) + "g"] = 0;
        break;
    case EffectKind::gate:
        effect.values["release"] = 20;
        effect.values["threshold"] = -20;
        break;
    case EffectKind::multiband:
        for (int band = 0; band < 4; ++band)
            effect.values["mb" + std::to_string(band) + "threshold"] = -36;
        break;
    default:
        break;
    }
    return effect;
}

RackEffect auditEndpoint(const RackEffect& base, const EffectParameter& parameter, bool high) {
    RackEffect effect = base;
    const std::string& id = parameter.id;
    const bool parametric = base.kind == EffectKind::parametric;
    if (parametric && id.size() > 1 && id[0] == 'b' && id != "bands") {
        const std::string band = id.substr(0, id.size() - 1);
        effect.values[band + "g"] = 6;
        effect.values[band + "f"] = 1000;
    }
    double value = high ? parameter.range.upper : parameter.range.lower;
    if (high && parametric && !id.empty() && id.back() == 't' && id != "bands") value = 5;
    effect.values[id] = value;
    return effect;
}

std::vector<AutomationBlock> automationBlocks(std::int64_t frames, int block) {
    const auto size = std::int64_t(std::clamp(block, 1, int(LiveRackStep::kMaxFrames)));
    std::vector<AutomationBlock> blocks;
    for (std::int64_t segment = 0; segment * kSegment < frames; ++segment) {
        const std::int64_t end = std::min(frames, (segment + 1) * kSegment);
        for (std::int64_t start = segment * kSegment; start < end; start += size)
            blocks.push_back({start, std::min(size, end - start), segment, segment % 7 == 6});
    }
    return blocks;
}

RackEffect automationEffect(const RackEffect& base, const std::vector<EffectParameter>& table,
                            std::int64_t segment) {
    RackEffect effect = base;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ParameterRange& range = table[i].range;
        effect.values[table[i].id] =
            range.lower + double((std::int64_t(i) + segment) % 7) / 6 * (range.upper - range.lower);
    }
    return effect;
}

AudioClip auditAutomated(const AudioClip& signal, const RackEffect& base,
                         const std::vector<EffectParameter>& table, int block) {
    const PcmFormat format = PcmFormat::standard(48000, 2);
    LiveRackStep step(base, format, nullptr, nullptr);
    PcmBuffer buffer(format, LiveRackStep::kMaxFrames);
    std::vector<Samples> result;
    for (const Channel& channel : signal.channels)
        result.push_back(*channel);
    const std::uint32_t channels = std::uint32_t(std::min<std::size_t>(2, result.size()));
    std::int64_t segment = -1;
    for (const AutomationBlock& each : automationBlocks(signal.frames(), block)) {
        if (each.segment != segment) {
            segment = each.segment;
            step.update(automationEffect(base, table, segment), each.bypassed);
        }
        const auto count = std::uint32_t(each.count);
        buffer.setFrameLength(count);
        for (std::uint32_t c = 0; c < 2; ++c) {
            float* out = buffer.channel(c);
            const Samples& input = result[std::min<std::size_t>(c, result.size() - 1)];
            std::copy_n(input.begin() + each.start, count, out);
        }
        if (!step.process(buffer, count)) throw pluginError("Unstable automation: " + kindName(base.kind));
        for (std::uint32_t c = 0; c < channels; ++c)
            std::copy_n(buffer.channel(c), count, result[c].begin() + each.start);
    }
    return AudioClip::fromSamples(std::move(result), signal.rate);
}

void EffectAudit::auditKind(const AudioClip& signal, EffectKind kind,
                            const std::vector<EffectParameter>& table) {
    const std::string name = kindName(kind);
    const RackEffect base = auditBaseEffect(kind);
    for (const EffectParameter& parameter : table) {
        const RackEffect low = auditEndpoint(base, parameter, false);
        const RackEffect high = auditEndpoint(base, parameter, true);
        const AudioClip lowRender = offline(signal, low);
        const AudioClip highRender = offline(signal, high);
        check(finite(lowRender) && finite(highRender), name + " " + parameter.id + ": finite endpoints");
        check(auditDifference(lowRender, highRender) > 1e-7,
              name + " " + parameter.id + ": control changes audio when active");
        for (const auto* endpoint : {&low, &high}) {
            const AudioClip& render = endpoint == &low ? lowRender : highRender;
            const double difference = auditDifference(auditLive(signal, *endpoint, 317), render);
            check(difference < tolerance(render, 2e-4), name + " " + parameter.id + "=" +
                                                            numberText(endpoint->value(parameter.id)) +
                                                            ": live/Apply error " + numberText(difference));
        }
    }
    for (double rate : {8000.0, 44100.0, 96000.0})
        for (int channels : {1, 2}) {
            const AudioClip short_ = auditSignal(rate, 0.23, channels);
            const std::string where = numberText(rate) + "/" + std::to_string(channels);
            for (int n = 0; n < 3; ++n) {
                const RackEffect effect = combination(kind, table, n);
                const AudioClip render = offline(short_, effect);
                const double difference = auditDifference(render, auditLive(short_, effect, 127));
                check(finite(render), name + " combined " + std::to_string(n) + " finite " + where);
                check(difference < tolerance(render, 0.001), name + " combined " + std::to_string(n) +
                                                                 " parity " + where + ": " +
                                                                 numberText(difference));
            }
        }
    const double automation =
        auditDifference(auditAutomated(signal, base, table, 127), auditAutomated(signal, base, table, 1024));
    check(automation < 1e-4, name + ": simultaneous parameter changes and bypass across callback sizes");
    parameters += int(table.size());
    printLine(("AUDIT checked: " + std::string(kind.rawValue()) + " · " + std::to_string(table.size()) +
               " parameters")
                  .c_str());
}

void EffectAudit::eqSweep(const AudioClip& signal) {
    for (int type = 0; type <= 10; ++type)
        for (double gain : {-24.0, 24.0})
            for (double q : {0.2, 18.0}) {
                RackEffect effect(
                    EffectKind::parametric,
                    {{"bands", 20}, {"b19t", type}, {"b19f", 1500}, {"b19g", gain}, {"b19q", q}});
                const AudioClip render = offline(signal, effect);
                const double difference = auditDifference(auditLive(signal, effect, 317), render);
                check(difference < tolerance(render, 2e-4), "EQ filter " + std::to_string(type) +
                                                                " gain/Q corner " + numberText(gain) + "/" +
                                                                numberText(q));
            }
}

void EffectAudit::finish() const {
    printLine(("AUDIT: " + std::to_string(parameters) + " parameters, " + std::to_string(checks) +
               " checks, " + std::to_string(failures.size()) + " failures")
                  .c_str());
    if (failures.empty()) return;
    std::string message;
    for (const std::string& label : failures)
        message += (message.empty() ? "" : "\n") + label;
    throw pluginError(message);
}

void effectParameterAudit() {
    const AudioClip signal = auditSignal(48000, 2.1, 2);
    EffectAudit audit;
    for (EffectKind kind : liveBuiltinKinds())
        audit.auditKind(signal, kind, EffectKind::parameterCache()[kind.tag()]);
    audit.eqSweep(signal);
    effectControlAudit();
    audit.finish();
}

} // namespace tq
