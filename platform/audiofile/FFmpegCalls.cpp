#include "platform/audiofile/FFmpegCalls.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tq::ffmpeg {

namespace {

struct Loaded {
    Calls calls;
    bool ok = false;
    std::string failure;
};

// The sonames of the libraries whose headers the program was built with.
std::string soname(const char* library, int major) {
    return "lib" + std::string(library) + ".so." + std::to_string(major);
}

Loaded load() {
    Loaded result;
    const std::string names[] = {soname("avutil", LIBAVUTIL_VERSION_MAJOR),
                                 soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                 soname("avformat", LIBAVFORMAT_VERSION_MAJOR)};
    void* handles[3] = {};
    for (int i = 0; i < 3; ++i) {
        handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* reason = dlerror();
            result.failure = "FFmpeg could not be loaded (" + (reason ? std::string(reason) : names[i]) + ")";
            return result;
        }
    }
    // The handles stay open for the life of the process.
    const auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* symbol = dlsym(handle, name)) return symbol;
        if (result.failure.empty())
            result.failure = std::string("FFmpeg could not be loaded (") + name + " is missing)";
        return nullptr;
    };
#define TQ_FFMPEG_FIND(name) result.calls.name = reinterpret_cast<decltype(&::name)>(find(#name));
    TQ_FFMPEG_CALLS(TQ_FFMPEG_FIND)
#undef TQ_FFMPEG_FIND
    result.ok = result.failure.empty();
    // The readers word every failure themselves: FFmpeg's own log lines would only reach the
    // standard error of whatever program reads (a command-line mode's output among them).
    if (result.ok) result.calls.av_log_set_level(AV_LOG_QUIET);
    return result;
}

const Loaded& once() {
    static const Loaded loaded = load();
    return loaded;
}

} // namespace

const Calls* calls() {
    const Loaded& loaded = once();
    return loaded.ok ? &loaded.calls : nullptr;
}

const std::string& loadFailure() {
    return once().failure;
}

const Calls& loaded() {
    if (const Calls* functions = calls()) return *functions;
    std::fprintf(stderr, "%s\n", loadFailure().c_str());
    std::abort();
}

} // namespace tq::ffmpeg
