#pragma once
// Numbers written into files, names and output lines never go through the C locale. This is the
// one formatter: the shortest text that reads back to the same double, in fixed notation for
// 1e-4 <= |x| < 1e16 and scientific notation otherwise ("nan", "inf", "-inf" for the rest).
#include <string>

namespace tq {

std::string numberText(double value);
// Fixed notation with exactly `decimals` digits after the point, locale-free.
std::string fixedText(double value, int decimals);

} // namespace tq
