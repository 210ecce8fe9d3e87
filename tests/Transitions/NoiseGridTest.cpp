// The noise fields worked out once per render give the noise of every pixel
// centre, as the per-pixel noise functions do.
#include <gtest/gtest.h>

#include "Effects/Transitions/Noise.h"

namespace Transitions {
namespace {

struct GridCase {
  const char* name;
  Vec2 size;
  Vec2 scale;
  Vec2 offset;
  float seed;
};

// Odd sizes, a lattice finer than the pixels, one far coarser, offsets on
// both sides of zero and seeds past the hash's period.
const GridCase kGridCases[] = {
    {"OnePixel", {1.0f, 1.0f}, {4.0f, 4.0f}, {0.0f, 0.0f}, 0.0f},
    {"ThreeBySeven", {3.0f, 7.0f}, {20.0f, 9.0f}, {-3.7f, 12.2f}, 5.0f},
    {"FinerThanPixels", {64.0f, 32.0f}, {150.0f, 80.0f}, {0.0f, -40.5f}, 300.0f},
    {"Wide", {1920.0f, 40.0f}, {7.1f, 4.0f}, {2.5f, 0.0f}, 17.0f},
};

TEST(NoiseGrid, GivesTheLayeredNoiseOfEveryPixelCentre) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    const LayeredNoiseGrid grid(c.size, c.scale, c.offset, c.seed);
    float worst = 0.0f;
    for (int y = 0; y < static_cast<int>(c.size.y); ++y) {
      for (int x = 0; x < static_cast<int>(c.size.x); ++x) {
        const Vec2 uv{(static_cast<float>(x) + 0.5f) / c.size.x, (static_cast<float>(y) + 0.5f) / c.size.y};
        const float expected = LayeredNoise(uv * c.scale + c.offset, c.seed);
        worst = Max(worst, Abs(grid.At(x, y) - expected));
      }
    }
    EXPECT_LT(worst, 1e-4f);
  }
}

}  // namespace
}  // namespace Transitions
