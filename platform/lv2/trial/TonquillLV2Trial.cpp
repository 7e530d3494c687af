// TonquillLV2Trial: loads LV2 bundles, one after another, the way the program would, so that a
// bundle whose description crashes or hangs lilv does so here and not in the program. Usage:
//   TonquillLV2Trial <parent's process id> <bundle folder>...
// Each bundle is first looked at (lv2LookAtBundle); one that passes is loaded into the helper's
// world with every plug-in's data, and its plug-ins are described. What it finds goes to standard
// output as the records of LV2TrialRecords.hpp, bundle by bundle as each is through. The helper
// ends with its parent (a parent-death signal), leaves no core and cannot be traced by others.
#include "platform/lv2/LV2BundleCheck.hpp"
#include "platform/lv2/trial/LV2TrialRecords.hpp"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using tq::lv2trial::record;

bool writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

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

// The records of the plug-ins the bundle at `bundleURI` declares, reading all their data.
std::string describe(LilvWorld* world, const LilvNode* bundleURI, std::size_t index) {
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* output = lilv_new_uri(world, LV2_CORE__OutputPort);
    LilvNode* type = lilv_new_uri(world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    std::string out;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, p, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, p);
        if (!lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), bundleURI)) continue;
        // The name reads every data file of the plug-in.
        std::string name = nodeText(lilv_plugin_get_name(plugin));
        std::string author = nodeText(lilv_plugin_get_author_name(plugin));
        const auto inputs = lilv_plugin_get_num_ports_of_class(plugin, audio, input, nullptr);
        const auto outputs = lilv_plugin_get_num_ports_of_class(plugin, audio, output, nullptr);
        lilv_uis_free(lilv_plugin_get_uis(plugin));
        out += record({"P", std::to_string(index), lilv_node_as_uri(lilv_plugin_get_uri(plugin)), name, author,
                       tq::lv2trial::joined(uris(lilv_plugin_get_value(plugin, type))), std::to_string(inputs),
                       std::to_string(outputs),
                       tq::lv2trial::joined(uris(lilv_plugin_get_required_features(plugin)))});
    }
    for (LilvNode* node : {audio, input, output, type})
        lilv_node_free(node);
    return out;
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

    LilvWorld* world = lilv_world_new();
    LilvNode* empty = lilv_new_string(world, "");
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, empty);
    lilv_node_free(empty);
    for (int a = 2; a < argc; ++a) {
        const std::size_t index = std::size_t(a - 2);
        const std::string folder = argv[a];
        const tq::LV2BundleLook look = tq::lv2LookAtBundle(folder);
        std::string out;
        if (!look.problem) {
            // lilv wants the bundle as a file URI ending in a slash.
            if (LilvNode* uri = lilv_new_file_uri(world, nullptr, (folder + "/").c_str())) {
                lilv_world_load_bundle(world, uri);
                out = describe(world, uri, index);
                lilv_node_free(uri);
            }
        }
        out += record({"B", std::to_string(index), look.problem.value_or(""), tq::lv2trial::joined(look.files)});
        if (!writeAll(out)) return 1;
    }
    lilv_world_free(world);
    return 0;
}
