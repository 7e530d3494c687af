// Private JACK servers for the recording tests, and a JACK client that plays a distinct tone into
// each input port of ours in place of the dummy backend's silent capture ports.
#pragma once

#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tq::recordingtest {

// Runs the main thread's events until `done` holds or `seconds` pass; whether it held.
inline bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// `jackd -n NAME -d dummy -C captures`, made the default server of this process while it lives.
class PrivateJack {
  public:
    explicit PrivateJack(int captures) : logs_("tq-jackd.") {
        // A server that dies while starting (seen when many servers start at once on a loaded
        // machine) is started once more under a new name before the test gives up.
        for (int attempt = 0; attempt < 2; ++attempt) {
            name_ = "tq-rec-" + std::to_string(getpid()) + "-" + std::to_string(++count());
            // The server is asked to stop when this process dies without its destructor (a test
            // program aborted by a sanitizer report): a server left running holds one of the
            // machine's few JACK server slots and would fail every later test that starts one.
            pid_ = testsupport::startProcess({"setpriv", "--pdeathsig", "TERM", "jackd", "--no-realtime",
                                              "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256", "-C",
                                              std::to_string(captures), "-P", "2"},
                                             logs_.path(), testsupport::ErrorStream::merged);
            if (pid_ <= 0) throw std::runtime_error("jackd did not start");
            setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
            const bool up = waitUntil(
                [this] {
                    jack_client_t* probe = jack_client_open("tq-probe", JackNoStartServer, nullptr);
                    if (probe) jack_client_close(probe);
                    return probe != nullptr;
                },
                30);
            if (up) return;
            killNow();
        }
        throw std::runtime_error("jackd " + name_ + " did not answer");
    }
    ~PrivateJack() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    const std::string& name() const { return name_; }
    void suspend() { ::kill(pid_, SIGSTOP); }
    void resume() { ::kill(pid_, SIGCONT); }
    // Stops the server as a user quitting it would; it releases its slot among the machine's JACK
    // servers (a killed one keeps it until the shared-memory registry is cleaned).
    void stopNow() {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    void killNow() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    static int& count() {
        static int n = 0;
        return n;
    }
    std::string name_;
    testsupport::ScratchFolder logs_;
    pid_t pid_ = -1;
};

// Output ports out_1 ... out_N; port k plays a 1 kHz sine of amplitude amplitude(k) = 0.05 (k + 1).
class ToneFeeder {
  public:
    static float amplitude(int port) { return 0.05f * float(port + 1); }

    explicit ToneFeeder(int ports) {
        client_ = jack_client_open("tq-feeder", JackNoStartServer, nullptr);
        if (!client_) throw std::runtime_error("no JACK server");
        for (int p = 0; p < ports; ++p)
            ports_.push_back(jack_port_register(client_, ("out_" + std::to_string(p + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        jack_set_process_callback(client_, &ToneFeeder::process, this);
        jack_activate(client_);
    }
    ~ToneFeeder() {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    // Connects out_k to CLIENT:in_(k-1) (PortAudio numbers its ports from 0) for every port both
    // have; how many were connected.
    int connectTo(const std::string& client) {
        int connected = 0;
        for (size_t p = 0; p < ports_.size(); ++p) {
            const std::string target = client + ":in_" + std::to_string(p);
            if (jack_connect(client_, jack_port_name(ports_[p]), target.c_str()) == 0) ++connected;
        }
        return connected;
    }

  private:
    static int process(jack_nframes_t n, void* self) {
        auto* feeder = static_cast<ToneFeeder*>(self);
        const double rate = jack_get_sample_rate(feeder->client_);
        for (size_t p = 0; p < feeder->ports_.size(); ++p) {
            auto* out = static_cast<float*>(jack_port_get_buffer(feeder->ports_[p], n));
            for (jack_nframes_t i = 0; i < n; ++i)
                out[i] =
                    amplitude(int(p)) * float(std::sin(2 * M_PI * 1000 * double(feeder->phase_ + i) / rate));
        }
        feeder->phase_ += n;
        return 0;
    }
    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    std::uint64_t phase_ = 0;
};

} // namespace tq::recordingtest
