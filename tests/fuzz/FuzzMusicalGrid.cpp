// The musical grid's stored form: a property list (binary or XML) read through the property-list
// container into a grid.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/PlistContainer.hpp"
#include "main/musical/MusicalGrid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const tq::PlistDocument document =
            tq::PlistDocument::parse(tq::KeyedContainer::Bytes(data, data + size));
        tq::MusicalGrid::decode(document.root());
    } catch (const tq::PluginError&) {
    }
    return 0;
}
