#pragma once
// Dialogs: the one door through which the program asks the user something modal: alerts, naming
// prompts, open and save panels. The application installs the widget implementation at launch;
// tests and command-line modes install ScriptedDialogs, which answers from a script and keeps the
// questions, so nothing waits for a window. With nothing installed every question is refused (as
// if cancelled), so a headless run never blocks. Main thread only.
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace tq {

struct AlertRequest {
    QString message;
    QString informative;
    QStringList buttons; // the first is the default button
};

struct TextRequest {
    AlertRequest alert;  // its first button accepts the text
    QString initialText; // pre-filled text
};

struct FilePanelRequest {
    QString title;
    QString directory;
    QString suggestedName;    // save panels
    QStringList nameFilters;  // "Audio files (*.wav *.flac)"
    QStringList mimeTypes;    // or file types by name (projectMimeType), as the desktop knows them
    bool multiple = false;    // open panels: more than one file
    bool directories = false; // open panels: choose folders instead of files
    QString prompt;           // the accepting button's label; empty keeps the panel's own
    bool newFolders = true;   // the panel offers to create folders
};

// The project document type, as the installed shared-mime-info package declares it.
inline constexpr const char* projectMimeType = "application/x-brindlewick-project";

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // The index of the button that ended the alert; -1 when it was dismissed otherwise.
    virtual int alert(const AlertRequest& request) = 0;
    // The text when the accepting (first) button ended the prompt; none otherwise.
    virtual std::optional<QString> askText(const TextRequest& request) = 0;
    // The chosen paths; empty when cancelled.
    virtual QStringList openPanel(const FilePanelRequest& request) = 0;
    // The chosen path; none when cancelled.
    virtual std::optional<QString> savePanel(const FilePanelRequest& request) = 0;

    // The installed implementation (a refusing one when none is installed).
    static Dialogs& current();
    // Installs `dialogs` (not owned; null goes back to refusing everything).
    static void install(Dialogs* dialogs);
};

// Answers from queues that a test or mode fills in advance; an empty queue refuses. Records every
// request it was asked.
class ScriptedDialogs : public Dialogs {
  public:
    std::deque<int> alertAnswers;
    std::deque<std::optional<QString>> textAnswers;
    std::deque<QStringList> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;

    std::vector<AlertRequest> alerts;
    std::vector<TextRequest> prompts;
    std::vector<FilePanelRequest> panels;

    int alert(const AlertRequest& request) override;
    std::optional<QString> askText(const TextRequest& request) override;
    QStringList openPanel(const FilePanelRequest& request) override;
    std::optional<QString> savePanel(const FilePanelRequest& request) override;
};

// Installs a dialogs implementation for the lifetime of the object, then puts the previous back.
class DialogsScope {
  public:
    explicit DialogsScope(Dialogs& dialogs);
    ~DialogsScope();
    DialogsScope(const DialogsScope&) = delete;
    DialogsScope& operator=(const DialogsScope&) = delete;

  private:
    Dialogs* previous_;
};

} // namespace tq
