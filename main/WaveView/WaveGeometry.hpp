#pragma once
// WaveGeometry: the one coordinate system of the waveform canvas, shared by the cached image, the
// overlays and the event handlers, so that what is drawn is where it is hit. All values are view
// points, origin top left, y downwards. A plain value made from the model's state at one moment;
// any thread.
#include "main/audio/clip/AudioClip.hpp"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace tq {

// The display modes (Studio::mode); any other text draws as "Waveform".
namespace WaveMode {
inline const QString waveform = QStringLiteral("Waveform");
inline const QString rectified = QStringLiteral("Rectified");
inline const QString peakRMS = QStringLiteral("Peak / RMS");
inline const QString hybrid = QStringLiteral("Hybrid");
inline const QString spectral = QStringLiteral("Spectral");
} // namespace WaveMode

// A level label of the dBFS gutter: its text's top y and text; `infinity` for the baseline's
// "−∞", which has no box. `box` is the label's backing, 12 high where its neighbours leave room
// and otherwise trimmed halfway between the two texts, so no box covers another label's glyphs.
struct GutterLabel {
    int channel = 0;
    double y = 0;
    QString text;
    bool infinity = false;
    QRectF box;
};

struct WaveGeometry {
    // The dBFS gutter at the right of every mode but "Spectral" and the overview strip.
    static constexpr double gutterWidth = 42;

    double width = 0;  // bounds
    double height = 0; // H
    QString mode = WaveMode::waveform;
    bool overview = false;
    int channels = 0;
    int64_t frames = 0;
    double rate = 44100;
    TimeRange viewport{0, 1};
    double verticalZoom = 1;

    // The overview strip shows the whole file at vertical zoom 1 in "Waveform" style.
    static WaveGeometry make(double width, double height, const QString& mode, bool overview,
                             const AudioClip& clip, const TimeRange& viewport, double verticalZoom);

    double plotWidth() const;
    // Seconds of the clip (0 without channels).
    double duration() const { return channels > 0 && rate > 0 ? double(frames) / rate : 0; }
    bool spectral() const { return mode == WaveMode::spectral; }
    bool hybrid() const { return mode == WaveMode::hybrid; }
    bool rectified() const { return mode == WaveMode::rectified; }

    // Time to x and back; timeAt rounds to a whole sample and stays within 0 ... duration.
    double x(double time) const;
    double timeAt(double x) const;
    // Whether a single-time overlay at x is drawn.
    bool visible(double x) const { return x >= 0 && x <= plotWidth(); }

    // Lanes fill the waveform area: the upper half in "Hybrid", nothing in "Spectral".
    double areaHeight() const { return hybrid() ? height / 2 : height; }
    double laneHeight() const { return channels > 0 ? areaHeight() / channels : areaHeight(); }
    double laneTop(int channel) const { return channel * laneHeight(); }
    QRectF lane(int channel) const { return {0, laneTop(channel), plotWidth(), laneHeight()}; }
    // The baseline: the lane's middle, near its bottom in "Rectified".
    double mid(int channel) const { return (channel + (rectified() ? 0.94 : 0.5)) * laneHeight(); }
    // Points per unit of sample value.
    double amplitude() const { return (rectified() ? 0.88 : 0.45) * laneHeight() * verticalZoom; }
    // The gutter's labels of every lane, in lane order from the top: each level's label at its
    // place clamped into its lane unless its glyphs would meet those of a label already placed.
    // The ends of each lane's scale (the baseline's "−∞" and the outermost level) come first,
    // then 0 dB, then the other levels from the outside in, so a crowded scale thins from the
    // middle of its range and no two labels overlap at any lane height or zoom.
    std::vector<GutterLabel> gutterLabels() const;
    // The rows a gutter label's glyphs take below its text top.
    static constexpr double glyphTop = 2, glyphBottom = 11;
    static constexpr double labelBoxHeight = 12;

    // The fade chips: a row of boxes 23 high at y 26, each centred on its handle's x kept 23
    // points inside the plot, and moved on to the right of a channel label it would cover.
    static constexpr double chipTop = 26, chipHeight = 23, chipHalfWidth = 21;
    double chipCentre(double handleX) const;
    QRectF fadeChip(double handleX) const {
        const double centre = chipCentre(handleX);
        return {centre - chipHalfWidth, chipTop, 2 * chipHalfWidth, chipHeight};
    }
    // A channel's name box at the top left of its lane; in a lane so low that the box would sit in
    // the fade chips' row, the box goes below the row when the lane has room for it there.
    QRectF channelLabel(int channel) const;
    // Where "dBFS" goes beside the first lane's label, when the gutter shows levels for it to name
    // and the first lane and the plot hold it clear of every label and chip; otherwise none.
    std::optional<QRectF> caption() const;
    // A gain 0 ... 2 of the envelope.
    double envelopeY(double gain) const { return (1 - gain / 2) * (height - 30) + 15; }
};

} // namespace tq
