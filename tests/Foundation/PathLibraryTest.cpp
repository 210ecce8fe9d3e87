// Exact results of the path string operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "Common/Posix/PathLibrary.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScratchFolder.h"

namespace {

const QXString kSep("/");

std::string Text(const QXString& s) {
  return std::string(s.ConstData(), s.Size());
}

struct PathCase {
  const char* path;
  const char* fileName;
  const char* directoryWithoutFile;
  const char* parent;
};

TEST(PathLibraryTest, NameDirectoryAndParentTable) {
  const PathCase cases[] = {
      {"/a/b/c", "c", "/a/b/", "/a/b"},
      {"/a/b/", "/a/b/", "/a/b/", "/a"},
      {"/a/b/c/", "/a/b/c/", "/a/b/c/", "/a/b"},
      {"c", "c", "", ""},
      {"/a", "a", "/", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Text(PathLibrary::GetFileNameFromPath(c.path, kSep)), c.fileName);
    EXPECT_EQ(Text(PathLibrary::GetDirectoryWithoutFile(c.path, kSep)), c.directoryWithoutFile);
    EXPECT_EQ(Text(PathLibrary::GetParentDir(c.path, kSep)), c.parent);
  }
}

TEST(PathLibraryTest, Joining) {
  EXPECT_EQ(Text(PathLibrary::GetDirectoryWithFile("/a", "f", kSep)), "/a/f");
  EXPECT_EQ(Text(PathLibrary::GetDirectoryWithFile("/a/", "f", kSep)), "/a/f");
  EXPECT_EQ(Text(PathLibrary::GetDirectoryWithFile("", "f", kSep)), "/f");
  EXPECT_EQ(Text(PathLibrary::GetDirectoryPathWithoutLastSlash("/a//", kSep)), "/a/");
  EXPECT_EQ(Text(PathLibrary::GetDirectoryPathWithoutLastSlash("/a", kSep)), "/a");
}

TEST(PathLibraryTest, CollapsePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/../c", "/a/c"},   {"/a/b/../../c", "/c"}, {"a/../b", "a/../b"},
      {"/../x", "/../x"},      {"/a/b/c", "/a/b/c"},   {"/a/b/..", "/a/b/.."},
      {"x/a/b/../c", "x/a/c"}, {"", ""},
  };
  for (const auto& [path, collapsed] : cases) {
    EXPECT_EQ(Text(PathLibrary::CollapsePath(path, kSep)), collapsed) << path;
  }
}

TEST(PathLibraryTest, Extensions) {
  EXPECT_EQ(Text(PathLibrary::RemoveExtension("a.tar.gz")), "a");
  EXPECT_EQ(Text(PathLibrary::GetExtension("a.tar.gz")), "gz");
  EXPECT_EQ(Text(PathLibrary::RemoveExtension(".hidden")), "");
  EXPECT_EQ(Text(PathLibrary::RemoveExtension("plain")), "plain");
  EXPECT_EQ(Text(PathLibrary::GetExtension("plain")), "");
  EXPECT_EQ(Text(PathLibrary::GetFileNameWithoutExtensionFromPath("/x.y/file.name.txt", kSep)), "file");
}

TEST(PathLibraryTest, SafeFileNamesAndNormalizing) {
  EXPECT_EQ(Text(PathLibrary::GetSafeFileName("a:b?.", "_")), "a_b_");
  EXPECT_EQ(Text(PathLibrary::GetSafeFileName("<>:\"/\\|?*", "-")), "---------");
  EXPECT_EQ(Text(PathLibrary::GetSafeFileName("ok..", "_")), "ok.");
  EXPECT_TRUE(PathLibrary::GetSafeFileName("", "_").IsEmpty());
  EXPECT_EQ(Text(PathLibrary::NormalizePath("a///b")), "a//b");
  EXPECT_EQ(Text(PathLibrary::NormalizePath("/a//b/")), "/a/b/");
}

// Points HOME and XDG_CONFIG_HOME at a temporary folder for one test.
class DocumentsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_home / ".config");
    m_environment.Set("HOME", m_home);
    m_environment.Unset("XDG_CONFIG_HOME");
  }

  TestSupport::ScratchFolder m_scratch{"docs-test"};
  const std::filesystem::path m_home = m_scratch.Path();
  TestSupport::ScopedEnvironment m_environment;
};

TEST_F(DocumentsDirTest, DefaultsToDocumentsInHomeWithoutCreatingIt) {
  EXPECT_EQ(Text(PathLibrary::GetUserDocumentsDir()), (m_home / "Documents").string());
  EXPECT_FALSE(std::filesystem::exists(m_home / "Documents"));
}

TEST_F(DocumentsDirTest, ReadsTheUserDirsFile) {
  std::ofstream(m_home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  EXPECT_EQ(Text(PathLibrary::GetUserDocumentsDir()), (m_home / "Papers").string());
}

}  // namespace
