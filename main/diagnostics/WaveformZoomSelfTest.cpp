// The waveform zoom self-test: the trace is one continuous line through the samples at every zoom
// up to eight samples per point, also when the viewport begins and ends between two samples.
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"

#include "main/WaveView/WaveGeometry.hpp"
#include "main/WaveView/WaveformTrace.hpp"

#include <cmath>

namespace tq {

void waveformZoomSelfTest() {
    hardCheck(WaveMode::waveform != WaveMode::spectral && WaveMode::hybrid != WaveMode::spectral);

    Samples signal(20000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(std::sin(0.16 * double(i)));

    for (const double span : {30.0, 600.0, 1000.0, 1600.0, 5000.0, 6399.0, 6400.0}) {
        // Three eighths of the way between samples 1234 and 1235.
        const TimeRange viewport{1234.375 / 20000, (1234.375 + span) / 20000};
        hardCheck(viewport.upper >= viewport.lower);
        const QPainterPath path = waveformTrace(signal, viewport, 800, 150, 140, nullptr).path;
        const int elements = path.elementCount();
        hardCheck(elements > 0);
        int moves = 0;
        for (int e = 0; e < elements; ++e)
            moves += path.elementAt(e).isMoveTo() ? 1 : 0;
        hardCheck(moves == 1);
        hardCheck(elements >= int(span));
        hardCheck(path.elementAt(0).x <= 0);
        hardCheck(path.elementAt(elements - 1).x >= 800);
    }
    printLine("PASS: continuous waveform at intermediate/sample zoom and fractional viewport edges.");
}

} // namespace tq
