#pragma once
// EffectUnit: one running in-process effect (an LV2 plug-in, the time-pitch unit), as the offline
// renderer and the rack models see it: identity codes, buses, a processing format, parameters by
// address, an optional full state, latency, bypass and a pull-style render call.
//
// A unit is used by one thread at a time. attach() marks it as taken by a render (or the live
// rack) so that a second user is refused instead of running the same plug-in instance twice.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tq {

// The four outcomes an engine's render call can report, with the values the renderer checks.
enum class UnitRenderStatus : int {
    success = 0,
    insufficientDataFromInputNode = 1,
    cannotDoInCurrentContext = 2,
    error = -1,
};

// Where a unit takes its input from during a render: the player of the clip, then silence.
class UnitInput {
  public:
    virtual ~UnitInput() = default;
    // Writes the next `frames` frames into channels[0 .. channel count), each with room for them.
    virtual void pull(float* const* channels, std::uint32_t frames) = 0;
};

// One entry of a unit's parameter tree.
struct UnitParameter {
    std::uint64_t address = 0;
    std::string identifier;
    std::string name;
    float minimum = 0;
    float maximum = 1;
    float value = 0;
    bool writable = false;
};

// The component description: the four-character type, subtype and manufacturer codes.
struct UnitComponent {
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
};

// 'aufx', the type code of every effect unit.
inline constexpr std::uint32_t kEffectUnitType = 0x61756678;

class EffectUnit {
  public:
    virtual ~EffectUnit() = default;

    virtual std::string name() const = 0;
    virtual UnitComponent component() const = 0;
    virtual int inputBusCount() const = 0;
    virtual int outputBusCount() const = 0;

    // Sets the processing format of input and output bus 0: the sample rate and 1 or 2
    // deinterleaved float channels. Throws PluginError when the unit cannot take it. Settings and
    // state carry over.
    virtual void setFormat(double rate, std::uint32_t channels) = 0;
    virtual double sampleRate() const = 0;
    virtual std::uint32_t channelCount() const = 0;

    // Clears delay lines and other signal history; settings stay.
    virtual void reset() = 0;
    // Processing latency in seconds at the current format.
    virtual double latency() const = 0;

    // Renders up to `frames` (at most maxFramesPerRender) into output[0 .. channel count), pulling
    // what input it needs; `produced` says how many frames came back. May throw PluginError.
    virtual UnitRenderStatus render(std::uint32_t frames, float* const* output, UnitInput& input,
                                    std::uint32_t& produced) = 0;
    static constexpr std::uint32_t maxFramesPerRender = 4096;

    // The full state as a binary property list holding a dictionary, or nothing when the unit
    // keeps no state beyond its parameters.
    virtual std::optional<std::vector<std::uint8_t>> fullState() = 0;
    // Loads a full state. Throws PluginError before changing anything when the bytes are no
    // property list, no dictionary, or not a state of this unit.
    virtual void setFullState(const std::vector<std::uint8_t>& state) = 0;

    // The parameter tree in its order; empty when the unit has none.
    virtual std::vector<UnitParameter> parameters() const = 0;
    // Sets a writable parameter (the value is taken as given; callers clamp). Unknown or
    // read-only addresses are ignored.
    virtual void setParameter(std::uint64_t address, float value) = 0;

    // A bypassed unit passes its input through unchanged (in time with its latency where the
    // plug-in bypasses itself).
    virtual void setBypassed(bool bypassed) = 0;
    virtual bool bypassed() const = 0;

    // Takes the unit for one user; false when someone else holds it.
    bool attach() { return !attached_.exchange(true); }
    void detach() { attached_ = false; }
    bool attached() const { return attached_; }

  private:
    std::atomic<bool> attached_{false};
};

// What a bypassed unit renders: the next `frames` of its input, pulled through `scratch` (rows
// with room for them) into `output`.
inline UnitRenderStatus passThrough(UnitInput& input, float* const* scratch, float* const* output,
                                    std::uint32_t channels, std::uint32_t frames, std::uint32_t& produced) {
    input.pull(scratch, frames);
    for (std::uint32_t c = 0; c < channels; ++c)
        std::copy_n(scratch[c], frames, output[c]);
    produced = frames;
    return UnitRenderStatus::success;
}

} // namespace tq
