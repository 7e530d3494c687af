#pragma once
// The parametric EQ's self-tests: the compact EQ's bindings, the graph's point editing, and the
// offline filter response. Main thread only; the first two need a running QApplication (they make
// widgets, never shown).
#include "main/audio/clip/PluginError.hpp"

#include <string>

namespace tq {

// A failed response check: domain "ResponseQA", code 1, the check's label as its description.
class ResponseQAError : public PluginError {
  public:
    explicit ResponseQAError(const std::string& label) : PluginError(label) {}
    const char* domain() const noexcept override { return "ResponseQA"; }
    int code() const noexcept override { return 1; }
};

// The seventeenth member of "--self-test": editing one band's gain in the compact EQ changes only
// that gain, a binding keeps its band after the selection moves, adding stops at 20 bands with the
// last selected. Hard checks; one PASS line.
void compactEQSelfTest();

// The last member of "--self-test": free, clamped and locked point drags, band order, bypass that
// keeps settings, type, deletion to none and adding again, the point view's hit test and margins,
// and the rack views' observer ignoring play head and meter. Hard checks; one PASS line.
void eqInteractionSelfTest();

// "--test-response": the offline parametric EQ and high-pass filter measured on stereo tones at
// 44.1, 48 and 96 kHz: 432 checks, each printed as it passes, then the summary. Throws
// ResponseQAError on the first failure.
void responseSelfTest();

} // namespace tq
