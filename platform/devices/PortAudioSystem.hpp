#pragma once
// PortAudioSystem: the one PortAudio session of the process and the device list it offers.
//
// PortAudio reads its device list once, when it is initialised; the only way to see devices that
// came or went is to terminate and initialise it again, which would pull the ground from under an
// open stream. So the session counts the open streams and re-initialises only while none is open;
// a refresh asked for meanwhile keeps the list it has (and says so).
//
// PortAudio's JACK host aborts the process when it closes a client whose server has died (an
// assertion in its terminate step). So a session that joined a JACK server asks that server first;
// when it no longer answers, the session is left as it is (stranded, its client leaked) and the
// devices of the JACK host drop out of the list, which the players and the recorder read as those
// devices gone. A stranded session stays until the program restarts.
//
// Main thread only (opening and closing streams included); the render callbacks never call it.
#include <optional>
#include <string>
#include <vector>

namespace tq {

// One device as PortAudio describes it. `index` is valid until the next re-initialisation.
struct DeviceRecord {
    int index = -1;
    std::string hostApi;
    std::string name;
    int inputs = 0;
    int outputs = 0;
    double rate = 0;
    bool operator==(const DeviceRecord&) const = default;
};

class PortAudioSystem {
  public:
    static PortAudioSystem& shared();

    // Names this process's JACK client (and so its ports, "NAME:out_1", ...). Takes effect at the
    // next initialisation; tests call it before the first refresh.
    static void setJackClientName(const std::string& name);

    // Re-initialises PortAudio and returns the fresh list, in PortAudio's order; nothing while a
    // stream is open (the list in hand stays valid). An empty list when PortAudio cannot start.
    std::optional<std::vector<DeviceRecord>> refresh();
    // The list of the current session (initialising once when needed).
    const std::vector<DeviceRecord>& devices();

    // The system's default device of a direction: the JACK host API's while a JACK server answers,
    // else PortAudio's own; -1 when there is none.
    int defaultDevice(bool input);
    // Whether the device takes `channels` float outputs at `rate` now (its liveness check).
    bool supportsOutput(int index, int channels, double rate);

    int openStreams() const { return openStreams_; }
    // Called by the streams themselves around their lifetime.
    void streamOpened() { ++openStreams_; }
    void streamClosed() { --openStreams_; }
    bool initialised() const { return initialised_; }
    // Whether the JACK server this session joined stopped answering (see above).
    bool stranded() const { return stranded_; }
    // Whether a stream on the device must be abandoned rather than stopped and closed: it is a
    // JACK device and the server is gone (the session is stranded from then on).
    bool streamServerGone(int deviceIndex);

    // Ends the session at exit, so that no JACK client thread outlives the libraries it runs in.
    ~PortAudioSystem();

  private:
    PortAudioSystem() = default;
    void initialise();
    void terminate();
    std::vector<DeviceRecord> readDevices() const;

    bool jackServerGone() const;
    void strand();

    bool initialised_ = false;
    bool stranded_ = false;
    // The JACK server the session joined ("" for the default), when its host API listed devices.
    std::optional<std::string> jackServer_;
    int openStreams_ = 0;
    std::vector<DeviceRecord> devices_;
};

} // namespace tq
