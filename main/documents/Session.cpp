#include "main/documents/Session.hpp"

namespace tq {

Session Session::empty() {
    Session session;
    session.original = AudioClip::fromSamples({Samples{}}, 44100);
    session.clip = session.original;
    return session;
}

void Session::markStored(const AudioClip& stored) {
    storedChannels.assign(stored.channels.begin(), stored.channels.end());
    storedRate = stored.rate;
}

bool Session::audioDiffersFromStored() const {
    if (storedChannels.empty()) return false;
    if (storedRate != clip.rate || storedChannels.size() != clip.channelCount()) return true;
    for (size_t c = 0; c < storedChannels.size(); ++c) {
        // A buffer gone can only have been replaced.
        const std::shared_ptr<const Samples> stored = storedChannels[c].lock();
        if (!stored || stored != clip.channels[c]) return true;
    }
    return false;
}

} // namespace tq
