#pragma once
// LiveRackStep: one rack slot made playable in the render callback. It wraps exactly one
// processor: a built-in effect of the live library, an in-process VST3 instance (shared with the
// LiveVSTStore), or an LV2 unit running in this process. The step keeps its own enabled flag (a
// control block of the live library used as an atomic switch), crossfades over 128 frames between
// the processed and the untouched signal when the slot is switched on or off (a switched-off step
// keeps its processor running), refuses non-finite output, and turns the slot's values into the
// built-in effect's parameter words.
//
// Built-in effects and VST3 instances process the first and the last channel (one channel twice
// for mono audio); an LV2 unit and the crossfade see every channel.
//
// Threads: construction, update() and destruction on the main thread; process() on the render
// thread, where it copies, calls the processor and mixes: every buffer exists beforehand. The
// enabled flag crosses by atomic exchange, the words through tq_builtin_set.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "platform/devices/PcmBuffer.hpp"
#include "platform/lv2/EffectUnit.hpp"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TqControlBlock;
struct TqBuiltin;

namespace tq {

class LiveVSTInstance;

// The built-in kinds that run live; a kind's position is its live type number.
const std::array<EffectKind, 18>& liveBuiltinKinds();
std::optional<int> liveBuiltinType(EffectKind kind);

// Status codes of the render path.
inline constexpr int kRenderTooManyFrames = -10874;
inline constexpr int kRenderTooFewBuffers = -10868;
inline constexpr int kRenderNoData = -10851;

class LiveRackStep {
  public:
    static constexpr std::uint32_t kMaxFrames = 1024;
    // The largest change of the wet share per frame: a switch fades over 128 frames.
    static constexpr float kBlendStep = 1.0f / 128;

    // Exactly one of `unit` and `vst` for a plug-in slot, neither for a built-in kind. Throws
    // PluginError ("This effect cannot run live.", the bus rule, the unit's or the library's own
    // message).
    LiveRackStep(const RackEffect& effect, const PcmFormat& format, std::shared_ptr<EffectUnit> unit,
                 std::shared_ptr<LiveVSTInstance> vst);
    ~LiveRackStep();
    LiveRackStep(const LiveRackStep&) = delete;
    LiveRackStep& operator=(const LiveRackStep&) = delete;

    const Uuid& id() const { return id_; }
    // The slot's plug-in or effect name, as the keep-up warning names it.
    const std::string& name() const { return name_; }
    // What process() measured: slices whose processing took longer than the time they play for,
    // and the last of them, in milliseconds processed and played. Read on any thread.
    struct Overruns {
        std::uint32_t count = 0;
        float processedMs = 0;
        float blockMs = 0;
    };
    // Seconds the processor call under way has taken so far; nothing between calls. Read on any
    // thread: a plug-in that never returns shows here.
    std::optional<double> callRunning() const;
    Overruns overruns() const {
        return {overruns_.load(std::memory_order_acquire), overrunMs_.load(std::memory_order_relaxed),
                overrunBlockMs_.load(std::memory_order_relaxed)};
    }
    std::uint32_t channels() const { return channels_; }
    float blend() const { return blend_; }
    const std::shared_ptr<LiveVSTInstance>& vst() const { return vst_; }
    // A plug-in slot that is off and was made without its plug-in: it passes the audio on, and
    // turning it on needs a new chain.
    bool leftOut() const { return leftOut_; }
    // Main thread: the step's switch and its built-in engine instance (null for plug-in steps),
    // for readings such as a band's gain reduction.
    TqControlBlock* control() const { return control_; }
    TqBuiltin* builtin() const { return builtin_; }

    // Render thread. Processes `frames` (0...1024) frames of `buffer` in place; false when the
    // step failed (non-finite output, plug-in failure), the buffer then left as far as it got.
    bool process(PcmBuffer& buffer, std::uint32_t frames);
    // Main thread. The slot's switch (off while the rack is bypassed) and, for a built-in, its
    // parameter words.
    void update(const RackEffect& effect, bool bypassed);

    // The words a built-in slot sends: 400 filter words for the parametric EQ (20 bands of four
    // sections b0 b1 b2 a1 a2, padded with identity sections), else one legal value per parameter
    // row in table order.
    static std::vector<double> parameterWords(const RackEffect& effect, double rate);

  private:
    class UnitPull;

    Uuid id_;
    TqControlBlock* control_ = nullptr;
    PcmBuffer dry_;
    PcmBuffer input_;
    std::uint32_t channels_;
    double rate_;
    bool leftOut_ = false;
    TqBuiltin* builtin_ = nullptr;
    std::shared_ptr<LiveVSTInstance> vst_;
    std::shared_ptr<EffectUnit> unit_;
    std::unique_ptr<UnitPull> pull_;
    bool unitAttached_ = false;
    std::string name_;
    std::atomic<float> overrunMs_{0}, overrunBlockMs_{0};
    std::atomic<std::uint32_t> overruns_{0};
    // steady_clock nanoseconds when the processor call under way began; 0 between calls.
    std::atomic<std::int64_t> callStarted_{0};
    float blend_ = 1;
    double time_ = 0;
};

} // namespace tq
