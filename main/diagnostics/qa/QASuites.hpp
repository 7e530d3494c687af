#pragma once
// The suites of the QA mode, each a function over the run's shared state. Internal to the mode.
#include "main/diagnostics/qa/QASuite.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tq {

class Studio;

struct QARun {
    QAChecks& checks;
    // The working folder of this run (exists for the whole suite).
    const std::filesystem::path& folder;
    const std::vector<std::string>& arguments;
    // The suite's own name, for its BLOCKED line.
    const std::string& name;
};

// What a suite reports when it did not finish blocked.
enum class QAOutcome { completed, blocked };

using QASuiteRun = std::function<QAOutcome(QARun&)>;

struct QASuiteEntry {
    std::string name;
    // Empty while what the suite runs is not part of this build: its name is then unknown.
    QASuiteRun run;
};

// Each family's entries in table order.
std::vector<QASuiteEntry> qaRoutingSuites();  // audio-output-routing, loudness-console, services
std::vector<QASuiteEntry> qaFixtureSuites();  // large-generated
std::vector<QASuiteEntry> qaExportSuites();   // export-wav ... export-ogg
std::vector<QASuiteEntry> qaBoundarySuites(); // core-boundaries ... corrupt-import
std::vector<QASuiteEntry> qaValueSuites();    // spatial-edges, preset-boundaries, project-codec, grid-edges
std::vector<QASuiteEntry> qaHistorySuites();  // history-branches, long-core, long-edit-workflow
std::vector<QASuiteEntry> qaMusicSuites();    // music-invalid
std::vector<QASuiteEntry> qaLegacySuites();   // legacy-core ... legacy-live

// Shared helpers of the suites.

// Exact equality: same channel count, each channel the same length, every sample equal as float
// (a NaN equals nothing).
bool qaEqual(const AudioClip& a, const AudioClip& b);
// Every pair of corresponding samples differs by less than `tolerance` (in float), and the two
// clips have the same channel count and lengths: a conversion that drops a channel or frames fails.
bool qaWithin(const AudioClip& a, const AudioClip& b, float tolerance);
// Runs `operation` and reports whether it threw; its error is not looked at.
bool qaThrows(const std::function<void()>& operation);
// A fresh studio with its tick timer stopped and a recent-items store that reads and writes nothing.
void qaFreshStudio(Studio& studio);
// A test document: new id, `name`, `clip` as original and current audio, nothing else.
void qaSetDocuments(Studio& studio, const std::vector<std::pair<std::string, AudioClip>>& documents);
// Lets the main loop turn in slices of `slice` while the studio is busy, at most until `limit`.
void qaWaitWhileBusy(Studio& studio, std::chrono::milliseconds limit, std::chrono::milliseconds slice);
// Writes bytes to a file in the working folder (a required step: throws on failure).
void qaWriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> qaReadFile(const std::filesystem::path& file);

} // namespace tq
