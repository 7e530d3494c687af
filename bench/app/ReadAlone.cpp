// The launch benchmark's second yardstick: the audio file reader alone on one file, as the editor
// reads it when it opens the file. Prints "TQ_READ MS" (wall-clock milliseconds of the read) and
// the clip's float size in bytes as "TQ_FLOAT_BYTES N".
#include "main/audio/clip/AudioClip.hpp"

#include <chrono>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_app_read_alone FILE\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const tq::AudioClip clip = tq::AudioClip::read(argv[1]);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("TQ_READ %.1f\nTQ_FLOAT_BYTES %lld\n", ms,
                    static_cast<long long>(clip.frames()) * static_cast<long long>(clip.channelCount()) * 4);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
