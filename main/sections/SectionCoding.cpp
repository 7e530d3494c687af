#include "main/sections/SectionCoding.hpp"

#include "main/audio/clip/FileError.hpp"
#include "main/audio/model/PlistContainer.hpp"

#include <plist/plist.h>

#include <memory>
#include <unordered_map>

namespace tq {

namespace {

constexpr std::uint64_t maximumSections = 1000;
constexpr std::uint64_t maximumChannels = 16;
constexpr std::uint64_t maximumSourceSamples = 67108864;

using OwnedNode = std::unique_ptr<void, void (*)(plist_t)>;

OwnedNode owned(plist_t node) {
    return OwnedNode(node, &plist_free);
}

void encodeSection(const AudioSection& section, KeyedContainer& c) {
    c.setString("id", section.id.text());
    c.setString("source", section.source.text());
    c.setString("name", section.name.toStdString());
    c.setInteger("lower", section.lower);
    c.setInteger("upper", section.upper);
    c.setNumber("gain", section.gain);
    c.setNumber("fadeIn", section.fadeIn);
    c.setNumber("fadeOut", section.fadeOut);
    if (section.envelopeLower) c.setInteger("envelopeLower", *section.envelopeLower);
    if (section.envelopeUpper) c.setInteger("envelopeUpper", *section.envelopeUpper);
}

Uuid uuidAt(const KeyedContainer& c, const char* key) {
    const std::optional<Uuid> id = Uuid::parse(c.getString(key));
    if (!id) c.throwWrongKind(key);
    return *id;
}

AudioSection decodeSection(const KeyedContainer& c) {
    AudioSection section;
    section.id = uuidAt(c, "id");
    section.source = uuidAt(c, "source");
    section.name = QString::fromStdString(c.getString("name"));
    section.lower = c.getInteger("lower");
    section.upper = c.getInteger("upper");
    section.gain = c.getNumber("gain");
    section.fadeIn = c.getNumber("fadeIn");
    section.fadeOut = c.getNumber("fadeOut");
    if (c.has("envelopeLower")) section.envelopeLower = c.getInteger("envelopeLower");
    if (c.has("envelopeUpper")) section.envelopeUpper = c.getInteger("envelopeUpper");
    return section;
}

std::string textOf(plist_t node, const std::string& path) {
    if (plist_get_node_type(node) != PLIST_STRING) KeyedContainer::throwWrongKindAt(path);
    char* text = nullptr;
    plist_get_string_val(node, &text);
    std::string value = text ? text : "";
    free(text);
    return value;
}

} // namespace

void* encodeSectionTimeline(const SectionTimeline& timeline, BinaryPlistWriter::Splices& splices) {
    plist_t dict = plist_new_dict();
    plist_t sources = plist_new_array();
    for (const auto& [id, source] : timeline.sources) {
        plist_array_append_item(sources, plist_new_string(id.text().c_str()));
        plist_t record = plist_new_dict();
        plist_t channels = plist_new_array();
        splices[channels] = &source.channels();
        plist_dict_set_item(record, "channels", channels);
        plist_dict_set_item(record, "rate", plist_new_real(source.rate()));
        plist_array_append_item(sources, record);
    }
    plist_dict_set_item(dict, "sources", sources);
    PlistContainer c(dict, true);
    auto items = c.setContainerArray("sections", timeline.sections.size());
    for (size_t i = 0; i < items.size(); ++i)
        encodeSection(timeline.sections[i], *items[i]);
    c.setBool("automatic", timeline.automatic);
    c.setNumber("crossfadeMS", timeline.crossfadeMS);
    c.setBool("equalPower", timeline.equalPower);
    return dict;
}

SectionTimeline decodeSectionTimeline(const BinaryPlistReader& reader, std::uint64_t object,
                                      const std::string& path) {
    // The small values go into a dictionary of their own, read through the keyed container; the
    // sources are walked here so that their samples stream.
    OwnedNode small = owned(plist_new_dict());
    PlistContainer c(small.get(), false, path);
    std::optional<std::uint64_t> sourcesAt, sectionsAt;
    for (const auto& [key, value] : reader.dictionary(object)) {
        if (key == "sources")
            sourcesAt = value;
        else if (key == "sections")
            sectionsAt = value;
        else if (key == "automatic" || key == "crossfadeMS" || key == "equalPower")
            plist_dict_set_item(small.get(), key.c_str(), static_cast<plist_t>(reader.node(value)));
    }
    if (!sourcesAt) c.throwMissing("sources");
    if (!sectionsAt) c.throwMissing("sections");
    if (reader.arraySize(*sectionsAt, c.keyPath("sections")) > maximumSections)
        throw FileError(FileError::readTooLarge);
    plist_dict_set_item(small.get(), "sections", static_cast<plist_t>(reader.node(*sectionsAt)));

    SectionTimeline timeline;
    for (const auto& item : c.getContainerArray("sections"))
        timeline.sections.push_back(decodeSection(*item));
    timeline.automatic = c.getBool("automatic");
    timeline.crossfadeMS = c.getNumber("crossfadeMS");
    timeline.equalPower = c.getBool("equalPower");

    const std::string sourcesPath = c.keyPath("sources");
    const std::vector<std::uint64_t> entries = reader.array(*sourcesAt, sourcesPath);
    if (entries.size() % 2 != 0) KeyedContainer::throwWrongKindAt(sourcesPath);
    // Every count first, so nothing is allocated for a source list over the limits. A record or a
    // channel list that several sources share is looked at once (its samples still count for each).
    std::uint64_t samples = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> records; // channels, rate
    std::unordered_map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> recordsSeen;
    std::unordered_map<std::uint64_t, std::uint64_t> listSamples;
    for (std::size_t i = 0; i < entries.size(); i += 2) {
        const std::string recordPath = sourcesPath + "[" + std::to_string(i + 1) + "]";
        auto record = recordsSeen.find(entries[i + 1]);
        if (record == recordsSeen.end()) {
            std::optional<std::uint64_t> channels, rate;
            for (const auto& [key, value] : reader.dictionary(entries[i + 1])) {
                if (key == "channels") channels = value;
                if (key == "rate") rate = value;
            }
            if (!channels) PlistContainer(small.get(), false, recordPath).throwMissing("channels");
            if (!rate) PlistContainer(small.get(), false, recordPath).throwMissing("rate");
            record = recordsSeen.emplace(entries[i + 1], std::pair{*channels, *rate}).first;
        }
        const std::uint64_t channels = record->second.first;
        auto counted = listSamples.find(channels);
        if (counted == listSamples.end()) {
            const std::string channelsPath = recordPath + ".channels";
            if (reader.arraySize(channels, channelsPath) > maximumChannels)
                throw FileError(FileError::readTooLarge);
            const std::vector<std::uint64_t> list = reader.array(channels, channelsPath);
            std::uint64_t inList = 0;
            for (std::size_t k = 0; k < list.size(); ++k) {
                inList += reader.arraySize(list[k], channelsPath + "[" + std::to_string(k) + "]");
                if (inList > maximumSourceSamples) throw FileError(FileError::readTooLarge);
            }
            counted = listSamples.emplace(channels, inList).first;
        }
        samples += counted->second;
        if (samples > maximumSourceSamples) throw FileError(FileError::readTooLarge);
        records.push_back(record->second);
    }
    for (std::size_t i = 0; i < entries.size(); i += 2) {
        const std::string keyPath = sourcesPath + "[" + std::to_string(i) + "]";
        const std::string recordPath = sourcesPath + "[" + std::to_string(i + 1) + "]";
        const OwnedNode key = owned(static_cast<plist_t>(reader.node(entries[i])));
        const std::optional<Uuid> id = Uuid::parse(textOf(key.get(), keyPath));
        if (!id || timeline.sources.contains(*id)) KeyedContainer::throwWrongKindAt(keyPath);
        const auto& [channelsAt, rateAt] = records[i / 2];
        OwnedNode rateHolder = owned(plist_new_dict());
        plist_dict_set_item(rateHolder.get(), "rate", static_cast<plist_t>(reader.node(rateAt)));
        const double rate = PlistContainer(rateHolder.get(), false, recordPath).getNumber("rate");
        timeline.sources.emplace(*id,
                                 SectionSource(reader.channels(channelsAt, recordPath + ".channels"), rate));
    }
    return timeline;
}

std::vector<std::uint8_t> encodedSectionTimeline(const SectionTimeline& timeline) {
    BinaryPlistWriter::Splices splices;
    const OwnedNode dict = owned(static_cast<plist_t>(encodeSectionTimeline(timeline, splices)));
    std::vector<std::pair<std::string, BinaryPlistWriter::Value>> entries;
    for (const char* key : {"sources", "sections", "automatic", "crossfadeMS", "equalPower"})
        entries.emplace_back(key, static_cast<void*>(plist_dict_get_item(dict.get(), key)));
    return BinaryPlistWriter(std::move(entries), splices).bytes();
}

SectionTimeline decodedSectionTimeline(std::span<const std::uint8_t> bytes) {
    const BinaryPlistReader reader(bytes);
    return decodeSectionTimeline(reader, reader.root(), "");
}

} // namespace tq
