// The recording self-test: the take writer fed by hand, with no audio device. One three-channel
// buffer (0.1, -0.3 and 1.1, above full scale) goes to sinks of several mappings and limits, and
// the files are read back.
#include "main/audio/clip/AudioClip.hpp"
#include "main/devices/RecordingSink.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/plugins/AudioTool.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace tq {

void recordingSelfTest() {
    const ScratchFolder scratch;
    PcmBuffer input(PcmFormat{48000, 3, false, PcmLayout::discreteInOrder}, 1024);
    const float values[3] = {0.1f, -0.3f, 1.1f};
    for (std::uint32_t c = 0; c < 3; ++c)
        for (std::uint32_t i = 0; i < 1024; ++i)
            input.channel(c)[i] = values[c];
    const auto near = [](float a, float b) { return std::fabs(double(a) - double(b)) <= 1e-5; };

    // The length limit cuts the second buffer part-way; input after the finish is ignored.
    {
        RecordingSink sink(scratch.file("take.wav"), 48000, {1, 2}, 0.03);
        sink.consume(input);
        sink.consume(input);
        sink.finish();
        sink.consume(input);
        const AudioClip take = AudioClip::read(scratch.file("take.wav"));
        hardCheck(take.channelCount() == 2 && take.rate == 48000 && take.channels[0]->size() == 1440);
        hardCheck(near((*take.channels[0])[0], -0.3f) && near((*take.channels[1])[0], 1.1f));
        const RecordingSink::State state = sink.state();
        hardCheck(state.clipped && state.frames >= state.maxFrames && !state.failure);
    }
    // A mapping that names a channel the input lacks is reported, not written.
    {
        RecordingSink sink(scratch.file("invalid.wav"), 48000, {4}, 600);
        sink.consume(input);
        sink.finish();
        const RecordingSink::State state = sink.state();
        hardCheck(state.failure.has_value() && state.frames == 0);
    }
    for (const std::vector<int>& mapping : {std::vector<int>{0}, std::vector<int>{0, 1, 2}}) {
        const std::string name = "channels-" + std::to_string(mapping.size()) + ".wav";
        RecordingSink sink(scratch.file(name), 48000, mapping, 600);
        sink.consume(input);
        sink.finish();
        const AudioClip take = AudioClip::read(scratch.file(name));
        hardCheck(take.channelCount() == mapping.size() && take.channels[0]->size() == 1024);
        for (size_t j = 0; j < mapping.size(); ++j)
            hardCheck(near((*take.channels[j])[0], values[mapping[j]]));
    }
    std::printf("PASS: recording channel mapping, float WAV roundtrip, clipping, exact duration limit, stop "
                "isolation and invalid input handling.\n");
    std::fflush(stdout);
}

} // namespace tq
