// Studio: the channel interpretation of the active document (an undoable settings change that never
// touches the samples) and the spatial operations that compute a converted copy of the whole
// document in the background and open it as a new tab. The copy is computed from values captured
// on the main thread, so edits made meanwhile do not reach it.
#include "main/analysis/SpatialConversion.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace tq {

namespace {

// Four 32-bit channels of this many frames stay within 256 MiB.
constexpr int64_t kLargestEncodedFrames = 16777216;

const QString incompatible = QStringLiteral("Choose a compatible declared input format before conversion.");

struct SpatialResult {
    AudioClip audio;
    QString suffix;
    SpatialFormat format = SpatialFormat::discrete;
};

QString conversionSuffix(SpatialFormat target) {
    switch (target) {
    case SpatialFormat::sn3d:
        return QStringLiteral("ACN-SN3D");
    case SpatialFormat::n3d:
        return QStringLiteral("ACN-N3D");
    case SpatialFormat::fuma:
        return QStringLiteral("FuMa-WXYZ");
    case SpatialFormat::discrete:
        break;
    }
    return {};
}

// The operation's result, or none when it is refused or the conversion fails.
std::optional<SpatialResult> spatialResult(const QString& operation, const AudioClip& audio,
                                           SpatialFormat declared, SpatialFormat target, double azimuth,
                                           double elevation) {
    if (operation == QLatin1String("encode"))
        return SpatialResult{encodedFOA(audio, azimuth, elevation), QStringLiteral("FOA-ACN-SN3D"),
                             SpatialFormat::sn3d};
    if (operation == QLatin1String("stereo"))
        return SpatialResult{stereoMonitor(audio, declared), QStringLiteral("stereo-monitor"),
                             SpatialFormat::discrete};
    if (operation == QLatin1String("reduce")) {
        if (declared == SpatialFormat::discrete || audio.channelCount() < 5) return std::nullopt;
        std::vector<Channel> first(audio.channels.begin(), audio.channels.begin() + 4);
        return SpatialResult{AudioClip(std::move(first), audio.rate), QStringLiteral("first-order"),
                             declared};
    }
    try {
        return SpatialResult{spatialConverted(audio, declared, target), conversionSuffix(target), target};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What an operation allocates: the three scaled copies of an encode; the two mixed channels of
// the stereo monitor, with the channels a declared format is first converted through; each
// channel a conversion scales, with one more while the last order changes; nothing to keep the
// first four channels.
uint64_t spatialWorkingBytes(const QString& operation, const AudioClip& audio) {
    const int64_t frames = audio.frames();
    const size_t channels = audio.channelCount();
    if (operation == QLatin1String("encode")) return sampleBytes(frames, 3);
    if (operation == QLatin1String("stereo")) return channels < 3 ? 0 : sampleBytes(frames, channels + 2);
    if (operation == QLatin1String("reduce")) return 0;
    return sampleBytes(frames, channels + 1);
}

} // namespace

void Studio::declareSpatial(SpatialFormat format) {
    if (!hasFile() || busy()) return;
    if (format != SpatialFormat::discrete && !supportsChannels(format, int64_t(clip().channelCount())))
        return;
    const std::optional<SpatialFormat> previous = active().spatialFormat;
    if (previous.value_or(SpatialFormat::discrete) == format) return;

    const Uuid documentID = active().id;
    QPointer<Studio> self(this);
    // Looked up by id: the step may be undone while another document is active, or after it closed.
    auto restore = [self, documentID](std::optional<SpatialFormat> value) {
        if (!self) return;
        auto& open = self->documents_.sessions;
        const auto document =
            std::find_if(open.begin(), open.end(), [&](const Session& s) { return s.id == documentID; });
        if (document == open.end()) return;
        self->stop();
        document->spatialFormat = value;
        self->documentsEdited();
        self->setRevision(self->revision() + 1);
    };
    parameterHistory_->record(
        QStringLiteral("spatial-") + QString::fromStdString(documentID.text()),
        QStringLiteral("Channel interpretation"), [restore, previous] { restore(previous); },
        [restore, format] { restore(format); });

    stop();
    documents_.sessions[size_t(documents_.current)].spatialFormat = format;
    documentsEdited();
    setRevision(revision() + 1);
    setStatus(QStringLiteral("Interpretation set to ") + QString::fromUtf8(rawValue(format).data()) +
              QStringLiteral(". Samples are unchanged."));
}

void Studio::spatialOperation(const QString& operation, SpatialFormat target) {
    if (!hasFile() || busy()) return;
    stop();
    const AudioClip audio = clip();
    const SpatialFormat declared = active().spatialFormat.value_or(SpatialFormat::discrete);
    const double azimuth = sourceAzimuth();
    const double elevation = sourceElevation();
    const QString name = active().name;
    const std::vector<Cue> markers = active().markers;

    if (operation == QLatin1String("encode") &&
        (audio.channelCount() != 1 || audio.frames() > kLargestEncodedFrames)) {
        setStatus(QStringLiteral("Encoding requires a mono file within the 256 MB decoded audio limit."));
        return;
    }
    if (!roomForWork(*this, spatialWorkingBytes(operation, audio))) return;
    setBusy(true);
    using Outcome = std::optional<SpatialResult>;
    runJob<Outcome>(
        this, [=] { return spatialResult(operation, audio, declared, target, azimuth, elevation); },
        [name, markers](Studio& studio, Outcome& outcome) {
            studio.setBusy(false);
            if (!outcome) {
                studio.setStatus(incompatible);
                return;
            }
            Session created;
            created.name = QFileInfo(name).completeBaseName() + QLatin1Char('-') + outcome->suffix +
                           QStringLiteral(".wav");
            created.original = outcome->audio;
            created.clip = outcome->audio;
            created.spatialFormat = outcome->format;
            created.markers = markers;
            std::vector<Session> all = studio.sessions();
            all.push_back(created);
            studio.setSessions(std::move(all));
            studio.choose(int(studio.sessions().size()) - 1, true);
            studio.setStatus(QStringLiteral("Created ") + created.name +
                             QStringLiteral(" \u00B7 entire file \u00B7 source unchanged."));
        });
}

} // namespace tq
