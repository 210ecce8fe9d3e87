// Frames rendered through the plug-in's OpenGL path in a host that offers
// textures: the ends of the effect in 8-bit and float pictures in every
// editor family, the transparent black that stands in for a missing
// "Transition to" picture, and the "Forced CPU" setting sending renders back
// to bitmaps.
#include <cmath>
#include <cstring>
#include <optional>

#include "Common/RegistryHelper.h"
#include "Hosts/FxPlug/FrameRender.h"
#include "Platform/PreferenceFolders.h"
#include "Zoetra/EffectSettings.h"
#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

constexpr unsigned int kCrossDissolveId = 0;

// A picture of one colour, A, R, G, B per pixel, 8-bit or float channels.
HostPicture Solid(bool floating, float alpha, float red, float green, float blue) {
  HostPicture picture = BlankPicture(8, 6, floating);
  const float channels[4] = {alpha, red, green, blue};
  for (size_t at = 0; at < picture.pixels.size(); at += static_cast<size_t>(picture.BytesPerPixel())) {
    for (int c = 0; c < 4; ++c) {
      if (floating) {
        std::memcpy(&picture.pixels[at + 4 * static_cast<size_t>(c)], &channels[c], sizeof(float));
      } else {
        picture.pixels[at + static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(channels[c] * 255));
      }
    }
  }
  return picture;
}

// Channel `c` of the first pixel, 0 to 1.
float Channel(const HostPicture& picture, int c) {
  if (!picture.floating) return picture.pixels[static_cast<size_t>(c)] / 255.0f;
  float value;
  std::memcpy(&value, &picture.pixels[4 * static_cast<size_t>(c)], sizeof value);
  return value;
}

void ExpectSamePixels(const HostPicture& a, const HostPicture& b) {
  ASSERT_TRUE(a.SameSize(b));
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(Channel(a, c), Channel(b, c), 2.0 / 255) << "channel " << c;
}

struct Rendered {
  HostPicture picture;
  bool gpu = false;
};

// Cross Dissolve of the build at `frame` of a 101-frame effect in a host that offers OpenGL.
std::optional<Rendered> CrossDissolve(Application application, double frame, const HostPicture& from,
                                      const std::optional<HostPicture>& to) {
  Rendered rendered;
  std::optional<HostPicture> picture = RenderCrossDissolve(application, 101, frame, from, to, true, &rendered.gpu);
  if (!picture) return std::nullopt;
  rendered.picture = std::move(*picture);
  return rendered;
}

const Application kEditors[] = {Application::FinalCutProX, Application::FinalCutPro7, Application::Motion};

// The first frame shows the first picture and the last the second, through
// textures of both depths, in hosts with and without custom views, flipped and not.
TEST(GPURender, TheEndsOfTheEffectShowTheFirstOrSecondPicture) {
  ScratchHome home(BuildRoot());
  for (bool floating : {false, true}) {
    const HostPicture from = Solid(floating, 1, 0.8f, 0.3f, 0.1f);
    const HostPicture to = Solid(floating, 1, 0.1f, 0.2f, 0.9f);
    for (Application application : kEditors) {
      for (const auto& [frame, shown] : {std::pair<double, const HostPicture*>{0, &from}, {100, &to}}) {
        SCOPED_TRACE(testing::Message() << ApplicationKey(application) << (floating ? " float" : " 8-bit")
                                        << " frame " << frame);
        const std::optional<Rendered> out = CrossDissolve(application, frame, from, to);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->gpu);
        EXPECT_EQ(out->picture.floating, floating);
        ExpectSamePixels(out->picture, *shown);
      }
    }
  }
}

// On the GPU an empty "Transition to" well is a cleared texture: the last
// frame of the effect is transparent black, the first the first picture.
TEST(GPURender, AMissingSecondPictureIsTransparentBlack) {
  ScratchHome home(BuildRoot());
  const HostPicture from = Solid(false, 1, 0.9f, 0.5f, 0.2f);
  const HostPicture transparent = BlankPicture(from.width, from.height, false);
  for (Application application : kEditors) {
    for (const auto& [frame, shown] : {std::pair<double, const HostPicture*>{0, &from}, {100, &transparent}}) {
      SCOPED_TRACE(testing::Message() << ApplicationKey(application) << " frame " << frame);
      const std::optional<Rendered> out = CrossDissolve(application, frame, from, std::nullopt);
      ASSERT_TRUE(out);
      EXPECT_TRUE(out->gpu);
      ExpectSamePixels(out->picture, *shown);
    }
  }
}

// A half-transparent picture comes back straight from both paths in every
// editor: the effect's output is premultiplied once (the OpenGL path of the
// editors without custom views included), and the editor, which asks for
// premultiplied output, reads it back straight.
TEST(GPURender, HalfTransparentPicturesComeBackAlikeFromBothPaths) {
  ScratchHome home(BuildRoot());
  for (bool floating : {false, true}) {
    const HostPicture picture = Solid(floating, 0.5f, 0.8f, 0.4f, 0.2f);
    for (Application application : kEditors) {
      for (bool offerGPU : {false, true}) {
        SCOPED_TRACE(testing::Message() << ApplicationKey(application) << (floating ? " float" : " 8-bit")
                                        << (offerGPU ? " GPU" : " CPU"));
        bool usedGPU = false;
        const std::optional<HostPicture> out =
            RenderCrossDissolve(application, 101, 50, picture, picture, offerGPU, &usedGPU);
        ASSERT_TRUE(out);
        EXPECT_EQ(usedGPU, offerGPU);
        ExpectSamePixels(*out, picture);
      }
    }
  }
}

struct ForcedCase {
  const char* name;
  const char* value;  // null: no setting
  bool gpu;
};
void PrintTo(const ForcedCase& c, std::ostream* os) { *os << c.name; }

const ForcedCase kForcedCases[] = {
    {"no_setting", nullptr, true},
    {"yes", "yes", false},
    {"other_case", "YES", true},
    {"no", "no", true},
};

class ForcedCPU : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedCPU, SendsRendersToBitmapsOnlyWhenExactlyYes) {
  const ForcedCase& c = GetParam();
  ScratchHome home(BuildRoot());
  if (c.value != nullptr) {
    ASSERT_TRUE(RegistryHelper::SetRegistryKey(Zoetra::EffectSettingsKey("Transitions", kCrossDissolveId).c_str(),
                                               "Forced CPU", c.value, Platform::kUserDomain));
  }
  const HostPicture from = Solid(false, 1, 0.8f, 0.3f, 0.1f);
  const HostPicture to = Solid(false, 1, 0.1f, 0.2f, 0.9f);
  const std::optional<Rendered> out = CrossDissolve(Application::FinalCutProX, 100, from, to);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->gpu, c.gpu);
  ExpectSamePixels(out->picture, to);
}

INSTANTIATE_TEST_SUITE_P(Settings, ForcedCPU, ::testing::ValuesIn(kForcedCases), CaseName<ForcedCase>);

}  // namespace
}  // namespace FxTest
