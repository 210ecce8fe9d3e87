// The plug-in's own parameters in the host's list: their positions, ids and
// the arbitrary data of "Options".
#pragma once

#include <cstdint>

namespace TransitionsAE {

// Position 0 is the layer the effect is applied to.
inline constexpr int kOptionsPosition = 1;
inline constexpr int kOptionsParamId = 1234;
// Present only when the effect has presets.
inline constexpr int kPresetsPosition = 2;
inline constexpr int kPresetsParamId = 2;

// The reference constant of the "Options" arbitrary data (its refconPV);
// callbacks that carry another constant are for some other plug-in's data.
inline constexpr uintptr_t kStripConstant = 0x4F707473;  // "Opts"
inline void* StripRefcon() { return reinterpret_cast<void*>(kStripConstant); }

// The "Options" value: two 32-bit numbers, 60 and 18, in 8 bytes.
inline constexpr int32_t kStripDefault[2] = {60, 18};
inline constexpr unsigned int kStripValueSize = 8;

}  // namespace TransitionsAE
