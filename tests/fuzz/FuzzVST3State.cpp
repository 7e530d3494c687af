// The VST3 state file, read into the gain test effect: a damaged file is refused with the
// helper's error, never a crash in the reader or in what it hands the effect.
#include "live/VSTHost/Plugin.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "tests/fuzz/FuzzInput.hpp"

namespace {

// Never destroyed: the bundle registry it would report to at exit is a static that may be gone.
tq::vst::Plugin* gain = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gain = new tq::vst::Plugin(std::string(TQ_VST3_FIXTURE_DIR) + "/TqGain.vst3");
    gain->load("7451E001000000010000000200000003");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::fuzz::MemoryFile file(data, size);
    try {
        gain->restore(file.path());
    } catch (const tq::vst::VSTFailure&) {
    }
    return 0;
}
