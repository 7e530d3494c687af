#pragma once

// Times an encoder helper against the reference command-line encoder built on the same codec
// library, both run as child processes on the same 10-minute stereo input.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tq::bench {

// The shared input: 10 minutes of 48 kHz stereo, 16-bit PCM WAV (the form every reference
// encoder reads correctly), made once per process in a private scratch folder.
const std::string& tenMinuteStereo();

// Path for an output file in the same scratch folder.
std::string scratchPath(const std::string& name);

// Runs one command per iteration (no shell, no output kept); `{in}` and `{out}` in the
// arguments become the input path and a scratch output path.
void timeCommand(benchmark::State& state, std::vector<std::string> command, const std::string& outputName);

std::string helperPath(const std::string& name);

} // namespace tq::bench
