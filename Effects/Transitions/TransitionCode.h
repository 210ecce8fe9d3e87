// The code of one transition: its CPU function and its GLSL body, and the
// shared per-pixel plumbing that runs the CPU function over a frame.
//
// A transition is written once as a small struct:
//
//   struct Fade {
//     static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2 px, const auto& s);
//     static constexpr const char* kGlsl = "vec4 transition(vec2 uv, vec2 px) { ... }";
//   };
//
// Shade answers the colour of one output pixel: `uv` is its centre in
// normalised picture coordinates (0..1, y down), `px` its integer pixel index,
// `k` the per-frame constants and `s` the sources (the current pixel of each
// input, bilinear samples anywhere, frames at other times). kGlsl is the same
// function in GLSL 1.20 against the prelude (GlslPrelude.cpp), which offers
// the same names: progress, size, aspect, prm[], curA(), sampleA(uv) and so on.
// MakeCode<T>() instantiates the CPU plumbing for the four pixel formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/ParallelRows.h"
#include "Effects/Transitions/FrameAccess.h"
#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

// Parameter values of one render, decoded into plain numbers (prm[]).
inline constexpr int kMaxParamValues = 16;
// Frames at other times one transition may read.
inline constexpr int kMaxExtraFrames = 3;

// What every pixel of one render shares.
struct ShadeConstants {
  float progress = 0.0f;  // 0..1
  Vec2 size;              // output size in pixels
  float aspect = 1.0f;    // displayed width / height of the picture
  float prm[kMaxParamValues] = {};
  bool hasB = false;                     // a second input was given
  bool hasExtra[kMaxExtraFrames] = {};   // the host answered that frame request
};

// One CPU render: checked frames of one format and the constants.
struct CpuJob {
  uint32_t format = kPixelFormatBGRA8;
  FrameView a;  // first input
  FrameView b;  // second input; empty means transparent black
  FrameView out;
  FrameView extra[kMaxExtraFrames];  // frames at other times; empty when missing
  ShadeConstants k;
};

// Frames at other times a transition wants: offsets in frames from the
// current one (negative = earlier).
struct FrameRequest {
  int count = 0;
  int offsets[kMaxExtraFrames] = {};
};

struct TransitionCode {
  bool (*renderCpu)(const CpuJob& job);
  const char* glsl;  // defines vec4 transition(vec2 uv, vec2 px)
  FrameRequest (*requestFrames)(const float* prm);  // null when only the inputs are read
};

// The inputs as a transition function sees them on the CPU.
template <class Format>
class CpuSources {
 public:
  explicit CpuSources(const CpuJob& job) : job_(job) {}

  void SetRow(int y) {
    rowA_ = job_.a.PictureRow(y < job_.a.height ? y : job_.a.height - 1);
    rowB_ = job_.b.Empty() ? nullptr : job_.b.PictureRow(y < job_.b.height ? y : job_.b.height - 1);
  }
  void SetColumn(int x) {
    offsetA_ = static_cast<std::ptrdiff_t>(x < job_.a.width ? x : job_.a.width - 1) * Format::kDepth;
    offsetB_ = static_cast<std::ptrdiff_t>(x < job_.b.width ? x : job_.b.width - 1) * Format::kDepth;
  }

  // The pixel of each input at the output pixel's index (clamped to the input).
  Vec4 A() const { return Format::Load(rowA_ + offsetA_); }
  Vec4 B() const { return rowB_ ? Format::Load(rowB_ + offsetB_) : Vec4{}; }
  // Bilinear samples at normalised picture coordinates.
  Vec4 A(Vec2 uv) const { return Pixel::Sample<Format>(job_.a, uv); }
  Vec4 B(Vec2 uv) const { return job_.b.Empty() ? Vec4{} : Pixel::Sample<Format>(job_.b, uv); }
  // Frame `i` of the transition's request; the first input when the host had none.
  Vec4 Extra(int i, Vec2 uv) const {
    return job_.extra[i].Empty() ? A(uv) : Pixel::Sample<Format>(job_.extra[i], uv);
  }

 private:
  const CpuJob& job_;
  const uint8_t* rowA_ = nullptr;
  const uint8_t* rowB_ = nullptr;
  std::ptrdiff_t offsetA_ = 0;
  std::ptrdiff_t offsetB_ = 0;
};

template <class T, class Format>
void ShadeRows(const CpuJob& job, int begin, int end) {
  CpuSources<Format> sources(job);
  const FrameView& out = job.out;
  const float width = job.k.size.x, height = job.k.size.y;
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    sources.SetRow(y);
    uint8_t* dst = out.base + row * out.span;
    const float py = static_cast<float>(y);
    const float v = (py + 0.5f) / height;
    for (int x = 0; x < out.width; ++x) {
      sources.SetColumn(x);
      const float px = static_cast<float>(x);
      const Vec4 c = T::Shade(job.k, Vec2{(px + 0.5f) / width, v}, Vec2{px, py}, sources);
      Format::Store(dst + static_cast<std::ptrdiff_t>(x) * Format::kDepth, c);
    }
  }
}

template <class T, class Format>
bool RenderRows(const CpuJob& job) {
  const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * Format::kDepth * 3;
  Common::ParallelRows(job.out.height, bytesPerRow,
                       [&job](int begin, int end) { ShadeRows<T, Format>(job, begin, end); });
  return true;
}

// Runs T over the whole output frame of `job`; false for an unsupported format.
template <class T>
bool RenderCpu(const CpuJob& job) {
  switch (job.format) {
    case kPixelFormatBGRA8:
      return RenderRows<T, Pixel::Bgra8>(job);
    case kPixelFormatARGB8:
      return RenderRows<T, Pixel::Argb8>(job);
    case kPixelFormatBGRA32:
      return RenderRows<T, Pixel::Bgra32>(job);
    case kPixelFormatARGB32:
      return RenderRows<T, Pixel::Argb32>(job);
    default:
      return false;
  }
}

template <class T>
constexpr TransitionCode MakeCode() {
  TransitionCode code{&RenderCpu<T>, T::kGlsl, nullptr};
  if constexpr (requires(const float* prm) { T::RequestFrames(prm); }) code.requestFrames = &T::RequestFrames;
  return code;
}

}  // namespace Transitions
