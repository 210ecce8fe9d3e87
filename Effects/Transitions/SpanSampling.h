// Bilinear samples of an 8-bit frame for a whole span of output pixels.
//
// A caller works out the sample points of a span (a chunk of a row, say) in
// one loop, then has them all sampled here: eight at a time on processors
// with AVX2 (with a shortcut for runs of points one texel apart on one row,
// as a pure shift of the frame gives), four at a time in SSE2 otherwise. The bytes are the
// ones the per-pixel fixed-point sampler of FrameAccess.h gives, rounded to
// levels (Pixel::SampleFixed, (v + 2^14) >> 15 per channel), so a loop can
// change from one to the other without changing a picture; at texel centres
// they are the texels' bytes.
#pragma once

#include <cstdint>

#include "Effects/Transitions/FrameAccess.h"

namespace Transitions::Spans {

// Writes the `count` 4-byte pixels at `dst`: the samples of the 8-bit frame
// `f` at the points (ix[i], iy[i]), in 256ths of a texel, each already
// clamped to the frame's texel centres (0 <= ix <= (width - 1) * 256 and the
// same for iy and the height), as LayerBytes::Weigh and Pixel::TexelX leave
// them. The frame may be one texel wide or tall. `dst` must not overlap the
// frame or the points. The loop is chosen once, on the first call.
void SampleSpan(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count, uint8_t* dst);

// The two loops behind SampleSpan, for tests and benchmarks that compare them.
// SampleSpanAvx2 may be called only where HasAvx2() is true.
bool HasAvx2();  // whether the processor runs AVX2 code
void SampleSpanSse2(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count, uint8_t* dst);
void SampleSpanAvx2(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count, uint8_t* dst);

}  // namespace Transitions::Spans
