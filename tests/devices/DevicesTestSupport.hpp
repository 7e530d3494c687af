// Shared by the device and live-playback suites: VST3 test effects made installed (catalogue and
// folders), a JACK client that records what our output ports play, and probes of the recording.
#pragma once

#include "main/devices/AudioHardware.hpp"
#include "main/devices/LiveVSTStore.hpp"
#include "main/plugins/VST3Catalogue.hpp"
#include "tests/live/VSTHost/fixtures/FixtureIDs.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace tq::devicestest {

// A slot of the VST3 test effect NAME that the application may load: the fixture folder is the
// VST3 folder and the catalogue (in the test's private data folder) lists it.
inline RackEffect installedVST3(const testsupport::ScratchFolder&, const std::string& name,
                                const std::string& classID) {
    setenv("TQ_VST3_PATH", testsupport::vst3FixtureDir().c_str(), 1);
    const std::string bundle = testsupport::vst3FixtureDir() + "/" + name + ".vst3";
    std::vector<VSTCatalogEntry> catalogue = loadVST3Catalogue();
    const VSTCatalogEntry entry{bundle, VST3Class{name, classID, std::nullopt, std::nullopt}};
    if (std::find(catalogue.begin(), catalogue.end(), entry) == catalogue.end()) catalogue.push_back(entry);
    saveVST3Catalogue(catalogue);
    RackEffect slot(EffectKind::vst3);
    slot.vst3 = VST3Descriptor{bundle, classID, name, {}};
    return slot;
}

// A JACK client with input ports in_1, in_2, ... that records everything from its activation
// into memory it allocated beforehand, and counts the server's late cycles meanwhile.
class JackCapture {
  public:
    JackCapture(const std::string& name, int channels, size_t capacity) : capacity_(capacity) {
        client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (!client_) throw std::runtime_error("no JACK server");
        for (int c = 0; c < channels; ++c) {
            ports_.push_back(jack_port_register(client_, ("in_" + std::to_string(c + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            recorded_.emplace_back(capacity, 0.0f);
        }
        jack_set_process_callback(client_, &JackCapture::process, this);
        jack_set_xrun_callback(client_, &JackCapture::xrun, this);
        jack_activate(client_);
    }
    ~JackCapture() {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    double rate() const { return jack_get_sample_rate(client_); }
    // Connects the output ports of `client`, in order, to ours.
    int connectFrom(const std::string& client) {
        const char** names = jack_get_ports(client_, ("^" + client + ":").c_str(), nullptr, JackPortIsOutput);
        int connected = 0;
        for (int i = 0; names && names[i] && i < int(ports_.size()); ++i)
            if (jack_connect(client_, names[i], jack_port_name(ports_[size_t(i)])) == 0) ++connected;
        jack_free(names);
        return connected;
    }
    size_t frames() const { return frames_.load(); }
    // The cycles the server reported late or dropped since activation (a loaded machine): what it
    // played then may be missing from the recording without a hole to show for it.
    int xruns() const { return xruns_.load(); }
    // Stops recording; the channels recorded so far.
    std::vector<std::vector<float>> take() {
        stopped_ = true;
        std::vector<std::vector<float>> out;
        for (auto& channel : recorded_)
            out.emplace_back(channel.begin(), channel.begin() + std::ptrdiff_t(frames_.load()));
        return out;
    }

  private:
    static int process(jack_nframes_t n, void* self) {
        auto* capture = static_cast<JackCapture*>(self);
        if (capture->stopped_) return 0;
        const size_t at = capture->frames_.load();
        const size_t count = std::min<size_t>(n, capture->capacity_ - at);
        for (size_t c = 0; c < capture->ports_.size(); ++c) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(capture->ports_[c], n));
            std::copy(in, in + count, capture->recorded_[c].begin() + std::ptrdiff_t(at));
        }
        capture->frames_.store(at + count);
        return 0;
    }

    static int xrun(void* self) {
        ++static_cast<JackCapture*>(self)->xruns_;
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    std::vector<std::vector<float>> recorded_;
    size_t capacity_;
    std::atomic<size_t> frames_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<int> xruns_{0};
};

// The frames from the first to the last sample above `threshold` in magnitude; (0, 0) for none.
inline std::pair<size_t, size_t> audibleSpan(const std::vector<float>& samples, float threshold = 0.02f) {
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    return first < last ? std::make_pair(first, last) : std::make_pair(size_t(0), size_t(0));
}

// Whether a tone of at most `frequency` Hz and `amplitude` runs without a hole in [from, to): no
// step between neighbouring samples larger than the steepest the tone can make. A client that the
// server skipped for a cycle (a loaded machine) leaves such a step.
inline bool continuous(const std::vector<float>& s, size_t from, size_t to, double frequency,
                       double amplitude, double rate) {
    const double steepest = 1.1 * 2 * M_PI * frequency / rate * amplitude + 1e-3;
    for (size_t i = from + 1; i < to; ++i)
        if (std::fabs(double(s[i]) - double(s[i - 1])) > steepest) return false;
    return true;
}

// The frequency of a steady tone in samples [from, to): rising zero crossings, interpolated.
inline double toneFrequency(const std::vector<float>& s, size_t from, size_t to, double rate) {
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (firstCrossing < 0) firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / (lastCrossing - firstCrossing);
}

// Points the stored output at a JACK device that does not exist, for as long as it lives, and
// keeps the error that opening that device gives.
class GoneOutputDevice {
  public:
    GoneOutputDevice() : stored_(AudioHardware::shared().outputUID()) {
        AudioHardware& hardware = AudioHardware::shared();
        hardware.setOutputUID(QStringLiteral("JACK/no such device"));
        try {
            hardware.playbackDevice();
        } catch (const std::exception& error) {
            error_ = error.what();
        }
    }
    ~GoneOutputDevice() { AudioHardware::shared().setOutputUID(stored_); }
    GoneOutputDevice(const GoneOutputDevice&) = delete;
    GoneOutputDevice& operator=(const GoneOutputDevice&) = delete;
    const std::string& error() const { return error_; }

  private:
    QString stored_;
    std::string error_;
};

} // namespace tq::devicestest
