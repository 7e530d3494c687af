// TonquillConvert: the converter program the export runs for PCM files, FLAC, Apple Lossless and
// AAC, and for the resampling or quantising step before the other encoders. Exit status 0 after
// writing the file; 1 with a message on standard error after a failure; 2 with a message for a
// wrong command line.
#include "encoders/common/AtomicOutput.hpp"
#include "platform/converter/AudioConverter.hpp"
#include "platform/converter/ConvertRequest.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // An interrupted or crashing conversion leaves no partial file behind.
    tq::AtomicOutput::removeOnInterrupt();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto request = tq::parseConvertRequest(arguments, error);
    if (!request) {
        std::fprintf(stderr,
                     "%s\nUsage: TonquillConvert -f FILETYPE -d FORMAT[@RATE] [-r Q] [-b BPS] [-q Q] "
                     "[-s STRATEGY] [--dither 0|1] INPUT OUTPUT\n",
                     error.c_str());
        return 2;
    }
    try {
        tq::convertAudio(*request);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
