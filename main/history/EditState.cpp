#include "main/history/EditState.hpp"

namespace tq {

EditState EditState::settings(std::shared_ptr<ParameterGroup> group) {
    EditState state;
    state.label = group->label;
    state.clip = AudioClip({}, 48000);
    state.parameters = std::move(group);
    return state;
}

EditState EditState::audio(QString label, AudioClip clip, std::vector<Cue> markers,
                           std::optional<MusicalGrid> music, std::optional<SectionTimeline> sections) {
    EditState state;
    state.label = std::move(label);
    state.clip = std::move(clip);
    state.markers = std::move(markers);
    state.sections = std::move(sections);
    state.music = std::move(music);
    return state;
}

int64_t EditState::sampleBytes() const {
    return int64_t(clip.channelCount()) * clip.frames() * 4;
}

int64_t EditHistory::sampleMemory(const std::vector<EditState>& history) {
    int64_t total = 0;
    for (const EditState& state : history)
        total += state.sampleBytes();
    return total;
}

int EditHistory::audioSteps(const std::vector<EditState>& history) {
    int count = 0;
    for (const EditState& state : history)
        if (!state.isSettings()) ++count;
    return count;
}

EditHistory::Removal EditHistory::bound(std::vector<EditState>& history) {
    Removal removal;
    while (history.size() >= 2) {
        const bool overMemory = sampleMemory(history) > maxSampleBytes;
        if (audioSteps(history) <= maxAudioSteps && !overMemory) break;
        history.erase(history.begin());
        ++removal.entries;
        removal.forMemory = removal.forMemory || overMemory;
    }
    return removal;
}

void EditHistory::appendSettings(std::vector<EditState>& history, std::vector<EditState>& redo,
                                 std::shared_ptr<ParameterGroup> group) {
    history.push_back(EditState::settings(std::move(group)));
    redo.clear();
    if (history.size() > maxEntries) history.erase(history.begin());
}

} // namespace tq
