#include "main/plugins/VST3Manager.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/plugins/VST3Folders.hpp"
#include "main/plugins/VST3Render.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <fstream>
#include <iterator>
#include <variant>

namespace tq {

namespace {

constexpr std::size_t kVST3ManagerRackSlotLimit = 12;

std::vector<QString> issueTexts(const std::vector<std::string>& issues) {
    std::vector<QString> texts;
    for (const std::string& issue : issues)
        texts.push_back(QString::fromStdString(issue));
    return texts;
}

// Runs `call` on the main thread later, unless the manager is gone by then.
template <class Call> void onMain(const QPointer<VST3Manager>& self, Call call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, call = std::move(call)]() mutable {
            if (self) call(*self);
        },
        Qt::QueuedConnection);
}

} // namespace

VST3Manager::VST3Manager(QObject* parent) : QObject(parent), catalogue(loadVST3Catalogue()) {}

VST3Manager::~VST3Manager() = default;

void VST3Manager::scanInstalled(bool force) {
    if (scanning) return;
    if (!force && scanned) return;
    scanned = true;
    scanning = true;
    scanIssues.clear();
    const std::vector<std::string> folders = vst3Folders();
    const std::size_t count = findVST3Bundles(folders).size();
    scanStatus = QStringLiteral("Scanning %1 installed bundles…").arg(count);
    publish();
    QPointer<VST3Manager> self(this);
    QThreadPool::globalInstance()->start([self, old = catalogue, force, folders] {
        // Progress is queued from this one thread, so it arrives in bundle order, and the final
        // update after all of it.
        const VST3ScanResult result = scanVST3Bundles(
            old, force,
            [self](int k, int n, const VST3ScanResult& sofar) {
                onMain(self, [k, n, sofar](VST3Manager& manager) {
                    manager.catalogue = sofar.catalogue;
                    manager.scanIssues = issueTexts(sofar.issues);
                    manager.scanStatus = QStringLiteral("%1 / %2 scanned · %3 effects")
                                             .arg(k)
                                             .arg(n)
                                             .arg(sofar.catalogue.size());
                    manager.publish();
                });
            },
            folders);
        onMain(self, [result](VST3Manager& manager) {
            manager.catalogue = result.catalogue;
            manager.scanIssues = issueTexts(result.issues);
            manager.scanning = false;
            manager.scanStatus = QStringLiteral("%1 effects · %2 unavailable bundles")
                                     .arg(result.catalogue.size())
                                     .arg(result.issues.size());
            manager.publish();
        });
    });
}

void VST3Manager::browse(Studio& studio) {
    if (studio.busy()) return;
    libraryVisible = true;
    studio.setInspectorTab(QStringLiteral("Effects"));
    studio.setFocusEditor(false);
    // The library is the dock's "Effects" tab: the flag alone would show nothing.
    WorkspaceTools::shared().setTab(QStringLiteral("Effects"));
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) {
        layout.libraries = true;
        if (layout.hiddenTabs) std::erase(*layout.hiddenTabs, std::string("Effects"));
    });
    publish();
    scanInstalled(false);
}

void VST3Manager::addEntry(const VSTCatalogEntry& entry, Studio& studio) {
    if (loading || studio.busy()) return;
    selected = QString::fromStdString(entry.path);
    classes = {entry.effect};
    selectedClass = QString::fromStdString(entry.effect.classID);
    publish();
    add(studio);
}

void VST3Manager::add(Studio& studio) {
    if (studio.busy() || loading) return;
    if (studio.rack().size() >= kVST3ManagerRackSlotLimit) return;
    const auto chosen = std::find_if(classes.begin(), classes.end(), [&](const VST3Class& item) {
        return QString::fromStdString(item.classID) == selectedClass;
    });
    if (chosen == classes.end()) return;
    loading = true;
    studio.setBusy(true);
    publish();
    VST3Descriptor wanted{selected.toStdString(), chosen->classID, chosen->name, {}};
    QPointer<VST3Manager> self(this);
    QPointer<Studio> owner(&studio);
    QThreadPool::globalInstance()->start([self, owner, wanted, installed = catalogue]() mutable {
        std::variant<VST3Descriptor, std::string> outcome;
        try {
            // Only a scanned effect of the VST3 folders is ever started.
            const std::string bundle = checkInstalledVST3(wanted, installed);
            ScratchFolder folder;
            const std::string tool = bundledTool("TonquillVSTHost");
            try {
                runAudioTool(tool, {"state", bundle, wanted.classID, folder.file("state")}, 30);
            } catch (const PluginError& error) {
                // The status line shows the helper's last line, or that the plug-in crashed.
                throw pluginError(helperFailureText(wanted.name, error.what()));
            }
            std::ifstream file(folder.file("state"), std::ios::binary);
            if (!file) throw pluginError("The VST3 state could not be read.");
            wanted.state = Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            outcome = wanted;
        } catch (const std::exception& error) {
            outcome = std::string(error.what());
        }
        onMain(self, [owner, outcome](VST3Manager& manager) {
            manager.loading = false;
            if (!owner) {
                manager.publish();
                return;
            }
            Studio& studio = *owner;
            studio.setBusy(false);
            if (const auto* error = std::get_if<std::string>(&outcome)) {
                manager.message = QString::fromStdString(*error);
                manager.publish();
                return;
            }
            RackEffect slot(EffectKind::vst3);
            slot.vst3 = std::get<VST3Descriptor>(outcome);
            std::vector<RackEffect> rack = studio.rack();
            rack.push_back(slot);
            // The assignment drops the preview and updates the live chain.
            studio.setRack(rack);
            studio.setRackName(QStringLiteral("Custom rack"));
            studio.setVstBrowserVisible(false);
            studio.setInspectorTab(QStringLiteral("Effects"));
            studio.setExpandedEffect(slot.id);
            manager.publish();
        });
    });
}

void VST3Manager::capture(Studio& studio) {
    std::vector<RackEffect> copy = studio.rack();
    bool closedAny = false;
    // Sessions already closed have ended their helpers: their states must not be lost when a
    // later slot fails, so they go into the rack before the error does.
    const auto install = [&] {
        if (copy != studio.rack()) studio.setRack(copy);
    };
    for (RackEffect& slot : copy) {
        if (slot.kind != EffectKind::vst3) continue;
        try {
            if (!slot.vst3) throw pluginError("Missing VST3 descriptor.");
            if (auto session = editors.find(slot.id); session != editors.end()) {
                slot.vst3->state = session->second->close();
                editors.erase(session);
                closedAny = true;
            }
            validateVST3Descriptor(*slot.vst3);
        } catch (...) {
            if (closedAny) install();
            throw;
        }
    }
    install();
}

void VST3Manager::reconcile(const std::vector<RackEffect>& rack) {
    std::erase_if(editors, [&](const auto& entry) {
        return std::none_of(rack.begin(), rack.end(),
                            [&](const RackEffect& slot) { return slot.id == entry.first; });
    });
}

VST3EditorSession& VST3Manager::openEditor(const RackEffect& effect) {
    if (effect.kind != EffectKind::vst3 || !effect.vst3) throw pluginError("Missing VST3 descriptor.");
    validateVST3Descriptor(*effect.vst3);
    const std::string bundle = checkInstalledVST3(*effect.vst3, catalogue);
    auto session = std::make_unique<VST3EditorSession>(bundle, effect.vst3->classID, effect.vst3->state);
    VST3EditorSession& opened = *session;
    editors[effect.id] = std::move(session);
    return opened;
}

} // namespace tq

#include "moc_VST3Manager.cpp"
