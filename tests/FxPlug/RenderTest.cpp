// Frames rendered through the plug-in on the CPU and through OpenGL: the
// same picture as the transitions command renders on the CPU of the same
// effect, pictures and progress, in editors with and without flipped images; the progress at the ends of the
// effect; an id with no effect behind it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <tuple>

#include "Hosts/FxPlug/FrameRender.h"
#include "Platform/Subprocess.h"
#include "Tools/PngIO.h"
#include "tests/Tools/ToolRunner.h"
#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

std::string TransitionsProgram() { return TRANSITIONS_PROGRAM; }

double Psnr(const Tools::Picture& a, const Tools::Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.ByteSize(); ++i) {
    const double d = static_cast<double>(a.Data()[i]) - static_cast<double>(b.Data()[i]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.ByteSize());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

Tools::Picture Read(const std::string& path) {
  Tools::Picture picture;
  Tools::Status status = Tools::ReadPng(path, picture);
  EXPECT_TRUE(status.ok()) << status.message();
  return picture;
}

bool RunsCleanly(const std::vector<std::string>& argv) {
  return Platform::RunProcess(argv, {true, false}).value_or(-1) == 0;
}

struct AgreementCase {
  const char* name;
  const char* app;
  const char* className;
  const char* effect;
  const char* progress;
  std::vector<std::string> extra = {};  // options both commands take
  const char* path = nullptr;           // fxhost renders through OpenGL ("--gpu") or R4FL bitmaps ("--r4fl")
};
void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

const AgreementCase kAgreementCases[] = {
    {"clock_wipe_fcpx", "fcpx", "CCorvaneTransitionsClockWipe", "Clock Wipe", "0.3"},
    {"clock_wipe_motion", "motion", "CCorvaneTransitionsClockWipe", "Clock Wipe", "0.3"},
    {"push_fcp7", "fcp7", "CCorvaneTransitionsPush", "Push", "0.6"},
    {"push_motion", "motion", "CCorvaneTransitionsPush", "Push", "0.6"},
    {"page_peel_fcpx", "fcpx", "CCorvaneTransitionsPagePeel", "Page Peel", "0.5"},
    {"cross_dissolve_fce", "fce", "CCorvaneTransitionsCrossDissolve", "Cross Dissolve", "0.25"},
    {"iris_preset_and_parameter_fcp7", "fcp7", "CCorvaneTransitionsIris", "Iris", "0.5",
     {"--preset", "Star", "--param", "Softness=0.2"}},
    {"iris_preset_and_parameter_motion", "motion", "CCorvaneTransitionsIris", "Iris", "0.5",
     {"--preset", "Star", "--param", "Softness=0.2"}},
    {"clock_wipe_fcpx_gpu", "fcpx", "CCorvaneTransitionsClockWipe", "Clock Wipe", "0.3", {}, "--gpu"},
    {"clock_wipe_motion_gpu", "motion", "CCorvaneTransitionsClockWipe", "Clock Wipe", "0.3", {}, "--gpu"},
    {"page_peel_motion_gpu", "motion", "CCorvaneTransitionsPagePeel", "Page Peel", "0.5", {}, "--gpu"},
    {"iris_preset_and_parameter_fcpx_gpu", "fcpx", "CCorvaneTransitionsIris", "Iris", "0.5",
     {"--preset", "Star", "--param", "Softness=0.2"}, "--gpu"},
    {"push_fcp7_gpu", "fcp7", "CCorvaneTransitionsPush", "Push", "0.6", {}, "--gpu"},
    // Luma Dissolve reads the pictures' luma: colour left in R4FL would show.
    {"luma_dissolve_fcpx_r4fl", "fcpx", "CCorvaneTransitionsLumaDissolve", "Luma Dissolve", "0.4", {}, "--r4fl"},
    {"luma_dissolve_motion_r4fl", "motion", "CCorvaneTransitionsLumaDissolve", "Luma Dissolve", "0.4", {}, "--r4fl"},
    {"iris_preset_and_parameter_fcp7_r4fl", "fcp7", "CCorvaneTransitionsIris", "Iris", "0.5",
     {"--preset", "Star", "--param", "Softness=0.2"}, "--r4fl"},
};

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Agreement, FxhostRendersWhatTheTransitionsCommandRenders) {
  const AgreementCase& c = GetParam();
  ScratchHome home(BuildRoot());
  const auto file = [&home](const char* name) { return home.Folder().File(name); };
  ASSERT_TRUE(RunsCleanly({TransitionsProgram(), "sample", "--out", file("a.png"), "--pattern", "bars", "--size", "160x90"}));
  ASSERT_TRUE(RunsCleanly({TransitionsProgram(), "sample", "--out", file("b.png"), "--pattern", "rings", "--size", "160x90"}));
  std::vector<std::string> transitions = {TransitionsProgram(), "render", "--effect", c.effect, "--from", file("a.png"),
                                         "--to", file("b.png"), "--out", file("expected.png"), "--progress", c.progress,
                                         "--mode", "cpu", "--quiet"};
  std::vector<std::string> fxhost = {FxHostProgram(), "render", "--app", c.app, "--class", c.className, "--bundle",
                                     RealBundle(), "--from", file("a.png"), "--to", file("b.png"), "--out",
                                     file("fx.png"), "--progress", c.progress};
  transitions.insert(transitions.end(), c.extra.begin(), c.extra.end());
  fxhost.insert(fxhost.end(), c.extra.begin(), c.extra.end());
  if (c.path != nullptr) fxhost.push_back(c.path);
  ASSERT_TRUE(RunsCleanly(transitions));
  ASSERT_TRUE(RunsCleanly(fxhost));
  const Tools::Picture expected = Read(file("expected.png"));
  const Tools::Picture rendered = Read(file("fx.png"));
  ASSERT_TRUE(expected.SameSize(rendered));
  EXPECT_GE(Psnr(expected, rendered), 40.0);
  // Not the pictures themselves: the effect was rendered part way.
  EXPECT_LT(Psnr(Read(file("a.png")).Converted(false), rendered), 40.0);
}

INSTANTIATE_TEST_SUITE_P(Editors, Agreement, ::testing::ValuesIn(kAgreementCases), CaseName<AgreementCase>);

// Inverts every odd line of the picture in `path`, so that its two fields differ.
void StripeLines(const std::string& path) {
  Tools::Picture picture = Read(path);
  for (int y = 1; y < picture.Height(); y += 2) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x) {
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = static_cast<uint8_t>(255 - row[x * 4 + c]);
    }
  }
  Tools::Status status = Tools::WritePng(path, picture);
  ASSERT_TRUE(status.ok()) << status.message();
}

// What an editor shows of the field of `frame` whose first line is line
// `firstLine`: each of its height / 2 lines twice.
Tools::Picture LineDoubled(const Tools::Picture& frame, int firstLine) {
  Tools::Picture doubled(frame.Width(), frame.Height(), frame.IsFloat());
  const int lines = frame.Height() / 2;
  for (int y = 0; y < frame.Height(); ++y) {
    const int line = firstLine + 2 * std::min(y / 2, lines - 1);
    std::memcpy(doubled.Row(y), frame.Row(line), static_cast<size_t>(frame.Span()));
  }
  return doubled;
}

struct FieldAgreementCase {
  const char* name;
  const char* app;
  const char* field;  // upper or lower
  const char* size;
  bool lineDoubled;             // the editor renders the field at half height and line-doubles it
  const char* path = nullptr;   // "--gpu" or "--r4fl"
};
void PrintTo(const FieldAgreementCase& c, std::ostream* os) { *os << c.name; }

const FieldAgreementCase kFieldAgreementCases[] = {
    {"fcp7_upper", "fcp7", "upper", "160x90", true},
    {"fcp7_lower", "fcp7", "lower", "160x90", true},
    {"fce_lower_odd_height", "fce", "lower", "160x91", true},
    {"fce_upper_odd_height", "fce", "upper", "160x91", true},
    {"fcp7_upper_r4fl", "fcp7", "upper", "160x90", true, "--r4fl"},
    // Textures hold whole frames.
    {"fcp7_lower_gpu_is_whole", "fcp7", "lower", "160x90", false, "--gpu"},
    {"fcpx_upper_is_whole", "fcpx", "upper", "160x90", false},
    {"motion_lower_is_whole", "motion", "lower", "160x90", false},
};

class FieldAgreement : public ::testing::TestWithParam<FieldAgreementCase> {};

// A field render in an editor that upscales fields shows the field's lines
// of the whole frame's render, line-doubled; other editors and textures show
// the whole frame. The pictures' fields differ line by line, so a wrong
// field, a wrong line or a half-filled frame falls far below 40 dB.
TEST_P(FieldAgreement, FxhostShowsTheFieldOfTheTransitionsCommandsFrame) {
  const FieldAgreementCase& c = GetParam();
  ScratchHome home(BuildRoot());
  const auto file = [&home](const char* name) { return home.Folder().File(name); };
  ASSERT_TRUE(RunsCleanly({TransitionsProgram(), "sample", "--out", file("a.png"), "--pattern", "rings", "--size", c.size}));
  ASSERT_TRUE(RunsCleanly({TransitionsProgram(), "sample", "--out", file("b.png"), "--pattern", "bars", "--size", c.size}));
  StripeLines(file("a.png"));
  StripeLines(file("b.png"));
  ASSERT_TRUE(RunsCleanly({TransitionsProgram(), "render", "--effect", "Cross Dissolve", "--from", file("a.png"), "--to",
                           file("b.png"), "--out", file("expected.png"), "--progress", "0.3", "--mode", "cpu", "--quiet"}));
  std::vector<std::string> fxhost = {FxHostProgram(), "render", "--app", c.app, "--class",
                                     "CCorvaneTransitionsCrossDissolve", "--bundle", RealBundle(), "--from", file("a.png"),
                                     "--to", file("b.png"), "--out", file("fx.png"), "--progress", "0.3", "--field",
                                     c.field};
  if (c.path != nullptr) fxhost.push_back(c.path);
  ASSERT_TRUE(RunsCleanly(fxhost));
  const Tools::Picture frame = Read(file("expected.png"));
  const Tools::Picture rendered = Read(file("fx.png"));
  ASSERT_TRUE(frame.SameSize(rendered));
  const int firstLine = std::string(c.field) == "upper" ? 0 : 1;
  const Tools::Picture shown = c.lineDoubled ? LineDoubled(frame, firstLine) : frame;
  EXPECT_GE(Psnr(shown, rendered), 40.0);
  if (c.lineDoubled) {
    EXPECT_LT(Psnr(LineDoubled(frame, 1 - firstLine), rendered), 40.0) << "the other field";
  }
}

INSTANTIATE_TEST_SUITE_P(Editors, FieldAgreement, ::testing::ValuesIn(kFieldAgreementCases), CaseName<FieldAgreementCase>);

struct ClipCase {
  const char* name;
  const char* app;
  bool gpu;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

const ClipCase kClipCases[] = {
    {"fcpx", "fcpx", false},
    {"fcpx_gpu", "fcpx", true},
    {"motion", "motion", false},
    {"motion_gpu", "motion", true},
};

class ClipAgreement : public ::testing::TestWithParam<ClipCase> {};

// A transition between two clips: as long, and in its middle the same
// picture, as the transitions command's of the same clips.
TEST_P(ClipAgreement, FxhostRendersTheClipsTheTransitionsCommandRenders) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const ClipCase& c = GetParam();
  ScratchHome home(BuildRoot());
  const auto file = [&home](const std::string& name) { return home.Folder().File(name); };
  ASSERT_TRUE(ToolTest::MakeClip(file("a.mp4"), "testsrc", 64, 36, 10, 2));
  ASSERT_TRUE(ToolTest::MakeClip(file("b.mp4"), "testsrc2", 64, 36, 10, 2));
  ASSERT_TRUE(RunsCleanly({TransitionsProgram(), "render", "--effect", "Iris", "--from", file("a.mp4"), "--to",
                           file("b.mp4"), "--out", file("t.mp4"), "--mode", "cpu", "--quiet"}));
  std::vector<std::string> fxhost = {FxHostProgram(), "render", "--app", c.app, "--class", "CCorvaneTransitionsIris",
                                     "--bundle", RealBundle(), "--from", file("a.mp4"), "--to", file("b.mp4"),
                                     "--out", file("fx.mp4")};
  if (c.gpu) fxhost.push_back("--gpu");
  ASSERT_TRUE(RunsCleanly(fxhost));
  EXPECT_EQ(ToolTest::CountFrames(file("fx.mp4")), ToolTest::CountFrames(file("t.mp4")));
  // Frame 15 of 30: the middle of the transition's ten frames.
  for (const char* clip : {"t", "fx"}) {
    ASSERT_TRUE(RunsCleanly({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + file(std::string(clip) + ".mp4"),
                             "-vf", "select=eq(n\\,15)", "-frames:v", "1", "-y", "file:" + file(std::string(clip) + "15.png")}));
  }
  EXPECT_GE(Psnr(Read(file("t15.png")), Read(file("fx15.png"))), 40.0);
}

INSTANTIATE_TEST_SUITE_P(Editors, ClipAgreement, ::testing::ValuesIn(kClipCases), CaseName<ClipCase>);

// A test picture of solid colour.
HostPicture Solid(uint8_t red, uint8_t green, uint8_t blue) {
  HostPicture picture = BlankPicture(8, 6, false);
  for (size_t p = 0; p < picture.pixels.size(); p += 4) {
    picture.pixels[p] = 255;
    picture.pixels[p + 1] = red;
    picture.pixels[p + 2] = green;
    picture.pixels[p + 3] = blue;
  }
  return picture;
}


// Crossing the picture's ends: the first frame shows the first picture, the
// last (after flooring) the second, and an effect of one frame stays at its start.
TEST(Render, TheEndsOfTheEffectShowTheFirstOrSecondPicture) {
  ScratchHome home(BuildRoot());
  const HostPicture from = Solid(200, 20, 20);
  const HostPicture to = Solid(20, 20, 200);
  const std::tuple<double, double, const HostPicture*> ends[] = {
      {30, 0, &from}, {30, 29, &to}, {30, 29.7, &to}, {1, 0, &from}};
  for (const auto& [durationFrames, frame, shown] : ends) {
    SCOPED_TRACE(testing::Message() << "frame " << frame << " of " << durationFrames);
    const std::optional<HostPicture> out = RenderCrossDissolve(Application::Motion, durationFrames, frame, from, to);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixels, shown->pixels);
  }
}

// A float picture, A, R, G, B per pixel.
HostPicture SolidFloat(float red, float green, float blue) {
  HostPicture picture = BlankPicture(8, 6, true);
  const float pixel[4] = {1.0f, red, green, blue};
  for (size_t p = 0; p < picture.pixels.size(); p += sizeof pixel) std::memcpy(&picture.pixels[p], pixel, sizeof pixel);
  return picture;
}

float Channel(const HostPicture& picture, int channel) {
  float value;
  std::memcpy(&value, &picture.pixels[static_cast<size_t>(channel) * 4], sizeof value);
  return value;
}

// Float bitmaps reach the effect and come back in the host's channel order,
// through the float steps of the hosts without custom views and without them.
TEST(Render, FloatBitmapsComeBackInTheHostsOrder) {
  ScratchHome home(BuildRoot());
  const HostPicture from = SolidFloat(0.8f, 0.3f, 0.1f);
  const HostPicture to = SolidFloat(0.1f, 0.2f, 0.9f);
  for (Application application : {Application::FinalCutProX, Application::FinalCutPro7, Application::Motion}) {
    for (const auto& [frame, shown] : {std::pair<double, const HostPicture*>{0, &from}, {100, &to}}) {
      SCOPED_TRACE(testing::Message() << ApplicationKey(application) << " frame " << frame);
      const std::optional<HostPicture> out = RenderCrossDissolve(application, 101, frame, from, to);
      ASSERT_TRUE(out && out->floating);
      for (int channel = 0; channel < 4; ++channel) EXPECT_NEAR(Channel(*out, channel), Channel(*shown, channel), 1e-3);
    }
  }
}

TEST(Render, AnIdWithNoEffectRendersNothing) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kGhost, Application::FinalCutProX);
  ASSERT_TRUE(opened.instance) << opened.error;
  const HostPicture from = Solid(1, 2, 3);
  HostPicture out;
  std::string error;
  EXPECT_FALSE(RenderFrame(*opened.instance, from, std::nullopt, FrameRequest{}, &out, &error));
  EXPECT_EQ(error, "renderOutput answered NO");
  EXPECT_TRUE(out.pixels.empty());
}

}  // namespace
}  // namespace FxTest
