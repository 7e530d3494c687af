// The sound, plug-in, codec and signal-processing libraries are loaded on the first call of one of
// their functions. libsoxr stands for them all here: this test program links it the same way, and
// no earlier code of the process calls it.
#include "platform/lazylink/LazyLibrary.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <soxr.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#ifndef TQ_LAZY_LINKING
#define TQ_LAZY_LINKING 0
#endif

namespace {

constexpr const char* kSoxr = "libsoxr.so.0";

// 4,800 samples of a 1 kHz sine at 48 kHz resampled to 44.1 kHz in one call. soxr_oneshot takes
// two doubles (vector registers) and ten more arguments, four of them on the stack: all of them
// must reach the library through the binding.
std::vector<float> resampleOnce(double gain) {
    std::vector<float> in(4800), out(4410 + 64, -1.0f);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(gain * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    std::size_t used = 0, made = 0;
    const soxr_error_t error = soxr_oneshot(48000.0, 44100.0, 1, in.data(), in.size(), &used, out.data(),
                                            out.size(), &made, &io, &quality, nullptr);
    EXPECT_EQ(error, nullptr) << error;
    EXPECT_EQ(used, in.size());
    out.resize(made);
    return out;
}

} // namespace

TEST(LazyLinking, TheProgramNamesNoneOfTheLibrariesLoadedOnFirstCall) {
    if (!TQ_LAZY_LINKING) GTEST_SKIP() << "built with TQ_LAZY_LINKING off";
    const auto program = tq::testsupport::runProcess({"readelf", "-d", tq::testsupport::binDir() + "/Marrowdeck"},
                                                     tq::testsupport::ErrorStream::merged);
    ASSERT_EQ(program.exitCode, 0) << program.output;
    ASSERT_NE(program.output.find("NEEDED"), std::string::npos) << program.output;
    for (const char* library : {"libsndfile", "libportaudio", "libjack", "liblilv", "libsuil", "libsoxr",
                                "libfftw3f", "libasound", "libFLAC", "libserd"})
        EXPECT_EQ(program.output.find(library), std::string::npos) << library << " is linked:\n" << program.output;
}

TEST(LazyLinking, TheFirstCallsFromManyThreadsLoadTheLibraryAndKeepTheirArguments) {
    if (TQ_LAZY_LINKING) {
        EXPECT_FALSE(tq::lazylink::isLoaded(kSoxr)) << "loaded before its first call";
    }
    // Eight threads make their first call together; each one's gain tells its result apart.
    std::vector<std::vector<float>> results(8);
    {
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < results.size(); ++t)
            threads.emplace_back([&results, t] { results[t] = resampleOnce(0.1 * double(t + 1)); });
        for (auto& thread : threads) thread.join();
    }
    EXPECT_TRUE(tq::lazylink::isLoaded(kSoxr));
    const std::vector<float> reference = resampleOnce(1.0);
    ASSERT_NEAR(double(reference.size()), 4410.0, 64.0);
    for (std::size_t t = 0; t < results.size(); ++t) {
        ASSERT_EQ(results[t].size(), reference.size()) << "thread " << t;
        const double gain = 0.1 * double(t + 1);
        for (std::size_t i = 0; i < reference.size(); i += 97)
            ASSERT_NEAR(results[t][i], gain * reference[i], 1e-5) << "thread " << t << ", sample " << i;
    }
}

// Runs in the child the next test starts, whose library path leads to a damaged libsoxr.
TEST(LazyLinkingChild, CallsTheDamagedLibrary) {
    if (!std::getenv("TQ_LAZY_TEST_CHILD")) GTEST_SKIP() << "run by LazyLinking.ALibraryThatCannotLoadEndsTheProcessWithTheReason";
    resampleOnce(1.0);
    ADD_FAILURE() << "the call returned";
}

TEST(LazyLinking, ALibraryThatCannotLoadEndsTheProcessWithTheReason) {
    if (!TQ_LAZY_LINKING) GTEST_SKIP() << "built with TQ_LAZY_LINKING off";
    tq::testsupport::ScratchFolder scratch("tq-lazylink.");
    std::ofstream(std::filesystem::path(scratch.path()) / kSoxr) << "not a library";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto child = tq::testsupport::runProcess(
        {"env", "LD_LIBRARY_PATH=" + scratch.path(), "TQ_LAZY_TEST_CHILD=1", self,
         "--gtest_filter=LazyLinkingChild.*"},
        tq::testsupport::ErrorStream::merged);
    EXPECT_EQ(child.exitCode, 127) << child.output;
    EXPECT_NE(child.output.find("cannot load the shared library libsoxr.so.0"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("the call returned"), std::string::npos) << child.output;
}
