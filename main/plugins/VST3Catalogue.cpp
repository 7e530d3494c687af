#include "main/plugins/VST3Catalogue.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include <QStandardPaths>
#include <QString>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

namespace tq {

namespace {

using Json = nlohmann::json;

std::string boundedText(const Json& value) {
    std::string text = value.get<std::string>();
    if (text.size() > kMaximumVST3TextBytes) {
        throw pluginError("The VST3 class has a text longer than " + std::to_string(kMaximumVST3TextBytes) +
                          " bytes.");
    }
    return text;
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return boundedText(*found);
}

VST3Class classFromJson(const Json& object) {
    if (!object.is_object()) {
        throw pluginError("The VST3 class is not a JSON object.");
    }
    VST3Class effect;
    effect.name = boundedText(object.at("name"));
    effect.classID = boundedText(object.at("classID"));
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

Json parseArray(const std::string& text, size_t maximum, const char* what) {
    // Our files nest three deep: a deeper text is refused before it is built.
    if (!jsonNestingWithin(text, 16)) {
        throw pluginError("The VST3 list is nested too deeply.");
    }
    Json value = Json::parse(text);
    if (!value.is_array()) {
        throw pluginError("The VST3 list is not a JSON array.");
    }
    if (value.size() > maximum) {
        throw pluginError(std::string(what) + " lists more than " + std::to_string(maximum) + " effects.");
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
        for (const Json& object : parseArray(json, kMaximumVST3Classes, "The VST3 scan result")) {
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
        for (const Json& object : parseArray(json, kMaximumVST3CatalogueEntries, "The VST3 catalogue")) {
            if (!object.is_object()) {
                throw pluginError("The VST3 catalogue entry is not a JSON object.");
            }
            entries.push_back({boundedText(object.at("path")), classFromJson(object.at("effect"))});
        }
        return entries;
    });
}

std::string vst3CataloguePath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.toStdString() + "/Tonquill/VST3 Catalogue.json";
}

std::string readVST3File(const std::string& path, size_t maximum) {
    // Without blocking: a FIFO or a device at the path is refused at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw pluginError("The file could not be opened.");
    }
    std::string bytes;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && static_cast<uint64_t>(info.st_size) <= maximum) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || bytes.size() + size_t(got) > maximum) {
                ::close(fd);
                if (got == 0) {
                    return bytes;
                }
                throw pluginError(got < 0 ? "The file could not be read." : "The file is too large.");
            }
            bytes.append(buffer, size_t(got));
        }
    }
    ::close(fd);
    throw pluginError(regular ? "The file is too large." : "The file is not a regular file.");
}

std::vector<VSTCatalogEntry> loadVST3Catalogue(const std::string& path) {
    std::vector<VSTCatalogEntry> entries;
    try {
        entries = decodeVST3Catalogue(readVST3File(path, kMaximumVST3CatalogueBytes));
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
