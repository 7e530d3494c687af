#include "main/documents/TabViewState.hpp"

#include <algorithm>

namespace tq {

TabViewState TabViewState::fittedTo(const AudioClip& clip) const {
    TabViewState fitted = *this;
    if (fitted.channel && (*fitted.channel < 0 || size_t(*fitted.channel) >= clip.channelCount()))
        fitted.channel.reset();
    const double duration = clip.duration();
    if (fitted.selection && fitted.selection->upper > duration) fitted.selection.reset();
    fitted.playhead = std::min(fitted.playhead, duration);
    return fitted;
}

} // namespace tq
