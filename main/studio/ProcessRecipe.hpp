#pragma once
// ProcessRecipe: a repeatable simple process (a named basic operation, a fade, the three-band tone
// correction or a drawn gain envelope) with its settings. The last committed recipe is
// Studio::lastProcess, which the repeat command applies again to the current selection and
// channel. A plain value; render() is a pure function that any thread may call.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"

#include <QString>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tq {

struct ProcessRecipe {
    // One of the operations of AudioClip::processed, e.g. "Gain" with an amount in dB.
    struct Basic {
        std::string operation;
        double amount = 0;
        bool operator==(const Basic&) const = default;
    };
    // With wholeSelection the fade spans the selection (or the whole file without one).
    struct Fade {
        bool fadeIn = true;
        double duration = 0;
        FadeShape shape{};
        bool wholeSelection = false;
        bool operator==(const Fade&) const = default;
    };
    struct Tone {
        std::vector<double> gains;
        bool operator==(const Tone&) const = default;
    };
    struct Envelope {
        std::vector<EnvelopePoint> points;
        bool smooth = false;
        bool operator==(const Envelope&) const = default;
    };

    std::variant<Basic, Fade, Tone, Envelope> process;

    // The undo label and status name: "Gain +3.0 dB", "Smooth S fade in", "Three-band EQ", ...
    QString title() const;
    // The source processed over the selection, or over the whole clip without one.
    AudioClip render(const AudioClip& source, const std::optional<TimeRange>& selection) const;

    bool isReverse() const;
    bool operator==(const ProcessRecipe&) const = default;
};

} // namespace tq
