// Loading bundles: the platform bundle, the plug-in manager link and its
// search order, the client bundle loader, and tilde expansion.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Common/BaseBundle.h"
#include "Common/ComSupport.h"
#include "Common/Posix/LibLinkPosix.h"
#include "Common/TarrowClientBundle.h"
#include "Platform/Bundle.h"
#include "Platform/InstallPaths.h"
#include "tests/Support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(CORVANE_TEST_BINARY_DIR) + "/fixtures";
const std::string kManagers = kFixtures + "/managers";
const std::string kClients = kFixtures + "/clients";
const char kSharedFolder[] = "Library/Application Support/Corvane/Common";

std::string Executable(const std::string& bundle, const std::string& name) {
  return bundle + "/Contents/Linux/" + name;
}

// Whether the executable is mapped in this process right now.
bool IsMapped(const std::string& executable) {
  void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Calls an int() function of a mapped executable without loading it anew.
int CallCounter(const std::string& executable, const char* name) {
  void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return -1;
  auto counter = reinterpret_cast<int (*)()>(dlsym(handle, name));
  int value = counter ? counter() : -1;
  dlclose(handle);
  return value;
}

// A scratch folder, used as install root; removed with the fixture.
class ScratchRoot : public ::testing::Test {
 protected:
  void SetUp() override { setenv("CORVANE_ROOT", m_root.c_str(), 1); }

  std::string SharedFolder() const { return m_root + "/" + kSharedFolder; }
  // Puts a link to `bundle` into the scratch shared folder under `name`.
  void Install(const std::string& bundle, const std::string& name) {
    fs::create_directories(SharedFolder());
    fs::create_directory_symlink(bundle, SharedFolder() + "/" + name);
  }

  TestSupport::ScratchFolder m_scratch{"corvane-bundle-test"};
  const std::string m_root = m_scratch.Path().string();
};

// ---- Platform::Bundle ----

TEST(PlatformBundle, OpensReadsKeysAndFindsFunctions) {
  auto bundle = Platform::Bundle::Open(kManagers + "/Plain.bundle/");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->Path(), kManagers + "/Plain.bundle");
  EXPECT_EQ(bundle->Info().ExecutablePath(), Executable(kManagers + "/Plain.bundle", "Plain"));
  EXPECT_NE(bundle->GetFunction("GetZoetra"), nullptr);
  EXPECT_EQ(bundle->GetFunction("NoSuchFunction"), nullptr);
  EXPECT_EQ(bundle->GetFunction(nullptr), nullptr);
  EXPECT_EQ(bundle->Info().GetString("CFBundleName"), "Plain");
  EXPECT_FALSE(bundle->Info().GetString("NoSuchKey"));
  EXPECT_FALSE(bundle->Info().GetString("CorvaneTestList"));  // not a string
  auto list = bundle->Info().GetStringArray("CorvaneTestList");
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(bundle->Info().GetStringArray("CFBundleName"));
}

TEST(PlatformBundle, ReleasingUnloadsUnlessTheBundleRefuses) {
  const std::string plain = Executable(kManagers + "/Plain.bundle", "Plain");
  const std::string pinned = Executable(kManagers + "/Pinned.bundle", "Pinned");
  auto first = Platform::Bundle::Open(kManagers + "/Plain.bundle");
  auto second = Platform::Bundle::Open(kManagers + "/Pinned.bundle");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->CanUnloadNow());
  EXPECT_FALSE(second->CanUnloadNow());
  Platform::ReleaseBundle(std::move(first));
  Platform::ReleaseBundle(std::move(second));
  EXPECT_FALSE(IsMapped(plain));
  EXPECT_TRUE(IsMapped(pinned));
}

struct BrokenBundle {
  const char* name;
  const char* plist;       // null: no Info.plist
  const char* executable;  // file written at Contents/Linux/Broken; null: none
};

constexpr char kPlistHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
std::string Plist(const std::string& body) { return kPlistHead + body + "</plist>\n"; }

void PrintTo(const BrokenBundle& c, std::ostream* os) { *os << c.name; }

class BrokenBundles : public ScratchRoot, public ::testing::WithParamInterface<BrokenBundle> {};

TEST_P(BrokenBundles, AreRefusedWithoutACrash) {
  const BrokenBundle& c = GetParam();
  const std::string bundle = m_root + "/Broken.bundle";
  fs::create_directories(bundle + "/Contents/Linux");
  if (c.plist) std::ofstream(bundle + "/Contents/Info.plist") << c.plist;
  if (c.executable) std::ofstream(bundle + "/Contents/Linux/Broken") << c.executable;

  EXPECT_FALSE(Platform::Bundle::Open(bundle));
  CLibLink link;
  EXPECT_FALSE(link.Load(QXString(bundle.c_str())));
  Common::BaseBundle base;
  EXPECT_FALSE(base.load(QXString(bundle.c_str())));
}

const std::string kGoodPlist =
    Plist("<dict><key>CFBundleExecutable</key><string>Broken</string></dict>\n");
// From <scratch>/Broken.bundle/Contents/Linux up to "/", then down to a real bundle's executable.
const std::string kClimbingPlist = Plist("<dict><key>CFBundleExecutable</key><string>../../../../.." + kManagers +
                                         "/Plain.bundle/Contents/Linux/Plain</string></dict>\n");
const std::string kArrayPlist = Plist("<array><string>Broken</string></array>\n");
const std::string kNumberPlist = Plist("<dict><key>CFBundleExecutable</key><integer>3</integer></dict>\n");
const std::string kNoExecutablePlist = Plist("<dict><key>CFBundleName</key><string>Broken</string></dict>\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenBundles,
    ::testing::Values(BrokenBundle{"NoInfoPlist", nullptr, "not loaded"},
                      BrokenBundle{"EmptyInfoPlist", "", nullptr},
                      BrokenBundle{"MalformedInfoPlist", "<plist><dict><key>CFBundleExecutable", nullptr},
                      BrokenBundle{"NotADictionary", kArrayPlist.c_str(), nullptr},
                      BrokenBundle{"NoExecutableKey", kNoExecutablePlist.c_str(), nullptr},
                      BrokenBundle{"ExecutableNotAString", kNumberPlist.c_str(), nullptr},
                      BrokenBundle{"ExecutableClimbsOut", kClimbingPlist.c_str(), nullptr},
                      BrokenBundle{"MissingExecutable", kGoodPlist.c_str(), nullptr},
                      BrokenBundle{"ExecutableNotAnObject", kGoodPlist.c_str(), "plain text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BundleInfo, ReadsAnApplicationWithoutLoadingIt) {
  auto info = Platform::BundleInfo::Read(kManagers + "/Plain.bundle");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetString("CFBundleExecutable"), "Plain");
  EXPECT_FALSE(Platform::BundleInfo::Read(""));
}

// ---- CLibLink ----

TEST(LibLink, LoadsAManagerByPathAndFreesIt) {
  const std::string executable = Executable(kManagers + "/Plain.bundle", "Plain");
  CLibLink link;
  EXPECT_FALSE(link.Load(QXString()));
  ASSERT_TRUE(link.Load(QXString((kManagers + "/Plain.bundle").c_str())));
  ASSERT_NE(link.GetManager(), nullptr);
  EXPECT_NE(link.GetResourceManagerGL(), nullptr);
  EXPECT_EQ(CallCounter(executable, "LiveManagers"), 1);  // the factory's object was released
  link.Free();
  EXPECT_FALSE(link.IsLoaded());
  EXPECT_FALSE(IsMapped(executable));
}

TEST(LibLink, RefusesBundlesWithoutAUsableManager) {
  for (const char* name : {"NoEntry", "Refuses"}) {
    const std::string bundle = kManagers + "/" + name + ".bundle";
    CLibLink link;
    EXPECT_FALSE(link.Load(QXString(bundle.c_str()))) << name;
    EXPECT_EQ(link.GetManager(), nullptr);
    EXPECT_FALSE(IsMapped(Executable(bundle, name))) << name;
  }
}

TEST(LibLink, FreeKeepsABundleThatRefusesUnloading) {
  const std::string executable = Executable(kManagers + "/Pinned.bundle", "Pinned");
  {
    CLibLink link;
    ASSERT_TRUE(link.Load(QXString((kManagers + "/Pinned.bundle").c_str())));
    link.Free();
    EXPECT_FALSE(link.IsLoaded());
    EXPECT_TRUE(IsMapped(executable));
    EXPECT_EQ(CallCounter(executable, "LiveManagers"), 0);  // the manager itself was released
    ASSERT_TRUE(link.Load(QXString((kManagers + "/Pinned.bundle").c_str())));
  }
  EXPECT_TRUE(IsMapped(executable));
  EXPECT_EQ(CallCounter(executable, "LiveManagers"), 0);
}

class LibLinkSearch : public ScratchRoot {
 protected:
  // Asks a probe plug-in (a shared object linking CLibLink) which manager it found.
  std::string ProbeFrom(const std::string& folder) {
    auto probe = Platform::Bundle::Open(folder + "/Probe.bundle");
    if (!probe) return "probe missing";
    auto locate = probe->GetFunction<bool (*)(char*, int)>("ProbeManagerLocation");
    char location[64] = {};
    return locate && locate(location, sizeof location) ? location : "";
  }
};

TEST_F(LibLinkSearch, TheManagerBesideThePlugInWins) {
  setenv("CORVANE_ROOT", (kFixtures + "/root").c_str(), 1);
  EXPECT_EQ(ProbeFrom(kFixtures + "/beside"), "beside");
}

TEST_F(LibLinkSearch, WithoutOneBesideTheSharedFolderIsUsed) {
  setenv("CORVANE_ROOT", (kFixtures + "/root").c_str(), 1);
  EXPECT_EQ(ProbeFrom(kFixtures + "/alone"), "shared");
}

TEST_F(LibLinkSearch, WithNoneAnywhereLoadFailsAndSearchesAgainNextTime) {
  EXPECT_EQ(ProbeFrom(kFixtures + "/alone"), "");
  CLibLink link;
  EXPECT_FALSE(link.Load());
  EXPECT_EQ(link.GetResourceManagerGL(), nullptr);
  Install(kManagers + "/Plain.bundle", "Zoetra.bundle");
  ASSERT_TRUE(link.Load());
  char location[16] = {};
  ASSERT_TRUE(link.GetManager()->GetEffectSetting("", 0, "Location", location, sizeof location));
  EXPECT_STREQ(location, "plain");
  EXPECT_TRUE(link.Load());  // already loaded
}

TEST_F(LibLinkSearch, APlugInFindsItsOwnBundle) {
  auto probe = Platform::Bundle::Open(kFixtures + "/beside/Probe.bundle");
  ASSERT_TRUE(probe);
  auto own = probe->GetFunction<void (*)(char*, int)>("ProbeOwnBundle");
  ASSERT_NE(own, nullptr);
  char path[4096] = {};
  own(path, sizeof path);
  EXPECT_EQ(fs::canonical(path), fs::canonical(kFixtures + "/beside/Probe.bundle"));
}

TEST(PathHelper, AProgramFindsTheFolderThreeLevelsAboveItsExecutable) {
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(std::string(PathHelper::CreateURLWithCurrentBundle().ConstData()),
            exe.parent_path().parent_path().parent_path().string());
  EXPECT_EQ(std::string(PathHelper::CreateURLWithCurrentBundlePath().ConstData()),
            exe.parent_path().parent_path().parent_path().parent_path().string());
}

TEST(PathHelper, RemovesComponents) {
  struct Case {
    const char* path;
    int count;
    const char* expected;
  };
  for (const Case& c : {Case{"/a/b/Foo.plugin/Contents/Linux/Foo", 3, "/a/b/Foo.plugin"},
                        Case{"/a/b/Foo.plugin/", 1, "/a/b"}, Case{"/a", 1, "/"}, Case{"/", 1, ""},
                        Case{"/a/b", 3, ""}, Case{"name", 1, ""}}) {
    EXPECT_STREQ(PathHelper::RemoveLastComponents(QXString(c.path), c.count).ConstData(), c.expected)
        << c.path << " minus " << c.count;
  }
}

// ---- Common::BaseBundle and tilde paths ----

std::string CurrentHome() { return getpwuid(getuid())->pw_dir; }

TEST(TildePath, ExpandsTheCurrentUserAndNamedUsers) {
  using Common::CreateURLByExpandingTildePath;
  const std::string home = CurrentHome();
  const std::string slashHome = home.back() == '/' ? home : home + "/";
  EXPECT_EQ(std::string(CreateURLByExpandingTildePath(QXString("~"))->ConstData()), home);
  EXPECT_EQ(std::string(CreateURLByExpandingTildePath(QXString("~/"))->ConstData()), home);
  EXPECT_EQ(std::string(CreateURLByExpandingTildePath(QXString("~/Some.bundle"))->ConstData()),
            slashHome + "Some.bundle");
  const passwd* root = getpwnam("root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::string(CreateURLByExpandingTildePath(QXString("~root/x"))->ConstData()),
            std::string(root->pw_dir) + (std::string(root->pw_dir) == "/" ? "" : "/") + "x");
  EXPECT_FALSE(CreateURLByExpandingTildePath(QXString("~no-such-user-corvane/x.bundle")));
  EXPECT_FALSE(CreateURLByExpandingTildePath(QXString("~no-such-user-corvane")));
  EXPECT_STREQ(CreateURLByExpandingTildePath(QXString("/a/~b"))->ConstData(), "/a/~b");
}

TEST(BaseBundle, LoadsLooksUpAndUnloads) {
  Common::BaseBundle bundle;
  EXPECT_FALSE(bundle.isLoaded());
  EXPECT_EQ(bundle.getProcAddress("GetZoetra"), nullptr);
  EXPECT_FALSE(bundle.load(QXString()));
  EXPECT_FALSE(bundle.load(QXString("~no-such-user-corvane/Plain.bundle")));
  EXPECT_FALSE(bundle.isLoaded());

  const QXString path((kManagers + "/Plain.bundle").c_str());
  ASSERT_TRUE(bundle.load(path));
  EXPECT_TRUE(bundle.isLoaded());
  EXPECT_TRUE(bundle.getPath() == path);
  EXPECT_NE(bundle.getProcAddress("GetZoetra"), nullptr);
  EXPECT_EQ(bundle.getProcAddress(nullptr), nullptr);
  bundle.unload();
  EXPECT_FALSE(bundle.isLoaded());
  EXPECT_TRUE(bundle.getPath().IsEmpty());
  EXPECT_FALSE(IsMapped(Executable(kManagers + "/Plain.bundle", "Plain")));
}

// ---- Common::TarrowClientBundle ----

class FakeZoetra : public ComObject<IZoetra2> {
 public:
  IVideoEffect* CreateEffect(const char*, unsigned int) override { return nullptr; }
  IFrameProcessor* GetFrameProcessor() override { return nullptr; }
  IPresetStore* GetPresetStore(const char*, unsigned int) override { return nullptr; }
  IResourceManagerGL* GetResourceManagerGL() override { return nullptr; }
  bool SetHostInformation(const HostInfoEx*) override { return false; }
  bool ShowHelp(IVideoHost*, IVideoEffect*, int, int) override { return false; }
  bool ShowInfo(IVideoHost*, IVideoEffect*, int, int) override { return false; }
  bool GetEffectSetting(const char*, unsigned int, const char*, char*, int) override { return false; }
};

TEST(TarrowClientBundle, NamesItsInstallLocation) {
  setenv("CORVANE_ROOT", "/opt/corvane/", 1);
  EXPECT_STREQ(Common::TarrowClientBundle::getCorvaneCommonInstallPath().ConstData(),
               "/opt/corvane/Library/Application Support/Corvane/Common");
  unsetenv("CORVANE_ROOT");
  EXPECT_STREQ(Common::TarrowClientBundle::getCorvaneCommonInstallPath().ConstData(),
               "/Library/Application Support/Corvane/Common");
  EXPECT_STREQ(Common::TarrowClientBundle::getBundleName().ConstData(), "TarrowClient.bundle");
}

TEST(TarrowClientBundle, LoadsTheCreatorAndReleasesItBeforeTheBundle) {
  const std::string executable = Executable(kClients + "/TarrowClient.bundle", "TarrowClient");
  FakeZoetra manager;
  Common::TarrowClientBundle client;
  ASSERT_TRUE(client.load(QXString((kClients + "/TarrowClient.bundle").c_str()), &manager));
  ASSERT_NE(client.getEffectsCreator(), nullptr);
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  EXPECT_TRUE(client.getEffectsCreator()->SetHostInformation(&info));  // the bundle recorded its manager

  void* keep = dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);  // keeps the code mapped to look inside
  ASSERT_NE(keep, nullptr);
  client.unload();
  EXPECT_EQ(client.getEffectsCreator(), nullptr);
  EXPECT_FALSE(client.isLoaded());
  EXPECT_EQ(CallCounter(executable, "LiveCreators"), 0);
  dlclose(keep);
  EXPECT_FALSE(IsMapped(executable));
}

TEST(TarrowClientBundle, ABundleWithoutACreatorLeavesNothingLoaded) {
  FakeZoetra manager;
  Common::TarrowClientBundle client;
  EXPECT_FALSE(client.load(QXString((kClients + "/NoCreator.bundle").c_str()), &manager));
  EXPECT_FALSE(client.isLoaded());
  EXPECT_EQ(client.getEffectsCreator(), nullptr);
  EXPECT_FALSE(IsMapped(Executable(kClients + "/NoCreator.bundle", "NoCreator")));
  EXPECT_FALSE(client.load(QXString((kManagers + "/Missing.bundle").c_str()), &manager));
}

TEST_F(ScratchRoot, TarrowClientBundleLoadsFromTheSharedFolder) {
  FakeZoetra manager;
  Common::TarrowClientBundle client;
  EXPECT_FALSE(client.load(&manager));
  Install(kClients + "/TarrowClient.bundle", "TarrowClient.bundle");
  ASSERT_TRUE(client.load(&manager));
  EXPECT_NE(client.getEffectsCreator(), nullptr);
}

}  // namespace
