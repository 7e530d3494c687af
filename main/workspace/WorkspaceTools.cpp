#include "main/workspace/WorkspaceTools.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/CustomisationProfile.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/WorkspacePreferences.hpp"

#include <QSettings>
#include <QVariantMap>

#include <algorithm>

namespace tq {

WorkspaceTools::WorkspaceTools(QSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings), tab_(QStringLiteral("Effects")), theme_(QStringLiteral("Slate")),
      message_(QStringLiteral("Custom keys use Ctrl–Alt–Meta plus one letter. Standard shortcuts remain "
                              "available.")) {
    if (!settings_) return;
    const QVariant tab = settings_->value(tabKey);
    if (tab.typeId() == QMetaType::QString)
        tab_ = tab.toString() == QLatin1String("Stereo") ? "Spectrum" : tab.toString();
    const QVariant theme = settings_->value(themeKey);
    if (theme.typeId() == QMetaType::QString) theme_ = theme.toString();
    // A value of another type is skipped on its own: one bad entry must not cost every binding.
    const QVariant keys = settings_->value(keysKey);
    if (keys.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = keys.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.value().typeId() == QMetaType::QString) bindings_[it.key()] = it.value().toString();
    }
}

WorkspaceTools& WorkspaceTools::shared() {
    static WorkspaceTools* instance = new WorkspaceTools(&applicationSettings());
    return *instance;
}

void WorkspaceTools::setTab(const QString& tab) {
    tab_ = tab;
    if (settings_) settings_->setValue(tabKey, tab);
    emit tabChanged(tab_);
}

void WorkspaceTools::setTheme(const QString& theme) {
    theme_ = theme;
    if (settings_) settings_->setValue(themeKey, theme);
    emit themeChanged(theme_);
}

void WorkspaceTools::setBindings(const Bindings& bindings) {
    bindings_ = bindings;
    if (settings_) {
        QVariantMap map;
        for (const auto& [action, letter] : bindings_)
            map.insert(action, letter);
        settings_->setValue(keysKey, map);
    }
    emit bindingsChanged();
}

void WorkspaceTools::setMessage(const QString& message) {
    message_ = message;
    emit messageChanged(message_);
}

} // namespace tq

namespace tq {

namespace {

const QString savedKeyMessage = QStringLiteral("Saved. Custom keys use Ctrl+Alt+Meta plus the letter.");

} // namespace

const std::vector<QString>& WorkspaceTools::actions() {
    static const std::vector<QString> names{"Play / pause",
                                            "Stop",
                                            "Open",
                                            "Save session",
                                            "Export",
                                            "Undo",
                                            "Redo",
                                            "Fit waveform",
                                            "Fade-in curve",
                                            "Fade-out curve",
                                            "Apply envelope",
                                            "Compare Bench",
                                            "Effects workspace",
                                            "Spectrum workspace",
                                            "Metadata workspace",
                                            "Focus waveform"};
    return names;
}

bool WorkspaceTools::isAction(const QString& name) {
    const auto& names = actions();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void WorkspaceTools::setKey(const QString& action, const QString& text) {
    QString letter = text.toLower();
    while (!letter.isEmpty() && (letter.front() == ' ' || letter.front() == '\t'))
        letter.remove(0, 1);
    while (!letter.isEmpty() && (letter.back() == ' ' || letter.back() == '\t'))
        letter.chop(1);
    if (!letter.isEmpty()) {
        if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z') {
            setMessage(QStringLiteral("Use one letter A–Z, or leave blank."));
            return;
        }
        for (const auto& [other, bound] : bindings_)
            if (other != action && bound == letter) {
                setMessage(QStringLiteral("That key is assigned to another action."));
                return;
            }
    }
    Bindings changed = bindings_;
    changed[action] = letter;
    setBindings(changed);
    setMessage(savedKeyMessage);
}

void WorkspaceTools::exportProfile(WorkspacePreferences* preferences) {
    WorkspacePreferences& layouts = preferences ? *preferences : WorkspacePreferences::shared();
    FilePanelRequest request;
    request.title = QStringLiteral("Export workspace profile");
    request.suggestedName = QString::fromLatin1(CustomisationProfile::defaultName);
    const std::optional<QString> path = Dialogs::current().savePanel(request);
    if (!path || path->isEmpty()) return;
    CustomisationProfile profile;
    profile.layout = layouts.value();
    profile.theme = theme_.toStdString();
    for (const auto& [action, letter] : bindings_)
        profile.keys[action.toStdString()] = letter.toStdString();
    try {
        profile.validate();
        writeFileAtomically(path->toStdString(), profile.encode());
    } catch (const std::exception& error) {
        setMessage(QString::fromStdString(error.what()));
        return;
    }
    setMessage(QStringLiteral("Workspace profile exported."));
}

void WorkspaceTools::importProfile(WorkspacePreferences* preferences) {
    WorkspacePreferences& layouts = preferences ? *preferences : WorkspacePreferences::shared();
    FilePanelRequest request;
    request.title = QStringLiteral("Import workspace profile");
    const QStringList paths = Dialogs::current().openPanel(request);
    if (paths.isEmpty() || paths.front().isEmpty()) return;
    CustomisationProfile profile;
    try {
        profile = CustomisationProfile::decode(CustomisationProfile::readFile(paths.front().toStdString()));
        profile.validate();
    } catch (const std::exception& error) {
        setMessage(QStringLiteral("Profile unchanged: ") + QString::fromStdString(error.what()));
        return;
    }
    WorkspaceLayout layout = profile.layout;
    layout.validate();
    layouts.setValue(layout);
    setTheme(QString::fromStdString(profile.theme));
    Bindings keys;
    for (const auto& [action, letter] : profile.keys)
        keys[QString::fromStdString(action)] = QString::fromStdString(letter);
    setBindings(keys);
    setMessage(QStringLiteral("Workspace profile imported. Audio and saved layouts unchanged."));
}

} // namespace tq

#include "moc_WorkspaceTools.cpp"
