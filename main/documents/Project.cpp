#include "main/documents/Project.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/PlistContainer.hpp"
#include "main/directfx/DirectModules.hpp"
#include "main/documents/BinaryPlist.hpp"
#include "main/sections/SectionCoding.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "platform/audiofile/AudioFileLength.hpp"

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace tq {

namespace {

// An owned libplist tree.
struct Node {
    explicit Node(plist_t node) : owner(node, &plist_free), node(node) {}
    std::unique_ptr<void, void (*)(plist_t)> owner;
    plist_t node;
};

plist_t plistFromJson(const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : value.items())
            plist_dict_set_item(dict, key.c_str(), plistFromJson(item));
        return dict;
    }
    if (value.is_array()) {
        plist_t array = plist_new_array();
        for (const auto& item : value)
            plist_array_append_item(array, plistFromJson(item));
        return array;
    }
    if (value.is_boolean()) return plist_new_bool(value.get<bool>());
    if (value.is_number_integer()) return plist_new_uint(std::uint64_t(value.get<std::int64_t>()));
    if (value.is_number()) return plist_new_real(value.get<double>());
    return plist_new_string(value.is_string() ? value.get<std::string>().c_str() : "");
}

nlohmann::ordered_json jsonFromPlist(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!key) break;
            object[key] = jsonFromPlist(item);
            free(key);
        }
        free(iterator);
        return object;
    }
    case PLIST_ARRAY: {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
            array.push_back(jsonFromPlist(plist_array_get_item(node, i)));
        return array;
    }
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return std::int64_t(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        std::string value = text ? text : "";
        free(text);
        return value;
    }
    default:
        return nullptr; // no kind a source format holds: its decoder names the field
    }
}

// Where a tree of settings holds a number that is not finite (a NaN or an infinity), as the path
// the decoders name a wrong value by ("rack[0].values.mix"); none when every number is finite.
// The rate and the direct modules are left to their own checks, which have their own words.
std::optional<std::string> nonFiniteNumber(plist_t node, const std::string& path) {
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        if (!std::isfinite(value)) return path;
        return std::nullopt;
    }
    case PLIST_DICT: {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const std::unique_ptr<void, void (*)(void*)> owned(iterator, free);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!key) break;
            const std::string name(key);
            free(key);
            if (path.empty() && (name == "rate" || name == "directEffects")) continue;
            if (auto found = nonFiniteNumber(item, path.empty() ? name : path + "." + name)) return found;
        }
        return std::nullopt;
    }
    case PLIST_ARRAY:
        for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
            if (auto found =
                    nonFiniteNumber(plist_array_get_item(node, i), path + "[" + std::to_string(i) + "]"))
                return found;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Which number of a source format no file has: a rate beyond any file's (0 stands for a rate that
// could not be read), a negative channel count or bit depth, a negative bit rate.
std::optional<std::string> sourceFormatProblem(const SourceAudioFormat& format) {
    if (!(format.rate >= 0 && format.rate <= kMaxAudioFileRate)) return "sourceFormat.rate";
    if (format.channels < 0 || format.channels > 65535) return "sourceFormat.channels";
    if (format.bits < 0 || format.bits > 64) return "sourceFormat.bits";
    if (format.bitrate && !(*format.bitrate >= 0 && std::isfinite(*format.bitrate)))
        return "sourceFormat.bitrate";
    return std::nullopt;
}

std::string notANumberProblem(const std::string& path) {
    return "The setting \u201c" + path + "\u201d does not hold a usable number.";
}

// The dictionary of every key but the sample arrays, in the file's key order.
plist_t settingsOf(const Project& project, BinaryPlistWriter::Splices& splices) {
    plist_t settings = plist_new_dict();
    PlistContainer c(settings, true);
    plist_dict_set_item(settings, "name", plist_new_string(project.name.toStdString().c_str()));
    plist_dict_set_item(settings, "rate", plist_new_real(project.rate));
    if (project.rack) encodeRackEffects(c, "rack", *project.rack);
    if (project.fadeShape) encodeFadeShape(c, "fadeShape", *project.fadeShape);
    if (project.fadeDuration)
        plist_dict_set_item(settings, "fadeDuration", plist_new_real(*project.fadeDuration));
    if (project.envelope) encodeEnvelopePoints(c, "envelope", *project.envelope);
    if (project.rackTail) c.setBool("rackTail", *project.rackTail);
    if (project.sourceFormat)
        plist_dict_set_item(settings, "sourceFormat", plistFromJson(project.sourceFormat->toJson()));
    if (project.spatialFormat) c.setString("spatialFormat", rawValue(*project.spatialFormat));
    if (project.markers) {
        auto items = c.setContainerArray("markers", project.markers->size());
        for (std::size_t i = 0; i < items.size(); ++i)
            (*project.markers)[i].encode(*items[i]);
    }
    if (project.sections)
        plist_dict_set_item(settings, "sections",
                            static_cast<plist_t>(encodeSectionTimeline(*project.sections, splices)));
    if (project.music) project.music->encode(*c.setContainer("music"));
    if (project.rackBypassed) c.setBool("rackBypassed", *project.rackBypassed);
    if (project.rackName) c.setString("rackName", project.rackName->toStdString());
    if (project.bench && !project.bench->empty()) encodeBenchSnapshots(c, "bench", *project.bench);
    if (project.directEffects) encodeRackEffects(c, "directEffects", *project.directEffects);
    return settings;
}

// The laid-out file of a project that passed its checks.
struct Encoding {
    explicit Encoding(const Project& project) : settings(settingsOf(project, splices)) {
        std::vector<std::pair<std::string, BinaryPlistWriter::Value>> entries;
        auto add = [&](const char* key) {
            if (plist_t item = plist_dict_get_item(settings.node, key)) entries.emplace_back(key, item);
        };
        add("name");
        add("rate");
        entries.emplace_back("original", &project.original);
        entries.emplace_back("edited", &project.edited);
        for (const char* key :
             {"rack", "fadeShape", "fadeDuration", "envelope", "rackTail", "sourceFormat", "spatialFormat",
              "markers", "sections", "music", "rackBypassed", "rackName", "bench", "directEffects"})
            add(key);
        writer = std::make_unique<BinaryPlistWriter>(std::move(entries), splices);
    }
    BinaryPlistWriter::Splices splices;
    Node settings;
    std::unique_ptr<BinaryPlistWriter> writer;
};

void checkEncodedSize(std::uint64_t size) {
    if (size > projectSizeLimit)
        throw pluginError("The project would be larger than the 512 MB project limit.");
}

// A long document's exact size is known only once its references are written (see
// BinaryPlistWriter::write): what is known of it is checked here, the rest as it is written.
Encoding checkedEncoding(const Project& project) {
    if (auto problem = project.problem()) throw pluginError(*problem);
    Encoding encoding(project);
    // A file the reader would refuse is never written: a setting that is no number (a plug-in's
    // parameter reading NaN) is named now rather than when the session is opened.
    if (auto path = nonFiniteNumber(encoding.settings.node, "")) throw pluginError(notANumberProblem(*path));
    checkEncodedSize(encoding.writer->leastSize());
    return encoding;
}

// Whether every sample is finite: none has an exponent of all ones, which the addition carries
// into the top bit. Eight lanes side by side of and, add and or, which the compiler makes vector
// operations, where a per-sample test of the float stays one sample at a time.
bool allFinite(const Samples& samples) {
    constexpr std::size_t lanes = 8;
    constexpr std::uint32_t exponent = 0x7F800000u, carry = 0x00800000u;
    std::uint32_t seen[lanes] = {};
    const std::size_t whole = samples.size() - samples.size() % lanes;
    for (std::size_t i = 0; i < whole; i += lanes)
        for (std::size_t k = 0; k < lanes; ++k)
            seen[k] |= (std::bit_cast<std::uint32_t>(samples[i + k]) & exponent) + carry;
    for (std::size_t i = whole; i < samples.size(); ++i)
        seen[0] |= (std::bit_cast<std::uint32_t>(samples[i]) & exponent) + carry;
    std::uint32_t all = 0;
    for (std::uint32_t lane : seen)
        all |= lane;
    return (all & 0x80000000u) == 0;
}

// The channels' shape and samples; a buffer among `checked` (the edited audio of an unchanged
// document is its original's) has had its samples looked at already.
std::optional<std::string> audioProblem(const std::vector<Channel>& channels,
                                        const std::vector<Channel>& checked = {}) {
    if (channels.empty() || channels.size() > 16) return "The audio must have 1 to 16 channels.";
    const std::size_t length = channels.front() ? channels.front()->size() : 0;
    if (length == 0) return "The audio holds no samples.";
    for (const Channel& channel : channels) {
        if (!channel || channel->size() != length) return "The audio channels differ in length.";
        if (std::find(checked.begin(), checked.end(), channel) == checked.end() && !allFinite(*channel))
            return "The audio holds a sample that is not a finite number.";
    }
    return std::nullopt;
}

// Whether a rendered arrangement is the stored audio, rate and samples exactly.
bool sameAudio(const AudioClip& rendered, const std::vector<Channel>& stored, double rate) {
    if (rendered.rate != rate || rendered.channels.size() != stored.size()) return false;
    for (std::size_t k = 0; k < stored.size(); ++k)
        if (*rendered.channels[k] != *stored[k]) return false;
    return true;
}

// Steps 4 and 5 of accepting a file: the audio and the grid. The buffers in `finite` are known to
// hold finite samples only (the reader saw them while decoding).
std::optional<std::string> contentProblem(const Project& project, const std::vector<Channel>& finite = {}) {
    if (!(project.rate >= 8000 && project.rate <= 384000))
        return "The sample rate must be between 8000 and 384000 Hz.";
    if (auto problem = audioProblem(project.original, finite)) return problem;
    std::vector<Channel> checked = finite;
    checked.insert(checked.end(), project.original.begin(), project.original.end());
    if (auto problem = audioProblem(project.edited, checked)) return problem;
    if (project.music && !project.music->valid()) return "The musical grid is not valid.";
    return std::nullopt;
}

[[noreturn]] void throwErrno(int error) {
    if (error == ENOENT || error == ENOTDIR) throw FileError(FileError::readNoSuchFile);
    if (error == EACCES || error == EPERM) throw FileError(FileError::readNoPermission);
    throw FileError(FileError::readUnknown, std::strerror(error));
}

void checkSize(std::uint64_t size) {
    if (size == 0) throw pluginError("The project file is empty.");
    if (size > projectSizeLimit)
        throw pluginError("The project file is larger than the 512 MB project limit.");
}

} // namespace

std::optional<std::string> Project::problem() const {
    if (auto problem = contentProblem(*this)) return problem;
    if (sourceFormat)
        if (auto path = sourceFormatProblem(*sourceFormat)) return notANumberProblem(*path);
    if (sections) {
        try {
            sections->validated();
        } catch (const std::exception&) {
            return "The section arrangement must contain audio and fit within the file-size limit.";
        }
    }
    if (directEffects) {
        try {
            validateDirectEffects(*directEffects);
        } catch (const PluginError& error) {
            return std::string(error.what());
        }
    }
    // A file the reader would refuse is never written: the snapshots pass the reader's rules.
    if (bench) {
        try {
            checkBenchSnapshots(*bench);
        } catch (const PluginError& error) {
            return std::string(error.what());
        }
    }
    return std::nullopt;
}

std::uint64_t Project::encodedSize() const {
    return Encoding(*this).writer->size();
}

std::vector<std::uint8_t> Project::encoded() const {
    std::vector<std::uint8_t> bytes = checkedEncoding(*this).writer->bytes();
    checkEncodedSize(bytes.size());
    return bytes;
}

void Project::write(const std::filesystem::path& file, const Progress& progress) const {
    const Encoding encoding = checkedEncoding(*this);
    double total = double(std::max<std::uint64_t>(encoding.writer->leastSize(), 1));
    std::uint64_t done = 0;
    const std::string target = file.string();
    const std::string temporary = siblingTemporaryPath(target);
    try {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) throw pluginError("Could not write " + target + ": " + std::strerror(errno));
        int failure = 0;
        // A progress that stops the write throws out of the writer: the file is closed all the same.
        try {
            encoding.writer->write(
                [&](const std::uint8_t* data, std::size_t size) {
                    if (failure == 0) {
                        failure = files::writeAll(fd, data, size);
                        if (failure == 0) done += size;
                    }
                    if (progress && failure == 0) progress(double(done) / total);
                },
                [&](std::uint64_t size) {
                    checkEncodedSize(size);
                    total = double(std::max<std::uint64_t>(size, 1));
                });
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0 && failure == 0) failure = errno;
        if (failure != 0) throw pluginError("Could not write " + target + ": " + std::strerror(failure));
        commitFile(temporary, target);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

Project Project::read(const std::filesystem::path& file, std::uint64_t audioBudget,
                      const Progress& progress) {
    // The size comes from the file system before anything is opened: a FIFO or a device is
    // refused here instead of blocking a read.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) throwErrno(errno);
    if (!S_ISREG(info.st_mode)) throw FileError(FileError::readUnknown, "not a regular file");
    checkSize(std::uint64_t(info.st_size));
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throwErrno(errno);
    // The sample arrays are decoded straight from the file into the channels, by positioned reads
    // of a few blocks: the file itself is never held.
    try {
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) throwErrno(errno);
        if (!S_ISREG(opened.st_mode)) throw FileError(FileError::readUnknown, "not a regular file");
        checkSize(std::uint64_t(opened.st_size));
        Project project = decode(BinaryPlistReader(fd, std::uint64_t(opened.st_size)), audioBudget, progress);
        ::close(fd);
        return project;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

Project Project::decode(std::span<const std::uint8_t> bytes, std::uint64_t audioBudget) {
    return decode(BinaryPlistReader(bytes), audioBudget);
}

Project Project::decode(const BinaryPlistReader& reader, std::uint64_t audioBudget,
                        const Progress& progress) {
    Node settings(plist_new_dict());
    std::optional<std::uint64_t> original, edited, sections;
    static const std::vector<std::string> known = {"name",          "rate",     "rack",     "fadeShape",
                                                   "fadeDuration",  "envelope", "rackTail", "sourceFormat",
                                                   "spatialFormat", "markers",  "sections", "music",
                                                   "rackBypassed",  "rackName", "bench",    "directEffects"};
    for (const auto& [key, object] : reader.dictionary(reader.root())) {
        if (key == "original")
            original = object;
        else if (key == "edited")
            edited = object;
        else if (key == "sections")
            sections = object; // streamed below, never one node per sample
        else if (std::find(known.begin(), known.end(), key) != known.end())
            plist_dict_set_item(settings.node, key.c_str(), static_cast<plist_t>(reader.node(object)));
    }
    const PlistContainer c(settings.node, false);
    if (auto path = nonFiniteNumber(settings.node, "")) KeyedContainer::throwWrongKindAt(*path);
    Project project;
    project.name = QString::fromStdString(c.getString("name"));
    project.rate = c.getNumber("rate");
    if (!original) c.throwMissing("original");
    if (!edited) c.throwMissing("edited");
    // Shared references let a small file stand for far more audio than its size: the whole of it is
    // counted before one sample buffer is made.
    if (audioBudget == 0) audioBudget = importMemoryBudget(memoryLimitBytes());
    const std::uint64_t originalBytes = reader.channelBytes(*original, "original");
    const std::uint64_t editedBytes = reader.channelBytes(*edited, "edited");
    if (originalBytes > audioBudget || editedBytes > audioBudget - originalBytes) throw corruptFileError();
    if (progress) {
        // Shared arrays are decoded once, so the count may end short of the whole.
        const double samples =
            double(std::max<std::uint64_t>((originalBytes + editedBytes) / sizeof(float), 1));
        reader.setProgress(
            [&progress, samples](std::uint64_t done) { progress(std::min(1.0, double(done) / samples)); });
    }
    project.original = reader.channels(*original, "original");
    project.edited = reader.channels(*edited, "edited");
    if (c.has("rack")) project.rack = decodeRackEffects(c, "rack");
    if (c.has("fadeShape")) project.fadeShape = decodeFadeShape(c, "fadeShape");
    if (c.has("fadeDuration")) project.fadeDuration = c.getNumber("fadeDuration");
    if (c.has("envelope")) project.envelope = decodeEnvelopePoints(c, "envelope");
    if (c.has("rackTail")) project.rackTail = c.getBool("rackTail");
    if (c.has("sourceFormat")) {
        plist_t node = plist_dict_get_item(settings.node, "sourceFormat");
        if (plist_get_node_type(node) != PLIST_DICT) c.throwWrongKind("sourceFormat");
        project.sourceFormat = SourceAudioFormat::fromJson(jsonFromPlist(node));
        if (auto path = sourceFormatProblem(*project.sourceFormat)) KeyedContainer::throwWrongKindAt(*path);
    }
    if (c.has("spatialFormat")) {
        project.spatialFormat = spatialFormatFromRawValue(c.getString("spatialFormat"));
        if (!project.spatialFormat) c.throwWrongKind("spatialFormat");
    }
    if (c.has("markers")) {
        std::vector<Cue> markers;
        for (const auto& item : c.getContainerArray("markers"))
            markers.push_back(Cue::decode(*item));
        project.markers = std::move(markers);
    }
    if (c.has("music")) project.music = MusicalGrid::decode(*c.getContainer("music"));
    if (c.has("rackBypassed")) project.rackBypassed = c.getBool("rackBypassed");
    if (c.has("rackName")) project.rackName = QString::fromStdString(c.getString("rackName"));
    if (c.has("bench")) project.bench = decodeBenchSnapshots(c, "bench");
    // The direct modules' own check refuses a non-finite value rather than reading it as a default.
    if (c.has("directEffects")) project.directEffects = decodeRackEffects(c, "directEffects", true);

    if (contentProblem(project, reader.finiteChannels())) throw corruptFileError();
    if (sections) {
        // An arrangement that does not reproduce the stored edited audio exactly is dropped rather
        // than refusing the whole project: the edited audio is what the user saved.
        try {
            SectionTimeline timeline = decodeSectionTimeline(reader, *sections, "sections");
            const AudioClip rendered = timeline.render();
            if (!sameAudio(rendered, project.edited, project.rate)) throw corruptFileError();
            project.sections = std::move(timeline);
        } catch (const std::exception&) {
            project.sectionsDropped = true;
        }
    }
    if (project.directEffects) validateDirectEffects(*project.directEffects);
    if (project.bench) checkBenchSnapshots(*project.bench);
    return project;
}

std::vector<Cue> Project::markersInside() const {
    std::vector<Cue> inside;
    if (!markers) return inside;
    const double end = edited.empty() || !edited.front() ? 0 : double(edited.front()->size()) / rate;
    for (const Cue& cue : *markers)
        if (std::isfinite(cue.time) && cue.time >= 0 && cue.time <= end) inside.push_back(cue);
    return inside;
}

double Project::fadeSeconds() const {
    const double seconds = fadeDuration.value_or(1.0);
    if (std::isnan(seconds)) return 0.01;
    return std::clamp(seconds, 0.01, 30.0);
}

std::optional<std::vector<EnvelopePoint>> Project::usableEnvelope() const {
    if (!envelope || envelope->size() < 2 || envelope->size() > 32) return std::nullopt;
    for (const EnvelopePoint& point : *envelope)
        if (!(std::isfinite(point.time) && point.time >= 0 && point.time <= 1 && std::isfinite(point.gain) &&
              point.gain >= 0 && point.gain <= 2))
            return std::nullopt;
    std::vector<EnvelopePoint> sorted = *envelope;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EnvelopePoint& a, const EnvelopePoint& b) { return a.time < b.time; });
    return sorted;
}

} // namespace tq
