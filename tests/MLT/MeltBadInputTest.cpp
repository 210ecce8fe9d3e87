// corvane.* transitions given what they cannot render, in the real melt: an
// unknown preset, values a parameter does not take, a bad keyframe, an
// unknown render mode, no plug-in manager, images of different sizes. Each
// time melt ends normally, the transition logs one line that says why, and
// every transition frame is the A frame.
#include <cmath>

#include "tests/MLT/MeltFixture.h"

namespace MeltTest {
namespace {

struct BadCase {
  const char* name;
  std::vector<std::string> properties;  // of corvane.iris
  const char* logged;                   // what the log line says
  std::vector<std::string> env = {};    // added to melt's environment
  const char* clipB = "b";
};

void PrintTo(const BadCase& test, std::ostream* out) {
  for (const std::string& property : test.properties) *out << property << " ";
  for (const std::string& entry : test.env) *out << entry << " ";
}

class MeltBadInput : public MeltFixture, public ::testing::WithParamInterface<BadCase> {};

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_P(MeltBadInput, LogsWhyAndShowsTheAClip) {
  const BadCase& test = GetParam();
  // A B clip of another size ends with the transition: no frame of its own
  // size may reach melt's encoder, which reads every frame at the profile's.
  const bool otherSize = std::string(test.clipB) != "b";
  const int bFrames = otherSize ? kMixFrames : kBFrames;
  if (otherSize) {
    ASSERT_TRUE(MakeClip(m_folder.File(test.clipB), "smptebars", bFrames, "80x46"));
  }
  const MeltResult result = Mix("corvane.iris", test.properties, test.env, test.clipB, bFrames);
  ASSERT_EQ(result.exitCode, 0) << result.log;
  const std::string line = std::string("[transition corvane.iris] ") + test.logged;
  EXPECT_NE(result.log.find(line), std::string::npos) << result.log;
  EXPECT_NE(result.log.find("; showing the A clip"), std::string::npos) << result.log;
  // Said once, not once per frame.
  EXPECT_EQ(Count(result.log, "[transition corvane.iris]"), 1u) << result.log;
  for (int frame = 0; frame < kAFrames; ++frame) {
    EXPECT_TRUE(std::isinf(Psnr(Output(frame), AFrame(frame)))) << "frame " << frame << " is not A's";
  }
  EXPECT_FALSE(Output(kFirstMixFrame + bFrames - 1).Empty()) << "melt did not write every frame";
}

const BadCase kBadCases[] = {
    {"UnknownPreset", {"preset=Nope"}, "unknown preset 'Nope' of Iris (presets: Circle, "},
    {"NotANumber", {"softness=abc"}, "bad value 'abc' for parameter 'Softness': expected a number from 0 to 0.3"},
    {"NumberOutOfRange", {"softness=2"}, "bad value '2' for parameter 'Softness'"},
    {"UnknownItem", {"shape=Hexagon"}, "bad value 'Hexagon' for parameter 'Shape': expected one of Circle, "},
    {"PointWithOneNumber", {"center=0.5"}, "bad value '0.5' for parameter 'Center'"},
    {"ColourByName", {"border_color=orange"}, "bad value 'orange' for parameter 'Border Color'"},
    {"CheckboxWord", {"close=maybe"}, "bad value 'maybe' for parameter 'Close': expected on or off"},
    {"BadKeyframe", {"softness=0=0.1;4=9"}, "bad value '9' for parameter 'Softness'"},
    {"UnknownRenderMode", {"render_mode=fast"}, "unknown render_mode 'fast': expected cpu, gpu or oop"},
    {"NoPluginManager", {}, "cannot load the Corvane plug-in manager /nonexistent-corvane-root/",
     {"CORVANE_ROOT=/nonexistent-corvane-root"}},
    // Without MLT's loader the clips come at their own sizes.
    {"ImagesOfDifferentSizes", {}, "the A and B images differ in size (160x90 and 80x46)", {"MLT_PRODUCER=avformat"},
     "small"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, MeltBadInput, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace MeltTest
