#include "main/metadata/MetadataRules.hpp"

#include <filesystem>

namespace tq {
namespace {

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string valueOr(const MetadataValues& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}

} // namespace

const std::vector<MetadataRule>& allMetadataRules() {
    static const std::vector<MetadataRule> rules{MetadataRule::replace,   MetadataRule::missing,
                                                 MetadataRule::append,    MetadataRule::prefix,
                                                 MetadataRule::templated, MetadataRule::clear};
    return rules;
}

std::string rawValue(MetadataRule rule) {
    switch (rule) {
    case MetadataRule::replace:
        return "Replace";
    case MetadataRule::missing:
        return "Fill missing";
    case MetadataRule::append:
        return "Append";
    case MetadataRule::prefix:
        return "Prefix";
    case MetadataRule::templated:
        return "Template";
    case MetadataRule::clear:
        return "Clear";
    }
    return "Replace";
}

std::optional<MetadataRule> metadataRule(const std::string& raw) {
    for (MetadataRule rule : allMetadataRules())
        if (rawValue(rule) == raw) return rule;
    return std::nullopt;
}

std::vector<const MetadataFile*> MetadataBatch::targetFiles() const {
    std::vector<const MetadataFile*> list;
    for (const MetadataFile& file : files)
        if (!selectedOnly || targets.count(file.id)) list.push_back(&file);
    return list;
}

MetadataValues MetadataBatch::changes(const MetadataFile& file, int index) const {
    MetadataValues out;
    const std::string name = std::filesystem::path(file.path).stem().string();
    for (const std::string& field : enabled) {
        const auto ruleEntry = rules.find(field);
        const MetadataRule rule = ruleEntry == rules.end() ? MetadataRule::replace : ruleEntry->second;
        const std::string batch = valueOr(values, field);
        const std::string existing = valueOr(file.values, field);
        std::string value;
        switch (rule) {
        case MetadataRule::replace:
            value = batch;
            break;
        case MetadataRule::missing:
            value = existing.empty() ? batch : existing;
            break;
        case MetadataRule::append:
            value = existing + batch;
            break;
        case MetadataRule::prefix:
            value = batch + existing;
            break;
        case MetadataRule::templated:
            // Literal, in this order, each on the previous one's output.
            value = batch;
            replaceAll(value, "{filename}", name);
            replaceAll(value, "{index}", std::to_string(index));
            replaceAll(value, "{value}", existing);
            break;
        case MetadataRule::clear:
            break;
        }
        out[field] = value;
    }
    return out;
}

std::string MetadataBatch::previewText() const {
    std::string text;
    int index = 0;
    for (const MetadataFile* file : targetFiles()) {
        ++index;
        const std::string fileName = std::filesystem::path(file->path).filename().string();
        // The map is ordered by id as bytes, which for these ASCII ids is the text order.
        for (const auto& [field, value] : changes(*file, index)) {
            if (!text.empty()) text += "\n\n";
            text += fileName + " \u00B7 " + field + "\n";
            text += "  Before: " + valueOr(file->values, field) + "\n";
            text += "  After:  " + value;
        }
    }
    return text.empty() ? "No target files or fields selected." : text;
}

} // namespace tq
