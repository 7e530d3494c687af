// "--test-direct-effects": per-file direct module settings and their undo, the project round trip
// of the modules, the guards that keep a render or Apply off a pending rack preview or fade, the
// asynchronous render and its ownership, Apply as one undoable edit, the control grouping, the
// peak overview, the knob scale, and cancellation of every offline effect at its checkpoints
// without leaking partial output. Every checkDirectEffects prints "PASS " and its name; a failed one throws its
// name. In memory: no file, no user defaults. Structural preconditions end the process at once.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/directfx/DirectControls.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/DirectModules.hpp"
#include "main/directfx/DirectPeakEnvelope.hpp"
#include "main/directfx/DirectSampleScan.hpp"
#include "main/documents/Project.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string>

namespace tq {

namespace {

void checkDirectEffects(bool condition, const std::string& message) {
    if (!condition) throw pluginError(message);
    printLine(("PASS " + message).c_str());
}

// A structural expectation of the test itself: ends the process with no message and a status that
// no checkDirectEffects outcome uses.
void precondition(bool condition) {
    if (condition) return;
    std::fflush(stdout);
    std::_Exit(3);
}

// A cancellation closure that counts its calls and answers yes from call `from` (never when 0),
// or only at that call (`exactly`).
struct Counter {
    int calls = 0;
    int from = 0;
    bool exactly = false;
    CancelTest test() {
        return [this] {
            ++calls;
            if (from <= 0) return false;
            return exactly ? calls == from : calls >= from;
        };
    }
};

bool anyEnabled(const std::vector<RackEffect>& modules) {
    for (const RackEffect& module : modules)
        if (module.enabled) return true;
    return false;
}

Channel channelOf(Samples samples) {
    return std::make_shared<const Samples>(std::move(samples));
}

// Turns the main loop in 0.01 s steps while the studio is busy, for at most 30 s.
void renderAndWait(DirectEffectsModel& model, Studio& studio) {
    model.render(studio);
    awaitIdle(studio, std::chrono::seconds(30), std::chrono::milliseconds(10));
}

RackEffect enabledEffect(EffectKind kind, ParameterValues values = {}) {
    RackEffect effect(kind, std::move(values));
    effect.enabled = true;
    return effect;
}

std::string decimal(double position) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", position);
    return text;
}

const Session& documentNamed(const Studio& studio, const Uuid& id) {
    for (const Session& session : studio.sessions())
        if (session.id == id) return session;
    precondition(false);
    return studio.active();
}

} // namespace

void directEffectsSelfTest() {
    Studio studio;
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>(nullptr));

    Samples baseSamples(96000);
    for (size_t n = 0; n < baseSamples.size(); ++n)
        baseSamples[n] = float(std::sin(0.07 * double(n))) * 0.1f;
    const AudioClip base({channelOf(baseSamples)}, 48000);
    Samples negated = baseSamples;
    for (float& x : negated)
        x = -x;
    const AudioClip stereo({channelOf(baseSamples), channelOf(negated)}, 48000);
    Samples transientSamples(8192, 0.0f);
    transientSamples[117] = 0.95f;
    transientSamples[4001] = -0.9f;
    const std::vector<Channel> transient = {channelOf(transientSamples)};

    std::vector<Session> documents(2);
    documents[0].name = QStringLiteral("A");
    documents[1].name = QStringLiteral("B");
    for (Session& document : documents) {
        document.original = base;
        document.clip = base;
    }
    studio.setSessions(documents);
    studio.setCurrent(0);
    precondition(studio.sessions().size() == 2);
    const Uuid a = documents[0].id, b = documents[1].id;

    DirectEffectsModel& model = DirectEffectsModel::shared();
    model.clearPreview();
    model.setDrafts({});

    // Module settings and storage.
    model.update(a, EffectKind::eq, [](RackEffect& module) {
        module.enabled = true;
        module.values["mid"] = -3;
    });
    checkDirectEffects(!anyEnabled(model.modules(b)), "Independent file module settings");

    validateDirectEffects(model.modules(a));
    Project project;
    project.name = QStringLiteral("A");
    project.rate = 48000;
    project.original = base.channels;
    project.edited = base.channels;
    project.directEffects = model.modules(a);
    const Project decoded = Project::decode(project.encoded());
    checkDirectEffects(decoded.directEffects && *decoded.directEffects == model.modules(a),
          "Direct settings project roundtrip");

    bool rejected = false;
    try {
        validateDirectEffects({enabledEffect(EffectKind::vst3)});
    } catch (const std::exception&) {
        rejected = true;
    }
    checkDirectEffects(rejected, "External plug-ins rejected from direct modules");

    const std::vector<RackEffect> kept = model.modules(a);
    model.restoreSettings(a, false);
    checkDirectEffects(!anyEnabled(model.modules(a)), "Undo direct controls before Apply");
    model.restoreSettings(a, true);
    checkDirectEffects(model.modules(a) == kept, "Redo direct controls");

    // Render and Apply guards.
    studio.setRack({enabledEffect(EffectKind::delay, {{"mix", 70}})});
    studio.invalidatePreview();
    studio.rackChanged();
    studio.setPreviewEnabled(true);
    model.render(studio);
    checkDirectEffects(!model.working() && !model.output(), "Rack preview blocks direct rendering");

    studio.setPreviewEnabled(false);
    studio.beginWaveFade(true);
    model.render(studio);
    checkDirectEffects(!model.working() && !model.output(), "Pending visible fade blocks Direct rendering");

    studio.resetWaveCurve();
    {
        std::vector<Session> sessions = studio.sessions();
        Samples doubled = baseSamples;
        for (float& x : doubled)
            x *= 2;
        sessions[0].original = AudioClip({channelOf(doubled)}, 48000);
        studio.setSessions(sessions);
        studio.setCurrent(0);
    }
    renderAndWait(model, studio);
    checkDirectEffects(!studio.busy() && model.valid(studio), "Asynchronous render ownership");
    checkDirectEffects(sameSamples(documentNamed(studio, a).clip, base), "Preview preserves source samples");
    checkDirectEffects(model.output() && !sameSamples(*model.output(), base), "Enabled direct EQ renders");

    const RackEffect* eq = nullptr;
    for (const RackEffect& module : model.modules(a))
        if (module.kind == EffectKind::eq) eq = &module;
    precondition(eq != nullptr);
    checkDirectEffects(sameSamples(effectProcessed(base, *eq), *model.output()),
          "Direct uses edited audio and excludes unapplied rack");

    studio.setPreviewEnabled(true);
    model.apply(studio);
    checkDirectEffects(sameSamples(documentNamed(studio, a).clip, base), "Rack preview blocks applying direct result");

    studio.setPreviewEnabled(false);
    const std::vector<RackEffect> rack = studio.rack();
    const AudioClip output = *model.output();
    model.apply(studio);
    checkDirectEffects(sameSamples(documentNamed(studio, a).clip, output) && studio.rack() == rack,
          "Apply commits audio and preserves rack");
    studio.undo();
    checkDirectEffects(sameSamples(documentNamed(studio, a).clip, base), "Apply is undoable");
    checkDirectEffects(!anyEnabled(model.modules(a)), "Apply bypasses modules to prevent double processing");

    model.setOutput(base);
    model.setSourceID(a);
    model.setSourceRevision(studio.revision() - 1);
    checkDirectEffects(!model.valid(studio), "Stale revision cannot be applied");

    model.clearPreview();
    studio.setAnalysisID(Uuid::random());
    studio.setAnalysing(false);
    model.render(studio);
    model.cancel();
    awaitIdle(studio, std::chrono::seconds(30), std::chrono::milliseconds(10));
    checkDirectEffects(!studio.busy() && !model.working() && !model.output(),
          "Cancelled render is discarded and unlocks editing");
    checkDirectEffects(sameSamples(documentNamed(studio, a).clip, base), "Cancellation preserves original samples");

    // Control grouping, peak overview and knob scale.
    const auto multiband = DirectGrouping::groups(RackEffect(EffectKind::multiband));
    size_t grouped = 0;
    for (const auto& group : multiband)
        grouped += group.parameters.size();
    checkDirectEffects(multiband.size() == 5 && grouped == masteringParameters().size(),
          "All multiband controls grouped once");

    const auto bands = DirectGrouping::groups(RackEffect(EffectKind::parametric, {{"bands", 20}}));
    std::set<std::string> keys;
    for (const auto& group : bands)
        for (const auto& parameter : group.parameters)
            keys.insert(parameter.id);
    checkDirectEffects(bands.size() == 21 && keys.size() == 101, "Twenty EQ bands grouped without prefix collisions");

    const DirectPeakEnvelope overview(transient);
    precondition(!overview.low.empty());
    const auto whole = overview.bounds(0, 0, 8192);
    checkDirectEffects(whole.first == -0.9f && whole.second == 0.95f, "Peak cache retains isolated one-sample transients");
    checkDirectEffects(overview.bounds(0, 4000, 4002).first == -0.9f, "Peak cache includes partial-block boundaries");
    checkDirectEffects(overview.bounds(99, 0, 100).first == 0, "Invalid peak channel is safe");

    const ParameterRange frequency{20, 20000};
    for (double p : {0.0, 0.1, 0.5, 0.9, 1.0}) {
        const double f = DirectControlScale::value(p, frequency, true);
        const double back = DirectControlScale::fraction(f, frequency, true);
        checkDirectEffects(std::fabs(back - p) < 1e-6, "Frequency knob roundtrip " + decimal(p));
    }
    checkDirectEffects(std::fabs(DirectControlScale::value(0.5, frequency, true) - std::sqrt(20.0 * 20000.0)) < 1e-6,
          "Frequency knob geometric midpoint");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    checkDirectEffects(DirectControlScale::value(nan, frequency, true) == 20 &&
              DirectControlScale::fraction(nan, frequency, true) == 0,
          "Non-finite knob input clamps");

    // Cancellation of the inline offline effects.
    for (EffectKind kind :
         {EffectKind::compressor, EffectKind::limiter, EffectKind::delay, EffectKind::reverb}) {
        const RackEffect effect = enabledEffect(kind);
        const std::string name(kind.rawValue());
        const AudioClip full = effectProcessed(stereo, effect);

        Counter fromFour{0, 4};
        AudioClip result = effectProcessed(stereo, effect, fromFour.test());
        checkDirectEffects(fromFour.calls == 4 && sameSamples(result, stereo),
              "In-module cancellation discards partial " + name + " output");

        Counter never;
        result = effectProcessed(stereo, effect, never.test());
        checkDirectEffects(sameSamples(result, full), "Cancellation polling preserves " + name + " output");

        Counter last{0, never.calls, true};
        result = effectProcessed(stereo, effect, last.test());
        checkDirectEffects(last.calls == never.calls && sameSamples(result, stereo),
              "Cancellation before returning " + name + " output");

        if (kind == EffectKind::compressor) continue;
        Counter late{0, 28};
        result = effectProcessed(stereo, effect, late.test());
        checkDirectEffects(late.calls == 28 && sameSamples(result, stereo),
              "Cancellation in later pass/channel of " + name + " output");
    }

    // Cancellation at checkpoints of the other built-in effects.
    Samples tone(96000);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = float(0.4 * std::sin(0.9 * double(n)));
    const AudioClip sibilant({channelOf(tone), channelOf(tone)}, 48000);
    const std::vector<std::pair<EffectKind, ParameterValues>> checkpointed = {
        {EffectKind::eq, {{"mid", 3}}},
        {EffectKind::multiband, {}},
        {EffectKind::highpass, {}},
        {EffectKind::lowpass, {}},
        {EffectKind::notch, {}},
        {EffectKind::parametric, {{"bands", 3}, {"b0g", 3}, {"b1g", -4}, {"b2g", 2}}},
        {EffectKind::dehum, {}},
        {EffectKind::gate, {}},
        {EffectKind::saturation, {}},
        {EffectKind::width, {{"width", 150}}},
        {EffectKind::tremolo, {}},
        {EffectKind::chorus, {}},
        {EffectKind::flanger, {}},
        {EffectKind::deesser, {{"frequency", 2000}, {"threshold", -48}}},
    };
    for (const auto& [kind, values] : checkpointed) {
        const RackEffect effect = enabledEffect(kind, values);
        const AudioClip& input = kind == EffectKind::deesser ? sibilant : stereo;
        const std::string name(kind.rawValue());
        Counter never;
        const AudioClip full = effectProcessed(input, effect, never.test());
        const int n = never.calls;
        checkDirectEffects(n >= 5 && !sameSamples(full, input), "Active processing with checkpoints for " + name);
        for (int c : {4, n >= 10 ? n / 2 : 5, n}) {
            Counter stop{0, c};
            const AudioClip result = effectProcessed(input, effect, stop.test());
            checkDirectEffects(sameSamples(result, input) && stop.calls >= c && stop.calls <= c + 1,
                  "Discard partial " + name + " at checkpoint " + std::to_string(c));
        }
    }

    // Filter, scan and overview primitives.
    const Biquad section{1.0999212284033482, -1.7548419946850784, 0.6992850172255293, -1.7548419946850784,
                         0.7992062456288773};
    const Samples filtered = section.process(stereo.channel(0));
    Samples reference(stereo.channel(0).size());
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double x = stereo.channel(0)[i];
        const double y = section.b0 * x + s1;
        s1 = section.b1 * x - section.a1 * y + s2;
        s2 = section.b2 * x - section.a2 * y;
        reference[i] = float(y);
    }
    checkDirectEffects(filtered == reference, "Cancellable biquad exactly matches original recurrence");
    if (!section.processChannelsCancellable({}, [] { return true; }))
        printLine("PASS Cancelled empty biquad returns no result");
    else
        throw pluginError("Cancelled empty biquad returns no result");

    Counter third{0, 3};
    checkDirectEffects(directSampleScan(stereo.channels, third.test()).outcome == DirectSampleScan::Outcome::cancelled,
          "Sample scan stops during processing");
    const DirectSampleScan both =
        directSampleScan({channelOf({0.2f, -0.8f}), channelOf({0.9f, 0.0f})}, neverCancelled);
    checkDirectEffects(both.outcome == DirectSampleScan::Outcome::peak && both.peak == 0.9f,
          "Sample scan covers every channel");
    checkDirectEffects(directSampleScan({channelOf({0.0f, std::numeric_limits<float>::quiet_NaN()})}, neverCancelled)
                  .outcome == DirectSampleScan::Outcome::nonFinite,
          "Sample scan rejects non-finite audio");

    Counter fourth{0, 4};
    checkDirectEffects(!DirectPeakEnvelope::make(stereo.channels, fourth.test()) && fourth.calls == 4,
          "Peak cache discards partial construction");
    Counter never;
    const auto cancellable = DirectPeakEnvelope::make(transient, never.test());
    checkDirectEffects(cancellable && cancellable->low == overview.low && cancellable->high == overview.high,
          "Cancellable peak cache preserves exact envelopes");

    model.clearPreview();
    model.setDrafts({});
}

} // namespace tq
