// Where the plug-in's effects come from: the plug-in manager's out-of-process
// family first unless the user forced the CPU, the in-process one when there
// is no out-of-process client; and the editor's description reaching the
// manager (and through it the client). The stand-in client records what it
// is asked.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "tests/AfterEffects/AETestSupport.h"
#include "tests/Zoetra/FakeClientRecord.h"

namespace AETest {
namespace {

// What the stand-in client recorded; null while it is not loaded.
const FakeClientRecord* ClientRecord() {
  const std::string path =
      ClientRoot() + "/Library/Application Support/Corvane/Common/TarrowClient.bundle/Contents/Linux/TarrowClient";
  void* client = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (client == nullptr) return nullptr;
  auto record = reinterpret_cast<GetFakeClientRecordFunc>(dlsym(client, "GetFakeClientRecord"));
  const FakeClientRecord* answer = record != nullptr ? record() : nullptr;
  dlclose(client);  // still loaded by the manager
  return answer;
}

struct SettingCase {
  const char* name;
  const char* forcedCpu;  // the setting's value; null when not set
  bool outOfProcess;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

const SettingCase kSettings[] = {
    {"no setting", nullptr, true},
    {"forced", "yes", false},
    {"not forced", "no", true},
    {"any other value", "YES", true},
};

class ForcedCpuTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ForcedCpuTest, EffectsComeOutOfProcessUnlessTheCpuIsForced) {
  const SettingCase& c = GetParam();
  ScratchHome home(ClientRoot());
  if (c.forcedCpu != nullptr) home.SetEffectSetting("AETest", 0, "Forced CPU", c.forcedCpu);
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::PremierePro));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  const FakeClientRecord* record = ClientRecord();
  if (!c.outOfProcess) {
    EXPECT_TRUE(record == nullptr || record->createCalls == 0);
    return;
  }
  ASSERT_NE(record, nullptr);
  EXPECT_GE(record->createCalls, 1);
  EXPECT_STREQ(record->lastFamily, "AETest");
  EXPECT_EQ(record->lastEffectId, 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, ForcedCpuTest, ::testing::ValuesIn(kSettings), CaseName<SettingCase>);

TEST(OutOfProcess, WithoutAClientTheEffectIsMadeInProcess) {
  ScratchHome home(EmptyRoot());
  const int before = TestEffectsMade();
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.setupError, PF_Err_NONE);
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  EXPECT_GT(TestEffectsMade(), before);
  EXPECT_EQ(ClientRecord(), nullptr);
}

struct HostNameCase {
  const char* name;
  Application application;
};

void PrintTo(const HostNameCase& c, std::ostream* os) { *os << c.name; }

class HostNameTest : public ::testing::TestWithParam<HostNameCase> {};

TEST_P(HostNameTest, GlobalSetupTellsTheManagerWhichEditorThisIs) {
  ScratchHome home(ClientRoot());
  Applied applied = Apply(LayoutFolder(), kPlain, ConfigFor(GetParam().application));
  ASSERT_EQ(applied.setupError, PF_Err_NONE);
  const FakeClientRecord* record = ClientRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_GE(record->hostInfoCalls, 1);
  EXPECT_STREQ(record->lastHostName, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Editors, HostNameTest,
                         ::testing::Values(HostNameCase{"Adobe After Effects", Application::AfterEffects},
                                           HostNameCase{"Adobe Premiere Pro", Application::PremierePro},
                                           HostNameCase{"Adobe Premiere Elements", Application::PremiereElements}),
                         CaseName<HostNameCase>);

}  // namespace
}  // namespace AETest
