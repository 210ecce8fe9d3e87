// The table of the library: every transition's id, name and capability bits,
// with the definition (parameters, presets, code) its family file gives. Ids
// are dense from 0 and equal to the position in the table. The generic effect
// class (TransitionEffect) answers everything a host asks from one entry.
#pragma once

#include <cstdint>
#include <span>

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

struct TransitionInfo {
  uint32_t id;
  const char* name;
  uint32_t caps;
  const TransitionDefinition& definition;
};

// Every transition of the library, in id order.
std::span<const TransitionInfo> AllTransitions();
// The entry of `id`, or null outside the table.
const TransitionInfo* FindTransition(uint32_t id);

}  // namespace Transitions
