#include "main/bench/BenchSnapshot.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Catalogue.hpp"

#include <QTextBoundaryFinder>

namespace tq {

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, int limit) {
    if (graphemeCount(text) <= limit) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Room for the ellipsis, which is one grapheme of its own.
    int end = 0;
    for (int kept = 0; kept < limit - 1; ++kept) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) break;
        end = int(next);
    }
    return text.left(end) + QStringLiteral("…");
}

void BenchSnapshot::validate() const {
    if (graphemeCount(name) > kBenchNameGraphemes || effects.size() > size_t(kBenchEffectLimit))
        throw pluginError("Invalid comparison snapshot");
    for (const RackEffect& effect : effects) {
        if (effect.vst3) validateVST3Descriptor(*effect.vst3);
        if (effect.plugin) tq::validate(*effect.plugin);
    }
}

void encode(const BenchSnapshot& snapshot, KeyedContainer& container) {
    container.setString("id", snapshot.id.text());
    container.setString("name", snapshot.name.toStdString());
    encodeRackEffects(container, "effects", snapshot.effects);
    container.setBool("bypassed", snapshot.bypassed);
}

BenchSnapshot decodeBenchSnapshot(const KeyedContainer& container) {
    BenchSnapshot snapshot;
    const std::optional<Uuid> id = Uuid::parse(container.getString("id"));
    if (!id) container.throwWrongKind("id");
    snapshot.id = *id;
    snapshot.name = QString::fromStdString(container.getString("name"));
    snapshot.effects = decodeRackEffects(container, "effects");
    snapshot.bypassed = container.getBool("bypassed");
    return snapshot;
}

void encodeBenchSnapshots(KeyedContainer& container, std::string_view key,
                          const std::vector<BenchSnapshot>& snapshots) {
    auto items = container.setContainerArray(key, snapshots.size());
    for (size_t i = 0; i < items.size(); ++i)
        encode(snapshots[i], *items[i]);
}

std::vector<BenchSnapshot> decodeBenchSnapshots(const KeyedContainer& container, std::string_view key) {
    std::vector<BenchSnapshot> snapshots;
    for (const auto& item : container.getContainerArray(key))
        snapshots.push_back(decodeBenchSnapshot(*item));
    return snapshots;
}

void checkBenchSnapshots(const std::vector<BenchSnapshot>& snapshots) {
    for (const BenchSnapshot& snapshot : snapshots)
        snapshot.validate();
    if (snapshots.size() > size_t(kBenchSnapshotLimit)) throw pluginError("Too many comparison snapshots");
}

nlohmann::json benchSnapshotJson(const BenchSnapshot& snapshot) {
    return encodeJson(snapshot);
}

BenchSnapshot benchSnapshotFromJson(const nlohmann::json& object) {
    const JsonContainer container(object);
    return decodeBenchSnapshot(container);
}

} // namespace tq
