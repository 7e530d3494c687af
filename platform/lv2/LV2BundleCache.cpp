#include "platform/lv2/LV2BundleCache.hpp"

#include "encoders/common/FileWrites.hpp"

#include "platform/lv2/trial/LV2TrialRecords.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

namespace {

namespace fs = std::filesystem;

// A cache file past this size is not read (it is rebuilt).
constexpr std::size_t kMaxCacheBytes = 64u << 20;
// Entries of one bundle's tree counted; a bundle with more is tried at every look.
constexpr std::size_t kMaxTreeEntries = 8192;
constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

std::uint64_t fnv1a64(std::uint64_t hash, std::string_view text) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string statLine(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return path + "\t-";
    return path + "\t" + std::to_string(info.st_mode) + "\t" + std::to_string(info.st_size) + "\t" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "\t" +
           std::to_string(info.st_ino);
}

std::optional<std::uint64_t> toNumber(const std::string& text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

std::string readSmallFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= kMaxCacheBytes) {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (text.size() + std::size_t(n) > kMaxCacheBytes) {
                text.clear();
                break;
            }
            text.append(chunk, std::size_t(n));
        }
    }
    ::close(fd);
    return text;
}

} // namespace

std::uint64_t lv2BundleTreeHash(const std::string& folder) {
    std::vector<std::string> lines{statLine(folder)};
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        if (lines.size() > kMaxTreeEntries) return 0;
        if (entry.depth() > 16) entry.disable_recursion_pending();
        lines.push_back(statLine(entry->path().string()));
    }
    if (error) lines.push_back("error " + error.message());
    std::sort(lines.begin(), lines.end());
    std::uint64_t hash = kFnvStart;
    for (const std::string& line : lines)
        hash = fnv1a64(fnv1a64(hash, line), "\n");
    return hash == 0 ? 1 : hash;
}

std::uint64_t lv2OutsideHash(const std::string& folder, const std::vector<std::string>& files) {
    std::uint64_t hash = kFnvStart;
    for (const std::string& file : files)
        if (!file.starts_with(folder + "/")) hash = fnv1a64(fnv1a64(hash, statLine(file)), "\n");
    return hash;
}

bool lv2StillHolds(const LV2RememberedBundle& remembered, const std::string& folder, std::uint64_t tree) {
    return tree != 0 && remembered.tree == tree &&
           remembered.outside == lv2OutsideHash(folder, remembered.verdict.files);
}

std::map<std::string, LV2RememberedBundle> readLV2BundleCache(const std::string& path) {
    std::map<std::string, LV2RememberedBundle> remembered;
    const std::string text = readSmallFile(path);
    std::size_t start = text.find('\n');
    if (start == std::string::npos || text.compare(0, start, kLV2CacheHeader) != 0) return remembered;
    LV2RememberedBundle* current = nullptr;
    for (++start; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) return {};
        const auto fields = lv2trial::fields(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (fields[0] == "V" && fields.size() == 7) {
            const auto tree = toNumber(fields[2]), outside = toNumber(fields[3]);
            if (!tree || !outside || fields[1].empty() || (fields[4] != "0" && fields[4] != "1")) return {};
            current = &remembered[fields[1]];
            *current = {};
            current->tree = *tree;
            current->outside = *outside;
            if (fields[4] == "1") current->verdict.problem = fields[5];
            current->verdict.files = lv2trial::items(fields[6]);
        } else if (fields[0] == "P" && fields.size() == 8 && current && !current->verdict.problem) {
            LV2TrialPlugin plugin;
            plugin.uri = fields[1];
            plugin.name = fields[2];
            plugin.author = fields[3];
            plugin.classes = lv2trial::items(fields[4]);
            const auto inputs = toNumber(fields[5]), outputs = toNumber(fields[6]);
            if (!inputs || !outputs || *inputs > std::uint64_t(lv2trial::kMaxAudioPorts) ||
                *outputs > std::uint64_t(lv2trial::kMaxAudioPorts))
                return {};
            plugin.audioInputs = int(*inputs);
            plugin.audioOutputs = int(*outputs);
            plugin.requiredFeatures = lv2trial::items(fields[7]);
            current->verdict.plugins.push_back(std::move(plugin));
        } else if (fields[0] == "R" && fields.size() == 4 && current && !current->verdict.problem) {
            current->verdict.refused.push_back({fields[1], fields[2], fields[3]});
        } else {
            return {};
        }
    }
    return remembered;
}

void writeLV2BundleCache(const std::string& path,
                         const std::map<std::string, LV2RememberedBundle>& remembered) {
    std::string text = std::string(kLV2CacheHeader) + "\n";
    for (const auto& [folder, entry] : remembered) {
        const LV2TrialVerdict& verdict = entry.verdict;
        text += lv2trial::record({"V", folder, std::to_string(entry.tree), std::to_string(entry.outside),
                                  verdict.problem ? "1" : "0", verdict.problem.value_or(""),
                                  lv2trial::joined(verdict.files)});
        if (verdict.problem) continue;
        for (const LV2TrialPlugin& plugin : verdict.plugins)
            text += lv2trial::record({"P", plugin.uri, plugin.name, plugin.author,
                                      lv2trial::joined(plugin.classes), std::to_string(plugin.audioInputs),
                                      std::to_string(plugin.audioOutputs),
                                      lv2trial::joined(plugin.requiredFeatures)});
        for (const LV2TrialRefusal& refusal : verdict.refused)
            text += lv2trial::record({"R", refusal.uri, refusal.name, refusal.reason});
    }
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    // Not synced: a cache lost with the machine's power is only tried again.
    tq::files::writeBesideThenRename(path, text, ".part-", false);
}

} // namespace tq
