// A built-in effect running in real time (the object behind TqBuiltin).
//
// One effect type, one or two channels and one sample rate, fixed at creation. The main thread
// publishes up to 512 parameter words (SequencedWords); at the start of every block the render
// thread takes a snapshot, limits each word to its parameter's legal range, sets up the type's
// biquad sections and runs the frame loop in 64-bit arithmetic, storing 32-bit samples. Both
// channels of a frame travel together as one Pair, so every biquad section filters left and right
// with one packed operation per coefficient. Meters are published with relaxed atomic stores and
// may be read from any thread.
//
// Every line, comb and lookahead ring is allocated at creation, whatever the type, so processing
// allocates nothing, takes no lock and makes no system call. State that turns non-finite (an
// unstable coefficient set, for instance) is cleared as soon as it reaches the output.
#pragma once

#include "live/SequencedWords.hpp"
#include "live/TonquillLive.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tq::live {

// Two channels of one frame, as one SSE register: element 0 left, element 1 right.
using Pair = double __attribute__((vector_size(16)));

// One second-order section in transposed direct form II with its state for two channels.
struct BQ {
    enum Kind { peaking = 0, lowpass = 1, highpass = 2, notch = 3 };

    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    Pair s1 = {0, 0}; // first state of channel 0 and channel 1
    Pair s2 = {0, 0}; // second state of channel 0 and channel 1

    // Cookbook coefficients at min(frequency, 0.45 x rate); an unknown kind leaves the section.
    void set(double frequency, double gainDb, double q, double sampleRate, int kind);
    void setCoefficients(double nb0, double nb1, double nb2, double na1, double na2) {
        b0 = nb0, b1 = nb1, b2 = nb2, a1 = na1, a2 = na2;
    }

    Pair run(Pair x) {
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    bool isIdentity() const { return b0 == 1 && b1 == 0 && b2 == 0 && a1 == 0 && a2 == 0; }
    bool isQuiet() const { return s1[0] == 0 && s1[1] == 0 && s2[0] == 0 && s2[1] == 0; }
    void clearState() { s1 = Pair{0, 0}, s2 = Pair{0, 0}; }
};

class Builtin {
  public:
    static constexpr int wordCount = 512;
    static constexpr int sectionCount = 80;
    static constexpr int chunkFrames = 1024;

    // Throws std::bad_alloc when the lines cannot be allocated; the C layer turns that into null.
    Builtin(int type, int channels, double sampleRate);

    // Whether a delay line of int(2 x rate) + 8 samples and the other rings can be sized.
    static bool canCreate(int type, int channels, double sampleRate);

    void publish(const double* words, int count) noexcept { published_.publish(words, count); }
    void process(float* left, float* right, int frames) noexcept;

    double bandReduction(unsigned band) const noexcept;
    double dynamicsMeter(unsigned index) const noexcept;

    // Limits words to the legal values of the type's parameters (exposed for the tests).
    static void legalize(int type, double* words) noexcept;

  private:
    struct Block; // per-block constants of the type

    template <typename Frame> void frameLoop(float* left, float* right, int frames, Frame&& frame) noexcept;
    void filterLoop(float* left, float* right, int frames) noexcept;
    void runSections(Pair* chunk, int frames) noexcept;
    void publishMeters(double inputPeak, double outputPeak, double reduction) noexcept;
    void setUpSections() noexcept;
    void setCrossovers() noexcept;
    void clearState() noexcept;

    Pair compressor(Pair x, double peak, const Block& k, double& reported) noexcept;
    Pair gate(Pair x, double peak, const Block& k, double& reported) noexcept;
    Pair delay(Pair d, const Block& k) noexcept;
    Pair reverb(Pair d, const Block& k) noexcept;
    Pair modulatedDelay(Pair d, const Block& k) noexcept;
    Pair limiter(Pair d, double peak, const Block& k, double& reported) noexcept;
    Pair deesser(Pair d, const Block& k) noexcept;
    Pair multiband(Pair d, const Block& k) noexcept;

    const int type_;
    const int channels_;
    const double sampleRate_;

    SequencedWords<wordCount> published_;
    double snapshot_[wordCount] = {};
    double scratch_[wordCount] = {};

    BQ sections_[sectionCount];
    int activeSections_[sectionCount] = {};
    int activeCount_ = 0;
    std::unique_ptr<Pair[]> chunk_; // working frames of the filter types

    int delayLength_ = 0;
    std::unique_ptr<double[]> delayLines_[2];
    int combLength_[8] = {};
    std::unique_ptr<double[]> combLines_[8];
    int combPosition_[8] = {};
    double combDamping_[8] = {};

    int64_t frameCounter_ = 0;

    int lookaheadSize_ = 0;
    std::unique_ptr<double[]> lookaheadPeak_;
    std::unique_ptr<int64_t[]> lookaheadStamp_;
    int64_t lookaheadHead_ = 0;
    int64_t lookaheadTail_ = 0;

    int delayWrite_ = 0;

    double reduction_ = 0;
    double envelope_ = 0;
    double gain_ = 1;

    double bandReductionState_[4] = {};
    double bandMeanSquare_[4] = {};
    double crossover_[3] = {};

    std::atomic<double> bandMeters_[4]{};
    std::atomic<double> dynamicsMeters_[3]{};

    double meanSquare_ = 0;
};

} // namespace tq::live
