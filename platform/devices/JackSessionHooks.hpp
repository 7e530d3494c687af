#pragma once
// JackSessionHooks: lets the PortAudio session end cleanly after its JACK server died, so that a
// new session (a new JACK client) can be made without restarting the program.
//
// PortAudio's JACK host cannot end a client whose server is gone: stopping or closing a stream
// waits (ten minutes) for the JACK process callback to acknowledge it, and no callback comes any
// more; terminating asserts that deactivating and closing the client succeeded, which they do not,
// and aborts the process. So the few libjack functions PortAudio calls are routed through this
// file (its entries in PortAudio's own table of imported functions are pointed here once, before
// the first initialisation):
// - the shutdown notice of PortAudio's client marks the session lost (libjack's thread), then
//   passes the notice on;
// - while a Pump lives and the session is lost, a thread of ours runs PortAudio's process callback
//   in the server's place, onto scratch buffers, so that its stops and closes are acknowledged;
// - once lost, the calls that would report the dead server's refusal (unregister, disconnect)
//   report success, after they have freed what is the client's own; deactivating and closing the
//   client always do (PortAudio aborts on their failure, and a broken client is gone either way).
// - PortAudio's notices (shutdown, xrun, sample rate) reach it only from the client of its current
//   session: a client left behind outlives the session that registered them;
// - a client left behind (leaveClientBehind()) is never deactivated nor closed.
// Nothing changes while the server lives: every hook then only passes the call on.
//
// Where the hooks cannot be put in place (no such library loaded, another architecture), install()
// says so and the session falls back to leaving a dead server's client as it is.
//
// Threads: install() and Pump on the sound thread; sessionLost() anywhere.
namespace tq::jackhooks {

// Points PortAudio's libjack imports here; true once in place (later calls answer the same).
bool install();
bool installed();

// The JACK server of the current session's client shut down (or was found gone). Cleared by
// clearSessionLost() when that session has ended.
bool sessionLost();
void markSessionLost();
void clearSessionLost();

// The current session's client has its process thread stuck inside a stream's callback (a source
// that does not return): the session's end leaves that client as it is, with its thread, rather
// than wait for the thread. False when there is no such client or the hooks are not in place.
bool leaveClientBehind();

// While it lives, a lost session's process callback runs on a thread of ours (nothing when the
// session is not lost or the hooks are not installed). Ends before PortAudio deactivates its client.
class Pump {
  public:
    Pump();
    ~Pump();
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;

  private:
    bool running_ = false;
};

} // namespace tq::jackhooks
