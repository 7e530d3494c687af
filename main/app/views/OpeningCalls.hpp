#pragma once
// The window's calls into Studio's opening, closing and recent-items operations. They are
// templates so the window builds with or without those operations in the model: each does
// nothing until Studio offers it. Main thread only.
#include "main/documents/RecentItems.hpp"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

namespace tq::opening {

template <class S> bool canOpen(S& studio) {
    return requires {
        studio.open();
    };
}
template <class S> void open(S& studio) {
    if constexpr (requires { studio.open(); }) studio.open();
}
template <class S> bool canLoadDropped(S& studio) {
    return requires {
        studio.loadDroppedFiles(QList<QUrl>{});
    };
}
template <class S> void loadDropped(S& studio, const QList<QUrl>& urls) {
    if constexpr (requires { studio.loadDroppedFiles(urls); }) studio.loadDroppedFiles(urls);
}
template <class S, class Id> void closeTab(S& studio, const Id& id) {
    if constexpr (requires { studio.closeTab(id, true); }) studio.closeTab(id, true);
}
// The studio's recent-items store, or the shared one.
template <class S> RecentItems& recents(S& studio) {
    if constexpr (requires { studio.recents(); })
        return studio.recents();
    else {
        static const std::shared_ptr<RecentItems> store = RecentItems::shared();
        return *store;
    }
}
// Reopens a recent entry through the studio; null while the studio cannot.
template <class S> std::function<void(const RecentEntry&)> reopener(S& studio) {
    if constexpr (requires(RecentEntry e) { studio.openRecent(e); })
        return [&studio](const RecentEntry& entry) { studio.openRecent(entry); };
    else
        return {};
}

} // namespace tq::opening
