#include "main/plugins/VST3Catalogue.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <QStandardPaths>
#include <QString>

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tq {

namespace {

using Json = nlohmann::json;

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

VST3Class classFromJson(const Json& object) {
    if (!object.is_object()) {
        throw pluginError("The VST3 class is not a JSON object.");
    }
    VST3Class effect;
    effect.name = object.at("name").get<std::string>();
    effect.classID = object.at("classID").get<std::string>();
    effect.vendor = optionalText(object, "vendor");
    effect.categories = optionalText(object, "categories");
    return effect;
}

Json classToJson(const VST3Class& effect) {
    Json object = {{"name", effect.name}, {"classID", effect.classID}};
    if (effect.vendor) {
        object["vendor"] = *effect.vendor;
    }
    if (effect.categories) {
        object["categories"] = *effect.categories;
    }
    return object;
}

Json parseArray(const std::string& text) {
    Json value = Json::parse(text);
    if (!value.is_array()) {
        throw pluginError("The VST3 list is not a JSON array.");
    }
    return value;
}

// nlohmann's messages start with a bracketed tag; the reader's words are what is shown.
template <class Work> auto decoding(Work work) {
    try {
        return work();
    } catch (const Json::exception& failure) {
        std::string message = failure.what();
        if (const size_t close = message.find("] ");
            message.rfind("[json.exception.", 0) == 0 && close != std::string::npos) {
            message.erase(0, close + 2);
        }
        throw pluginError(message);
    }
}

std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::vector<std::string> VSTCatalogEntry::groups() const {
    std::vector<std::string> result;
    const std::string text = effect.categories.value_or("");
    size_t start = 0;
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos) {
            bar = text.size();
        }
        std::string part = text.substr(start, bar - start);
        if (!part.empty() && part != "Fx") {
            result.push_back(std::move(part));
        }
        start = bar + 1;
    }
    if (result.empty()) {
        result.push_back("Other effects");
    }
    return result;
}

void validateVST3Descriptor(const VST3Descriptor& descriptor) {
    const auto invalid = [] { return pluginError("Invalid VST3 rack state."); };
    const std::string& path = descriptor.path;
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".vst3") != 0) {
        throw invalid();
    }
    if (descriptor.classID.size() != 32) {
        throw invalid();
    }
    for (char c : descriptor.classID) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            throw invalid();
        }
    }
    if (descriptor.state.size() > kMaximumVST3StateBytes) {
        throw invalid();
    }
}

std::vector<VST3Class> decodeVST3Classes(const std::string& json) {
    return decoding([&] {
        std::vector<VST3Class> classes;
        for (const Json& object : parseArray(json)) {
            classes.push_back(classFromJson(object));
        }
        return classes;
    });
}

std::string encodeVST3Classes(const std::vector<VST3Class>& classes) {
    Json array = Json::array();
    for (const VST3Class& effect : classes) {
        array.push_back(classToJson(effect));
    }
    return dump(array);
}

std::string encodeVST3Catalogue(const std::vector<VSTCatalogEntry>& entries) {
    Json array = Json::array();
    for (const VSTCatalogEntry& entry : entries) {
        array.push_back({{"path", entry.path}, {"effect", classToJson(entry.effect)}});
    }
    return dump(array);
}

std::vector<VSTCatalogEntry> decodeVST3Catalogue(const std::string& json) {
    return decoding([&] {
        std::vector<VSTCatalogEntry> entries;
        for (const Json& object : parseArray(json)) {
            if (!object.is_object()) {
                throw pluginError("The VST3 catalogue entry is not a JSON object.");
            }
            entries.push_back({object.at("path").get<std::string>(), classFromJson(object.at("effect"))});
        }
        return entries;
    });
}

std::string vst3CataloguePath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.toStdString() + "/Tonquill/VST3 Catalogue.json";
}

std::vector<VSTCatalogEntry> loadVST3Catalogue(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<VSTCatalogEntry> entries;
    try {
        entries = decodeVST3Catalogue(text.str());
    } catch (const std::exception&) {
        // A damaged catalogue is a missing one; the next scan writes a new file.
        return {};
    }
    std::erase_if(entries, [](const VSTCatalogEntry& entry) {
        std::error_code error;
        return !std::filesystem::exists(entry.path, error);
    });
    return entries;
}

bool saveVST3Catalogue(const std::vector<VSTCatalogEntry>& entries, const std::string& path) {
    try {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        writeFileAtomically(path, encodeVST3Catalogue(entries));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tq
