// The CPU shortcuts of some transitions against what they stand for: wipes
// that work out only the spans round their edges (8-bit frames) against the
// float path, which works out every pixel; pictures moved as whole rows
// against bilinear samples of the inputs worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "tests/Transitions/TransitionTestSupport.h"

namespace TransitionTest {
namespace {

using Transitions::AllTransitions;
using Transitions::TransitionInfo;

const TransitionInfo& Named(const char* name) {
  for (const TransitionInfo& info : AllTransitions()) {
    if (std::strcmp(info.name, name) == 0) return info;
  }
  ADD_FAILURE() << "no transition " << name;
  return AllTransitions()[0];
}

unsigned int ParamIndex(const TransitionInfo& info, const char* name) {
  for (unsigned int i = 0; i < info.definition.params.size(); ++i) {
    if (std::strcmp(info.definition.params[i].name, name) == 0) return i;
  }
  ADD_FAILURE() << info.name << " has no parameter " << name;
  return 0;
}

// Renders `info` with the values of preset `preset` in `format`, as 8-bit logical RGBA.
std::vector<uint8_t> RenderPreset(const TransitionInfo& info, unsigned int preset, int width, int height,
                                  uint32_t format, double progress) {
  auto effect = MakeEffect(info);
  TestHost* host = new TestHost();
  ComSmartPtr<IVideoHost> owner(host);
  for (unsigned int i = 0; i < info.definition.params.size(); ++i) {
    EffectParam value{};
    EXPECT_TRUE(effect->EnumPresetData(preset, i, &value));
    host->SetValue(i, value);
  }
  TestFrame a(width, height, format), b(width, height, format), out(width, height, format);
  a.Fill([](float u, float v) { return PictureA(u, v, true); });
  b.Fill([](float u, float v) { return PictureB(u, v, true); });
  RenderInfo render = MakeRenderInfo(progress);
  EXPECT_TRUE(effect->Render(host, a.Params(), b.Params(), out.Params(), &render));
  return out.Picture8();
}

// How many pixels of two pictures differ by more than two levels in some channel.
int PixelsApart(const std::vector<uint8_t>& p, const std::vector<uint8_t>& q) {
  if (p.size() != q.size()) return static_cast<int>(p.size() / 4);
  int apart = 0;
  for (size_t i = 0; i < p.size(); i += 4) {
    bool far = false;
    for (size_t c = i; c < i + 4; ++c) far = far || std::abs(p[c] - q[c]) > 2;
    apart += far ? 1 : 0;
  }
  return apart;
}

// Expects the 8-bit renders of each of `names`, every preset, two sizes and
// a few progress values, within two levels of the float path at all but
// `stray` pixels and `strayPerThousand` thousandths of the frame's pixels.
void ExpectEightBitMatchesFloat(std::initializer_list<const char*> names, int stray, int strayPerThousand = 0) {
  const int sizes[][2] = {{192, 108}, {61, 97}};
  for (const char* name : names) {
    const TransitionInfo& info = Named(name);
    for (unsigned int preset = 0; preset < info.definition.presets.size(); ++preset) {
      for (const auto& size : sizes) {
        for (double progress : {0.03, 0.3, 0.5, 0.77, 0.98}) {
          const auto bytes = RenderPreset(info, preset, size[0], size[1], kPixelFormatBGRA8, progress);
          const auto floats = RenderPreset(info, preset, size[0], size[1], kPixelFormatBGRA32, progress);
          EXPECT_LE(PixelsApart(bytes, floats), stray + size[0] * size[1] * strayPerThousand / 1000)
              << name << ", preset " << info.definition.presets[preset].name << ", " << size[0] << "x" << size[1]
              << ", progress " << progress;
        }
      }
    }
  }
}

// A pixel left out of an edge span would be copied from one input where it
// should be mixed, many levels off, and so would its neighbours along the
// edge; the weights in 256ths of the 8-bit path stay within a level or two.
// (The star's points, shaded everywhere, may leave a pixel or two at the
// centre, where rounding decides between directions.)
TEST(EdgeSpans, EightBitWipesMatchTheFloatPathPixelForPixel) {
  ExpectEightBitMatchesFloat({"Linear Wipe", "Clock Wipe", "Iris", "Blinds", "Checkerboard", "Random Blocks",
                              "Venetian Gaps", "Multi-Hand Clock", "Pinwheel", "Spiral Wipe", "Snowflake"},
                             2);
}

// The tiles and pattern wipes render their 8-bit rows themselves, with the
// terms of a row worked out once for the row and chunks (or, for Flip Tiles,
// tiles) of one input copied: a term of the row gone wrong, a chunk copied
// that should be mixed or a tail of a row left out would put whole runs of
// pixels many levels off.
TEST(PatternRows, EightBitTilesAndPatternsMatchTheFloatPathPixelForPixel) {
  ExpectEightBitMatchesFloat({"Gradient Wipe", "Polka Dots", "Squares Wire", "Hexagons", "Block Path", "Paint Drip",
                              "Dither Dissolve", "Flip Tiles"},
                             0);
}

// The 8-bit rows of the bent sheets and the ball (line tables, chunk
// weights, span samples) against the float path, in every preset, so in
// every direction a sheet bends: a line looked up on the wrong side, or a
// picture sampled along the wrong axis, puts whole stretches many levels off.
// Half a percent of the pixels may stray, along the folds.
TEST(SheetRows, EightBitSheetsMatchTheFloatPathInEveryPreset) {
  ExpectEightBitMatchesFloat({"Fold", "Roll", "Cylinder", "Sphere", "Swap"}, 0, 5);
}

// The 8-bit rows of the curling pages (chunks copied or darkened from their
// ends, points of the curl and the flap worked out in vector loops, two
// layers mixed in fixed point) against the float path, in every preset, so
// from every corner and side and with a plain back: a chunk taken for flat
// page that the flap reaches, a curl point on the wrong side of the fold or
// a layer mixed in the wrong order puts whole stretches many levels off.
// Half a percent of the pixels may stray, where the curl is seen edge on.
TEST(CurlRows, EightBitPagesMatchTheFloatPathInEveryPreset) {
  ExpectEightBitMatchesFloat({"Page Turn", "Page Peel"}, 0, 5);
}

// The 8-bit rows of the panels, boxes and covers (the looks of a chunk, its
// samples a span at a time, chunks wholly one layer or wholly one input
// written four pixels at a time) against the float path in every preset: a
// chunk taken for wholly one layer when it is not, or given the light or the
// input of another pixel, puts whole runs of pixels many levels off.
TEST(LookRows, EightBitLooksMatchTheFloatPathInEveryPreset) {
  ExpectEightBitMatchesFloat({"Cube", "Flip", "Inside Cube", "Swing", "Doors", "Grid Flip", "Tumble", "Reveal",
                              "Squeeze", "Stretch", "Bounce"},
                             0, 5);
}

// The bilinear sample of a test frame at texel coordinates (x, y), the edge texels repeating.
Rgba Bilinear(TestFrame& frame, double x, double y) {
  x = std::fmin(std::fmax(x, 0.0), frame.Width() - 1.0);
  y = std::fmin(std::fmax(y, 0.0), frame.Height() - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, frame.Width() - 1), y1 = std::min(y0 + 1, frame.Height() - 1);
  const double tx = x - x0, ty = y - y0;
  const Rgba c[4] = {frame.Get(x0, y0), frame.Get(x1, y0), frame.Get(x0, y1), frame.Get(x1, y1)};
  auto mix = [&](float Rgba::*channel) {
    const double top = c[0].*channel * (1.0 - tx) + c[1].*channel * tx;
    const double bottom = c[2].*channel * (1.0 - tx) + c[3].*channel * tx;
    return static_cast<float>(top * (1.0 - ty) + bottom * ty);
  };
  return {mix(&Rgba::r), mix(&Rgba::g), mix(&Rgba::b), mix(&Rgba::a)};
}

// Whether texel coordinates lie inside a frame, a pixel and a half from its
// edges, or well outside it, beyond the pixel over which its edge is blended.
bool WellInside(const TestFrame& frame, double x, double y) {
  return x >= 1.5 && y >= 1.5 && x <= frame.Width() - 2.5 && y <= frame.Height() - 2.5;
}
bool WellOutside(const TestFrame& frame, double x, double y) {
  return x < -1.5 || y < -1.5 || x > frame.Width() + 0.5 || y > frame.Height() + 0.5;
}

// Which pictures a transition moves: the incoming one always; the outgoing
// one too, or it stays where it is under the incoming one.
struct Motion {
  const char* effect;
  bool movesA;
};

// Push moves both pictures; Slide (with no shadow) moves the incoming one
// over the still outgoing one. Each direction, at a progress that does not
// land on whole pixels; pixels at the seam, where the pictures mix, are left out.
TEST(MovedRows, PushAndSlideShowBilinearSamplesOfTheMovedInputs) {
  const Motion motions[] = {{"Push", true}, {"Slide", false}};
  const double directions[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const Motion& motion : motions) {
    const TransitionInfo& info = Named(motion.effect);
    for (uint32_t format : {kPixelFormatBGRA8, kPixelFormatBGRA32}) {
      for (int direction = 0; direction < 4; ++direction) {
        TestHost* host = new TestHost();
        ComSmartPtr<IVideoHost> owner(host);
        host->SetValue(ParamIndex(info, "Direction"), MakeIntParam(kParamPopup, direction));
        host->SetValue(ParamIndex(info, "Curve"), MakeIntParam(kParamPopup, 0));
        if (!motion.movesA) host->SetValue(ParamIndex(info, "Shadow"), MakeSliderParam(0.0f));
        TestFrame a(50, 30, format), b(50, 30, format), out(50, 30, format);
        a.Fill([](float u, float v) { return PictureA(u, v, true); });
        b.Fill([](float u, float v) { return PictureB(u, v, true); });
        const double progress = 0.3137;
        auto effect = MakeEffect(info);
        RenderInfo render = MakeRenderInfo(progress);
        ASSERT_TRUE(effect->Render(host, a.Params(), b.Params(), out.Params(), &render));
        const double dx = directions[direction][0] * a.Width(), dy = directions[direction][1] * a.Height();
        // Each input is read at the output position less the direction x size x its travel.
        const double travelA = motion.movesA ? progress : 0.0, travelB = progress - 1.0;
        int checked = 0;
        for (int y = 0; y < out.Height(); ++y) {
          for (int x = 0; x < out.Width(); ++x) {
            const double ax = x - dx * travelA, ay = y - dy * travelA, bx = x - dx * travelB, by = y - dy * travelB;
            Rgba expected;
            if (WellInside(b, bx, by)) {
              expected = Bilinear(b, bx, by);
            } else if (motion.movesA ? WellInside(a, ax, ay) : WellOutside(b, bx, by)) {
              expected = Bilinear(a, ax, ay);
            } else {
              continue;
            }
            const Rgba got = out.Get(x, y);
            EXPECT_NEAR(got.r, expected.r, 1.5 / 255) << motion.effect << " " << direction << " at " << x << "," << y;
            EXPECT_NEAR(got.a, expected.a, 1.5 / 255) << motion.effect << " " << direction << " at " << x << "," << y;
            ++checked;
          }
        }
        EXPECT_GT(checked, out.Width() * out.Height() / 2) << motion.effect << " " << direction;
      }
    }
  }
}


// The largest difference of two pictures in any channel, in levels.
int WorstLevel(const std::vector<uint8_t>& p, const std::vector<uint8_t>& q) {
  if (p.size() != q.size()) return 255;
  int worst = 0;
  for (size_t i = 0; i < p.size(); ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
  return worst;
}

// Glow on 8-bit frames adds the terms of the blurred pictures, worked out on
// a grid coarser as the blur grows, to a fixed-point mix of the sharp ones;
// without a second input every pixel is shaded from the blurred pictures
// themselves. A second input of transparent black must give that picture:
// frames whose blur takes a grid of one, two and eight pixels.
TEST(BlurredTerms, GlowOnItsGridGivesThePixelByPixelPicture) {
  const TransitionInfo& glow = Named("Glow");
  const int sizes[][2] = {{96, 54}, {160, 400}, {64, 1080}};
  for (const auto& size : sizes) {
    TestFrame a(size[0], size[1], kPixelFormatBGRA8), black(size[0], size[1], kPixelFormatBGRA8),
        rows(size[0], size[1], kPixelFormatBGRA8), pixels(size[0], size[1], kPixelFormatBGRA8);
    a.Fill([](float u, float v) { return PictureA(u, v, true); });
    black.Fill([](float, float) { return Rgba{0.0f, 0.0f, 0.0f, 0.0f}; });
    auto effect = MakeEffect(glow);
    for (double progress : {0.3, 0.5}) {
      RenderInfo render = MakeRenderInfo(progress);
      ASSERT_TRUE(effect->Render(nullptr, a.Params(), black.Params(), rows.Params(), &render));
      ASSERT_TRUE(effect->Render(nullptr, a.Params(), nullptr, pixels.Params(), &render));
      EXPECT_LE(WorstLevel(rows.Picture8(), pixels.Picture8()), 3) << size[0] << "x" << size[1] << " progress " << progress;
    }
  }
}

// Echo Dissolve sums 8-bit frames of the output's size in fixed point, the
// trail included; float frames are summed pixel by pixel. Both must give the
// same picture, whatever the number of echoes.
TEST(TrailSums, EightBitEchoesGiveTheFloatPicture) {
  const TransitionInfo& echo = Named("Echo Dissolve");
  for (float echoes : {1.0f, 3.0f}) {
    for (double progress : {0.3, 0.7}) {
      std::vector<uint8_t> pictures[2];
      for (uint32_t format : {kPixelFormatBGRA8, kPixelFormatBGRA32}) {
        TestHost* host = new TestHost();
        ComSmartPtr<IVideoHost> owner(host);
        host->ServeFrames(true);
        host->SetValue(ParamIndex(echo, "Echoes"), MakeSliderParam((echoes - 1.0f) / 2.0f));
        TestFrame a(48, 27, format), b(48, 27, format), out(48, 27, format);
        a.Fill([](float u, float v) { return PictureA(u, v, true); });
        b.Fill([](float u, float v) { return PictureB(u, v, true); });
        auto effect = MakeEffect(echo);
        RenderInfo render = MakeRenderInfo(progress);
        ASSERT_TRUE(effect->Render(host, a.Params(), b.Params(), out.Params(), &render));
        pictures[format == kPixelFormatBGRA32] = out.Picture8();
      }
      EXPECT_LE(WorstLevel(pictures[0], pictures[1]), 1) << echoes << " echoes, progress " << progress;
    }
  }
}

}  // namespace
}  // namespace TransitionTest
