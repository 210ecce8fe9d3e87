// The frames a render hands the effect: the filter's centring of a larger
// input, fields rendered at half height in editors that upscale fields, the
// field and progress of a frame, and the instance's two temporary output
// textures in the host's GL context.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <optional>

#include "Hosts/FxPlug/FrameRender.h"
#include "Hosts/FxPlug/HostTexture.h"
#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

// An opaque 8-bit picture whose pixel (x, y) has red x and green y.
HostPicture Coordinates(int width, int height) {
  HostPicture picture = BlankPicture(width, height, false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &picture.pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      pixel[0] = 255;
      pixel[1] = static_cast<uint8_t>(x);
      pixel[2] = static_cast<uint8_t>(y);
    }
  }
  return picture;
}

const uint8_t* PixelAt(const HostPicture& picture, int x, int y) {
  return &picture.pixels[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4];
}

struct CentringCase {
  const char* name;
  Application application;
  int inWidth, inHeight;  // into an output of 8 x 6
  int dx, dy;             // the input pixel at the output's top left
};
void PrintTo(const CentringCase& c, std::ostream* os) { *os << c.name; }

const CentringCase kCentringCases[] = {
    {"same_size", Application::FinalCutProX, 8, 6, 0, 0},
    {"wider_by_four_skips_two_columns", Application::FinalCutProX, 12, 6, 2, 0},
    {"wider_by_five_skips_two_columns", Application::FinalCutProX, 13, 6, 2, 0},
    {"wider_by_one_is_not_centred", Application::FinalCutProX, 9, 6, 0, 0},
    {"taller_by_four_skips_two_rows", Application::FinalCutProX, 8, 10, 0, 2},
    {"taller_by_four_in_motion", Application::Motion, 8, 10, 0, 2},
    // Only the smaller height: rows from the first in memory, the bottom one
    // where images are stored bottom row first.
    {"taller_by_one_bottom_row_first", Application::FinalCutProX, 8, 7, 0, 1},
    {"taller_by_one_top_row_first", Application::Motion, 8, 7, 0, 0},
};

class Centring : public ::testing::TestWithParam<CentringCase> {};

// The filter class hands the effect the middle of an input larger than its output.
TEST_P(Centring, TheFilterShowsTheMiddleOfALargerInput) {
  const CentringCase& c = GetParam();
  ScratchHome home;
  Opened opened = Open(TestBundle(), kCopyFilter, c.application);
  ASSERT_TRUE(opened.instance) << opened.error;
  const ImageLayout layout{ImagesBottomFirst(c.application), false};
  const HostPicture input = Coordinates(c.inWidth, c.inHeight);
  std::shared_ptr<HostBitmap> in = HostBitmap::Make(input, layout);
  std::shared_ptr<HostBitmap> out = HostBitmap::Make(BlankPicture(8, 6, false), layout);
  FxRenderInfo info;
  info.scaleX = info.scaleY = 1;
  ASSERT_TRUE(opened.instance->Effect()->asFilter()->renderOutput(out.get(), in.get(), info));
  const HostPicture output = out->Read();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t* shown = PixelAt(output, x, y);
      ASSERT_EQ(shown[1], x + c.dx) << "at " << x << ", " << y;
      ASSERT_EQ(shown[2], y + c.dy) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Centring, ::testing::ValuesIn(kCentringCases), CaseName<CentringCase>);

struct FieldCase {
  const char* name;
  Application application;
  int fieldOrder;
  int rowsRendered;  // of 6, from the first row in memory
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

const FieldCase kFieldCases[] = {
    {"fcp7_field_is_half_height", Application::FinalCutPro7, kFxFieldOrder_UPPER_FIRST, 3},
    {"fce_lower_field_is_half_height", Application::FinalCutExpress, kFxFieldOrder_LOWER_FIRST, 3},
    {"fcp7_progressive_is_whole", Application::FinalCutPro7, kFxFieldOrder_PROGRESSIVE, 6},
    {"fcpx_field_is_whole", Application::FinalCutProX, kFxFieldOrder_UPPER_FIRST, 6},
    {"motion_field_is_whole", Application::Motion, kFxFieldOrder_UPPER_FIRST, 6},
};

class DownscaledFields : public ::testing::TestWithParam<FieldCase> {};

// In editors that upscale fields the plug-in gives the effect the first half of the
// rows (the row bytes unchanged) and the rest of the output is left alone.
TEST_P(DownscaledFields, AreRenderedAtHalfHeightOnlyWhereTheEditorUpscalesThem) {
  const FieldCase& c = GetParam();
  ScratchHome home;
  Opened opened = Open(TestBundle(), kCopyFilter, c.application);
  ASSERT_TRUE(opened.instance) << opened.error;
  const bool bottomFirst = ImagesBottomFirst(c.application);
  const ImageLayout layout{bottomFirst, false};
  std::shared_ptr<HostBitmap> in = HostBitmap::Make(Coordinates(8, 6), layout);
  std::shared_ptr<HostBitmap> out = HostBitmap::Make(BlankPicture(8, 6, false), layout);
  FxRenderInfo info;
  info.frame = 10;
  info.fieldOrder = c.fieldOrder;
  info.scaleX = info.scaleY = 1;
  ASSERT_TRUE(opened.instance->Effect()->asFilter()->renderOutput(out.get(), in.get(), info));
  const HostPicture output = out->Read();
  for (int row = 0; row < 6; ++row) {
    const int y = bottomFirst ? 5 - row : row;  // the picture row of memory row `row`
    const uint8_t* shown = PixelAt(output, 3, y);
    EXPECT_EQ(shown[0], row < c.rowsRendered ? 255 : 0) << "memory row " << row;
    EXPECT_EQ(shown[2], row < c.rowsRendered ? y : 0) << "memory row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Editors, DownscaledFields, ::testing::ValuesIn(kFieldCases), CaseName<FieldCase>);

struct TimeCase {
  double durationFrames;
  double frame;
  int fieldOrder;
  double progress;
  short field;
  double aspectRatio;
};

// The field of a frame (the first field up to a tenth past the frame) with
// its halved vertical scale, and the progress of the floored frame.
TEST(RenderTime, FieldAndProgressOfAFrame) {
  ScratchHome home;
  const TimeCase cases[] = {
      {30, 10.0, kFxFieldOrder_UPPER_FIRST, 10.0 / 29, 1, 2.0},
      {30, 10.5, kFxFieldOrder_UPPER_FIRST, 10.0 / 29, 2, 2.0},
      {30, 10.05, kFxFieldOrder_UPPER_FIRST, 10.0 / 29, 1, 2.0},
      {30, 10.0, kFxFieldOrder_LOWER_FIRST, 10.0 / 29, 2, 2.0},
      {30, 10.5, kFxFieldOrder_LOWER_FIRST, 10.0 / 29, 1, 2.0},
      {30, 10.0, kFxFieldOrder_PROGRESSIVE, 10.0 / 29, 3, 1.0},
      {30, 29, kFxFieldOrder_PROGRESSIVE, 1.0, 3, 1.0},
      {30, 0, kFxFieldOrder_PROGRESSIVE, 0.0, 3, 1.0},
      {30, 14.7, kFxFieldOrder_PROGRESSIVE, 14.0 / 29, 3, 1.0},
      {1, 0, kFxFieldOrder_PROGRESSIVE, 0.0, 3, 1.0},  // one frame: no division by zero
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " of " << c.durationFrames << ", order " << c.fieldOrder);
    HostConfig config;
    config.application = Application::FinalCutPro7;
    config.timing.durationFrames = c.durationFrames;
    Opened opened = Open(TestBundle(), kCopyFilter, config);
    ASSERT_TRUE(opened.instance) << opened.error;
    FxRenderInfo info;
    info.frame = c.frame;
    info.fieldOrder = c.fieldOrder;
    info.scaleX = info.scaleY = 1;
    const RenderInfo render = PlugIn(*opened.instance).getRenderInfoFromFx(info, nullptr);
    EXPECT_NEAR(render.progress, c.progress, 1e-9);
    EXPECT_EQ(render.field, c.field);
    EXPECT_DOUBLE_EQ(render.aspectRatio, c.aspectRatio);
  }
}

int TextureWidth(unsigned int name) {
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glBindTexture(GL_TEXTURE_2D, 0);
  return width;
}

// Two renders in a row use the two textures in turn; a new size remakes only
// the texture of the slot in use; both go with the instance.
TEST(TempTextures, AlternateAndGoWithTheInstance) {
  ScratchHome home(BuildRoot());
  HostGLContext context;  // the host's, current while the instance lives and goes
  ASSERT_NE(context.Get(), nullptr);
  Opened opened = Open(RealBundle(), "CCorvaneTransitionsCrossDissolve", Application::FinalCutProX);
  ASSERT_TRUE(opened.instance) << opened.error;
  std::shared_ptr<HostTexture> small = HostTexture::Make(BlankPicture(8, 6, false), ImageLayout{});
  std::shared_ptr<HostTexture> large = HostTexture::Make(BlankPicture(16, 6, false), ImageLayout{});
  ASSERT_TRUE(small && large);
  CFxTransitionsHostBase& plugIn = PlugIn(*opened.instance);

  const unsigned int first = plugIn.getTempTexture(*small);
  const unsigned int second = plugIn.getTempTexture(*small);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(plugIn.getTempTexture(*small), first);
  EXPECT_EQ(plugIn.getTempTexture(*small), second);

  const unsigned int remade = plugIn.getTempTexture(*large);  // the first slot, at the new size
  EXPECT_EQ(TextureWidth(remade), 16);
  EXPECT_TRUE(glIsTexture(second));
  EXPECT_EQ(TextureWidth(second), 8);
  const unsigned int secondRemade = plugIn.getTempTexture(*large);
  EXPECT_EQ(TextureWidth(secondRemade), 16);
  EXPECT_NE(secondRemade, remade);
  EXPECT_EQ(plugIn.getTempTexture(*large), remade);

  opened.instance.reset();
  EXPECT_FALSE(glIsTexture(remade));
  EXPECT_FALSE(glIsTexture(secondRemade));
}

}  // namespace
}  // namespace FxTest
