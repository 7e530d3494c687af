#include "live/VSTHost/AtomicWrite.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "vsthost/HostOperations.hpp"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

using namespace Steinberg;

namespace tq::host {

namespace {

// No bundle in use lists more than a few hundred classes; a factory that claims more is refused
// before any is read, so its count costs neither time nor memory.
constexpr int32 maximumClasses = 1024;

// The factory's fixed-size text fields need not end in a zero.
template <size_t N> std::string fieldText(const char8 (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The class id as the application stores it: the 16 bytes in stored order, two upper-case
// hexadecimal digits each.
std::string classIDText(const TUID cid) {
    std::string text;
    char digits[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(digits, sizeof digits, "%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(cid[i])));
        text += digits;
    }
    return text;
}

} // namespace

void scanPlugin(vst::Plugin& plugin, const std::string& outputPath) {
    IPluginFactory* factory = plugin.factory();
    IPluginFactory2* extended = nullptr;
    void* object = nullptr;
    if (factory->queryInterface(IPluginFactory2::iid, &object) == kResultOk && object != nullptr) {
        extended = static_cast<IPluginFactory2*>(object);
    }
    PFactoryInfo factoryInfo;
    std::string factoryVendor;
    if (factory->getFactoryInfo(&factoryInfo) == kResultOk) {
        factoryVendor = fieldText(factoryInfo.vendor);
    }

    nlohmann::json classes = nlohmann::json::array();
    const int32 count = factory->countClasses();
    if (count > maximumClasses) {
        if (extended != nullptr) {
            extended->release();
        }
        throw vst::VSTFailure("Cannot scan plug-in. Its factory lists more than 1024 classes.");
    }
    for (int32 index = 0; index < count; ++index) {
        PClassInfo info;
        if (factory->getClassInfo(index, &info) != kResultOk) {
            continue;
        }
        // Instruments, controllers and other kinds of class are not effects for a rack.
        if (fieldText(info.category) != kVstAudioEffectClass) {
            continue;
        }
        PClassInfo2 info2;
        const bool haveExtended = extended != nullptr && extended->getClassInfo2(index, &info2) == kResultOk;
        std::string categories = "Fx";
        std::string vendor = factoryVendor;
        if (haveExtended) {
            categories = fieldText(info2.subCategories);
            if (categories.find("Instrument") != std::string::npos) {
                continue;
            }
            if (const std::string classVendor = fieldText(info2.vendor); !classVendor.empty()) {
                vendor = classVendor;
            }
        }
        if (vendor.empty()) {
            vendor = "Unknown producer";
        }
        classes.push_back({{"name", fieldText(info.name)},
                           {"classID", classIDText(info.cid)},
                           {"vendor", vendor},
                           {"categories", categories}});
    }
    if (extended != nullptr) {
        extended->release();
    }

    std::string text;
    try {
        // A name that is not valid UTF-8 is shown with replacement characters rather than
        // losing the whole bundle.
        text = classes.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        throw vst::VSTFailure("Cannot save scan results.");
    }
    if (!vst::writeFileAtomically(outputPath, text)) {
        throw vst::VSTFailure("Cannot save scan results.");
    }
}

} // namespace tq::host
