// The CPU form of the transitions that sample both inputs at one moved point
// and mix the two samples with one weight for the whole frame (Ripple and
// Swirl, Distortions.cpp). Bilinear sampling is linear, so such a pixel is
// the sample at that point of the two inputs mixed beforehand: a render mixes
// the frames once, at memory speed, and then samples the mix once a pixel
// instead of each input.
//
// The transition says so with
//   static Vec2 Warp(const Setup& f, Vec2 uv);  // the point both inputs are sampled at
//   static float WarpMix(const Setup& f);       // the second input's share
// where Setup is what its PrepareShading gives; Warp runs for every pixel and
// is written without branches, so its loop runs on vectors. A transition
// whose points are cheaper worked out a span at a time offers instead
//   static void WarpSpan(const Setup& f, int y, int first, int count, float* qx, float* qy);
// the points of `count` pixels of picture row y from column `first` on.
// 8-bit renders sample the mix a span at a time (SpanSampling.h).
// A transition whose map is the identity outside a span of each row says so with
//   static void MovedSpan(const Setup& f, int y, int width, int* first, int* end);
// the columns [first, end) of picture row y outside which Warp leaves every
// point where it is (to within rounding): the rest of the row is a copy of the mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Effects/Transitions/SpanSampling.h"
#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

namespace Warped {

// The first `count` elements of `storage`, grown to hold them: memory a
// thread keeps between renders, so that a render neither faults in fresh
// pages nor clears what it is about to overwrite.
template <class T>
T* Grown(std::vector<T>& storage, std::size_t count) {
  if (storage.size() < count) storage.resize(count);
  return storage.data();
}

// The mix of the two inputs, held by the calling thread between renders.
inline FrameView MixFrame(const CpuJob& job, int depth) {
  thread_local std::vector<uint8_t> storage;
  const std::size_t span = static_cast<std::size_t>(job.out.width) * static_cast<std::size_t>(depth);
  FrameView view;
  view.base = Grown(storage, span * static_cast<std::size_t>(job.out.height));
  view.width = job.out.width;
  view.height = job.out.height;
  view.span = static_cast<std::ptrdiff_t>(span);
  return view;
}

// Rows [begin, end) of the mix, for float frames (8-bit ones use MixByteRows).
inline void MixFloatRows(const CpuJob& job, float t, int begin, int end) {
  const int count = job.out.width * 4;
  for (int y = begin; y < end; ++y) {
    const uint8_t* a = job.a.PictureRow(y);
    const uint8_t* b = job.b.PictureRow(y);
    uint8_t* dst = job.out.PictureRow(y);
    for (int i = 0; i < count; ++i) {
      Pixel::StoreFloat(dst + 4 * i, Mix(Pixel::LoadFloat(a + 4 * i), Pixel::LoadFloat(b + 4 * i), t));
    }
  }
}

// Whether both inputs are there and have the output's size.
inline bool InputsFit(const CpuJob& job) {
  const auto fits = [&job](const FrameView& v) { return v.width == job.out.width && v.height == job.out.height; };
  return !job.b.Empty() && fits(job.a) && fits(job.b);
}

// Rows of output taken together: a warp that turns the picture reads a
// source row for each few output pixels, so a tile of a chunk of columns
// across a few rows reuses what its first row brought into the cache.
inline constexpr int kTileRows = 8;

template <class T, class Setup>
concept MovesWithin = requires(const Setup& f, int* column) { T::MovedSpan(f, 0, 0, column, column); };

// The columns [*first, *end) of picture row y that Warp moves: all of them
// unless the transition says otherwise.
template <class T, class Setup>
void MovedColumns(const Setup& f, int y, int width, int* first, int* end) {
  *first = 0;
  *end = width;
  if constexpr (MovesWithin<T, Setup>) {
    T::MovedSpan(f, y, width, first, end);
    *first = *first < 0 ? 0 : *first > width ? width : *first;
    *end = *end < *first ? *first : *end > width ? width : *end;
  }
}

template <class T, class Setup>
concept WarpsSpans = requires(const Setup& f, float* q) { T::WarpSpan(f, 0, 0, 0, q, q); };

// The sample points of `count` pixels of picture row y from column `first` on.
template <class T, class Setup>
void WarpPoints(const Setup& f, const CpuJob& job, int y, int first, int count, float* qx, float* qy) {
  if constexpr (WarpsSpans<T, Setup>) {
    T::WarpSpan(f, y, first, count, qx, qy);
  } else {
    const float perWidth = 1.0f / job.k.size.x;
    const float v = (static_cast<float>(y) + 0.5f) / job.k.size.y;
    for (int i = 0; i < count; ++i) {
      const Vec2 q = T::Warp(f, Vec2{(static_cast<float>(first + i) + 0.5f) * perWidth, v});
      qx[i] = q.x;
      qy[i] = q.y;
    }
  }
}

// Normalised coordinates along an axis of `size` texels to 256ths of a
// texel, clamped to the texel centres as Pixel::TexelX does (NaN to 0), in a
// loop without branches.
inline void FixedPoints(const float* q, int count, float size, int* fixed) {
  const float last = size - 1.0f;
  for (int i = 0; i < count; ++i) fixed[i] = static_cast<int>(Min(Max(q[i] * size - 0.5f, 0.0f), last) * 256.0f + 0.5f);
}

// Output rows [begin, end) in storage order: the points of a chunk of a row,
// then the samples of the mix there, as floats or, for 8-bit frames, a span
// of bytes straight into the output; the columns the map leaves in place are
// copies of the mix.
template <class T, class Setup, class Format>
void WarpRows(const CpuJob& job, const Setup& f, const Pixel::SampleFrame& mixed, int begin, int end) {
  const FrameView out = job.out;
  float qx[kChunk], qy[kChunk];
  [[maybe_unused]] int ix[kChunk], iy[kChunk];
  [[maybe_unused]] float values[4 * kChunk];
  int moved[2 * kTileRows];  // the first and end columns each row of a tile moves
  for (int top = begin; top < end; top += kTileRows) {
    const int bottom = top + kTileRows < end ? top + kTileRows : end;
    for (int row = top; row < bottom; ++row) {
      const int y = out.flipped ? out.height - 1 - row : row;
      int* span = moved + 2 * (row - top);
      MovedColumns<T>(f, y, out.width, span, span + 1);
      const uint8_t* from = mixed.top + y * mixed.rowStep;
      uint8_t* dst = out.base + row * out.span;
      std::memcpy(dst, from, static_cast<std::size_t>(span[0]) * Format::kDepth);
      const std::ptrdiff_t after = static_cast<std::ptrdiff_t>(span[1]) * Format::kDepth;
      std::memcpy(dst + after, from + after, static_cast<std::size_t>(out.width - span[1]) * Format::kDepth);
    }
    for (int left = 0; left < out.width; left += kChunk) {
      for (int row = top; row < bottom; ++row) {
        const int* span = moved + 2 * (row - top);
        const int first = left > span[0] ? left : span[0];
        const int last = left + kChunk < span[1] ? left + kChunk : span[1];
        if (first >= last) continue;
        const int count = last - first;
        const int y = out.flipped ? out.height - 1 - row : row;
        WarpPoints<T>(f, job, y, first, count, qx, qy);
        uint8_t* dst = out.base + row * out.span + static_cast<std::ptrdiff_t>(first) * Format::kDepth;
        if constexpr (Format::kDepth == 4) {
          FixedPoints(qx, count, mixed.widthF, ix);
          FixedPoints(qy, count, mixed.heightF, iy);
          Spans::SampleSpan(mixed, ix, iy, count, dst);
        } else {
          for (int i = 0; i < count; ++i) {
            const Pixel::Float4 sample = Pixel::SampleStored<Format>(mixed, Vec2{qx[i], qy[i]});
            for (int c = 0; c < 4; ++c) values[4 * i + c] = sample[c];
          }
          Format::StoreRow(values, count, dst);
        }
      }
    }
  }
}

}  // namespace Warped

// Renders T over the whole output of `job` as the sample of the mixed
// inputs; false (nothing written) unless both inputs have the output's size.
template <class T, class Format>
bool RenderWarpedMix(const CpuJob& job) {
  if (!Warped::InputsFit(job)) return false;
  const auto f = T::PrepareShading(job.k);
  const float t = T::WarpMix(f);
  CpuJob mixing = job;
  mixing.out = Warped::MixFrame(job, Format::kDepth);
  const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * Format::kDepth * 3;
  Common::ParallelRows(job.out.height, bytesPerRow, [&mixing, t](int begin, int end) {
    if constexpr (Format::kDepth == 4) {
      MixByteRows(mixing, t, begin, end);
    } else {
      Warped::MixFloatRows(mixing, t, begin, end);
    }
  });
  const Pixel::SampleFrame mixed(mixing.out);
  Common::ParallelRows(job.out.height, bytesPerRow, [&job, &f, &mixed](int begin, int end) {
    Warped::WarpRows<T, decltype(f), Format>(job, f, mixed, begin, end);
  });
  return true;
}

}  // namespace Transitions
