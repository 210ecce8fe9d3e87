// Where each parameter of an effect sits in the host's parameter list.
//
// The host list holds the effect's parameters in order after the plug-in's
// own ("Options", and "Presets" when the effect has presets). A parameter the
// host cannot show takes no position: a type above kParamGroup, and a group
// end that closes no open group. Positions of the later parameters, and of a
// transition's "Input" after them, count only the parameters shown, so that
// each host position holds the definition the plug-in gave it.
#pragma once

#include <cstdint>
#include <vector>

#include "Contract/EffectInterfaces.h"

namespace TransitionsAE {

// At most this many effect parameters are laid out; later ones are ignored.
inline constexpr unsigned int kMaxEffectParams = 255;
// The offset recorded for a parameter that has no host position.
inline constexpr unsigned char kNoHostPosition = 0xFF;
static_assert(kMaxEffectParams <= kNoHostPosition, "offsets stay below the mark");

struct EffectParamSlot {
  EffectParamSetup setup;  // as EnumParam answered it
  bool shown = false;      // has a host position
  unsigned int offset = 0;       // shown: position minus the first effect position
  unsigned int groupOffset = 0;  // a shown group end: the offset of the start it closes
};

// Whether a group record ends a group (non-zero) or starts one.
bool IsGroupEnd(const EffectParamSetup& setup);

// The effect's parameters (EnumParam from 0 until it answers false, at most
// kMaxEffectParams) with their places in the host list.
std::vector<EffectParamSlot> ReadParamLayout(IVideoEffect* effect);

// How many of the slots are shown.
unsigned int ShownCount(const std::vector<EffectParamSlot>& slots);

}  // namespace TransitionsAE
