#pragma once
// QuickAction: one user command of the command catalogue, as the palette and the command
// workspace list and run it. A plain value: its texts and availability are a snapshot of the moment
// the catalogue was built, and `run` performs the command. The runs that Studio's catalogue makes
// hold a guarded pointer to the Studio and do nothing once it is gone. Main thread only.
#include <QString>

#include <functional>
#include <string_view>

namespace tq {

struct QuickAction {
    // Stable identifier: the key under which favourites are stored.
    QString id;
    QString title;
    // A short group word ("File", "Edit", ...), shown beside the command and used for ordering.
    QString category;
    // One line of help: a shortcut, a place in the interface or a short description.
    QString hint;
    // Whether the command could run when the catalogue was built.
    bool available = false;
    // Performs the command; empty for a command whose operation this build lacks.
    std::function<void()> run;

    void operator()() const {
        if (run) run();
    }
};

// The effect model's UTF-8 names (kinds, categories, details) as the catalogue's texts.
inline QString utf8Text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace tq
