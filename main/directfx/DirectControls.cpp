#include "main/directfx/DirectControls.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// min(x, upper), then at least lower: as the knob holds every number.
double held(double x, const ParameterRange& range) {
    return std::max(range.lower, std::min(x, range.upper));
}

} // namespace

double DirectControlScale::fraction(double value, const ParameterRange& range, bool logarithmic) {
    const double lower = range.lower, upper = range.upper;
    if (!std::isfinite(value)) value = lower;
    const double v = std::min(std::max(lower, value), upper);
    if (upper == lower) return 0;
    if (logarithmic && lower > 0) return std::log(v / lower) / std::log(upper / lower);
    return (v - lower) / (upper - lower);
}

double DirectControlScale::value(double fraction, const ParameterRange& range, bool logarithmic) {
    const double lower = range.lower, upper = range.upper;
    if (!std::isfinite(fraction)) fraction = 0;
    const double f = std::max(std::min(fraction, 1.0), 0.0);
    if (logarithmic && lower > 0) return lower * std::pow(upper / lower, f);
    return lower + (upper - lower) * f;
}

bool DirectControlScale::logarithmic(const EffectParameter& parameter) {
    return parameter.unit == "Hz" && parameter.range.lower > 0;
}

double DirectKnobGesture::candidate(double current, double translation) {
    if (!start) start = current;
    return *start + translation / -160.0;
}

double DirectKnob::fraction(const EffectParameter& parameter, double value) {
    double v = std::isfinite(value) ? value : parameter.initial;
    v = held(v, parameter.range);
    if (parameter.integral()) v = std::round(v);
    return DirectControlScale::fraction(v, parameter.range, DirectControlScale::logarithmic(parameter));
}

double DirectKnob::normalised(const EffectParameter& parameter, double fraction) {
    const double v =
        DirectControlScale::value(fraction, parameter.range, DirectControlScale::logarithmic(parameter));
    return parameter.normalized(v);
}

std::vector<DirectParameterGroup> DirectGrouping::groups(const RackEffect& effect) {
    const std::vector<EffectParameter>& all = effect.kind.parameters();
    std::vector<DirectParameterGroup> groups;
    if (effect.kind == EffectKind::parametric) {
        groups.push_back(
            {"Band count", {all.begin(), all.begin() + std::min<std::size_t>(1, all.size())}, 0});
        const int bands = std::max(0, int(effect.value("bands")));
        for (int b = 0; b < bands; ++b) {
            const std::string prefix = "b" + std::to_string(b);
            DirectParameterGroup group{"EQ band " + std::to_string(b + 1), {}, b + 1};
            // "b1" must not take the rows of band 10 and up: a band key is its prefix and one letter.
            for (const EffectParameter& parameter : all)
                if (parameter.id.size() == prefix.size() + 1 && parameter.id.starts_with(prefix))
                    group.parameters.push_back(parameter);
            groups.push_back(std::move(group));
        }
    } else if (effect.kind == EffectKind::multiband) {
        groups.push_back(
            {"Crossovers & output", {all.begin(), all.begin() + std::min<std::size_t>(6, all.size())}, 0});
        const char* titles[] = {"Low band", "Low-mid band", "High-mid band", "High band"};
        for (int k = 0; k < 4; ++k) {
            const std::string prefix = "mb" + std::to_string(k);
            DirectParameterGroup group{titles[k], {}, k + 1};
            for (const EffectParameter& parameter : all)
                if (parameter.id.starts_with(prefix)) group.parameters.push_back(parameter);
            groups.push_back(std::move(group));
        }
    } else {
        groups.push_back({"Controls", all, 0});
    }
    return groups;
}

bool DirectHierarchy::primary(EffectKind kind, std::string_view key) {
    switch (kind) {
    case EffectKind::lowpass:
    case EffectKind::highpass:
        return key == "cutoff";
    case EffectKind::notch:
    case EffectKind::deesser:
    case EffectKind::dehum:
        return key == "frequency";
    case EffectKind::chorus:
    case EffectKind::flanger:
    case EffectKind::tremolo:
        return key == "rate";
    case EffectKind::parametric:
        return key == "bands" || key.ends_with('f') || key.ends_with('g');
    case EffectKind::gate:
    case EffectKind::compressor:
        return key == "threshold";
    case EffectKind::saturation:
        return key == "drive";
    case EffectKind::width:
        return key == "width";
    case EffectKind::multiband:
        return key == "cross1" || key == "cross2" || key == "cross3" || key == "output" || key == "mix";
    case EffectKind::limiter:
        return key == "ceiling";
    case EffectKind::delay:
        return key == "time";
    case EffectKind::reverb:
        return key == "decay";
    case EffectKind::vst3:
    case EffectKind::audioUnit:
    case EffectKind::eq:
        return false;
    }
    return false;
}

int directGroupColumns(EffectKind kind, const DirectParameterGroup& group,
                       std::optional<bool> horizontalControls) {
    if (kind == EffectKind::multiband) return 5;
    if (group.parameters.empty()) return 1;
    const int limit = horizontalControls.value_or(true) ? 10 : 3;
    return std::min(int(group.parameters.size()), limit);
}

} // namespace tq
