// Studio: moving the play head, extending and typing the selection, zooming both axes, and the
// small document operations that read the edited audio (editInput, formatSummary, copyToNew,
// channel names).
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"

#include "main/studio/ViewZoom.hpp"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

// t × rate rounded to a whole sample, halves away from zero, back in seconds.
double snap(double time, double rate) {
    const double scaled = time * rate + std::copysign(0.49999999999999994, time);
    return std::trunc(scaled) / rate;
}

double clamp(double x, double a, double b) {
    return std::max(std::min(x, b), a);
}

} // namespace

void Studio::seek(double time, bool extend) {
    if (!std::isfinite(time) || busy()) return;
    stop();
    const double rate = clip().rate;
    const double target = clamp(snap(time, rate), 0, duration());
    if (!extend) {
        setKeyboardAnchor(std::nullopt);
    } else {
        double anchor;
        if (keyboardAnchor()) {
            anchor = *keyboardAnchor();
        } else if (!selection()) {
            anchor = playhead();
        } else {
            // The edge nearer the play head moves; on a tie the lower edge stays put.
            const double t = playhead();
            const TimeRange current = *selection();
            anchor =
                std::abs(t - current.lower) < std::abs(t - current.upper) ? current.upper : current.lower;
        }
        anchor = snap(anchor, rate);
        setKeyboardAnchor(anchor);
        if (std::abs(target - anchor) * rate >= 0.5)
            setSelection(TimeRange{std::min(target, anchor), std::max(target, anchor)});
        else
            setSelection(std::nullopt);
    }
    if (playhead() != target) setPlayhead(target);
    revealPlayhead();
}

void Studio::nudge(double steps, bool extend, bool sample) {
    const double rate = clip().rate;
    const double visible = duration() * (viewport().upper - viewport().lower);
    const double step = sample ? 1 / rate : std::max(1 / rate, visible / 100);
    seek(playhead() + steps * step, extend);
}

void Studio::revealPlayhead() {
    const TimeRange view = viewport();
    const double span = view.upper - view.lower;
    if (span >= 1) return;
    const double p = playhead() / duration();
    if (p < view.lower || p > view.upper) {
        const double lower = clamp(p - 0.15 * span, 0, 1 - span);
        setViewport(TimeRange{lower, lower + span});
    }
}

void Studio::setSelectionValue(double value, const QString& field) {
    if (!hasFile() || busy() || !std::isfinite(value)) return;
    stop();
    setKeyboardAnchor(std::nullopt);
    const double rate = clip().rate;
    const double seconds = selectionInSamples() ? value / rate : value;
    const double snapped = snap(seconds, rate);
    const double sample = 1 / rate;
    const TimeRange current = range();
    const double total = duration();
    if (field == QLatin1String("Start")) {
        setSelection(TimeRange{clamp(snapped, 0, current.upper - sample), current.upper});
    } else if (field == QLatin1String("End")) {
        setSelection(TimeRange{current.lower, std::min(std::max(snapped, current.lower + sample), total)});
    } else {
        setSelection(TimeRange{current.lower,
                               std::min(std::max(current.lower + sample, current.lower + snapped), total)});
    }
}

void Studio::fitSelection() {
    if (!selection()) return;
    const double total = duration();
    // A document without samples has no fractions to show.
    if (!(total > 0)) return;
    const TimeRange current = *selection();
    const double width = std::max(current.upper - current.lower, 16 / clip().rate);
    const double start = clamp(current.lower, 0, total - width);
    setViewport(TimeRange{start / total, std::min((start + width) / total, 1.0)});
}

void Studio::toggleZoom() {
    const TimeRange remembered = viewport();
    if (alternateZoom())
        setViewport(*alternateZoom());
    else if (selection())
        fitSelection();
    else
        horizontalZoom(true, std::nullopt);
    setAlternateZoom(remembered);
}

void Studio::horizontalZoom(bool zoomIn, std::optional<double> anchor) {
    if (!hasFile()) return;
    const TimeRange view = viewport();
    double a = anchor ? *anchor : playhead() / duration();
    // Written so that a NaN anchor (a file without samples) falls back to the centre too.
    if (!(a >= view.lower && a <= view.upper)) a = (view.lower + view.upper) * 0.5;
    setViewport(ViewZoom::horizontal(view, zoomIn ? 0.5 : 2.0, a, std::max<int64_t>(clip().frames(), 1)));
}

void Studio::pinchZoom(double magnification, double anchor, bool vertical) {
    if (busy() || !std::isfinite(magnification) || magnification == 0) return;
    const double f = std::exp(clamp(magnification, -4, 4));
    if (vertical)
        setVerticalZoom(clamp(verticalZoom() * f, 0.25, 64));
    else
        setViewport(ViewZoom::horizontal(viewport(), 1 / f, anchor, std::max<int64_t>(clip().frames(), 1)));
}

void Studio::zoomY(bool zoomIn) {
    setVerticalZoom(clamp(verticalZoom() * (zoomIn ? 2 : 0.5), 0.25, 64));
}

AudioClip Studio::editInput() const {
    const AudioClip& shown = clip();
    const std::optional<int> channel = selectedChannel();
    if (channel && *channel >= 0 && size_t(*channel) < shown.channelCount())
        return AudioClip({shown.channels[size_t(*channel)]}, shown.rate);
    return shown;
}

QString Studio::formatSummary() const {
    if (const auto& source = sourceFormat())
        return QStringLiteral("Source \u00B7 ") + QString::fromStdString(source->summary());
    const AudioClip& shown = clip();
    SourceAudioFormat edit;
    edit.rate = shown.rate;
    edit.channels = int64_t(shown.channelCount());
    edit.bits = 32;
    edit.floating = true;
    edit.pcm = true;
    edit.bitrate = double(shown.channelCount()) * shown.rate * 32;
    edit.container = "Internal";
    return QStringLiteral("Edit \u00B7 ") + QString::fromStdString(edit.summary());
}

void Studio::copyToNew() {
    if (!hasFile() || busy()) return;
    const TimeRange span = range();
    const AudioClip input = editInput();
    if (!roomForWork(*this, trimmedBytes(input, span))) return;
    AudioClip audio;
    if (!withinMemory(*this, [&] { audio = input.trim(span); })) return;
    const std::optional<int> channel = selectedChannel();
    const QString label = channel ? channelName(*channel) : QStringLiteral("Selection");
    const QString name = QFileInfo(active().name).completeBaseName() + QLatin1Char('-') + label + ".wav";

    Session copy;
    copy.name = name;
    copy.original = audio;
    copy.clip = audio;
    if (!channel) copy.spatialFormat = active().spatialFormat;
    copy.markers = Cue::cropped(markers(), span);
    std::vector<Session> all = sessions();
    all.push_back(copy);
    setSessions(std::move(all));
    choose(int(sessions().size()) - 1, true);

    const size_t count = audio.channelCount();
    const QString kind =
        count == 1 ? QStringLiteral("mono") : QString::number(count) + QStringLiteral("-channel");
    setStatus(QStringLiteral("Copied ") + label.toLower() + QStringLiteral(" to a new ") + kind +
              QStringLiteral(" document. Source is unchanged."));
}

QString Studio::channelName(int index) const {
    const SpatialFormat declared = active().spatialFormat.value_or(SpatialFormat::discrete);
    switch (declared) {
    case SpatialFormat::fuma: {
        static const char* const roles[] = {"W", "X", "Y", "Z"};
        return QString::fromLatin1(roles[std::clamp(index, 0, 3)]);
    }
    case SpatialFormat::sn3d:
    case SpatialFormat::n3d: {
        static const char* const roles[] = {"W", "Y", "Z", "X"};
        QString text = QStringLiteral("ACN ") + QString::number(index);
        if (index >= 0 && index < 4) text += QStringLiteral(" \u00B7 ") + QLatin1String(roles[index]);
        return text;
    }
    case SpatialFormat::discrete:
        break;
    }
    if (const auto& source = sourceFormat(); source && source->channelNames) {
        const auto& names = *source->channelNames;
        if (index >= 0 && size_t(index) < names.size() && !names[size_t(index)].empty())
            return QString::fromStdString(names[size_t(index)]);
    }
    const size_t count = clip().channelCount();
    if (count == 1) return QStringLiteral("Mono");
    if (count == 2) return index == 0 ? QStringLiteral("Left") : QStringLiteral("Right");
    return QStringLiteral("Channel ") + QString::number(index + 1);
}

} // namespace tq
