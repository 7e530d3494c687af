// Studio's watched settings: every registered setting records one step with its label inside an
// input event and nothing outside one or for an unchanged value; Undo and Redo restore it through
// its setter with the setter's effects.
#include "StudioSettingsFixture.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/ColourPreference.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using tq::InputEventType;
using tq::Studio;

// A value different from `value`, of the same type (and legal for the setters that check).
double next(double value) {
    return value + 1.25;
}
float next(float value) {
    return value + 1.5f;
}
bool next(bool value) {
    return !value;
}
int next(int value) {
    return value + 1;
}
QString next(const QString& value) {
    return value + QStringLiteral(" (changed)");
}
QColor next(const QColor& value) {
    return value == QColor(10, 200, 30) ? QColor(200, 10, 30) : QColor(10, 200, 30);
}
tq::FadeShape next(tq::FadeShape value) {
    const auto& all = tq::allFadeShapes;
    return all[(size_t(std::find(all.begin(), all.end(), value) - all.begin()) + 1) % all.size()];
}
tq::SpectrumWindow next(tq::SpectrumWindow value) {
    const auto& all = tq::kSpectrumWindows;
    return all[(size_t(std::find(all.begin(), all.end(), value) - all.begin()) + 1) % all.size()];
}
std::vector<tq::EnvelopePoint> next(std::vector<tq::EnvelopePoint> value) {
    tq::EnvelopePoint point;
    point.time = 0.5;
    point.gain = 0.25;
    value.push_back(point);
    return value;
}
std::optional<tq::NoisePrint> next(const std::optional<tq::NoisePrint>& value) {
    tq::NoisePrint print{48000, std::vector<double>(1024, 0.5)};
    if (value) print.power[0] = value->power.empty() ? 1 : value->power[0] + 1;
    return print;
}
tq::AudioExportOptions next(tq::AudioExportOptions value) {
    value.format = value.format == tq::AudioExportFormat::flac ? tq::AudioExportFormat::wav
                                                               : tq::AudioExportFormat::flac;
    return value;
}
std::vector<tq::RackEffect> next(std::vector<tq::RackEffect> value) {
    value.emplace_back(tq::EffectKind::compressor);
    return value;
}

// A readable text of a value, for comparing values before and after.
template <class T> QString describe(const T& value) {
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, QColor>)
        return value.name(QColor::HexArgb);
    else if constexpr (std::is_enum_v<T>)
        return QString::number(int(value));
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(double(value), 'g', 17);
    else if constexpr (std::is_same_v<T, std::optional<tq::NoisePrint>>)
        return value ? QString::number(value->power[0]) : QStringLiteral("none");
    else if constexpr (std::is_same_v<T, tq::AudioExportOptions>)
        return QString::fromStdString(value.json());
    else if constexpr (std::is_same_v<T, std::vector<tq::EnvelopePoint>>)
        return QString::number(value.size());
    else {
        QString ids;
        for (const tq::RackEffect& effect : value)
            ids += QString::fromStdString(effect.id.text()) + u' ';
        return ids;
    }
}

struct Row {
    QString label;
    std::function<QString(Studio&)> read;
    std::function<void(Studio&)> change;
    std::function<void(Studio&)> setAgain;
    // Arms a check of the setter's effect before Undo; the returned check runs after it.
    std::function<std::function<void()>(Studio&)> effect;
};

// A row of the property read by `getter` and written by `setter` of the object that `object`
// reaches from the studio.
template <class Object, class Getter, class Setter>
Row row(const char* label, std::function<Object&(Studio&)> object, Getter getter, Setter setter) {
    Row made;
    made.label = QString::fromUtf8(label);
    made.read = [object, getter](Studio& studio) { return describe(std::invoke(getter, object(studio))); };
    made.change = [object, getter, setter](Studio& studio) {
        Object& target = object(studio);
        std::invoke(setter, target, next(std::invoke(getter, target)));
    };
    made.setAgain = [object, getter, setter](Studio& studio) {
        Object& target = object(studio);
        auto value = std::invoke(getter, target);
        std::invoke(setter, target, value);
    };
    return made;
}

std::function<Studio&(Studio&)> studioItself() {
    return [](Studio& studio) -> Studio& { return studio; };
}
std::function<tq::MusicTools&(Studio&)> musicTools() {
    return [](Studio& studio) -> tq::MusicTools& { return studio.musicTools(); };
}
std::function<tq::AudioExportModel&(Studio&)> exporter() {
    return [](Studio& studio) -> tq::AudioExportModel& { return studio.exportModel(); };
}
std::function<tq::AudioRecorder&(Studio&)> recorder() {
    return [](Studio& studio) -> tq::AudioRecorder& { return studio.recorder(); };
}
std::function<tq::AudioHardware&(Studio&)> hardware() {
    return [](Studio&) -> tq::AudioHardware& { return tq::AudioHardware::shared(); };
}

// The preview is dropped when the restored rack setting is set.
std::function<void()> dropsPreview(Studio& studio) {
    studio.setPreviewClip(studio.active().clip);
    studio.setPreviewEnabled(true);
    return [&studio] {
        EXPECT_FALSE(studio.previewEnabled());
        EXPECT_FALSE(studio.previewClip());
    };
}

std::function<void()> storesColour(Studio& studio, const QString& key, QColor (*read)(Studio&)) {
    return [&studio, key, read] {
        EXPECT_EQ(tq::ColourPreference::read(key, Qt::black), read(studio)) << key.toStdString();
    };
}

std::function<void()> savesDevice(const char* key, const QString& (tq::AudioHardware::*uid)() const) {
    return [key, uid] {
        tq::applicationSettings().sync();
        EXPECT_EQ(tq::applicationSettings().value(key).toString(), (tq::AudioHardware::shared().*uid)());
    };
}

std::vector<Row> spectrumRows(bool repair) {
    using L = tq::LiveSpectrumModel;
    const std::function<L&(Studio&)> spectrum = [repair](Studio& studio) -> L& {
        return repair ? studio.repairSpectrum() : studio.liveSpectrum();
    };
    // Size and window rebuild the analysis, averaging and smoothing reset it: both start a fresh
    // analysis revision. Only the spectrum restored is touched.
    const auto freshAnalysis = [spectrum, repair](Studio& studio) -> std::function<void()> {
        const auto revision = spectrum(studio).analysisRevision();
        L& other = repair ? studio.liveSpectrum() : studio.repairSpectrum();
        const auto otherRevision = other.analysisRevision();
        return [&studio, spectrum, revision, &other, otherRevision] {
            EXPECT_GT(spectrum(studio).analysisRevision(), revision);
            EXPECT_EQ(other.analysisRevision(), otherRevision);
        };
    };
    std::vector<Row> rows = {
        // next() of a size is no offered size: the setter takes the offered size after it.
        row("Spectrum: size", spectrum, &L::size,
            [](L& model, int value) {
                const auto& sizes = L::kSizes;
                if (std::find(sizes.begin(), sizes.end(), value) == sizes.end())
                    value = value - 1 == sizes.back() ? sizes.front() : (value - 1) * 2;
                model.setSize(value);
            }),
        row("Spectrum: windowType", spectrum, &L::windowType, &L::setWindowType),
        row("Spectrum: averaging", spectrum, &L::averaging, &L::setAveraging),
        row("Spectrum: smoothing", spectrum, &L::smoothing, &L::setSmoothing),
        row("Spectrum: floorDB", spectrum, &L::floorDB, &L::setFloorDB),
        row("Spectrum: ceilingDB", spectrum, &L::ceilingDB, &L::setCeilingDB),
        row("Spectrum: showBefore", spectrum, &L::showBefore, &L::setShowBefore),
        row("Spectrum: showPeaks", spectrum, &L::showPeaks, &L::setShowPeaks),
        row("Spectrum: frozen", spectrum, &L::frozen, &L::setFrozen),
    };
    for (int index = 0; index < 4; ++index)
        rows[size_t(index)].effect = freshAnalysis;
    return rows;
}

std::vector<Row> watchedRows() {
    using S = Studio;
    const auto s = studioItself();
    std::vector<Row> rows = {
        row("Effects rack", s, &S::rack, &S::setRack),
        row("Rack bypass", s, &S::rackBypassed, &S::setRackBypassed),
        row("Effect tail", s, &S::rackTail, &S::setRackTail),
        row("Rack preset", s, &S::rackName, &S::setRackName),
        row("Live rack", s, &S::liveRackEnabled, &S::setLiveRackEnabled),
        row("Gain", s, &S::gain, &S::setGain),
        row("Low EQ", s, &S::low, &S::setLow),
        row("Mid EQ", s, &S::mid, &S::setMid),
        row("High EQ", s, &S::high, &S::setHigh),
        row("Fade shape", s, &S::fadeShape, &S::setFadeShape),
        row("Fade duration", s, &S::fadeDuration, &S::setFadeDuration),
        row("Fade scope", s, &S::fadeWholeSelection, &S::setFadeWholeSelection),
        row("Gain envelope", s, &S::envelopePoints, &S::setEnvelopePoints),
        row("Envelope curve", s, &S::envelopeSmooth, &S::setEnvelopeSmooth),
        row("Selection gain", s, &S::selectionGainDB, &S::setSelectionGainDB),
        row("Spectral gain", s, &S::spectralGain, &S::setSpectralGain),
        row("Insert duration", s, &S::insertSeconds, &S::setInsertSeconds),
        row("Normalisation mode", s, &S::loudnessMode, &S::setLoudnessMode),
        row("Loudness target", s, &S::loudnessTarget, &S::setLoudnessTarget),
        row("Peak ceiling", s, &S::peakCeiling, &S::setPeakCeiling),
        row("Peak limiting", s, &S::limitPeaks, &S::setLimitPeaks),
        row("DC removal", s, &S::removeDC, &S::setRemoveDC),
        row("Noise reduction", s, &S::noiseReduction, &S::setNoiseReduction),
        row("Noise sensitivity", s, &S::noiseStrength, &S::setNoiseStrength),
        row("Learned noise profile", s, &S::noiseProfile, &S::setNoiseProfile),
        row("Spatial azimuth", s, &S::sourceAzimuth, &S::setSourceAzimuth),
        row("Spatial elevation", s, &S::sourceElevation, &S::setSourceElevation),
        row("Playback speed", s, &S::playbackSpeed, &S::setPlaybackSpeed),
        row("Listening volume", s, &S::listeningVolume, &S::setListeningVolume),
        row("Zero crossing snap", s, &S::snapToZero, &S::setSnapToZero),
        row("Waveform colour", s, &S::waveformColor, &S::setWaveformColor),
        row("Selection colour", s, &S::selectionColor, &S::setSelectionColor),
        row("Playhead colour", s, &S::playheadColor, &S::setPlayheadColor),
        row("Grid contrast", s, &S::gridContrast, &S::setGridContrast),
        row("Amplitude zoom", s, &S::verticalZoom, &S::setVerticalZoom),
        row("Waveform view", s, &S::mode, &S::setMode),
        row("Loop playback", s, &S::loop, [](S& studio, bool value) { studio.setLoop(value); }),
        row("Loop scope", s, &S::loopWholeFile, &S::setLoopWholeFile),
        row("Follow playhead", s, &S::followPlayhead, &S::setFollowPlayhead),
    };
    rows[0].effect = dropsPreview;
    rows[1].effect = dropsPreview;
    rows[2].effect = dropsPreview;
    rows[30].effect = [](Studio& studio) {
        return storesColour(studio, "waveform", [](Studio& st) { return st.waveformColor(); });
    };
    rows[31].effect = [](Studio& studio) {
        return storesColour(studio, "selection", [](Studio& st) { return st.selectionColor(); });
    };
    rows[32].effect = [](Studio& studio) {
        return storesColour(studio, "playhead", [](Studio& st) { return st.playheadColor(); });
    };

    using M = tq::MusicTools;
    const auto m = musicTools();
    for (Row music : {row("Target tempo", m, &M::targetBPM, &M::setTargetBPM),
                      row("Stretch amount", m, &M::stretch, &M::setStretch),
                      row("Preserve pitch", m, &M::preservePitch, &M::setPreservePitch),
                      row("Pitch semitones", m, &M::semitones, &M::setSemitones),
                      row("Pitch cents", m, &M::cents, &M::setCents),
                      row("Target note", m, &M::targetNote, &M::setTargetNote),
                      row("Tuning reference", m, &M::reference, &M::setReference),
                      row("Quantisation strength", m, &M::strength, &M::setStrength),
                      row("Transient sensitivity", m, &M::sensitivity, &M::setSensitivity)})
        rows.push_back(music);

    using E = tq::AudioExportModel;
    rows.push_back(row("Export format / quality", exporter(), &E::options, &E::setOptions));
    rows.push_back(row("Export all formats", exporter(), &E::allFormats, &E::setAllFormats));
    rows.push_back(row("Export selection", exporter(), &E::selectionOnly, &E::setSelectionOnly));
    rows.push_back(row("Export channel", exporter(), &E::channelOnly, &E::setChannelOnly));

    using R = tq::AudioRecorder;
    rows.push_back(row("Recording channel mode", recorder(), &R::channelMode, &R::setChannelMode));
    rows.push_back(row("Recording input channel", recorder(), &R::firstChannel, &R::setFirstChannel));
    for (bool repair : {false, true})
        for (const Row& spectrum : spectrumRows(repair))
            rows.push_back(spectrum);

    using H = tq::AudioHardware;
    Row input = row("Input soundcard", hardware(), &H::inputUID, &H::setInputUID);
    input.effect = [](Studio&) { return savesDevice(tq::kInputDeviceKey, &H::inputUID); };
    rows.push_back(input);
    Row output = row("Output soundcard", hardware(), &H::outputUID, &H::setOutputUID);
    output.effect = [](Studio&) { return savesDevice(tq::kOutputDeviceKey, &H::outputUID); };
    rows.push_back(output);
    return rows;
}

using StudioSettings = StudioSettingsFixture;

TEST_F(StudioSettings, EveryWatchedSettingUndoesAndRedoesThroughItsSetter) {
    open(clip(1, 4000, 0.25f));
    for (const Row& setting : watchedRows()) {
        SCOPED_TRACE(setting.label.toStdString());
        const auto& history = studio->active().history;
        const size_t entries = history.size();

        // Outside an input event (a timer, a finished job) nothing is recorded.
        setting.change(*studio);
        EXPECT_EQ(history.size(), entries);
        const QString before = setting.read(*studio);

        press([&] { setting.change(*studio); });
        ASSERT_EQ(history.size(), entries + 1);
        EXPECT_EQ(history.back().label, setting.label);
        const QString after = setting.read(*studio);
        ASSERT_NE(after, before);

        // The same value again is no change.
        press([&] { setting.setAgain(*studio); });
        EXPECT_EQ(history.size(), entries + 1);

        const std::function<void()> check =
            setting.effect ? setting.effect(*studio) : std::function<void()>();
        studio->undo();
        EXPECT_EQ(setting.read(*studio), before);
        EXPECT_EQ(studio->status(), QStringLiteral("Undid ") + setting.label + u'.');
        if (check) check();
        studio->redo();
        EXPECT_EQ(setting.read(*studio), after);
        EXPECT_EQ(studio->status(), QStringLiteral("Redid ") + setting.label + u'.');
        // Replaying recorded nothing new.
        EXPECT_EQ(history.size(), entries + 1);
        EXPECT_TRUE(studio->active().redo.empty());
    }
}

} // namespace
