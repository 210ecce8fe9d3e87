#include "Platform/PreferenceFolders.h"

#include <sys/stat.h>

#include "tests/Preferences/PreferencesFixture.h"

namespace {

using PreferenceFoldersTest = PreferencesFixture;

TEST_F(PreferenceFoldersTest, FoldersFollowTheEnvironment) {
  EXPECT_EQ(Platform::UserPreferencesFolder(), UserFolder().string() + "/");
  EXPECT_EQ(Platform::LocalPreferencesFolder(), LocalFolder().string() + "/");
  EXPECT_EQ(Platform::NetworkPreferencesFolder(), NetworkFolder().string() + "/");
  EXPECT_EQ(Platform::TemporaryFolder(), "/tmp/");

  unsetenv("XDG_CONFIG_HOME");
  unsetenv("CORVANE_ROOT");
  EXPECT_EQ(Platform::UserPreferencesFolder(), (m_root / "home/.config/Corvane/Preferences/").string());
  EXPECT_EQ(Platform::LocalPreferencesFolder(), "/Library/Preferences/");

  unsetenv("HOME");
  EXPECT_EQ(Platform::UserPreferencesFolder(), "");
  std::string folder;
  EXPECT_FALSE(Platform::FindPreferencesFolder(Platform::kUserDomain, true, folder));
}

TEST_F(PreferenceFoldersTest, FindCreatesTheUserFolderPrivateOnlyWhenAsked) {
  std::string folder;
  EXPECT_FALSE(Platform::FindPreferencesFolder(Platform::kUserDomain, false, folder));
  EXPECT_FALSE(std::filesystem::exists(UserFolder()));

  ASSERT_TRUE(Platform::FindPreferencesFolder(Platform::kUserDomain, true, folder));
  EXPECT_EQ(folder, UserFolder().string() + "/");
  struct stat st {};
  ASSERT_EQ(stat(UserFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_TRUE(Platform::FindPreferencesFolder(Platform::kLocalDomain, true, folder));
  EXPECT_TRUE(std::filesystem::is_directory(LocalFolder()));
  EXPECT_FALSE(Platform::FindPreferencesFolder(-32000, true, folder));
}

TEST_F(PreferenceFoldersTest, DocumentsFolderComesFromUserDirsElseHome) {
  EXPECT_EQ(Platform::DocumentsFolder(), (m_root / "home/Documents/").string());

  struct Case {
    const char* line;
    std::string expected;
  };
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", (m_root / "home/Papers/").string()},
      {"XDG_DOCUMENTS_DIR=\"/srv/shared docs\"", "/srv/shared docs/"},
      {"XDG_DOCUMENTS_DIR=\"/srv/a\\\"b\"", "/srv/a\"b/"},
      {"XDG_DOCUMENTS_DIR=\"relative\"", (m_root / "home/Documents/").string()},
      {"# XDG_DOCUMENTS_DIR=\"/commented\"", (m_root / "home/Documents/").string()},
  };
  for (const Case& c : cases) {
    WriteFile(m_root / "config/user-dirs.dirs", std::string("XDG_MUSIC_DIR=\"$HOME/Music\"\n") + c.line + "\n");
    EXPECT_EQ(Platform::DocumentsFolder(), c.expected) << c.line;
  }
  EXPECT_FALSE(std::filesystem::exists(m_root / "home/Papers"));
}

}  // namespace
