#pragma once
// LV2BundleCheck: a look at an LV2 bundle's files before lilv parses any of them.
//
// lilv's Turtle reader recurses once per level of nested blank nodes and collections, on the stack
// of the thread that loads the world, and opens data files with a blocking open: a bundle of
// 40,000 nested "[ … ]" ends the process, and a FIFO named as a data file stops the world's load
// for good. So every file lilv would read is looked at first: it must be a regular file (opened
// without blocking), at most kMaxTurtleBytes long, and nest at most kMaxTurtleDepth levels. The
// files are the manifest and, transitively, every existing local file that a checked Turtle file
// names by IRI (data files, presets, binaries; those not named *.ttl are only checked for being
// regular files). A bundle that fails is not handed to lilv.
//
// The look follows the Turtle grammar only as far as brackets, strings, comments and IRIs go, so
// a bundle that passes is then loaded once in a forked child (lv2TrialLoad), whose crash or hang
// refuses the bundle as well. Bundles are named by their folder in the texts.
//
// Cost: one pass over each Turtle file, in constant memory beyond a 64 KB buffer; the trial costs
// a fork and a second parse. Any thread; no shared state.
#include "platform/audiofile/RegularFileBytes.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq {

inline constexpr std::size_t kMaxTurtleDepth = 100;
inline constexpr std::size_t kMaxTurtleBytes = 16u << 20;
// Files one bundle may name, so a hostile web of references costs a bounded time.
inline constexpr std::size_t kMaxBundleFiles = 2048;

// Why lilv must not load the bundle folder ("data.ttl is not a regular file.", "manifest.ttl
// nests …", "… is larger than 16 MB."), or nothing when it may. Files named inside the bundle are
// named relative to it, others by their path. A folder without a manifest is not a bundle and has
// no problem.
std::optional<std::string> lv2BundleProblem(const std::string& folder);
// Loads each bundle with its plug-ins' data into a fresh world, one after another in one forked
// child, and calls `each` in order, on the caller's thread, as soon as a bundle is through: with
// nothing when it loaded, else why not (a signal, or no end within kTrialSeconds); a child that
// fails is followed by a new one for the bundles after. Call only for bundles that
// lv2BundleProblem() passed (a FIFO would cost the whole time).
inline constexpr int kTrialSeconds = 20;
void lv2TrialLoad(const std::vector<std::string>& folders,
                  const std::function<void(std::size_t, std::optional<std::string>)>& each);

} // namespace tq
