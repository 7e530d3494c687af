#pragma once
// The program's own complex FFT: iterative radix-2 decimation in time, in place, twiddles advanced
// by repeated complex multiplication (no table). Its exact rounding is what the spectral processes
// and their stored comparisons rely on, so it is not swapped for a library FFT.
#include <span>

namespace tq {

// Transforms n = re.size() complex values in place; n must be a power of two and im must hold at
// least n values (otherwise a PluginError is thrown and nothing changes). The forward transform is
// unscaled; the inverse divides by n. Pure; any thread.
void transform(std::span<double> re, std::span<double> im, bool inverse);

} // namespace tq
