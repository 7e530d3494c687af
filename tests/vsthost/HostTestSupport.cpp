#include "HostTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tq::hosttest {

std::string fixture(const std::string& name) {
    return tq::testsupport::vst3FixtureDir() + "/" + name + ".vst3";
}

std::string probeBundle() {
    return tq::testsupport::hostFixtureDir() + "/TqProbe.vst3";
}

std::string helperPath() {
    return tq::testsupport::binDir() + "/TonquillVSTHost";
}

EnvGuard::EnvGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

EnvGuard::~EnvGuard() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void copyTree(const std::string& from, const std::string& to) {
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

std::string runHelper(const std::vector<std::string>& arguments, double timeout) {
    try {
        runAudioTool(helperPath(), arguments, timeout);
        return {};
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

std::string gainState(double normalised) {
    // The fixture's component and controller state: the gain as a little-endian double.
    char component[8];
    std::memcpy(component, &normalised, sizeof component);
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "component", plist_new_data(component, sizeof component));
    plist_dict_set_item(root, "controller", plist_new_data(component, sizeof component));
    plist_t parameters = plist_new_dict();
    plist_dict_set_item(parameters, "0", plist_new_real(normalised));
    plist_dict_set_item(root, "parameters", parameters);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    std::string bytes(binary, length);
    plist_to_bin_free(binary);
    plist_free(root);
    return bytes;
}

double stateGain(const std::string& bytes) {
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) {
        throw std::runtime_error("state is no binary property list");
    }
    plist_t component = plist_dict_get_item(root, "component");
    char* data = nullptr;
    uint64_t length = 0;
    if (component != nullptr) {
        plist_get_data_val(component, &data, &length);
    }
    double value = -1;
    if (data != nullptr && length == sizeof value) {
        std::memcpy(&value, data, sizeof value);
    }
    std::free(data);
    plist_free(root);
    return value;
}

} // namespace tq::hosttest
