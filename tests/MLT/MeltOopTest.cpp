// A corvane.* transition rendered out of process from melt: the module asks
// the plug-in manager for the " [OOP]" variant of the effect, which renders
// in a Tarrow server, and the frames agree with the transitions program's
// CPU render.
#include "tests/MLT/MeltFixture.h"

namespace MeltTest {
namespace {

TEST_F(MeltFixture, OutOfProcessRenderMatchesTheCpuRender) {
  const MeltResult result = Mix("corvane.iris", {"preset=Star", "render_mode=oop"});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_EQ(result.log.find("showing the A clip"), std::string::npos) << result.log;
  ExpectPlainFramesAreTheClips();
  ExpectTransitionMatches("Iris", [](int) { return std::vector<std::string>{"--preset", "Star"}; });
}

}  // namespace
}  // namespace MeltTest
