// The repair preview engine (the object behind TqRepairSource).
//
// Holds the whole source audio, channel after channel, with two band-split copies (the source
// through the caller's low filter and through its upper filter), so that low, mid and high bands
// are plain differences of planes. The main thread loads every channel before sharing the handle
// and then publishes twelve repair words (SequencedWords); the render thread renders playback
// through the published words, crossfading over 240 frames from the previous setting whenever
// they change; the waveform view asks for single repaired samples with words of its own, reading
// only the planes, which never change after loading.
//
// Sizes and indexes are 64-bit throughout: a stereo source of about 93 minutes already needs more
// than 2^31 bytes per plane. Rendering allocates nothing; during a crossfade every source sample is
// evaluated twice. A word set is decoded once into a Setting (range, tool, gains of the colour
// bands) when it arrives, not per sample.
#pragma once

#include "live/SequencedWords.hpp"
#include "live/TonquillLive.h"

#include <cstddef>
#include <cstdint>

namespace tq::live {

class RepairSource {
  public:
    static constexpr int wordCount = 12;
    static constexpr int crossfadeFrames = 240;

    // Null when the sizes are negative or cannot be represented, or the planes cannot be allocated.
    static RepairSource* create(int frames, int channels, double sampleRate) noexcept;
    ~RepairSource();
    RepairSource(const RepairSource&) = delete;
    RepairSource& operator=(const RepairSource&) = delete;

    void loadChannel(int channel, const float* samples, const double* filters) noexcept;
    void publish(const double* words) noexcept { published_.publish(words, wordCount); }
    float sample(int64_t channel, int64_t frame, const double* words) const noexcept;
    void render(float* left, float* right, int position, int frames, int offset, int length, bool looping,
                const double* matrix, int outputChannels) noexcept;

    // Index of sample `frame` of `channel` within a plane.
    static int64_t planeIndex(int64_t channel, int64_t frames, int64_t frame) {
        return channel * frames + frame;
    }

  private:
    // One word set, decoded.
    struct Setting {
        int64_t start = 0;
        int64_t end = 0;
        bool enabled = false;
        int64_t mode = 0;
        double threshold = 0;  // impulse cleaning
        double widths[3] = {}; // stereo width, percent
        bool driven[3] = {};   // harmonic colour: band with a positive drive
        double gains[3] = {};  // its linear drive
        double mix = 0;        // fraction
    };
    // `words` must already be finite.
    static Setting decoded(const double* words) noexcept;

    RepairSource(int frames, int channels, double sampleRate, float* planes, size_t planeSamples);

    float repaired(int64_t channel, int64_t frame, const Setting& setting) const noexcept;
    double band(int b, int64_t index) const noexcept;

    const int frames_;
    const int channels_;
    const double sampleRate_;
    float* planes_; // source, low and upper planes, one allocation
    const size_t planeSamples_;

    SequencedWords<wordCount> published_;
    // Render thread only.
    double scratch_[wordCount] = {};
    double incoming_[wordCount] = {};
    double current_[wordCount] = {};
    Setting currentSetting_;
    Setting previousSetting_;
    int crossfade_ = crossfadeFrames;
    bool firstBlock_ = true;
};

} // namespace tq::live
