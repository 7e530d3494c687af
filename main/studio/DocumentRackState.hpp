#pragma once
// DocumentRackState: the rack of one open document while another document's rack is loaded in
// Studio: its slots (plug-in states included), name, bypass, tail, live switch, expanded slot and
// the rack last applied to it. A plain value.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace tq {

struct DocumentRackState {
    std::vector<RackEffect> effects;
    QString name = QStringLiteral("Empty rack");
    bool bypassed = false;
    bool tail = false;
    bool live = true;
    std::optional<Uuid> selected;
    std::vector<RackEffect> lastApplied;

    bool operator==(const DocumentRackState&) const = default;
};

} // namespace tq
