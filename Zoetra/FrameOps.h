// Frame-level pixel operations behind the frame processor.
//
// Each operation takes FrameParams records as a host hands them over, checks
// them before touching a byte (non-null buffer, positive size, a depth of 4 or
// 16 bytes per pixel, rows at least width * depth bytes apart, float rows
// aligned for floats) and answers false for anything it cannot process, with
// nothing changed. Rows are addressed as buffer + k * span, so bottom-up
// frames (negative span) and padded rows are handled alike. Rows are
// processed on the calling thread.
//
// An operation with a source and a destination works in place when both name
// the same buffer with the same span; two different frames that share memory
// otherwise are refused. It processes the region both frames cover: the
// smaller width and the smaller height.
//
// The channel that holds alpha follows the frame's format: channel 0 for the
// A-first formats (1, 4, 9), channel 3 for every other one.
#pragma once

#include "Contract/EffectRecords.h"
#include "Zoetra/PixelKernels.h"

namespace Zoetra {

// Copies the picture. Equal depths copy bytes; between an 8-bit and a float
// frame the values are converted (v / 255, and back rounded and clamped to
// 0..1), the channel order kept. The destination's format is not changed.
bool CopyFrame(const FrameParams& src, const FrameParams& dst);

// Writes src into dst with the channel order reversed (A-first <-> B-first).
// Both frames have the same depth; formats are left to the caller.
bool SwapChannelOrder(const FrameParams& src, const FrameParams& dst);

// Sets channel `channel` (0..3) of every pixel: to `value` clamped to 0..255
// for 8-bit frames, to value / 255 for float frames.
bool FillChannel(const FrameParams& frame, int channel, int value);

// Channel i of every pixel becomes the old channel order[i] (each 0..3).
bool PermuteChannels(const FrameParams& frame, const int order[4]);

// Colour multiplied by (divided by) alpha; sets premultAlpha accordingly.
bool Premultiply(FrameParams& frame);
bool Unpremultiply(FrameParams& frame);

// R4FL (A, Y', Cb, Cr floats, see PixelKernels.h) to float ARGB and back.
// Both frames are float frames (16 bytes per pixel); formats are left to the
// caller.
bool R4FLToARGB32(const FrameParams& src, const FrameParams& dst);
bool ARGB32ToR4FL(const FrameParams& src, const FrameParams& dst);

// The three steps around float frames of the FxPlug hosts other than Final
// Cut Pro 7, which hand over linear-light colour:
// - first input step: NaN and infinite channels become 0 and alpha is clamped
//   to 0..1; `range` (16 bytes, may be null) receives the range of colour
//   values met and the number of channels changed (all zero for an empty range);
// - second input step: linear colour to a gamma-2 encoding (signed square root);
// - output step: gamma-2 back to linear (signed square), undoing the second
//   input step.
// The transfers respect premultAlpha (they act on straight colour). All three
// answer false for 8-bit frames and leave them unchanged.
bool PrepareFloatInput(const FrameParams& frame, Pixels::FloatFrameRange* range);
bool EncodeFloatInput(const FrameParams& frame);
bool DecodeFloatOutput(const FrameParams& frame);

}  // namespace Zoetra
