// What melt knows of the module: `melt -query transitions` lists a
// corvane.<key> transition for every effect the plug-in manager lists and
// no other, and each transition's metadata, as MLT reads it, describes every
// parameter with its type, range, choices and default.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

#include "tests/MLT/MeltRunner.h"

namespace MeltTest {
namespace {

// The service ids of the effects `transitions list` prints ("3  Film
// Dissolve  (...)" gives "corvane.filmdissolve").
std::set<std::string> ListedServices() {
  std::set<std::string> ids;
  std::istringstream lines(RunTransitions({"list"}));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    const size_t begin = line.find("  ") + 2, end = line.find("  (");
    std::string id = "corvane.";
    for (unsigned char c : line.substr(begin, end - begin)) {
      if (std::isalnum(c)) id.push_back(static_cast<char>(std::tolower(c)));
    }
    ids.insert(id);
  }
  return ids;
}

std::set<std::string> QueriedServices(const std::string& log) {
  std::set<std::string> ids;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("- corvane.");
    if (at != std::string::npos) ids.insert(line.substr(at + 2));
  }
  return ids;
}

TEST(MeltQuery, ListsATransitionForEveryEffect) {
  const std::set<std::string> listed = ListedServices();
  ASSERT_EQ(listed.size(), 68u) << "the transitions program lists the library's effects";
  const MeltResult result = RunMelt({"-query", "transitions"});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  EXPECT_EQ(QueriedServices(result.log), listed) << result.log;
}

TEST(MeltQuery, MetadataDescribesEveryParameter) {
  const MeltResult result = RunMelt({"-query", "transition=corvane.iris"});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  const std::string& yaml = result.log;
  for (const char* expected : {
           "identifier: corvane.iris", "title: Iris", "type: transition",
           // Every parameter, by its property name.
           "- identifier: shape", "- identifier: center", "- identifier: softness", "- identifier: close",
           "- identifier: border_width", "- identifier: border_color", "- identifier: preset",
           "- identifier: render_mode",
           // Types, ranges, choices and defaults.
           "type: float", "maximum: 0.3", "default: 0.01", "type: rect", "default: 0.5,0.5", "type: boolean",
           "type: color", "default: 0xFFFFFFFF", "- Diamond", "- Closing Circle", "- gpu", "default: cpu",
           "animation: yes", "description: Softness, from 0 to 0.3"}) {
    EXPECT_NE(yaml.find(expected), std::string::npos) << "no '" << expected << "' in\n" << yaml;
  }
}

TEST(MeltQuery, AnglesAreKnobsInDegrees) {
  const MeltResult result = RunMelt({"-query", "transition=corvane.clockwipe"});
  ASSERT_EQ(result.exitCode, 0) << result.log;
  for (const char* expected : {"- identifier: start_angle", "maximum: 360", "unit: degrees", "widget: knob",
                               "- Counterclockwise", "default: Clockwise"}) {
    EXPECT_NE(result.log.find(expected), std::string::npos) << "no '" << expected << "' in\n" << result.log;
  }
}

}  // namespace
}  // namespace MeltTest
