#include "main/app/MarrowdeckModes.hpp"

#include "main/diagnostics/DetachedRackSelfTest.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/DynamicsGraphicSelfTest.hpp"
#include "main/diagnostics/EffectParameterAudit.hpp"
#include "main/diagnostics/EQSelfTests.hpp"
#include "main/diagnostics/MultibandSelfTest.hpp"
#include "main/diagnostics/PluginBrowserSelfTest.hpp"
#include "main/diagnostics/qa/QASuite.hpp"
#include "main/renderers/ManualRenderer.hpp"
#include "main/renderers/WorkspacePreviewRenderer.hpp"

#include <algorithm>

namespace tq {

namespace {

using E = ErrorForm;

ModeRow row(const char* flag, int valueCount, bool unbuffered, ErrorForm form) {
    ModeRow mode;
    mode.flag = flag;
    mode.valueCount = valueCount;
    mode.unbuffered = unbuffered;
    mode.errorForm = form;
    return mode;
}

} // namespace

std::vector<ChainMember> selfTestChain() {
    // Members that report no errors: repairLive, compactEQ, waveformZoom, detachedRack,
    // eqInteraction. The live rack test runs before the live spectrum test here.
    return {
        {"parameterHistorySelfTest", parameterHistorySelfTest},
        {"repairLiveSelfTest", repairLiveSelfTest},
        {"dynamicsGraphicSelfTest", dynamicsGraphicSelfTest},
        {"recordingSelfTest", recordingSelfTest},
        {"sectionsSelfTest", sectionsSelfTest},
        {"normalisationSelfTest", normalisationSelfTest},
        {"envelopeScopeSelfTest", envelopeScopeSelfTest},
        {"musicalSelfTest", musicalSelfTest},
        {"loopBuilderSelfTest", loopBuilderSelfTest},
        {"selfTest", selfTest},
        {"effectsSelfTest", effectsSelfTest},
        {"advancedSelfTest", advancedSelfTest},
        {"spatialSelfTest", spatialSelfTest},
        {"fileTabsSelfTest", fileTabsSelfTest},
        {"pluginSelfTest", pluginSelfTest},
        {"rackPluginSelfTest", rackPluginSelfTest},
        {"compactEQSelfTest", compactEQSelfTest},
        {"workflowSelfTest", workflowSelfTest},
        {"waveformZoomSelfTest", waveformZoomSelfTest},
        {"audioExportSelfTest", audioExportSelfTest},
        {"liveRackSelfTest with devices", [] { liveRackSelfTest(true); }},
        {"liveSpectrumSelfTest with devices", [] { liveSpectrumSelfTest(true); }},
        {"multibandSelfTest", multibandSelfTest},
        {"detachedRackSelfTest", detachedRackSelfTest},
        {"eqInteractionSelfTest", eqInteractionSelfTest},
    };
}

int runSelfTestChain(const std::vector<ChainMember>& chain, std::FILE* out) {
    for (const ChainMember& member : chain) {
        if (!member.run) {
            // Never a pass for checks that did not run: the chain stops here, blocked.
            const std::string line = "FAIL: " + member.name + " is not available in this build.\n";
            std::fputs(line.c_str(), out);
            std::fflush(out);
            return blockedExitCode;
        }
        member.run();
    }
    return 0;
}

bool modeUsesDevices(const std::string& flag) {
    return flag == "--test-live-performance" || flag == "--test-playback-observation" || flag == "--self-test";
}

ModeTable marrowdeckModes() {
    // Columns: switch, values that follow it, unbuffered output, error form. The comment names
    // what the mode runs; its exit code is 0 unless noted.
    ModeTable table = {
        row("--render-workspace-preview", 1, false, E::Description), // renderWorkspacePreview(path) on the
                                                                     // main loop; it ends the process itself
        row("--test-project-format", 0, false, E::Description),      // projectFormatSelfTest
        row("--test-compact-eq", 0, false, E::Description),          // detachedRackSelfTest (no errors)
        row("--evaluate-audio-for-qa", 2, false, E::Description),    // evaluateAudioFixture(fixture, report)
        row("--test-true-peak", 0, false, E::Fail),                  // truePeakSelfTest
        row("--test-loudness-presets", 0, false, E::Description),    // loudnessPresetSelfTest
        row("--test-workspace-interaction", 0, false, E::Description), // workspaceInteractionSelfTest
        row("--test-interactive-workspace", 0, false, E::Description), // interactiveWorkspaceSelfTest
        row("--test-workspace", 0, false, E::Description),             // workspacePreferencesSelfTest
        row("--test-comparison-bench", 0, false, E::Description),      // comparisonBenchSelfTest
        row("--test-plugin-browser", 0, false, E::Fail),               // pluginBrowserSelfTest
        row("--test-document-racks", 0, false, E::Fail),               // documentRacksSelfTest
        row("--qa-case", 1, true, E::QaSuite),                         // qaSuite(name): exit qaSuiteExitCode
        row("--render-manual", 1, false, E::Description),              // renderManualAssets(folder)
        row("--test-large-import", 1, true, E::Fail),                  // the large-import check
        row("--test-repair", 0, true, E::Fail),                        // repairLiveSelfTest (no errors)
        row("--test-loops", 0, true, E::Fail),                         // loopBuilderSelfTest
        row("--test-mastering", 0, true, E::Fail),                     // multibandSelfTest
        row("--test-parameters", 0, true, E::Fail),                    // parameterHistorySelfTest
        row("--test-music", 0, true, E::Fail),                         // musicalSelfTest
        row("--test-sections", 0, true, E::Fail),          // recording, sections, normalisation and
                                                           // envelopeScope self-tests, as a chain
        row("--test-export", 0, true, E::Fail),            // audioExportSelfTest
        row("--audit-effects", 0, true, E::Fail),          // effectParameterAudit
        row("--test-command-workspace", 0, true, E::Fail), // commandWorkspaceSelfTest
        row("--test-sidebar-layout", 0, true, E::Fail),    // sidebarSizingSelfTest
        row("--test-response", 0, true, E::Fail),          // responseSelfTest
        row("--test-direct-effects", 0, true, E::Fail),    // directEffectsSelfTest
        row("--test-playback-observation", 0, false, E::Description), // playbackObservationSelfTest
        row("--test-live-core", 0, true, E::Fail),        // liveSpectrum then liveRack self-tests, no devices
        row("--test-live-performance", 0, true, E::Fail), // liveSpectrum then liveRack self-tests, devices
        row("--self-test", 0, true, E::Fail),             // selfTestChain()
    };

    // The whole chain; a member not built yet ends it blocked where it stands (see runSelfTestChain).
    table.back().run = [](const std::vector<std::string>&) { return runSelfTestChain(selfTestChain()); };
    // The loudness and true-peak modes.
    for (ModeRow& mode : table) {
        if (mode.flag == "--evaluate-audio-for-qa")
            mode.run = [](const std::vector<std::string>& values) {
                evaluateAudioFixture(values.at(0), values.at(1));
                return 0;
            };
        else if (mode.flag == "--test-compact-eq")
            mode.run = [](const std::vector<std::string>&) {
                detachedRackSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-repair")
            mode.run = [](const std::vector<std::string>&) {
                repairLiveSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-true-peak")
            mode.run = [](const std::vector<std::string>&) {
                truePeakSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-loudness-presets")
            mode.run = [](const std::vector<std::string>&) {
                loudnessPresetSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-live-core")
            mode.run = [](const std::vector<std::string>&) {
                liveSpectrumSelfTest(false);
                liveRackSelfTest(false);
                return 0;
            };
        else if (mode.flag == "--test-live-performance")
            mode.run = [](const std::vector<std::string>&) {
                liveSpectrumSelfTest(true);
                liveRackSelfTest(true);
                return 0;
            };
        else if (mode.flag == "--test-export")
            mode.run = [](const std::vector<std::string>&) {
                audioExportSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-mastering")
            mode.run = [](const std::vector<std::string>&) {
                multibandSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-loops")
            mode.run = [](const std::vector<std::string>&) {
                loopBuilderSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-sections")
            mode.run = [](const std::vector<std::string>&) {
                recordingSelfTest();
                sectionsSelfTest();
                normalisationSelfTest();
                envelopeScopeSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-music")
            mode.run = [](const std::vector<std::string>&) {
                musicalSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-interactive-workspace")
            mode.run = [](const std::vector<std::string>&) {
                interactiveWorkspaceSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-workspace-interaction")
            mode.run = [](const std::vector<std::string>&) {
                workspaceInteractionSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-workspace")
            mode.run = [](const std::vector<std::string>&) {
                workspacePreferencesSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-parameters")
            mode.run = [](const std::vector<std::string>&) {
                parameterHistorySelfTest();
                return 0;
            };
        else if (mode.flag == "--test-comparison-bench")
            mode.run = [](const std::vector<std::string>&) {
                comparisonBenchSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-project-format")
            mode.run = [](const std::vector<std::string>&) {
                projectFormatSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-playback-observation")
            mode.run = [](const std::vector<std::string>&) {
                playbackObservationSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-plugin-browser")
            mode.run = [](const std::vector<std::string>&) {
                pluginBrowserSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-document-racks")
            mode.run = [](const std::vector<std::string>&) {
                documentRacksSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-direct-effects")
            mode.run = [](const std::vector<std::string>&) {
                directEffectsSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-command-workspace")
            mode.run = [](const std::vector<std::string>&) {
                commandWorkspaceSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-sidebar-layout")
            mode.run = [](const std::vector<std::string>&) {
                sidebarSizingSelfTest();
                return 0;
            };
        else if (mode.flag == "--render-manual")
            // A relative folder is taken from the working directory.
            mode.run = [](const std::vector<std::string>& values) {
                renderManualAssets(values.at(0));
                return 0;
            };
        else if (mode.flag == "--render-workspace-preview")
            mode.run = [](const std::vector<std::string>& values) {
                return runWorkspacePreview(values.at(0), WorkspacePreviewScene::fromProcess());
            };
        else if (mode.flag == "--qa-case")
            // The suite sees the whole command line: "large-generated" reads "--qa-fixture" there.
            mode.run = [](const std::vector<std::string>& values) {
                return qaSuiteExitCode(qaSuite(values.at(0), processArguments()));
            };
        else if (mode.flag == "--audit-effects")
            mode.run = [](const std::vector<std::string>&) {
                effectParameterAudit();
                return 0;
            };
        else if (mode.flag == "--test-response")
            mode.run = [](const std::vector<std::string>&) {
                responseSelfTest();
                return 0;
            };
        else if (mode.flag == "--test-large-import")
            mode.run = [](const std::vector<std::string>& values) {
                largeImportCheck(values.at(0));
                return 0;
            };
    }
    return table;
}

} // namespace tq
