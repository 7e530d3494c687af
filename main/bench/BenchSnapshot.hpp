#pragma once
// BenchSnapshot: one saved version of a document's effects rack for the compare bench: its slots
// with their settings and plug-in states, the rack's bypass, and a name. A document keeps up to
// four in Session.bench; the project file keeps them under "bench".
//
// The coded form is one record of exactly four keys in this order: "id" (upper-case UUID text),
// "name", "effects" (rack slot records) and "bypassed". All four are required when reading, and a
// missing or mistyped one fails the whole read with the container's error; reading never
// validates. Main thread or any single thread; a plain value.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/KeyedContainer.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <QString>

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace tq {

inline constexpr int kBenchSnapshotLimit = 4;
inline constexpr int kBenchNameGraphemes = 120;
inline constexpr int kBenchEffectLimit = 12;

struct BenchSnapshot {
    Uuid id = Uuid::random();
    QString name;
    std::vector<RackEffect> effects;
    bool bypassed = false;

    // Throws "Invalid comparison snapshot" for a name of more than 120 user-perceived characters
    // or more than 12 effects; otherwise the first plug-in descriptor's own validation error, in
    // rack order.
    void validate() const;

    bool operator==(const BenchSnapshot&) const = default;
};

// The number of user-perceived characters (grapheme clusters) of a text.
int graphemeCount(const QString& text);
// The text cut at a grapheme boundary, ending in "…", so that it holds at most `limit` graphemes;
// unchanged when it already fits.
QString graphemePrefix(const QString& text, int limit);

void encode(const BenchSnapshot& snapshot, KeyedContainer& container);
BenchSnapshot decodeBenchSnapshot(const KeyedContainer& container);

// A list under a key of its owner (the project's "bench"), as an array of records.
void encodeBenchSnapshots(KeyedContainer& container, std::string_view key,
                          const std::vector<BenchSnapshot>& snapshots);
std::vector<BenchSnapshot> decodeBenchSnapshots(const KeyedContainer& container, std::string_view key);

// The reader's rules for a stored list: every snapshot validates, in order (the first error is
// thrown), then no more than four: "Too many comparison snapshots".
void checkBenchSnapshots(const std::vector<BenchSnapshot>& snapshots);

nlohmann::json benchSnapshotJson(const BenchSnapshot& snapshot);
BenchSnapshot benchSnapshotFromJson(const nlohmann::json& object);

} // namespace tq
