// The host's worlds (layers) as the effect's frames: describing a world as a
// FrameParams, and the 16-bit worlds' conversion to and from float frames,
// through which the plug-in renders them (effects take 8-bit and float
// frames only).
#pragma once

#include "Contract/EffectRecords.h"
#include "HostSDK/AfterEffects/AE_Effect.h"

namespace TransitionsAE {

// The world's pixels as a frame of `depth` bytes per pixel in `format`;
// x and y are 0 and the alpha straight.
FrameParams DescribeWorld(const PF_LayerDef& world, int depth, uint32_t format, bool flipped);

// Writes a 16-bit A-first world into a float A-first frame of its size
// (channel / PF_MAX_CHAN16).
void Deep16ToFloat(const PF_EffectWorld& world, const FrameParams& frame);
// Writes a float A-first frame into a 16-bit A-first world of its size,
// rounded and held to 0 .. PF_MAX_CHAN16 (not-a-number becomes 0).
void FloatToDeep16(const FrameParams& frame, const PF_EffectWorld& world);

// The format of the same channel width in the other channel order
// (ARGB8 <-> BGRA8, ARGB32 <-> BGRA32); any other format as it is.
uint32_t SwitchedChannelOrder(uint32_t format);

// round(scale * seconds) as a host time (adding 0.5 and truncating); times
// outside the 32-bit range, and not-a-number, hold at its ends and 0.
A_long TimeFromSeconds(double scale, double seconds);

}  // namespace TransitionsAE
