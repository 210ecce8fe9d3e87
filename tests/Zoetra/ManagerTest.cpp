// The manager loaded as a real bundle, beside a test effect library, with
// preferences and install root pointed at a fresh folder per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Common/ComSupport.h"
#include "Contract/EffectPreset.h"
#include "Common/Posix/LibLinkPosix.h"
#include "Common/RegistryHelper.h"
#include "Contract/ZoetraInterfaces.h"
#include "Platform/Bundle.h"
#include "Platform/PreferenceFolders.h"
#include "tests/Preferences/HostilePropertyList.h"
#include "tests/Support/ScratchFolder.h"
#include "tests/Zoetra/FakeClientRecord.h"

namespace fs = std::filesystem;

namespace {

const std::string kLayout = ZOETRA_TEST_LAYOUT;            // Zoetra.bundle beside the test libraries
const std::string kClientRoot = ZOETRA_TEST_CLIENT_ROOT;   // an install root with a fake client bundle
const char kFamily[] = "ZoetraTest";

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", (m_home / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
    setenv("CORVANE_ROOT", (m_home / "root").c_str(), 1);  // no client bundle there
    fs::create_directories(m_home / "root");
    ASSERT_TRUE(m_link.Load(QXString((kLayout + "/Zoetra.bundle").c_str())));
    manager = m_link.GetManager();
  }

  void TearDown() override {
    m_link.Free();
    for (const std::string& file : m_tmpFiles) unlink(file.c_str());
  }

  IVideoEffect* Create(const char* family, unsigned int id) { return manager->CreateEffect(family, id); }

  // Lets go of the manager as a host does when it is done with it.
  void TearDownLinkOnly() {
    m_link.Free();
    manager = nullptr;
  }

  // Writes a setting into one of the places the store reads.
  enum class Place { kTmp, kUser, kLocal };
  void WriteSetting(Place place, const std::string& key, const char* name, const char* value) {
    std::string folder = place == Place::kTmp    ? Platform::TemporaryFolder()
                         : place == Place::kUser ? Platform::UserPreferencesFolder()
                                                 : Platform::LocalPreferencesFolder();
    fs::create_directories(folder);
    ASSERT_TRUE(RegistryHelper::SetRegistryKeyAtPath(key.c_str(), name, value, folder.c_str()));
    if (place == Place::kTmp) m_tmpFiles.push_back(SettingsFile(folder, key));
  }

  // The preference file of a registry key in `folder`.
  static std::string SettingsFile(const std::string& folder, const std::string& key) {
    char normalized[RegistryHelper::kMaxNormalizedKey + 1];
    RegistryHelper::Normalize(normalized, key.c_str());
    return folder + "com.corvane." + normalized + ".plist";
  }

  // A family name of this process alone (settings in "/tmp/" are shared).
  std::string OwnFamily() const { return "Probe" + std::to_string(getpid()); }

  IZoetra2* manager = nullptr;
  TestSupport::ScratchFolder m_scratch{"zoetra-test"};
  const fs::path m_home = m_scratch.Path();

 private:
  CLibLink m_link;
  std::vector<std::string> m_tmpFiles;
};

TEST_F(ManagerTest, AnswersBothManagerIdentifiers) {
  for (const _GUID* iid : {&IID_IUnknown, &IID_Zoetra, &IID_Zoetra2}) {
    void* face = nullptr;
    ASSERT_EQ(manager->QueryInterface(*iid, &face), S_OK);
    static_cast<IUnknown*>(face)->Release();
  }
  void* face = reinterpret_cast<void*>(1);
  EXPECT_EQ(manager->QueryInterface(IID_VideoEffect, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

TEST_F(ManagerTest, CreatesFreshEffectsOfTheLibraryBesideIt) {
  ComSmartPtr<IVideoEffect> fill(Create(kFamily, 0)), mix(Create(kFamily, 1)), again(Create(kFamily, 1));
  ASSERT_TRUE(fill && mix && again);
  EXPECT_STREQ(fill->GetName(), "Test Fill");
  EXPECT_STREQ(mix->GetName(), "Test Mix");
  EXPECT_NE(mix.Get(), again.Get());
  EXPECT_TRUE(mix->GetCaps() & kEffectCapTransition);
}

TEST_F(ManagerTest, UnknownFamiliesIdsAndMalformedLibrariesGiveNoEffect) {
  struct Case {
    const char* family;
    unsigned int id;
  };
  const Case cases[] = {{kFamily, 2}, {kFamily, 0xFFFFFFFF}, {"Unknown", 0}, {"zoetratest", 0},
                        {"Malformed", 0}, {"NoEntry", 0}, {"NoCreate", 0}, {"NoEffects", 0},
                        {"NullDescriptor", 0}, {"", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Create(c.family, c.id), nullptr) << (c.family ? c.family : "null") << " " << c.id;
  }
}

TEST_F(ManagerTest, OutOfProcessRequestWithoutClientBundleAnswersNull) {
  EXPECT_EQ(Create("ZoetraTest [OOP]", 0), nullptr);
  // The in-process effect is still there for the caller's second request.
  ComSmartPtr<IVideoEffect> effect(Create(kFamily, 0));
  EXPECT_TRUE(effect);
}

TEST_F(ManagerTest, OutOfProcessRequestGoesToTheClientCreatorWithHostInformation) {
  setenv("CORVANE_ROOT", kClientRoot.c_str(), 1);
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  info.name = "Early Host";
  ASSERT_TRUE(manager->SetHostInformation(&info));

  ComSmartPtr<IVideoEffect> effect(Create("ZoetraTest [OOP]", 1));
  ASSERT_TRUE(effect);
  EXPECT_STREQ(effect->GetName(), "Test Mix");

  auto bundle = Platform::Bundle::Open(kClientRoot + "/Library/Application Support/Corvane/Common/TarrowClient.bundle");
  ASSERT_TRUE(bundle);
  FakeClientRecord* record = bundle->GetFunction<GetFakeClientRecordFunc>("GetFakeClientRecord")();
  EXPECT_EQ(record->createCalls, 1);
  EXPECT_STREQ(record->lastFamily, kFamily);  // without the suffix
  EXPECT_EQ(record->lastEffectId, 1u);
  EXPECT_NE(record->manager, nullptr);
  // The description sent before the client was loaded reached it, and so do later ones.
  EXPECT_EQ(record->hostInfoCalls, 1);
  EXPECT_STREQ(record->lastHostName, "Early Host");
  info.name = "Later Host";
  ASSERT_TRUE(manager->SetHostInformation(&info));
  EXPECT_EQ(record->hostInfoCalls, 2);
  EXPECT_STREQ(record->lastHostName, "Later Host");
}

TEST_F(ManagerTest, SetHostInformationRefusesShortRecords) {
  HostInfoEx info{};
  info.size = kHostInfoExSize - 1;
  info.name = "Host";
  EXPECT_FALSE(manager->SetHostInformation(&info));
  EXPECT_FALSE(manager->SetHostInformation(nullptr));
  info.size = kHostInfoExSize;
  EXPECT_TRUE(manager->SetHostInformation(&info));
}

TEST_F(ManagerTest, FrameProcessorAndResourceManagerAreOffered) {
  ComSmartPtr<IFrameProcessor> processor(manager->GetFrameProcessor());
  ASSERT_TRUE(processor);
  EXPECT_TRUE(processor.Query<IFrameProcessor3>(IID_FrameProcessor3));

  IResourceManagerGL* gl = manager->GetResourceManagerGL();
  ASSERT_NE(gl, nullptr);
  EXPECT_EQ(manager->GetResourceManagerGL(), gl);
  void* face = nullptr;
  ASSERT_EQ(gl->QueryInterface(IID_ResourceManagerGLCreateTextureEx, &face), S_OK);
  static_cast<IUnknown*>(face)->Release();
}

TEST_F(ManagerTest, CanUnloadOnlyWhenNothingOfItIsAlive) {
  auto bundle = Platform::Bundle::Open(kLayout + "/Zoetra.bundle");  // keeps it mapped for this test
  ASSERT_TRUE(bundle);
  auto canUnload = bundle->GetFunction<CanUnloadDLLNowFunc>(kCanUnloadEntryPoint);
  ASSERT_NE(canUnload, nullptr);
  IFrameProcessor* processor = manager->GetFrameProcessor();
  EXPECT_FALSE(canUnload());
  TearDownLinkOnly();
  EXPECT_FALSE(canUnload());  // the processor is still held
  processor->Release();
  EXPECT_TRUE(canUnload());
}

TEST_F(ManagerTest, ShowInfoAndShowHelpWriteTheEffectToStandardError) {
  ComSmartPtr<IVideoEffect> mix(Create(kFamily, 1));
  ASSERT_TRUE(mix);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(manager->ShowInfo(nullptr, mix.Get(), 0, 0));
  const std::string info = testing::internal::GetCapturedStderr();
  for (const char* part : {"Effect: Test Mix", "Family: ZoetraTest", "Id: 1", "transition", "straight alpha",
                           "0 Mode: popup [Add, Mix], default 1", "1 Tint: colour, default #0000FF"}) {
    EXPECT_NE(info.find(part), std::string::npos) << part << " in\n" << info;
  }
  testing::internal::CaptureStderr();
  EXPECT_TRUE(manager->ShowHelp(nullptr, mix.Get(), 0, 0));
  const std::string help = testing::internal::GetCapturedStderr();
  for (const char* part : {"Effect: Test Mix", "A transition", "How the two pictures meet", "Factory Default"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
  }
  EXPECT_FALSE(manager->ShowHelp(nullptr, nullptr, 0, 0));
}

TEST_F(ManagerTest, TheLibraryReportSaysWhyEachRefusedBundleWasRefused) {
  ComSmartPtr<IZoetra2> shared = ComSmartPtr<IZoetra2>::Share(manager);
  ComSmartPtr<IZoetraLibraryReport> face = shared.Query<IZoetraLibraryReport>(IID_ZoetraLibraryReport);
  ASSERT_TRUE(face);
  const char* text = face->GetLibraryReport();
  ASSERT_NE(text, nullptr);
  const std::string report = text;
  EXPECT_EQ(report.rfind("Effect libraries in ", 0), 0u) << report;

  struct Line {
    const char* bundle;
    std::string says;  // the start of what follows "<bundle>: "
  };
  const Line lines[] = {
      {"ZoetraTestEffects.bundle", "family \"ZoetraTest\", 2 effects"},
      {"ZoetraTestLater.bundle", "refused: family \"ZoetraTest\" is already answered by ZoetraTestEffects.bundle"},
      {"Malformed.bundle", "refused: its descriptor has version 99, this manager reads version 1"},
      {"NoEntry.bundle", "refused: it exports no \"GetEffectLibrary\""},
      {"NullDescriptor.bundle", "refused: \"GetEffectLibrary\" answered no descriptor"},
      {"NullFamily.bundle", "refused: its descriptor names no family"},
      {"EmptyFamily.bundle", "refused: its descriptor's family name is empty"},
      {"NoCreate.bundle", "refused: its descriptor has no create function"},
      {"NoEffects.bundle", "refused: its descriptor declares no effects"},
      {"NoPlist.bundle", "refused: it has no Contents/Info.plist naming its executable"},
      {"NotLoadable.bundle", "refused: its executable does not load: "},
  };
  for (const Line& line : lines) {
    const std::string start = std::string("\n  ") + line.bundle + ": " + line.says;
    EXPECT_NE(report.find(start), std::string::npos) << start << " in\n" << report;
  }
  // The loader says what is wrong with the executable, on the same line.
  const size_t loader = report.find("NotLoadable.bundle: refused: its executable does not load: ");
  ASSERT_NE(loader, std::string::npos);
  const std::string line = report.substr(loader, report.find('\n', loader) - loader);
  EXPECT_NE(line.find("NotLoadable.bundle/Contents/Linux/NotLoadable: "), std::string::npos) << line;
  // Made once: the same text for the life of the manager, and ShowInfo without an effect writes it.
  EXPECT_EQ(face->GetLibraryReport(), text);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(manager->ShowInfo(nullptr, nullptr, 0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), report);
}

// ---- settings ----

TEST_F(ManagerTest, SettingsAreReadFromTmpThenUserThenMachine) {
  const std::string family = OwnFamily();
  const std::string effectKey = "Zoetra\\" + family + "\\3";
  struct Case {
    std::vector<Place> places;  // each writes its own name as the value
    const char* expected;
  };
  const Case cases[] = {
      {{Place::kLocal}, "local"},
      {{Place::kLocal, Place::kUser}, "user"},
      {{Place::kLocal, Place::kUser, Place::kTmp}, "tmp"},
      {{Place::kLocal, Place::kTmp}, "tmp"},
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::string key = "Forced CPU " + std::to_string(round++);
    for (Place place : c.places) {
      WriteSetting(place, effectKey, key.c_str(),
                   place == Place::kTmp ? "tmp" : place == Place::kUser ? "user" : "local");
    }
    char value[64] = "unchanged";
    EXPECT_TRUE(manager->GetEffectSetting(family.c_str(), 3, key.c_str(), value, sizeof value)) << key;
    EXPECT_STREQ(value, c.expected) << key;
  }
}

TEST_F(ManagerTest, SettingsFallBackToTheFamilyThenToEveryEffect) {
  const std::string family = OwnFamily();
  WriteSetting(Place::kUser, "Zoetra", "Forced CPU", "no");
  WriteSetting(Place::kUser, "Zoetra\\" + family, "Forced CPU", "yes");
  WriteSetting(Place::kLocal, "Zoetra\\" + family + "\\1", "Forced CPU", "maybe");
  char value[64];
  ASSERT_TRUE(manager->GetEffectSetting(family.c_str(), 1, "Forced CPU", value, 64));
  EXPECT_STREQ(value, "maybe");  // the effect's own value, even from a later place
  ASSERT_TRUE(manager->GetEffectSetting(family.c_str(), 2, "Forced CPU", value, 64));
  EXPECT_STREQ(value, "yes");
  ASSERT_TRUE(manager->GetEffectSetting((family + " [OOP]").c_str(), 2, "Forced CPU", value, 64));
  EXPECT_STREQ(value, "yes");
  ASSERT_TRUE(manager->GetEffectSetting("Other", 0, "Forced CPU", value, 64));
  EXPECT_STREQ(value, "no");
}

// A settings file nested too deep for the parser or larger than the limit is
// passed over like a missing one.
TEST_F(ManagerTest, SettingsFilesTooDeepOrTooLargeAreSkipped) {
  const std::string family = OwnFamily();
  const std::string key = "Zoetra\\" + family + "\\4";
  WriteSetting(Place::kLocal, key, "Forced CPU", "local");
  WriteSetting(Place::kUser, key, "Forced CPU", "user");
  char value[64] = "unchanged";
  ASSERT_TRUE(manager->GetEffectSetting(family.c_str(), 4, "Forced CPU", value, sizeof value));
  ASSERT_STREQ(value, "user");
  const std::string userEntry = "<key>Forced CPU</key><string>user</string>";
  for (const std::string& text : {TestPlist::DeepDictionary(userEntry), TestPlist::HugeDictionary(userEntry)}) {
    std::ofstream file(SettingsFile(Platform::UserPreferencesFolder(), key), std::ios::trunc);
    ASSERT_TRUE(file << text << std::flush);
    ASSERT_TRUE(manager->GetEffectSetting(family.c_str(), 4, "Forced CPU", value, sizeof value));
    EXPECT_STREQ(value, "local");
  }
}

TEST_F(ManagerTest, MissingOrOversizedSettingsAnswerFalseWithAnEmptyValue) {
  const std::string family = OwnFamily();
  WriteSetting(Place::kUser, "Zoetra\\" + family + "\\0", "Long", "a value of twenty-six chars");
  char value[16] = "unchanged";
  EXPECT_FALSE(manager->GetEffectSetting(family.c_str(), 0, "Absent", value, sizeof value));
  EXPECT_STREQ(value, "");
  EXPECT_FALSE(manager->GetEffectSetting(family.c_str(), 0, "Long", value, sizeof value));
  EXPECT_STREQ(value, "");
  EXPECT_FALSE(manager->GetEffectSetting(family.c_str(), 0, "Long", nullptr, 64));
  EXPECT_FALSE(manager->GetEffectSetting(nullptr, 0, "Long", value, sizeof value));
}

// ---- presets ----

class PresetTest : public ManagerTest {
 protected:
  // A preset as a host builds it before saving.
  static CEffectPreset HostPreset(const char* effectName, float level) {
    CEffectPreset preset;
    std::strcpy(preset.familyName, kFamily);
    std::strcpy(preset.effectName, effectName);
    EffectParam slider = MakeSliderParam(level), box = MakeCheckboxParam(true);
    preset.AddParam(&slider);
    preset.AddParam(&box);
    return preset;
  }

  int32_t Save(unsigned int id, CEffectPreset* preset) {
    ComSmartPtr<IPresetStore> store(manager->GetPresetStore(kFamily, id));
    return store ? store->Save(0, preset, 0) : -1;
  }
  int32_t Load(unsigned int id, CEffectPreset* preset) {
    ComSmartPtr<IPresetStore> store(manager->GetPresetStore(kFamily, id));
    return store ? store->Load(0, preset, 0) : -1;
  }
  void SetPresetPath(unsigned int id, const std::string& path) {
    WriteSetting(Place::kUser, "Zoetra\\" + std::string(kFamily) + "\\" + std::to_string(id), "Preset Path",
                 path.c_str());
  }
  fs::path Folder(unsigned int id) const {
    return m_home / "config/Corvane/Preferences/com.corvane.zoetra.presets" / kFamily / std::to_string(id);
  }
  fs::path FileOf(unsigned int id, const CEffectPreset& preset) const {
    return Folder(id) / (std::string(preset.presetName) + ".plist");
  }
  static void ExpectSame(const CEffectPreset& a, const CEffectPreset& b) {
    EXPECT_STREQ(a.presetName, b.presetName);
    EXPECT_STREQ(a.familyName, b.familyName);
    EXPECT_STREQ(a.effectName, b.effectName);
    ASSERT_EQ(a.params.size(), b.params.size());
    for (size_t i = 0; i < a.params.size(); ++i) {
      EXPECT_EQ(std::memcmp(&a.params[i], &b.params[i], sizeof(EffectParam)), 0) << i;
    }
  }
  // A preset that a failed load must leave exactly as it is.
  static CEffectPreset Sentinel() {
    CEffectPreset preset = HostPreset("Sentinel", 0.125f);
    std::strcpy(preset.presetName, "untouched");
    return preset;
  }
};

TEST_F(PresetTest, SavedPresetsLoadBackNewestFirst) {
  CEffectPreset first = HostPreset("Test Fill", 0.25f), second = HostPreset("Test Fill", 0.75f);
  ASSERT_EQ(Save(0, &first), 0);
  ASSERT_EQ(Save(0, &second), 0);
  EXPECT_NE(std::string(first.presetName), "");
  EXPECT_NE(std::string(first.presetName), std::string(second.presetName));
  EXPECT_TRUE(fs::exists(FileOf(0, first)));

  CEffectPreset loaded;
  ASSERT_EQ(Load(0, &loaded), 0);
  ExpectSame(loaded, second);

  for (const auto& entry : fs::directory_iterator(Folder(0))) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
  }
}

TEST_F(PresetTest, PresetPathSettingChoosesThePreset) {
  CEffectPreset first = HostPreset("Test Fill", 0.25f), second = HostPreset("Test Fill", 0.75f);
  ASSERT_EQ(Save(0, &first), 0);
  ASSERT_EQ(Save(0, &second), 0);
  for (const std::string& path : {std::string(first.presetName), std::string(first.presetName) + ".plist",
                                  FileOf(0, first).string()}) {
    SetPresetPath(0, path);
    CEffectPreset loaded;
    ASSERT_EQ(Load(0, &loaded), 0) << path;
    ExpectSame(loaded, first);
  }
}

TEST_F(PresetTest, BadPresetFilesAreRefusedAndChangeNothing) {
  CEffectPreset own = HostPreset("Test Fill", 0.25f), other = HostPreset("Test Mix", 0.5f);
  ASSERT_EQ(Save(0, &own), 0);
  ASSERT_EQ(Save(1, &other), 0);
  std::ifstream in(FileOf(0, own));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The entries of the file's root dictionary, for whole presets with more in them.
  const size_t open = text.find("<dict>") + 6;
  const std::string entries = text.substr(open, text.rfind("</dict>") - open);

  struct Case {
    const char* what;
    std::string content;  // empty: use the other effect's file
  };
  const Case cases[] = {
      {"corrupt", "this is not a property list"},
      {"truncated", text.substr(0, text.size() / 2)},
      {"wrong format", std::string(text).replace(text.find("com.corvane.zoetra.preset"), 25, "com.corvane.other.presetx")},
      {"other effect", ""},
      {"nested too deep", TestPlist::DeepDictionary(entries)},
      {"larger than the limit", TestPlist::HugeDictionary(entries)},
  };
  for (const Case& c : cases) {
    fs::path path = Folder(0) / "bad.plist";
    if (c.content.empty()) {
      path = FileOf(1, other);
    } else {
      std::ofstream(path, std::ios::trunc) << c.content;
    }
    SetPresetPath(0, path.string());
    CEffectPreset target = Sentinel();
    EXPECT_NE(Load(0, &target), 0) << c.what;
    ExpectSame(target, Sentinel());
  }
  SetPresetPath(0, "../1/" + std::string(other.presetName) + ".plist");
  CEffectPreset target = Sentinel();
  EXPECT_NE(Load(0, &target), 0) << "a relative path may not leave the effect's folder";
}

TEST_F(PresetTest, NewestValidPresetIsFoundAmongBrokenFiles) {
  CEffectPreset good = HostPreset("Test Fill", 0.25f);
  ASSERT_EQ(Save(0, &good), 0);
  std::ofstream(Folder(0) / "zzz broken.plist") << "<?xml version=\"1.0\"?><plist><dict>";
  std::ofstream(Folder(0) / "zzz deep.plist") << TestPlist::DeepDictionary();
  CEffectPreset loaded;
  ASSERT_EQ(Load(0, &loaded), 0);
  ExpectSame(loaded, good);
}

TEST_F(PresetTest, NothingToLoadAndForeignFamiliesAreErrors) {
  CEffectPreset target = Sentinel();
  EXPECT_NE(Load(0, &target), 0);
  ExpectSame(target, Sentinel());
  CEffectPreset foreign = HostPreset("Test Fill", 0.5f);
  std::strcpy(foreign.familyName, "Another");
  EXPECT_NE(Save(0, &foreign), 0);
  EXPECT_FALSE(fs::exists(Folder(0)) && !fs::is_empty(Folder(0)));
  ComSmartPtr<IPresetStore> store(manager->GetPresetStore(kFamily, 0));
  ASSERT_TRUE(store);
  EXPECT_NE(store->Save(0, nullptr, 0), 0);
  EXPECT_NE(store->Load(0, nullptr, 0), 0);
  EXPECT_EQ(manager->GetPresetStore(nullptr, 0), nullptr);
}

}  // namespace
