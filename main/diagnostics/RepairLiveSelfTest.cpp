// "--test-repair": the live repair preview renders what Apply renders offline, for every tool, per
// sample and per block; and the live path keeps its own spectrum and stereo tap, collapses a stereo
// field to mono, passes audio untouched when bypassed, loops, ends in silence, follows the
// selection origin, monitors multichannel documents in stereo and is not touched by the listening
// gain. The library and the render state are driven directly on this thread: no device, no Studio.
// Every checkRepairLive is a hard one: a failure names itself on standard error and ends the process.
#include "main/diagnostics/DiagnosticModes.hpp"

#include "live/TonquillLive.h"
#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/restoration/FinishPreset.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tq {

namespace {

constexpr double kRepairLiveRate = 48000;
constexpr int kRepairLiveFrames = 8192;
constexpr double kTolerance = 2e-6;

using Words = std::array<double, 12>;

void checkRepairLive(bool condition, const std::string& name) {
    if (condition) return;
    std::fflush(stdout);
    std::fprintf(stderr, "Repair checkRepairLive failed: %s\n", name.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

bool nearRepairLive(double a, double b) {
    return std::fabs(a - b) < kTolerance; // a NaN difference fails
}

AudioClip fixtureA() {
    Samples left(kRepairLiveFrames), right(kRepairLiveFrames);
    for (int i = 0; i < kRepairLiveFrames; ++i)
        left[size_t(i)] = float(0.3 * std::sin(0.07 * i) + 0.15 * std::sin(0.73 * i));
    left[400] = 0.99f;
    left[4000] = -0.95f;
    for (int i = 0; i < kRepairLiveFrames; ++i)
        right[size_t(i)] = float(-0.6 * left[size_t(i)]);
    return AudioClip::fromSamples({std::move(left), std::move(right)}, kRepairLiveRate);
}

AudioClip fixtureB(const AudioClip& a) {
    const Samples& left = a.channel(0);
    std::vector<Samples> channels{left};
    for (double scale : {0.2, 0.4, -0.3}) {
        Samples scaled(left.size());
        for (size_t i = 0; i < left.size(); ++i)
            scaled[i] = float(left[i] * scale);
        channels.push_back(std::move(scaled));
    }
    return AudioClip::fromSamples(std::move(channels), kRepairLiveRate);
}

AudioClip fixtureC() {
    Samples left(kRepairLiveFrames), right(kRepairLiveFrames);
    for (int i = 0; i < kRepairLiveFrames; ++i) {
        left[size_t(i)] = float(0.4 * std::sin(2 * M_PI * 85 * i / 4096));
        right[size_t(i)] = float(0.3 * std::sin(2 * M_PI * 173 * i / 4096));
    }
    return AudioClip::fromSamples({std::move(left), std::move(right)}, kRepairLiveRate);
}

struct Block {
    std::vector<float> left = std::vector<float>(kRepairLiveFrames, 0.0f);
    std::vector<float> right = std::vector<float>(kRepairLiveFrames, 0.0f);
};

void render(const RepairAudio& engine, Block& out, int position, int frames, int start, int length,
            bool loop) {
    tq_repair_block(engine.handle(), out.left.data(), out.right.data(), position, frames, start, length, loop,
                    engine.matrix().data(), 2);
}

const char* toolName(int tool) {
    return kRepairTools[size_t(tool)];
}

void parity(const AudioClip& a) {
    for (int tool = 0; tool < 4; ++tool) {
        for (bool selected : {false, true}) {
            const std::string label =
                std::string(toolName(tool)) + (selected ? ", selection" : ", whole file");
            std::optional<TimeRange> range;
            if (tool == 1)
                range = TimeRange{398 / kRepairLiveRate, 404 / kRepairLiveRate};
            else if (selected)
                range = TimeRange{200 / kRepairLiveRate, 0.125};
            const FrameRange bounds = a.bounds(range);
            const auto engine = RepairAudio::make(a, SpatialFormat::discrete);
            Words words{double(tool),       85, 0, 125, 160, 3, 8, 12, 35, double(bounds.start),
                        double(bounds.end), 1};
            tq_repair_set(engine->handle(), words.data());

            AudioClip reference;
            if (tool == 0)
                reference = spikesRemoved(a, range, 85);
            else if (tool == 1)
                reference = shortClickRepaired(a, *range);
            else
                reference = bandMastered(a, range, {0, 125, 160}, {3, 8, 12}, 35, tool == 3);

            for (int channel = 0; channel < 2; ++channel)
                for (int frame = 0; frame < kRepairLiveFrames; ++frame)
                    checkRepairLive(nearRepairLive(tq_repair_sample(engine->handle(), channel, frame, words.data()),
                               reference.channel(size_t(channel))[size_t(frame)]),
                          label + ": sample " + std::to_string(frame) + " of channel " +
                              std::to_string(channel));

            Block block;
            render(*engine, block, 0, kRepairLiveFrames, 0, kRepairLiveFrames, false);
            for (int frame = 0; frame < kRepairLiveFrames; ++frame) {
                checkRepairLive(nearRepairLive(block.left[size_t(frame)], reference.channel(0)[size_t(frame)]),
                      label + ": block frame " + std::to_string(frame) + " left");
                checkRepairLive(nearRepairLive(block.right[size_t(frame)], reference.channel(1)[size_t(frame)]),
                      label + ": block frame " + std::to_string(frame) + " right");
            }

            words[11] = 0;
            tq_repair_set(engine->handle(), words.data());
            render(*engine, block, 0, kRepairLiveFrames, 0, kRepairLiveFrames, false);
            checkRepairLive(block.left[1000] == a.channel(0)[1000], label + ": bypass passes the source");

            Block loop;
            render(*engine, loop, 500, 100, 200, 550, true);
            checkRepairLive(loop.left[49] == a.channel(0)[749] && loop.left[50] == a.channel(0)[200],
                  label + ": the loop wraps to the range start");
            Block end;
            render(*engine, end, 540, 100, 200, 550, false);
            checkRepairLive(end.left[10] == 0.0f && end.right[99] == 0.0f, label + ": silence past the range end");
        }
    }
}

void spatialMonitoring(const AudioClip& b) {
    for (SpatialFormat format : allSpatialFormats) {
        const std::string label = "monitoring in " + std::string(rawValue(format));
        const auto engine = RepairAudio::make(b, format);
        const Words words{0, 50, 100, 100, 100, 0, 0, 0, 30, 0, 8192, 0};
        tq_repair_set(engine->handle(), words.data());
        Block block;
        render(*engine, block, 0, kRepairLiveFrames, 0, kRepairLiveFrames, false);
        const AudioClip monitor = stereoMonitor(b, format);
        for (int frame = 0; frame < kRepairLiveFrames; ++frame)
            checkRepairLive(nearRepairLive(block.left[size_t(frame)], monitor.channel(0)[size_t(frame)]) &&
                      nearRepairLive(block.right[size_t(frame)], monitor.channel(1)[size_t(frame)]),
                  label + ": frame " + std::to_string(frame));
    }
}

void fillOnce(LiveRenderState& state, PcmBuffer& buffer, const std::string& label) {
    buffer.setFrameLength(1024);
    checkRepairLive(state.fill(1024, buffer.bufferList()) == 0, label + ": the render callback succeeds");
}

void selectionOrigin(const AudioClip& a) {
    const auto engine = RepairAudio::make(a, SpatialFormat::discrete);
    Words colour{3, 50, 100, 100, 100, 8, 12, 18, 60, 0, 8192, 1};
    tq_repair_set(engine->handle(), colour.data());
    const AudioClip played = a.trim(TimeRange{200.4 / kRepairLiveRate, 6000.4 / kRepairLiveRate});
    LiveRenderState state(played, 0, true, {}, 0, RepairAudio::feed(engine), 200);
    PcmBuffer buffer(PcmFormat::standard(kRepairLiveRate, 2), 1024);
    fillOnce(state, buffer, "selection origin");
    for (int j = 0; j < 1024; ++j)
        checkRepairLive(nearRepairLive(buffer.channel(0)[j], tq_repair_sample(engine->handle(), 0, j + 200, colour.data())),
              "selection origin: played frame " + std::to_string(j));
    colour[5] = colour[6] = colour[7] = 0;
    tq_repair_set(engine->handle(), colour.data());
    fillOnce(state, buffer, "selection origin");
    checkRepairLive(nearRepairLive(buffer.channel(0)[700], a.channel(0)[1924]), "selection origin: no drive passes the audio");
}

void spectrumAndTap() {
    const AudioClip c = fixtureC();
    const auto engine = RepairAudio::make(c, SpatialFormat::discrete);
    const Words collapse{2, 50, 0, 0, 0, 0, 0, 0, 30, 0, 8192, 1};
    tq_repair_set(engine->handle(), collapse.data());
    LiveRenderState state(c, 0, true, {}, 0, RepairAudio::feed(engine), 0);
    LiveSpectrumModel model(QStringLiteral("After rack"));
    model.begin(kRepairLiveRate, QStringLiteral("After repair"));
    tq_gain_set(state.control(), 0, 8192, 0.1f);
    PcmBuffer buffer(PcmFormat::standard(kRepairLiveRate, 2), 1024);
    const auto feed = [&] {
        for (int i = 0; i < 8; ++i) {
            fillOnce(state, buffer, "repair spectrum");
            model.consume(state.repairQueue());
        }
    };
    feed();
    checkRepairLive(model.inputMeters().frame().sideFraction > 0.3, "the input tap sees the stereo field");
    checkRepairLive(model.meters().frame().sideFraction < 1e-6 && model.meters().frame().correlation > 0.9999,
          "the output tap hears mono");
    checkRepairLive(std::fabs(model.after()[85] - model.before()[85] + 3.0103) < 0.05,
          "mono collapse lowers bin 85 by 3 dB");
    checkRepairLive(model.after()[85] > -20, "the listening gain stays out of the repair tap");

    const Words bypass{2, 50, 100, 100, 100, 0, 0, 0, 30, 0, 8192, 0};
    tq_repair_set(engine->handle(), bypass.data());
    feed();
    checkRepairLive(std::fabs(model.after()[85] - model.before()[85]) < 0.01, "bypass leaves bin 85 as it was");
    checkRepairLive(std::fabs(model.meters().frame().sideFraction - model.inputMeters().frame().sideFraction) < 1e-6,
          "bypass leaves the stereo field as it was");
}

} // namespace

void repairLiveSelfTest() {
    const AudioClip a = fixtureA();
    parity(a);
    spatialMonitoring(fixtureB(a));
    selectionOrigin(a);
    spectrumAndTap();
    printLine("PASS: dedicated repair spectrum and stereo tap, mono collapse, live bypass and listening-gain "
              "isolation.");
    printLine("PASS: real-time Repair & Master / Apply parity for all four tools, selection isolation, live "
              "bypass, looping, end silence and spatial monitoring.");
}

} // namespace tq
