#include "main/documents/PlistValue.hpp"

#include <plist/plist.h>

namespace tq {

PlistValue PlistValue::adopt(void* node) {
    PlistValue value;
    value.node_ = std::shared_ptr<void>(node, [](void* item) { plist_free(static_cast<plist_t>(item)); });
    return value;
}

PlistValue PlistValue::copy(const void* node) {
    return adopt(plist_copy(static_cast<plist_t>(const_cast<void*>(node))));
}

bool PlistValue::isArray() const {
    return node_ && plist_get_node_type(static_cast<plist_t>(node_.get())) == PLIST_ARRAY;
}

bool PlistValue::isDictionary() const {
    return node_ && plist_get_node_type(static_cast<plist_t>(node_.get())) == PLIST_DICT;
}

std::size_t PlistValue::arraySize() const {
    return isArray() ? plist_array_get_size(static_cast<plist_t>(node_.get())) : 0;
}

} // namespace tq
