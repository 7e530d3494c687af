#include "main/analysis/SourceAudioFormat.hpp"

#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/WaveChunk.hpp"
#include "platform/audiofile/AudioFileReader.hpp"

#include "platform/audiofile/FFmpegCalls.hpp"
#include <pugixml.hpp>
#include <sndfile.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tq {
namespace {

struct Probe {
    int64_t bits = 0;
    bool floating = false;
    bool pcm = false;
    std::optional<double> bitrate;
};

bool isLinearPcm(AVCodecID id) {
    const char* name = ff().avcodec_get_name(id);
    if (std::strncmp(name, "pcm_", 4) != 0) return false;
    // Companded and packed special cases are codecs of their own, not linear PCM.
    static const char* const notLinear[] = {"pcm_mulaw",  "pcm_alaw", "pcm_vidc", "pcm_dvd",
                                            "pcm_bluray", "pcm_lxf",  "pcm_sga"};
    for (const char* other : notLinear)
        if (std::strcmp(name, other) == 0) return false;
    return ff().av_get_exact_bits_per_sample(id) > 0;
}

// The stream's format as FFmpeg sees it; nothing when FFmpeg cannot open the file.
std::optional<Probe> probeFfmpeg(const std::filesystem::path& file) {
    if (!ffmpeg::calls()) return std::nullopt;
    // As the reader does: plain files only, never a protocol named in the path.
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + std::filesystem::absolute(file).string();
    AVFormatContext* format = nullptr;
    const int opened = ff().avformat_open_input(&format, url.c_str(), nullptr, &options);
    ff().av_dict_free(&options);
    if (opened < 0) return std::nullopt;
    std::optional<Probe> result;
    if (ff().avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = ff().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVCodecParameters* codec = format->streams[index]->codecpar;
            Probe probe;
            if (isLinearPcm(codec->codec_id)) {
                probe.pcm = true;
                probe.bits = ff().av_get_exact_bits_per_sample(codec->codec_id);
                const char* name = ff().avcodec_get_name(codec->codec_id);
                probe.floating = std::strncmp(name, "pcm_f", 5) == 0;
            } else {
                // Lossless codecs declare the depth of their source; lossy ones declare none.
                probe.bits = codec->bits_per_raw_sample;
                const AVCodecDescriptor* descriptor = ff().avcodec_descriptor_get(codec->codec_id);
                if (descriptor && !(descriptor->props & AV_CODEC_PROP_LOSSLESS)) probe.bits = 0;
                if (codec->bit_rate > 0)
                    probe.bitrate = double(codec->bit_rate);
                else if (format->bit_rate > 0)
                    probe.bitrate = double(format->bit_rate);
            }
            result = probe;
        }
    }
    ff().avformat_close_input(&format);
    return result;
}

// libsndfile's view: linear PCM in its containers, and files FFmpeg does not open.
Probe probeSndfile(const std::filesystem::path& file) {
    Probe probe;
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!handle) return probe;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    int bits = 0;
    bool floating = false;
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        bits = 8;
        break;
    case SF_FORMAT_PCM_16:
        bits = 16;
        break;
    case SF_FORMAT_PCM_24:
        bits = 24;
        break;
    case SF_FORMAT_PCM_32:
        bits = 32;
        break;
    case SF_FORMAT_FLOAT:
        bits = 32;
        floating = true;
        break;
    case SF_FORMAT_DOUBLE:
        bits = 64;
        floating = true;
        break;
    default:
        break;
    }
    // FLAC and the like name their source depth with a PCM subtype, but are not linear PCM.
    const bool compressedContainer =
        major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
    probe.pcm = bits > 0 && !compressedContainer;
    probe.bits = bits;
    probe.floating = floating;
    sf_close(handle);
    return probe;
}

// The XPath string value of an element: all its text, in document order.
std::string stringValue(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            text += stringValue(child);
    }
    return text;
}

// A decimal integer: an optional sign and digits, nothing else.
std::optional<int64_t> decimal(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Four significant digits as "%.4g" would give them, but never through LC_NUMERIC (which
// QCoreApplication sets from the user's environment).
std::string significant(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4).ptr;
    return std::string(buffer, end);
}

} // namespace

SourceAudioFormat SourceAudioFormat::read(const std::filesystem::path& file) {
    const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(file);
    SourceAudioFormat format;
    format.rate = reader->rate();
    format.channels = reader->channels();
    // Linear PCM in the containers libsndfile reads (WAV, AIFF, CAF and the like) is described by
    // libsndfile, as FFmpeg would describe it; only the rest loads FFmpeg (a hundred libraries,
    // which opening a WAV would otherwise wait for).
    Probe probe = probeSndfile(file);
    if (!probe.pcm)
        if (std::optional<Probe> probed = probeFfmpeg(file)) probe = *probed;
    format.bits = probe.bits;
    format.floating = probe.floating;
    format.pcm = probe.pcm;
    if (probe.pcm && probe.bits != 0)
        format.bitrate = double(format.channels) * format.rate * double(probe.bits);
    else if (probe.bitrate && *probe.bitrate != 0)
        format.bitrate = probe.bitrate;

    if (const std::optional<std::vector<uint8_t>> chunk = smallWaveChunk(file, "iXML"))
        format.channelNames = trackNames(std::string(chunk->begin(), chunk->end()), format.channels);
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    format.container = upper(extension);
    return format;
}

std::optional<std::vector<std::string>> SourceAudioFormat::trackNames(const std::string& ixml,
                                                                      int64_t channels) {
    pugi::xml_document document;
    if (!document.load_buffer(ixml.data(), ixml.size())) return std::nullopt;
    pugi::xpath_node_set tracks;
    try {
        tracks = document.select_nodes("/BWFXML/TRACK_LIST/TRACK");
    } catch (const pugi::xpath_exception&) {
        return std::nullopt;
    }
    std::vector<std::string> names(size_t(std::max<int64_t>(channels, 0)));
    for (const pugi::xpath_node& found : tracks) {
        const pugi::xml_node track = found.node();
        if (track.type() != pugi::node_element) continue;
        const std::optional<int64_t> number = decimal(stringValue(track.child("INTERLEAVE_INDEX")));
        if (!number) continue;
        const int64_t index = *number - 1;
        if (index < 0 || index >= channels) continue;
        names[size_t(index)] = stringValue(track.child("NAME"));
    }
    return names;
}

std::string SourceAudioFormat::depth() const {
    if (pcm && bits > 0) return std::to_string(bits) + "-bit" + (floating ? " float" : " PCM");
    return "N/A (compressed)";
}

std::string SourceAudioFormat::summary() const {
    const bool knownRate = std::isfinite(rate) && rate > 0;
    std::string text = (knownRate ? significant(rate / 1000) + " kHz" : std::string("Sample rate unknown")) +
                       " \u00B7 " + depth() + " \u00B7 ";
    text += bitrate ? fixedText(*bitrate / 1000, 1) + " kb/s" : std::string("Bitrate unknown");
    return text;
}

nlohmann::ordered_json SourceAudioFormat::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["rate"] = rate;
    object["channels"] = channels;
    object["bits"] = bits;
    object["floating"] = floating;
    object["pcm"] = pcm;
    if (bitrate) object["bitrate"] = *bitrate;
    object["container"] = container;
    if (channelNames) object["channelNames"] = *channelNames;
    return object;
}

SourceAudioFormat SourceAudioFormat::fromJson(const nlohmann::ordered_json& object) {
    if (!object.is_object()) throw pluginError("The source format is not a keyed record.");
    auto field = [&](const char* key) -> const nlohmann::ordered_json& {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null())
            throw pluginError(std::string("The source format lacks the value \"") + key + "\".");
        return *found;
    };
    auto wrongKind = [](const char* key) {
        return pluginError(std::string("The source format's value \"") + key + "\" has the wrong kind.");
    };
    auto integer = [&](const char* key) {
        const auto& value = field(key);
        // At full width: a number beyond 64 bits has the wrong kind rather than wrapping.
        if (value.is_number_unsigned()) {
            if (value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) throw wrongKind(key);
            return int64_t(value.get<uint64_t>());
        }
        if (value.is_number_integer()) return value.get<int64_t>();
        if (value.is_number_float()) {
            const double number = value.get<double>();
            if (number == std::trunc(number) && number >= -9.2233720368547758e18 &&
                number < 9.2233720368547758e18)
                return int64_t(number);
        }
        throw wrongKind(key);
    };
    auto boolean = [&](const char* key) {
        const auto& value = field(key);
        if (!value.is_boolean()) throw wrongKind(key);
        return value.get<bool>();
    };
    SourceAudioFormat format;
    const auto& rate = field("rate");
    if (!rate.is_number()) throw wrongKind("rate");
    format.rate = rate.get<double>();
    if (!std::isfinite(format.rate)) format.rate = 0;
    format.channels = integer("channels");
    format.bits = integer("bits");
    format.floating = boolean("floating");
    format.pcm = boolean("pcm");
    const auto& container = field("container");
    if (!container.is_string()) throw wrongKind("container");
    format.container = container.get<std::string>();
    if (const auto found = object.find("bitrate"); found != object.end() && !found->is_null()) {
        if (!found->is_number()) throw wrongKind("bitrate");
        if (std::isfinite(found->get<double>())) format.bitrate = found->get<double>();
    }
    if (const auto found = object.find("channelNames"); found != object.end() && !found->is_null()) {
        if (!found->is_array()) throw wrongKind("channelNames");
        std::vector<std::string> names;
        for (const auto& name : *found) {
            if (!name.is_string()) throw wrongKind("channelNames");
            names.push_back(name.get<std::string>());
        }
        format.channelNames = std::move(names);
    }
    return format;
}

} // namespace tq
