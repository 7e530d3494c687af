#pragma once
// The dynamics graphics self-test, the third member of the "--self-test" chain: the compressor and
// limiter against their live steps and their static curves, the parallel dry path, the limiter's
// ceiling, the per-effect meters, and the filter graphics' sections at three rates. A failed check
// ends the process at once; an error of the live render or of building a live step passes out.
namespace tq {

void dynamicsGraphicSelfTest();

} // namespace tq
