#pragma once
// The plain arithmetic behind the restoration and laboratory drawings, kept apart from the widgets
// so it can be checked on its own: the before/after graph's time window, frames, columns and lane
// positions; the stereo width plot's shared scale, dots and readouts; the momentary loudness
// plot's points; the laboratory's value texts, report freshness and target normalisation.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"

#include <QPointF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tq {

struct StereoMeterFrame;

// The part of the document the graph shows, in seconds.
struct GraphWindow {
    double start = 0;
    double length = 0;
};
// The selection (or 0 … frames / rate); while playing a slice of at most 50 ms that follows the
// play head inside it.
GraphWindow repairGraphWindow(const std::optional<TimeRange>& selection, double frames, double rate,
                              bool playing, double playhead);

// First frame and end frame of a window: i0 in 0 … frames − 1, i1 at most frames, at least i0 + 1.
struct GraphFrames {
    long long i0 = 0;
    long long i1 = 1;
};
GraphFrames repairGraphFrames(const GraphWindow& window, double rate, long long frames);

// One column per point of width; 2 below 3 points.
int repairGraphColumns(double width);

// The frames one column reads: lo, lo + step, … below end.
struct ColumnReads {
    long long lo = 0;
    long long end = 0;
    long long step = 1;
};
ColumnReads repairColumnReads(const GraphFrames& frames, int columns, int column);

// The y of value v in lane `lane` of height h: ±1 full scale fills 88 % of the lane.
double repairLaneY(double value, int lane, double laneHeight);
// "MONO" for a one-channel input, else "CH 1", "CH 2".
QString repairLaneLabel(int channels, int lane);
// The caption under the graph.
QString repairGraphCaption(bool playing, int channels);
// The caption under the live plots.
QString repairLivePlotsCaption(int channels);
// The compact panel's graph column: the larger of w − 350 and 430.
double repairCompactGraphWidth(double availableWidth);

// The width plot's shared scale over both frames' points: 64 without signal, else 0.85 / m within
// 1 … 64.
double repairWidthScale(const std::vector<QPointF>& before, const std::vector<QPointF>& after);
// Centre of a point's dot in a canvas of w × h, pinned to the outer circle's square.
QPointF repairWidthDot(QPointF point, double scale, double width, double height);
// The two readout lines of a meter frame.
std::pair<QString, QString> repairWidthReadout(const StereoMeterFrame& frame);

// The momentary loudness plot: point i of n values in a w × h canvas.
QPointF momentaryPoint(std::size_t index, std::size_t count, double lufs, double width, double height);

// The laboratory's value texts.
QString integratedText(const std::optional<double>& lufs);
QString dcOffsetText(const std::vector<double>& dc);
QString correlationText(const std::optional<double>& correlation);

// What a report describes, and where the studio is now.
struct ReportContext {
    int revision = 0;
    std::optional<Uuid> file;
    std::optional<TimeRange> range;
    std::optional<int> channel;
};
// Whether the compact laboratory shows the report: present, and every field of its context
// matches the current one.
bool reportIsFresh(bool hasReport, const ReportContext& report, const ReportContext& now);

// The expanded laboratory's target: not finite → −16, else within −60 … 0.
double normalisedLoudnessTarget(double target);

} // namespace tq
