// TonquillLV2Trial: loads LV2 bundles, one after another, and starts their plug-ins the way the
// program would, so that a description or a plug-in that crashes, hangs or eats memory does so here
// and not in the program. Usage and the records it writes: LV2TrialRecords.hpp.
//
// Each bundle is first looked at (lv2LookAtBundle); one that passes is loaded into the helper's
// world with every plug-in's data. Then each effect (audio in and out, every required feature
// offered) is instantiated at kTrialRate with the program's host features, its ports connected to
// buffers, activated, run over a second of silence and a second of noise in kTrialBlock blocks,
// deactivated and freed; one whose output is not finite is refused.
//
// What the process guards itself with:
// - its records go to the descriptor standard output had at the start; standard output itself is
//   /dev/null, so what a plug-in prints cannot pass for a record;
// - while lilv reads, every file the reader opens (fopen, fopen64: serd's and lilv's way in) must
//   be a regular file, checked on the very descriptor it reads, which is opened without blocking:
//   a FIFO, device or socket named by any spelling of Turtle is refused, not waited on;
// - its address space is limited to kTrialMemoryGB; a memory request that fails is told at once
//   ("M"), as the crash that often follows leaves no time to;
// - it ends with its parent (a parent-death signal, then a check that the parent is still the one
//   named), leaves no core and cannot be traced by others.
#include "encoders/common/FileWrites.hpp"
#include "platform/lv2/LV2BundleCheck.hpp"
#include "platform/lv2/trial/LV2TrialRecords.hpp"

#include <lilv/lilv.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using tq::lv2trial::record;

// Where the records go.
int gRecords = -1;
// The bundle under way, for the memory record.
int gBundle = 0;
// A failed memory request was told since the last plug-in started.
volatile bool gMemoryTold = false;
// Set while lilv reads a bundle: its opens are checked and gathered.
bool gGuarding = false;
std::vector<std::string>* gOpened = nullptr;
std::string* gRefusedFile = nullptr;

bool writeRecord(const std::string& text) {
    return tq::files::writeAll(gRecords, text.data(), text.size()) == 0;
}

// From inside an allocator: nothing here allocates.
void tellMemoryFailed() {
    if (gMemoryTold || gRecords < 0) return;
    gMemoryTold = true;
    char line[32] = "M\t";
    std::size_t at = 2;
    char digits[16];
    std::size_t count = 0;
    unsigned value = unsigned(gBundle);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value && count < sizeof digits);
    while (count)
        line[at++] = digits[--count];
    line[at++] = '\n';
    tq::files::writeAll(gRecords, line, at);
}

using OpenFile = FILE* (*)(const char*, const char*);

OpenFile realOpener(const char* name) {
    return reinterpret_cast<OpenFile>(::dlsym(RTLD_NEXT, name));
}

// The reader's open while guarding: only a regular file is opened, and it is opened without
// blocking and checked on its descriptor, so a file swapped for a FIFO in between is no way round.
FILE* guardedOpen(const char* which, const char* path, const char* mode) {
    static OpenFile plain = realOpener("fopen");
    static OpenFile large = realOpener("fopen64");
    OpenFile real = std::strcmp(which, "fopen") == 0 ? plain : large;
    if (!real) real = plain ? plain : large;
    const bool reading = mode && mode[0] == 'r' && !std::strchr(mode, '+');
    if (!gGuarding || !path || !reading) return real ? real(path, mode) : nullptr;
    struct stat info {};
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        if (gRefusedFile && gRefusedFile->empty()) *gRefusedFile = path;
        errno = EACCES;
        return nullptr;
    }
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (gRefusedFile && gRefusedFile->empty()) *gRefusedFile = path;
        errno = EACCES;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    if (gOpened) gOpened->emplace_back(path);
    return file;
}

} // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode) {
    return guardedOpen("fopen", path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    return guardedOpen("fopen64", path, mode);
}

// The allocators tell a failed request (the address-space limit) before the plug-in can crash on
// it. Under the sanitizers, which bring their own, they are left alone.
#if !defined(__SANITIZE_ADDRESS__)
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

static void* told(void* block, std::size_t size) {
    if (!block && size) tellMemoryFailed();
    return block;
}

void* malloc(std::size_t size) noexcept {
    return told(__libc_malloc(size), size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    return told(__libc_calloc(count, size), count != 0 && size != 0 ? 1 : 0);
}
void* realloc(void* block, std::size_t size) noexcept {
    return told(__libc_realloc(block, size), size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return told(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return told(__libc_memalign(alignment, size), size);
}
void* valloc(std::size_t size) noexcept {
    return told(__libc_valloc(size), size);
}
void* pvalloc(std::size_t size) noexcept {
    return told(__libc_pvalloc(size), size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = told(__libc_memalign(alignment, size), size);
    if (!block && size) return ENOMEM;
    *out = block;
    return 0;
}
#else
// Under the sanitizers the limit is theirs: a request past kTrialMemoryGB fails with a report,
// which is told as a failed memory request before the process ends. A crash stays a signal, as the
// trial reads it.
static_assert(tq::lv2trial::kTrialMemoryGB == 4, "the sanitizers' limit below is kTrialMemoryGB");
const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:max_allocation_size_"
           "mb=4096";
}
#endif
}

namespace {

std::string nodeText(LilvNode* node) {
    std::string text = node ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return text;
}

std::vector<std::string> uris(LilvNodes* nodes) {
    std::vector<std::string> out;
    LILV_FOREACH(nodes, i, nodes) {
        const LilvNode* node = lilv_nodes_get(nodes, i);
        if (lilv_node_is_uri(node)) out.emplace_back(lilv_node_as_uri(node));
    }
    lilv_nodes_free(nodes);
    return out;
}

struct Node {
    LilvNode* node;
    Node(LilvWorld* world, const char* uri) : node(lilv_new_uri(world, uri)) {}
    ~Node() { lilv_node_free(node); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    operator const LilvNode*() const { return node; }
};

// The URID map the plug-ins are given.
struct Map {
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris;
    LV2_URID_Map map{this, &Map::mapURI};
    LV2_URID_Unmap unmap{this, &Map::unmapURI};
    LV2_URID id(const char* uri) {
        auto [it, added] = ids.try_emplace(uri, LV2_URID(uris.size() + 1));
        if (added) uris.emplace_back(uri);
        return it->second;
    }
    static LV2_URID mapURI(LV2_URID_Map_Handle handle, const char* uri) {
        return uri ? static_cast<Map*>(handle)->id(uri) : 0;
    }
    static const char* unmapURI(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        auto* self = static_cast<Map*>(handle);
        return urid == 0 || urid > self->uris.size() ? nullptr : self->uris[urid - 1].c_str();
    }
};

bool isRegular(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string missingFeature(const std::vector<std::string>& required) {
    const auto& offered = tq::lv2trial::hostFeatureURIs();
    for (const std::string& uri : required)
        if (std::find(offered.begin(), offered.end(), uri) == offered.end()) return uri;
    return {};
}

// Starts the plug-in as the program would and runs it; why it failed, or nothing.
std::optional<std::string> tryPlugin(LilvWorld* world, const LilvPlugin* plugin, Map& map) {
    enum class Kind { audioIn, audioOut, control, cv, atomIn, atomOut, none };
    Node audio(world, LV2_CORE__AudioPort), control(world, LV2_CORE__ControlPort),
        cv(world, LV2_CORE__CVPort), atom(world, LV2_ATOM__AtomPort), input(world, LV2_CORE__InputPort),
        minimumSize(world, LV2_RESIZE_PORT__minimumSize), optional(world, LV2_CORE__connectionOptional);
    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(count), maximum(count), initial(count);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), initial.data());
    std::vector<Kind> kinds(count, Kind::none);
    std::vector<std::size_t> atomBytes(count, 8192);
    for (std::uint32_t index = 0; index < count; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        const bool in = lilv_port_is_a(plugin, port, input);
        if (lilv_port_is_a(plugin, port, audio)) {
            kinds[index] = in ? Kind::audioIn : Kind::audioOut;
        } else if (lilv_port_is_a(plugin, port, control)) {
            kinds[index] = Kind::control;
        } else if (lilv_port_is_a(plugin, port, cv)) {
            kinds[index] = Kind::cv;
        } else if (lilv_port_is_a(plugin, port, atom)) {
            kinds[index] = in ? Kind::atomIn : Kind::atomOut;
            if (LilvNodes* sizes = lilv_port_get_value(plugin, port, minimumSize)) {
                const LilvNode* size = lilv_nodes_get_first(sizes);
                if (size && lilv_node_is_int(size) && lilv_node_as_int(size) > 0)
                    atomBytes[index] = std::max(atomBytes[index], std::size_t(lilv_node_as_int(size)));
                lilv_nodes_free(sizes);
            }
            atomBytes[index] = (atomBytes[index] + 7) / 8 * 8;
        } else if (!lilv_port_has_property(plugin, port, optional)) {
            // A port of a kind the program does not connect: the program does not start it either.
            return "could not be started.";
        }
    }

    // The plug-in's library must be a file: dlopen would wait on a FIFO.
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    if (!library || !lilv_node_is_uri(library)) return "could not be started.";
    char* libraryPath = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr);
    const bool regular = libraryPath && isRegular(libraryPath);
    // Kept loaded, as the program keeps it.
    if (regular) ::dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    lilv_free(libraryPath);
    if (!regular) return "could not be started.";

    float rate = float(tq::lv2trial::kTrialRate);
    std::int32_t maxBlock = tq::lv2trial::kTrialMaxBlock, minBlock = 0;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map.id(LV2_PARAMETERS__sampleRate), sizeof(float), map.id(LV2_ATOM__Float),
         &rate},
        {LV2_OPTIONS_INSTANCE, 0, map.id(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
         map.id(LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map.id(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t),
         map.id(LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map.id(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t),
         map.id(LV2_ATOM__Int), &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapFeature{LV2_URID__map, &map.map}, unmapFeature{LV2_URID__unmap, &map.unmap},
        optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)},
        boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
    const LV2_URID sequenceType = map.id(LV2_ATOM__Sequence), chunkType = map.id(LV2_ATOM__Chunk);

    LilvInstance* instance = lilv_plugin_instantiate(plugin, tq::lv2trial::kTrialRate, features);
    if (!instance)
        return gMemoryTold ? "needs more than " + std::to_string(tq::lv2trial::kTrialMemoryGB) + " GB."
                           : std::string("could not be started.");
    std::vector<std::vector<float>> signals(count);
    std::vector<float> controls(count, 0.0f);
    std::vector<std::unique_ptr<std::uint64_t[]>> atoms(count);
    for (std::uint32_t p = 0; p < count; ++p) {
        void* buffer = nullptr;
        switch (kinds[p]) {
        case Kind::audioIn:
        case Kind::audioOut:
        case Kind::cv:
            signals[p].assign(std::size_t(tq::lv2trial::kTrialMaxBlock), 0.0f);
            buffer = signals[p].data();
            break;
        case Kind::control:
            controls[p] = std::isfinite(initial[p])   ? initial[p]
                          : std::isfinite(minimum[p]) ? minimum[p]
                                                      : 0.0f;
            buffer = &controls[p];
            break;
        case Kind::atomIn:
        case Kind::atomOut:
            atoms[p] = std::make_unique<std::uint64_t[]>(atomBytes[p] / 8);
            buffer = atoms[p].get();
            break;
        case Kind::none:
            break;
        }
        lilv_instance_connect_port(instance, p, buffer);
    }
    lilv_instance_activate(instance);
    std::optional<std::string> failure;
    // A second of silence, then a second of noise.
    const int blocks = int(std::ceil(tq::lv2trial::kTrialRate / tq::lv2trial::kTrialBlock));
    std::uint32_t noise = 0x9e3779b9u;
    for (int block = 0; block < 2 * blocks && !failure; ++block) {
        for (std::uint32_t p = 0; p < count; ++p) {
            if (kinds[p] == Kind::audioIn) {
                for (int i = 0; i < tq::lv2trial::kTrialBlock; ++i) {
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    signals[p][std::size_t(i)] = block < blocks ? 0.0f : float(noise) / 4294967296.0f - 0.5f;
                }
            } else if (kinds[p] == Kind::atomIn) {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atoms[p].get());
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                sequence->atom.type = sequenceType;
                sequence->body.unit = 0;
                sequence->body.pad = 0;
            } else if (kinds[p] == Kind::atomOut) {
                auto* out = reinterpret_cast<LV2_Atom*>(atoms[p].get());
                out->size = std::uint32_t(atomBytes[p] - sizeof(LV2_Atom));
                out->type = chunkType;
            }
        }
        lilv_instance_run(instance, std::uint32_t(tq::lv2trial::kTrialBlock));
        for (std::uint32_t p = 0; p < count && !failure; ++p)
            if (kinds[p] == Kind::audioOut)
                for (int i = 0; i < tq::lv2trial::kTrialBlock; ++i)
                    if (!std::isfinite(signals[p][std::size_t(i)])) {
                        failure = "returned invalid audio.";
                        break;
                    }
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    return failure;
}

struct Vocabulary {
    Node audio, input, output, type;
    explicit Vocabulary(LilvWorld* world)
        : audio{world, LV2_CORE__AudioPort}, input{world, LV2_CORE__InputPort},
          output{world, LV2_CORE__OutputPort}, type{world,
                                                    "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"} {}
};

// Describes and tries the plug-ins the bundle at `bundleURI` declares, but those in `skipped`;
// false when the records could not be written.
bool tryBundle(LilvWorld* world, const LilvNode* bundleURI, std::size_t index,
               const std::set<std::string>& skipped, Map& map) {
    const Vocabulary words(world);
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    const std::string at = std::to_string(index);
    LILV_FOREACH(plugins, p, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, p);
        if (!lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), bundleURI)) continue;
        const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        if (skipped.count(uri)) continue;
        // The name reads every data file of the plug-in.
        gGuarding = true;
        const std::string name = nodeText(lilv_plugin_get_name(plugin));
        const std::string author = nodeText(lilv_plugin_get_author_name(plugin));
        const auto inputs =
            lilv_plugin_get_num_ports_of_class(plugin, words.audio.node, words.input.node, nullptr);
        const auto outputs =
            lilv_plugin_get_num_ports_of_class(plugin, words.audio.node, words.output.node, nullptr);
        const std::vector<std::string> classes = uris(lilv_plugin_get_value(plugin, words.type));
        const std::vector<std::string> features = uris(lilv_plugin_get_required_features(plugin));
        lilv_uis_free(lilv_plugin_get_uis(plugin));
        gGuarding = false;
        // A data file of the plug-in that is no file refuses the whole bundle, as the program
        // reads the bundle whole.
        if (gRefusedFile && !gRefusedFile->empty()) return true;
        const bool effect =
            inputs > 0 && outputs > 0 && inputs <= std::uint32_t(tq::lv2trial::kMaxAudioPorts) &&
            outputs <= std::uint32_t(tq::lv2trial::kMaxAudioPorts) && missingFeature(features).empty();
        if (effect) {
            if (!writeRecord(record({"S", at, uri, name}))) return false;
            gMemoryTold = false;
            if (const auto failure = tryPlugin(world, plugin, map)) {
                if (!writeRecord(record({"X", at, uri, name, *failure}))) return false;
                continue;
            }
        }
        if (!writeRecord(
                record({"P", at, uri, name, author, tq::lv2trial::joined(classes), std::to_string(inputs),
                        std::to_string(outputs), tq::lv2trial::joined(features)})))
            return false;
    }
    return true;
}

std::string shown(const std::string& path, const std::string& folder) {
    return path.starts_with(folder + "/") ? path.substr(folder.size() + 1) : path;
}

} // namespace

int main(int argc, char** argv) {
    // Ends with the program that started it, even when that one is killed; no core of what it
    // read is left, and nobody else of the user's may attach to it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    if (argc < 2) return 2;
    // A parent that ended before the signal was set is not waited for.
    if (std::to_string(::getppid()) != argv[1]) return 3;
    ::signal(SIGPIPE, SIG_IGN);
    // The records keep the output the helper was given; what plug-ins print goes nowhere.
    gRecords = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gRecords < 0) return 1;
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
#if !defined(__SANITIZE_ADDRESS__)
    const rlim_t space = rlim_t(tq::lv2trial::kTrialMemoryGB) << 30;
    const rlimit memory{space, space};
    ::setrlimit(RLIMIT_AS, &memory);
#else
    __asan_set_error_report_callback([](const char* report) {
        if (std::strstr(report, "allocation-size-too-big") || std::strstr(report, "out-of-memory") ||
            std::strstr(report, "out of memory"))
            tellMemoryFailed();
    });
#endif

    int a = 2;
    std::set<std::string> skipped;
    while (a + 1 < argc && std::strcmp(argv[a], "--skip") == 0) {
        skipped.insert(argv[a + 1]);
        a += 2;
    }

    LilvWorld* world = lilv_world_new();
    LilvNode* empty = lilv_new_string(world, "");
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, empty);
    lilv_node_free(empty);
    Map map;
    for (const int first = a; a < argc; ++a) {
        const std::size_t index = std::size_t(a - first);
        gBundle = int(index);
        gMemoryTold = false;
        const std::string folder = argv[a];
        const tq::LV2BundleLook look = tq::lv2LookAtBundle(folder);
        std::optional<std::string> problem = look.problem;
        std::vector<std::string> files = look.files;
        if (!problem) {
            std::vector<std::string> opened;
            std::string refused;
            gOpened = &opened;
            gRefusedFile = &refused;
            // lilv wants the bundle as a file URI ending in a slash.
            if (LilvNode* uri = lilv_new_file_uri(world, nullptr, (folder + "/").c_str())) {
                gGuarding = true;
                lilv_world_load_bundle(world, uri);
                gGuarding = false;
                if (refused.empty() &&
                    !tryBundle(world, uri, index, index == 0 ? skipped : std::set<std::string>{}, map))
                    return 1;
                lilv_node_free(uri);
            }
            gOpened = nullptr;
            gRefusedFile = nullptr;
            if (!refused.empty()) problem = shown(refused, folder) + " is not a regular file.";
            for (std::string& file : opened)
                if (std::find(files.begin(), files.end(), file) == files.end())
                    files.push_back(std::move(file));
        }
        if (!writeRecord(
                record({"B", std::to_string(index), problem.value_or(""), tq::lv2trial::joined(files)})))
            return 1;
    }
    lilv_world_free(world);
    return 0;
}
