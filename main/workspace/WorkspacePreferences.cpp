#include "main/workspace/WorkspacePreferences.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QSettings>

#include <algorithm>

namespace tq {

namespace {

std::string trimmed(const std::string& name) {
    return QString::fromStdString(name).trimmed().toStdString();
}

} // namespace

WorkspacePreferences::WorkspacePreferences(QSettings* settings, WorkspaceTools* tools, QObject* parent)
    : QObject(parent), settings_(settings), tools_(tools) {
    if (!settings_) return;
    const QVariant current = settings_->value(workspaceKey);
    if (current.typeId() == QMetaType::QByteArray) {
        if (auto layout = WorkspaceLayout::decode(current.toByteArray().toStdString())) value_ = *layout;
    }
    value_.validate();

    const QVariant stored = settings_->value(layoutsKey);
    if (!stored.isValid()) return;
    const QByteArray bytes = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : QByteArray();
    nlohmann::json map = jsonNestingWithin(std::string_view(bytes.constData(), std::size_t(bytes.size())))
                             ? nlohmann::json::parse(bytes.toStdString(), nullptr, false)
                             : nlohmann::json(nlohmann::json::value_t::discarded);
    bool complete = map.is_object();
    if (map.is_object()) {
        for (auto entry = map.begin(); entry != map.end(); ++entry) {
            std::optional<WorkspaceLayout> layout = WorkspaceLayout::fromJson(entry.value());
            if (!layout) {
                complete = false;
                continue;
            }
            layout->validate();
            saved_[entry.key()] = *layout;
        }
    }
    if (!complete)
        unreadable_ = stored.typeId() == QMetaType::QByteArray ? bytes : stored.toString().toUtf8();
}

WorkspacePreferences& WorkspacePreferences::shared() {
    static WorkspacePreferences* instance = new WorkspacePreferences(&applicationSettings());
    return *instance;
}

const std::vector<std::string>& WorkspacePreferences::jobs() {
    static const std::vector<std::string> names{"Default",      "Editing",        "Mastering",
                                                "Repairing",    "Analysing",      "Voice & podcast",
                                                "Sound design", "Loops & timing", "Metadata & delivery"};
    return names;
}

WorkspaceLayout WorkspacePreferences::jobLayout(const std::string& name) {
    WorkspaceLayout layout;
    layout.toolTab = "Direct";
    layout.showSidebar = layout.showRack = layout.showWaveTools = layout.showOverview = true;
    layout.horizontalControls = true;
    layout.waveMode = "Waveform";
    layout.focusWaveform = false;
    using Tabs = std::vector<std::string>;
    if (name == "Editing") {
        layout.toolTab = "Edit";
        layout.libraries = false;
        layout.showRack = false;
        layout.rackWidth = 290;
        layout.spectrumHeight = 70;
    } else if (name == "Mastering" || name == "Processing") {
        layout.rackWidth = 350;
        layout.libraryHeight = 390;
        layout.tabOrder = Tabs{"Direct", "Loudness", "Spectrum", "Effects", "Commands"};
    } else if (name == "Repairing") {
        layout.toolTab = "Repair";
        layout.waveMode = "Hybrid";
        layout.libraryHeight = 320;
        layout.tabOrder = Tabs{"Repair", "Edit", "Spectrum", "Loudness", "Direct"};
    } else if (name == "Analysing" || name == "Analysis") {
        layout.toolTab = "Spectrum";
        layout.waveMode = "Hybrid";
        layout.showRack = false;
        layout.libraryHeight = 390;
        layout.spectrumHeight = 200;
        layout.tabOrder = Tabs{"Spectrum", "Loudness", "Spatial", "Commands"};
    } else if (name == "Voice & podcast") {
        layout.toolTab = "Edit";
        layout.libraryHeight = 310;
        layout.tabOrder = Tabs{"Edit", "Repair", "Loudness", "Metadata", "Direct"};
    } else if (name == "Sound design") {
        layout.libraryHeight = 410;
        layout.tabOrder = Tabs{"Direct", "Effects", "Timing", "Spatial", "Spectrum"};
    } else if (name == "Loops & timing") {
        layout.toolTab = "Timing";
        layout.showRack = false;
        layout.libraryHeight = 310;
        layout.tabOrder = Tabs{"Timing", "Edit", "Direct", "Files"};
    } else if (name == "Metadata & delivery") {
        layout.toolTab = "Metadata";
        layout.showRack = false;
        layout.libraryHeight = 410;
        layout.tabOrder = Tabs{"Metadata", "Files", "Loudness", "Commands"};
    }
    return layout;
}

void WorkspacePreferences::setValue(const WorkspaceLayout& layout) {
    value_ = layout;
    if (settings_) {
        // A layout without a JSON form (a non-finite number) leaves the stored one as it was. The
        // same layout again (as the window's start sets it) is not stored again: every store
        // rewrites the settings file, with a sync to disk, at the next turn of the event loop.
        if (std::optional<std::string> text = value_.encode()) {
            const QByteArray bytes = QByteArray::fromStdString(*text);
            const QVariant stored = settings_->value(workspaceKey);
            if (stored.typeId() != QMetaType::QByteArray || stored.toByteArray() != bytes)
                settings_->setValue(workspaceKey, bytes);
        }
    }
    emit valueChanged();
}

void WorkspacePreferences::update(const std::function<void(WorkspaceLayout&)>& change) {
    WorkspaceLayout layout = value_;
    change(layout);
    setValue(layout);
}

void WorkspacePreferences::setSaved(const std::map<std::string, WorkspaceLayout>& saved) {
    saved_ = saved;
    emit savedChanged();
}

void WorkspacePreferences::save(const std::string& name) {
    const std::string key = trimmed(name);
    if (key.empty()) return;
    WorkspaceTools& tools = tools_ ? *tools_ : WorkspaceTools::shared();
    update([&](WorkspaceLayout& layout) { layout.themeName = tools.theme().toStdString(); });
    update([&](WorkspaceLayout& layout) {
        std::map<std::string, std::string> keys;
        for (const auto& [action, letter] : tools.bindings())
            keys[action.toStdString()] = letter.toStdString();
        layout.customKeys = std::move(keys);
    });
    update([&](WorkspaceLayout& layout) { layout.toolTab = tools.tab().toStdString(); });
    saved_[key] = value_;
    emit savedChanged();
    persistSaved();
}

void WorkspacePreferences::preset(const std::string& name) {
    auto found = saved_.find(name);
    setValue(found != saved_.end() ? found->second : jobLayout(name));
}

void WorkspacePreferences::fit(double width) {
    const double w = std::max(width, 1080.0);
    update([&](WorkspaceLayout& layout) {
        layout.leftWidth = std::min(layout.leftWidth, std::max(w - layout.rackWidth - 455, 180.0));
    });
    update([&](WorkspaceLayout& layout) {
        layout.rackWidth = std::min(layout.rackWidth, std::max(w - layout.leftWidth - 455, 290.0));
    });
}

void WorkspacePreferences::persistSaved() {
    if (!settings_) return;
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [name, layout] : saved_) {
        if (!layout.encode()) return; // no JSON form: keep what is stored
        map[name] = layout.toJson();
    }
    if (unreadable_) {
        // The stored map is about to be replaced by what could be read of it: keep its bytes.
        settings_->setValue(unreadableKey, *unreadable_);
        unreadable_.reset();
    }
    settings_->setValue(layoutsKey, QByteArray::fromStdString(map.dump()));
}

void WorkspacePreferences::promptSave() {
    TextRequest request;
    request.alert.message = QStringLiteral("Save workspace");
    request.alert.informative =
        QStringLiteral("Saves panel sizes and visibility, tool-tab order, waveform view, "
                       "appearance and custom shortcuts. Audio is not changed.");
    request.alert.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    request.initialText = QStringLiteral("My workspace");
    std::optional<QString> answer = Dialogs::current().askText(request);
    if (!answer) return;
    const QString name = answer->trimmed();
    if (name.isEmpty()) return;
    if (saved_.count(name.toStdString())) {
        AlertRequest replace;
        replace.message = QStringLiteral("Replace saved workspace ‘%1’?").arg(name);
        replace.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
        if (Dialogs::current().alert(replace) != 0) return;
    }
    save(name.toStdString());
}

} // namespace tq

#include "moc_WorkspacePreferences.cpp"
