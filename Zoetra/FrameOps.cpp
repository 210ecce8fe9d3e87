#include "Zoetra/FrameOps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace Zoetra {
namespace {

constexpr int kDepth8 = 4;
constexpr int kDepthFloat = 16;

// A checked view of a frame's rows.
struct Rows {
  uint8_t* first = nullptr;  // row 0
  std::ptrdiff_t span = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
  int alphaIndex = 3;

  uint8_t* Row(int k) const { return first + static_cast<std::ptrdiff_t>(k) * span; }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(depth); }
  // Lowest and one-past-highest byte the frame's rows cover.
  uintptr_t Low() const {
    return reinterpret_cast<uintptr_t>(span < 0 ? Row(height - 1) : first);
  }
  uintptr_t High() const {
    return reinterpret_cast<uintptr_t>(span < 0 ? first : Row(height - 1)) + RowBytes();
  }
};

// Checks a frame and describes its rows; false when it cannot be processed.
bool Describe(const FrameParams& frame, Rows* rows) {
  if (frame.buffer == nullptr || frame.width <= 0 || frame.height <= 0) return false;
  if (frame.depth != kDepth8 && frame.depth != kDepthFloat) return false;
  const long long rowBytes = static_cast<long long>(frame.width) * frame.depth;
  const long long span = frame.span;
  if (rowBytes > std::numeric_limits<int32_t>::max()) return false;
  if ((span < 0 ? -span : span) < rowBytes && frame.height > 1) return false;
  if (frame.depth == kDepthFloat) {
    if (reinterpret_cast<uintptr_t>(frame.buffer) % alignof(float) != 0 || span % 4 != 0) return false;
  }
  rows->first = static_cast<uint8_t*>(frame.buffer);
  rows->span = frame.span;
  rows->width = frame.width;
  rows->height = frame.height;
  rows->depth = frame.depth;
  rows->alphaIndex = IsAlphaFirstFormat(frame.format) ? 0 : 3;
  return true;
}

bool DescribeFloat(const FrameParams& frame, Rows* rows) {
  return Describe(frame, rows) && rows->depth == kDepthFloat;
}

// Restricts two frames to the region both cover; false when they share memory
// without being the same rows (a partial overlap cannot be processed safely).
bool Pair(Rows* src, Rows* dst) {
  const bool inPlace = src->first == dst->first && src->span == dst->span && src->depth == dst->depth;
  if (!inPlace && src->Low() < dst->High() && dst->Low() < src->High()) return false;
  const int width = std::min(src->width, dst->width);
  const int height = std::min(src->height, dst->height);
  src->width = dst->width = width;
  src->height = dst->height = height;
  return true;
}

// Every row runs on the calling thread. Each row kernel keeps up with memory
// on one core (measured at 1920x1080 beside memcpy), so more threads would
// not finish sooner; starting them would only add their cost, and on a busy
// machine the wait for a core to run them.
template <typename Fn>
void ForEachRow(const Rows& rows, Fn&& fn) {
  for (int k = 0; k < rows.height; ++k) fn(rows.Row(k));
}

template <typename Fn>
void ForEachRowPair(const Rows& src, const Rows& dst, Fn&& fn) {
  for (int k = 0; k < src.height; ++k) fn(src.Row(k), dst.Row(k));
}

inline float* AsFloats(uint8_t* row) { return reinterpret_cast<float*>(row); }

}  // namespace

bool CopyFrame(const FrameParams& src, const FrameParams& dst) {
  Rows in, out;
  if (!Describe(src, &in) || !Describe(dst, &out) || !Pair(&in, &out)) return false;
  const int width = in.width;
  if (in.depth == out.depth) {
    const std::size_t bytes = in.RowBytes();
    if (in.span == out.span && in.span == static_cast<std::ptrdiff_t>(bytes)) {
      // Both frames are one block of packed rows: one library copy, which picks
      // cache-bypassing stores for large blocks and is bound by memory, not
      // by the core, so more threads would not help.
      Pixels::CopyBytes(out.Row(0), in.Row(0), bytes * static_cast<std::size_t>(in.height));
    } else {
      ForEachRowPair(in, out, [bytes](uint8_t* s, uint8_t* d) { Pixels::CopyBytes(d, s, bytes); });
    }
  } else if (in.depth == kDepth8) {
    ForEachRowPair(in, out, [width](uint8_t* s, uint8_t* d) { Pixels::Expand8ToF(AsFloats(d), s, width); });
  } else {
    ForEachRowPair(in, out, [width](uint8_t* s, uint8_t* d) { Pixels::NarrowFTo8(d, AsFloats(s), width); });
  }
  return true;
}

bool SwapChannelOrder(const FrameParams& src, const FrameParams& dst) {
  Rows in, out;
  if (!Describe(src, &in) || !Describe(dst, &out) || in.depth != out.depth || !Pair(&in, &out)) return false;
  const int width = in.width;
  if (in.depth == kDepth8) {
    ForEachRowPair(in, out, [width](uint8_t* s, uint8_t* d) { Pixels::ReverseChannels8(d, s, width); });
  } else {
    ForEachRowPair(in, out,
                   [width](uint8_t* s, uint8_t* d) { Pixels::ReverseChannelsF(AsFloats(d), AsFloats(s), width); });
  }
  return true;
}

bool FillChannel(const FrameParams& frame, int channel, int value) {
  Rows rows;
  if (channel < 0 || channel > 3 || !Describe(frame, &rows)) return false;
  const int width = rows.width;
  if (rows.depth == kDepth8) {
    const auto byte = static_cast<uint8_t>(std::clamp(value, 0, 255));
    ForEachRow(rows, [=](uint8_t* row) { Pixels::FillChannel8(row, width, channel, byte); });
  } else {
    const float level = static_cast<float>(value) / 255.0f;
    ForEachRow(rows, [=](uint8_t* row) { Pixels::FillChannelF(AsFloats(row), width, channel, level); });
  }
  return true;
}

bool PermuteChannels(const FrameParams& frame, const int order[4]) {
  Rows rows;
  if (order == nullptr || !Describe(frame, &rows)) return false;
  int local[4];
  for (int c = 0; c < 4; ++c) {
    if (order[c] < 0 || order[c] > 3) return false;
    local[c] = order[c];
  }
  const int width = rows.width;
  if (rows.depth == kDepth8) {
    ForEachRow(rows, [&](uint8_t* row) { Pixels::PermuteChannels8(row, width, local); });
  } else {
    ForEachRow(rows, [&](uint8_t* row) { Pixels::PermuteChannelsF(AsFloats(row), width, local); });
  }
  return true;
}

bool Premultiply(FrameParams& frame) {
  Rows rows;
  if (!Describe(frame, &rows)) return false;
  const int width = rows.width, alpha = rows.alphaIndex;
  if (rows.depth == kDepth8) {
    ForEachRow(rows, [=](uint8_t* row) { Pixels::Premultiply8(row, width, alpha); });
  } else {
    ForEachRow(rows, [=](uint8_t* row) { Pixels::PremultiplyF(AsFloats(row), width, alpha); });
  }
  frame.premultAlpha = true;
  return true;
}

bool Unpremultiply(FrameParams& frame) {
  Rows rows;
  if (!Describe(frame, &rows)) return false;
  const int width = rows.width, alpha = rows.alphaIndex;
  if (rows.depth == kDepth8) {
    ForEachRow(rows, [=](uint8_t* row) { Pixels::Unpremultiply8(row, width, alpha); });
  } else {
    ForEachRow(rows, [=](uint8_t* row) { Pixels::UnpremultiplyF(AsFloats(row), width, alpha); });
  }
  frame.premultAlpha = false;
  return true;
}

bool R4FLToARGB32(const FrameParams& src, const FrameParams& dst) {
  Rows in, out;
  if (!DescribeFloat(src, &in) || !DescribeFloat(dst, &out) || !Pair(&in, &out)) return false;
  const int width = in.width;
  ForEachRowPair(in, out, [width](uint8_t* s, uint8_t* d) { Pixels::R4FLToARGB(AsFloats(d), AsFloats(s), width); });
  return true;
}

bool ARGB32ToR4FL(const FrameParams& src, const FrameParams& dst) {
  Rows in, out;
  if (!DescribeFloat(src, &in) || !DescribeFloat(dst, &out) || !Pair(&in, &out)) return false;
  const int width = in.width;
  ForEachRowPair(in, out, [width](uint8_t* s, uint8_t* d) { Pixels::ARGBToR4FL(AsFloats(d), AsFloats(s), width); });
  return true;
}

bool PrepareFloatInput(const FrameParams& frame, Pixels::FloatFrameRange* range) {
  Rows rows;
  if (!DescribeFloat(frame, &rows)) return false;
  Pixels::FloatFrameRange total{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0,
                                0};
  const int width = rows.width, alpha = rows.alphaIndex;
  ForEachRow(rows, [&](uint8_t* row) { Pixels::SanitiseF(AsFloats(row), width, alpha, &total); });
  if (total.minColour > total.maxColour) total.minColour = total.maxColour = 0.0f;  // no colour met
  if (range != nullptr) *range = total;
  return true;
}

bool EncodeFloatInput(const FrameParams& frame) {
  Rows rows;
  if (!DescribeFloat(frame, &rows)) return false;
  const int width = rows.width, alpha = rows.alphaIndex;
  const bool premultiplied = frame.premultAlpha;
  ForEachRow(rows, [=](uint8_t* row) { Pixels::EncodeGamma2F(AsFloats(row), width, alpha, premultiplied); });
  return true;
}

bool DecodeFloatOutput(const FrameParams& frame) {
  Rows rows;
  if (!DescribeFloat(frame, &rows)) return false;
  const int width = rows.width, alpha = rows.alphaIndex;
  const bool premultiplied = frame.premultAlpha;
  ForEachRow(rows, [=](uint8_t* row) { Pixels::DecodeGamma2F(AsFloats(row), width, alpha, premultiplied); });
  return true;
}

}  // namespace Zoetra
