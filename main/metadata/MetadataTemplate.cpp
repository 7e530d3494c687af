#include "main/metadata/MetadataTemplate.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "platform/imaging/ImageBytes.hpp"

#include <QString>
#include <QTextBoundaryFinder>
#include <nlohmann/json.hpp>

#include <cstring>

namespace tq {
namespace {

constexpr std::size_t kMaxNameCharacters = 200;
constexpr std::size_t kMaxValueBytes = 65'536;
constexpr std::size_t kMaxArtworkBytes = 10'485'760;

std::size_t graphemes(const std::string& text) {
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool blank(const std::string& text) {
    return QString::fromStdString(text).trimmed().isEmpty();
}

} // namespace

bool isMetadataFieldId(const std::string& id) {
    for (const MetadataField& f : MetadataField::info())
        if (f.id == id) return true;
    for (const MetadataField& f : MetadataField::broadcast())
        if (f.id == id) return true;
    return id == "timeReference" || id == "codingHistory";
}

std::optional<std::string> pictureMimeType(std::span<const std::uint8_t> bytes) {
    static const std::uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    if (bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0) return "image/png";
    if (bytes.size() >= sizeof jpeg && std::memcmp(bytes.data(), jpeg, sizeof jpeg) == 0) return "image/jpeg";
    return std::nullopt;
}

void MetadataTemplate::validate() const {
    if (version != 1) throw corruptFileError();
    if (blank(name)) throw corruptFileError();
    if (graphemes(name) > kMaxNameCharacters) throw corruptFileError();
    for (const auto& [id, value] : fields)
        if (!isMetadataFieldId(id) || value.size() > kMaxValueBytes) throw corruptFileError();
    if (artwork) {
        if (!applyArtwork || artwork->size() > kMaxArtworkBytes) throw corruptFileError();
        if (artworkMIME != "image/png" && artworkMIME != "image/jpeg") throw corruptFileError();
        // The type comes from the bytes: only PNG and JPEG pictures are taken, and the stated
        // type must be theirs.
        if (pictureMimeType(*artwork) != artworkMIME) throw corruptFileError();
        if (!decodesAsImage(*artwork)) throw corruptFileError();
    }
    const std::map<std::string, MetadataRule> noRules;
    const auto& ruleMap = rules ? *rules : noRules;
    for (const auto& [id, rule] : ruleMap)
        if (!isMetadataFieldId(id)) throw corruptFileError();
    // Writability: the values (template texts aside, which only fit once expanded) must go into a
    // real WAV's chunks.
    MetadataValues values;
    for (const auto& [id, value] : fields) {
        const auto rule = ruleMap.find(id);
        if (rule == ruleMap.end() || rule->second != MetadataRule::templated) values[id] = value;
    }
    const AudioClip sample = AudioClip::fromSamples({{0.0f}}, 48000);
    try {
        WaveDocument::read(sample.wav(false)).edited(values);
    } catch (const std::exception&) {
        throw corruptFileError();
    }
}

std::string MetadataTemplate::encoded() const {
    nlohmann::json json = nlohmann::json::object();
    json["applyArtwork"] = applyArtwork;
    if (artwork) json["artwork"] = base64Encoded(*artwork);
    json["artworkMIME"] = artworkMIME;
    json["fields"] = nlohmann::json::object();
    for (const auto& [id, value] : fields)
        json["fields"][id] = value;
    json["name"] = name;
    json["rules"] = nlohmann::json::object();
    if (rules)
        for (const auto& [id, rule] : *rules)
            json["rules"][id] = rawValue(rule);
    json["version"] = version;
    // nlohmann keeps object keys sorted.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

MetadataTemplate MetadataTemplate::decoded(std::string_view text) {
    nlohmann::json json;
    if (!jsonNestingWithin(text)) throw corruptFileError();
    try {
        json = nlohmann::json::parse(text);
    } catch (const std::exception&) {
        throw corruptFileError();
    }
    const auto need = [&](const char* key, auto check) -> const nlohmann::json& {
        if (!json.is_object() || !json.contains(key) || !check(json.at(key))) throw corruptFileError();
        return json.at(key);
    };
    const auto isString = [](const nlohmann::json& j) { return j.is_string(); };
    const auto isStringMap = [](const nlohmann::json& j) {
        if (!j.is_object()) return false;
        for (const auto& item : j.items())
            if (!item.value().is_string()) return false;
        return true;
    };
    MetadataTemplate t;
    t.applyArtwork = need("applyArtwork", [](const nlohmann::json& j) { return j.is_boolean(); }).get<bool>();
    t.artworkMIME = need("artworkMIME", isString).get<std::string>();
    for (const auto& item : need("fields", isStringMap).items())
        t.fields[item.key()] = item.value().get<std::string>();
    t.name = need("name", isString).get<std::string>();
    // Any JSON number of integral value (1 and 1.0 alike); anything else is no version.
    const double v = need("version", [](const nlohmann::json& j) { return j.is_number(); }).get<double>();
    t.version = v == 1.0 ? 1 : (v >= -1e9 && v <= 1e9 && v == double(std::int64_t(v)) ? int(v) : 0);
    if (json.contains("artwork")) {
        const auto bytes = base64Decoded(need("artwork", isString).get<std::string>());
        if (!bytes) throw corruptFileError();
        t.artwork = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }
    if (json.contains("rules")) {
        std::map<std::string, MetadataRule> rules;
        for (const auto& item : need("rules", isStringMap).items()) {
            const auto rule = metadataRule(item.value().get<std::string>());
            if (!rule) throw corruptFileError();
            rules[item.key()] = *rule;
        }
        t.rules = std::move(rules);
    }
    return t;
}

} // namespace tq
