// No two transitions of the table look alike: every effect is rendered half
// way between the two test pictures, and every pair of results must differ by
// more than two renders of one effect may (the CPU against the GPU, or 8-bit
// against float frames, must agree to 40 dB): a pair closer than that is one
// effect twice, or one a setting of the other. Two effects may meet in one
// frame (a dip to black and a card seen edge-on are both black half way);
// such a pair must then differ a quarter and three quarters of the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/Transitions/TransitionTestSupport.h"

namespace TransitionTest {
namespace {

using Transitions::AllTransitions;
using Transitions::TransitionInfo;

constexpr double kSamePictureDb = 40.0;

// The effect at its defaults at `progress` from PictureA to PictureB, with a
// host that serves frames at other times (so that echoes show).
std::vector<uint8_t> RenderAt(const TransitionInfo& info, double progress) {
  TestFrame a(128, 72, kPixelFormatBGRA8), b(128, 72, kPixelFormatBGRA8), out(128, 72, kPixelFormatBGRA8);
  a.Fill([](float u, float v) { return PictureA(u, v, false); });
  b.Fill([](float u, float v) { return PictureB(u, v, false); });
  TestHost* host = new TestHost();
  ComSmartPtr<IVideoHost> owner(host);
  host->ServeFrames(true);
  auto effect = MakeEffect(info);
  RenderInfo render = MakeRenderInfo(progress);
  EXPECT_TRUE(effect->Render(host, a.Params(), b.Params(), out.Params(), &render)) << info.name;
  return out.Picture8();
}

// Whether two effects' renders at 0.25, 0.5 and 0.75 (in that order) look alike.
bool LookAlike(const std::vector<std::vector<uint8_t>>& first, const std::vector<std::vector<uint8_t>>& second,
               double* halfWayDb) {
  *halfWayDb = Psnr(first[1], second[1]);
  if (*halfWayDb < kSamePictureDb) return false;
  return Psnr(first[0], second[0]) >= kSamePictureDb && Psnr(first[2], second[2]) >= kSamePictureDb;
}

TEST(DistinctTransitions, NoTwoEffectsLookAlikeHalfWay) {
  std::vector<std::vector<std::vector<uint8_t>>> renders;
  for (const TransitionInfo& info : AllTransitions())
    renders.push_back({RenderAt(info, 0.25), RenderAt(info, 0.5), RenderAt(info, 0.75)});
  double closest = 0.0;
  std::string closestPair;
  for (size_t i = 0; i < renders.size(); ++i) {
    for (size_t j = i + 1; j < renders.size(); ++j) {
      double psnr = 0.0;
      const std::string pair = std::string(AllTransitions()[i].name) + " and " + AllTransitions()[j].name;
      EXPECT_FALSE(LookAlike(renders[i], renders[j], &psnr)) << pair << " are near-identical";
      if (psnr > closest && psnr < INFINITY) {
        closest = psnr;
        closestPair = pair;
      }
    }
  }
  std::printf("closest pair half way (short of equal): %s, %.1f dB\n", closestPair.c_str(), closest);
}

}  // namespace
}  // namespace TransitionTest
