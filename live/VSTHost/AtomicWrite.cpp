#include "live/VSTHost/AtomicWrite.hpp"

#include "encoders/common/FileWrites.hpp"

namespace tq::vst {

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    return files::writeBesideThenRename(path, bytes, ".") == 0;
}

} // namespace tq::vst
