// TonquillOgg: decodes Ogg Opus and Ogg Vorbis files to 32-bit float PCM for import, and encodes
// PCM files to Ogg Opus or Ogg Vorbis for export. One operation per process, positional
// arguments only; the caller learns the outcome from the exit code (0 success, 1 failure,
// 2 wrong arguments) and the one line on standard error that every non-zero exit writes.
//
//   TonquillOgg decode <input> <output>
//   TonquillOgg <"opus" | other codec word> <input> <output> <kbps> <"cbr" | other> <quality 0-10>

#include "encoders/common/ArgumentNumbers.hpp"
#include "encoders/common/AtomicOutput.hpp"
#include "encoders/common/FileWrites.hpp"
#include "encoders/ogg/OggCodecs.hpp"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kFailureLine =
    "Ogg audio processing failed: invalid settings, unsupported stream or damaged input.\n";

int run(int argc, char** argv) {
    const int count = argc - 1;
    // An output that is the input would replace the source with what is made of it: refused before
    // anything is written.
    if (count == 3) {
        if (std::strcmp(argv[1], "decode") != 0) return 2;
        if (tq::files::sameFile(argv[2], argv[3])) return 1;
        return tq::decodeOgg(argv[2], argv[3]) ? 0 : 1;
    }
    if (count != 6) return 2;
    if (tq::files::sameFile(argv[2], argv[3])) return 1;
    if (std::strcmp(argv[1], "opus") == 0) {
        // Opus takes the bit rate and the mode word; the quality is only present.
        const bool constant = std::strcmp(argv[5], "cbr") == 0;
        return tq::encodeOpus(argv[2], argv[3], tq::integerArgument(argv[4]), constant) ? 0 : 1;
    }
    // Vorbis takes only the quality, given on a 0 ... 10 scale.
    const float quality = static_cast<float>(tq::decimalArgument(argv[6]) / 10.0);
    return tq::encodeVorbis(argv[2], argv[3], quality) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    tq::AtomicOutput::removeOnInterrupt();
    const int status = run(argc, argv);
    if (status != 0) std::fputs(kFailureLine, stderr);
    return status;
}
