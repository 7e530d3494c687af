#include "main/restoration/RepairAudio.hpp"

#include "live/TonquillLive.h"
#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <limits>

namespace tq {

namespace {

void lowPass(double corner, double rate, double* out) {
    const double w = 2 * M_PI * corner / rate;
    const double alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1 + alpha;
    const double b0 = (1 - std::cos(w)) / 2 / a0;
    out[0] = b0;
    out[1] = 2 * b0;
    out[2] = b0;
    out[3] = -2 * std::cos(w) / a0;
    out[4] = (1 - alpha) / a0;
}

// Frees the source on the main thread, whichever holder lets go last.
void release(RepairAudio* audio) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            application, [audio] { delete audio; }, Qt::QueuedConnection);
        return;
    }
    delete audio;
}

} // namespace

std::array<double, 10> RepairAudio::filters(double rate) {
    std::array<double, 10> block{};
    lowPass(std::min(0.45 * rate, 200.0), rate, block.data());
    lowPass(std::min({0.45 * rate, 0.35 * rate, 4000.0}), rate, block.data() + 5);
    return block;
}

std::vector<double> RepairAudio::monitorMatrix(size_t channels, double rate, SpatialFormat spatial) {
    std::vector<Samples> identity(channels, Samples(channels, 0.0f));
    for (size_t c = 0; c < channels; ++c)
        identity[c][c] = 1.0f;
    const AudioClip monitored = stereoMonitor(AudioClip::fromSamples(std::move(identity), rate), spatial);
    std::vector<double> matrix;
    matrix.reserve(monitored.channelCount() * channels);
    for (const Channel& row : monitored.channels)
        for (float weight : *row)
            matrix.push_back(weight);
    return matrix;
}

bool RepairAudio::fits(std::int64_t frames, size_t channels, std::uint64_t budget) {
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    if (frames < 0 || frames > limit || channels > size_t(limit)) return false;
    if (budget == 0) budget = importMemoryBudget(memoryLimitBytes());
    // Three float planes of frames × channels (the source and its two low-passed copies).
    const long double planes = 3.0L * 4.0L * (long double)frames * (long double)channels;
    return planes <= (long double)budget;
}

std::shared_ptr<RepairAudio> RepairAudio::make(const AudioClip& clip, SpatialFormat spatial) {
    const std::int64_t frames = clip.frames();
    const size_t channels = clip.channelCount();
    if (!fits(frames, channels)) throw pluginError(kRepairTooLong);
    TqRepairSource* handle = tq_repair_create(int(frames), int(channels), clip.rate);
    if (!handle) throw pluginError(kRepairTooLong);
    const std::array<double, 10> block = filters(clip.rate);
    for (size_t c = 0; c < channels; ++c)
        tq_repair_channel(handle, int(c), clip.channel(c).data(), block.data());
    std::vector<double> matrix;
    try {
        matrix = monitorMatrix(channels, clip.rate, spatial);
    } catch (...) {
        tq_repair_free(handle);
        throw;
    }
    return std::shared_ptr<RepairAudio>(new RepairAudio(handle, clip, std::move(matrix)), release);
}

RepairAudio::RepairAudio(TqRepairSource* handle, AudioClip input, std::vector<double> matrix)
    : handle_(handle), input_(std::move(input)), matrix_(std::move(matrix)) {}

RepairAudio::~RepairAudio() {
    tq_repair_free(handle_);
}

size_t RepairAudio::outputs() const {
    return input_.channelCount() == 0 ? 0 : matrix_.size() / input_.channelCount();
}

LiveRepairFeed RepairAudio::feed(const std::shared_ptr<RepairAudio>& audio) {
    LiveRepairFeed feed;
    // Aliasing: the feed points at the library source and owns the whole RepairAudio.
    feed.source = std::shared_ptr<TqRepairSource>(audio, audio->handle());
    feed.matrix = audio->matrix();
    return feed;
}

} // namespace tq
