// The factory starting points of every built-in kind, and the signature by which a slot's values
// are recognised as one of them.
#include "main/audio/model/EffectStartingPoint.hpp"

#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <initializer_list>
#include <string>
#include <utility>

namespace tq {

namespace {

using Point = EffectStartingPoint;

// The kind's own points and its further points (listed after them), "Default" not included.
struct PointLists {
    std::vector<Point> factory;
    std::vector<Point> extra;
};

// Multiband points set the same keys in several bands; `bands` lists which.
void setBands(ParameterValues& values, const std::vector<int>& bands,
              std::initializer_list<std::pair<const char*, double>> settings) {
    for (int band : bands)
        for (const auto& [suffix, value] : settings)
            values["mb" + std::to_string(band) + suffix] = value;
}

const std::vector<int> everyBand{0, 1, 2, 3};

std::vector<Point> multibandFactory() {
    Point transparent{"Transparent", {}};
    setBands(transparent.values, everyBand, {{"ratio", 1.5}, {"threshold", -20}, {"range", 4}, {"knee", 9}});

    Point lowEnd{"Low-end control", {}};
    setBands(lowEnd.values, everyBand, {{"threshold", -24}});
    setBands(lowEnd.values, {0}, {{"ratio", 3}, {"attack", 35}});
    setBands(lowEnd.values, {1, 2, 3}, {{"ratio", 1}, {"attack", 15}});

    Point deHarsh{"Gentle de-harsh", {}};
    setBands(deHarsh.values, everyBand, {{"attack", 5}, {"threshold", -28}, {"range", 5}});
    setBands(deHarsh.values, {0, 1}, {{"ratio", 1}});
    setBands(deHarsh.values, {2, 3}, {{"ratio", 2.5}});

    Point unity{"Unity bands", {}};
    setBands(unity.values, everyBand, {{"ratio", 1}});

    return {transparent, lowEnd, deHarsh, unity};
}

std::vector<Point> multibandExtra() {
    Point polish{"Parallel polish", {{"cross1", 180}, {"cross2", 2500}, {"cross3", 10000}, {"mix", 60}}};
    setBands(polish.values, everyBand,
             {{"ratio", 1.8}, {"threshold", -22}, {"range", 3}, {"attack", 40}, {"release", 300}});

    Point punch{"Keep the punch", {{"cross1", 90}, {"cross2", 1500}, {"cross3", 6500}}};
    setBands(punch.values, everyBand, {{"threshold", -16}, {"release", 120}, {"range", 6}});
    setBands(punch.values, {0, 1}, {{"ratio", 3}, {"attack", 70}});
    setBands(punch.values, {2, 3}, {{"ratio", 1.5}, {"attack", 15}});

    return {polish, punch};
}

PointLists pointLists(EffectKind kind) {
    using K = EffectKind;
    switch (kind) {
    case K::vst3:
    case K::audioUnit:
        return {};
    case K::lowpass:
        return {{{"Soften top end", {{"cutoff", 14000}}},
                 {"Dark tone", {{"cutoff", 6000}, {"slope", 1}}},
                 {"Steep high cut", {{"cutoff", 10000}, {"slope", 2}}}},
                {{"Vintage bandwidth", {{"cutoff", 4500}, {"q", 0.707}, {"slope", 1}}},
                 {"Resonant sweep", {{"cutoff", 2500}, {"q", 2}, {"slope", 0}}}}};
    case K::notch:
        return {{{"50 Hz rejection", {{"frequency", 50}, {"q", 35}}},
                 {"60 Hz rejection", {{"frequency", 60}, {"q", 35}}},
                 {"Narrow resonance", {{"frequency", 1000}, {"q", 18}}}},
                {{"High whistle", {{"frequency", 8000}, {"q", 50}}},
                 {"Low resonance", {{"frequency", 180}, {"q", 6}}}}};
    case K::chorus:
        return {{{"Subtle movement", {{"rate", 0.5}, {"depth", 1.5}, {"mix", 15}}},
                 {"Wide chorus", {{"rate", 0.8}, {"delay", 25}, {"depth", 5}, {"mix", 40}}},
                 {"Fast shimmer", {{"rate", 2.5}, {"depth", 2}, {"mix", 25}}}},
                {{"Slow ensemble", {{"rate", 0.15}, {"delay", 35}, {"depth", 6}, {"mix", 45}}},
                 {"Light doubling", {{"rate", 0.25}, {"delay", 12}, {"depth", 0.8}, {"mix", 20}}}}};
    case K::flanger:
        return {
            {{"Slow sweep", {{"rate", 0.1}, {"depth", 3}, {"feedback", 45}, {"mix", 30}}},
             {"Jet", {{"rate", 0.3}, {"delay", 3}, {"depth", 2.5}, {"feedback", 70}, {"mix", 50}}},
             {"Negative sweep", {{"rate", 0.5}, {"feedback", -50}, {"mix", 35}}}},
            {{"Metallic", {{"rate", 0.8}, {"delay", 1.5}, {"depth", 0.8}, {"feedback", 80}, {"mix", 55}}},
             {"Gentle comb", {{"rate", 0.15}, {"delay", 8}, {"depth", 1}, {"feedback", 15}, {"mix", 15}}}}};
    case K::tremolo:
        return {{{"Gentle pulse", {{"rate", 2}, {"depth", 25}}},
                 {"Classic tremolo", {{"rate", 5}, {"depth", 60}}},
                 {"Deep pulse", {{"rate", 8}, {"depth", 95}}}},
                {{"Slow breathing", {{"rate", 0.3}, {"depth", 35}}},
                 {"Rapid flutter", {{"rate", 14}, {"depth", 75}}}}};
    case K::deesser:
        return {{{"Gentle sibilance", {{"frequency", 6000}, {"threshold", -24}, {"reduction", 3}}},
                 {"Strong sibilance", {{"frequency", 5500}, {"threshold", -30}, {"reduction", 9}}},
                 {"High-frequency edge", {{"frequency", 8500}, {"threshold", -26}, {"reduction", 5}}}},
                {{"Lower vocal edge", {{"frequency", 3500}, {"threshold", -22}, {"reduction", 4}}},
                 {"Subtle air control", {{"frequency", 10000}, {"threshold", -18}, {"reduction", 2}}}}};
    case K::parametric:
        return {{{"Voice clarity",
                  {{"bands", 3},
                   {"b0f", 250},
                   {"b0g", -3},
                   {"b0q", 1.2},
                   {"b1f", 3000},
                   {"b1g", 2},
                   {"b2f", 10000},
                   {"b2g", 1.5}}},
                 {"Warmth",
                  {{"bands", 2},
                   {"b0f", 140},
                   {"b0g", 2},
                   {"b0q", 0.7},
                   {"b1f", 6000},
                   {"b1g", -1.5},
                   {"b1q", 0.7}}},
                 {"Reduce boxiness", {{"bands", 1}, {"b0f", 450}, {"b0g", -3}, {"b0q", 1.4}}},
                 {"Telephone", {{"bands", 2}, {"b0f", 300}, {"b0t", 7}, {"b1f", 3400}, {"b1t", 8}}}},
                {{"Presence and air",
                  {{"bands", 2},
                   {"b0f", 3500},
                   {"b0g", 2.5},
                   {"b0q", 0.8},
                   {"b1f", 11000},
                   {"b1g", 3},
                   {"b1t", 2}}},
                 {"Tame low resonance", {{"bands", 1}, {"b0f", 120}, {"b0g", -6}, {"b0q", 4}}}}};
    case K::dehum:
        return {{{"Broad 50 Hz hum", {{"frequency", 50}, {"harmonics", 10}, {"q", 15}}},
                 {"60 Hz mains", {{"frequency", 60}, {"harmonics", 6}, {"q", 35}}},
                 {"Fundamental only", {{"frequency", 50}, {"harmonics", 1}, {"q", 50}}}},
                {{"Narrow 60 Hz fundamental", {{"frequency", 60}, {"harmonics", 1}, {"q", 80}}},
                 {"Strong 60 Hz harmonics", {{"frequency", 60}, {"harmonics", 10}, {"q", 20}}}}};
    case K::gate:
        return {{{"Gentle cleanup", {{"threshold", -55}, {"reduction", 12}, {"attack", 2}, {"release", 250}}},
                 {"Voice gaps", {{"threshold", -42}, {"reduction", 30}, {"attack", 1}, {"release", 180}}},
                 {"Tight gate", {{"threshold", -35}, {"reduction", 60}, {"attack", 0.5}, {"release", 60}}}},
                {{"Long ambience tails",
                  {{"threshold", -65}, {"reduction", 8}, {"attack", 10}, {"release", 800}}},
                 {"Hard pause cleanup",
                  {{"threshold", -40}, {"reduction", 70}, {"attack", 0.5}, {"release", 90}}}}};
    case K::saturation:
        return {{{"Subtle warmth", {{"drive", 3}, {"mix", 15}}},
                 {"Tape-like colour", {{"drive", 9}, {"mix", 30}}},
                 {"Heavy drive", {{"drive", 18}, {"mix", 60}}}},
                {{"Parallel grit", {{"drive", 24}, {"mix", 15}}},
                 {"Full soft drive", {{"drive", 4}, {"mix", 100}}}}};
    case K::width:
        return {{{"Mono", {{"width", 0}}},
                 {"Narrow", {{"width", 65}}},
                 {"Extra wide", {{"width", 170}}},
                 {"Wide", {{"width", 135}}}},
                {{"Focused centre", {{"width", 35}}}, {"Gentle spread", {{"width", 115}}}}};
    case K::multiband:
        return {multibandFactory(), multibandExtra()};
    case K::eq:
        return {{{"Warm", {{"low", 2}, {"high", -1}}},
                 {"Presence", {{"low", -1}, {"mid", 2}, {"high", 1}}},
                 {"Air", {{"high", 3}}}},
                {{"Scoop mids", {{"low", 2}, {"mid", -4}, {"high", 2}}},
                 {"Small speaker", {{"low", -6}, {"mid", 3}, {"high", -2}}}}};
    case K::compressor:
        return {{{"Gentle glue", {{"threshold", -16}, {"ratio", 2}, {"attack", 30}, {"release", 200}}},
                 {"Voice control", {{"threshold", -22}, {"ratio", 3}, {"attack", 8}, {"release", 120}}},
                 {"Punch", {{"threshold", -18}, {"ratio", 4}, {"attack", 40}, {"release", 100}}},
                 {"Parallel punch",
                  {{"threshold", -26},
                   {"ratio", 8},
                   {"attack", 20},
                   {"release", 90},
                   {"knee", 6},
                   {"mix", 40},
                   {"makeup", 6}}},
                 {"RMS soft glue",
                  {{"threshold", -22},
                   {"ratio", 2},
                   {"attack", 30},
                   {"release", 250},
                   {"knee", 12},
                   {"range", 6},
                   {"detector", 1}}}},
                {{"Soft levelling", {{"threshold", -28}, {"ratio", 1.5}, {"attack", 60}, {"release", 400}}},
                 {"Firm control", {{"threshold", -12}, {"ratio", 8}, {"attack", 1}, {"release", 70}}}}};
    case K::limiter:
        return {{{"Safe peaks", {{"ceiling", -1}, {"release", 100}}},
                 {"Extra headroom", {{"ceiling", -3}, {"release", 150}}},
                 {"Fast peak control", {{"ceiling", -0.5}, {"release", 40}}},
                 {"Driven master", {{"ceiling", -1}, {"drive", 4}, {"release", 120}}}},
                {{"Conservative ceiling", {{"ceiling", -6}, {"release", 250}}},
                 {"Fast transient ceiling", {{"ceiling", -2}, {"release", 20}}}}};
    case K::delay:
        return {{{"Slapback", {{"time", 95}, {"feedback", 8}, {"mix", 18}}},
                 {"Soft echo", {{"time", 320}, {"feedback", 30}, {"mix", 20}}},
                 {"Long repeats", {{"time", 650}, {"feedback", 50}, {"mix", 30}}}},
                {{"Short doubling", {{"time", 35}, {"feedback", 0}, {"mix", 15}}},
                 {"Sparse long echo", {{"time", 1100}, {"feedback", 20}, {"mix", 12}}}}};
    case K::reverb:
        return {{{"Small room", {{"decay", 0.45}, {"damping", 55}, {"mix", 12}}},
                 {"Warm room", {{"decay", 1.2}, {"damping", 65}, {"mix", 20}}},
                 {"Long space", {{"decay", 3}, {"damping", 35}, {"mix", 30}}}},
                {{"Dry booth", {{"decay", 0.2}, {"damping", 80}, {"mix", 8}}},
                 {"Bright chamber", {{"decay", 2}, {"damping", 15}, {"mix", 28}}}}};
    case K::highpass:
        return {{{"Remove rumble", {{"cutoff", 35}, {"slope", 1}}},
                 {"Voice low cut", {{"cutoff", 80}, {"slope", 1}}},
                 {"Steep low cut", {{"cutoff", 100}, {"slope", 2}}}},
                {{"Clean dialogue", {{"cutoff", 120}, {"slope", 2}}},
                 {"Thin texture", {{"cutoff", 400}, {"slope", 1}}}}};
    }
    return {};
}

} // namespace

std::vector<EffectStartingPoint> EffectKind::startingPoints() const {
    if (isPlugin()) return {};
    PointLists lists = pointLists(*this);
    std::vector<EffectStartingPoint> points;
    points.reserve(1 + lists.factory.size() + lists.extra.size());
    points.push_back({"Default", {}});
    for (auto& point : lists.factory)
        points.push_back(std::move(point));
    for (auto& point : lists.extra)
        points.push_back(std::move(point));
    return points;
}

std::vector<EffectStartingPoint> EffectKind::extraStartingPoints() const {
    return pointLists(*this).extra;
}

std::vector<double> EffectKind::presetSignature(const ParameterValues& values) const {
    std::vector<double> signature;
    signature.reserve(parameters().size());
    for (const EffectParameter& row : parameters())
        signature.push_back(RackEffect::value(*this, values, row.id));
    return signature;
}

} // namespace tq
