// File operations on a temporary directory, including paths that a shell
// would have taken for code: they must do exactly what a plain path does.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Posix/FileFinder.h"
#include "Common/Posix/FileLibrary.h"
#include "tests/Support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

QXString Q(const std::string& text) {
  return QXString(text.data(), text.size());
}

std::string Text(const QXString& s) {
  return std::string(s.ConstData(), s.Size());
}

std::vector<std::string> Texts(const Vector<QXString>& values) {
  std::vector<std::string> texts;
  for (const auto& value : values) texts.push_back(Text(value));
  return texts;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh temporary directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return (m_root / relative).string(); }
  void Touch(const std::string& relative, const std::string& content = "x") const {
    std::ofstream(m_root / relative, std::ios::binary) << content;
  }

  TestSupport::ScratchFolder m_scratch{"corvane-files"};
  const fs::path m_root = m_scratch.Path();
};

using FileLibraryTest = TempDirTest;

TEST_F(FileLibraryTest, ExistenceTellsFilesFromDirectories) {
  Touch("f");
  EXPECT_TRUE(FileLibrary::IsFileExists(Q(At("f"))));
  EXPECT_FALSE(FileLibrary::IsDirectoryExists(Q(At("f"))));
  EXPECT_FALSE(FileLibrary::IsFileExists(Q(m_root.string())));
  EXPECT_TRUE(FileLibrary::IsDirectoryExists(Q(m_root.string())));
  EXPECT_FALSE(FileLibrary::IsFileExists(Q(At("missing"))));
  EXPECT_FALSE(FileLibrary::IsFileExists(QXString()));
}

TEST_F(FileLibraryTest, ReadAndWriteWholeFiles) {
  const QXString path = Q(At("data.bin"));
  const QXString bytes("a\0b", 3);
  EXPECT_TRUE(FileLibrary::writeFile(bytes, path, false));
  EXPECT_TRUE(FileLibrary::writeFile("cd", path, true));
  EXPECT_EQ(Text(FileLibrary::readFile(path)), std::string("a\0bcd", 5));
  EXPECT_TRUE(FileLibrary::writeFile(QXString(), path, false));
  EXPECT_TRUE(fs::exists(At("data.bin")));
  EXPECT_EQ(fs::file_size(At("data.bin")), 0u);
  EXPECT_TRUE(FileLibrary::readFile(path).IsEmpty());
  EXPECT_TRUE(FileLibrary::readFile(Q(At("missing"))).IsEmpty());
  EXPECT_TRUE(FileLibrary::readFile(Q(m_root.string())).IsEmpty());
  EXPECT_FALSE(FileLibrary::writeFile("x", QXString(), false));
  EXPECT_FALSE(FileLibrary::writeFile("x", Q(At("no/such/dir/f")), false));
}

TEST_F(FileLibraryTest, RemoveFolderRefusesTheDenyListAndIgnoresNonDirectories) {
  Touch("keep");
  EXPECT_FALSE(FileLibrary::RemoveFolder("/"));
  EXPECT_FALSE(FileLibrary::RemoveFolder("."));
  EXPECT_TRUE(FileLibrary::RemoveFolder(Q(At("keep"))));
  EXPECT_TRUE(fs::exists(At("keep")));
  EXPECT_TRUE(FileLibrary::RemoveEmptyDirectory(Q(At("keep"))));
  EXPECT_TRUE(fs::exists(At("keep")));
  EXPECT_TRUE(FileLibrary::RemoveFolder(Q(At("missing"))));
}

TEST_F(FileLibraryTest, RemoveFolderCollapsesDotDot) {
  fs::create_directories(At("a/b"));
  fs::create_directories(At("gone/x"));
  EXPECT_TRUE(FileLibrary::RemoveFolder(Q(At("a/b/../../gone"))));
  EXPECT_FALSE(fs::exists(At("gone")));
  EXPECT_TRUE(fs::exists(At("a/b")));
}

TEST_F(FileLibraryTest, CopyFolderPutsTheContentsIntoTheDestination) {
  fs::create_directories(At("src/sub"));
  Touch("src/top", "1");
  Touch("src/sub/inner", "2");
  // A missing destination (with missing parents) and an existing one give the same layout.
  ASSERT_TRUE(FileLibrary::CopyFolder(Q(At("src")), Q(At("new/deep/dst"))));
  fs::create_directories(At("existing"));
  Touch("existing/old", "0");
  ASSERT_TRUE(FileLibrary::CopyFolder(Q(At("src")), Q(At("existing"))));
  for (const char* dst : {"new/deep/dst", "existing"}) {
    SCOPED_TRACE(dst);
    EXPECT_EQ(Slurp(At(std::string(dst) + "/top")), "1");
    EXPECT_EQ(Slurp(At(std::string(dst) + "/sub/inner")), "2");
    EXPECT_FALSE(fs::exists(At(std::string(dst) + "/src")));
  }
  EXPECT_TRUE(fs::exists(At("existing/old")));
  EXPECT_FALSE(FileLibrary::CopyFolder(Q(At("src/top")), Q(At("x"))));
}

TEST_F(FileLibraryTest, CopyFolderReplacesALinkToADirectoryAndLeavesItsTarget) {
  fs::create_directories(At("src"));
  Touch("src/f", "new");
  fs::create_directories(At("target"));
  fs::create_directory_symlink(At("target"), At("link"));
  ASSERT_TRUE(FileLibrary::CopyFolder(Q(At("src")), Q(At("link"))));
  EXPECT_FALSE(fs::is_symlink(At("link")));
  EXPECT_EQ(Slurp(At("link/f")), "new");
  EXPECT_FALSE(fs::exists(At("target/f")));
}

TEST_F(FileLibraryTest, CopyFileAndShortcutNeedAnExistingSource) {
  EXPECT_FALSE(FileLibrary::CopyFile(Q(At("missing")), Q(At("dst"))));
  EXPECT_FALSE(FileLibrary::CreateShortCut(Q(At("missing")), Q(At("link"))));
  EXPECT_FALSE(FileLibrary::CreateShortCut(QXString(), Q(At("link"))));
  EXPECT_FALSE(FileLibrary::RemoveFile(QXString()));
  EXPECT_TRUE(FileLibrary::RemoveFile(Q(At("missing"))));
  EXPECT_FALSE(FileLibrary::CreateDirectory(Q(At("a/b")), false));
  EXPECT_TRUE(FileLibrary::CreateDirectory(Q(At("a/b")), true));
}

// Names that a shell would have read as quotes, expansions, commands or
// options. The two command substitutions name a marker file outside the
// temporary directory, so running them would leave a trace.
std::string Marker() {
  return "/tmp/corvane-pwned-" + std::to_string(getpid());
}

std::vector<std::string> HostileNames() {
  return {"plain",
          "with space",
          "dq\"uote\"",
          "sq'uote",
          "dollar$HOME",
          "$(touch " + Marker() + ")",
          "`touch " + Marker() + "`",
          "back\\slash\\",
          "-rf",
          "--help",
          "semi;colon && echo x | cat > y",
          "glob*[a]?"};
}

class HostilePathTest : public TempDirTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HostilePathTest, EveryOperationActsOnExactlyThatPath) {
  const std::string dir = At(GetParam());
  const QXString qdir = Q(dir);
  fs::remove(Marker());

  ASSERT_TRUE(FileLibrary::CreateDirectory(qdir, true));
  ASSERT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(FileLibrary::CreateDirectory(qdir, false));  // it exists now

  const std::string file = dir + "/" + GetParam().substr(GetParam().rfind('/') + 1) + " file";
  ASSERT_TRUE(FileLibrary::writeFile("content", Q(file), false));
  ASSERT_TRUE(FileLibrary::CopyFile(Q(file), Q(file + " copy")));
  EXPECT_EQ(Slurp(file + " copy"), "content");
  ASSERT_TRUE(FileLibrary::CreateShortCut(Q(file), Q(dir + "/-link")));
  EXPECT_EQ(fs::read_symlink(dir + "/-link"), fs::path(file));

  EXPECT_EQ(Texts(FileFinder::FindFilesInDir("*", qdir, true, false)),
            (std::vector<std::string>{file, file + " copy"}));
  std::vector<std::string> below = Texts(FileFinder::FindFilesInSubDir(QXString(), Q(m_root.string())));
  std::sort(below.begin(), below.end());
  EXPECT_EQ(below, (std::vector<std::string>{file, file + " copy"}));

  const std::string copy = dir + " folder copy";
  ASSERT_TRUE(FileLibrary::CopyFolder(qdir, Q(copy)));
  EXPECT_EQ(Slurp(copy + "/" + fs::path(file).filename().string()), "content");
  EXPECT_TRUE(fs::is_symlink(copy + "/-link"));

  ASSERT_TRUE(FileLibrary::RemoveFile(Q(file + " copy")));
  EXPECT_FALSE(fs::exists(file + " copy"));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(FileLibrary::RemoveEmptyDirectory(qdir));  // not empty
  ASSERT_TRUE(FileLibrary::RemoveFolder(qdir));
  EXPECT_FALSE(fs::exists(dir));
  ASSERT_TRUE(FileLibrary::RemoveFolder(Q(copy)));
  EXPECT_FALSE(fs::exists(copy));

  ASSERT_TRUE(FileLibrary::CreateDirectory(qdir, true));
  ASSERT_TRUE(FileLibrary::RemoveEmptyDirectory(qdir));
  EXPECT_FALSE(fs::exists(dir));

  EXPECT_FALSE(fs::exists(Marker()));
  EXPECT_FALSE(fs::exists("y"));
  EXPECT_TRUE(fs::exists(m_root));
}

INSTANTIATE_TEST_SUITE_P(Names, HostilePathTest, ::testing::ValuesIn(HostileNames()));

using FileFinderTest = TempDirTest;

TEST_F(FileFinderTest, FindFilesInDirExpandsThePatternInTheDirectory) {
  Touch("b.txt");
  Touch("a.txt");
  Touch(".hidden.txt");
  Touch("c.png");
  fs::create_directories(At("dir.txt"));
  fs::create_symlink(At("a.txt"), At("link.txt"));
  EXPECT_EQ(Texts(FileFinder::FindFilesInDir("*.txt", Q(m_root.string()), false, false)),
            (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Texts(FileFinder::FindFilesInDir("*.txt", Q(m_root.string()), false, true)),
            (std::vector<std::string>{"dir.txt"}));
  EXPECT_EQ(Texts(FileFinder::FindFilesInDir("?.png", Q(m_root.string() + "/"), true, false)),
            (std::vector<std::string>{At("c.png")}));
  EXPECT_EQ(Texts(FileFinder::FindFilesOrFolders("c.png", Q(m_root.string()), false, false)),
            (std::vector<std::string>{"c.png"}));
  EXPECT_TRUE(FileFinder::FindFilesInDir("*.none", Q(m_root.string()), false, false).empty());
  EXPECT_TRUE(FileFinder::FindFilesInDir("*", Q(At("c.png")), false, false).empty());
  EXPECT_TRUE(FileFinder::FindFilesInDir("*", QXString(), false, false).empty());
}

TEST_F(FileFinderTest, PatternIsNeverRunAsACommand) {
  Touch("a");
  const std::string pattern = "$(touch " + Marker() + ") `touch " + Marker() + "` ; touch " + Marker();
  fs::remove(Marker());
  EXPECT_TRUE(FileFinder::FindFilesInDir(Q(pattern), Q(m_root.string()), false, false).empty());
  EXPECT_FALSE(fs::exists(Marker()));
}

TEST_F(FileFinderTest, FindFilesInSubDirListsEveryRegularFileBelow) {
  fs::create_directories(At("d/e"));
  Touch("top");
  Touch("d/mid");
  Touch("d/e/deep");
  fs::create_directories(At("elsewhere"));
  Touch("elsewhere/not-listed");
  fs::create_directory_symlink(At("elsewhere"), At("d/link"));
  std::vector<std::string> files = Texts(FileFinder::FindFilesInSubDir("ignored", Q(m_root.string() + "/")));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{At("d/e/deep"), At("d/mid"), At("elsewhere/not-listed"), At("top")}));
  files = Texts(FileFinder::FindFilesInSubDir("", Q(At("d"))));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{At("d/e/deep"), At("d/mid")}));
  EXPECT_TRUE(FileFinder::FindFilesInSubDir("", Q(At("top"))).empty());
}

TEST(FileFinderExecTest, CapturesStandardOutputWithoutAShell) {
  QXString output("stale");
  Vector<QXString> argv;
  argv.add("echo");
  argv.add("$(id) `id` ; x");
  EXPECT_TRUE(FileFinder::exec(argv, output));
  EXPECT_EQ(Text(output), "$(id) `id` ; x\n");
  Vector<QXString> missing;
  missing.add("/nonexistent/program");
  EXPECT_FALSE(FileFinder::exec(missing, output));
  EXPECT_TRUE(output.IsEmpty());
}

}  // namespace
