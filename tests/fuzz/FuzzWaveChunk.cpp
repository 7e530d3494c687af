// The WAV chunk reader over any bytes: it must find a chunk or give nothing, never read past
// the file or allocate what a lying chunk size asks for.
#include "main/audio/clip/WaveChunk.hpp"
#include "tests/fuzz/FuzzInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::fuzz::MemoryFile file(data, size);
    for (const char* identifier : {"tqaf", "iXML", "bext", "data"})
        if (auto body = tq::smallWaveChunk(file.path(), identifier); body && body->size() > (16u << 20))
            __builtin_trap();
    return 0;
}
