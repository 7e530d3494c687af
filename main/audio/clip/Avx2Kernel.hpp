#pragma once
// A block kernel built twice, for AVX2 and for the baseline processor, and chosen once at run time
// by what the processor has. The kernel is an always-inline function, so each variant compiles it
// for its own instruction set:
//   [[gnu::always_inline]] inline uint32_t blockKernel(const float* samples, int64_t count) {...}
//   return runAvx2OrBaseline<blockKernel, uint32_t, const float*, int64_t>(samples, count);
// A plain check rather than an ifunc: an ifunc resolver runs while the program is relocated, before
// a sanitizer's runtime is ready.

namespace tq {

template <auto kernel, class Result, class... Arguments>
[[gnu::target("avx2")]] Result kernelForAvx2(Arguments... arguments) {
    return kernel(arguments...);
}

template <auto kernel, class Result, class... Arguments> Result kernelForBaseline(Arguments... arguments) {
    return kernel(arguments...);
}

template <auto kernel, class Result, class... Arguments> Result runAvx2OrBaseline(Arguments... arguments) {
    using Variant = Result (*)(Arguments...);
    static const Variant chosen = __builtin_cpu_supports("avx2")
                                      ? kernelForAvx2<kernel, Result, Arguments...>
                                      : kernelForBaseline<kernel, Result, Arguments...>;
    return chosen(arguments...);
}

} // namespace tq
