// The pieces of the transitions program that decide a result on their own:
// frame-name patterns, parameter parsing, the host's allocator and answers,
// PNG round trips, the progress line and the piped programs.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/PipedProcess.h"
#include "Tools/CommandLine.h"
#include "Tools/FramePattern.h"
#include "Tools/ModeChoice.h"
#include "Tools/ParamParser.h"
#include "Tools/PngIO.h"
#include "Tools/ProgressBar.h"
#include "Tools/TestPattern.h"
#include "Tools/ToolHost.h"
#include "tests/Tools/ToolRunner.h"

namespace {

TEST(FramePattern, ExpandsOneIntegerConversion) {
  struct Case {
    const char* pattern;
    int number;
    const char* expected;
  };
  const Case cases[] = {
      {"f_%04d.png", 7, "f_0007.png"}, {"%d.png", 123, "123.png"},   {"%%_%3d.png", 5, "%_  5.png"},
      {"f%-3d.png", 5, "f5  .png"},    {"f%x.png", 255, "fff.png"}, {"f%.3i.png", 9, "f009.png"},
  };
  for (const Case& c : cases) {
    Tools::FramePattern pattern;
    ASSERT_TRUE(Tools::FramePattern::Parse(c.pattern, pattern).ok()) << c.pattern;
    EXPECT_EQ(pattern.Format(c.number), c.expected);
  }
}

TEST(FramePattern, RefusesAnythingButExactlyOneIntegerConversion) {
  for (const char* text : {"f.png", "%d%d.png", "%s.png", "%n.png", "%f.png", "%100d.png", "%d%", "%%.png",
                           "%*d.png", "%ld.png"}) {
    Tools::FramePattern pattern;
    EXPECT_FALSE(Tools::FramePattern::Parse(text, pattern).ok()) << text;
  }
}

Tools::ParamDescription Describe(ParamType type) {
  Tools::ParamDescription param;
  std::memset(&param.setup, 0, sizeof param.setup);
  param.setup.defaultValue.type = type;
  param.name = "P";
  return param;
}

TEST(ParamParser, SliderInItsOwnUnitsBecomesNormalised) {
  Tools::ParamDescription param = Describe(kParamSlider);
  param.setup.minValue = -10;
  param.setup.maxValue = 30;
  EffectParam value{};
  ASSERT_TRUE(Tools::ParseParamValue(param, 0, "20", value).ok());
  EXPECT_FLOAT_EQ(ParamFloat(value), 0.75f);
  EXPECT_EQ(Tools::FormatParamValue(param, value), "20");
  EXPECT_FALSE(Tools::ParseParamValue(param, 0, "31", value).ok());
  EXPECT_FALSE(Tools::ParseParamValue(param, 0, "1e", value).ok());
  EXPECT_FALSE(Tools::ParseParamValue(param, 0, "nan", value).ok());
}

TEST(ParamParser, ColourIsPackedRedInTheLowByte) {
  Tools::ParamDescription param = Describe(kParamColor);
  EffectParam value{};
  ASSERT_TRUE(Tools::ParseParamValue(param, 0, "#FF8001", value).ok());
  EXPECT_EQ(ParamInt(value), 0x0180FF);
  EXPECT_EQ(Tools::FormatParamValue(param, value), "#FF8001");
  for (const char* bad : {"FF8001", "#FF80", "#GG0000", "#FF80011"}) {
    EXPECT_FALSE(Tools::ParseParamValue(param, 0, bad, value).ok()) << bad;
  }
}

TEST(ParamParser, PointsAreClampedToThePictureUnlessFree) {
  Tools::ParamDescription param = Describe(kParamPoint);
  EffectParam value{};
  ASSERT_TRUE(Tools::ParseParamValue(param, 0, "0.25,1", value).ok());
  EXPECT_FLOAT_EQ(ParamFloat(value, 0), 0.25f);
  EXPECT_FLOAT_EQ(ParamFloat(value, 1), 1.0f);
  EXPECT_FALSE(Tools::ParseParamValue(param, 0, "1.5,0", value).ok());
  EXPECT_TRUE(Tools::ParseParamValue(param, kEffectCapFreePoints, "1.5,-0.5", value).ok());
}

TEST(ParamParser, PopupItemsByNameAndCheckboxWords) {
  Tools::ParamDescription popup = Describe(kParamPopup);
  popup.setup.itemCount = 2;
  std::strcpy(popup.setup.items[0], "Ease In");
  std::strcpy(popup.setup.items[1], "Ease Out");
  EffectParam value{};
  ASSERT_TRUE(Tools::ParseParamValue(popup, 0, "ease-out", value).ok());
  EXPECT_EQ(ParamInt(value), 1);
  EXPECT_FALSE(Tools::ParseParamValue(popup, 0, "Linear", value).ok());

  Tools::ParamDescription box = Describe(kParamCheckbox);
  ASSERT_TRUE(Tools::ParseParamValue(box, 0, "on", value).ok());
  EXPECT_EQ(value.data[0], 1);
  ASSERT_TRUE(Tools::ParseParamValue(box, 0, "OFF", value).ok());
  EXPECT_EQ(value.data[0], 0);
}

TEST(ParamParser, PopupWithOverlongItemCountReadsTenItems) {
  Tools::ParamDescription popup = Describe(kParamPopup);
  popup.setup.itemCount = 50;
  std::memset(popup.setup.items, 'x', sizeof popup.setup.items);  // no terminators at all
  EXPECT_EQ(popup.ItemCount(), 10);
  EXPECT_EQ(popup.Item(9), std::string(20, 'x'));
}

TEST(CommandLine, ReadsRenderOptions) {
  const char* argv[] = {"transitions", "render", "--effect", "Iris",    "--from", "a.png", "--to=b.png",
                        "--out",       "o.png",  "--param",  "Close=on", "--mode", "gpu"};
  Tools::Options options;
  ASSERT_TRUE(Tools::ParseCommandLine(13, argv, options).ok());
  EXPECT_EQ(options.command, Tools::Command::kRender);
  EXPECT_EQ(options.to, "b.png");
  EXPECT_EQ(options.mode, Tools::RenderMode::kGpu);
  EXPECT_EQ(options.params, std::vector<std::string>{"Close=on"});
}

// Render and bench choose their mode for the machine unless told otherwise;
// bench's --mode is a list of one.
TEST(CommandLine, ModeIsAutoUnlessGiven) {
  struct Case {
    std::vector<const char*> argv;
    Tools::RenderMode mode;
    std::vector<Tools::RenderMode> modes;
  };
  using Tools::RenderMode;
  const std::vector<RenderMode> allModes = {RenderMode::kCpu, RenderMode::kGpu, RenderMode::kOop, RenderMode::kAuto};
  const Case cases[] = {
      {{"transitions", "render", "--effect", "0", "--from", "a", "--to", "b", "--out", "o", "--verbose"},
       RenderMode::kAuto, allModes},
      {{"transitions", "render", "--effect", "0", "--from", "a", "--to", "b", "--out", "o", "--mode", "oop"},
       RenderMode::kOop, {RenderMode::kOop}},
      {{"transitions", "bench", "--verbose"}, RenderMode::kAuto, allModes},
      {{"transitions", "bench", "--mode", "auto"}, RenderMode::kAuto, {RenderMode::kAuto}},
      {{"transitions", "bench", "--modes", "gpu,auto"}, RenderMode::kAuto, {RenderMode::kGpu, RenderMode::kAuto}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    Tools::Options options;
    ASSERT_TRUE(Tools::ParseCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), options).ok());
    EXPECT_EQ(options.mode, c.mode);
    EXPECT_EQ(options.modes, c.modes);
  }
}

// Real GL_RENDERER texts of Mesa's software rasterizers and of hardware
// drivers, and no renderer at all.
TEST(ModeChoice, SoftwareRasterizersRenderOnTheCpuAndDevicesOutOfProcess) {
  struct Case {
    const char* renderer;
    Tools::RenderMode mode;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", Tools::RenderMode::kCpu},
      {"LLVMPIPE", Tools::RenderMode::kCpu},
      {"softpipe", Tools::RenderMode::kCpu},
      {"Mesa swrast", Tools::RenderMode::kCpu},
      {"Software Rasterizer", Tools::RenderMode::kCpu},
      {"", Tools::RenderMode::kCpu},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Tools::RenderMode::kOop},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", Tools::RenderMode::kOop},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Tools::RenderMode::kOop},
      {"virgl (Apple M1)", Tools::RenderMode::kOop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderer);
    const Tools::ModeChoice choice = Tools::ChooseMode(c.renderer);
    EXPECT_EQ(choice.mode, c.mode);
    EXPECT_FALSE(choice.reason.empty());
    if (*c.renderer) {
      EXPECT_NE(choice.reason.find(c.renderer), std::string::npos) << choice.reason;
    }
  }
}

TEST(CommandLine, RefusesMalformedCommands) {
  const std::vector<std::vector<const char*>> cases = {
      {"transitions"},
      {"transitions", "paint"},
      {"transitions", "render", "--effect", "0", "--from", "a", "--to", "b"},
      {"transitions", "render", "--effect", "0", "--from", "a", "--to", "b", "--out", "o", "--frames", "2",
       "--progress", "0.5"},
      {"transitions", "render", "--effect", "0", "--from", "a", "--to", "b", "--out", "o", "--frames", "0"},
      {"transitions", "bench", "--size", "10x"},
      {"transitions", "bench", "--modes", "cpu,fast"},
      {"transitions", "list", "--out", "o.png"},
      {"transitions", "list", "--verbose=yes"},
      {"transitions", "sample", "--out", "o.png", "--verbose"},
      {"transitions", "render", "--effect", "0", "--from", "a", "--to", "b", "--out", "o", "--mode", "fast"},
      {"transitions", "info"},
  };
  for (const auto& argv : cases) {
    Tools::Options options;
    EXPECT_FALSE(Tools::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options).ok())
        << argv.size() << " arguments";
  }
}

TEST(ToolHost, AllocatesPictureRowsRoundedToTheirPixelSize) {
  ComSmartPtr<Tools::ToolHost> host(new Tools::ToolHost());
  void* face = nullptr;
  ASSERT_EQ(host->QueryInterface(IID_MemoryAllocator, &face), S_OK);
  ComSmartPtr<IMemoryAllocator> allocator(static_cast<IMemoryAllocator*>(face));
  unsigned char* pixels = nullptr;
  int rowBytes = 0;
  ASSERT_TRUE(allocator->AllocatePicture(&pixels, 3, 2, 3, &rowBytes));
  EXPECT_EQ(rowBytes, 12);
  allocator->FreePicture(pixels);
  ASSERT_TRUE(allocator->AllocatePicture(&pixels, 3, 2, 5, &rowBytes));
  EXPECT_EQ(rowBytes, 16);
  allocator->FreePicture(pixels);
  EXPECT_FALSE(allocator->AllocatePicture(&pixels, 3, 2, 0, &rowBytes));
  EXPECT_FALSE(allocator->AllocatePicture(&pixels, 3, 2, 17, &rowBytes));
  EXPECT_FALSE(allocator->AllocatePicture(&pixels, 0, 2, 4, &rowBytes));
}

TEST(ToolHost, AnswersParamsAndFramesItHasAndNothingElse) {
  ComSmartPtr<Tools::ToolHost> host(new Tools::ToolHost());
  host->SetParams({MakeSliderParam(0.25f)});
  EffectParam value{};
  EXPECT_TRUE(host->GetParam(0, &value, kParamSlider));
  EXPECT_FLOAT_EQ(ParamFloat(value), 0.25f);
  EXPECT_FALSE(host->GetParam(1, &value, kParamSlider));
  EXPECT_FALSE(host->GetParam(0, nullptr, kParamSlider));

  RenderInfo when{};
  when.validFlags = kRenderInfoFrameNumber;
  FrameParams frame{};
  EXPECT_EQ(host->GetFrame(&when, &frame), nullptr);  // no source
  struct Still : Tools::FrameSource {
    Tools::Picture picture{4, 2, false};
    Tools::Picture* FrameAt(const RenderInfo&) override { return &picture; }
  } still;
  host->SetFrameSource(&still);
  void* handle = host->GetFrame(&when, &frame);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(frame.width, 4);
  EXPECT_EQ(frame.span, 16);
  EXPECT_TRUE(host->ReleaseFrame(handle, &frame));
  EXPECT_STREQ(host->GetHostInfo().name, Tools::ToolHost::kHostName);
}

class PngFiles : public ::testing::Test {
 protected:
  ToolTest::ScratchDir dir;
};

TEST_F(PngFiles, RoundTripsEightAndSixteenBits) {
  Tools::Picture bars = Tools::DrawPattern(Tools::PatternKind::kBars, 17, 5);
  bars.Row(2)[3] = 7;  // a translucent pixel
  ASSERT_TRUE(Tools::WritePng(dir.File("p8.png"), bars).ok());
  Tools::Picture read8 = ToolTest::LoadPng(dir.File("p8.png"));
  ASSERT_FALSE(read8.IsFloat());
  EXPECT_EQ(ToolTest::MaxDifference(bars, read8), 0.0f);

  Tools::Picture wide = bars.Converted(true);
  reinterpret_cast<float*>(wide.Row(1))[0] = 0.123456f;
  ASSERT_TRUE(Tools::WritePng(dir.File("p16.png"), wide).ok());
  Tools::Picture read16 = ToolTest::LoadPng(dir.File("p16.png"));
  ASSERT_TRUE(read16.IsFloat());
  EXPECT_LE(ToolTest::MaxDifference(wide, read16), 1.0f / 65535);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"p16.png", "p8.png"}));
}

TEST_F(PngFiles, FailedWriteLeavesNoFileAndKeepsTheOldOne) {
  Tools::Picture bars = Tools::DrawPattern(Tools::PatternKind::kBars, 4, 4);
  EXPECT_FALSE(Tools::WritePng(dir.File("missing/x.png"), bars).ok());
  EXPECT_FALSE(Tools::WritePng(dir.File("empty.png"), Tools::Picture()).ok());
  EXPECT_TRUE(dir.Files().empty());
}

// Files no encoder writes, each refused with one line that says what is
// wrong with it, and the oversized ones before any pixel memory is taken.
TEST_F(PngFiles, DamagedOrOversizedFilesAreRefusedWithTheReason) {
  const std::string rgba4x4(4 * (1 + 16), '\0');  // four rows: a filter byte and four pixels each
  const std::string good = ToolTest::CraftPng(4, 4, 8, 6, rgba4x4);
  struct Case {
    std::string bytes;
    std::string problem;
  };
  const Case cases[] = {
      {"GIF89a", "not a PNG file"},
      {good.substr(0, good.size() - 20), "the file is truncated"},
      {ToolTest::CraftPng(32768, 32768, 8, 6, "tiny"),
       "its 32768x32768 pixels are more than the largest picture taken (32768 on a side, 134217728 in all)"},
      {ToolTest::CraftPng(40000, 1, 8, 0, std::string(40001, '\0')),
       "its 40000x1 pixels are more than the largest picture taken (32768 on a side, 134217728 in all)"},
      {ToolTest::CraftPng(8192, 8192, 8, 6, "tiny"), "its 12 bytes of picture data cannot hold 8192x8192 pixels"},
      {ToolTest::CraftPng(0, 4, 8, 6, rgba4x4), "its header is damaged"},
      {ToolTest::CraftPng(4, 4, 8, 5, rgba4x4), "its header is damaged"},
      {good.substr(0, 8) + good.substr(33), "its header is damaged"},  // no header chunk
      {ToolTest::CraftPng(4, 4, 8, 6, rgba4x4.substr(0, 17)), "the picture data is incomplete"},
      {ToolTest::CraftPng(4, 4, 8, 6, rgba4x4, false), "the picture data is damaged (IDAT: unknown compression method)"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("p.png");
    ASSERT_TRUE(ToolTest::WriteBytes(path, c.bytes));
    Tools::Picture picture;
    EXPECT_EQ(Tools::ReadPng(path, picture).message(), "cannot read " + path + ": " + c.problem);
  }
  ASSERT_TRUE(ToolTest::WriteBytes(dir.File("p.png"), good));
  Tools::Picture picture;
  ASSERT_TRUE(Tools::ReadPng(dir.File("p.png"), picture).ok());
  EXPECT_EQ(picture.Width(), 4);
}

TEST(ProgressBar, LineShowsTheShareDone) {
  EXPECT_EQ(Tools::ProgressBar::Line("rendering", 5, 10, 10), "rendering [#####     ] 5/10");
  EXPECT_EQ(Tools::ProgressBar::Line("x", 12, 10, 4), "x [####] 10/10");
}

TEST(PipedProcess, ReadsOutputAndKeepsTheLastErrorLine) {
  auto program = Platform::PipedProcess::Start({"sh", "-c", "printf 'abc'; echo first >&2; echo last >&2; exit 3"},
                                               Platform::PipedProcess::Pipe::kReadOutput);
  ASSERT_TRUE(program);
  char text[8] = {};
  EXPECT_EQ(program->Read(text, sizeof text), 3u);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(program->Finish(), 3);
  EXPECT_EQ(program->LastErrorLine(), "last");
}

TEST(PipedProcess, WritingToAProgramThatEndedFails) {
  auto program = Platform::PipedProcess::Start({"true"}, Platform::PipedProcess::Pipe::kWriteInput);
  ASSERT_TRUE(program);
  std::vector<char> block(1 << 20, 'x');
  bool failed = false;
  for (int i = 0; i < 64 && !failed; ++i) failed = !program->Write(block.data(), block.size());
  EXPECT_TRUE(failed);
  EXPECT_EQ(program->Finish(), 0);
  std::string error;
  EXPECT_FALSE(Platform::PipedProcess::Start({"no-such-program-anywhere"}, Platform::PipedProcess::Pipe::kReadOutput,
                                             &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
