#include "main/waveform/WaveIndexStore.hpp"

#include <QMetaObject>
#include <QThreadPool>

#include <atomic>

namespace tq {

struct WaveIndexStore::Build {
    std::vector<Channel> channels;
    PeakIndexes indexes;
    std::atomic<size_t> remaining{0};
    std::function<void()> ready;
};

WaveIndexStore& WaveIndexStore::shared() {
    // Never destroyed: builds still running at exit post to it.
    static WaveIndexStore* store = new WaveIndexStore;
    return *store;
}

QString WaveIndexStore::key(const std::vector<Channel>& channels) {
    QString text;
    for (size_t c = 0; c < channels.size(); ++c) {
        if (c > 0) text += QLatin1Char('|');
        const Samples* samples = channels[c].get();
        const void* first = samples ? static_cast<const void*>(samples->data()) : nullptr;
        text += QStringLiteral("0x") + QString::number(quintptr(first), 16) + QLatin1Char(':') +
                QString::number(samples ? qulonglong(samples->size()) : 0);
    }
    return text;
}

std::optional<PeakIndexes> WaveIndexStore::request(const std::vector<Channel>& channels,
                                                   std::function<void()> ready) {
    sweep();
    PeakIndexes found;
    std::vector<Channel> unclaimed;
    bool missing = false;
    for (const Channel& channel : channels) {
        if (const auto entry = entries_.find(channel); entry != entries_.end()) {
            found.push_back(entry->second.index);
            continue;
        }
        missing = true;
        if (!channel || pending_.contains(channel)) continue;
        bool listed = false;
        for (const Channel& other : unclaimed)
            listed = listed || other == channel;
        if (!listed) unclaimed.push_back(channel);
    }
    if (!missing) return found;
    if (unclaimed.empty()) return std::nullopt;

    auto build = std::make_shared<Build>();
    build->channels = unclaimed;
    build->indexes.resize(unclaimed.size());
    build->remaining = unclaimed.size();
    build->ready = std::move(ready);
    for (const Channel& channel : unclaimed)
        pending_.insert(channel);
    channelBuilds_ += int64_t(unclaimed.size());
    for (size_t c = 0; c < unclaimed.size(); ++c) {
        QThreadPool::globalInstance()->start([this, build, c] {
            const Samples& samples = *build->channels[c];
            build->indexes[c] = std::make_shared<const WavePeakIndex>(std::span<const float>(samples));
            // The last channel to finish hands the whole build to the main thread.
            if (build->remaining.fetch_sub(1) == 1)
                QMetaObject::invokeMethod(
                    this, [this, build] { finish(build); }, Qt::QueuedConnection);
        });
    }
    return std::nullopt;
}

void WaveIndexStore::finish(const std::shared_ptr<Build>& build) {
    for (size_t c = 0; c < build->channels.size(); ++c) {
        entries_[build->channels[c]] = Entry{build->channels[c], build->indexes[c]};
        pending_.erase(build->channels[c]);
    }
    // The build no longer holds its buffers: those freed meanwhile leave with the sweep.
    const std::function<void()> ready = std::move(build->ready);
    build->channels.clear();
    sweep();
    emit peaksReady();
    if (ready) ready();
}

void WaveIndexStore::prime(const std::vector<Channel>& channels, const PeakIndexes& indexes) {
    for (size_t c = 0; c < channels.size() && c < indexes.size(); ++c)
        if (channels[c] && indexes[c]) entries_[channels[c]] = Entry{channels[c], indexes[c]};
}

int WaveIndexStore::entryCount() {
    sweep();
    return int(entries_.size());
}

void WaveIndexStore::sweep() {
    std::erase_if(entries_, [](const auto& entry) { return entry.second.buffer.expired(); });
}

} // namespace tq

#include "moc_WaveIndexStore.cpp"
