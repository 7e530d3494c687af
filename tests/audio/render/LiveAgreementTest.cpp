// Every kind that both the live library and the offline renderer render gives the same samples
// for the same input and settings: defaults and every factory starting point, at 44.1, 48 and
// 96 kHz, mono and stereo. The live side is driven through its C interface exactly as the live
// rack does: parameter words in table order (filter coefficients for the parametric EQ).
#include "RenderTestSupport.hpp"
#include "live/TonquillLive.h"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/audio/render/EffectRenderer.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tq {
namespace {

using namespace tq::test;

std::optional<int> liveType(EffectKind kind) {
    switch (kind) {
    case EffectKind::parametric:
        return 0;
    case EffectKind::eq:
        return 1;
    case EffectKind::highpass:
        return 2;
    case EffectKind::lowpass:
        return 3;
    case EffectKind::notch:
        return 4;
    case EffectKind::dehum:
        return 5;
    case EffectKind::compressor:
        return 6;
    case EffectKind::gate:
        return 7;
    case EffectKind::saturation:
        return 8;
    case EffectKind::width:
        return 9;
    case EffectKind::delay:
        return 10;
    case EffectKind::reverb:
        return 11;
    case EffectKind::tremolo:
        return 12;
    case EffectKind::chorus:
        return 13;
    case EffectKind::flanger:
        return 14;
    case EffectKind::limiter:
        return 15;
    case EffectKind::deesser:
        return 16;
    case EffectKind::multiband:
        return 17;
    default:
        return std::nullopt;
    }
}

std::vector<double> liveWords(const RackEffect& effect, double rate) {
    std::vector<double> words;
    if (effect.kind == EffectKind::parametric) {
        // Four coefficient sections per band, identity sections for the rest of the 80.
        words.assign(400, 0.0);
        for (int k = 0; k < 80; ++k)
            words[size_t(5 * k)] = 1;
        const int bands = int(effect.value("bands"));
        for (int band = 0; band < bands && band < 20; ++band) {
            const std::vector<Biquad> sections = Biquad::eqBandFilters(effect, band, rate);
            for (size_t s = 0; s < sections.size() && s < 4; ++s) {
                double* w = &words[size_t(5 * (4 * band + int(s)))];
                w[0] = sections[s].b0, w[1] = sections[s].b1, w[2] = sections[s].b2;
                w[3] = sections[s].a1, w[4] = sections[s].a2;
            }
        }
        return words;
    }
    for (const EffectParameter& row : effect.kind.parameters())
        words.push_back(effect.value(row.id));
    return words;
}

// The live effect over the clip in 256-frame blocks (a typical device slice).
std::vector<Samples> liveRendered(const AudioClip& clip, const RackEffect& effect, int type) {
    std::vector<Samples> out;
    for (const Channel& c : clip.channels)
        out.push_back(*c);
    TqBuiltin* fx = tq_builtin(type, int(out.size()), clip.rate);
    EXPECT_NE(fx, nullptr);
    const std::vector<double> words = liveWords(effect, clip.rate);
    tq_builtin_set(fx, words.data(), int(words.size()));
    float* left = out[0].data();
    float* right = out.size() == 2 ? out[1].data() : left;
    const int frames = int(out[0].size());
    for (int offset = 0; offset < frames; offset += 256)
        tq_builtin_process(fx, left + offset, right + offset, std::min(256, frames - offset));
    tq_builtin_free(fx);
    return out;
}

// 1e-5, except for the limiter: its release coefficient r is a 32-bit float offline (64-bit live),
// and a rounding of r by up to 2^-24 relative shifts a release of tau = 1 / (1 - r) frames by
// up to about 2^-24 x tau / e in gain.
double tolerance(const RackEffect& effect, double rate) {
    if (effect.kind != EffectKind::limiter) return 1e-5;
    const double tau = effect.value("release") * rate / 1000;
    return 1e-5 + std::ldexp(1.0, -24) * tau / std::exp(1.0);
}

class LiveAgreement : public ::testing::TestWithParam<double> {};

TEST_P(LiveAgreement, OfflineAndLiveRenderTheSameSamples) {
    const double rate = GetParam();
    const int64_t frames = int64_t(rate / 4);
    const AudioClip stereo = clipOf({programme(rate, frames, 1), programme(rate, frames, 2)}, rate);
    const AudioClip mono = clipOf({programme(rate, frames, 3)}, rate);
    for (EffectKind kind : EffectKind::allCases()) {
        const auto type = liveType(kind);
        if (!type) continue;
        for (const EffectStartingPoint& point : kind.startingPoints()) {
            const RackEffect effect = slot(kind, point.values);
            for (const AudioClip* clip : {&mono, &stereo}) {
                SCOPED_TRACE(std::string(kind.rawValue()) + " \"" + point.name + "\" at " +
                             std::to_string(int(rate)) + " Hz, " + std::to_string(clip->channelCount()) +
                             " channel(s)");
                const AudioClip offline = effectProcessed(*clip, effect);
                const std::vector<Samples> live = liveRendered(*clip, effect, *type);
                // The live limiter delays its output by its lookahead less one frame; the
                // offline one reads ahead instead.
                const size_t shift =
                    kind == EffectKind::limiter ? size_t(std::max(int(0.005 * rate), 1)) - 1 : 0;
                for (size_t c = 0; c < clip->channelCount(); ++c) {
                    double worst = 0;
                    size_t where = 0;
                    for (size_t i = shift; i < size_t(frames); ++i) {
                        const double d =
                            std::fabs(double(live[c][i]) - double(offline.channel(c)[i - shift]));
                        if (d > worst) worst = d, where = i;
                    }
                    EXPECT_LE(worst, tolerance(effect, rate)) << "channel " << c << " frame " << where;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveAgreement, ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(int(info.param)) + "Hz";
                         });

} // namespace
} // namespace tq
