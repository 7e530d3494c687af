// Writes the seed corpus of every fuzz target into DIR/<target>/: small valid inputs made by the
// project's own writers, so that the fuzzers start from what the readers really see.
//
//   tq_fuzz_seeds DIR
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/audio/model/PlistContainer.hpp"
#include "main/audio/model/RackPreset.hpp"
#include "main/effectpane/EffectPresetFiles.hpp"
#include "main/documents/Project.hpp"
#include "main/export/AudioExportOptions.hpp"
#include "main/metadata/ID3Artwork.hpp"
#include "main/metadata/MetadataTemplate.hpp"
#include "main/metadata/WaveDocument.hpp"
#include "main/musical/MusicalGrid.hpp"
#include "main/plugins/VST3Catalogue.hpp"
#include "main/restoration/FinishPreset.hpp"
#include "main/workspace/CustomisationProfile.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "platform/lv2/EffectUnit.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <plist/plist.h>
#include <sndfile.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A short sine in a libsndfile format, with the frames and channels its name states.
void writeSine(const fs::path& file, int format, int channels, int frames) {
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::vector<float> samples(size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i * channels + c)] = float(0.5 * std::sin(0.1 * i * (c + 1)));
    sf_writef_float(out, samples.data(), frames);
    sf_close(out);
}

std::string plistBinary(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string result(bytes, length);
    std::free(bytes);
    plist_free(root);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tq_fuzz_seeds DIR\n", stderr);
        return 2;
    }
    const fs::path dir = argv[1];

    // Audio files: what the reader and the WAV chunk reader take.
    const struct {
        const char* name;
        int format;
        int channels;
        int frames;
    } audio[] = {
        {"pcm16-mono-64.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 64},
        {"float-stereo-64.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 64},
        {"pcm24-stereo-32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 32},
        {"float-mono-32.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 1, 32},
        {"pcm16-mono-256.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 256},
        {"pcm16-mono-64.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, 64},
    };
    for (const auto& file : audio)
        writeSine(dir / "audio_file_reader" / file.name, file.format, file.channels, file.frames);
    // The same files cut inside the chunk header that precedes their samples, and an empty one.
    for (const auto& [name, dataId] : {std::pair{"pcm16-mono-64.wav", "data"},
                                       {"pcm24-stereo-32.aiff", "SSND"},
                                       {"float-mono-32.caf", "data"}}) {
        std::ifstream in(dir / "audio_file_reader" / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const size_t at = bytes.find(dataId, 12);
        if (at == std::string::npos) continue;
        write(dir / "audio_file_reader" / ("cut-header-" + std::string(name)), bytes.substr(0, at + 7));
    }
    writeSine(dir / "audio_file_reader" / "pcm16-stereo-0.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0);
    writeSine(dir / "wave_chunk" / "pcm16-mono-64.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 64);
    {
        // A WAV file with the private channel chunk after its data.
        std::ifstream in(dir / "wave_chunk" / "pcm16-mono-64.wav", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string chunk = std::string("tqaf") + std::string("\x06\0\0\0", 4) + "ambiX1";
        bytes += chunk;
        const uint32_t riff = uint32_t(bytes.size() - 8);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(4 + i)] = char((riff >> (8 * i)) & 0xFF);
        write(dir / "wave_chunk" / "pcm16-mono-64-tqaf.wav", bytes);
    }

    // The VST3 state file: component and controller data and one parameter, binary and XML.
    {
        const double gain = 0.5;
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "component", plist_new_data(reinterpret_cast<const char*>(&gain), 8));
        plist_dict_set_item(root, "controller", plist_new_data(reinterpret_cast<const char*>(&gain), 8));
        plist_t parameters = plist_new_dict();
        plist_dict_set_item(parameters, "0", plist_new_real(gain));
        plist_dict_set_item(root, "parameters", parameters);
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        write(dir / "vst3_state" / "gain-half.xml", std::string(xml, length));
        std::free(xml);
        write(dir / "vst3_state" / "gain-half.plist", plistBinary(root));
    }

    // The scan result and the catalogue.
    const std::vector<tq::VST3Class> classes{
        {"Gain", "7451E001000000010000000200000003", "Lorvane", "Fx|Dynamics"},
        {"Plain", "7451E002000000010000000200000003", std::nullopt, std::nullopt}};
    write(dir / "scan_result" / "two-classes.json", tq::encodeVST3Classes(classes));
    write(dir / "scan_result" / "catalogue.json",
          tq::encodeVST3Catalogue({{"/usr/lib/vst3/Gain.vst3", classes[0]}}));

    // Rack and preset files: one slot of every kind, and a one-slot preset.
    {
        tq::RackPreset rack;
        rack.name = "Every kind";
        for (tq::EffectKind kind : tq::EffectKind::allCases())
            rack.effects.emplace_back(kind);
        write(dir / "rack_preset" / "every-kind.json", tq::encodeJson(rack).dump());
        tq::RackPreset single;
        single.name = "One";
        single.effects.emplace_back(tq::EffectKind::allCases().front());
        write(dir / "rack_preset" / "one-slot.json", tq::encodeJson(single).dump());
        write(dir / "rack_preset" / "slot.json", tq::encodeJson(single.effects.front()).dump());
    }
    // Effect presets: a single-effect file of a gate and a personal preset of a parametric EQ.
    {
        write(dir / "effect_presets" / "gate.json", tq::encodeSingleEffectPreset(tq::RackEffect(tq::EffectKind::gate)));
        tq::PersonalEffectPreset personal;
        personal.id = tq::Uuid::random();
        personal.name = "Air";
        personal.effect = tq::RackEffect(tq::EffectKind::parametric, {{"bands", 2}, {"b0f", 632.5}});
        write(dir / "effect_presets" / "personal.json", tq::encodePersonalEffectPreset(personal));
    }

    write(dir / "export_options" / "default.json", tq::AudioExportOptions{}.json());
    // Finishing presets: every built-in preset of the four tools, and an empty list.
    {
        std::vector<tq::FinishPreset> presets;
        for (const char* tool : tq::kRepairTools)
            for (const tq::FinishPreset& preset : tq::FinishPreset::factory(tool))
                presets.push_back(preset);
        write(dir / "finish_presets" / "factory.json", tq::encodeFinishPresets(presets));
        write(dir / "finish_presets" / "empty.json", tq::encodeFinishPresets({}));
    }

    {
        tq::MusicalGrid grid;
        write(dir / "musical_grid" / "default.plist", [&] {
            const auto bytes = tq::encodePlist([&](tq::KeyedContainer& c) { grid.encode(c); });
            return std::string(bytes.begin(), bytes.end());
        }());
        grid.enabled = grid.snap = true;
        grid.bpm = 97.5;
        grid.beats = 7;
        grid.denominator = 8;
        grid.swing = 0.25;
        const auto bytes = tq::encodePlist([&](tq::KeyedContainer& c) { grid.encode(c); });
        write(dir / "musical_grid" / "seven-eight-swing.plist", std::string(bytes.begin(), bytes.end()));
    }

    {
        const std::string layout = tq::WorkspaceLayout{}.encode().value_or("{}");
        write(dir / "workspace" / "default.txt", layout + "\n{\"Mine\":" + layout + "}");
    }

    // Workspace profiles: the default one, and one with keys, a theme and a layout's optional members.
    {
        tq::CustomisationProfile profile;
        write(dir / "workspace_profile" / "default.json", profile.encode());
        profile.theme = "Midnight";
        profile.keys = {{"Play / pause", "p"}, {"Stop", ""}, {"Focus waveform", "f"}};
        profile.layout = tq::WorkspaceLayout{};
        profile.layout.tabOrder = std::vector<std::string>{"Metadata", "Files"};
        profile.layout.hiddenTabs = std::vector<std::string>{"Spatial"};
        profile.layout.sidebarHeights = std::vector<double>{200, 180, 240};
        profile.layout.customKeys = std::map<std::string, std::string>{{"Undo", "u"}};
        write(dir / "workspace_profile" / "keys-midnight.json", profile.encode());
    }

    // Tagging: a WAV with INFO, broadcast and ID3 chunks written by the tagging code itself, its
    // tag alone, and a template with rules and a picture.
    {
        const tq::AudioClip clip = tq::AudioClip::fromSamples({std::vector<float>(32, 0.25f)}, 8000);
        const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
        const tq::WaveDocument tagged = tq::WaveDocument::read(clip.wav(false)).withArtwork(png, "image/png");
        const std::vector<uint8_t> bytes = tagged.edited({{"INAM", "Title"},
                                                          {"ICMT", "Comment"},
                                                          {"description", "Take"},
                                                          {"timeReference", "48000"},
                                                          {"codingHistory", "A=PCM"}});
        write(dir / "wave_document" / "tagged.wav", std::string(bytes.begin(), bytes.end()));
        const std::vector<uint8_t> tag = tq::ID3Artwork::rewrite(std::nullopt, png, "image/png");
        write(dir / "id3_artwork" / "v3-picture.id3", std::string(tag.begin(), tag.end()));
        tq::MetadataTemplate templated;
        templated.name = "Seed";
        templated.fields = {{"INAM", "{filename} {index}"}, {"IART", "Artist"}, {"date", "2026-12-16"}};
        templated.rules = {{{"INAM", tq::MetadataRule::templated}}};
        templated.applyArtwork = true;
        write(dir / "metadata_template" / "rules.json", templated.encoded());
    }

    // Projects with compare-bench snapshots: a bypassed one, and one with a plug-in slot.
    {
        tq::Project project;
        project.name = QStringLiteral("Seed");
        project.rate = 8000;
        project.original =
            project.edited = {std::make_shared<const tq::Samples>(tq::Samples{0.25f, -0.5f, 0.125f})};
        tq::BenchSnapshot dry;
        dry.name = QStringLiteral("Version 1 · Vocal chain");
        dry.effects = {tq::RackEffect(tq::EffectKind::delay), tq::RackEffect(tq::EffectKind::limiter)};
        dry.bypassed = true;
        tq::BenchSnapshot plugin;
        plugin.name = QStringLiteral("Version 2 · Plug-ins");
        tq::RackEffect unit(tq::EffectKind::audioUnit);
        tq::RackPluginDescriptor descriptor;
        descriptor.name = "Delay";
        descriptor.type = tq::kEffectUnitType;
        descriptor.parameters = {{"0", 0.5f}};
        unit.plugin = descriptor;
        plugin.effects = {unit};
        project.bench = std::vector<tq::BenchSnapshot>{dry, plugin};
        const std::vector<uint8_t> bytes = project.encoded();
        write(dir / "project_file" / "bench-snapshots.brdlwk", std::string(bytes.begin(), bytes.end()));
    }
    // A project arranged in sections: a split that keeps its envelope, a second source, and a
    // crossfaded join; the reader renders it and compares it with the edited audio.
    {
        tq::Samples take(64), pasted(32);
        for (size_t i = 0; i < take.size(); ++i)
            take[i] = float(i % 9) / 16 - 0.25f;
        for (size_t i = 0; i < pasted.size(); ++i)
            pasted[i] = float(i % 5) / 8 - 0.25f;
        const tq::AudioClip audio = tq::AudioClip::fromSamples({take}, 8000);
        tq::SectionTimeline timeline(audio, QStringLiteral("Seed"));
        timeline.sections[0].fadeIn = 0.001;
        timeline.split(20);
        const tq::SectionTimeline other(tq::AudioClip::fromSamples({pasted}, 8000),
                                        QStringLiteral("Pasted audio"));
        timeline.sources.insert(other.sources.begin(), other.sources.end());
        timeline.sections.push_back(other.sections[0]);
        tq::Project project;
        project.name = QStringLiteral("Seed");
        project.rate = 8000;
        project.original = audio.channels;
        project.edited = timeline.render().channels;
        project.sections = timeline;
        const std::vector<uint8_t> bytes = project.encoded();
        write(dir / "project_file" / "sections.brdlwk", std::string(bytes.begin(), bytes.end()));
    }
    // Projects with direct modules: a file's own list, and one the reader must refuse (a plug-in
    // module and a NaN value), written by libplist since the project writer refuses it.
    {
        tq::Project project;
        project.name = QStringLiteral("Seed");
        project.rate = 8000;
        project.original = project.edited = {std::make_shared<const tq::Samples>(tq::Samples{0.25f, -0.5f})};
        tq::RackEffect eq(tq::EffectKind::parametric,
                          {{"bands", 2}, {"b0f", 250}, {"b0g", -2.5}, {"b1e", 0}});
        eq.enabled = true;
        project.directEffects = std::vector<tq::RackEffect>{eq, tq::RackEffect(tq::EffectKind::delay)};
        const std::vector<uint8_t> bytes = project.encoded();
        write(dir / "project_file" / "direct-modules.brdlwk", std::string(bytes.begin(), bytes.end()));

        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "name", plist_new_string("Seed"));
        plist_dict_set_item(root, "rate", plist_new_real(8000));
        for (const char* key : {"original", "edited"}) {
            plist_t channel = plist_new_array();
            plist_array_append_item(channel, plist_new_real(0.25));
            plist_t channels = plist_new_array();
            plist_array_append_item(channels, channel);
            plist_dict_set_item(root, key, channels);
        }
        plist_t modules = plist_new_array();
        for (const char* kind : {"VST3 plug-in\u2026", "Delay"}) {
            plist_t module = plist_new_dict();
            plist_dict_set_item(module, "id", plist_new_string(tq::Uuid::random().text().c_str()));
            plist_dict_set_item(module, "kind", plist_new_string(kind));
            plist_dict_set_item(module, "enabled", plist_new_bool(1));
            plist_t values = plist_new_dict();
            plist_dict_set_item(values, "mix", plist_new_real(std::nan("")));
            plist_dict_set_item(module, "values", values);
            plist_array_append_item(modules, module);
        }
        plist_dict_set_item(root, "directEffects", modules);
        write(dir / "project_file" / "direct-modules-refused.brdlwk", plistBinary(root));
    }
    return 0;
}
