#pragma once
// The bridge between a rack slot's RackPluginDescriptor and a running effect unit: validation of
// stored descriptors, describing and capturing a unit's settings, restoring them into a fresh
// unit, and creating a unit for a descriptor.
//
// On Linux the units are LV2 plug-ins (platform/lv2): the descriptor's codes are derived from the
// plug-in URI (see LV2World), so a stored descriptor is found again among the installed plug-ins
// by its codes, never by a path. The platform's time-pitch unit has its own fixed codes.
// Parameter keys are the decimal text of the unit's parameter addresses (LV2 port indices).
//
// Descriptors are values; capture and restore touch the unit and run on the caller's thread while
// nobody renders with it.
#include "main/audio/model/RackPluginDescriptor.hpp"
#include "platform/lv2/EffectUnit.hpp"

#include <memory>
#include <optional>
#include <string>

namespace tq {

inline constexpr std::size_t kRackPluginStateLimit = 33554432;
inline constexpr std::size_t kRackPluginParameterLimit = 99999;

// Throws "Invalid or oversized plug-in state." unless the type is 'aufx', the state (when present)
// holds at most 32 MiB, there are at most 99,999 parameters and every value is finite.
void validate(const RackPluginDescriptor& descriptor);

// Why restore() would refuse the descriptor's stored state, judged without a unit (validate(), and
// for an LV2 plug-in's full state its form, see LV2Unit::stateProblem); nothing when it would go on
// or cannot be told before the plug-in reads it.
std::optional<std::string> savedStateProblem(const RackPluginDescriptor& descriptor);

// A new descriptor for a running unit: its name and codes, then capture().
RackPluginDescriptor describeRackUnit(EffectUnit& unit);

// Takes the unit's full state (kept as it was when the unit has none) and all its parameter
// values (the map is rebuilt whole; a repeated address keeps its last value), then validates.
// A failing full state leaves the descriptor unchanged; a failing validation leaves the new values.
void capture(RackPluginDescriptor& descriptor, EffectUnit& unit);

// Validates, loads the full state when there is one, then sets every writable parameter that has
// an entry, clamped into its range. Every failure happens before the unit is changed.
void restore(const RackPluginDescriptor& descriptor, EffectUnit& unit);

// The URI of the installed LV2 effect whose codes the descriptor holds; nothing when none or more
// than one match.
std::optional<std::string> rackPluginURI(const RackPluginDescriptor& descriptor);

// Validates, then creates a running unit (settings not restored: call restore()). Throws
// "Could not load <name>. Check installation and licence." when no installed unit matches or it
// cannot start.
std::shared_ptr<EffectUnit> instantiateRackUnit(const RackPluginDescriptor& descriptor);

} // namespace tq
