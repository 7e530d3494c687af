#pragma once
// StudioSettings: the plain settings of Studio that no other part owns: view and appearance,
// window layout, the basic processes, fades and the gain envelope, loudness and noise, and the
// analysis results shown in the panels. Plain values with their defaults; Studio publishes
// their changes.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/studio/EditorTool.hpp"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace tq {

// The flat envelope: two fresh points at times 0 and 1, gain 1, no curve.
inline std::vector<EnvelopePoint> flatEnvelope() {
    EnvelopePoint start, end;
    start.time = 0;
    end.time = 1;
    return {start, end};
}

struct StudioSettings {
    // Tools and view.
    EditorTool editorTool = EditorTool::pointer;
    double verticalZoom = 1;
    double insertSeconds = 1;
    TimeRange viewport{0, 1};
    QString mode = QStringLiteral("Waveform");
    std::optional<TimeRange> alternateZoom;

    // Appearance.
    QColor waveformColor = QColor::fromRgbF(0.72f, 0.79f, 0.86f);
    QColor selectionColor = QColor::fromRgbF(0.94f, 0.76f, 0.47f);
    QColor playheadColor = QColor::fromRgbF(0.94f, 0.94f, 0.94f);
    double gridContrast = 1;
    double sourceAzimuth = 0;
    double sourceElevation = 0;

    // Window layout.
    bool focusEditor = false;
    bool sidebarVisible = true;
    bool rackDetached = false;
    bool detachedSpectrum = false;
    bool vstBrowserVisible = false;
    bool exportVisible = false;
    bool quickActionsVisible = false;

    // Status and work in progress.
    QString status = QStringLiteral("Open one or more audio files to begin.");
    bool busy = false;
    bool analysing = false;
    QImage spectralImage;
    int revision = 0;
    Uuid analysisID = Uuid::random();

    // Basic processes, fades and the gain envelope.
    double gain = 0;
    double low = 0;
    double mid = 0;
    double high = 0;
    int selectedEQBand = 0;
    QString inspectorTab = QStringLiteral("Effects");
    FadeShape fadeShape = FadeShape::smooth;
    double fadeDuration = 1;
    bool fadeWholeSelection = false;
    std::vector<EnvelopePoint> envelopePoints = flatEnvelope();
    bool envelopeSmooth = true;
    bool showEnvelope = false;

    // Clipboard and snapping.
    std::optional<AudioClip> clipboard;
    bool hasClipboard = false;
    bool snapToZero = true;

    // Loudness and noise.
    int reportRevision = -1;
    std::optional<Uuid> reportFile;
    std::optional<TimeRange> reportRange;
    std::optional<int> reportChannel;
    // Whether A/B compare was on, and the rack revision of the rendered preview that was heard
    // (none without one), when report was published: what was measured is what was heard.
    bool reportCompare = false;
    std::optional<int> reportPreview;
    bool protectLoudnessTruePeak = false;
    std::optional<AudioReport> loudnessBefore;
    int loudnessComparisonRevision = -1;
    std::optional<AudioReport> report;
    QString reportLabel;
    QString loudnessMode = QStringLiteral("LUFS");
    double loudnessTarget = -16;
    double peakCeiling = -1;
    bool limitPeaks = false;
    bool removeDC = true;
    std::optional<NoisePrint> noiseProfile;
    double noiseReduction = 12;
    double noiseStrength = 1;
};

} // namespace tq
