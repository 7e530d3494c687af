#include "platform/lv2/LV2Unit.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "platform/lv2/LV2BundleCheck.hpp"
#include "platform/lv2/LV2Libraries.hpp"
#include "platform/lv2/LV2World.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <dlfcn.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace tq {

namespace {

constexpr const char* kStateURI = "urn:brindlewick:rack-state";
// At most this many blocks of silence while a plug-in's latency port settles.
constexpr int kLatencyBlocks = 8;
constexpr const char* kPlistError = "The data couldn’t be read because it isn’t in the correct format.";

struct Node {
    LilvNode* node;
    Node(LilvWorld* world, const char* uri) : node(lilv_new_uri(world, uri)) {}
    ~Node() { lilv_node_free(node); }
    operator const LilvNode*() const { return node; }
};

std::string nodeText(LilvNode* node, const std::string& fallback) {
    if (!node) return fallback;
    std::string text = lilv_node_as_string(node);
    lilv_node_free(node);
    return text;
}

} // namespace

std::unique_ptr<LV2Unit> LV2Unit::instantiate(const std::string& uri, std::string* failure) {
    auto& world = LV2World::shared();
    std::unique_ptr<LV2Unit> unit;
    {
        std::lock_guard lock(world.mutex());
        const LilvPlugin* plugin = world.pluginLocked(uri);
        if (!plugin) return nullptr;
        unit.reset(new LV2Unit(plugin));
        if (!unit->describePorts()) return nullptr;
        if (unit->mainIns_.empty() || unit->mainOuts_.empty()) return nullptr;
        // Refuse plug-ins that need a feature this host does not give.
        const std::string missing = LV2World::missingFeatureLocked(plugin);
        if (!missing.empty()) {
            if (failure) *failure = LV2World::missingFeatureText(unit->name_, missing);
            return nullptr;
        }
    }
    unit->channels_ = std::uint32_t(std::clamp<std::size_t>(unit->mainOuts_.size(), 1, 2));
    // Input rows exist before the first render, which may run on the audio thread.
    unit->input_.assign(unit->channels_, std::vector<float>(maxFramesPerRender, 0.0f));
    // The plug-in's own code runs without the world's lock: a plug-in that takes long (or never
    // returns) holds up only its own caller.
    std::vector<Instance> made;
    if (!unit->createInstances(made, unit->instanceCountFor(unit->channels_), unit->rate_)) return nullptr;
    unit->instances_ = std::move(made);
    unit->measureLatency();
    return unit;
}

LV2Unit::LV2Unit(const LilvPlugin* plugin) : plugin_(plugin) {
    auto& world = LV2World::shared();
    uri_ = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
    name_ = nodeText(lilv_plugin_get_name(plugin), uri_);
    if (const LilvNode* library = lilv_plugin_get_library_uri(plugin); library && lilv_node_is_uri(library))
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr)) {
            libraryPath_ = path;
            lilv_free(path);
        }
    if (const LilvNode* bundle = lilv_plugin_get_bundle_uri(plugin); bundle && lilv_node_is_uri(bundle))
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(bundle), nullptr)) {
            bundlePath_ = path;
            lilv_free(path);
            if (bundlePath_.empty() || bundlePath_.back() != '/') bundlePath_ += '/';
        }
    Node stateInterface(world.worldLocked(), LV2_STATE__interface);
    hasStateInterface_ = lilv_plugin_has_extension_data(plugin, stateInterface);

    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, world.urid(LV2_PARAMETERS__sampleRate), sizeof(float),
         world.urid(LV2_ATOM__Float), &optionRate_},
        {LV2_OPTIONS_INSTANCE, 0, world.urid(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
         world.urid(LV2_ATOM__Int), &maxBlock_},
        {LV2_OPTIONS_INSTANCE, 0, world.urid(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t),
         world.urid(LV2_ATOM__Int), &maxBlock_},
        {LV2_OPTIONS_INSTANCE, 0, world.urid(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t),
         world.urid(LV2_ATOM__Int), &minBlock_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    sequenceType_ = world.urid(LV2_ATOM__Sequence);
    chunkType_ = world.urid(LV2_ATOM__Chunk);
    mapFeature_ = {LV2_URID__map, world.map()};
    unmapFeature_ = {LV2_URID__unmap, world.unmap()};
    optionsFeature_ = {LV2_OPTIONS__options, options_.data()};
    boundedFeature_ = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    features_ = {&mapFeature_, &unmapFeature_, &optionsFeature_, &boundedFeature_, nullptr};
}

LV2Unit::~LV2Unit() {
    destroyInstances(instances_);
}

bool LV2Unit::describePorts() {
    LilvWorld* world = LV2World::shared().worldLocked();
    Node audio(world, LV2_CORE__AudioPort), control(world, LV2_CORE__ControlPort),
        cv(world, LV2_CORE__CVPort), atom(world, LV2_ATOM__AtomPort), input(world, LV2_CORE__InputPort),
        output(world, LV2_CORE__OutputPort), sidechain(world, LV2_CORE_PREFIX "isSideChain"),
        optional(world, LV2_CORE__connectionOptional), reportsLatency(world, LV2_CORE__reportsLatency),
        enabled(world, LV2_CORE__enabled), latency(world, LV2_CORE__latency),
        minimumSize(world, LV2_RESIZE_PORT__minimumSize);

    const std::uint32_t count = lilv_plugin_get_num_ports(plugin_);
    std::vector<float> minimum(count), maximum(count), initial(count);
    lilv_plugin_get_port_ranges_float(plugin_, minimum.data(), maximum.data(), initial.data());
    ports_.assign(count, {});
    for (std::uint32_t index = 0; index < count; ++index) {
        const LilvPort* lport = lilv_plugin_get_port_by_index(plugin_, index);
        Port& port = ports_[index];
        port.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, lport));
        port.name = nodeText(lilv_port_get_name(plugin_, lport), port.symbol);
        const bool in = lilv_port_is_a(plugin_, lport, input), out = lilv_port_is_a(plugin_, lport, output);
        if (lilv_port_is_a(plugin_, lport, audio)) {
            if (in && lilv_port_has_property(plugin_, lport, sidechain)) {
                port.kind = PortKind::sidechainIn;
                sidechainIns_.push_back(index);
            } else if (in) {
                port.kind = PortKind::audioIn;
                mainIns_.push_back(index);
            } else if (out) {
                port.kind = PortKind::audioOut;
                mainOuts_.push_back(index);
            }
        } else if (lilv_port_is_a(plugin_, lport, control)) {
            port.kind = in ? PortKind::controlIn : out ? PortKind::controlOut : PortKind::none;
            float lo = std::isfinite(minimum[index]) ? minimum[index] : std::numeric_limits<float>::lowest();
            float hi = std::isfinite(maximum[index]) ? maximum[index] : std::numeric_limits<float>::max();
            float def = std::isfinite(initial[index])   ? initial[index]
                        : std::isfinite(minimum[index]) ? lo
                                                        : 0.0f;
            port.minimum = lo;
            port.maximum = hi;
            port.initial = def;
            if (port.kind == PortKind::controlOut && (lilv_port_has_property(plugin_, lport, reportsLatency)))
                latencyPort_ = int(index);
        } else if (lilv_port_is_a(plugin_, lport, cv)) {
            port.kind = in ? PortKind::cvIn : PortKind::cvOut;
        } else if (lilv_port_is_a(plugin_, lport, atom)) {
            port.kind = in ? PortKind::atomIn : PortKind::atomOut;
            if (LilvNodes* sizes = lilv_port_get_value(plugin_, lport, minimumSize)) {
                const LilvNode* size = lilv_nodes_get_first(sizes);
                if (size && lilv_node_is_int(size) && lilv_node_as_int(size) > 0)
                    port.atomBytes = std::max(port.atomBytes, std::size_t(lilv_node_as_int(size)));
                lilv_nodes_free(sizes);
            }
            port.atomBytes = (port.atomBytes + 7) / 8 * 8;
        }
        if (port.kind == PortKind::none && !lilv_port_has_property(plugin_, lport, optional)) return false;
    }
    if (const LilvPort* port = lilv_plugin_get_port_by_designation(plugin_, input, enabled))
        if (ports_[lilv_port_get_index(plugin_, port)].kind == PortKind::controlIn)
            enabledPort_ = int(lilv_port_get_index(plugin_, port));
    if (const LilvPort* port = lilv_plugin_get_port_by_designation(plugin_, output, latency))
        if (ports_[lilv_port_get_index(plugin_, port)].kind == PortKind::controlOut)
            latencyPort_ = int(lilv_port_get_index(plugin_, port));
    controlValues_ = std::make_unique<std::atomic<float>[]>(count);
    portScratch_.assign(count, 0.0f);
    for (std::uint32_t index = 0; index < count; ++index)
        controlValues_[index].store(ports_[index].initial, std::memory_order_relaxed);
    return true;
}

std::size_t LV2Unit::instanceCountFor(std::uint32_t channels) const {
    return mainIns_.size() == 1 && mainOuts_.size() == 1 && channels == 2 ? 2 : 1;
}

const LV2_Descriptor* LV2Unit::descriptor() {
    if (descriptor_) return descriptor_;
    // Loaded once for the process (see LV2Libraries); lilv's own loader is not used, so that no
    // bookkeeping of the world is held while the plug-in's code runs.
    PluginCall call(name_, pluginDeadlines().load);
    if (!keepLoaded(libraryPath_)) return nullptr;
    void* library = dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) return nullptr;
    using Entry = const LV2_Descriptor* (*)(std::uint32_t);
    using LibraryEntry = const LV2_Lib_Descriptor* (*)(const char*, const LV2_Feature* const*);
    if (auto entry = reinterpret_cast<Entry>(dlsym(library, "lv2_descriptor"))) {
        for (std::uint32_t i = 0; i < 100000; ++i) {
            const LV2_Descriptor* candidate = entry(i);
            if (!candidate) break;
            if (candidate->URI && uri_ == candidate->URI) {
                descriptor_ = candidate;
                break;
            }
        }
    } else if (auto entry = reinterpret_cast<LibraryEntry>(dlsym(library, "lv2_lib_descriptor"))) {
        if (const LV2_Lib_Descriptor* libraryDescriptor = entry(bundlePath_.c_str(), features_.data()))
            for (std::uint32_t i = 0; i < 100000; ++i) {
                const LV2_Descriptor* candidate = libraryDescriptor->get_plugin(libraryDescriptor->handle, i);
                if (!candidate) break;
                if (candidate->URI && uri_ == candidate->URI) {
                    descriptor_ = candidate;
                    break;
                }
            }
    }
    return descriptor_;
}

bool LV2Unit::createInstances(std::vector<Instance>& made, std::size_t count, double rate) {
    optionRate_ = float(rate);
    // A library that cannot be kept (missing, or not a regular file, which dlopen would wait on)
    // cannot run.
    const LV2_Descriptor* entry = descriptor();
    if (!entry || !entry->instantiate || !entry->run || !entry->connect_port) return false;
    for (std::size_t k = 0; k < count; ++k) {
        Instance instance;
        LV2_Handle handle = nullptr;
        {
            PluginCall call(name_, pluginDeadlines().load);
            handle = entry->instantiate(entry, rate, bundlePath_.c_str(), features_.data());
        }
        if (!handle) {
            destroyInstances(made);
            return false;
        }
        instance.handle = new LilvInstance{entry, handle, nullptr};
        instance.controls.assign(ports_.size(), 0.0f);
        instance.portSignals.resize(ports_.size());
        instance.atoms.resize(ports_.size());
        for (std::size_t p = 0; p < ports_.size(); ++p) {
            void* buffer = nullptr;
            switch (ports_[p].kind) {
            case PortKind::audioIn:
            case PortKind::sidechainIn:
            case PortKind::audioOut:
            case PortKind::cvIn:
            case PortKind::cvOut:
                instance.portSignals[p].assign(maxFramesPerRender, 0.0f);
                buffer = instance.portSignals[p].data();
                break;
            case PortKind::controlIn:
            case PortKind::controlOut:
                instance.controls[p] = ports_[p].initial;
                buffer = &instance.controls[p];
                break;
            case PortKind::atomIn:
            case PortKind::atomOut:
                instance.atoms[p] = std::make_unique<std::uint64_t[]>(ports_[p].atomBytes / 8);
                buffer = instance.atoms[p].get();
                break;
            case PortKind::none:
                break;
            }
            lilv_instance_connect_port(instance.handle, std::uint32_t(p), buffer);
        }
        made.push_back(std::move(instance));
        prepareControls(made.back());
        PluginCall call(name_, pluginDeadlines().load);
        lilv_instance_activate(made.back().handle);
    }
    return true;
}

void LV2Unit::destroyInstances(std::vector<Instance>& instances) {
    for (auto& instance : instances) {
        lilv_instance_deactivate(instance.handle);
        if (instance.handle->lv2_descriptor->cleanup)
            instance.handle->lv2_descriptor->cleanup(instance.handle->lv2_handle);
        delete instance.handle;
    }
    instances.clear();
}

void LV2Unit::prepareControls(Instance& instance) {
    for (std::size_t p = 0; p < ports_.size(); ++p)
        if (ports_[p].kind == PortKind::controlIn)
            instance.controls[p] = controlValues_[p].load(std::memory_order_relaxed);
    if (enabledPort_ >= 0) instance.controls[std::size_t(enabledPort_)] = bypassed_ ? 0.0f : 1.0f;
}

void LV2Unit::prepareAtoms(Instance& instance) {
    for (std::size_t p = 0; p < ports_.size(); ++p) {
        if (ports_[p].kind == PortKind::atomIn) {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(instance.atoms[p].get());
            sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
            sequence->atom.type = sequenceType_;
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        } else if (ports_[p].kind == PortKind::atomOut) {
            auto* atom = reinterpret_cast<LV2_Atom*>(instance.atoms[p].get());
            atom->size = std::uint32_t(ports_[p].atomBytes - sizeof(LV2_Atom));
            atom->type = chunkType_;
        }
    }
}

UnitComponent LV2Unit::component() const {
    return lv2Component(uri_);
}

int LV2Unit::inputBusCount() const {
    int buses = mainIns_.empty() ? 0 : mainIns_.size() <= 2 ? 1 : 2;
    return buses + (sidechainIns_.empty() ? 0 : 1);
}

int LV2Unit::outputBusCount() const {
    return mainOuts_.empty() ? 0 : mainOuts_.size() <= 2 ? 1 : 2;
}

void LV2Unit::setFormat(double rate, std::uint32_t channels) {
    if (channels < 1 || channels > 2 || !(std::isfinite(rate) && rate >= 1 && rate <= 1e7))
        throw pluginError("The plug-in cannot process this audio format.");
    const std::size_t count = instanceCountFor(channels);
    if (rate != rate_ || count != instances_.size()) {
        // The new instances are made beside the old ones, which stay in use (an editor reads their
        // controls) until the new ones take their place; on failure the unit keeps the old format
        // with its settings.
        std::vector<Instance> made;
        if (!createInstances(made, count, rate)) {
            optionRate_ = float(rate_);
            throw pluginError("The plug-in cannot process this audio format.");
        }
        {
            // Under the world's lock, as every capture of the state is: the settings go over
            // from the old instances to the new ones while nobody reads either.
            auto& world = LV2World::shared();
            std::lock_guard lock(world.mutex());
            LilvState* state = captureLocked();
            {
                std::lock_guard swap(instancesMutex_);
                instances_.swap(made);
                rate_ = rate;
            }
            if (state) {
                restoreLocked(state);
                lilv_state_free(state);
            }
        }
        destroyInstances(made);
        measureLatency();
    }
    channels_ = channels;
    input_.assign(channels, std::vector<float>(maxFramesPerRender, 0.0f));
}

void LV2Unit::reset() {
    measureLatency();
}

void LV2Unit::measureLatency() {
    PluginCall call(name_, pluginDeadlines().load);
    for (auto& instance : instances_) {
        lilv_instance_deactivate(instance.handle);
        lilv_instance_activate(instance.handle);
    }
    if (latencyPort_ < 0 || instances_.empty()) {
        latencyFrames_ = 0;
        return;
    }
    // Many plug-ins write their latency port only while they process samples, and some apply a
    // changed setting in the block that first sees it and report it in the next. So blocks of
    // silence run through the buffers already connected until the port reads the same after two
    // blocks in a row; then every instance is activated afresh, so that the first real sample meets
    // the plug-in as if no block had run.
    float frames = std::numeric_limits<float>::quiet_NaN();
    for (int block = 0; block < kLatencyBlocks; ++block) {
        for (auto& instance : instances_) {
            for (std::size_t p = 0; p < ports_.size(); ++p) {
                const PortKind kind = ports_[p].kind;
                if (kind == PortKind::audioIn || kind == PortKind::sidechainIn || kind == PortKind::cvIn)
                    std::fill(instance.portSignals[p].begin(), instance.portSignals[p].end(), 0.0f);
            }
            prepareControls(instance);
            prepareAtoms(instance);
            lilv_instance_run(instance.handle, maxFramesPerRender);
        }
        const float read = instances_.front().controls[std::size_t(latencyPort_)];
        const bool settled = read == frames;
        frames = read;
        if (settled) break;
    }
    latencyFrames_ = std::isfinite(frames) ? double(frames) : 0.0;
    for (auto& instance : instances_) {
        lilv_instance_deactivate(instance.handle);
        lilv_instance_activate(instance.handle);
    }
}

double LV2Unit::latency() const {
    if (latencyPort_ < 0 || instances_.empty()) return 0;
    if (bypassed_ && enabledPort_ < 0) return 0;
    return latencyFrames_ / rate_;
}

UnitRenderStatus LV2Unit::render(std::uint32_t frames, float* const* output, UnitInput& input,
                                 std::uint32_t& produced) {
    produced = 0;
    frames = std::min(frames, maxFramesPerRender);
    float* rows[2] = {input_[0].data(), channels_ > 1 ? input_[1].data() : nullptr};
    input.pull(rows, frames);
    if (bypassed_ && enabledPort_ < 0) {
        for (std::uint32_t c = 0; c < channels_; ++c)
            std::copy_n(rows[c], frames, output[c]);
        produced = frames;
        return UnitRenderStatus::success;
    }

    const std::size_t ins = mainIns_.size(), outs = mainOuts_.size();
    for (std::size_t k = 0; k < instances_.size(); ++k) {
        Instance& instance = instances_[k];
        for (std::size_t j = 0; j < ins; ++j) {
            float* port = instance.portSignals[mainIns_[j]].data();
            if (instances_.size() == 2) {
                std::copy_n(rows[k], frames, port);
            } else if (ins == channels_ || channels_ == 1) {
                std::copy_n(rows[ins == channels_ ? j : 0], frames, port);
            } else if (ins == 1) {
                for (std::uint32_t i = 0; i < frames; ++i)
                    port[i] = 0.5f * (rows[0][i] + rows[1][i]);
            } else {
                std::copy_n(rows[j % channels_], frames, port);
            }
        }
        for (auto p : sidechainIns_)
            std::fill_n(instance.portSignals[p].data(), frames, 0.0f);
        for (std::size_t p = 0; p < ports_.size(); ++p)
            if (ports_[p].kind == PortKind::cvIn) std::fill_n(instance.portSignals[p].data(), frames, 0.0f);
        prepareControls(instance);
        prepareAtoms(instance);
        lilv_instance_run(instance.handle, frames);
    }

    for (std::uint32_t c = 0; c < channels_; ++c) {
        float* out = output[c];
        if (instances_.size() == 2) {
            std::copy_n(instances_[c].portSignals[mainOuts_[0]].data(), frames, out);
        } else if (outs == channels_ || outs == 1) {
            std::copy_n(instances_[0].portSignals[mainOuts_[outs == channels_ ? c : 0]].data(), frames, out);
        } else if (channels_ == 1) {
            const float* l = instances_[0].portSignals[mainOuts_[0]].data();
            const float* r = instances_[0].portSignals[mainOuts_[1]].data();
            for (std::uint32_t i = 0; i < frames; ++i)
                out[i] = 0.5f * (l[i] + r[i]);
        } else {
            std::copy_n(instances_[0].portSignals[mainOuts_[c % outs]].data(), frames, out);
        }
    }
    produced = frames;
    return UnitRenderStatus::success;
}

const void* LV2Unit::portValue(const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type) {
    auto* unit = static_cast<LV2Unit*>(self);
    for (std::size_t p = 0; p < unit->ports_.size(); ++p) {
        if (unit->ports_[p].kind == PortKind::controlIn && unit->ports_[p].symbol == symbol) {
            *size = sizeof(float);
            *type = LV2World::shared().urid(LV2_ATOM__Float);
            // lilv wants an address: the value is copied out of its atomic first.
            unit->portScratch_[p] = unit->controlValues_[p].load(std::memory_order_relaxed);
            return &unit->portScratch_[p];
        }
    }
    *size = 0;
    *type = 0;
    return nullptr;
}

void LV2Unit::setPortValue(const char* symbol, void* self, const void* value, std::uint32_t size,
                           std::uint32_t type) {
    auto* unit = static_cast<LV2Unit*>(self);
    auto& world = LV2World::shared();
    double number;
    if (type == world.urid(LV2_ATOM__Float) && size == sizeof(float))
        number = *static_cast<const float*>(value);
    else if (type == world.urid(LV2_ATOM__Double) && size == sizeof(double))
        number = *static_cast<const double*>(value);
    else if ((type == world.urid(LV2_ATOM__Int) || type == world.urid(LV2_ATOM__Bool)) &&
             size == sizeof(std::int32_t))
        number = *static_cast<const std::int32_t*>(value);
    else if (type == world.urid(LV2_ATOM__Long) && size == sizeof(std::int64_t))
        number = double(*static_cast<const std::int64_t*>(value));
    else
        return;
    for (std::size_t p = 0; p < unit->ports_.size(); ++p)
        if (unit->ports_[p].kind == PortKind::controlIn && unit->ports_[p].symbol == symbol)
            unit->controlValues_[p].store(float(number), std::memory_order_relaxed);
}

LilvState* LV2Unit::captureLocked() {
    if (instances_.empty()) return nullptr;
    return lilv_state_new_from_instance(plugin_, instances_.front().handle, LV2World::shared().map(), nullptr,
                                        nullptr, nullptr, nullptr, &LV2Unit::portValue, this,
                                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
}

void LV2Unit::restoreLocked(const LilvState* state) {
    for (auto& instance : instances_)
        lilv_state_restore(state, instance.handle, &LV2Unit::setPortValue, this, 0, features_.data());
}

std::optional<std::vector<std::uint8_t>> LV2Unit::fullState() {
    if (!hasStateInterface_) return std::nullopt;
    auto& world = LV2World::shared();
    std::string text;
    {
        std::lock_guard lock(world.mutex());
        LilvState* state = captureLocked();
        if (!state) throw pluginError("The plug-in state could not be saved.");
        char* turtle =
            lilv_state_to_string(world.worldLocked(), world.map(), world.unmap(), state, kStateURI, nullptr);
        lilv_state_free(state);
        if (!turtle) throw pluginError("The plug-in state could not be saved.");
        text = turtle;
        lilv_free(turtle);
    }
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "plugin", plist_new_string(uri_.c_str()));
    plist_dict_set_item(dict, "lv2-state", plist_new_string(text.c_str()));
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &data, &length);
    plist_free(dict);
    if (!data) throw pluginError("The plug-in state could not be saved.");
    std::vector<std::uint8_t> bytes(data, data + length);
    plist_to_bin_free(data);
    return bytes;
}

namespace {

// The Turtle text of a full state of the plug-in `uri`, or the message of its refusal.
std::variant<std::string, std::string> stateText(const std::string& uri,
                                                 const std::vector<std::uint8_t>& bytes) {
    using Result = std::variant<std::string, std::string>;
    const auto refused = [](const char* message) { return Result(std::in_place_index<1>, message); };
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max() || !plistNestingWithin(bytes))
        return refused(kPlistError);
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), std::uint32_t(bytes.size()), &root);
    if (!root) return refused(kPlistError);
    std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    auto text = [&](const char* key) -> std::optional<std::string> {
        plist_t item = plist_dict_get_item(root, key);
        if (!item || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
        char* value = nullptr;
        plist_get_string_val(item, &value);
        if (!value) return std::nullopt;
        std::string result = value;
        std::free(value);
        return result;
    };
    if (plist_get_node_type(root) != PLIST_DICT) return refused("Invalid plug-in preset state.");
    auto plugin = text("plugin"), turtle = text("lv2-state");
    if (plugin != uri || !turtle) return refused("Invalid plug-in preset state.");
    // lilv's reader recurses once per nesting level on this thread's stack.
    if (lv2TurtleTextProblem(*turtle)) return refused("Invalid plug-in preset state.");
    return Result(std::in_place_index<0>, std::move(*turtle));
}

} // namespace

std::optional<std::string> LV2Unit::stateProblem(const std::string& uri,
                                                 const std::vector<std::uint8_t>& bytes) {
    auto text = stateText(uri, bytes);
    if (text.index() == 1) return std::get<1>(std::move(text));
    return std::nullopt;
}

void LV2Unit::setFullState(const std::vector<std::uint8_t>& bytes) {
    auto text = stateText(uri_, bytes);
    if (text.index() == 1) throw pluginError(std::get<1>(text));
    const std::string* turtle = &std::get<0>(text);

    auto& world = LV2World::shared();
    std::lock_guard lock(world.mutex());
    LilvState* state = lilv_state_new_from_string(world.worldLocked(), world.map(), turtle->c_str());
    if (!state) throw pluginError("Invalid plug-in preset state.");
    const LilvNode* stateUri = lilv_state_get_plugin_uri(state);
    if (!stateUri || uri_ != lilv_node_as_uri(stateUri)) {
        lilv_state_free(state);
        throw pluginError("Invalid plug-in preset state.");
    }
    restoreLocked(state);
    lilv_state_free(state);
    measureLatency();
}

std::vector<UnitParameter> LV2Unit::parameters() const {
    std::lock_guard swap(instancesMutex_);
    std::vector<UnitParameter> result;
    for (std::size_t p = 0; p < ports_.size(); ++p) {
        const Port& port = ports_[p];
        if (port.kind != PortKind::controlIn && port.kind != PortKind::controlOut) continue;
        UnitParameter parameter;
        parameter.address = p;
        parameter.identifier = port.symbol;
        parameter.name = port.name;
        parameter.minimum = port.minimum;
        parameter.maximum = port.maximum;
        parameter.writable = port.kind == PortKind::controlIn;
        parameter.value = parameter.writable   ? controlValues_[p].load(std::memory_order_relaxed)
                          : instances_.empty() ? port.initial
                                               : instances_.front().controls[p];
        result.push_back(std::move(parameter));
    }
    return result;
}

void LV2Unit::setParameter(std::uint64_t address, float value) {
    if (address < ports_.size() && ports_[address].kind == PortKind::controlIn)
        controlValues_[address].store(value, std::memory_order_relaxed);
}

void LV2Unit::setBypassed(bool bypassed) {
    bypassed_ = bypassed;
}

} // namespace tq
