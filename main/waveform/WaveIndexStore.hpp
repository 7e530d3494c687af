#pragma once
// WaveIndexStore: the one shared cache of peak pyramids (WavePeakIndex), one per channel buffer.
//
// Channel buffers are shared and immutable (AudioClip), so a buffer's identity names its samples:
// an index is kept per buffer, found by the buffer's ownership (not its address, which a freed
// buffer's successor may reuse) and held only while the buffer lives: the store keeps a weak
// reference to each buffer and sweeps the entries of freed buffers whenever it is asked or a
// build ends. So a one-channel edit builds one channel, undo and redo find the buffers the
// history still holds, and closing a document frees its indexes.
//
// Missing indexes are built on the global thread pool, one task per channel, each over its own
// buffer (held by the task until it ends). When a request's build has finished, its indexes are
// stored on the main thread, peaksReady() is emitted there once, and the request's `ready` runs.
//
// Main thread only, apart from the builds, which touch nothing but their buffers and new indexes.
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/AudioClip.hpp"
#include "main/waveform/WavePeakIndex.hpp"
#endif

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tq {

using PeakIndexes = std::vector<std::shared_ptr<const WavePeakIndex>>;

class WaveIndexStore : public QObject {
    Q_OBJECT
  public:
    // The one store, made on first use; it lives as long as the process.
    static WaveIndexStore& shared();

    // The text that names a set of channels: per channel the address of its first sample, ":"
    // and its sample count, joined by "|". Empty for no channels. Two texts are equal only while
    // the same buffers (or buffers at the same place) are meant: hold the buffers while comparing.
    static QString key(const std::vector<Channel>& channels);

    // The indexes of `channels` (one per channel, in order) when every one is built. Otherwise
    // starts one build of the channels that are neither built nor being built and returns none;
    // `ready` runs after that build has been stored. When every missing channel is already being
    // built, nothing starts and `ready` is dropped: that build's peaksReady() will come.
    std::optional<PeakIndexes> request(const std::vector<Channel>& channels,
                                       std::function<void()> ready = {});

    // Stores indexes a caller built itself (one per channel): no build, no signal.
    void prime(const std::vector<Channel>& channels, const PeakIndexes& indexes);

    // Live entries, channels being built, and how many channel indexes were built since start.
    int entryCount();
    int pendingCount() const { return int(pending_.size()); }
    int64_t channelBuilds() const { return channelBuilds_; }

  signals:
    // "Brindlewick.peaksReady": one build's indexes were stored. Emitted on the main thread.
    void peaksReady();

  private:
    explicit WaveIndexStore(QObject* parent = nullptr) : QObject(parent) {}
    using Owner = std::weak_ptr<const Samples>;
    struct Entry {
        Owner buffer;
        std::shared_ptr<const WavePeakIndex> index;
    };
    struct Build;
    void finish(const std::shared_ptr<Build>& build);
    void sweep();

    // Keyed on the buffer's control block, which our weak reference keeps from being reused.
    std::map<Owner, Entry, std::owner_less<Owner>> entries_;
    std::set<Owner, std::owner_less<Owner>> pending_;
    int64_t channelBuilds_ = 0;
};

} // namespace tq
