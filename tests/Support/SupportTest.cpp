// The shared test helpers: scratch folders and environment changes that are
// undone when the object goes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::ScopedEnvironment;
using TestSupport::ScratchFolder;

TEST(ScratchFolderTest, EachFolderIsFreshAndGoesWithEverythingInIt) {
  ScratchFolder outer("outer");
  fs::path first, second;
  {
    ScratchFolder a("scratch", outer.Path());
    ScratchFolder b("scratch", outer.Path());
    first = a.Path();
    second = b.Path();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), outer.Path());
    EXPECT_EQ(first.filename().string().rfind("scratch-", 0), 0u) << first;
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(a.Files().empty());
    fs::create_directories(first / "deep" / "er");
    std::ofstream(a.File("deep/er/file")) << "x";
    std::ofstream(a.File("top")) << "y";
    EXPECT_EQ(a.Files(), (std::vector<std::string>{"deep", "top"}));
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(outer.Files().empty());
}

TEST(ScratchFolderTest, GoesUnderTMPDIRByDefault) {
  ScratchFolder outer("outer");
  ScopedEnvironment environment;
  environment.Set("TMPDIR", outer.Path());
  ScratchFolder inner("inner");
  EXPECT_EQ(inner.Path().parent_path(), outer.Path());
}

TEST(ScratchFolderTest, AFolderThatCannotBeMadeFailsTheTest) {
  EXPECT_THROW(ScratchFolder("scratch", "/nonexistent/corvane"), std::system_error);
}

TEST(ScopedEnvironmentTest, PutsBackWhatEachVariableHadBeforeItsFirstChange) {
  const char kWasSet[] = "CORVANE_SUPPORT_TEST_WAS_SET";
  const char kWasUnset[] = "CORVANE_SUPPORT_TEST_WAS_UNSET";
  setenv(kWasSet, "before", 1);
  unsetenv(kWasUnset);
  {
    ScopedEnvironment environment;
    environment.Set(kWasSet, "one");
    environment.Set(kWasSet, "two");
    environment.Unset(kWasSet);
    environment.Set(kWasUnset, "new");
    EXPECT_EQ(getenv(kWasSet), nullptr);
    EXPECT_STREQ(getenv(kWasUnset), "new");
  }
  EXPECT_STREQ(getenv(kWasSet), "before");
  EXPECT_EQ(getenv(kWasUnset), nullptr);
  unsetenv(kWasSet);
}

}  // namespace
