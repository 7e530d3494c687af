#include "main/workspace/CustomisationProfile.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

namespace {

const char* const invalid = "Invalid workspace profile";

bool knownTheme(const std::string& theme) {
    return theme == "Slate" || theme == "Graphite" || theme == "Midnight";
}

// The layout's members in sorted order: the profile sorts the keys of every object.
nlohmann::json sorted(const nlohmann::ordered_json& object) {
    return nlohmann::json::parse(object.dump());
}

} // namespace

bool isShortcutLetter(std::string_view letter) {
    return letter.empty() || (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z');
}

void CustomisationProfile::validate() const {
    if (version != 1 || !knownTheme(theme) || keys.size() > WorkspaceTools::actions().size())
        throw pluginError(invalid);
    std::set<std::string> letters;
    bool duplicate = false;
    for (const auto& [action, letter] : keys) {
        if (!WorkspaceTools::isAction(QString::fromStdString(action)) || !isShortcutLetter(letter))
            throw pluginError(invalid);
        if (!letter.empty() && !letters.insert(letter).second) duplicate = true;
    }
    if (duplicate) throw pluginError("Duplicate shortcuts in profile");
}

std::string CustomisationProfile::encode() const {
    nlohmann::json object;
    object["version"] = version;
    object["layout"] = sorted(layout.toJson());
    object["theme"] = theme;
    object["keys"] = nlohmann::json::object();
    for (const auto& [action, letter] : keys)
        object["keys"][action] = letter;
    return object.dump(2) + "\n";
}

CustomisationProfile CustomisationProfile::decode(std::string_view text) {
    const nlohmann::json object = jsonNestingWithin(text)
                                      ? nlohmann::json::parse(text, nullptr, false)
                                      : nlohmann::json(nlohmann::json::value_t::discarded);
    if (object.is_discarded()) throw pluginError("The profile is not valid JSON.");
    const auto member = [&](const char* name) -> const nlohmann::json& {
        if (!object.is_object() || !object.contains(name))
            throw pluginError(std::string("The profile has no \"") + name + "\".");
        return object.at(name);
    };
    const nlohmann::json& version = member("version");
    const nlohmann::json& layout = member("layout");
    const nlohmann::json& theme = member("theme");
    const nlohmann::json& keys = member("keys");
    if (!version.is_number_integer() || !theme.is_string() || !keys.is_object())
        throw pluginError("The profile's members have the wrong type.");
    // A narrower read would wrap 4294967297 to an accepted 1.
    if (version.is_number_unsigned() &&
        version.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        throw pluginError("The profile's members have the wrong type.");
    CustomisationProfile profile;
    profile.version = version.get<std::int64_t>();
    std::optional<WorkspaceLayout> decoded = WorkspaceLayout::fromJson(layout);
    if (!decoded) throw pluginError("The profile's layout is not readable.");
    profile.layout = *decoded;
    profile.theme = theme.get<std::string>();
    for (const auto& [action, letter] : keys.items()) {
        if (!letter.is_string()) throw pluginError("The profile's members have the wrong type.");
        profile.keys[action] = letter.get<std::string>();
    }
    return profile;
}

std::string CustomisationProfile::readFile(const std::string& path) {
    // Non-blocking, so a FIFO without a writer cannot hold the open; it is refused next anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw pluginError("The profile could not be opened: " + std::string(std::strerror(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw pluginError("The profile is not a regular file.");
    if (status.st_size > off_t(largestFile)) throw pluginError("Profile exceeds 64 KiB");
    // The size may change between the check and the read: one byte past the limit tells.
    std::string bytes(largestFile + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw pluginError("The profile could not be read: " + std::string(std::strerror(errno)));
        }
        if (got == 0) break;
        filled += std::size_t(got);
    }
    if (filled > largestFile) throw pluginError("Profile exceeds 64 KiB");
    bytes.resize(filled);
    return bytes;
}

} // namespace tq
