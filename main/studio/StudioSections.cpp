// Studio: the section arrangement of the active document. Every edit is made on a copy of the
// timeline on the main thread (the copy shares every source's samples), pruned, validated and its
// markers moved along; only the render runs in the background, and the result is committed as one
// undo step that carries the new timeline, so undo and redo bring audio, markers and arrangement
// back together.
#include "main/audio/clip/PluginError.hpp"
#include "main/sections/SectionDragState.hpp"
#include "main/sections/SectionSettingsForm.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"

#include <algorithm>
#include <limits>
#include <variant>

namespace tq {

namespace {

const QString cannotEdit =
    QStringLiteral("Cannot edit sections: the result must contain audio and fit within the file-size limit.");

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// The rendered audio, or the text of the error that stopped it.
using SectionRenderResult = std::variant<AudioClip, QString>;

// Sample positions of the active document: seconds × its audio's rate, to the nearest sample.
int64_t samplesAt(const Studio& studio, double seconds) {
    return roundedSample(seconds * studio.active().clip.rate);
}

} // namespace

void Studio::changeSections(const QString& label, const std::function<void(SectionTimeline&)>& edit) {
    if (!hasFile() || busy() || compare() || previewEnabled()) return;
    if (!structuralEditAllowed()) return;
    const Session& document = active();
    const SectionTimeline old =
        document.sections ? *document.sections : SectionTimeline(document.clip, document.name);
    SectionTimeline next = old;
    edit(next);
    next.prune();
    try {
        next.validated();
    } catch (const std::exception&) {
        setStatus(cannotEdit);
        return;
    }
    std::vector<Cue> markers = next.remap(document.markers, old);
    // The arrangement is rendered into new audio of its whole length.
    if (!roomForWork(*this, sampleBytes(next.length(), next.channelCount()))) return;
    stop();
    setBusy(true);
    const Uuid id = document.id;
    runJob<SectionRenderResult>(
        this,
        [next]() -> SectionRenderResult {
            try {
                return next.render();
            } catch (const std::exception& error) {
                return QString::fromStdString(failureMessage(error));
            }
        },
        [label, id, next, markers = std::move(markers)](Studio& studio, SectionRenderResult& result) mutable {
            studio.setBusy(false);
            // A result for a document that is no longer the active one is dropped.
            if (!studio.hasFile() || studio.active().id != id) return;
            if (const QString* error = std::get_if<QString>(&result)) {
                studio.setStatus(*error);
                return;
            }
            std::optional<Uuid> selected = studio.selectedSection();
            if (!selected || !next.indexOf(*selected))
                selected =
                    next.sections.empty() ? std::nullopt : std::optional<Uuid>(next.sections.front().id);
            studio.commit(label, std::get<AudioClip>(result), std::move(markers), std::nullopt, std::nullopt,
                          std::move(next));
            studio.setSelection(std::nullopt);
            studio.setViewport(TimeRange{0, 1});
            studio.setSelectedSection(selected);
            studio.setStatus(
                label + QStringLiteral(". Drag section edges to trim or restore audio. Undo is available."));
        });
}

void Studio::enableSections() {
    if (!hasFile() || busy() || compare() || previewEnabled()) return;
    if (!structuralEditAllowed()) return;
    Session& document = *documents_.activeSession();
    if (!document.sections) {
        SectionTimeline timeline(document.clip, document.name);
        // Audio past a limit would give an arrangement that every later edit, and the project
        // reader, refuses: it is refused here instead.
        try {
            timeline.validated();
        } catch (const std::exception&) {
            setStatus(cannotEdit);
            return;
        }
        document.sections = std::move(timeline);
        documentsEdited();
    }
    setSelectedSection(document.sections->sections.front().id);
    setStatus(QStringLiteral("Single timeline · drag a section to reorder; drag its edges to trim or "
                             "restore. Split at the playhead."));
}

void Studio::chooseSection(const Uuid& id) {
    const std::optional<SectionTimeline>& timeline = active().sections;
    if (!hasFile() || !timeline) return;
    const std::vector<SectionPlacement> layout = timeline->placements();
    const auto found = std::find_if(layout.begin(), layout.end(), [&id](const SectionPlacement& placement) {
        return placement.section.id == id;
    });
    if (found == layout.end()) return;
    stop();
    setSelectedSection(id);
    const double rate = active().clip.rate;
    const double start = double(found->start) / rate;
    setSelection(TimeRange{start, double(found->end()) / rate});
    if (playhead() != start) setPlayhead(start);
}

void Studio::splitSection() {
    if (!hasFile()) return;
    const int64_t p = samplesAt(*this, playhead());
    if (!(p > 0 && p < active().clip.frames())) {
        setStatus(QStringLiteral("Place the playhead inside the audio to split."));
        return;
    }
    const Session& document = active();
    const SectionTimeline timeline =
        document.sections ? *document.sections : SectionTimeline(document.clip, document.name);
    for (const SectionPlacement& placement : timeline.placements())
        if (placement.overlap > 0 && placement.start < p && p < placement.start + placement.overlap) {
            setStatus(
                QStringLiteral("Place the split outside the crossfade, or turn Auto crossfade off first."));
            return;
        }
    changeSections(QStringLiteral("Split section"), [p](SectionTimeline& t) { t.split(p); });
}

void Studio::moveSection(const Uuid& id, int64_t target) {
    changeSections(QStringLiteral("Move section"), [id, target](SectionTimeline& t) {
        const std::optional<size_t> k = t.indexOf(id);
        if (!k) return;
        int64_t count = 0;
        for (const SectionPlacement& placement : t.placements())
            if ((placement.start + placement.end()) / 2 <= target) ++count;
        const AudioSection moved = t.sections[*k];
        t.sections.erase(t.sections.begin() + std::ptrdiff_t(*k));
        const int64_t at = int64_t(*k) < count ? count - 1 : count;
        const int64_t place = std::clamp<int64_t>(at, 0, int64_t(t.sections.size()));
        t.sections.insert(t.sections.begin() + std::ptrdiff_t(place), moved);
    });
}

void Studio::trimSection(const Uuid& id, bool left, int64_t delta) {
    changeSections(QStringLiteral("Trim section"), [id, left, delta](SectionTimeline& t) {
        const std::optional<size_t> k = t.indexOf(id);
        if (!k) return;
        AudioSection& section = t.sections[*k];
        const auto source = t.sources.find(section.source);
        if (source == t.sources.end()) return;
        section.envelopeLower.reset();
        section.envelopeUpper.reset();
        if (left)
            section.lower =
                std::max<int64_t>(0, std::min(saturatingAdd(section.lower, delta), section.upper - 1));
        else
            section.upper = std::max(section.lower + 1,
                                     std::min(saturatingAdd(section.upper, delta), source->second.frames()));
    });
}

void Studio::duplicateSection() {
    const std::optional<Uuid> id = selectedSection();
    if (!id) return;
    changeSections(QStringLiteral("Duplicate section"), [id = *id](SectionTimeline& t) {
        const std::optional<size_t> k = t.indexOf(id);
        if (!k) return;
        AudioSection copy = t.sections[*k];
        copy.id = Uuid::random();
        copy.name += QStringLiteral(" copy");
        t.sections.insert(t.sections.begin() + std::ptrdiff_t(*k + 1), std::move(copy));
    });
}

void Studio::removeSection() {
    const std::optional<Uuid> id = selectedSection();
    if (!id) return;
    changeSections(QStringLiteral("Remove section"), [id = *id](SectionTimeline& t) {
        std::erase_if(t.sections, [&id](const AudioSection& section) { return section.id == id; });
    });
}

void Studio::selectionSectionEdit(bool crop) {
    if (!selection()) return;
    const int64_t lo = samplesAt(*this, selection()->lower), hi = samplesAt(*this, selection()->upper);
    changeSections(crop ? QStringLiteral("Crop to selection") : QStringLiteral("Delete selection"),
                   [crop, lo, hi](SectionTimeline& t) {
                       if (crop) {
                           t.sections = t.sliced(lo, hi);
                           return;
                       }
                       std::vector<AudioSection> kept = t.sliced(0, lo);
                       std::vector<AudioSection> after = t.sliced(hi, t.length());
                       kept.insert(kept.end(), after.begin(), after.end());
                       t.sections = std::move(kept);
                   });
}

void Studio::pasteSections(const AudioClip& clip) {
    if (!hasFile()) return;
    const AudioClip& audio = active().clip;
    if (clip.rate != audio.rate || clip.channelCount() != audio.channelCount()) {
        setStatus(QStringLiteral("Paste requires matching sample rates and channel counts."));
        return;
    }
    const int64_t p = samplesAt(*this, playhead());
    changeSections(QStringLiteral("Paste audio"), [clip, p](SectionTimeline& t) {
        t.split(p);
        const std::vector<SectionPlacement> layout = t.placements();
        size_t at = layout.size();
        for (size_t i = 0; i < layout.size(); ++i)
            if (layout[i].start >= p) {
                at = i;
                break;
            }
        const Uuid source = Uuid::random();
        t.sources.emplace(source, SectionSource(clip.channels, clip.rate));
        AudioSection pasted;
        pasted.source = source;
        pasted.name = QStringLiteral("Pasted audio");
        pasted.upper = clip.frames();
        t.sections.insert(t.sections.begin() + std::ptrdiff_t(at), std::move(pasted));
    });
}

SectionSettingsForm& Studio::sectionSettingsForm(const Uuid& id) {
    SectionSettingsForm*& form = sectionForms_[id];
    if (!form) {
        const AudioSection* section = nullptr;
        if (const std::optional<SectionTimeline>& timeline = active().sections; hasFile() && timeline)
            if (const std::optional<size_t> k = timeline->indexOf(id)) section = &timeline->sections[*k];
        form = new SectionSettingsForm(section, this);
    }
    // The tracker keys watches by the form and field, so a rebuilt panel registers nothing new.
    using F = SectionSettingsForm;
    ParameterTracker& history = parameterHistory();
    history.watch(form, &F::nameChanged, &F::name, &F::setName, QStringLiteral("name"),
                  QStringLiteral("Section name"));
    history.watch(form, &F::gainChanged, &F::gain, &F::setGain, QStringLiteral("gain"),
                  QStringLiteral("Section gain"));
    history.watch(form, &F::fadeInChanged, &F::fadeIn, &F::setFadeIn, QStringLiteral("fadeIn"),
                  QStringLiteral("Section fade in"));
    history.watch(form, &F::fadeOutChanged, &F::fadeOut, &F::setFadeOut, QStringLiteral("fadeOut"),
                  QStringLiteral("Section fade out"));
    return *form;
}

void Studio::updateSection(const Uuid& id) {
    const SectionSettingsForm& form = sectionSettingsForm(id);
    const QString name = form.name();
    const double gain = form.gain();
    const double fadeIn = std::max(std::min(form.fadeIn(), 600.0), 0.0);
    const double fadeOut = std::max(std::min(form.fadeOut(), 600.0), 0.0);
    changeSections(QStringLiteral("Section settings"), [=](SectionTimeline& t) {
        const std::optional<size_t> k = t.indexOf(id);
        if (!k) return;
        AudioSection& section = t.sections[*k];
        // The fades follow the section's own edges from now on.
        section.envelopeLower.reset();
        section.envelopeUpper.reset();
        section.name = name;
        section.gain = gain;
        section.fadeIn = fadeIn;
        section.fadeOut = fadeOut;
    });
}

} // namespace tq
