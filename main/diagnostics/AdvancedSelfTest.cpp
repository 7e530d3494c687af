// The twelfth member of "--self-test": loudness calibration, effect identity and rejection, noise
// reduction, WAV chunk editing with cover art and ID3 frames, metadata templates, zoom arithmetic,
// the detailed analysis, and the editor model's selection, navigation, zoom, loop range and
// channel-isolated editing, in groups A to K on synthetic 48 kHz signals.
//
// Only the chunk layer, the JSON coding and the validation of the two valid templates throw (their
// own errors, unchanged); every other check is hard. Nothing is written to disk, nothing waits and
// no event loop runs: the Studio of group K has its timer stopped before anything else.
#include "main/diagnostics/DiagnosticModes.hpp"

#include "main/analysis/DetailedAnalysis.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/CancelTest.hpp"
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/metadata/ID3Artwork.hpp"
#include "main/metadata/MetadataTemplate.hpp"
#include "main/metadata/WaveDocument.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/ViewZoom.hpp"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace tq {

namespace {

constexpr double kRate = 48000;
constexpr int kFrames = 96000;

AudioClip mono(Samples samples) {
    return AudioClip::fromSamples({std::move(samples)}, kRate);
}

Samples sine(double frequency) {
    Samples samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[size_t(i)] = float(0.1 * std::sin(2 * std::numbers::pi * frequency * i / kRate));
    return samples;
}

// The 64-bit linear congruential noise of the test, on wrapping unsigned arithmetic.
Samples noise() {
    Samples samples(24000);
    uint64_t state = 13;
    for (float& sample : samples) {
        state = state * 6364136223846793005ULL + 1;
        sample = float(double(float(double(state >> 32) / 4294967295.0 * 2 - 1)) * 0.01);
    }
    return samples;
}

AudioReport measure(const AudioClip& clip) {
    const auto report = AudioReport::measureCancellable(clip, neverCancelled);
    hardCheck(report.has_value(), "measurement");
    return *report;
}

AudioClip rendered(const AudioClip& clip, EffectKind kind, ParameterValues values = {}) {
    return effectProcessed(clip, RackEffect(kind, std::move(values)), neverCancelled);
}

bool finite(const AudioClip& clip) {
    for (const Channel& channel : clip.channels)
        if (!std::all_of(channel->begin(), channel->end(), [](float x) { return std::isfinite(x); }))
            return false;
    return true;
}

bool near(double value, double target, double tolerance) {
    return std::fabs(value - target) <= tolerance;
}

bool exactly(const TimeRange& range, double lower, double upper) {
    return range.lower == lower && range.upper == upper;
}

bool exactly(const std::optional<TimeRange>& range, double lower, double upper) {
    return range && exactly(*range, lower, upper);
}

std::vector<uint8_t> bytesOf(std::initializer_list<uint8_t> list) {
    return std::vector<uint8_t>(list);
}

void append(std::vector<uint8_t>& to, const auto& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

const WaveChunk* firstChunk(const WaveDocument& document, std::string_view id) {
    for (const WaveChunk& chunk : document.chunks)
        if (chunk.is(id)) return &chunk;
    return nullptr;
}

bool samePayload(const WaveChunk* a, const WaveChunk* b) {
    return a && b && a->payload == b->payload;
}

std::optional<std::string> valueOf(const MetadataValues& values, const std::string& key) {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void levelAndLoudness(const AudioClip& tone, const AudioClip& tonePair, const AudioClip& silence) {
    const AudioReport toneReport = measure(tone);
    hardCheck(near(toneReport.rms, -23.0103, 0.03) && toneReport.integrated &&
                  near(*toneReport.integrated, -23.01, 0.1),
              "LUFS calibration and RMS");
    const AudioReport pairReport = measure(tonePair);
    hardCheck(pairReport.integrated && near(*pairReport.integrated - *toneReport.integrated, 3.0103, 0.01) &&
                  pairReport.correlation && near(*pairReport.correlation, 1, 1e-8),
              "channel summation and correlation");
    hardCheck(!measure(silence).integrated.has_value(), "silence has no loudness");

    const double k = std::round(zeroBoundary(tone, 0.1002) * kRate);
    const Samples& s = tone.channel(0);
    hardCheck(k >= 1 && k < double(s.size()), "zero crossing inside the channel");
    const size_t i = size_t(k);
    hardCheck(s[i] == 0 || (s[i] < 0) != (s[i - 1] < 0), "zero crossing");
}

void effects(const AudioClip& tone, const AudioClip& hum) {
    hardCheck(rendered(tone, EffectKind::parametric).channel(0) == tone.channel(0), "parametric EQ identity");
    const AudioClip boosted = rendered(tone, EffectKind::parametric, {{"b3f", 997}, {"b3g", 6}, {"b3q", 2}});
    hardCheck(measure(boosted).rms - measure(tone).rms > 5.8, "parametric EQ boost");
    const AudioClip dehummed = rendered(hum, EffectKind::dehum).trim(TimeRange{1, 2});
    hardCheck(measure(dehummed).rms < -50, "hum rejection");
}

void noiseReduction(const AudioClip& noisy) {
    const double noiseLevel = measure(noisy).rms;
    const NoisePrint print = noisePrint(noisy);
    hardCheck(measure(denoised(noisy, print, 18, 1)).rms < noiseLevel - 3, "noise reduction");

    NoisePrint silent;
    silent.rate = kRate;
    silent.power.assign(1024, 0);
    const AudioClip untouched = denoised(noisy, silent, 18, 1);
    bool within = untouched.frames() == noisy.frames();
    for (size_t i = 0; within && i < noisy.channel(0).size(); ++i)
        within = std::fabs(double(untouched.channel(0)[i]) - double(noisy.channel(0)[i])) <= 1e-6;
    hardCheck(within, "zero print keeps the audio");
    hardCheck(denoised(noisy, print, 0, 1).channel(0) == noisy.channel(0), "no reduction keeps the audio");
    hardCheck(measure(denoised(noisy, print, 36, 3)).rms < measure(denoised(noisy, print, 6, 0.25)).rms - 3,
              "stronger reduction");
    for (double reduction : {0.0, 6.0, 18.0, 36.0})
        for (double strength : {0.25, 1.0, 3.0}) {
            const AudioClip out = denoised(noisy, print, reduction, strength);
            hardCheck(out.frames() == noisy.frames() && finite(out), "noise reduction bounds");
        }
}

void stability(const AudioClip& tone) {
    for (EffectKind kind : EffectKind::allCases()) {
        if (kind.isPlugin()) continue;
        hardCheck(finite(rendered(tone, kind)), "effect stability");
    }
}

// Groups E and F; returns nothing, throws the chunk layer's errors.
void waveChunks(const AudioClip& tone) {
    const std::vector<uint8_t> picture = bytesOf({0x89, 0x50, 0x4E, 0x47, 0x01, 0x02, 0x03, 0x04});
    const WaveDocument d0 = WaveDocument::read(tone.wav(false));
    const std::vector<uint8_t> f1 = d0.edited({{"INAM", "Title ✓"},
                                               {"IART", "Artist"},
                                               {"description", "Broadcast test"},
                                               {"timeReference", "4294967300"}});
    const WaveDocument d1 = WaveDocument::read(f1);
    const MetadataValues v1 = d1.values();
    hardCheck(valueOf(v1, "INAM") == "Title ✓" && valueOf(v1, "timeReference") == "4294967300",
              "metadata merge and 64-bit time reference");
    hardCheck(samePayload(firstChunk(d1, "data"), firstChunk(d0, "data")), "audio chunk preserved");

    std::vector<WaveChunk> list = d1.chunks;
    list.push_back(WaveChunk::make("JUNK", ByteSlice(bytesOf({1, 2, 3}))));
    const WaveDocument d2 = WaveDocument::read(WaveDocument(list).edited({{"INAM", "Second"}, {"IART", ""}}));
    const MetadataValues v2 = d2.values();
    const WaveChunk* junk = firstChunk(d2, "JUNK");
    hardCheck(valueOf(v2, "INAM") == "Second" && !v2.count("IART") &&
                  valueOf(v2, "description") == "Broadcast test" && junk &&
                  junk->payload.copy() == bytesOf({1, 2, 3}),
              "clearing and unknown chunk preserved");

    bool refused = false;
    try {
        WaveDocument::read(std::vector<uint8_t>(f1.begin(), f1.end() - 1));
    } catch (...) {
        refused = true;
    }
    hardCheck(refused, "malformed WAV rejection");

    const WaveDocument d3 = WaveDocument::read(d1.withArtwork(picture, "image/png").edited({}));
    hardCheck(d3.artwork() == picture && samePayload(firstChunk(d3, "data"), firstChunk(d0, "data")),
              "embedded cover art and audio preserved");
    hardCheck(!d3.withArtwork(std::nullopt, "image/png").artwork().has_value(), "artwork removal");

    std::vector<uint8_t> title = {0x00};
    append(title, std::string_view("Existing title"));
    std::vector<uint8_t> frame = {'T', 'I', 'T', '2'};
    append(frame, ID3Artwork::bigBytes(title.size()));
    append(frame, bytesOf({0, 0}));
    append(frame, title);
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    append(tag, ID3Artwork::syncBytes(uint32_t(frame.size())));
    append(tag, frame);
    const std::vector<uint8_t> rewritten =
        ID3Artwork::rewrite(std::span<const uint8_t>(tag), picture, "image/png");
    bool kept = false;
    for (const ID3Artwork::Frame& each : ID3Artwork::frames(rewritten).frames)
        kept = kept || (each.idText() == "TIT2" && each.payload == title);
    hardCheck(kept, "unrelated ID3 frame preserved");
}

void templates() {
    MetadataTemplate t1;
    t1.version = 1;
    t1.name = "Test batch";
    t1.fields = {{"IART", "Studio"}, {"ICMT", ""}};
    t1.applyArtwork = false;
    t1.artworkMIME = "image/png";
    const MetadataTemplate decoded = MetadataTemplate::decoded(t1.encoded());
    decoded.validate();
    const auto artist = decoded.fields.find("IART");
    const auto comment = decoded.fields.find("ICMT");
    hardCheck(artist != decoded.fields.end() && artist->second == "Studio" &&
                  comment != decoded.fields.end() && comment->second.empty() && !decoded.applyArtwork,
              "metadata template roundtrip");

    MetadataTemplate t2;
    t2.version = 1;
    t2.name = "Remove art";
    t2.applyArtwork = true;
    t2.artworkMIME = "image/png";
    t2.validate();

    MetadataTemplate t3;
    t3.version = 1;
    t3.name = "Invalid";
    t3.fields = {{"unknown", "value"}};
    t3.artworkMIME = "image/png";
    bool refused = false;
    try {
        t3.validate();
    } catch (...) {
        refused = true;
    }
    hardCheck(refused, "template validation");
}

void zoomBounds() {
    const TimeRange anchored = ViewZoom::horizontal({0.2, 0.8}, 0.8187307530779818, 0.35, 48000);
    hardCheck(near((0.35 - anchored.lower) / (anchored.upper - anchored.lower), 0.25, 1e-12), "zoom anchor");
    hardCheck(exactly(ViewZoom::horizontal({0, 1}, 0.5, 0.5, 48000), 0.25, 0.75), "zoom halves");
    hardCheck(near(ViewZoom::horizontal({0, 0.001}, 0.001, 0, 48000).upper, 16.0 / 48000, 1e-12),
              "zoom keeps 16 frames");
}

void detailedAnalysis(const AudioClip& tone, const AudioClip& opposed) {
    const DetailedAnalysis report = DetailedAnalysis::measure(tone, "test", 2);
    hardCheck(!report.dominant.empty() && std::fabs(report.dominant.front() - 997) <= report.binHz,
              "spectrum peak");
    hardCheck(!report.channels.empty() && near(report.channels[0].crest, 3.0103, 0.05) &&
                  report.channels[0].peakTime >= 2,
              "crest and peak time");
    const std::string csv = report.csv();
    hardCheck(csv.find("Channel 1 spectrum dBFS") != std::string::npos, "CSV spectrum");
    hardCheck(!report.character.empty(), "character");
    const WaveCharacter& character = report.character.front();
    const double bands = std::accumulate(character.bands.begin(), character.bands.end(), 0.0);
    hardCheck(character.flatness < 0.1 && character.spectralValid && near(bands, 100, 0.001) &&
                  character.bandwidth < 100 && std::fabs(character.rolloff - 997) <= 3 * report.binHz,
              "signal character");
    const WaveCharacter quiet =
        WaveCharacter::measure(Samples(4800, 0.0f), 48000, std::vector<double>(2049, -150), 11.71875);
    hardCheck(!quiet.spectralValid && quiet.rmsSpread == 0 && near(quiet.quietSeconds, 0.1, 1e-5),
              "silent character");
    const auto stereo = StereoCharacter::measure(opposed);
    hardCheck(stereo && near(stereo->sidePercent, 100, 1e-5) && near(stereo->balance, 0, 1e-5),
              "stereo character");
    hardCheck(csv.find("Spectral bandwidth Hz") != std::string::npos, "CSV character");
    hardCheck(
        !report.histogram.empty() &&
            near(std::accumulate(report.histogram[0].begin(), report.histogram[0].end(), 0.0), 100, 1e-8),
        "histogram");
}

void modulation(const AudioClip& tone) {
    hardCheck(rendered(tone, EffectKind::chorus, {{"mix", 0}}).channel(0) == tone.channel(0),
              "chorus identity");
    hardCheck(rendered(tone, EffectKind::flanger, {{"mix", 0}}).channel(0) == tone.channel(0),
              "flanger identity");
    hardCheck(rendered(tone, EffectKind::tremolo, {{"depth", 0}}).channel(0) == tone.channel(0),
              "tremolo identity");
    const AudioClip notched = rendered(tone, EffectKind::notch, {{"frequency", 997}, {"q", 10}}).trim({1, 2});
    hardCheck(measure(notched).rms < measure(tone).rms - 35, "notch rejection");
}

void editorModel(const AudioClip& tone, const AudioClip& opposed) {
    Studio studio;
    studio.timer()->stop();
    Session document;
    document.name = QStringLiteral("channels.wav");
    document.original = opposed;
    document.clip = opposed;
    studio.setSessions({document});
    studio.setSelectedChannel(1);
    studio.setSelection(TimeRange{0.5, 1.0});
    auto position = [&] { return studio.playbackPosition().time(); };

    studio.setSelectionInSamples(true);
    studio.setSelectionValue(12000, QStringLiteral("Duration"));
    hardCheck(exactly(studio.selection(), 0.5, 0.75), "selection duration in samples");
    studio.setSelectionValue(-20, QStringLiteral("Start"));
    hardCheck(studio.selection() && studio.selection()->lower == 0, "negative start clamps");
    studio.setSelectionValue(std::nan(""), QStringLiteral("End"));
    hardCheck(studio.selection() && studio.selection()->upper == 0.75, "NaN end ignored");

    studio.setSelection(std::nullopt);
    studio.setPlayhead(0.5);
    studio.setKeyboardAnchor(std::nullopt);
    studio.nudge(1, true, true);
    hardCheck(near(position(), 0.5 + 1 / kRate, 1e-10) && studio.selection() &&
                  studio.selection()->lower == 0.5,
              "anchored nudge");
    studio.nudge(-1, true, true);
    hardCheck(!studio.selection() && position() == 0.5, "nudge back");

    studio.setSelection(std::nullopt);
    studio.setKeyboardAnchor(std::nullopt);
    studio.setPlayhead(0.500001);
    studio.nudge(1, true, true);
    hardCheck(studio.selection() &&
                  near((studio.selection()->upper - studio.selection()->lower) * kRate, 1, 1e-8),
              "one whole sample");

    studio.setViewport({0, 1});
    studio.setSelection(TimeRange{0.5, 1.0});
    studio.toggleZoom();
    hardCheck(!exactly(studio.viewport(), 0, 1), "zoom to selection");
    studio.toggleZoom();
    hardCheck(exactly(studio.viewport(), 0, 1), "zoom back");

    studio.setViewport({0, 0.1});
    studio.seek(double(studio.clip().frames()) / studio.clip().rate, false);
    hardCheck(studio.viewport().upper == 1, "viewport follows");
    studio.seek(-10, false);
    hardCheck(position() == 0, "seek clamps");

    studio.setSelectionInSamples(false);
    studio.setViewport({0, 1});
    studio.setSelection(TimeRange{0.5, 1.0});
    studio.setLoop(true);
    hardCheck(exactly(studio.playbackRange(), 0.5, 1.0), "loop selection");
    studio.setLoopWholeFile(true);
    hardCheck(exactly(studio.playbackRange(), 0, 2) && exactly(studio.selection(), 0.5, 1.0),
              "loop whole file");
    studio.setLoop(false);
    hardCheck(exactly(studio.playbackRange(), 0.5, 1.0), "play selection");
    studio.setSelection(std::nullopt);
    studio.setLoop(true);
    studio.setLoopWholeFile(false);
    hardCheck(exactly(studio.playbackRange(), 0, 2), "loop file scope");
    studio.setPlayhead(0.7);
    studio.stop();
    studio.setPlayhead(studio.playbackRange().lower);
    hardCheck(position() == 0 && !studio.playing() && studio.loop(), "stop");
    studio.setLoop(false);

    const AudioClip input = studio.editInput();
    hardCheck(input.channelCount() == 1 && input.channel(0)[1] == -tone.channel(0)[1],
              "channel-isolated input");
    const Samples left = studio.active().clip.channel(0);
    studio.commit(QStringLiteral("Right gain"), input.processed(std::nullopt, "Gain", -6));
    const AudioClip& after = studio.active().clip;
    hardCheck(after.channelCount() == 2 && after.channel(0) == left && after.channel(1) != opposed.channel(1),
              "channel-isolated editing");

    studio.setSelection(TimeRange{0.5, 1.0});
    studio.copyToNew();
    hardCheck(studio.sessions().size() == 2 && studio.clip().channelCount() == 1 &&
                  studio.clip().frames() == 24000 && !studio.selectedChannel(),
              "copy to new");
}

} // namespace

void advancedSelfTest() {
    const AudioClip tone = mono(sine(997));
    const AudioClip tonePair = AudioClip(std::vector<Channel>{tone.channels[0], tone.channels[0]}, kRate);
    const AudioClip silence = mono(Samples(kFrames, 0.0f));
    const AudioClip hum = mono(sine(50));
    const AudioClip noisy = mono(noise());
    Samples negated = tone.channel(0);
    for (float& sample : negated)
        sample = -sample;
    const AudioClip opposed = AudioClip::fromSamples({tone.channel(0), std::move(negated)}, kRate);

    levelAndLoudness(tone, tonePair, silence);
    effects(tone, hum);
    noiseReduction(noisy);
    stability(tone);
    waveChunks(tone);
    templates();
    zoomBounds();
    detailedAnalysis(tone, opposed);
    modulation(tone);
    editorModel(tone, opposed);

    printLine(
        "PASS: precise sample selection, anchored keyboard navigation, zoom switching, viewport following, "
        "loop selection/file scope and stop, time zoom bounds, spectrum peak, crest, histogram, CSV, "
        "modulation identity, notch rejection, channel-isolated editing and copy to new.");
    printLine(
        "PASS: metadata template roundtrip, clearing semantics, artwork removal action and validation.");
    printLine("PASS: embedded WAV cover art, artwork removal, audio preservation and unrelated ID3 frame "
              "preservation.");
    printLine(
        "PASS: LUFS calibration, RMS, channel summation, correlation, zero crossings, parametric EQ, hum "
        "rejection, noise reduction/reconstruction, metadata merge, 64-bit time reference, audio and "
        "unknown chunk preservation, malformed WAV rejection.");
}

} // namespace tq
