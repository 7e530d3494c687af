#pragma once
// PlistValue: a property-list value kept as read, for parts of a project this build does not
// interpret yet (the section arrangement, the compare-bench snapshots), so that saving writes them
// back unchanged. Immutable and shared: copies share one libplist tree. Any thread.
#include <memory>

namespace tq {

class PlistValue {
  public:
    // Takes ownership of a libplist node (plist_t).
    static PlistValue adopt(void* node);
    // A deep copy of a node that stays the caller's.
    static PlistValue copy(const void* node);

    const void* node() const { return node_.get(); }
    // An array's element count; 0 for any other kind.
    std::size_t arraySize() const;
    bool isArray() const;
    bool isDictionary() const;

  private:
    std::shared_ptr<void> node_;
};

} // namespace tq
