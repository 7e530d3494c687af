#include "main/audio/model/EffectCoding.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tq {

namespace {

Uuid readUuid(const KeyedContainer& container, std::string_view key) {
    auto id = Uuid::parse(container.getString(key));
    if (!id) container.throwWrongKind(key);
    return *id;
}

std::uint32_t readCode(const KeyedContainer& container, std::string_view key) {
    std::int64_t code = container.getInteger(key);
    if (code < 0 || code > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        container.throwWrongKind(key);
    return std::uint32_t(code);
}

// The double whose shortest text is the float's shortest text, so that a stored 0.1f reads "0.1"
// in JSON rather than 0.10000000149011612; it converts back to the same float.
double floatNumber(float value) {
    if (!std::isfinite(value)) return value;
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    double number = 0;
    auto read = std::from_chars(text, written.ptr, number);
    if (written.ec != std::errc() || read.ec != std::errc() || float(number) != value) return value;
    return number;
}

} // namespace

void encode(const VST3Descriptor& descriptor, KeyedContainer& container) {
    container.setString("path", descriptor.path);
    container.setString("classID", descriptor.classID);
    container.setString("name", descriptor.name);
    container.setData("state", descriptor.state);
}

VST3Descriptor decodeVST3Descriptor(const KeyedContainer& container) {
    VST3Descriptor descriptor;
    descriptor.path = container.getString("path");
    descriptor.classID = container.getString("classID");
    descriptor.name = container.getString("name");
    descriptor.state = container.getData("state");
    return descriptor;
}

void encode(const RackPluginDescriptor& descriptor, KeyedContainer& container) {
    container.setString("name", descriptor.name);
    container.setInteger("type", descriptor.type);
    container.setInteger("subtype", descriptor.subtype);
    container.setInteger("manufacturer", descriptor.manufacturer);
    if (descriptor.state) container.setData("state", *descriptor.state);
    auto parameters = container.setContainer("parameters");
    for (const auto& [address, value] : descriptor.parameters)
        parameters->setNumber(address, floatNumber(value));
    if (descriptor.uri) container.setString("uri", *descriptor.uri);
}

RackPluginDescriptor decodeRackPluginDescriptor(const KeyedContainer& container) {
    RackPluginDescriptor descriptor;
    descriptor.name = container.getString("name");
    descriptor.type = readCode(container, "type");
    descriptor.subtype = readCode(container, "subtype");
    descriptor.manufacturer = readCode(container, "manufacturer");
    if (container.has("state")) descriptor.state = container.getData("state");
    auto parameters = container.getContainer("parameters");
    for (const std::string& address : parameters->keys()) {
        double value = parameters->getNumber(address);
        // A finite number too large for a 32-bit float does not fit the field.
        if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
            parameters->throwWrongKind(address);
        descriptor.parameters[address] = float(value);
    }
    if (container.has("uri")) descriptor.uri = container.getString("uri");
    return descriptor;
}

void encode(const RackEffect& effect, KeyedContainer& container) {
    if (effect.vst3) encode(*effect.vst3, *container.setContainer("vst3"));
    if (effect.plugin) encode(*effect.plugin, *container.setContainer("plugin"));
    container.setString("id", effect.id.text());
    container.setString("kind", effect.kind.rawValue());
    container.setBool("enabled", effect.enabled);
    auto values = container.setContainer("values");
    for (const auto& [key, value] : effect.values)
        // A non-finite setting reads as its default anyway; storing that keeps the file loadable.
        values->setNumber(key, std::isfinite(value) ? value : effect.value(key));
}

RackEffect decodeRackEffect(const KeyedContainer& container, bool keepNonFinite) {
    std::optional<VST3Descriptor> vst3;
    if (container.has("vst3")) vst3 = decodeVST3Descriptor(*container.getContainer("vst3"));
    std::optional<RackPluginDescriptor> plugin;
    if (container.has("plugin")) plugin = decodeRackPluginDescriptor(*container.getContainer("plugin"));
    Uuid id = readUuid(container, "id");
    auto kind = EffectKind::fromRawValue(container.getString("kind"));
    if (!kind) container.throwWrongKind("kind");
    bool enabled = container.getBool("enabled");
    ParameterValues values;
    auto stored = container.getContainer("values");
    for (const std::string& key : stored->keys())
        values[key] = stored->getNumber(key);

    RackEffect effect(*kind, std::move(values));
    // A non-finite setting reads as its default; it is made so here, once. Kept raw, a NaN would
    // leave the rack unequal to itself, and every later comparison would report it changed.
    if (!keepNonFinite)
        for (auto& [key, value] : effect.values)
            if (!std::isfinite(value)) value = effect.value(key);
    effect.vst3 = std::move(vst3);
    effect.plugin = std::move(plugin);
    effect.id = id;
    effect.enabled = enabled;
    return effect;
}

void encode(const EnvelopePoint& point, KeyedContainer& container) {
    container.setString("id", point.id.text());
    container.setNumber("time", point.time);
    container.setNumber("gain", point.gain);
    // A non-finite curve means no curve; leaving it out keeps that meaning in every container.
    if (point.curve && std::isfinite(*point.curve)) container.setNumber("curve", *point.curve);
}

EnvelopePoint decodeEnvelopePoint(const KeyedContainer& container) {
    EnvelopePoint point;
    point.id = readUuid(container, "id");
    point.time = container.getNumber("time");
    point.gain = container.getNumber("gain");
    // A non-finite curve means no curve (as written).
    if (container.has("curve"))
        if (const double curve = container.getNumber("curve"); std::isfinite(curve)) point.curve = curve;
    return point;
}

void encode(const RackPreset& preset, KeyedContainer& container) {
    container.setInteger("version", preset.version);
    container.setString("name", preset.name);
    encodeRackEffects(container, "effects", preset.effects);
}

RackPreset decodeRackPreset(const KeyedContainer& container) {
    RackPreset preset;
    std::int64_t version = container.getInteger("version");
    if (version < std::numeric_limits<int>::min() || version > std::numeric_limits<int>::max())
        container.throwWrongKind("version");
    preset.version = int(version);
    preset.name = container.getString("name");
    preset.effects = decodeRackEffects(container, "effects");
    return preset;
}

void encodeFadeShape(KeyedContainer& container, std::string_view key, FadeShape shape) {
    container.setString(key, rawValue(shape));
}

FadeShape decodeFadeShape(const KeyedContainer& container, std::string_view key) {
    auto shape = fadeShapeFromRawValue(container.getString(key));
    if (!shape) container.throwWrongKind(key);
    return *shape;
}

void encodeRackEffects(KeyedContainer& container, std::string_view key,
                       const std::vector<RackEffect>& effects) {
    auto elements = container.setContainerArray(key, effects.size());
    for (std::size_t i = 0; i < effects.size(); ++i)
        encode(effects[i], *elements[i]);
}

std::vector<RackEffect> decodeRackEffects(const KeyedContainer& container, std::string_view key,
                                          bool keepNonFinite) {
    std::vector<RackEffect> effects;
    for (const auto& element : container.getContainerArray(key))
        effects.push_back(decodeRackEffect(*element, keepNonFinite));
    return effects;
}

void encodeEnvelopePoints(KeyedContainer& container, std::string_view key,
                          const std::vector<EnvelopePoint>& points) {
    auto elements = container.setContainerArray(key, points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        encode(points[i], *elements[i]);
}

std::vector<EnvelopePoint> decodeEnvelopePoints(const KeyedContainer& container, std::string_view key) {
    std::vector<EnvelopePoint> points;
    for (const auto& element : container.getContainerArray(key))
        points.push_back(decodeEnvelopePoint(*element));
    return points;
}

} // namespace tq
