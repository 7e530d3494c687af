#pragma once
// Numbers written into files, names and output lines never go through the C locale. This is the
// one formatter: the shortest text that reads back to the same double, always with a decimal
// point or an exponent ("44100.0", "-0.0", "0.24", "1e-05", "1e+100"). Magnitudes from 1e-4 up to
// 2^53 (and zero) are written positionally; smaller and larger ones take the exponent form with a
// signed exponent of at least two digits; "nan", "inf" and "-inf" for the rest.
#include <string>

namespace tq {

std::string numberText(double value);
// Fixed notation with exactly `decimals` digits after the point, locale-free.
std::string fixedText(double value, int decimals);

} // namespace tq
