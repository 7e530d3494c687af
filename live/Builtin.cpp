#include "live/Builtin.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace tq::live {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double sqrtHalf = 0.7071067811865476;

// coef(t): one-pole coefficient of a time constant of t milliseconds.
inline double coef(double ms, double rate) {
    return std::exp(-1.0 / (ms * rate / 1000.0));
}
inline double dB(double v) {
    return 20.0 * std::log10(std::max(v, 1e-12));
}
inline double lin(double g) {
    return std::pow(10.0, g / 20.0);
}

// Gain computer: reduction in dB for a level and threshold in dB, knee K in dB, slope 1 - 1/ratio.
inline double gainComputer(double level, double threshold, double knee, double slope) {
    const double over = level - threshold;
    if (knee > 0 && -knee / 2 < over && over < knee / 2) {
        const double t = over + knee / 2;
        return slope * t * t / (2 * knee);
    }
    return slope * std::max(over, 0.0);
}

inline double finiteOrZero(float v) {
    return std::isfinite(v) ? static_cast<double>(v) : 0.0;
}

// Stores a processed sample; one that is not finite as a 32-bit float is written as 0.
inline float storedSample(double v) {
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

inline int truncatedInt(double v, int low, int high) {
    if (!(v > low)) return low; // NaN lands here too
    if (v >= high) return high;
    return static_cast<int>(v);
}

// Legal values of the parameter words, per type, in word order: lowest, highest, default. The
// main application sends values already limited to these ranges; the limits matter for anything
// else (the all-zero words before the first settings, a stray NaN): a ratio of 0 or a cutoff of
// 0 Hz would otherwise turn the state non-finite and silence the effect for good.
struct Legal {
    double low, high, initial;
};

constexpr Legal eqWords[] = {{-12, 12, 0}, {-12, 12, 0}, {-12, 12, 0}};
constexpr Legal highpassWords[] = {{20, 1000, 80}, {0, 2, 0}};
constexpr Legal lowpassWords[] = {{100, 20000, 10000}, {0.5, 4, 0.707}, {0, 2, 0}};
constexpr Legal notchWords[] = {{20, 20000, 1000}, {0.5, 100, 10}};
// Harmonics may be 0 here: no notches at all is this type's way to pass audio through.
constexpr Legal dehumWords[] = {{50, 60, 50}, {0, 10, 6}, {5, 100, 35}};
constexpr Legal compressorWords[] = {{-48, 0, -18},   {1, 12, 3},  {0.1, 100, 10},
                                     {10, 1000, 150}, {0, 18, 0},  {0, 24, 0},
                                     {0, 100, 100},   {0, 60, 60}, {0, 1, 0}};
constexpr Legal gateWords[] = {{-90, -10, -48}, {0, 80, 24}, {0.1, 50, 2}, {20, 1000, 180}};
constexpr Legal saturationWords[] = {{0, 24, 6}, {0, 100, 30}};
constexpr Legal widthWords[] = {{0, 200, 100}};
constexpr Legal delayWords[] = {{20, 1500, 280}, {0, 85, 30}, {0, 80, 22}};
constexpr Legal reverbWords[] = {{0.2, 4, 1.2}, {0, 90, 45}, {0, 80, 18}};
constexpr Legal tremoloWords[] = {{0.1, 20, 4}, {0, 100, 50}};
constexpr Legal chorusWords[] = {{0.05, 5, 0.8}, {8, 40, 18}, {0, 7, 3}, {0, 70, 30}};
constexpr Legal flangerWords[] = {{0.05, 5, 0.3}, {1, 10, 4}, {0, 3, 2}, {-85, 85, 35}, {0, 70, 40}};
constexpr Legal limiterWords[] = {{-12, 0, -1}, {10, 500, 80}, {0, 24, 0}};
constexpr Legal deesserWords[] = {{2000, 12000, 5500}, {-48, -3, -24}, {0, 18, 6}};
constexpr Legal multibandGlobalWords[] = {{40, 500, 120}, {600, 4000, 2000}, {4500, 16000, 8000},
                                          {0, 100, 100},  {-24, 12, 0},      {0, 1, 1}};
constexpr Legal multibandBandWords[] = {{-60, 0, -18},   {1, 20, 2}, {0.1, 200, 25},
                                        {10, 2000, 180}, {0, 24, 6}, {-18, 18, 0},
                                        {0, 36, 12},     {0, 1, 0},  {0, 1, 0}};

template <size_t N> void limitWords(double* words, const Legal (&table)[N], int first = 0) {
    for (size_t i = 0; i < N; ++i) {
        double& w = words[first + static_cast<int>(i)];
        if (!std::isfinite(w)) w = table[i].initial;
        w = std::max(std::min(w, table[i].high), table[i].low);
    }
}

} // namespace

void BQ::set(double frequency, double gainDb, double q, double sampleRate, int kind) {
    const double omega = 2 * pi * std::min(frequency, 0.45 * sampleRate) / sampleRate;
    const double s = std::sin(omega);
    const double c = std::cos(omega);
    const double alpha = s / (2 * q);
    switch (kind) {
    case peaking: {
        const double A = std::pow(10.0, gainDb / 40.0);
        const double a0 = 1 + alpha / A;
        setCoefficients((1 + alpha * A) / a0, -2 * c / a0, (1 - alpha * A) / a0, -2 * c / a0,
                        (1 - alpha / A) / a0);
        break;
    }
    case lowpass: {
        const double a0 = 1 + alpha;
        const double b = (1 - c) / 2 / a0;
        setCoefficients(b, (1 - c) / a0, b, -2 * c / a0, (1 - alpha) / a0);
        break;
    }
    case highpass: {
        const double a0 = 1 + alpha;
        const double b = (1 + c) / 2 / a0;
        setCoefficients(b, -(1 + c) / a0, b, -2 * c / a0, (1 - alpha) / a0);
        break;
    }
    case notch: {
        const double a0 = 1 + alpha;
        setCoefficients(1 / a0, -2 * c / a0, 1 / a0, -2 * c / a0, (1 - alpha) / a0);
        break;
    }
    default:
        break;
    }
}

void Builtin::legalize(int type, double* w) noexcept {
    switch (type) {
    case 0:
        // Coefficients have no range; a section with a non-finite coefficient becomes the identity.
        for (int k = 0; k < sectionCount; ++k) {
            double* c = w + 5 * k;
            if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(c[3]) &&
                  std::isfinite(c[4]))) {
                c[0] = 1, c[1] = c[2] = c[3] = c[4] = 0;
            }
        }
        break;
    case 1:
        limitWords(w, eqWords);
        break;
    case 2:
        limitWords(w, highpassWords);
        break;
    case 3:
        limitWords(w, lowpassWords);
        break;
    case 4:
        limitWords(w, notchWords);
        break;
    case 5:
        limitWords(w, dehumWords);
        break;
    case 6:
        limitWords(w, compressorWords);
        break;
    case 7:
        limitWords(w, gateWords);
        break;
    case 8:
        limitWords(w, saturationWords);
        break;
    case 9:
        limitWords(w, widthWords);
        break;
    case 10:
        limitWords(w, delayWords);
        break;
    case 11:
        limitWords(w, reverbWords);
        break;
    case 12:
        limitWords(w, tremoloWords);
        break;
    case 13:
        limitWords(w, chorusWords);
        break;
    case 14:
        limitWords(w, flangerWords);
        break;
    case 15:
        limitWords(w, limiterWords);
        break;
    case 16:
        limitWords(w, deesserWords);
        break;
    case 17:
        limitWords(w, multibandGlobalWords);
        for (int b = 0; b < 4; ++b)
            limitWords(w, multibandBandWords, 6 + 9 * b);
        break;
    default:
        break;
    }
}

bool Builtin::canCreate(int, int channels, double sampleRate) {
    if (channels != 1 && channels != 2) return false;
    if (!std::isfinite(sampleRate) || !(sampleRate > 0)) return false;
    // The delay line holds int(2 x rate) + 8 samples and is indexed with 32-bit integers.
    return 2.0 * sampleRate + 8.0 <= static_cast<double>(INT_MAX);
}

Builtin::Builtin(int type, int channels, double sampleRate)
    : type_(type), channels_(channels), sampleRate_(sampleRate) {
    delayLength_ = static_cast<int>(2 * sampleRate) + 8;
    for (auto& line : delayLines_)
        line.reset(new double[delayLength_]());
    static constexpr double combSeconds[8] = {0.0297, 0.0371, 0.0411, 0.0437, 0.0308, 0.0382, 0.0422, 0.0448};
    for (int k = 0; k < 8; ++k) {
        combLength_[k] = std::max(static_cast<int>(combSeconds[k] * sampleRate), 1);
        combLines_[k].reset(new double[combLength_[k]]());
    }
    lookaheadSize_ = static_cast<int>(0.005 * sampleRate) + 2;
    lookaheadPeak_.reset(new double[lookaheadSize_]());
    lookaheadStamp_.reset(new int64_t[lookaheadSize_]());
    chunk_.reset(new Pair[chunkFrames]());
    // The words are all 0 until the first settings arrive; limit them like any other words.
    legalize(type_, snapshot_);
}

double Builtin::bandReduction(unsigned band) const noexcept {
    return band < 4 ? bandMeters_[band].load(std::memory_order_relaxed) : 0.0;
}

double Builtin::dynamicsMeter(unsigned index) const noexcept {
    return index < 3 ? dynamicsMeters_[index].load(std::memory_order_relaxed) : 0.0;
}

// Constants of one block, computed from the snapshot once instead of at every frame.
struct Builtin::Block {
    double rmsCoefficient = 0; // 10 ms mean square
    double attack = 0, release = 0;
    double slope = 0, threshold = 0, knee = 0, range = 0, makeup = 0, mix = 0;
    bool rms = false;
    double open = 0, closed = 0;     // gate targets
    double drive = 0, tanhDrive = 0; // saturation
    double feedback = 0;
    double delaySamples = 0;
    double combFeedback[8] = {};
    double ceiling = 0, lookahead = 0; // limiter
    double deessRelease = 0, deessThreshold = 0, deessFloor = 0;
    // multiband
    double bandAttack[4] = {}, bandRelease[4] = {}, bandSlope[4] = {};
    bool bandBypass[4] = {}, bandSolo[4] = {};
    bool anySolo = false;
    double wet = 0, trim = 1;
};

void Builtin::setUpSections() noexcept {
    const double* w = snapshot_;
    const double rate = sampleRate_;
    int n = 0;
    switch (type_) {
    case 0:
        for (int k = 0; k < sectionCount; ++k) {
            sections_[k].setCoefficients(w[5 * k], w[5 * k + 1], w[5 * k + 2], w[5 * k + 3], w[5 * k + 4]);
        }
        n = sectionCount;
        break;
    case 1:
        sections_[0].set(std::min(120.0, 0.45 * rate), w[0], 0.65, rate, BQ::peaking);
        sections_[1].set(std::min(1000.0, 0.45 * rate), w[1], 0.65, rate, BQ::peaking);
        sections_[2].set(std::min({8000.0, 0.35 * rate, 0.45 * rate}), w[2], 0.65, rate, BQ::peaking);
        n = 3;
        break;
    case 2:
    case 3: {
        const int m = truncatedInt(type_ == 2 ? w[1] : w[2], 0, 2);
        n = 1 << m;
        const double baseQ = type_ == 2 ? sqrtHalf : w[1];
        const int kind = type_ == 2 ? BQ::highpass : BQ::lowpass;
        for (int k = 0; k < n; ++k) {
            double q = baseQ;
            if (m > 0) {
                const double f = k == n - 1 ? baseQ / sqrtHalf : 1.0;
                q = f / (2 * std::cos((2 * k + 1) * pi / (4 * n)));
            }
            sections_[k].set(w[0], 0, q, rate, kind);
        }
        break;
    }
    case 4:
        sections_[0].set(w[0], 0, w[1], rate, BQ::notch);
        n = 1;
        break;
    case 5: {
        const int h = truncatedInt(w[1], 0, 10);
        for (int j = 1; j <= h; ++j)
            sections_[j - 1].set(std::min(j * w[0], 0.45 * rate), 0, w[2], rate, BQ::notch);
        n = h;
        break;
    }
    case 16:
        sections_[0].set(std::min(1000.0, 0.45 * rate), 0, sqrtHalf, rate, BQ::highpass);
        sections_[1].set(std::min(w[0], 0.45 * rate), 0, sqrtHalf, rate, BQ::highpass);
        break;
    default:
        break;
    }
    // An identity section with no state left passes samples unchanged: skip it (the parametric
    // EQ sends its unused sections that way, so most of the 80 usually drop out).
    activeCount_ = 0;
    for (int k = 0; k < n; ++k) {
        if (!(sections_[k].isIdentity() && sections_[k].isQuiet())) activeSections_[activeCount_++] = k;
    }
}

void Builtin::setCrossovers() noexcept {
    const double rate = sampleRate_;
    const double targets[3] = {std::min(snapshot_[0], 0.15 * rate), std::min(snapshot_[1], 0.3 * rate),
                               std::min(snapshot_[2], 0.45 * rate)};
    const double a = std::exp(-32.0 / (rate * 0.03));
    for (int i = 0; i < 3; ++i) {
        crossover_[i] = crossover_[i] == 0 ? targets[i] : a * (crossover_[i] - targets[i]) + targets[i];
    }
    const double f1 = crossover_[0], f2 = crossover_[1], f3 = crossover_[2];
    const struct {
        double frequency;
        int kind;
    } plan[10] = {{f2, BQ::lowpass}, {f2, BQ::highpass}, {f1, BQ::lowpass}, {f1, BQ::highpass},
                  {f3, BQ::lowpass}, {f3, BQ::highpass}, {f3, BQ::lowpass}, {f3, BQ::highpass},
                  {f1, BQ::lowpass}, {f1, BQ::highpass}};
    for (int p = 0; p < 10; ++p) {
        sections_[2 * p].set(plan[p].frequency, 0, sqrtHalf, rate, plan[p].kind);
        sections_[2 * p + 1].setCoefficients(sections_[2 * p].b0, sections_[2 * p].b1, sections_[2 * p].b2,
                                             sections_[2 * p].a1, sections_[2 * p].a2);
    }
}

void Builtin::clearState() noexcept {
    for (auto& section : sections_)
        section.clearState();
    for (auto& line : delayLines_)
        std::memset(line.get(), 0, sizeof(double) * static_cast<size_t>(delayLength_));
    for (int k = 0; k < 8; ++k) {
        std::memset(combLines_[k].get(), 0, sizeof(double) * static_cast<size_t>(combLength_[k]));
        combDamping_[k] = 0;
    }
    std::memset(lookaheadPeak_.get(), 0, sizeof(double) * static_cast<size_t>(lookaheadSize_));
    lookaheadHead_ = lookaheadTail_ = 0;
    reduction_ = envelope_ = meanSquare_ = 0;
    gain_ = 1;
    for (int b = 0; b < 4; ++b)
        bandReductionState_[b] = bandMeanSquare_[b] = 0;
}

template <typename Frame>
void Builtin::frameLoop(float* left, float* right, int frames, Frame&& frame) noexcept {
    const bool stereo = channels_ == 2;
    double inputPeak = 0, outputPeak = 0, blockReduction = 0;
    for (int i = 0; i < frames; ++i) {
        // A non-finite input sample counts as silence, so it cannot poison any state.
        const double L = finiteOrZero(left[i]);
        const double R = stereo ? finiteOrZero(right[i]) : 0.0;
        const double peak = std::max(std::fabs(L), std::fabs(R));
        double reported = 0;
        Pair x = frame(Pair{L, R}, peak, reported);
        if (!std::isfinite(x[0]) || !std::isfinite(x[1])) {
            clearState();
            x = Pair{0, 0};
        }
        left[i] = storedSample(x[0]);
        if (stereo) right[i] = storedSample(x[1]);
        ++frameCounter_;
        inputPeak = std::max(inputPeak, peak);
        outputPeak = std::max({outputPeak, std::fabs(x[0]), std::fabs(x[1])});
        blockReduction = std::max(blockReduction, reported);
    }
    publishMeters(inputPeak, outputPeak, blockReduction);
}

// Runs sections over a chunk section group by section group. The result is the frame loop's, sample
// for sample (each section sees the same inputs in the same order), but a frame no longer waits
// for all active sections before the next frame starts: with 80 sections in one chain per frame
// the processor would otherwise spend the block waiting on that chain's latency.
void Builtin::runSections(Pair* chunk, int frames) noexcept {
    constexpr int group = 4;
    int s = 0;
    for (; s + group <= activeCount_; s += group) {
        BQ a = sections_[activeSections_[s]], b = sections_[activeSections_[s + 1]];
        BQ c = sections_[activeSections_[s + 2]], d = sections_[activeSections_[s + 3]];
        for (int i = 0; i < frames; ++i)
            chunk[i] = d.run(c.run(b.run(a.run(chunk[i]))));
        sections_[activeSections_[s]] = a, sections_[activeSections_[s + 1]] = b;
        sections_[activeSections_[s + 2]] = c, sections_[activeSections_[s + 3]] = d;
    }
    for (; s < activeCount_; ++s) {
        BQ a = sections_[activeSections_[s]];
        for (int i = 0; i < frames; ++i)
            chunk[i] = a.run(chunk[i]);
        sections_[activeSections_[s]] = a;
    }
}

// The frame loop of the filter types (0 to 5), a chunk of frames at a time. A chunk whose output
// turns non-finite (only unstable parametric coefficients can do that) is written as silence
// from that frame on and the sections start again from rest.
void Builtin::filterLoop(float* left, float* right, int frames) noexcept {
    const bool stereo = channels_ == 2;
    double inputPeak = 0, outputPeak = 0;
    for (int at = 0; at < frames; at += chunkFrames) {
        const int n = std::min(chunkFrames, frames - at);
        for (int i = 0; i < n; ++i) {
            const double L = finiteOrZero(left[at + i]);
            const double R = stereo ? finiteOrZero(right[at + i]) : 0.0;
            inputPeak = std::max({inputPeak, std::fabs(L), std::fabs(R)});
            chunk_[i] = Pair{L, R};
        }
        runSections(chunk_.get(), n);
        bool broken = false;
        for (int i = 0; i < n; ++i) {
            Pair x = chunk_[i];
            broken = broken || !std::isfinite(x[0]) || !std::isfinite(x[1]);
            if (broken) x = Pair{0, 0};
            left[at + i] = storedSample(x[0]);
            if (stereo) right[at + i] = storedSample(x[1]);
            outputPeak = std::max({outputPeak, std::fabs(x[0]), std::fabs(x[1])});
        }
        if (broken) clearState();
        frameCounter_ += n;
    }
    publishMeters(inputPeak, outputPeak, 0.0);
}

void Builtin::publishMeters(double inputPeak, double outputPeak, double reduction) noexcept {
    dynamicsMeters_[0].store(20.0 * std::log10(std::max(inputPeak, 1e-6)), std::memory_order_relaxed);
    dynamicsMeters_[1].store(20.0 * std::log10(std::max(outputPeak, 1e-6)), std::memory_order_relaxed);
    dynamicsMeters_[2].store(reduction, std::memory_order_relaxed);
}

void Builtin::process(float* left, float* right, int frames) noexcept {
    if (published_.refresh(snapshot_, scratch_)) legalize(type_, snapshot_);
    setUpSections();
    if (frames < 0) frames = 0;

    const double* w = snapshot_;
    const double rate = sampleRate_;
    Block k;

    switch (type_) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        filterLoop(left, right, frames);
        break;
    case 6:
        k.rmsCoefficient = std::exp(-1.0 / (rate * 0.01));
        k.threshold = w[0], k.slope = 1 - 1 / w[1], k.attack = coef(w[2], rate), k.release = coef(w[3], rate);
        k.makeup = w[4], k.knee = w[5], k.mix = w[6] / 100, k.range = w[7], k.rms = w[8] > 0.5;
        frameLoop(left, right, frames,
                  [&](Pair x, double peak, double& reported) { return compressor(x, peak, k, reported); });
        break;
    case 7:
        k.release = coef(w[3], rate), k.attack = coef(w[2], rate), k.open = lin(w[0]), k.closed = lin(-w[1]);
        frameLoop(left, right, frames,
                  [&](Pair x, double peak, double& reported) { return gate(x, peak, k, reported); });
        break;
    case 8:
        k.drive = lin(w[0]), k.tanhDrive = std::tanh(k.drive), k.mix = w[1] / 100;
        frameLoop(left, right, frames, [&](Pair d, double, double&) {
            Pair x = d;
            for (int c = 0; c < channels_; ++c) {
                x[c] = d[c] * (1 - k.mix) + std::tanh(k.drive * d[c]) / k.tanhDrive * k.mix;
            }
            return x;
        });
        break;
    case 9:
        frameLoop(left, right, frames, [&](Pair d, double, double&) {
            if (channels_ != 2) return d;
            const double mid = (d[0] + d[1]) / 2;
            const double side = (d[0] - d[1]) / 2 * w[0] / 100;
            return Pair{mid + side, mid - side};
        });
        break;
    case 10:
        k.delaySamples = std::max(w[0] * rate / 1000, 1.0);
        k.feedback = w[1] / 100, k.mix = w[2] / 100;
        frameLoop(left, right, frames, [&](Pair d, double, double&) { return delay(d, k); });
        break;
    case 11:
        for (int c = 0; c < 8; ++c)
            k.combFeedback[c] = std::pow(0.001, (combLength_[c] / rate) / w[0]);
        k.feedback = w[1] / 100, k.mix = w[2] / 100;
        frameLoop(left, right, frames, [&](Pair d, double, double&) { return reverb(d, k); });
        break;
    case 12:
        frameLoop(left, right, frames, [&](Pair x, double, double&) {
            const double phase = 2 * pi * w[0] * static_cast<double>(frameCounter_) / rate;
            const double g = 1 - w[1] / 100 * (0.5 - 0.5 * std::cos(phase));
            return x * g;
        });
        break;
    case 13:
    case 14:
        k.mix = type_ == 13 ? w[3] / 100 : w[4] / 100;
        k.feedback = type_ == 13 ? 0.0 : w[3] / 100;
        frameLoop(left, right, frames, [&](Pair d, double, double&) { return modulatedDelay(d, k); });
        break;
    case 15:
        k.drive = lin(w[2]), k.ceiling = lin(w[0]), k.release = coef(w[1], rate);
        k.lookahead = std::max(static_cast<int>(0.005 * rate), 1);
        frameLoop(left, right, frames,
                  [&](Pair d, double peak, double& reported) { return limiter(d, peak, k, reported); });
        break;
    case 16:
        k.deessRelease = std::exp(-1.0 / (rate * 0.08)), k.deessThreshold = lin(w[1]),
        k.deessFloor = lin(-w[2]);
        frameLoop(left, right, frames, [&](Pair d, double, double&) { return deesser(d, k); });
        break;
    case 17:
        k.rmsCoefficient = std::exp(-1.0 / (rate * 0.01));
        k.rms = w[5] > 0.5;
        for (int b = 0; b < 4; ++b) {
            const double* band = w + 6 + 9 * b;
            k.bandSlope[b] = 1 - 1 / band[1];
            k.bandAttack[b] = coef(band[2], rate);
            k.bandRelease[b] = coef(band[3], rate);
            k.bandBypass[b] = band[7] > 0.5;
            k.bandSolo[b] = band[8] > 0.5;
            k.anySolo = k.anySolo || k.bandSolo[b];
        }
        k.wet = k.anySolo ? 1.0 : w[3] / 100;
        k.trim = lin(w[4]);
        frameLoop(left, right, frames, [&](Pair d, double, double&) { return multiband(d, k); });
        for (int b = 0; b < 4; ++b) {
            bandMeters_[b].store(k.bandBypass[b] ? 0.0 : bandReductionState_[b], std::memory_order_relaxed);
        }
        break;
    default:
        frameLoop(left, right, frames, [](Pair x, double, double&) { return x; });
        break;
    }
}

Pair Builtin::compressor(Pair x, double peak, const Block& k, double& reported) noexcept {
    meanSquare_ = meanSquare_ * k.rmsCoefficient + (1 - k.rmsCoefficient) * peak * peak;
    const double level = k.rms ? std::sqrt(meanSquare_) : peak;
    const double r = std::min(gainComputer(dB(level), k.threshold, k.knee, k.slope), k.range);
    const double coefficient = r > reduction_ ? k.attack : k.release;
    reduction_ = coefficient * reduction_ + (1 - coefficient) * r;
    double g = lin(k.makeup - reduction_);
    g = g * k.mix + (1 - k.mix);
    reported = reduction_;
    return x * g;
}

Pair Builtin::gate(Pair x, double peak, const Block& k, double& reported) noexcept {
    envelope_ = std::max(envelope_ * k.release, peak);
    const double target = envelope_ >= k.open ? 1.0 : k.closed;
    const double coefficient = target > gain_ ? k.attack : k.release;
    gain_ = (gain_ - target) * coefficient + target;
    reported = -dB(gain_);
    return x * gain_;
}

Pair Builtin::delay(Pair d, const Block& k) noexcept {
    const int n = delayLength_;
    const int back = static_cast<int>(k.delaySamples);
    const int read = (n + (delayWrite_ - back) % n) % n;
    Pair x = d;
    for (int c = 0; c < channels_; ++c) {
        double* line = delayLines_[c].get();
        const double y = line[read];
        line[delayWrite_] = y * k.feedback + d[c];
        x[c] = d[c] * (1 - k.mix) + y * k.mix;
    }
    delayWrite_ = (delayWrite_ + 1) % n;
    return x;
}

Pair Builtin::reverb(Pair d, const Block& k) noexcept {
    const double u = k.feedback; // damping
    Pair x = d;
    for (int c = 0; c < channels_; ++c) {
        double sum = 0;
        for (int j = 0; j < 4; ++j) {
            const int comb = 4 * c + j;
            double* line = combLines_[comb].get();
            int& position = combPosition_[comb];
            const double y = line[position];
            combDamping_[comb] = y * (1 - u) + combDamping_[comb] * u;
            line[position] = k.combFeedback[comb] * combDamping_[comb] + d[c];
            position = (position + 1) % combLength_[comb];
            sum += y;
        }
        x[c] = d[c] * (1 - k.mix) + 0.25 * sum * k.mix;
    }
    return x;
}

Pair Builtin::modulatedDelay(Pair d, const Block& k) noexcept {
    const double* w = snapshot_;
    const int n = delayLength_;
    Pair x = d;
    for (int c = 0; c < channels_; ++c) {
        const double phase = 2 * pi * w[0] * static_cast<double>(frameCounter_) / sampleRate_ + c * pi / 2;
        const double delaySamples = (std::sin(phase) * w[2] + w[1]) * sampleRate_ / 1000;
        double q = delayWrite_ - std::max(delaySamples, 1.0);
        while (q < 0)
            q += n;
        const int i = static_cast<int>(q) % n;
        const double f = q - std::floor(q);
        double* line = delayLines_[c].get();
        const double y = (1 - f) * line[i] + f * line[(i + 1) % n];
        line[delayWrite_] = k.feedback * y + d[c];
        x[c] = d[c] * (1 - k.mix) + y * k.mix;
    }
    delayWrite_ = (delayWrite_ + 1) % n;
    return x;
}

Pair Builtin::limiter(Pair d, double peak, const Block& k, double& reported) noexcept {
    const int64_t L = static_cast<int64_t>(k.lookahead);
    const int64_t Q = lookaheadSize_;
    const int64_t n = frameCounter_;
    d = d * k.drive;
    const double p = k.drive * peak;
    // Sliding maximum of the driven peaks of the last L frames (amortised constant time).
    while (lookaheadHead_ < lookaheadTail_ && p >= lookaheadPeak_[(lookaheadTail_ - 1) % Q])
        --lookaheadTail_;
    lookaheadPeak_[lookaheadTail_ % Q] = p;
    lookaheadStamp_[lookaheadTail_ % Q] = n;
    ++lookaheadTail_;
    while (lookaheadHead_ < lookaheadTail_ - 1 && lookaheadStamp_[lookaheadHead_ % Q] <= n - L)
        ++lookaheadHead_;

    const int N = delayLength_;
    for (int c = 0; c < channels_; ++c)
        delayLines_[c][delayWrite_] = d[c];
    Pair x = {0, 0};
    if (n >= L - 1) {
        const double target = std::min(k.ceiling / std::max(lookaheadPeak_[lookaheadHead_ % Q], 1e-12), 1.0);
        gain_ = target < gain_ ? target : k.release * gain_ + (1 - k.release) * target;
        const int read = static_cast<int>((delayWrite_ + N - L + 1) % N);
        for (int c = 0; c < channels_; ++c) {
            x[c] = std::max(std::min(delayLines_[c][read] * gain_, k.ceiling), -k.ceiling);
        }
    }
    delayWrite_ = (delayWrite_ + 1) % N;
    reported = -dB(gain_);
    return x;
}

Pair Builtin::deesser(Pair d, const Block& k) noexcept {
    const Pair s = sections_[1].run(sections_[0].run(d));
    envelope_ = std::max({envelope_ * k.deessRelease, std::fabs(s[0]), std::fabs(s[1])});
    const double a = 1 - std::max(std::min(k.deessThreshold / std::max(envelope_, 1e-12), 1.0), k.deessFloor);
    return d - s * a;
}

Pair Builtin::multiband(Pair d, const Block& k) noexcept {
    if (frameCounter_ % 32 == 0) setCrossovers();
    BQ* s = sections_;
    const Pair low = s[1].run(s[0].run(d));
    const Pair high = s[3].run(s[2].run(d));
    const Pair lowAligned = s[13].run(s[12].run(low)) + s[15].run(s[14].run(low));
    const Pair highAligned = s[17].run(s[16].run(high)) + s[19].run(s[18].run(high));
    const Pair bands[4] = {s[5].run(s[4].run(lowAligned)), s[7].run(s[6].run(lowAligned)),
                           s[9].run(s[8].run(highAligned)), s[11].run(s[10].run(highAligned))};
    const Pair unprocessed = bands[0] + bands[1] + bands[2] + bands[3];

    const double* w = snapshot_;
    Pair x = {0, 0};
    for (int b = 0; b < 4; ++b) {
        const double* word = w + 6 + 9 * b;
        const double M = std::max(std::fabs(bands[b][0]), std::fabs(bands[b][1]));
        bandMeanSquare_[b] = bandMeanSquare_[b] * k.rmsCoefficient + (1 - k.rmsCoefficient) * M * M;
        const double level = k.rms ? std::sqrt(bandMeanSquare_[b]) : M;
        const double r = std::min(gainComputer(dB(level), word[0], word[4], k.bandSlope[b]), word[6]);
        double& R = bandReductionState_[b];
        const double coefficient = r > R ? k.bandAttack[b] : k.bandRelease[b];
        R = coefficient * R + (1 - coefficient) * r;
        const double bandGain = k.bandBypass[b] ? 1.0 : lin(word[5] - R);
        if (!k.anySolo || k.bandSolo[b]) x += bands[b] * bandGain;
    }
    x = (unprocessed * (1 - k.wet) + x * k.wet) * k.trim;
    if (channels_ == 1) x[1] = 0;
    return x;
}

} // namespace tq::live

using tq::live::Builtin;

namespace {
Builtin* fromHandleBuiltin(TqBuiltin* fx) {
    return reinterpret_cast<Builtin*>(fx);
}
} // namespace

extern "C" {

TqBuiltin* tq_builtin(int type, int channels, double sampleRate) {
    if (!Builtin::canCreate(type, channels, sampleRate)) return nullptr;
    try {
        return reinterpret_cast<TqBuiltin*>(new Builtin(type, channels, sampleRate));
    } catch (...) {
        return nullptr;
    }
}

void tq_builtin_set(TqBuiltin* fx, const double* words, int count) {
    if (words == nullptr) count = 0;
    fromHandleBuiltin(fx)->publish(words, count);
}

void tq_builtin_process(TqBuiltin* fx, float* left, float* right, int frames) {
    fromHandleBuiltin(fx)->process(left, right, frames);
}

double tq_builtin_reduction(TqBuiltin* fx, unsigned band) {
    return fromHandleBuiltin(fx)->bandReduction(band);
}

double tq_builtin_dynamics_meter(TqBuiltin* fx, unsigned index) {
    return fromHandleBuiltin(fx)->dynamicsMeter(index);
}

void tq_builtin_free(TqBuiltin* fx) {
    delete fromHandleBuiltin(fx);
}

} // extern "C"
