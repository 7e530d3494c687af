// The shared peak-index store with a real Studio and its documents: builds counted per channel,
// peaksReady() watched, and entries followed while their buffers live.
#include "main/waveform/WaveIndexStore.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

using namespace tq;

namespace {

AudioClip stereo(size_t frames, float level) {
    std::vector<Samples> channels(2, Samples(frames));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < frames; ++i)
            channels[c][i] = level * float(std::sin(0.01 * double(i) * double(c + 1)));
    return AudioClip::fromSamples(std::move(channels), 48000);
}

class WaveIndexStoreTest : public StudioFixture {
  protected:
    WaveIndexStore& store = WaveIndexStore::shared();

    // Requests the clip's indexes and waits for them; returns how many channels were built.
    int64_t built(const AudioClip& clip) {
        const int64_t before = store.channelBuilds();
        if (store.request(clip.channels)) return 0;
        QSignalSpy ready(&store, &WaveIndexStore::peaksReady);
        while (!store.request(clip.channels))
            if (!ready.wait(20000)) {
                ADD_FAILURE() << "no peaksReady";
                break;
            }
        return store.channelBuilds() - before;
    }
};

} // namespace

TEST_F(WaveIndexStoreTest, TwoEarlyRequestsStartOneBuildAndOnlyTheFirstReadyRuns) {
    const AudioClip clip = stereo(300'000, 0.5f);
    QSignalSpy ready(&store, &WaveIndexStore::peaksReady);
    const int64_t before = store.channelBuilds();
    int first = 0, second = 0;
    EXPECT_FALSE(store.request(clip.channels, [&] { ++first; }));
    EXPECT_FALSE(store.request(clip.channels, [&] { ++second; }));
    EXPECT_EQ(store.channelBuilds() - before, 2);
    EXPECT_EQ(store.pendingCount(), 2);
    ASSERT_TRUE(ready.wait(20000));
    QTest::qWait(50);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(store.pendingCount(), 0);

    const auto indexes = store.request(clip.channels);
    ASSERT_TRUE(indexes);
    ASSERT_EQ(indexes->size(), 2u);
    EXPECT_EQ((*indexes)[1]->count(), 300'000);
    EXPECT_EQ(store.channelBuilds() - before, 2);

    // A copy of the clip shares its buffers: found at once.
    const AudioClip copy = clip;
    EXPECT_TRUE(store.request(copy.channels));
    // No channels: nothing to build, the empty text as key.
    EXPECT_TRUE(store.request({}));
    EXPECT_EQ(WaveIndexStore::key({}), QString());
    EXPECT_TRUE(WaveIndexStore::key(clip.channels).contains(QLatin1Char('|')));
    EXPECT_TRUE(WaveIndexStore::key(clip.channels).endsWith(QStringLiteral(":300000")));
}

TEST_F(WaveIndexStoreTest, EditsBuildOnlyNewBuffersAndUndoRedoBuildNothing) {
    open(stereo(200'000, 0.5f));
    EXPECT_EQ(built(studio->clip()), 2);

    // A one-channel edit replaces one buffer.
    studio->setSelectedChannel(1);
    const Channel kept = studio->clip().channels[0];
    studio->commit("Gain", AudioClip::fromSamples({Samples(200'000, 0.25f)}, 48000));
    ASSERT_EQ(studio->clip().channels[0], kept);
    EXPECT_EQ(built(studio->clip()), 1);

    studio->setSelectedChannel(std::nullopt);
    for (float level : {0.1f, 0.2f, 0.3f}) {
        studio->commit("Replace", stereo(200'000, level));
        EXPECT_EQ(built(studio->clip()), 2);
    }
    for (int step = 0; step < 4; ++step) {
        studio->undo();
        EXPECT_TRUE(store.request(studio->clip().channels)) << "undo " << step;
    }
    for (int step = 0; step < 4; ++step) {
        studio->redo();
        EXPECT_TRUE(store.request(studio->clip().channels)) << "redo " << step;
    }
}

TEST_F(WaveIndexStoreTest, ClosingADocumentFreesItsIndexes) {
    const int before = store.entryCount();
    open(stereo(100'000, 0.5f));
    built(studio->clip());
    studio->commit("Replace", stereo(100'000, 0.7f));
    built(studio->clip());
    EXPECT_EQ(store.entryCount(), before + 4);
    studio->setSessions({});
    EXPECT_EQ(store.entryCount(), before);

    // A buffer freed while its build runs leaves no entry behind once the build is stored.
    QSignalSpy ready(&store, &WaveIndexStore::peaksReady);
    {
        const AudioClip gone = stereo(400'000, 0.5f);
        EXPECT_FALSE(store.request(gone.channels));
    }
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_EQ(store.entryCount(), before);
}

TEST_F(WaveIndexStoreTest, PrimedIndexesAreFoundWithoutABuildOrSignal) {
    const AudioClip clip = stereo(5000, 0.5f);
    PeakIndexes indexes;
    for (const Channel& channel : clip.channels)
        indexes.push_back(std::make_shared<const WavePeakIndex>(*channel));
    QSignalSpy ready(&store, &WaveIndexStore::peaksReady);
    const int64_t before = store.channelBuilds();
    store.prime(clip.channels, indexes);
    const auto found = store.request(clip.channels);
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)[0], indexes[0]);
    EXPECT_EQ(store.channelBuilds(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 0);
}

TEST_F(WaveIndexStoreTest, AFreedBuffersEntryIsNotFoundThroughANewBufferAtItsAddress) {
    QString oldKey;
    {
        const Channel old = std::make_shared<const Samples>(Samples(5000, 0.1f));
        store.prime({old}, {std::make_shared<const WavePeakIndex>(*old)});
        ASSERT_TRUE(store.request({old}));
        oldKey = WaveIndexStore::key({old});
    }
    // The allocator usually hands the same place to the next buffer of the same size.
    const Channel fresh = std::make_shared<const Samples>(Samples(5000, 0.9f));
    SCOPED_TRACE(WaveIndexStore::key({fresh}) == oldKey ? "same address" : "new address");
    EXPECT_FALSE(store.request({fresh}));
    QSignalSpy ready(&store, &WaveIndexStore::peaksReady);
    ASSERT_TRUE(ready.wait(20000));
    const auto found = store.request({fresh});
    ASSERT_TRUE(found);
    EXPECT_EQ(((*found)[0])->statistics(*fresh, 0, 5000).maximum, 0.9f);
}
