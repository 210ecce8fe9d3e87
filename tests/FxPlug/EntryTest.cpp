// The bundle's plug-in list and its one entry point: classes by name, an
// unknown class, a plug-in manager that cannot be found, and lists a host
// must not trust.
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

// effectId must equal the position in the list, so the list's order is the library's.
TEST(Entry, TheRealBundleListsOneClassPerEffectInTheLibrarysOrder) {
  std::vector<PlugInClass> classes;
  std::string error;
  ASSERT_TRUE(ReadPlugInList(RealBundle(), &classes, &error)) << error;
  ASSERT_EQ(classes.size(), 68u);
  std::set<std::string> ids;
  for (size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(classes[i].effectId, static_cast<long long>(i));
    // rfind with position 0 is a starts-with test on the class name.
    EXPECT_EQ(classes[i].className.rfind("CCorvaneTransitions", 0), 0u) << classes[i].className;
    EXPECT_EQ(classes[i].group, "Transitions");
    ids.insert(classes[i].uniqueId);
  }
  // The set drops duplicates, so equal sizes mean no two classes share a uniqueId.
  EXPECT_EQ(ids.size(), classes.size()) << "unique identifiers";
  EXPECT_EQ(classes[0].className, "CCorvaneTransitionsCrossDissolve");
  EXPECT_EQ(classes[0].displayName, "Cross Dissolve");
  // Derived from the class name alone: the same in every build.
  EXPECT_EQ(classes[0].uniqueId, "D3A51921-5405-5D1A-B251-58AF5EDB1209");
  EXPECT_EQ(classes[27].className, "CCorvaneTransitionsZigZagWipe");
}

// Both the bundle's raw entry point and PlugInInstance::Create are checked, for a name the bundle
// does not list and for a null name.
TEST(Entry, AnUnknownClassMakesNoInstance) {
  ScratchHome home;
  std::string error;
  std::shared_ptr<LoadedPlugInBundle> bundle = LoadedPlugInBundle::Load(TestBundle(), &error);
  ASSERT_TRUE(bundle) << error;
  // Create() returns the bundle's factory function, called here with a null API manager.
  EXPECT_EQ(bundle->Create()("CCorvaneFxTestNoSuchEffect", nullptr), nullptr);
  EXPECT_EQ(bundle->Create()(nullptr, nullptr), nullptr);
  EXPECT_FALSE(PlugInInstance::Create(bundle, "CCorvaneFxTestNoSuchEffect", HostConfig{}, &error));
  EXPECT_EQ(error, "the bundle lists no class CCorvaneFxTestNoSuchEffect");
}

// With a null API manager the effect cannot ask the host anything, so each query returns the
// plug-in's own default.
TEST(Entry, WithoutAnAPIManagerTheInstanceKeepsItsDefaults) {
  ScratchHome home;
  std::string error;
  std::shared_ptr<LoadedPlugInBundle> bundle = LoadedPlugInBundle::Load(TestBundle(), &error);
  ASSERT_TRUE(bundle) << error;
  std::unique_ptr<FxBaseEffect> instance(bundle->Create()(kEveryType, nullptr));
  ASSERT_TRUE(instance);
  auto& plugIn = static_cast<CFxTransitionsHostBase&>(*instance);
  // The defaults are those of Final Cut Pro, with flipped images and presets off.
  EXPECT_STREQ(plugIn.hostName(), "Apple Final Cut Pro");
  EXPECT_TRUE(plugIn.isFlipped());
  EXPECT_FALSE(plugIn.enablePresets());
  // Adding parameters still succeeds; only the custom view is missing, as the next check shows.
  EXPECT_TRUE(instance->addParameters()) << "the effect is there; the host's services are not";
  EXPECT_EQ(plugIn.createViewForParm(kFxInfoParamId), nullptr);
}

// The test bundle is copied alone into a scratch folder, with a home under EmptyRoot, so the
// effect library it needs cannot be found.
TEST(Entry, WithoutThePlugInManagerTheClassIsDisabled) {
  TestSupport::ScratchFolder folder("fxalone");
  const std::filesystem::path alone = folder.Path() / "TransitionsFx.bundle";
  std::filesystem::copy(TestBundle(), alone, std::filesystem::copy_options::recursive);
  ScratchHome home(EmptyRoot());
  std::string error;
  std::shared_ptr<LoadedPlugInBundle> bundle = LoadedPlugInBundle::Load(alone.string(), &error);
  ASSERT_TRUE(bundle) << error;
  ::testing::internal::CaptureStdout();
  std::unique_ptr<PlugInInstance> instance = PlugInInstance::Create(bundle, kEveryType, HostConfig{}, &error);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "CCorvaneFxTestEveryType was disabled - effect library FxTestEffects.bundle not found\n");
  EXPECT_FALSE(instance);
  EXPECT_EQ(error, "the bundle made no instance of CCorvaneFxTestEveryType");
}

// One Info.plist plug-in list the reader must refuse, and part of the error it must give.
struct ListCase {
  const char* name;
  const char* entries;  // the dictionaries of the list
  const char* problem;  // part of the error
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// A dictionary with every required key, used twice to build the duplicate case.
constexpr char kGood[] =
    "<dict><key>className</key><string>CGood</string><key>displayName</key><string>Good</string>"
    "<key>group</key><string>G</string><key>uniqueId</key><string>0F8E2A44-1C3B-4D5E-8F90-A1B2C3D4E5F6</string></dict>";

// "TWICE" is not XML: the test body swaps it for kGood repeated.
const ListCase kListCases[] = {
    {"empty_list", "", "lists no plug-in classes"},
    {"not_a_dictionary", "<string>CGood</string>", "not a dictionary"},
    {"class_name_with_a_space",
     "<dict><key>className</key><string>C Bad</string><key>displayName</key><string>B</string>"
     "<key>group</key><string>G</string><key>uniqueId</key><string>0F8E2A44-1C3B-4D5E-8F90-A1B2C3D4E5F6</string></dict>",
     "usable class name"},
    {"no_uuid",
     "<dict><key>className</key><string>CBad</string><key>displayName</key><string>B</string>"
     "<key>group</key><string>G</string><key>uniqueId</key><string>not-a-uuid</string></dict>",
     "without a display name, group or UUID"},
    {"a_class_twice", "TWICE", "names CGood or its UUID twice"},
};

class PlugInList : public ::testing::TestWithParam<ListCase> {};

// Each case writes a minimal bundle whose Info.plist carries the case's entries as the
// FxPlugPlugInList array.
TEST_P(PlugInList, IsRefusedWhenAHostCannotTrustIt) {
  const ListCase& c = GetParam();
  TestSupport::ScratchFolder folder("fxlist");
  const std::filesystem::path contents = folder.Path() / "Broken.bundle" / "Contents";
  std::filesystem::create_directories(contents);
  const std::string entries = std::string(c.entries) == "TWICE" ? std::string(kGood) + kGood : c.entries;
  std::ofstream(contents / "Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleExecutable</key><string>Broken</string><key>FxPlugPlugInList</key><array>" << entries
      << "</array></dict></plist>\n";
  std::vector<PlugInClass> classes;
  std::string error;
  // The path given is the bundle folder; the reader finds Contents/Info.plist itself.
  EXPECT_FALSE(ReadPlugInList((folder.Path() / "Broken.bundle").string(), &classes, &error));
  EXPECT_NE(error.find(c.problem), std::string::npos) << error;
  // A refused list leaves `classes` empty, with no partial entries from before the bad one.
  EXPECT_TRUE(classes.empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, PlugInList, ::testing::ValuesIn(kListCases), CaseName<ListCase>);

}  // namespace
}  // namespace FxTest
