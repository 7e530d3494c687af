#include "main/documents/Session.hpp"

namespace tq {

Session Session::empty() {
    Session session;
    session.original = AudioClip::fromSamples({Samples{}}, 44100);
    session.clip = session.original;
    return session;
}

} // namespace tq
