#include "main/analysis/SpatialConversion.hpp"

#include "main/audio/clip/FileError.hpp"

#include <cmath>
#include <numbers>

namespace tq {
namespace {

constexpr float sqrt2 = 1.4142135f;

bool ambisonicCount(int64_t channels) {
    return channels == 4 || channels == 9 || channels == 16;
}

// The N3D/SN3D ratio of ACN channel n, rounded once to float.
float n3dGain(size_t n) {
    const double order = std::floor(std::sqrt(double(n)));
    return float(std::sqrt(2 * order + 1));
}

Channel scaled(const Channel& channel, float factor, bool divide) {
    Samples out = reservedSamples(channel->size());
    out.resize(channel->size());
    const Samples& in = *channel;
    if (divide)
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = in[i] / factor;
    else
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = in[i] * factor;
    return std::make_shared<const Samples>(std::move(out));
}

} // namespace

bool supportsChannels(SpatialFormat format, int64_t channels) {
    switch (format) {
    case SpatialFormat::discrete:
        return true;
    case SpatialFormat::fuma:
        return channels == 4;
    case SpatialFormat::sn3d:
    case SpatialFormat::n3d:
        return ambisonicCount(channels);
    }
    return false;
}

AudioClip spatialConverted(const AudioClip& clip, SpatialFormat from, SpatialFormat to) {
    const int64_t count = int64_t(clip.channelCount());
    if (from == SpatialFormat::discrete || to == SpatialFormat::discrete) throw corruptFileError();
    if (from == SpatialFormat::fuma && count != 4) throw corruptFileError();
    if ((from == SpatialFormat::sn3d || from == SpatialFormat::n3d) && !ambisonicCount(count))
        throw corruptFileError();
    if (to == SpatialFormat::fuma && count != 4) throw corruptFileError();

    std::vector<Channel> channels = clip.channels;
    if (from == SpatialFormat::fuma)
        channels = {scaled(channels[0], sqrt2, false), channels[2], channels[3], channels[1]};
    if (from == SpatialFormat::n3d)
        for (size_t n = 1; n < channels.size(); ++n)
            channels[n] = scaled(channels[n], n3dGain(n), true);
    if (to == SpatialFormat::n3d)
        for (size_t n = 1; n < channels.size(); ++n)
            channels[n] = scaled(channels[n], n3dGain(n), false);
    if (to == SpatialFormat::fuma)
        channels = {scaled(channels[0], sqrt2, true), channels[3], channels[1], channels[2]};
    // Channel 0 has the gain 1 in both normalisations; it is shared, not copied.
    return AudioClip(std::move(channels), clip.rate);
}

AudioClip encodedFOA(const AudioClip& clip, double azimuth, double elevation) {
    const double a = azimuth * std::numbers::pi / 180;
    const double e = elevation * std::numbers::pi / 180;
    const Channel& source = clip.channels.at(0);
    const float y = float(std::sin(a) * std::cos(e));
    const float z = float(std::sin(e));
    const float x = float(std::cos(a) * std::cos(e));
    return AudioClip({source, scaled(source, y, false), scaled(source, z, false), scaled(source, x, false)},
                     clip.rate);
}

AudioClip stereoMonitor(const AudioClip& clip, SpatialFormat format) {
    const size_t count = clip.channelCount();
    if (count < 3) return clip;
    const size_t frames = size_t(clip.frames());
    if (format != SpatialFormat::discrete) {
        try {
            const AudioClip acn = spatialConverted(clip, format, SpatialFormat::sn3d);
            const Samples& w = acn.channel(0);
            const Samples& y = acn.channel(1);
            const Samples& x = acn.channel(3);
            Samples left = reservedSamples(frames), right = reservedSamples(frames);
            left.resize(frames);
            right.resize(frames);
            const float side = 0.5f, front = 0.8660254f;
            for (size_t i = 0; i < frames; ++i) {
                const float mid = w[i] + front * x[i];
                left[i] = (side * y[i] + mid) * 0.5f;
                right[i] = (-side * y[i] + mid) * 0.5f;
            }
            return AudioClip::fromSamples({std::move(left), std::move(right)}, clip.rate);
        } catch (const FileError&) {
            // A declaration the channel count does not fit is heard as discrete channels.
        }
    }
    Samples left(frames, 0.0f), right(frames, 0.0f);
    const float evenCount = float((count + 1) / 2), oddCount = float(count / 2);
    for (size_t c = 0; c < count; ++c) {
        const Samples& in = clip.channel(c);
        Samples& out = c % 2 == 0 ? left : right;
        const float d = c % 2 == 0 ? evenCount : oddCount;
        const size_t n = std::min(frames, in.size());
        for (size_t i = 0; i < n; ++i)
            out[i] += in[i] / d;
    }
    return AudioClip::fromSamples({std::move(left), std::move(right)}, clip.rate);
}

} // namespace tq
