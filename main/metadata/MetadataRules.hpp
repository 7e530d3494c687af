#pragma once
// How a batch value meets the value a file already has, per checked field, and the read-only
// preview of every change an export would make. The batch model owns the inputs; these are the
// pure computations it and its preview share.
#include "main/metadata/WaveDocument.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tq {

enum class MetadataRule { replace, missing, append, prefix, templated, clear };

// The six rules in declaration order, their stored texts, and the rule of a stored text (exact).
const std::vector<MetadataRule>& allMetadataRules();
std::string rawValue(MetadataRule rule);
std::optional<MetadataRule> metadataRule(const std::string& raw);

// One queued file: its identity, path and the values read when it was queued.
struct MetadataFile {
    std::string id;
    std::string path;
    MetadataValues values;
};

// The batch set-up the computations read.
struct MetadataBatch {
    std::vector<MetadataFile> files;
    bool selectedOnly = false;
    std::set<std::string> targets;             // file ids
    std::set<std::string> enabled;             // checked field ids
    std::map<std::string, MetadataRule> rules; // absent: replace
    MetadataValues values;                     // batch values; absent: empty

    // The files a run acts on, in queue order.
    std::vector<const MetadataFile*> targetFiles() const;
    // The new value of every checked field of `file`, the `index`-th target (from 1).
    MetadataValues changes(const MetadataFile& file, int index) const;
    // The preview text of every target's changes.
    std::string previewText() const;
};

} // namespace tq
