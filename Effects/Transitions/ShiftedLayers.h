// Pictures moved across the frame by one offset for the whole render and laid
// over one another with weights that change along one axis only: the CPU form
// of the transitions that push, slide or part the pictures (Motion.cpp).
//
// A moved picture's row is a row of the input copied (an offset of whole
// pixels) or two of its texels blended with one weight for the whole row, the
// bilinear sample of the plumbing in fixed point. Each output row is cut into
// runs where one layer shows alone, which are such rows written straight into
// the output, and the few pixels where layers overlap, which are mixed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

inline constexpr int kMaxShiftedLayers = 3;

// One picture of the stack: output pixel (x, y) shows the input's texel at
// (x + offset.x, y + offset.y), the input's edge texels repeating beyond it.
struct ShiftedLayer {
  bool second = false;  // the second input, else the first
  Vec2 offset;          // in pixels
};

// The stack of one render, built by the transition: its layers, and for every
// column (or every row, when `acrossRows`) each layer's weight on the colour
// channels and on alpha. Owned by the caller for the render.
struct ShiftedLayers {
  // Positions [first, last) along the axis where layer `alone` shows alone
  // (-1: where the layers mix).
  struct Run {
    int first, last, alone;
  };

  bool acrossRows = false;
  int count = 0;
  ShiftedLayer layer[kMaxShiftedLayers];
  std::vector<float> colour[kMaxShiftedLayers];
  std::vector<float> alpha[kMaxShiftedLayers];
  std::vector<Run> runs;  // covering every position, in order

  // Fills the tables for the columns or rows of a frame of `size` pixels:
  // fn(uv, colour, alpha) gives the layers' weights at the pixel centre uv
  // (the other coordinate is the middle of the frame).
  template <class Fn>
  void Fill(Vec2 size, Fn&& fn) {
    const int positions = static_cast<int>(acrossRows ? size.y : size.x);
    for (int i = 0; i < count; ++i) {
      colour[i].assign(static_cast<std::size_t>(positions), 0.0f);
      alpha[i].assign(static_cast<std::size_t>(positions), 0.0f);
    }
    runs.clear();
    for (int p = 0; p < positions; ++p) {
      const float at = (static_cast<float>(p) + 0.5f) / (acrossRows ? size.y : size.x);
      float c[kMaxShiftedLayers] = {}, a[kMaxShiftedLayers] = {};
      fn(acrossRows ? Vec2{0.5f, at} : Vec2{at, 0.5f}, c, a);
      for (int i = 0; i < count; ++i) {
        colour[i][static_cast<std::size_t>(p)] = c[i];
        alpha[i][static_cast<std::size_t>(p)] = a[i];
      }
      const int alone = Alone(c, a);
      if (runs.empty() || runs.back().alone != alone) {
        runs.push_back({p, p + 1, alone});
      } else {
        runs.back().last = p + 1;
      }
    }
  }
  // The layer whose weights are all 1 where the others' are all 0, or -1.
  int Alone(const float* c, const float* a) const {
    int alone = -1;
    for (int i = 0; i < count; ++i) {
      if (c[i] == 1.0f && a[i] == 1.0f && alone < 0) {
        alone = i;
      } else if (c[i] != 0.0f || a[i] != 0.0f) {
        return -1;
      }
    }
    return alone;
  }
};

// Whether a render can be drawn as moved layers: both inputs present and of
// the output's size, so that texels and output pixels line up.
inline bool CanShiftLayers(const CpuJob& job) {
  return !job.b.Empty() && job.a.width == job.out.width && job.a.height == job.out.height &&
         job.b.width == job.out.width && job.b.height == job.out.height;
}

namespace Shifted {

// Where the rows of a moved input come from: the texel rows around the sample
// point and the weight of the lower one, and the horizontal offset split into
// whole texels and the weight of the right-hand one. 8-bit frames weigh in
// 256ths (as the plumbing's fixed-point sample does), float frames in floats.
struct Source {
  const uint8_t* upper;
  const uint8_t* lower;
  int whole;        // texels: column x reads x + whole and x + whole + 1
  int width;
  int right256, lower256;     // 8-bit weights
  float rightF, lowerF;       // float weights
};

inline Source SourceOf(const FrameView& in, Vec2 offset, int y, bool bytes) {
  Source s{};
  s.width = in.width;
  const float fy = Clamp(static_cast<float>(y) + offset.y, 0.0f, static_cast<float>(in.height - 1));
  const float fx = std::floor(offset.x);
  s.whole = static_cast<int>(Clamp(fx, -1e8f, 1e8f));
  int row = static_cast<int>(fy);
  if (bytes) {
    const int iy = static_cast<int>(fy * 256.0f + 0.5f);
    row = iy >> 8;
    s.lower256 = iy & 255;
    int ix = static_cast<int>((offset.x - fx) * 256.0f + 0.5f);
    if (ix == 256) {
      ix = 0;
      ++s.whole;
    }
    s.right256 = ix;
  } else {
    s.lowerF = fy - static_cast<float>(row);
    s.rightF = offset.x - fx;
  }
  s.upper = in.PictureRow(row);
  s.lower = in.PictureRow(row + 1 < in.height ? row + 1 : row);
  return s;
}

// Pixels [first, last) of a moved 8-bit row whose texels (x + whole, x +
// whole + 1) all exist.
inline void BlendBytes(const Source& s, int first, int last, uint8_t* dst) {
  const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(first + s.whole) * 4;
  const uint8_t* upper = s.upper + from;
  const uint8_t* lower = s.lower + from;
  const int count = 4 * (last - first);
  const int right = s.right256, down = s.lower256;
  if (right == 0 && down == 0) {
    std::memcpy(dst, upper, static_cast<std::size_t>(count));
  } else if (down == 0) {
    // Every sum is below 2^16: the loop runs in 16-bit lanes.
    for (int i = 0; i < count; ++i) {
      dst[i] = static_cast<uint8_t>(static_cast<uint16_t>(upper[i] * (256 - right) + upper[i + 4] * right + 128) >> 8);
    }
  } else if (right == 0) {
    for (int i = 0; i < count; ++i) {
      dst[i] = static_cast<uint8_t>(static_cast<uint16_t>(upper[i] * (256 - down) + lower[i] * down + 128) >> 8);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const int top = upper[i] * (256 - right) + upper[i + 4] * right;
      const int bottom = lower[i] * (256 - right) + lower[i + 4] * right;
      dst[i] = static_cast<uint8_t>((top * (256 - down) + bottom * down + 32768) >> 16);
    }
  }
}

// The same for float frames.
inline void BlendFloats(const Source& s, int first, int last, uint8_t* dst) {
  const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(first + s.whole) * 16;
  const int count = 4 * (last - first);
  if (s.rightF == 0.0f && s.lowerF == 0.0f) {
    std::memcpy(dst, s.upper + from, static_cast<std::size_t>(count) * 4);
    return;
  }
  float upper[4 * kChunk + 4], lower[4 * kChunk + 4], out[4 * kChunk];
  for (int done = 0; done < count; done += 4 * kChunk) {
    const int n = count - done < 4 * kChunk ? count - done : 4 * kChunk;
    std::memcpy(upper, s.upper + from + 4 * done, static_cast<std::size_t>(n + 4) * 4);
    std::memcpy(lower, s.lower + from + 4 * done, static_cast<std::size_t>(n + 4) * 4);
    for (int i = 0; i < n; ++i) {
      const float high = upper[i] * (1.0f - s.rightF) + upper[i + 4] * s.rightF;
      const float low = lower[i] * (1.0f - s.rightF) + lower[i + 4] * s.rightF;
      out[i] = high * (1.0f - s.lowerF) + low * s.lowerF;
    }
    std::memcpy(dst + 4 * done, out, static_cast<std::size_t>(n) * 4);
  }
}

// Pixels [first, last) that all read the input's column `column` (an edge
// texel repeated).
template <class Format>
void EdgeColumn(const Source& s, int column, int first, int last, uint8_t* dst) {
  if (first >= last) return;
  const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(column) * Format::kDepth;
  float upper[4], lower[4], mixed[4];
  Format::LoadRow(s.upper + at, 1, upper);
  Format::LoadRow(s.lower + at, 1, lower);
  const float down = Format::kDepth == 4 ? static_cast<float>(s.lower256) / 256.0f : s.lowerF;
  for (int c = 0; c < 4; ++c) mixed[c] = upper[c] * (1.0f - down) + lower[c] * down;
  uint8_t pixel[16];
  Format::StoreRow(mixed, 1, pixel);
  for (int x = first; x < last; ++x) std::memcpy(dst + static_cast<std::ptrdiff_t>(x - first) * Format::kDepth, pixel, Format::kDepth);
}

// Output pixels [first, last) of picture row y of a moved input, into dst.
template <class Format>
void MovedSpan(const FrameView& in, Vec2 offset, int y, int first, int last, uint8_t* dst) {
  const Source s = SourceOf(in, offset, y, Format::kDepth == 4);
  // Columns left of the input read its first texel, those from `high` on its last.
  const int leftmost = -s.whole, highest = s.width - 1 - s.whole;
  const int low = leftmost < first ? first : (leftmost > last ? last : leftmost);
  const int high = highest < low ? low : (highest > last ? last : highest);
  EdgeColumn<Format>(s, 0, first, low, dst);
  if (low < high) {
    uint8_t* middle = dst + static_cast<std::ptrdiff_t>(low - first) * Format::kDepth;
    if constexpr (Format::kDepth == 4) {
      BlendBytes(s, low, high, middle);
    } else {
      BlendFloats(s, low, high, middle);
    }
  }
  EdgeColumn<Format>(s, s.width - 1, high, last, dst + static_cast<std::ptrdiff_t>(high - first) * Format::kDepth);
}

// Pixels [first, last) of picture row y where the layers mix, a chunk at a time.
template <class Format>
void MixedSpan(const CpuJob& job, const ShiftedLayers& layers, int y, int first, int last, uint8_t* dst) {
  uint8_t moved[kMaxShiftedLayers][kChunk * 16];
  float values[4 * kChunk], sum[4 * kChunk];
  for (int start = first; start < last; start += kChunk) {
    const int count = last - start < kChunk ? last - start : kChunk;
    for (int i = 0; i < 4 * count; ++i) sum[i] = 0.0f;
    for (int l = 0; l < layers.count; ++l) {
      const ShiftedLayer& layer = layers.layer[l];
      MovedSpan<Format>(layer.second ? job.b : job.a, layer.offset, y, start, start + count, moved[l]);
      Format::LoadRow(moved[l], count, values);
      for (int i = 0; i < count; ++i) {
        const std::size_t p = static_cast<std::size_t>(layers.acrossRows ? y : start + i);
        const float colour = layers.colour[l][p], alpha = layers.alpha[l][p];
        for (int c = 0; c < 4; ++c) sum[4 * i + c] += values[4 * i + c] * (c == Format::kAlpha ? alpha : colour);
      }
    }
    Format::StoreRow(sum, count, dst + static_cast<std::ptrdiff_t>(start - first) * Format::kDepth);
  }
}

// Output pixels [first, last) of picture row y, drawn as the run `alone` says.
template <class Format>
void RunSpan(const CpuJob& job, const ShiftedLayers& layers, int alone, int y, int first, int last, uint8_t* dst) {
  if (alone >= 0) {
    const ShiftedLayer& layer = layers.layer[alone];
    MovedSpan<Format>(layer.second ? job.b : job.a, layer.offset, y, first, last, dst);
  } else {
    MixedSpan<Format>(job, layers, y, first, last, dst);
  }
}

template <class Format>
void LayerRows(const CpuJob& job, const ShiftedLayers& layers, int begin, int end) {
  const FrameView out = job.out;
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    uint8_t* dst = out.base + row * out.span;
    if (layers.acrossRows) {
      float colour[kMaxShiftedLayers], alpha[kMaxShiftedLayers];
      for (int i = 0; i < layers.count; ++i) {
        colour[i] = layers.colour[i][static_cast<std::size_t>(y)];
        alpha[i] = layers.alpha[i][static_cast<std::size_t>(y)];
      }
      RunSpan<Format>(job, layers, layers.Alone(colour, alpha), y, 0, out.width, dst);
      continue;
    }
    for (const ShiftedLayers::Run& run : layers.runs) {
      RunSpan<Format>(job, layers, run.alone, y, run.first, run.last,
                      dst + static_cast<std::ptrdiff_t>(run.first) * Format::kDepth);
    }
  }
}

}  // namespace Shifted

// Draws the stack over the whole output of `job` (CanShiftLayers holds).
template <class Format>
void RenderShiftedLayers(const CpuJob& job, const ShiftedLayers& layers) {
  const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * Format::kDepth * 2;
  Common::ParallelRows(job.out.height, bytesPerRow, [&job, &layers](int begin, int end) {
    Shifted::LayerRows<Format>(job, layers, begin, end);
  });
}

}  // namespace Transitions
