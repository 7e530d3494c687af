#pragma once
// Damaged LV2 bundles, made in a folder before the process's LV2 world loads: 40,000 nested blank
// nodes in a manifest (deep.lv2), a FIFO as a plug-in's data file (fifo.lv2), the same two behind
// the ways Turtle hides them from a look that reads too little of it (a data file named by a
// prefixed name: prefixed-fifo.lv2, prefixed-deep.lv2; nesting after serd's long-string quirk
// """a"\""": quirk-deep.lv2), a sound description of an effect whose binary is missing
// (broken.lv2: its trial cannot start it), and two of the tests' hostile plug-ins: one that crashes
// when started (crash-instantiate.lv2) and one that starts in the trial but not in the program
// (refuse-outside-trial.lv2: it is listed, but cannot load).
#include "tests/platform/lv2/HostileBundles.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tq::damagedlv2 {

inline const std::string kBrokenName = "Brindlewick Test Broken Binary";
inline const std::string kBrokenURI = "urn:brindlewick:test:broken-binary";
inline const std::string kFailingName = "Hostile refuse-outside-trial";
inline const std::string kFailingURI = "urn:brindlewick:test:hostile:refuse-outside-trial";

inline std::string nested(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "[ rdfs:label ";
    text += "\"x\"";
    for (int i = 0; i < levels; ++i)
        text += " ]";
    return text;
}

// The crafted bundles and the reason each is listed with.
inline const std::vector<std::pair<std::string, std::string>> kCrafted = {
    {"deep.lv2", "manifest.ttl nests blank nodes or collections more than 100 levels deep."},
    {"fifo.lv2", "data.ttl is not a regular file."},
    {"prefixed-fifo.lv2", "data.ttl is not a regular file."},
    {"prefixed-deep.lv2", "data.ttl nests blank nodes or collections more than 100 levels deep."},
    {"quirk-deep.lv2", "manifest.ttl nests blank nodes or collections more than 100 levels deep."},
};

inline void make(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const std::string prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix doap: <http://usefulinc.com/ns/doap#> .\n";
    fs::create_directories(folder / "deep.lv2");
    {
        std::ofstream deep(folder / "deep.lv2" / "manifest.ttl");
        deep << prefixes << "<urn:brindlewick:test:deep> a lv2:Plugin ; rdfs:label ";
        for (int i = 0; i < 40000; ++i)
            deep << "[ rdfs:label ";
        deep << "\"x\"";
        for (int i = 0; i < 40000; ++i)
            deep << " ]";
        deep << " .\n";
    }
    fs::create_directories(folder / "fifo.lv2");
    std::ofstream(folder / "fifo.lv2" / "manifest.ttl")
        << prefixes
        << "<urn:brindlewick:test:fifo> a lv2:Plugin ; lv2:binary <fifo.so> ; rdfs:seeAlso <data.ttl> .\n";
    mkfifo((folder / "fifo.lv2" / "data.ttl").c_str(), 0600);
    const std::string namedByPrefix =
        "@prefix here: <./> .\n<urn:brindlewick:test:prefixed> a lv2:Plugin ; rdfs:seeAlso here:data.ttl .\n";
    fs::create_directories(folder / "prefixed-fifo.lv2");
    std::ofstream(folder / "prefixed-fifo.lv2" / "manifest.ttl") << prefixes << namedByPrefix;
    mkfifo((folder / "prefixed-fifo.lv2" / "data.ttl").c_str(), 0600);
    fs::create_directories(folder / "prefixed-deep.lv2");
    std::ofstream(folder / "prefixed-deep.lv2" / "manifest.ttl") << prefixes << namedByPrefix;
    std::ofstream(folder / "prefixed-deep.lv2" / "data.ttl")
        << prefixes << "<urn:brindlewick:test:prefixed> rdfs:label " << nested(400000) << " .\n";
    fs::create_directories(folder / "quirk-deep.lv2");
    std::ofstream(folder / "quirk-deep.lv2" / "manifest.ttl")
        << prefixes << "<urn:brindlewick:test:quirk> a lv2:Plugin ; rdfs:comment \"\"\"a\"\\\"\"\" ;\n"
        << "  rdfs:label " << nested(400000) << " .\n";
    fs::create_directories(folder / "broken.lv2");
    std::ofstream(folder / "broken.lv2" / "manifest.ttl")
        << prefixes << "<" << kBrokenURI << "> a lv2:Plugin, lv2:EQPlugin ; lv2:binary <missing.so> ;\n"
        << "  doap:name \"" << kBrokenName << "\" ;\n"
        << "  lv2:port [ a lv2:InputPort, lv2:AudioPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" "
           "] ,\n"
        << "           [ a lv2:OutputPort, lv2:AudioPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name "
           "\"Out\" ] .\n";
    for (const char* kind : {"crash-instantiate", "refuse-outside-trial"})
        fs::copy(tq::testing::hostileBundle(kind), folder / (std::string(kind) + ".lv2"), fs::copy_options::recursive);
}

} // namespace tq::damagedlv2
