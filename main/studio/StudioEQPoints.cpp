// The point commands of the parametric EQ: the model side of the graph's "Add point" button and
// of its point menu. Each works on a copy of the slot and assigns the rack once, which drops the
// rendered preview and brings the live rack up to date; the settings history records it through
// its watch of the rack.
#include "main/studio/Studio.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace tq {

namespace {

constexpr int kMaxBands = 20;
constexpr char kFields[] = {'f', 'g', 'q', 't', 'e'};

std::string bandKey(int band, char field) {
    return "b" + std::to_string(band) + field;
}

int bandCount(const RackEffect& effect) {
    return int(std::trunc(effect.value("bands")));
}

// The position of slot `id` in `rack`, or -1.
int slotIndex(const std::vector<RackEffect>& rack, const Uuid& id) {
    const auto found =
        std::find_if(rack.begin(), rack.end(), [&](const RackEffect& e) { return e.id == id; });
    return found == rack.end() ? -1 : int(found - rack.begin());
}

} // namespace

void Studio::addEQPoint(const Uuid& id) {
    std::vector<RackEffect> edited = rack();
    const int index = slotIndex(edited, id);
    if (index < 0) return;
    RackEffect& slot = edited[size_t(index)];
    const int n = bandCount(slot);
    if (n >= kMaxBands) return;
    // The new band reads only its index's defaults, not what a deleted band left there.
    for (char field : kFields)
        slot.values.erase(bandKey(n, field));
    slot.values["bands"] = n + 1;
    setRack(edited);
    setSelectedEQBand(n);
}

void Studio::deleteEQPoint(const Uuid& id, int band) {
    std::vector<RackEffect> edited = rack();
    const int index = slotIndex(edited, id);
    if (index < 0) return;
    RackEffect& slot = edited[size_t(index)];
    const int n = bandCount(slot);
    if (band < 0 || band >= n) return;
    // Ascending, so each source is read before it is overwritten.
    for (int c = band; c <= n - 2; ++c)
        for (char field : kFields)
            slot.values[bandKey(c, field)] = slot.value(bandKey(c + 1, field));
    for (char field : kFields)
        slot.values.erase(bandKey(n - 1, field));
    slot.values["bands"] = n - 1;
    setRack(edited);
    setSelectedEQBand(std::max(0, std::min(n - 2, selectedEQBand())));
}

void Studio::toggleEQPoint(const Uuid& id, int band) {
    std::vector<RackEffect> edited = rack();
    const int index = slotIndex(edited, id);
    if (index < 0) return;
    RackEffect& slot = edited[size_t(index)];
    if (band < 0 || band >= bandCount(slot)) return;
    if (slot.value(bandKey(band, 't')) == 6) {
        slot.values[bandKey(band, 't')] = 0;
        slot.values[bandKey(band, 'e')] = 1;
    } else {
        slot.values[bandKey(band, 'e')] = slot.value(bandKey(band, 'e')) > 0 ? 0 : 1;
    }
    setRack(edited);
}

void Studio::setEQPointType(const Uuid& id, int band, int type) {
    if (type < 0 || type > 10) return;
    std::vector<RackEffect> edited = rack();
    const int index = slotIndex(edited, id);
    if (index < 0) return;
    RackEffect& slot = edited[size_t(index)];
    if (band < 0 || band >= bandCount(slot)) return;
    slot.values[bandKey(band, 't')] = type;
    setRack(edited);
}

} // namespace tq
