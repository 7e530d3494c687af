#pragma once
// DocumentList: the open documents in tab order, the index of the active one, the document shown
// while none is open, and the view state each tab keeps while another is active. Plain state and
// the rules on it; Studio publishes every change. Main thread only.
#include "main/documents/Session.hpp"
#include "main/documents/TabViewState.hpp"

#include <optional>
#include <unordered_map>
#include <vector>

namespace tq {

class DocumentList {
  public:
    std::vector<Session> sessions;
    int current = 0;
    std::unordered_map<Uuid, TabViewState> tabViews;

    // A file is open when `current` indexes a document.
    bool hasFile() const { return current >= 0 && size_t(current) < sessions.size(); }
    // The active document, or the empty one while no file is open.
    const Session& active() const { return hasFile() ? sessions[size_t(current)] : emptySession; }
    // The active document for editing; none while no file is open.
    Session* activeSession() { return hasFile() ? &sessions[size_t(current)] : nullptr; }

    // The remembered view of a document, or the view of a document opened for the first time.
    TabViewState viewOf(const Uuid& id) const;

    // Moves the document `id` to the tab position of `target`, keeping the same document active.
    // False when either is not open or they are the same.
    bool moveTab(const Uuid& id, const Uuid& target);

  private:
    Session emptySession = Session::empty();
};

} // namespace tq
