#pragma once
// The stored form of a section arrangement, inside a project file (the key "sections") or as a
// binary property list of its own.
//
// A timeline is a dictionary of "sources", "sections", "automatic" (Boolean), "crossfadeMS" (real)
// and "equalPower" (Boolean), written in that order. "sources" is an array that alternates each
// source's UUID string and its record, a dictionary of "channels" (an array of arrays of reals)
// and "rate" (real). A section is a dictionary of "id", "source" (UUID strings), "name", "lower",
// "upper" (integers), "gain", "fadeIn", "fadeOut" (reals) and, only when present, "envelopeLower"
// and "envelopeUpper" (integers). All keys but the two envelope keys are required.
//
// Samples never become one node each: the channels stream through BinaryPlist both ways. Decoding
// bounds what it allocates before it allocates it: at most 1000 sections, 16 channels a source and
// 67,108,864 source samples in all, else the too-large FileError. A damaged or missing value throws
// the reader's error. Decoding does not validate; SectionTimeline::validated() does.
//
// Any thread; one thread per reader or writer.
#include "main/documents/BinaryPlist.hpp"
#include "main/sections/SectionTimeline.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tq {

// The timeline as a new libplist dictionary (plist_t, the caller's to free). Each source's
// "channels" is an empty array standing for its channels, added to `splices` so that a
// BinaryPlistWriter streams them in its place; the timeline must outlive the writer.
void* encodeSectionTimeline(const SectionTimeline& timeline, BinaryPlistWriter::Splices& splices);

// The timeline stored at `object` of a binary property list; `path` names it in errors.
SectionTimeline decodeSectionTimeline(const BinaryPlistReader& reader, std::uint64_t object,
                                      const std::string& path);

// A timeline as a binary property list of its own (its dictionary is the root), and back.
std::vector<std::uint8_t> encodedSectionTimeline(const SectionTimeline& timeline);
SectionTimeline decodedSectionTimeline(std::span<const std::uint8_t> bytes);

} // namespace tq
