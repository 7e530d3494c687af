#pragma once
// LV2BundleCache: what the trial found of each installed bundle, remembered between starts in one
// text file, so that a look with nothing changed tries nothing.
//
// A bundle's verdict holds while its files stand as they stood when it was tried: its folder's tree
// (every path under it with its kind, size, time and inode) and the files outside it that its trial
// read (by the same account). The file is a header line, then per bundle a "V" record and its
// plug-ins ("P") and refused plug-ins ("R"), in the record syntax of LV2TrialRecords.hpp:
//   V <folder> <tree> <outside> <refused 0/1> <problem> <files>
//   P <URI> <name> <author> <classes> <audio inputs> <audio outputs> <required features>
//   R <URI> <name> <reason>
// A file without the header, too large or damaged in any record counts as no file: everything is
// tried again and the file is written anew.
//
// Any thread; no shared state. Reading and hashing touch the file system (a bundle's tree is
// walked), so never on the main thread.
#include "platform/lv2/LV2Trial.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tq {

inline constexpr const char* kLV2CacheHeader = "Tonquill LV2 bundles 2";

struct LV2RememberedBundle {
    std::uint64_t tree = 0;
    std::uint64_t outside = 0;
    LV2TrialVerdict verdict;
};

// The bundle's files as they stand: every path under its folder with its kind, size and time;
// 0 when it has too many to count (such a bundle is tried at every look).
std::uint64_t lv2BundleTreeHash(const std::string& folder);
// The files of `files` outside `folder`, as they stand.
std::uint64_t lv2OutsideHash(const std::string& folder, const std::vector<std::string>& files);
// Whether the remembered verdict still holds for the bundle whose tree is `tree` now.
bool lv2StillHolds(const LV2RememberedBundle& remembered, const std::string& folder, std::uint64_t tree);

// The remembered verdicts by folder; none when the file is missing, too large or damaged.
std::map<std::string, LV2RememberedBundle> readLV2BundleCache(const std::string& path);
// Written whole beside the file and moved over it; a cache that cannot be written is no loss.
void writeLV2BundleCache(const std::string& path,
                         const std::map<std::string, LV2RememberedBundle>& remembered);

} // namespace tq
