#include "main/documents/DocumentList.hpp"

namespace tq {

TabViewState DocumentList::viewOf(const Uuid& id) const {
    auto found = tabViews.find(id);
    return found == tabViews.end() ? TabViewState{} : found->second;
}

bool DocumentList::moveTab(const Uuid& id, const Uuid& target) {
    auto indexOf = [this](const Uuid& wanted) -> std::optional<size_t> {
        for (size_t i = 0; i < sessions.size(); ++i)
            if (sessions[i].id == wanted) return i;
        return std::nullopt;
    };
    const std::optional<size_t> from = indexOf(id);
    const std::optional<size_t> to = indexOf(target);
    if (!from || !to || *from == *to) return false;
    const std::optional<Uuid> activeId =
        hasFile() ? std::optional(sessions[size_t(current)].id) : std::nullopt;
    Session moved = std::move(sessions[*from]);
    sessions.erase(sessions.begin() + std::ptrdiff_t(*from));
    sessions.insert(sessions.begin() + std::ptrdiff_t(*to), std::move(moved));
    const std::optional<size_t> now = activeId ? indexOf(*activeId) : std::nullopt;
    current = now ? int(*now) : 0;
    return true;
}

} // namespace tq
