#include "main/workspace/Dialogs.hpp"

namespace tq {

namespace {

class RefusingDialogs : public Dialogs {
  public:
    int alert(const AlertRequest&) override { return -1; }
    std::optional<QString> askText(const TextRequest&) override { return std::nullopt; }
    QStringList openPanel(const FilePanelRequest&) override { return {}; }
    std::optional<QString> savePanel(const FilePanelRequest&) override { return std::nullopt; }
};

Dialogs* installed = nullptr;

template <typename T> T next(std::deque<T>& queue, const T& refusal) {
    if (queue.empty()) return refusal;
    const T answer = queue.front();
    queue.pop_front();
    return answer;
}

} // namespace

Dialogs& Dialogs::current() {
    static RefusingDialogs refusing;
    return installed ? *installed : refusing;
}

void Dialogs::install(Dialogs* dialogs) {
    installed = dialogs;
}

int ScriptedDialogs::alert(const AlertRequest& request) {
    alerts.push_back(request);
    return next(alertAnswers, -1);
}

std::optional<QString> ScriptedDialogs::askText(const TextRequest& request) {
    prompts.push_back(request);
    return next<std::optional<QString>>(textAnswers, std::nullopt);
}

QStringList ScriptedDialogs::openPanel(const FilePanelRequest& request) {
    panels.push_back(request);
    return next(openAnswers, QStringList());
}

std::optional<QString> ScriptedDialogs::savePanel(const FilePanelRequest& request) {
    panels.push_back(request);
    return next<std::optional<QString>>(saveAnswers, std::nullopt);
}

DialogsScope::DialogsScope(Dialogs& dialogs) : previous_(installed) {
    Dialogs::install(&dialogs);
}
DialogsScope::~DialogsScope() {
    Dialogs::install(previous_);
}

} // namespace tq
