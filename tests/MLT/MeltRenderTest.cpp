// corvane.* transitions rendered by the real melt between two clips: for a
// table of effects that between them give every kind of parameter (slider,
// angle, point, colour, pop-up, checkbox, preset) and every render mode in
// process, each transition frame agrees with `transitions render --mode cpu`
// of the same frames at the same progress, and the frames around the
// transition are the clips' own. Keyframed properties animate every kind of
// parameter.
#include <cctype>
#include <cstdio>

#include "tests/MLT/MeltFixture.h"

namespace MeltTest {
namespace {

// "Linear Wipe" -> "corvane.linearwipe".
std::string ServiceOf(const std::string& effect) {
  std::string id = "corvane.";
  for (unsigned char c : effect) {
    if (std::isalnum(c)) id.push_back(static_cast<char>(std::tolower(c)));
  }
  return id;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

struct RenderCase {
  const char* name;
  const char* effect;
  std::vector<std::string> properties;  // of the transition in melt
  // The reference render's arguments; when empty, made from the properties:
  // preset=X gives --preset X, render_mode is left out, the rest are --param.
  std::vector<std::string> reference = {};
};

void PrintTo(const RenderCase& test, std::ostream* out) { *out << test.effect; }

std::vector<std::string> ReferenceArguments(const RenderCase& test) {
  if (!test.reference.empty()) return test.reference;
  std::vector<std::string> arguments;
  for (const std::string& property : test.properties) {
    if (property.rfind("preset=", 0) == 0) arguments.insert(arguments.end(), {"--preset", property.substr(7)});
    else if (property.rfind("render_mode=", 0) != 0) arguments.insert(arguments.end(), {"--param", property});
  }
  return arguments;
}

class MeltRender : public MeltFixture, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(MeltRender, TransitionFramesMatchTheTransitionsProgram) {
  const RenderCase& test = GetParam();
  const MeltResult result = Mix(ServiceOf(test.effect), test.properties);
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_EQ(result.log.find("showing the A clip"), std::string::npos) << result.log;
  ExpectPlainFramesAreTheClips();
  ExpectTransitionMatches(test.effect, [&](int) { return ReferenceArguments(test); });
}

const RenderCase kRenderCases[] = {
    {"DefaultsOnly", "Cross Dissolve", {}},
    {"PresetWithOverrides", "Iris",
     {"preset=Closing Circle", "center=0.3,0.6", "border_width=0.02", "border_color=#FF8000"}},
    {"AngleAndSlider", "Linear Wipe", {"angle=45", "softness=0.1"}},
    {"PopupPointAndAngle", "Clock Wipe", {"direction=Counterclockwise", "center=0.25,0.5", "start_angle=90"}},
    {"ColourAndSlider", "Dip to Color", {"color=#00FF00", "hold=0.3"}},
    {"CheckboxOff", "Zoom", {"blur=0", "scale=2.5"}},
    {"NegativeAngle", "Swirl", {"twist=-360", "radius=1"}},
    {"PopupAndColourInAGroup", "Page Turn", {"back=Color", "back_color=#203040", "angle=180"}},
    {"MltColourForm", "Iris",
     {"border_width=0.05", "border_color=0x00FF80FF"},
     {"--param", "border_width=0.05", "--param", "border_color=#00FF80"}},
    {"OnTheGpu", "Iris", {"preset=Star", "render_mode=gpu"}},
};

INSTANTIATE_TEST_SUITE_P(Effects, MeltRender, ::testing::ValuesIn(kRenderCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// Keyframes of every kind of parameter: sliders, points and colours follow
// MLT's interpolation, pop-up items and checkboxes change at their keyframe.
TEST_F(MeltFixture, KeyframesAnimateEveryKindOfParameter) {
  const MeltResult result = Mix("corvane.iris", {"softness=0=0;4=0.3", "center=0=0.2,0.5;4=0.8,0.5",
                                                 "border_width=0.05", "border_color=0=#000000;4=#F0F0F0",
                                                 "shape=0=Circle;3=Star", "close=0=0;2=1"});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_EQ(result.log.find("showing the A clip"), std::string::npos) << result.log;
  ExpectTransitionMatches("Iris", [](int i) {
    char grey[8];
    std::snprintf(grey, sizeof grey, "#%02X%02X%02X", 60 * i, 60 * i, 60 * i);
    return std::vector<std::string>{"--param", "softness=" + Number(0.075 * i),
                                    "--param", "center=" + Number(0.2 + 0.15 * i) + ",0.5",
                                    "--param", "border_width=0.05",
                                    "--param", std::string("border_color=") + grey,
                                    "--param", i < 3 ? "shape=Circle" : "shape=Star",
                                    "--param", i < 2 ? "close=off" : "close=on"};
  });
}

}  // namespace
}  // namespace MeltTest
