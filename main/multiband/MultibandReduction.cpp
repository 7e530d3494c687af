#include "main/multiband/MultibandReduction.hpp"

#include "live/TonquillLive.h"
#include "main/devices/LiveRackPlayer.hpp"
#include "main/devices/LiveRenderState.hpp"
#include "main/studio/Studio.hpp"

#include <cmath>

namespace tq {

double multibandReduction(Studio& studio, const Uuid& id, int band) {
    LiveRackPlayer* player = studio.livePlayer();
    if (!player || !player->state()) return 0;
    for (const std::unique_ptr<LiveRackStep>& step : player->state()->steps()) {
        if (step->id() != id) continue;
        // The first step with the identity decides.
        if (!tq_enabled(step->control()) || !step->builtin() || band < 0) return 0;
        const double reduction = tq_builtin_reduction(step->builtin(), unsigned(band));
        return std::isfinite(reduction) && reduction > 0 ? reduction : 0;
    }
    return 0;
}

} // namespace tq
