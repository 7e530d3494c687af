#include "main/audio/model/KeyedContainer.hpp"

#include "main/audio/clip/PluginError.hpp"

namespace tq {

std::string KeyedContainer::keyPath(std::string_view key) const {
    std::string path = codingPath();
    if (!path.empty()) path += '.';
    path += key;
    return path;
}

void KeyedContainer::throwMissing(std::string_view key) const {
    throw pluginError("The data couldn’t be read because it is missing (no value for “" + keyPath(key) +
                      "”).");
}

void KeyedContainer::throwWrongKind(std::string_view key) const {
    throwWrongKindAt(keyPath(key));
}

void KeyedContainer::throwWrongKindAt(const std::string& path) {
    if (path.empty()) throw pluginError("The data couldn’t be read because it isn’t in the correct format.");
    throw pluginError("The data couldn’t be read because it isn’t in the correct format (“" + path + "”).");
}

void KeyedContainer::throwUnwritable(std::string_view key) const {
    throw pluginError("The data couldn’t be written because it isn’t in the correct format (“" +
                      keyPath(key) + "”).");
}

} // namespace tq
