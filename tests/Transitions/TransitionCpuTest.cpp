// CPU renders of every transition of the table: exact ends, agreement across
// pixel formats and storage layouts, odd shapes without stray reads or writes,
// and the handling of bad frames, host values and frames at other times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "tests/Transitions/TransitionTestSupport.h"

namespace TransitionTest {
namespace {

using Transitions::AllTransitions;
using Transitions::FindTransition;
using Transitions::TransitionInfo;

constexpr uint32_t kFormats[] = {kPixelFormatBGRA8, kPixelFormatARGB8, kPixelFormatBGRA32, kPixelFormatARGB32};

void FillInputs(TestFrame& a, TestFrame& b, bool withAlpha) {
  a.Fill([withAlpha](float u, float v) { return PictureA(u, v, withAlpha); });
  b.Fill([withAlpha](float u, float v) { return PictureB(u, v, withAlpha); });
}

bool Render(IVideoEffect* effect, TestFrame& a, TestFrame* b, TestFrame& out, double progress,
            IVideoHost* host = nullptr) {
  RenderInfo info = MakeRenderInfo(progress);
  return effect->Render(host, a.Params(), b ? b->Params() : nullptr, out.Params(), &info);
}

// The picture one effect renders from the two test pictures in one layout.
std::vector<uint8_t> RenderPicture(const TransitionInfo& info, int width, int height, uint32_t format,
                                   double progress, Layout layoutA = {}, Layout layoutB = {}, Layout layoutOut = {}) {
  TestFrame a(width, height, format, layoutA), b(width, height, format, layoutB),
      out(width, height, format, layoutOut);
  FillInputs(a, b, true);
  auto effect = MakeEffect(info);
  EXPECT_TRUE(Render(effect.Get(), a, &b, out, progress));
  EXPECT_TRUE(out.GuardsIntact());
  return out.Picture8();
}

// A host that serves the values of preset `preset` of `effect`.
ComSmartPtr<IVideoHost> PresetHost(IVideoGPUEffect* effect, const TransitionInfo& info, unsigned int preset) {
  TestHost* host = new TestHost();
  ComSmartPtr<IVideoHost> owner(host);
  host->ServeFrames(true);
  for (unsigned int i = 0; i < info.definition.params.size(); ++i) {
    EffectParam value{};
    EXPECT_TRUE(effect->EnumPresetData(preset, i, &value));
    host->SetValue(i, value);
  }
  return owner;
}

class EveryTransition : public ::testing::TestWithParam<uint32_t> {
 protected:
  const TransitionInfo& Info() const { return *FindTransition(GetParam()); }
};

// Progress 0 gives the outgoing picture and progress 1 the incoming one, to
// the bit, in both 8-bit channel orders and with or without alpha.
TEST_P(EveryTransition, EndsExactlyOnItsInputs) {
  for (uint32_t format : {kPixelFormatBGRA8, kPixelFormatARGB8}) {
    for (bool withAlpha : {false, true}) {
      TestFrame a(64, 36, format), b(64, 36, format), out(64, 36, format);
      FillInputs(a, b, withAlpha);
      auto effect = MakeEffect(Info());
      ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.0));
      EXPECT_EQ(out.Picture8(), a.Picture8()) << "progress 0, format " << format << ", alpha " << withAlpha;
      ASSERT_TRUE(Render(effect.Get(), a, &b, out, 1.0));
      EXPECT_EQ(out.Picture8(), b.Picture8()) << "progress 1, format " << format << ", alpha " << withAlpha;
    }
  }
}

TEST_P(EveryTransition, EightBitAndFloatFramesAgree) {
  for (double progress : {0.25, 0.5, 0.75}) {
    const auto bytes = RenderPicture(Info(), 160, 90, kPixelFormatBGRA8, progress);
    const auto floats = RenderPicture(Info(), 160, 90, kPixelFormatBGRA32, progress);
    EXPECT_GE(Psnr(bytes, floats), 40.0) << "progress " << progress;
  }
}

TEST_P(EveryTransition, ChannelOrdersGiveTheSamePicture) {
  EXPECT_EQ(RenderPicture(Info(), 48, 30, kPixelFormatBGRA8, 0.4), RenderPicture(Info(), 48, 30, kPixelFormatARGB8, 0.4));
  EXPECT_EQ(RenderPicture(Info(), 48, 30, kPixelFormatBGRA32, 0.4),
            RenderPicture(Info(), 48, 30, kPixelFormatARGB32, 0.4));
}

// Padding, bottom-up storage and the flipped flag change where rows lie, never the picture.
TEST_P(EveryTransition, StorageLayoutsGiveTheSamePicture) {
  const Layout tight{}, padded{12, false, false}, negative{4, true, false}, flipped{0, false, true},
      flippedNegative{8, true, true};
  for (uint32_t format : {kPixelFormatBGRA8, kPixelFormatBGRA32}) {
    const auto reference = RenderPicture(Info(), 40, 24, format, 0.4, tight, tight, tight);
    EXPECT_EQ(RenderPicture(Info(), 40, 24, format, 0.4, padded, negative, flipped), reference);
    EXPECT_EQ(RenderPicture(Info(), 40, 24, format, 0.4, flipped, flipped, flipped), reference);
    EXPECT_EQ(RenderPicture(Info(), 40, 24, format, 0.4, flippedNegative, padded, negative), reference);
  }
}

// Tiny and narrow frames, every layout, inputs of other sizes than the
// output, and a missing second input: nothing outside the pictures is read
// (the sanitizer build checks) or written (the guard bytes check).
TEST_P(EveryTransition, OddShapesStayInsideTheirFrames) {
  const Layout layouts[] = {{}, {3, false, false}, {0, true, false}, {5, true, true}};
  const int sizes[][2] = {{1, 1}, {3, 7}, {7, 3}, {2, 2}};
  for (uint32_t format : kFormats) {
    for (const auto& size : sizes) {
      for (const Layout& layout : layouts) {
        TestFrame a(size[0], size[1], format, layout), b(size[1], size[0], format, layout),
            out(size[0], size[1], format, layout);
        FillInputs(a, b, true);
        auto effect = MakeEffect(Info());
        for (double progress : {0.0, 0.3, 0.7, 1.0}) {
          ASSERT_TRUE(Render(effect.Get(), a, &b, out, progress));
          ASSERT_TRUE(Render(effect.Get(), a, nullptr, out, progress));
        }
        EXPECT_TRUE(out.GuardsIntact()) << size[0] << "x" << size[1];
        EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact());
      }
    }
  }
}

// A second input that is absent or has no pixels counts as transparent black.
TEST_P(EveryTransition, MissingSecondInputIsTransparentBlack) {
  TestFrame a(32, 18, kPixelFormatBGRA8), out(32, 18, kPixelFormatBGRA8), noPixels(32, 18, kPixelFormatBGRA8);
  a.Fill([](float u, float v) { return PictureA(u, v, true); });
  noPixels.Params()->buffer = nullptr;
  const std::vector<uint8_t> black(32 * 18 * 4, 0);
  auto effect = MakeEffect(Info());
  ASSERT_TRUE(Render(effect.Get(), a, nullptr, out, 1.0));
  EXPECT_EQ(out.Picture8(), black);
  ASSERT_TRUE(Render(effect.Get(), a, &noPixels, out, 1.0));
  EXPECT_EQ(out.Picture8(), black);
  ASSERT_TRUE(Render(effect.Get(), a, nullptr, out, 0.0));
  EXPECT_EQ(out.Picture8(), a.Picture8());
}

// Rendering into the memory of the first input gives what a separate output would.
TEST_P(EveryTransition, OutputMayShareTheFirstInputsMemory) {
  const auto separate = RenderPicture(Info(), 40, 24, kPixelFormatBGRA8, 0.45);
  TestFrame a(40, 24, kPixelFormatBGRA8), b(40, 24, kPixelFormatBGRA8);
  FillInputs(a, b, true);
  auto effect = MakeEffect(Info());
  ASSERT_TRUE(Render(effect.Get(), a, &b, a, 0.45));
  EXPECT_EQ(a.Picture8(), separate);
}

// Values a host should never send (NaN, out-of-range items, huge sliders)
// are taken as the nearest valid ones; the render still succeeds.
TEST_P(EveryTransition, SurvivesNonsenseParameterValues) {
  TestHost* host = new TestHost();
  ComSmartPtr<IVideoHost> owner(host);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (unsigned int i = 0; i < Info().definition.params.size(); ++i) {
    const ParamType type = Info().definition.params[i].type;
    EffectParam bad{};
    if (type == kParamPoint) bad = MakePointParam(nan, 1e30f);
    if (type == kParamPopup) bad = MakeIntParam(kParamPopup, 1000);
    if (type == kParamSlider) bad = MakeSliderParam(i % 2 ? nan : 1e9f);
    if (type == kParamColor) bad = MakeIntParam(kParamColor, -1);
    if (type == kParamCheckbox) bad.data[0] = 0xFF;
    bad.type = type;
    host->SetValue(i, bad);
  }
  TestFrame a(24, 16, kPixelFormatBGRA8), b(24, 16, kPixelFormatBGRA8), out(24, 16, kPixelFormatBGRA8);
  FillInputs(a, b, false);
  auto effect = MakeEffect(Info());
  for (double progress : {0.0, 0.5, 1.0, std::numeric_limits<double>::quiet_NaN(), -3.0, 7.0})
    EXPECT_TRUE(Render(effect.Get(), a, &b, out, progress, host));
  EXPECT_TRUE(out.GuardsIntact());
}

// Every preset names a value of the right type for every parameter.
TEST_P(EveryTransition, PresetsDescribeEveryParameter) {
  auto effect = MakeEffect(Info());
  unsigned int presets = 0;
  while (effect->EnumPreset(presets)) ++presets;
  EXPECT_EQ(presets, Info().definition.presets.size());
  for (unsigned int p = 0; p < presets; ++p) {
    for (unsigned int i = 0; i < Info().definition.params.size(); ++i) {
      EffectParam value{};
      ASSERT_TRUE(effect->EnumPresetData(p, i, &value));
      EXPECT_EQ(value.type, static_cast<uint32_t>(Info().definition.params[i].type));
    }
    EffectParam value{};
    EXPECT_FALSE(effect->EnumPresetData(p, static_cast<unsigned int>(Info().definition.params.size()), &value));
  }
  EffectParam value{};
  EXPECT_FALSE(effect->EnumPresetData(presets, 0, &value));
}

// Each preset renders something other than the defaults (presets are not dead entries).
TEST_P(EveryTransition, PresetsChangeTheRender) {
  auto effect = MakeEffect(Info());
  TestFrame a(64, 36, kPixelFormatBGRA8), b(64, 36, kPixelFormatBGRA8), out(64, 36, kPixelFormatBGRA8);
  FillInputs(a, b, false);
  TestHost* plain = new TestHost();
  ComSmartPtr<IVideoHost> plainOwner(plain);
  plain->ServeFrames(true);
  ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.4, plain));
  const auto defaults = out.Picture8();
  for (unsigned int p = 1; p < Info().definition.presets.size(); ++p) {
    const ComSmartPtr<IVideoHost> host = PresetHost(effect.Get(), Info(), p);
    ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.4, host.Get()));
    EXPECT_NE(out.Picture8(), defaults) << "preset " << Info().definition.presets[p].name;
  }
}

// Every preset (and so each direction, hinge and axis of the effects that
// have them) renders alike in 8-bit and float frames.
TEST_P(EveryTransition, PresetsAgreeInEightBitAndFloatFrames) {
  for (unsigned int p = 1; p < Info().definition.presets.size(); ++p) {
    std::vector<uint8_t> pictures[2];
    const uint32_t formats[2] = {kPixelFormatBGRA8, kPixelFormatBGRA32};
    for (int k = 0; k < 2; ++k) {
      TestFrame a(160, 90, formats[k]), b(160, 90, formats[k]), out(160, 90, formats[k]);
      FillInputs(a, b, true);
      auto effect = MakeEffect(Info());
      const ComSmartPtr<IVideoHost> host = PresetHost(effect.Get(), Info(), p);
      ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.5, host.Get()));
      pictures[k] = out.Picture8();
    }
    EXPECT_GE(Psnr(pictures[0], pictures[1]), 40.0) << "preset " << Info().definition.presets[p].name;
  }
}

// Whether the output is marked premultiplied follows the input for effects
// that report it, and is left alone by the others.
TEST_P(EveryTransition, OutputAlphaMarkFollowsTheCaps) {
  for (bool premultiplied : {false, true}) {
    TestFrame a(8, 8, kPixelFormatBGRA8), b(8, 8, kPixelFormatBGRA8), out(8, 8, kPixelFormatBGRA8);
    a.Params()->premultAlpha = b.Params()->premultAlpha = premultiplied;
    out.Params()->premultAlpha = !premultiplied;
    auto effect = MakeEffect(Info());
    ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.5));
    if (Info().caps & kEffectCapPremultOutput)
      EXPECT_EQ(out.Params()->premultAlpha, premultiplied);
    else
      EXPECT_EQ(out.Params()->premultAlpha, !premultiplied);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryTransition, ::testing::ValuesIn(AllIds()), IdName);

// ---------------------------------------------------------------------------
// Frames that cannot be rendered

class BadFrames : public ::testing::Test {
 protected:
  BadFrames() : a(16, 8, kPixelFormatBGRA8), b(16, 8, kPixelFormatBGRA8), out(16, 8, kPixelFormatBGRA8) {
    FillInputs(a, b, false);
  }
  // The render fails and leaves every byte of the output as it was.
  void ExpectRefused(IVideoEffect* effect, FrameParams* in1, FrameParams* in2, FrameParams* target) {
    const auto before = out.Picture8();
    RenderInfo info = MakeRenderInfo(0.5);
    EXPECT_FALSE(effect->Render(nullptr, in1, in2, target, &info));
    EXPECT_EQ(out.Picture8(), before);
    EXPECT_TRUE(out.GuardsIntact());
  }
  TestFrame a, b, out;
};

TEST_F(BadFrames, AreRefusedWithoutTouchingTheOutput) {
  auto effect = MakeEffect(*FindTransition(0));
  ExpectRefused(effect.Get(), nullptr, b.Params(), out.Params());
  ExpectRefused(effect.Get(), a.Params(), b.Params(), nullptr);
  EXPECT_FALSE(effect->Render(nullptr, a.Params(), b.Params(), out.Params(), nullptr));

  FrameParams narrowSpan = *a.Params();
  narrowSpan.span = 16 * 4 - 1;
  ExpectRefused(effect.Get(), &narrowSpan, b.Params(), out.Params());
  FrameParams wrongDepth = *b.Params();
  wrongDepth.depth = 16;
  ExpectRefused(effect.Get(), a.Params(), &wrongDepth, out.Params());
  FrameParams otherFormat = *b.Params();
  otherFormat.format = kPixelFormatARGB8;
  ExpectRefused(effect.Get(), a.Params(), &otherFormat, out.Params());
  FrameParams unknownFormat = *a.Params();
  unknownFormat.format = 7;
  ExpectRefused(effect.Get(), &unknownFormat, b.Params(), out.Params());
  FrameParams empty = *a.Params();
  empty.width = 0;
  ExpectRefused(effect.Get(), &empty, b.Params(), out.Params());
  FrameParams negative = *a.Params();
  negative.height = -4;
  ExpectRefused(effect.Get(), &negative, b.Params(), out.Params());
  FrameParams noOutputPixels = *out.Params();
  noOutputPixels.buffer = nullptr;
  ExpectRefused(effect.Get(), a.Params(), b.Params(), &noOutputPixels);
}

// ---------------------------------------------------------------------------
// Mixes worked out per pair of bytes

// Film Dissolve on 8-bit frames reads every output byte from a table of byte
// pairs built per render; each pair must give what the float path gives for
// the same values, to within the final rounding.
TEST(PairTables, FilmDissolveGivesTheFloatResultForEveryPairOfBytes) {
  const TransitionInfo& film = *FindTransition(3);
  ASSERT_STREQ(film.name, "Film Dissolve");
  for (double progress : {0.3, 0.5, 0.9}) {
    std::vector<uint8_t> pictures[2];
    for (uint32_t format : {kPixelFormatBGRA8, kPixelFormatBGRA32}) {
      TestFrame a(256, 256, format), b(256, 256, format), out(256, 256, format);
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          const float first = y / 255.0f, second = x / 255.0f;
          a.Set(x, y, {first, first, first, first});
          b.Set(x, y, {second, second, second, second});
        }
      }
      auto effect = MakeEffect(film);
      ASSERT_TRUE(Render(effect.Get(), a, &b, out, progress));
      pictures[format == kPixelFormatBGRA32] = out.Picture8();
    }
    for (size_t i = 0; i < pictures[0].size(); ++i) {
      ASSERT_LE(std::abs(pictures[0][i] - pictures[1][i]), 1)
          << "progress " << progress << " bytes " << i / 4 / 256 << ", " << i / 4 % 256 << " channel " << i % 4;
    }
  }
}

// ---------------------------------------------------------------------------
// Whole-row renders

// Transitions that render whole rows when both inputs are given shade the
// pixels one by one without a second input. A second input of transparent
// black must give what no second input gives, to within the final rounding,
// in 8-bit and float frames and into bottom-up storage.
TEST(WholeRows, GiveThePicturesOfThePixelByPixelShading) {
  const char* const kRowRenderers[] = {"Whip Pan",      "Cross Zoom",    "Dreamy",     "Zoom",          "Luma Morph",
                                       "Glitch",        "Light Leak",    "Color Phase", "Burn",         "Crosshatch",
                                       "Luma Melt",     "Film Dissolve", "Luma Dissolve", "Echo Dissolve", "Glow",
                                       "Swirl",         "Ripple",        "Wind"};
  for (const char* name : kRowRenderers) {
    const TransitionInfo* info = nullptr;
    for (const TransitionInfo& candidate : AllTransitions())
      if (std::string(candidate.name) == name) info = &candidate;
    ASSERT_NE(info, nullptr) << name;
    for (uint32_t format : {kPixelFormatBGRA8, kPixelFormatARGB32}) {
      for (bool bottomUp : {false, true}) {
        const Layout output{4, false, bottomUp};
        TestFrame a(96, 54, format), black(96, 54, format), rows(96, 54, format, output), pixels(96, 54, format, output);
        a.Fill([](float u, float v) { return PictureA(u, v, true); });
        black.Fill([](float, float) { return Rgba{0.0f, 0.0f, 0.0f, 0.0f}; });
        auto effect = MakeEffect(*info);
        for (double progress : {0.3, 0.5, 0.7}) {
          ASSERT_TRUE(Render(effect.Get(), a, &black, rows, progress));
          ASSERT_TRUE(Render(effect.Get(), a, nullptr, pixels, progress));
          const std::vector<uint8_t> p = rows.Picture8(), q = pixels.Picture8();
          int worst = 0;
          for (size_t i = 0; i < p.size(); ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
          EXPECT_LE(worst, 1) << name << " format " << format << " bottom-up " << bottomUp << " progress " << progress;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Parameters from the host

// The host's value reaches the function: a wipe at 90 degrees differs from one at 0.
TEST(HostParameters, ValuesFromTheHostAreUsed) {
  const TransitionInfo& wipe = *FindTransition(6);
  ASSERT_STREQ(wipe.definition.params[0].name, "Angle");
  TestFrame a(48, 27, kPixelFormatBGRA8), b(48, 27, kPixelFormatBGRA8), out(48, 27, kPixelFormatBGRA8);
  FillInputs(a, b, false);
  auto effect = MakeEffect(wipe);
  ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.5));
  const auto across = out.Picture8();
  TestHost* host = new TestHost();
  ComSmartPtr<IVideoHost> owner(host);
  host->SetValue(0, MakeSliderParam(0.25f));  // 90 degrees of 0..360: the edge moves down
  ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.5, host));
  EXPECT_NE(out.Picture8(), across);
  // The top row is already the incoming picture, the bottom row still the outgoing one.
  EXPECT_EQ(out.Get(10, 0).r, b.Get(10, 0).r);
  EXPECT_EQ(out.Get(10, 26).r, a.Get(10, 26).r);
}

// A point is given in the frame's row order; on a frame stored bottom row
// first it names the mirrored picture position.
TEST(HostParameters, PointsFollowTheFramesRowOrder) {
  const TransitionInfo& iris = *FindTransition(8);
  ASSERT_EQ(iris.definition.params[1].type, kParamPoint);
  TestHost* host = new TestHost();
  ComSmartPtr<IVideoHost> owner(host);
  host->SetValue(1, MakePointParam(0.5f, 0.1f));
  auto effect = MakeEffect(iris);
  TestFrame a(40, 40, kPixelFormatBGRA8), b(40, 40, kPixelFormatBGRA8), out(40, 40, kPixelFormatBGRA8);
  TestFrame fa(40, 40, kPixelFormatBGRA8, {0, false, true}), fb(40, 40, kPixelFormatBGRA8, {0, false, true}),
      fout(40, 40, kPixelFormatBGRA8, {0, false, true});
  FillInputs(a, b, false);
  FillInputs(fa, fb, false);
  ASSERT_TRUE(Render(effect.Get(), a, &b, out, 0.1, host));
  ASSERT_TRUE(Render(effect.Get(), fa, &fb, fout, 0.1, host));
  // Not flipped: the opening is near the top. Flipped: near the picture's bottom.
  EXPECT_EQ(out.Get(20, 4).g, b.Get(20, 4).g);
  EXPECT_EQ(out.Get(20, 35).g, a.Get(20, 35).g);
  EXPECT_EQ(fout.Get(20, 35).g, fb.Get(20, 35).g);
  EXPECT_EQ(fout.Get(20, 4).g, fa.Get(20, 4).g);
}

// ---------------------------------------------------------------------------
// Frames at other times (Echo Dissolve)

class EchoFrames : public ::testing::Test {
 protected:
  EchoFrames()
      : info(*FindTransition(5)), a(48, 27, kPixelFormatBGRA8), b(48, 27, kPixelFormatBGRA8),
        out(48, 27, kPixelFormatBGRA8), host(new TestHost()), owner(host) {
    FillInputs(a, b, false);
  }
  std::vector<uint8_t> RenderWith(IVideoHost* withHost, double progress = 0.4) {
    auto effect = MakeEffect(info);
    EXPECT_TRUE(Render(effect.Get(), a, &b, out, progress, withHost));
    return out.Picture8();
  }
  const TransitionInfo& info;
  TestFrame a, b, out;
  TestHost* host;
  ComSmartPtr<IVideoHost> owner;
};

TEST_F(EchoFrames, TheEffectAsksForFramesAndGivesThemBack) {
  ASSERT_TRUE(info.caps & kEffectCapUsesFrames);
  host->ServeFrames(true);
  const auto withEchoes = RenderWith(host);
  EXPECT_EQ(host->FramesAsked(), 3);
  EXPECT_EQ(host->FramesOut(), 0);
  host->ServeFrames(false);
  EXPECT_NE(withEchoes, RenderWith(host));
}

// Without frames from the host the effect is a plain dissolve: the same as
// with no host at all, and the ends stay exact.
TEST_F(EchoFrames, RendersWellWhenTheHostHasNoFrames) {
  const auto noFrames = RenderWith(host);
  EXPECT_EQ(noFrames, RenderWith(nullptr));
  EXPECT_EQ(RenderWith(host, 0.0), a.Picture8());
  EXPECT_EQ(RenderWith(host, 1.0), b.Picture8());
}

// A frame in another pixel format is not read, but it is still given back.
TEST_F(EchoFrames, FramesOfAnotherFormatAreIgnoredAndReleased) {
  const auto noFrames = RenderWith(nullptr);
  host->ServeFrames(true);
  host->ServeFormat(kPixelFormatBGRA32);
  EXPECT_EQ(RenderWith(host), noFrames);
  EXPECT_EQ(host->FramesOut(), 0);
}

}  // namespace
}  // namespace TransitionTest
