#pragma once
// The 48 level bins of the detailed analysis histogram: 2 dB each from -96 dBFS, bin 0 also taking
// everything quieter and bin 47 everything from -2 dBFS up (full scale and beyond, infinity and
// NaN). A sample's bin is defined by its level, L = 20 log10(max(|x|, 1e-12)), as the integer part
// of (L + 96) / 2 clamped to 0...47.
//
// Taking a logarithm of every sample dominates a pass over the audio, so levelBin looks the bin up
// instead: the 47 bin edges are found once as the smallest floats whose formula bin reaches them,
// and a table indexed by a float's exponent and top four mantissa bits (cells of 1/16 octave,
// narrower than one 2 dB bin, so a cell holds at most one edge) gives the bin below the cell's
// edge and the edge itself. The tests hold both forms equal over the floats around every edge.
// Pure; any thread.
#include <array>
#include <bit>
#include <cstdint>

namespace tq {

inline constexpr int levelBinCount = 48;

// The bin by the defining formula, one logarithm per call.
int levelBinByFormula(float sample);

// The edge table: per cell of |x|'s bit pattern, the bin of the cell's smallest float and the edge
// inside the cell (NaN when there is none, which no comparison passes).
struct LevelBinTable {
    static constexpr int cells = 1 << 12;
    std::array<uint8_t, cells> below{};
    std::array<float, cells> edge{};

    int bin(float sample) const {
        const uint32_t magnitude = std::bit_cast<uint32_t>(sample) & 0x7fffffffu;
        const uint32_t cell = magnitude >> 19;
        return below[cell] + int(std::bit_cast<float>(magnitude) >= edge[cell]);
    }
};

// Built once, on first use.
const LevelBinTable& levelBinTable();

// The same bin as levelBinByFormula, from the table.
inline int levelBin(float sample) {
    return levelBinTable().bin(sample);
}

// The 47 edges: edge k - 1 is the smallest non-negative float whose bin is k or more.
const std::array<float, levelBinCount - 1>& levelBinEdges();

} // namespace tq
