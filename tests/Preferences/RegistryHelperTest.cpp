#include "Common/RegistryHelper.h"

#include <clocale>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/PreferenceFolders.h"
#include "tests/Preferences/HostilePropertyList.h"
#include "tests/Preferences/PreferencesFixture.h"

namespace {

using namespace std::string_literals;
using Platform::kLocalDomain;
using Platform::kUserDomain;

std::string Normalized(const char* key) {
  char out[RegistryHelper::kMaxNormalizedKey + 1];
  RegistryHelper::Normalize(out, key);
  return out;
}

class RegistryHelperTest : public PreferencesFixture {
protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    // "/tmp/" is shared with everything else on the machine: keys carry the
    // process id so that no other file there can answer for them.
    m_key = "Test/Registry" + std::to_string(getpid());
    m_fileName = "com.corvane." + Normalized(m_key.c_str()) + ".plist";
  }
  void TearDown() override {
    unlink(TmpFile().c_str());
    PreferencesFixture::TearDown();
  }

  std::filesystem::path TmpFile() const { return std::filesystem::path("/tmp") / m_fileName; }
  QXString Key() const { return QXString(m_key.c_str()); }
  QXString Get(const char* name) const { return RegistryHelper::GetRegistryKey(Key(), QXString(name)); }
  bool SetIn(short domain, const char* name, const char* value) const {
    return RegistryHelper::SetRegistryKey(m_key.c_str(), name, value, domain);
  }
  bool SetAt(const std::filesystem::path& folder, const char* name, const char* value) const {
    std::filesystem::create_directories(folder);
    return RegistryHelper::SetRegistryKeyAtPath(m_key.c_str(), name, value, folder.c_str());
  }
  // Files other than the preference files themselves (a leftover of a write).
  static int StrayFiles(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() != ".plist" && entry.is_regular_file()) ++count;
    return count;
  }

  std::string m_key;
  std::string m_fileName;
};

TEST(RegistryNormalize, KeepsLettersDigitsAndPunctuationAndTurnsSlashesIntoDots) {
  struct Case {
    const char* key;
    const char* normalized;
  };
  const Case cases[] = {
      {"A/B\\C d", "a.b.cd"},
      {"Software\\Example/My Key", "software.example.mykey"},
      {"x_y-z.9", "x_y-z.9"},
      {"Caf\xc3\xa9 (1)!", "caf1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Normalized(c.key), c.normalized) << c.key;
  EXPECT_EQ(Normalized(nullptr), "");
}

TEST(RegistryNormalize, CutsLongKeysAt259Characters) {
  const std::string key = "Root/" + std::string(400, 'K');
  const std::string normalized = Normalized(key.c_str());
  EXPECT_EQ(normalized.size(), 259u);
  EXPECT_EQ(normalized, "root." + std::string(254, 'k'));
}

TEST_F(RegistryHelperTest, KeyNamesTheFileOfItsNormalisedForm) {
  ASSERT_TRUE(RegistryHelper::SetRegistryKey(QXString("A/B\\C d"), QXString("n"), QXString("v")));
  EXPECT_TRUE(std::filesystem::exists(UserFolder() / "com.corvane.a.b.cd.plist"));
  EXPECT_EQ(RegistryHelper::GetRegistryKey(QXString("a.b.cd"), QXString("n")), QXString("v"));
}

TEST_F(RegistryHelperTest, ReadsTmpThenUserThenLocalThenNetwork) {
  ASSERT_TRUE(SetAt(NetworkFolder(), "name", "network"));
  EXPECT_EQ(Get("name"), QXString("network"));
  ASSERT_TRUE(SetIn(kLocalDomain, "name", "local"));
  EXPECT_EQ(Get("name"), QXString("local"));
  ASSERT_TRUE(SetIn(kUserDomain, "name", "user"));
  EXPECT_EQ(Get("name"), QXString("user"));
  ASSERT_TRUE(SetAt("/tmp", "name", "tmp"));
  EXPECT_EQ(Get("name"), QXString("tmp"));

  // Only string entries answer: a value of another type falls through.
  WriteFile(TmpFile(), "<plist version=\"1.0\"><dict><key>name</key><integer>5</integer></dict></plist>");
  EXPECT_EQ(Get("name"), QXString("user"));
  std::filesystem::remove(UserFolder() / m_fileName);
  EXPECT_EQ(Get("name"), QXString("local"));
  EXPECT_EQ(Get("other"), QXString());
}

TEST_F(RegistryHelperTest, FullSetWritesBothDomainsAndTheLocalValueOutlivesTheUserFile) {
  ASSERT_TRUE(RegistryHelper::FullSetRegistryKey(Key(), QXString("mode"), QXString("gpu")));
  EXPECT_EQ(RegistryHelper::GetRegistryKeyAtPath(Key(), QXString("mode"), QXString(UserFolder().c_str())),
            QXString("gpu"));
  std::filesystem::remove(UserFolder() / m_fileName);
  EXPECT_EQ(Get("mode"), QXString("gpu"));
}

TEST_F(RegistryHelperTest, WritesKeepTheOtherValuesOfTheFile) {
  ASSERT_TRUE(SetIn(kUserDomain, "a", "1"));
  ASSERT_TRUE(SetIn(kUserDomain, "b", "2"));
  ASSERT_TRUE(SetIn(kUserDomain, "a", "3"));
  EXPECT_EQ(Get("a"), QXString("3"));
  EXPECT_EQ(Get("b"), QXString("2"));
  EXPECT_EQ(StrayFiles(UserFolder()), 0);
}

TEST_F(RegistryHelperTest, SpecialCharactersRoundTrip) {
  const char* values[] = {"<&>\"'", "  padded  ", "line\nbreak", ("Gr\xc3\xbc\xc3\x9f" "e"), "tab\there"};
  for (const char* value : values) {
    ASSERT_TRUE(SetIn(kUserDomain, "v", value)) << value;
    EXPECT_EQ(Get("v"), QXString(value)) << value;
  }
}

TEST_F(RegistryHelperTest, SubkeyValuesComeFromTheFirstPlaceThatHasTheSubkey) {
  ASSERT_TRUE(RegistryHelper::SetRegistrySubkey(m_key.c_str(), "Window", "x", "1", kLocalDomain));
  ASSERT_TRUE(RegistryHelper::SetRegistrySubkey(m_key.c_str(), "Window", "y", "2", kLocalDomain));
  ASSERT_TRUE(SetIn(kUserDomain, "plain", "p"));  // a user file without the subkey
  auto values = RegistryHelper::GetRegistrySubkeyValues(Key(), QXString("Window"));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[QXString("x")], QXString("1"));
  EXPECT_EQ(values[QXString("y")], QXString("2"));

  ASSERT_TRUE(RegistryHelper::SetRegistrySubkey(Key(), QXString("Window"), QXString("x"), QXString("9"), kUserDomain));
  values = RegistryHelper::GetRegistrySubkeyValues(Key(), QXString("Window"));
  ASSERT_EQ(values.size(), 1u);  // not merged with the local one
  EXPECT_EQ(values[QXString("x")], QXString("9"));
  EXPECT_EQ(Get("plain"), QXString("p"));
  EXPECT_TRUE(RegistryHelper::GetRegistrySubkeyValues(Key(), QXString("Missing")).empty());
}

TEST_F(RegistryHelperTest, SubkeyAtPathAddsToAnExistingSubkey) {
  std::filesystem::create_directories(m_root / "custom");
  const std::string folder = (m_root / "custom").string();
  ASSERT_TRUE(RegistryHelper::SetRegistrySubkeyAtPath(m_key.c_str(), "S", "a", "1", folder.c_str()));
  ASSERT_TRUE(RegistryHelper::SetRegistrySubkeyAtPath(m_key.c_str(), "S", "b", "2", folder.c_str()));
  Common::PropertyList subkey = Common::GetRegistrySubkeyAtPath(folder, m_fileName, "S");
  ASSERT_TRUE(subkey);
  EXPECT_EQ(plist_dict_get_size(subkey.get()), 2u);
}

TEST_F(RegistryHelperTest, EnumeratesStringNamesOfTmpUserAndLocalButNotNetwork) {
  ASSERT_TRUE(SetAt("/tmp", "t", "1"));
  ASSERT_TRUE(SetIn(kUserDomain, "u", "1"));
  ASSERT_TRUE(SetIn(kUserDomain, "shared", "1"));
  ASSERT_TRUE(SetIn(kLocalDomain, "shared", "2"));
  ASSERT_TRUE(SetAt(NetworkFolder(), "n", "1"));
  ASSERT_TRUE(RegistryHelper::SetRegistrySubkey(m_key.c_str(), "sub", "x", "1", kUserDomain));

  const std::set<QXString> names = RegistryHelper::EnumRegistryKeys(Key());
  EXPECT_EQ(names, (std::set<QXString>{QXString("t"), QXString("u"), QXString("shared")}));
  EXPECT_EQ(RegistryHelper::EnumRegistryKeysAtPath(Key(), QXString(NetworkFolder().c_str())),
            std::set<QXString>{QXString("n")});
}

TEST_F(RegistryHelperTest, RemoveLeavesTheEntryEmpty) {
  ASSERT_TRUE(SetIn(kUserDomain, "gone", "x"));
  ASSERT_TRUE(RegistryHelper::RemoveRegistryKeyValue(Key(), QXString("gone")));
  EXPECT_EQ(Get("gone"), QXString());
  EXPECT_EQ(RegistryHelper::EnumRegistryKeys(Key()).count(QXString("gone")), 1u);
}

TEST_F(RegistryHelperTest, CharBufferReadNeedsRoomForTheTerminator) {
  ASSERT_TRUE(SetIn(kUserDomain, "five", "12345"));
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_FALSE(RegistryHelper::GetRegistryKey(m_key.c_str(), "five", out, 5));
  EXPECT_TRUE(RegistryHelper::GetRegistryKey(m_key.c_str(), "five", out, 6));
  EXPECT_STREQ(out, "12345");
  EXPECT_FALSE(RegistryHelper::GetRegistryKey(m_key.c_str(), "unset", out, 8));
  EXPECT_FALSE(RegistryHelper::GetRegistryKey(m_key.c_str(), "five", out, 0));
}

TEST_F(RegistryHelperTest, BinaryValuesRoundTripAsBase64Lines) {
  for (std::size_t size : {0u, 1u, 47u, 48u, 49u, 1000u}) {
    QXMemoryBuffer value;
    value.init(size);
    for (std::size_t i = 0; i < size; ++i) value.data[i] = static_cast<unsigned char>(i * 131 + 7);
    ASSERT_TRUE(RegistryHelper::SetRegistryKeyBinary(Key(), QXString("bin"), value)) << size;

    const QXMemoryBuffer back = RegistryHelper::GetRegistryKeyBinary(Key(), QXString("bin"));
    ASSERT_EQ(back.size, size);
    EXPECT_TRUE(size == 0 || std::memcmp(back.data, value.data, size) == 0) << size;

    // The stored text: lines of 64 characters, each ending in CR LF.
    const QXString text = Get("bin");
    std::string stored(text.ConstData(), text.Size());
    EXPECT_EQ(stored.empty(), size == 0);
    for (std::size_t at = 0; at < stored.size();) {
      const std::size_t end = stored.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      EXPECT_TRUE(end - at == 64 || end + 2 == stored.size()) << size;
      at = end + 2;
    }
  }
}

TEST_F(RegistryHelperTest, BinaryReadOfAMissingOrEmptyValueIsEmpty) {
  EXPECT_EQ(RegistryHelper::GetRegistryKeyBinary(Key(), QXString("none")).size, 0u);
  QXMemoryBuffer value;
  value.init("xyz", 3);
  ASSERT_TRUE(RegistryHelper::FullSetRegistryKeyBinary(Key(), QXString("b"), value));
  EXPECT_EQ(RegistryHelper::GetRegistryKeyBinaryAtPath(Key(), QXString("b"), QXString(LocalFolder().c_str())).size,
            3u);
}

TEST_F(RegistryHelperTest, UnicodeValuesAreStoredAsUtf8) {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);

  const QXUnicodeString value(L"Gr\u00fc\u00dfe \u2713 \U0001F600");
  ASSERT_TRUE(RegistryHelper::SetRegistryKeyUnicode(QXUnicodeString(m_key.c_str()), QXUnicodeString(L"w"), value));
  EXPECT_EQ(Get("w"), QXString("Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x98\x80"));
  EXPECT_EQ(RegistryHelper::GetRegistryKeyUnicode(QXUnicodeString(m_key.c_str()), QXUnicodeString(L"w")), value);

  ASSERT_TRUE(RegistryHelper::FullSetRegistryKeyUnicode(QXUnicodeString(m_key.c_str()), QXUnicodeString(L"w"),
                                                        QXUnicodeString(L"\u00e9")));
  EXPECT_EQ(RegistryHelper::GetRegistryKeyAtPath(Key(), QXString("w"), QXString(LocalFolder().c_str())),
            QXString("\xc3\xa9"));
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(RegistryHex, EncodesUpperCasePairsAndDecodesThem) {
  struct Case {
    std::string bytes;
    const char* hex;
  };
  const Case cases[] = {{"", ""}, {"J", "4A"}, {std::string("\x00\xff\x10", 3), "00FF10"}, {"abc", "616263"}};
  for (const Case& c : cases) {
    const QXString bytes(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(RegistryHelper::EncodeToHex(bytes), QXString(c.hex)) << c.hex;
    const QXString back = RegistryHelper::DecodeFromHex(QXString(c.hex));
    EXPECT_EQ(std::string(back.ConstData(), back.Size()), c.bytes) << c.hex;
  }
  EXPECT_EQ(RegistryHelper::DecodeFromHex(QXString("4")), QXString());
  EXPECT_EQ(RegistryHelper::DecodeFromHex(QXString("4a")), QXString("J"));
  EXPECT_EQ(RegistryHelper::DecodeFromHex(QXString("4G")), QXString());
}

TEST_F(RegistryHelperTest, FilesTakeTheOwnerAndReadWriteBitsOfTheirFolder) {
  std::filesystem::create_directories(m_root / "shared");
  for (mode_t folderMode : {0700, 0750, 0775}) {
    ASSERT_EQ(chmod((m_root / "shared").c_str(), folderMode), 0);
    ASSERT_TRUE(RegistryHelper::SetRegistryKeyAtPath(m_key.c_str(), "n", "v", (m_root / "shared").c_str()));
    struct stat folder {}, file {};
    ASSERT_EQ(stat((m_root / "shared").c_str(), &folder), 0);
    ASSERT_EQ(stat((m_root / "shared" / m_fileName).c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, folderMode & 0666) << std::oct << folderMode;
    EXPECT_EQ(file.st_uid, folder.st_uid);
    EXPECT_EQ(file.st_gid, folder.st_gid);
  }

  // FixPermissions on its own puts a file right again.
  const std::filesystem::path file = m_root / "shared" / "other.plist";
  WriteFile(file, "x");
  ASSERT_EQ(chmod(file.c_str(), 0604), 0);
  Common::FixPermissions(file.string());
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A folder anyone may write into, like "/tmp/": files there must be this
// user's, and what this user writes there stays writable by this user only.
TEST_F(RegistryHelperTest, InASharedFolderOnlyOwnFilesCountAndNoOneElseMayWrite) {
  const std::filesystem::path shared = m_root / "sticky";
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_TRUE(RegistryHelper::SetRegistryKeyAtPath(m_key.c_str(), "n", "mine", shared.c_str()));
  struct stat st {};
  ASSERT_EQ(stat((shared / m_fileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(RegistryHelper::GetRegistryKeyAtPath(Key(), QXString("n"), QXString(shared.c_str())), QXString("mine"));

  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs the super-user";
  ASSERT_EQ(chown((shared / m_fileName).c_str(), 65534, 65534), 0);
  EXPECT_EQ(RegistryHelper::GetRegistryKeyAtPath(Key(), QXString("n"), QXString(shared.c_str())), QXString());
  EXPECT_TRUE(RegistryHelper::EnumRegistryKeysAtPath(Key(), QXString(shared.c_str())).empty());
}

TEST_F(RegistryHelperTest, UserFolderIsCreatedPrivate) {
  ASSERT_TRUE(SetIn(kUserDomain, "n", "v"));
  struct stat st {};
  ASSERT_EQ(stat((UserFolder() / m_fileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryHelperTest, CorruptFilesReadAsMissingAndAreReplacedByTheNextWrite) {
  ASSERT_TRUE(SetIn(kLocalDomain, "name", "local"));
  const std::string corrupt[] = {"", "not a property list <<<", "<?xml version=\"1.0\"?><plist><dict><key>name</key>",
                                 "<plist version=\"1.0\"><array><string>name</string></array></plist>",
                                 TestPlist::DeepDictionary("<key>name</key><string>deep</string>"),
                                 "<plist><dict><key>name</key><string>a\0b</string></dict></plist>"s};
  for (const std::string& text : corrupt) {
    WriteFile(UserFolder() / m_fileName, text);
    EXPECT_EQ(Get("name"), QXString("local")) << text.substr(0, 80);
    EXPECT_TRUE(RegistryHelper::EnumRegistryKeysAtPath(Key(), QXString(UserFolder().c_str())).empty());
  }
  ASSERT_TRUE(SetIn(kUserDomain, "name", "user"));
  EXPECT_EQ(Get("name"), QXString("user"));
}

TEST_F(RegistryHelperTest, AFileLargerThanTheLimitReadsAsMissing) {
  ASSERT_TRUE(SetIn(kLocalDomain, "name", "local"));
  WriteFile(UserFolder() / m_fileName, TestPlist::HugeDictionary("<key>name</key><string>user</string>"));
  EXPECT_EQ(Get("name"), QXString("local"));
}

TEST_F(RegistryHelperTest, AFailedWriteLeavesTheFileAsItWas) {
  std::filesystem::create_directories(m_root / "locked");
  const std::string folder = (m_root / "locked").string();
  ASSERT_TRUE(RegistryHelper::SetRegistryKeyAtPath(m_key.c_str(), "n", "before", folder.c_str()));
  const std::string before = ReadFile(m_root / "locked" / m_fileName);
  ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
  if (access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "running with the power to write anywhere";

  EXPECT_FALSE(RegistryHelper::SetRegistryKeyAtPath(m_key.c_str(), "n", "after", folder.c_str()));
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(ReadFile(m_root / "locked" / m_fileName), before);
  EXPECT_EQ(StrayFiles(m_root / "locked"), 0);
}

TEST_F(RegistryHelperTest, AWriteThatCannotReplaceTheFileLeavesNothingBehind) {
  std::filesystem::create_directories(UserFolder() / m_fileName);  // a folder where the file belongs
  EXPECT_FALSE(SetIn(kUserDomain, "n", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(UserFolder() / m_fileName));
  EXPECT_EQ(StrayFiles(UserFolder()), 0);
}

TEST_F(RegistryHelperTest, PathFormsCreateNoFolder) {
  EXPECT_FALSE(RegistryHelper::SetRegistryKeyAtPath(m_key.c_str(), "n", "v", (m_root / "absent").c_str()));
  EXPECT_FALSE(std::filesystem::exists(m_root / "absent"));
  EXPECT_FALSE(RegistryHelper::SetRegistryKeyAtPath(m_key.c_str(), "n", "v", ""));
  EXPECT_FALSE(RegistryHelper::SetRegistryKey(m_key.c_str(), nullptr, "v", kUserDomain));
}

TEST_F(RegistryHelperTest, AKeyTooLongForAFileNameIsRefusedCleanly) {
  const std::string longKey(300, 'k');
  EXPECT_FALSE(RegistryHelper::SetRegistryKey(longKey.c_str(), "n", "v", kUserDomain));
  EXPECT_EQ(StrayFiles(UserFolder()), 0);
  EXPECT_EQ(RegistryHelper::GetRegistryKey(QXString(longKey.c_str()), QXString("n")), QXString());
}

}  // namespace
