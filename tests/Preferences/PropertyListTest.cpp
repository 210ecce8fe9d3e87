// Property-list files before the parser sees them: the nesting count, which
// must follow the parser through comments, CDATA sections, processing
// instructions, document types and quoted values; the refusal of binary,
// huge and malformed text; the bounded file read; and a bundle's Info.plist
// nested too deep.
#include "Platform/PropertyListFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Common/RegistryHelper.h"
#include "Platform/Bundle.h"
#include "tests/Preferences/HostilePropertyList.h"
#include "tests/Preferences/PreferencesFixture.h"

namespace {

using namespace std::string_literals;
using Platform::ParsePropertyList;
using Platform::PropertyListProblem;

const std::string kTooDeep = "its elements nest deeper than 64";
const std::string kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// `depth` arrays inside <plist>, each opened by `opener`.
std::string Nested(const std::string& opener, int depth) {
  return kProlog + "<plist version=\"1.0\">" + Repeat(opener, depth) + Repeat("</array>", depth) + "</plist>";
}

// How many arrays the tree nests, following the last item of each.
int ArrayDepth(plist_t node) {
  int depth = 0;
  while (node != nullptr && plist_get_node_type(node) == PLIST_ARRAY) {
    ++depth;
    const uint32_t count = plist_array_get_size(node);
    node = count > 0 ? plist_array_get_item(node, count - 1) : nullptr;
  }
  return depth;
}

// Each opener opens one array and holds a closing tag that the parser does
// not take for one; a count that took it would let any depth through.
TEST(PropertyListCheck, CountsNestingAsTheParserReadsIt) {
  const char* openers[] = {
      "<array>",
      "<array><!-- </array> -->",
      "<array><string><![CDATA[</string></array>]]></string>",
      "<array a=\"</array>\">",
      "<array><?pi </array> ?>",
      "<array><?pi \"?></array>\" ?>",
      "<array><!DOCTYPE x [</array>]>",
      "<array><!DOCTYPE x [\"]></array>\"]>",
  };
  for (const char* opener : openers) {
    SCOPED_TRACE(opener);
    // <plist> and 62 arrays, and a <string> for one moment: 64 deep.
    const std::string allowed = Nested(opener, 62);
    EXPECT_EQ(PropertyListProblem(allowed), std::nullopt);
    plist_t root = ParsePropertyList(allowed);
    EXPECT_EQ(ArrayDepth(root), 62);  // the parser nests exactly as counted
    plist_free(root);
    EXPECT_EQ(PropertyListProblem(Nested(opener, 65)), kTooDeep);
    EXPECT_EQ(ParsePropertyList(Nested(opener, 65)), nullptr);
  }
}

TEST(PropertyListCheck, EmptyElementsAndSiblingsDoNotNest) {
  const std::string siblings = Repeat("<dict><key>k</key><string>v</string><key>e</key><array/></dict>", 5000);
  plist_t root = ParsePropertyList(kProlog + "<plist version=\"1.0\"><array>" + siblings + "</array></plist>");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(plist_array_get_size(root), 5000u);
  plist_free(root);
}

TEST(PropertyListCheck, RefusesBinaryHugeAndMalformedText) {
  struct Case {
    const char* what;
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"empty", "", "it is empty"},
      {"binary", std::string("bplist00\xd0", 9), "it is a binary property list"},
      {"larger than the limit", TestPlist::HugeDictionary(), "it is larger than 4194304 bytes"},
      {"a comment left open", kProlog + "<plist><!-- <array>", "it is not well-formed XML"},
      {"a quote left open", kProlog + "<plist><array a=\"></array></plist>", "it is not well-formed XML"},
      {"a tag without its end", kProlog + "<plist><array", "it is not well-formed XML"},
      {"an entity declaration", kProlog + "<!ENTITY a \"b\"><plist/>", "it holds an unknown declaration"},
      {"a NUL byte in a string", kProlog + "<plist><string>a\0b</string></plist>"s,
       "it holds a NUL byte"},
      {"deep arrays", TestPlist::DeepDictionary(), kTooDeep},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PropertyListProblem(c.text), c.problem) << c.what;
    EXPECT_EQ(ParsePropertyList(c.text), nullptr) << c.what;
  }
}

class PropertyListFileTest : public PreferencesFixture {
 protected:
  std::string Path(const char* name) const { return (m_root / name).string(); }
};

TEST_F(PropertyListFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
  WriteFile(Path("small.plist"), "<plist/>");
  EXPECT_EQ(Platform::ReadPropertyListFile(Path("small.plist")), "<plist/>");
  // A sparse file of 300 MB is refused by its size, before any byte is read.
  WriteFile(Path("huge.plist"), "<plist/>");
  ASSERT_EQ(truncate(Path("huge.plist").c_str(), 300 << 20), 0);
  EXPECT_EQ(Platform::ReadPropertyListFile(Path("huge.plist")), std::nullopt);
  // A FIFO without a writer would block an ordinary open for good.
  ASSERT_EQ(mkfifo(Path("fifo.plist").c_str(), 0600), 0);
  EXPECT_EQ(Platform::ReadPropertyListFile(Path("fifo.plist")), std::nullopt);
  std::filesystem::create_directories(Path("folder.plist"));
  EXPECT_EQ(Platform::ReadPropertyListFile(Path("folder.plist")), std::nullopt);
  EXPECT_EQ(Platform::ReadPropertyListFile(Path("missing.plist")), std::nullopt);
  auto refuse = [](const std::string&, const struct stat&) { return false; };
  EXPECT_EQ(Platform::ReadPropertyListFile(Path("small.plist"), refuse), std::nullopt);
}

TEST_F(PropertyListFileTest, ABundleWhoseInfoPlistNestsTooDeepOrIsTooLargeIsRefused) {
  const std::string executable = "<key>CFBundleExecutable</key><string>Probe</string>";
  WriteFile(m_root / "Plain.bundle/Contents/Info.plist", TestPlist::Dictionary(executable, "Other", "<true/>"));
  WriteFile(m_root / "Deep.bundle/Contents/Info.plist", TestPlist::DeepDictionary(executable));
  WriteFile(m_root / "Huge.bundle/Contents/Info.plist", TestPlist::HugeDictionary(executable));
  EXPECT_TRUE(Platform::BundleInfo::Read(Path("Plain.bundle")));
  EXPECT_FALSE(Platform::BundleInfo::Read(Path("Deep.bundle")));
  EXPECT_FALSE(Platform::BundleInfo::Read(Path("Huge.bundle")));
}

}  // namespace
