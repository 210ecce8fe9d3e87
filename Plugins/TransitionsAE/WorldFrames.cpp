#include "Plugins/TransitionsAE/WorldFrames.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace TransitionsAE {
namespace {

constexpr float kDeepMax = static_cast<float>(PF_MAX_CHAN16);

unsigned char* RowOf(void* base, int span, int y) {
  return static_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(y) * span;
}

// Calls convert(source channel, target channel) for every channel of a
// world's size, rows `sourceSpan` and `targetSpan` apart, channels
// `sourceBytes` and `targetBytes` wide.
template <class Convert>
void ForEachChannel(const PF_EffectWorld& world, const void* source, int sourceSpan, int sourceBytes, void* target,
                    int targetSpan, int targetBytes, Convert convert) {
  for (int y = 0; y < world.height; ++y) {
    const unsigned char* from = static_cast<const unsigned char*>(source) + static_cast<std::ptrdiff_t>(y) * sourceSpan;
    unsigned char* to = RowOf(target, targetSpan, y);
    for (int i = 0; i < world.width * 4; ++i) convert(from + sourceBytes * i, to + targetBytes * i);
  }
}

}  // namespace

FrameParams DescribeWorld(const PF_LayerDef& world, int depth, uint32_t format, bool flipped) {
  FrameParams frame{};
  frame.buffer = world.data;
  frame.width = world.width;
  frame.height = world.height;
  frame.span = world.rowbytes;
  frame.depth = depth;
  frame.format = format;
  frame.flipped = flipped;
  return frame;
}

void Deep16ToFloat(const PF_EffectWorld& world, const FrameParams& frame) {
  ForEachChannel(world, world.data, world.rowbytes, 2, frame.buffer, frame.span, 4,
                 [](const unsigned char* from, unsigned char* to) {
                   A_u_short channel;
                   std::memcpy(&channel, from, sizeof channel);
                   const float level = channel / kDeepMax;
                   std::memcpy(to, &level, sizeof level);
                 });
}

void FloatToDeep16(const FrameParams& frame, const PF_EffectWorld& world) {
  ForEachChannel(world, frame.buffer, frame.span, 4, world.data, world.rowbytes, 2,
                 [](const unsigned char* from, unsigned char* to) {
                   float level;
                   std::memcpy(&level, from, sizeof level);
                   const float held = std::isnan(level) ? 0.0f : std::fmin(std::fmax(level, 0.0f), 1.0f);
                   const auto channel = static_cast<A_u_short>(held * kDeepMax + 0.5f);
                   std::memcpy(to, &channel, sizeof channel);
                 });
}

uint32_t SwitchedChannelOrder(uint32_t format) {
  switch (format) {
    case kPixelFormatARGB8:
      return kPixelFormatBGRA8;
    case kPixelFormatBGRA8:
      return kPixelFormatARGB8;
    case kPixelFormatARGB32:
      return kPixelFormatBGRA32;
    case kPixelFormatBGRA32:
      return kPixelFormatARGB32;
    default:
      return format;
  }
}

A_long TimeFromSeconds(double scale, double seconds) {
  const double time = scale * seconds + 0.5;
  if (std::isnan(time)) return 0;
  if (time <= static_cast<double>(std::numeric_limits<A_long>::min())) return std::numeric_limits<A_long>::min();
  if (time >= static_cast<double>(std::numeric_limits<A_long>::max())) return std::numeric_limits<A_long>::max();
  return static_cast<A_long>(time);
}

}  // namespace TransitionsAE
