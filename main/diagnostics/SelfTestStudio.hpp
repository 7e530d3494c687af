#pragma once
// What the self-tests that drive a Studio share: a studio holding one document, and waiting on the
// main loop for its background job. Main thread only.
#include "main/studio/Studio.hpp"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <initializer_list>
#include <vector>

namespace tq {

// Makes the studio's documents one per name, each holding `audio` as opened and as edited.
inline void setDocuments(Studio& studio, std::initializer_list<const char*> names, const AudioClip& audio) {
    std::vector<Session> documents;
    for (const char* name : names) {
        Session document;
        document.name = QString::fromUtf8(name);
        document.original = audio;
        document.clip = audio;
        documents.push_back(std::move(document));
    }
    studio.setSessions(documents);
}

// Stops the studio's ticks and makes one document named `name`, holding `audio` as opened and as
// edited, its only and current one.
inline void openOnlyDocument(Studio& studio, const QString& name, const AudioClip& audio) {
    studio.timer()->stop();
    setDocuments(studio, {name.toUtf8().constData()}, audio);
    studio.choose(0, true);
}

// Lets the main loop turn in slices of `slice` until the studio's job has handed back its result,
// for at most `limit`; false when it is still busy then.
inline bool awaitIdle(Studio& studio, std::chrono::milliseconds limit, std::chrono::milliseconds slice) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (studio.busy() && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(slice, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !studio.busy();
}

// The same channels holding the same samples, bit for bit.
inline bool sameSamples(const AudioClip& a, const AudioClip& b) {
    if (a.channelCount() != b.channelCount()) return false;
    for (std::size_t c = 0; c < a.channelCount(); ++c)
        if (a.channel(c) != b.channel(c)) return false;
    return true;
}

// The same samples at the same rate.
inline bool sameAudio(const AudioClip& a, const AudioClip& b) { return a.rate == b.rate && sameSamples(a, b); }

} // namespace tq
