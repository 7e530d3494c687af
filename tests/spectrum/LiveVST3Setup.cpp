// Prepares the installed VST3 effect that the live rack self-test checks, then runs the command
// given after the two paths: the channel-swap test effect becomes a scanned effect of the VST3
// folders (TQ_VST3_PATH and the catalogue in this run's data folder), its saved state is written
// to STATE, and TQ_LIVE_TEST_VST3 and TQ_LIVE_TEST_VST3_STATE name both. STATE "home" stands for a
// file in the user's own cache folder: the self-test trusts a state only outside world-writable
// folders, and a build tree may well lie under /tmp.
//   live_vst3_setup FIXTURE-FOLDER STATE|home COMMAND [ARGS...]
#include "live/TonquillLive.h"
#include "main/plugins/VST3Catalogue.hpp"
#include "tests/live/VSTHost/fixtures/FixtureIDs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: live_vst3_setup FIXTURE-FOLDER STATE COMMAND [ARGS...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string state = argv[2];
    if (state == "home") {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            std::fprintf(stderr, "live_vst3_setup: HOME is not set\n");
            return 1;
        }
        std::string place = std::string(home) + "/.cache";
        mkdir(place.c_str(), 0700);
        place += "/brindlewick-tests";
        mkdir(place.c_str(), 0700);
        state = place + "/live-test-vst3-state";
    }
    const std::string bundle = folder + "/TqSwap.vst3";
    setenv("TQ_VST3_PATH", folder.c_str(), 1);
    const tq::VSTCatalogEntry entry{bundle,
                                    tq::VST3Class{"TqSwap", TQ_SWAP_CLASS, std::nullopt, std::nullopt}};
    if (!tq::saveVST3Catalogue({entry})) {
        std::fprintf(stderr, "live_vst3_setup: cannot write the catalogue\n");
        return 1;
    }
    TqLiveVST* vst = tq_vst_create(bundle.c_str(), TQ_SWAP_CLASS, nullptr);
    const bool saved = vst && tq_vst_configure(vst, 2, 48000) == 1 && tq_vst_save(vst, state.c_str()) == 1;
    if (!saved) std::fprintf(stderr, "live_vst3_setup: %s\n", tq_vst_error());
    tq_vst_free(vst);
    if (!saved) return 1;
    setenv("TQ_LIVE_TEST_VST3", bundle.c_str(), 1);
    setenv("TQ_LIVE_TEST_VST3_STATE", state.c_str(), 1);
    execv(argv[3], argv + 3);
    std::perror("live_vst3_setup");
    return 1;
}
