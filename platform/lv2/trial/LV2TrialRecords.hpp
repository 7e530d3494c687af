#pragma once
// The lines the LV2 trial helper (TonquillLV2Trial) writes and the program reads back, also the
// lines of the program's cache of verdicts: one record a line, its fields separated by tabs; a
// field escapes backslash, tab, line feed and carriage return with a backslash ("\\", "\t", "\n",
// "\r"), and a field that holds a list joins its items with kItemSeparator (escaped too).
//
// The helper, started as
//   TonquillLV2Trial <parent's process id> [--skip <URI>]... <bundle folder>...
// (the skipped plug-ins, of the first bundle, are those an earlier helper already answered for),
// writes for every bundle in the order given:
//   S <index> <URI> <name>
//     before it starts a plug-in (instantiation, the run, freeing);
//   M <index>
//     when a memory request failed (the helper's address-space limit) since the last S;
//   X <index> <URI> <name> <reason>
//     for a plug-in that failed its trial without ending the helper;
//   P <index> <URI> <name> <author> <classes> <audio inputs> <audio outputs> <required features>
//     for every plug-in that passed (or that is no effect and so is not started), then
//   B <index> <problem> <files>
//     when the bundle is through: the problem is empty when its description loaded; the files are
//     those its look followed and the reader opened.
// The index counts the bundles of the helper's own arguments from 0.
#include <string>
#include <string_view>
#include <vector>

namespace tq::lv2trial {

// The most audio ports a plug-in the program offers may have on a side; one with more is left out
// (its bundle is still read), so that the remembered verdicts never hold what their reader refuses.
inline constexpr int kMaxAudioPorts = 4096;

// How a plug-in is started in its trial: at the rate a unit is first made at, with the units'
// largest block as its bound, run in blocks of the live rack's size.
inline constexpr double kTrialRate = 44100;
inline constexpr int kTrialMaxBlock = 4096;
inline constexpr int kTrialBlock = 1024;
// The helper's address space.
inline constexpr int kTrialMemoryGB = 4;

// The host features every LV2 unit of this program is given (and so every trial).
inline const std::vector<std::string>& hostFeatureURIs() {
    static const std::vector<std::string> features = {
        "http://lv2plug.in/ns/ext/urid#map",
        "http://lv2plug.in/ns/ext/urid#unmap",
        "http://lv2plug.in/ns/ext/options#options",
        "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength",
        "http://lv2plug.in/ns/ext/state#loadDefaultState",
        "http://lv2plug.in/ns/lv2core#hardRTCapable",
        "http://lv2plug.in/ns/lv2core#inPlaceBroken",
        "http://lv2plug.in/ns/lv2core#isLive",
    };
    return features;
}

inline constexpr char kItemSeparator = '\x1f';

inline std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case kItemSeparator: out += "\\s"; break;
        default: out += c;
        }
    }
    return out;
}

inline std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 's': out += kItemSeparator; break;
        default: out += text[i];
        }
    }
    return out;
}

inline std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += kItemSeparator;
        out += items[i];
    }
    return out;
}

inline std::vector<std::string> items(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kItemSeparator, start);
        out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// One line, with its line feed.
inline std::string record(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        out += escaped(fields[i]);
    }
    return out + '\n';
}

// The fields of one line (without its line feed), unescaped.
inline std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find('\t', start);
        out.push_back(unescaped(line.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

} // namespace tq::lv2trial
