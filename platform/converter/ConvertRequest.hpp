#pragma once
// ConvertRequest: what one run of the converter is asked to do, read from its command line.
//
//   TonquillConvert -f FILETYPE -d FORMAT[@RATE] [-r QUALITY] [-b BITRATE] [-q QUALITY] [-s STRATEGY]
//                   [--dither ALGORITHM] INPUT OUTPUT
//
// FILETYPE: WAVE, AIFF, caff, flac or m4af. FORMAT: LEI16/24/32 or LEF32 (WAVE, caff), BEI16/24/32
// (AIFF, caff), flac (flac), alac or aac (m4af). RATE: the output rate in Hz (the input's when
// left out). -r: rate-conversion quality 0...127. -b: AAC bit rate in bits per second. -q: codec
// quality 0...127. -s: AAC bit-rate strategy (0 constant, 1 average, 2 constrained variable,
// 3 variable). --dither: 0 none, 1 triangular.
#include <optional>
#include <string>
#include <vector>

namespace tq {

enum class ContainerKind { wav, aiff, caf, flac, m4a };
enum class SampleKind { integer, floating, flac, alac, aac };

struct ConvertRequest {
    ContainerKind container = ContainerKind::wav;
    SampleKind sample = SampleKind::integer;
    int bits = 0;           // for integer and floating samples
    bool bigEndian = false; // for integer and floating samples
    int rate = 0;           // 0: the input's rate
    int rateQuality = 127;
    std::optional<int> codecQuality;
    std::optional<long long> bitRate;
    int strategy = 0;
    bool dither = false;
    std::string input;
    std::string output;
};

// Parses the arguments after the program name. On a wrong command line it returns nothing and
// sets `error` to the line to print.
std::optional<ConvertRequest> parseConvertRequest(const std::vector<std::string>& arguments,
                                                  std::string& error);

} // namespace tq
