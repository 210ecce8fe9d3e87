// Rendering through the test library's probe effects in each emulated
// editor: every pixel path (8-bit, 16-bit, float; B-first in Premiere Pro,
// A-first elsewhere; effects that need the channel order converted and
// effects that do not), the alpha fix, a transition's second input present
// and empty, frames at other times, and the RenderInfo the effect is given.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/AfterEffects/AETestSupport.h"
#include "tests/Tools/ToolRunner.h"

namespace AETest {
namespace {

constexpr int kWidth = 13;
constexpr int kHeight = 7;

// Every channel varies across the picture; alpha stays at 128 or more so
// that premultiplied 8-bit values keep their colour.
Tools::Picture ProbePicture(int seed) {
  Tools::Picture picture(kWidth, kHeight, false);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      row[4 * x + 0] = static_cast<uint8_t>((x * 37 + seed * 11) % 256);
      row[4 * x + 1] = static_cast<uint8_t>((y * 53 + seed * 7) % 256);
      row[4 * x + 2] = static_cast<uint8_t>(((x + y) * 29 + seed) % 256);
      row[4 * x + 3] = static_cast<uint8_t>(128 + (x * y + seed) % 128);
    }
  }
  return picture;
}

// B, G, R, A of pixel (x, y) as 0..1.
void Pixel(const Tools::Picture& picture, int x, int y, float bgra[4]) {
  for (int c = 0; c < 4; ++c) bgra[c] = picture.Channel(x, y, c);
}

// A picture of `like`'s size and kind whose pixels `pixel` computes.
template <class F>
Tools::Picture Computed(const Tools::Picture& like, F pixel) {
  Tools::Picture result(like.Width(), like.Height(), true);
  for (int y = 0; y < like.Height(); ++y) {
    auto* row = reinterpret_cast<float*>(result.Row(y));
    for (int x = 0; x < like.Width(); ++x) pixel(x, y, row + 4 * x);
  }
  return result.Converted(like.IsFloat());
}

// The channel probes' turn: blue from red, green from blue, red from green.
Tools::Picture Turned(const Tools::Picture& in) {
  return Computed(in, [&](int x, int y, float* out) {
    float p[4];
    Pixel(in, x, y, p);
    const float turned[4] = {p[2], p[0], p[1], p[3]};
    std::copy(turned, turned + 4, out);
  });
}

// The frame probe: A to B by the progress, green from the red of A's first pixel.
Tools::Picture Mixed(const Tools::Picture& a, const Tools::Picture* b, double progress) {
  float earlier[4];
  Pixel(a, 0, 0, earlier);
  return Computed(a, [&](int x, int y, float* out) {
    float p[4], q[4] = {0, 0, 0, 0};
    Pixel(a, x, y, p);
    if (b != nullptr) Pixel(*b, x, y, q);
    for (int c = 0; c < 4; ++c) out[c] = p[c] + (q[c] - p[c]) * static_cast<float>(progress);
    out[1] = earlier[2];
  });
}

CommandTime Halfway() {
  CommandTime time;
  time.current = 15;
  time.step = 1;
  time.total = 30;
  time.scale = 30;
  return time;
}

// A render of `input` alone at `time`.
RenderJob ProbeJob(const Tools::Picture& input, bool smart, int depth, const CommandTime& time) {
  RenderJob job;
  job.first = &input;
  job.smart = smart;
  job.depth = depth;
  job.time = time;
  return job;
}

struct PathCase {
  const char* name;
  Application application;
  const char* plugin;
  bool smart;
  int depth;
  uint32_t seenFormat;  // what the effect is handed
  bool converted;       // the effect renders on copies, not on the editor's worlds
  float tolerance;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathCase kPaths[] = {
    {"ae render 8-bit converted", Application::AfterEffects, kChannelProbe, false, 8, kPixelFormatBGRA8, true, 0},
    {"ae smart 8-bit converted", Application::AfterEffects, kChannelProbe, true, 8, kPixelFormatBGRA8, true, 0},
    {"ae smart float converted", Application::AfterEffects, kChannelProbe, true, 32, kPixelFormatBGRA32, true, 1e-6f},
    {"ae smart 16-bit through float converted", Application::AfterEffects, kChannelProbe, true, 16,
     kPixelFormatBGRA32, true, 1e-4f},
    {"ae smart 8-bit alpha first", Application::AfterEffects, kAlphaFirstProbe, true, 8, kPixelFormatARGB8, false,
     2.5f / 255},
    {"ae smart float alpha first", Application::AfterEffects, kAlphaFirstProbe, true, 32, kPixelFormatARGB32, false,
     1e-5f},
    {"ae smart 16-bit alpha first", Application::AfterEffects, kAlphaFirstProbe, true, 16, kPixelFormatARGB32, true,
     1e-4f},
    {"prel render 8-bit converted", Application::PremiereElements, kChannelProbe, false, 8, kPixelFormatBGRA8, true,
     0},
    {"ppro render blue first", Application::PremierePro, kChannelProbe, false, 8, kPixelFormatBGRA8, false, 0},
    {"ppro render blue first to an alpha-first effect", Application::PremierePro, kAlphaFirstProbe, false, 8,
     kPixelFormatBGRA8, false, 2.5f / 255},
    {"ppro smart 8-bit converted", Application::PremierePro, kChannelProbe, true, 8, kPixelFormatBGRA8, true, 0},
};

class RenderPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(RenderPathTest, TheEffectSeesItsOwnOrderAndTheEditorGetsItsOwnBack) {
  const PathCase& c = GetParam();
  ScratchHome home(LayoutFolder());
  Applied applied = Apply(LayoutFolder(), c.plugin, ConfigFor(c.application));
  ASSERT_TRUE(applied.instance) << "global setup: " << applied.setupError;
  const Tools::Picture input = ProbePicture(3).Converted(c.depth != 8);
  RenderJob job = ProbeJob(input, c.smart, c.depth, Halfway());
  Tools::Picture output;
  ASSERT_EQ(applied.instance->Render(job, &output), PF_Err_NONE);
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>{});

  EXPECT_LE(ToolTest::MaxDifference(output, Turned(input).Converted(output.IsFloat())), c.tolerance);
  const AETestRenderRecord record = LastProbeRender();
  EXPECT_EQ(record.renders, 1);
  EXPECT_FALSE(record.wrongOrder);
  EXPECT_EQ(record.in1.format, c.seenFormat);
  EXPECT_EQ(record.out.format, c.seenFormat);
  EXPECT_EQ(record.in1.depth, IsFloatFormat(c.seenFormat) ? 16 : 4);
  // The editor's rows carry a pixel of padding; the plug-in's copies do not.
  const int editorSpan = (kWidth + 1) * (c.depth == 16 ? 8 : record.in1.depth);
  EXPECT_EQ(record.in1.span == editorSpan, !c.converted) << record.in1.span;
  EXPECT_FALSE(record.hadSecond);
}

INSTANTIATE_TEST_SUITE_P(Paths, RenderPathTest, ::testing::ValuesIn(kPaths), CaseName<PathCase>);

struct TransitionCase {
  const char* name;
  Version appVersion;  // before 8.1 the second layer arrives A-first
  bool second;
};

void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

const TransitionCase kTransitions[] = {
    {"second input", {12, 0}, true},
    {"second input A-first before 8.1", {8, 0}, true},
    {"no second input", {12, 0}, false},
};

class TransitionRenderTest : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(TransitionRenderTest, MixesTheInputsAndReadsAnEarlierFrame) {
  const TransitionCase& c = GetParam();
  ScratchHome home(LayoutFolder());
  HostConfig config = ConfigFor(Application::PremierePro);
  config.profile.appVersion = c.appVersion;
  Applied applied = Apply(LayoutFolder(), kFrameProbe, config);
  ASSERT_TRUE(applied.instance) << "global setup: " << applied.setupError;
  const Tools::Picture a = ProbePicture(1), b = ProbePicture(2);
  RenderJob job;
  job.first = &a;
  job.second = c.second ? &b : nullptr;
  job.time = Halfway();
  Tools::Picture output;
  ASSERT_EQ(applied.instance->Render(job, &output), PF_Err_NONE);
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>{});
  EXPECT_LE(ToolTest::MaxDifference(output, Mixed(a, c.second ? &b : nullptr, 0.5)), 1.0f / 255);

  const AETestRenderRecord record = LastProbeRender();
  ASSERT_TRUE(record.hadSecond);
  EXPECT_EQ(record.in2.format, kPixelFormatBGRA8);
  if (!c.second) {
    // A transparent black frame of the first input's size, top-down.
    EXPECT_TRUE(record.secondAllZero);
    EXPECT_EQ(record.in2.width, kWidth);
    EXPECT_EQ(record.in2.span, std::abs(record.in1.span));
  }
  // The earlier frame: copied B-first, described from its last row.
  EXPECT_TRUE(record.gotFrame);
  EXPECT_TRUE(record.releasedFrame);
  EXPECT_EQ(record.frame.format, kPixelFormatBGRA8);
  EXPECT_LT(record.frame.span, 0);
  EXPECT_FALSE(record.frame.flipped);
}

INSTANTIATE_TEST_SUITE_P(Transitions, TransitionRenderTest, ::testing::ValuesIn(kTransitions),
                         CaseName<TransitionCase>);

struct EchoCase {
  const char* name;
  int depth;
  uint32_t frameFormat;  // of the frame GetFrame describes
  int frameDepth;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

// Outside Premiere the frame is the checked-out layer itself, A-first, kept
// checked out until the effect releases it.
const EchoCase kEchoes[] = {
    {"8-bit", 8, kPixelFormatARGB8, 4},
    {"float", 32, kPixelFormatARGB32, 16},
    {"16-bit, whose layers are handed out in 8 bits", 16, kPixelFormatARGB8, 4},
};

class EarlierFrameTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EarlierFrameTest, AfterEffectsLendsTheLayerUntilItIsReleased) {
  const EchoCase& c = GetParam();
  ScratchHome home(LayoutFolder());
  Applied applied = Apply(LayoutFolder(), kEchoProbe, ConfigFor(Application::AfterEffects));
  ASSERT_TRUE(applied.instance);
  const Tools::Picture input = ProbePicture(4).Converted(c.depth != 8);
  RenderJob job = ProbeJob(input, true, c.depth, Halfway());
  Tools::Picture output;
  ASSERT_EQ(applied.instance->Render(job, &output), PF_Err_NONE);
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>{});  // every checkout closed
  float earlier[4];
  Pixel(input, 0, 0, earlier);
  const Tools::Picture expected = Computed(input, [&](int x, int y, float* out) {
    float p[4];
    Pixel(input, x, y, p);
    const float turned[4] = {p[2], earlier[2], p[1], p[3]};
    std::copy(turned, turned + 4, out);
  });
  EXPECT_LE(ToolTest::MaxDifference(output, expected.Converted(output.IsFloat())), 1e-3f + (c.depth == 8 ? 0 : 1.0f / 255));
  const AETestRenderRecord record = LastProbeRender();
  EXPECT_TRUE(record.gotFrame);
  EXPECT_TRUE(record.releasedFrame);
  EXPECT_EQ(record.frame.format, c.frameFormat);
  EXPECT_EQ(record.frame.depth, c.frameDepth);
  EXPECT_EQ(record.frame.span, (kWidth + 1) * c.frameDepth);
}

INSTANTIATE_TEST_SUITE_P(Depths, EarlierFrameTest, ::testing::ValuesIn(kEchoes), CaseName<EchoCase>);

struct InfoCase {
  const char* name;
  CommandTime time;
  double progress;
  int frameNumber;
  int field;
  double framesPerSec;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

const InfoCase kInfos[] = {
    {"a frame", {10, 1, 40, 30, 0}, 0.25, 10, kFieldWhole, 30},
    {"the upper field", {10, 1, 40, 30, 1}, 0.25, 5, 1, 30},
    {"the lower field", {11, 1, 44, 30, 2}, 0.25, 5, 2, 30},
    {"no time scale", {5, 1, 10, 0, 0}, 0.5, 5, kFieldWhole, 0},
    {"no time step", {7, 0, 14, 30, 0}, 0.5, 7, kFieldWhole, 0},
    {"no duration", {7, 1, 0, 30, 0}, 0, 7, kFieldWhole, 30},
};

class RenderInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(RenderInfoTest, ComesFromTheCommandsTimes) {
  const InfoCase& c = GetParam();
  ScratchHome home(LayoutFolder());
  Applied applied = Apply(LayoutFolder(), kChannelProbe, ConfigFor(Application::AfterEffects));
  ASSERT_TRUE(applied.instance);
  const Tools::Picture input = ProbePicture(0);
  RenderJob job = ProbeJob(input, false, 8, c.time);
  Tools::Picture output;
  ASSERT_EQ(applied.instance->Render(job, &output), PF_Err_NONE);
  const RenderInfo info = LastProbeRender().info;
  EXPECT_EQ(info.size, 64);
  EXPECT_EQ(info.validFlags, 0x7F);
  EXPECT_DOUBLE_EQ(info.progress, c.progress);
  EXPECT_EQ(info.frameNumber, c.frameNumber);
  EXPECT_EQ(info.field, c.field);
  EXPECT_DOUBLE_EQ(info.framesPerSec, c.framesPerSec);
  EXPECT_DOUBLE_EQ(info.aspectRatio, 1.0);
  EXPECT_DOUBLE_EQ(info.scale, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Infos, RenderInfoTest, ::testing::ValuesIn(kInfos), CaseName<InfoCase>);

TEST(RenderFailure, ASmartRenderWithoutTheWorldSuiteIsRefusedAndTheOutputLeftAlone) {
  ScratchHome home(LayoutFolder());
  HostConfig config = ConfigFor(Application::AfterEffects);
  config.withheld = {kPFWorldSuite};
  Applied applied = Apply(LayoutFolder(), kChannelProbe, config);
  ASSERT_TRUE(applied.instance);
  const Tools::Picture input = ProbePicture(0);
  RenderJob job = ProbeJob(input, true, 8, Halfway());
  Tools::Picture output;
  EXPECT_EQ(applied.instance->Render(job, &output), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(output.Empty());
  EXPECT_NE(std::string(applied.instance->LastResult().out.return_msg).find("Couldn't load suite."), std::string::npos);
}

}  // namespace
}  // namespace AETest
