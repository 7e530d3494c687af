#pragma once
// LV2BundleCheck: a look at an LV2 bundle's files before lilv parses any of them.
//
// lilv's Turtle reader recurses once per level of nested blank nodes and collections, on the stack
// of the thread that loads the world, and opens data files with a blocking open: a bundle of
// 40,000 nested "[ … ]" ends the process, and a FIFO named as a data file stops the world's load
// for good. So every file lilv would read is looked at first: it must be a regular file (opened
// without blocking), at most kMaxTurtleBytes long, and nest at most kMaxTurtleDepth levels. The
// files are the manifest and, transitively, every existing local file that a checked Turtle file
// names, by IRI or by prefixed name (data files, presets, binaries; those not named *.ttl are only
// checked for being regular files). A bundle that fails is not handed to lilv.
//
// The look reads strings, comments, IRIs and names as serd does, but no more of the grammar, so
// the bundles are then loaded by the trial helper (LV2Trial) before this program parses them.
// Bundles are named by their folder in the texts.
//
// Cost: one pass over each Turtle file, in constant memory beyond a 64 KB buffer. Any thread; no
// shared state.
#include "platform/audiofile/RegularFileBytes.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tq {

inline constexpr std::size_t kMaxTurtleDepth = 100;
inline constexpr std::size_t kMaxTurtleBytes = 16u << 20;
// Files one bundle may name, so a hostile web of references costs a bounded time.
inline constexpr std::size_t kMaxBundleFiles = 2048;

struct LV2BundleLook {
    // The folder holds a manifest.
    bool bundle = false;
    // Why lilv must not load it ("data.ttl is not a regular file.", "manifest.ttl nests …",
    // "… is larger than 16 MB."), or nothing when it may. Files named inside the bundle are named
    // relative to it, others by their path.
    std::optional<std::string> problem;
    // Every file looked at, by path, the manifest first.
    std::vector<std::string> files;
};
LV2BundleLook lv2LookAtBundle(const std::string& folder);
// The problem of lv2LookAtBundle(); nothing for a folder without a manifest, which is no bundle.
std::optional<std::string> lv2BundleProblem(const std::string& folder);
// Why a Turtle text of its own (a saved plug-in state) must not reach lilv: larger than
// kMaxTurtleBytes or nested deeper than kMaxTurtleDepth; nothing when it may.
std::optional<std::string> lv2TurtleTextProblem(const std::string& text);

} // namespace tq
