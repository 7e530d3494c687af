#pragma once

namespace tq {

// Numbers on the helpers' command lines read the way the C library's atoi and atof read them:
// the longest leading numeric prefix counts, and text without one reads as 0. Unlike atoi, an
// integer beyond the range of int saturates instead of being undefined. No locale is consulted.
int integerArgument(const char* text);
double decimalArgument(const char* text);

} // namespace tq
