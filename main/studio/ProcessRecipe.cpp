#include "main/studio/ProcessRecipe.hpp"

#include "main/audio/dsp/ToneEqualizer.hpp"

namespace tq {

QString ProcessRecipe::title() const {
    if (const auto* basic = std::get_if<Basic>(&process)) {
        if (basic->operation == "Gain") return QString::asprintf("Gain %+.1f dB", basic->amount);
        return QString::fromStdString(basic->operation);
    }
    if (const auto* fade = std::get_if<Fade>(&process))
        return QString::fromUtf8(rawValue(fade->shape)) + QStringLiteral(" fade ") +
               (fade->fadeIn ? QStringLiteral("in") : QStringLiteral("out"));
    if (std::holds_alternative<Tone>(process)) return QStringLiteral("Three-band EQ");
    return QStringLiteral("Gain envelope");
}

AudioClip ProcessRecipe::render(const AudioClip& source, const std::optional<TimeRange>& selection) const {
    if (const auto* basic = std::get_if<Basic>(&process))
        return source.processed(selection, basic->operation, basic->amount);
    if (const auto* fade = std::get_if<Fade>(&process)) {
        double duration = fade->duration;
        if (fade->wholeSelection)
            duration = selection ? selection->upper - selection->lower : source.duration();
        return source.faded(selection, fade->fadeIn, duration, fade->shape);
    }
    if (const auto* tone = std::get_if<Tone>(&process))
        return equalized(source, selection, tone->gains, neverCancelled);
    const auto& envelope = std::get<Envelope>(process);
    return source.enveloped(selection, envelope.points, envelope.smooth);
}

bool ProcessRecipe::isReverse() const {
    const auto* basic = std::get_if<Basic>(&process);
    return basic && basic->operation == "Reverse";
}

} // namespace tq
