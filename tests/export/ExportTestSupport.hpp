#pragma once
// Shared by the export suites: the helpers found in the build's bin folder, a private temporary
// directory (so a test sees every scratch folder the export leaves), generated clips and
// ffprobe's view of a file.
#include "main/audio/clip/AudioClip.hpp"
#include "platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace tqtest {

// Every export test runs with the helpers of this build and its own TMPDIR.
class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("TQ_TOOL_DIR", tq::testsupport::binDir().c_str(), 1);
        temporary = scratch.dir / "tmp";
        std::filesystem::create_directories(temporary);
        ::setenv("TMPDIR", temporary.c_str(), 1);
    }
    // Names left in the private TMPDIR (scratch folders that outlived their call).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(temporary))
            names.push_back(entry.path().filename().string());
        return names;
    }
    Scratch scratch;
    std::filesystem::path temporary;
};

// Channel c holds a sine of 440 × (c + 1) Hz at `amplitude` / (c + 1).
inline tq::AudioClip sineClip(int channels, double rate, double seconds, double amplitude = 0.5) {
    std::vector<tq::Samples> samples(static_cast<size_t>(channels));
    const size_t frames = size_t(std::llround(rate * seconds));
    for (int c = 0; c < channels; ++c) {
        samples[size_t(c)].resize(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[size_t(c)][i] =
                float(amplitude / (c + 1) * std::sin(2 * M_PI * 440 * (c + 1) * double(i) / rate));
    }
    return tq::AudioClip::fromSamples(std::move(samples), rate);
}

inline std::map<std::string, std::string> probe(const std::filesystem::path& file) {
    return tqtest::probeAudio(file);
}

// The message of what `action` throws, or "" when it returns.
template <class F> std::string thrownMessage(F&& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

} // namespace tqtest
