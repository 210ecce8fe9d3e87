// CAEHost itself, linked from the plug-in's objects: the memory it hands the
// effect (handles, picture strides), its faces, and the host detection and
// version tests; the plug-in's name and pop-up texts; and the SDK records'
// sizes in C and C++.
#include <gtest/gtest.h>

#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "HostSDK/AfterEffects/MemoryHandles.h"
#include "HostSDK/AfterEffects/SPBasic.h"
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/NameText.h"
#include "tests/AfterEffects/AETestSupport.h"

extern "C" size_t SdkRecordSizeInC(int record);

namespace AETest {
namespace {

// Handle callbacks that count their calls (the platform's handles underneath).
struct HandleCalls {
  int made = 0, locked = 0, unlocked = 0, disposed = 0;
  bool failLock = false;
};
HandleCalls g_calls;

PF_Handle CountingNew(A_u_longlong size) {
  ++g_calls.made;
  return reinterpret_cast<PF_Handle>(NewHandle(static_cast<Size>(size)));
}
void* CountingLock(PF_Handle handle) {
  ++g_calls.locked;
  return g_calls.failLock ? nullptr : *handle;
}
void CountingUnlock(PF_Handle) { ++g_calls.unlocked; }
void CountingDispose(PF_Handle handle) {
  ++g_calls.disposed;
  DisposeHandle(reinterpret_cast<Handle>(handle));
}

// A CAEHost on records whose utility callbacks count (or on none).
class HostObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = HandleCalls{}; }
  void TearDown() override {
    if (m_host != nullptr) m_host->Release();
  }
  CAEHost& Host(bool withCallbacks = true) {
    m_utils.host_new_handle = &CountingNew;
    m_utils.host_lock_handle = &CountingLock;
    m_utils.host_unlock_handle = &CountingUnlock;
    m_utils.host_dispose_handle = &CountingDispose;
    m_in.utils = withCallbacks ? &m_utils : nullptr;
    m_host = new CAEHost(&m_in, &m_out, nullptr, nullptr, 0);
    return *m_host;
  }

  ScratchHome m_home;  // an empty install root: no plug-in manager, no effect
  PF_InData m_in{};
  PF_OutData m_out{};
  PF_UtilCallbacks m_utils{};
  CAEHost* m_host = nullptr;
};

struct StrideCase {
  int width, height, bytesPerPixel;
  bool made;
  int rowBytes;
};

TEST_F(HostObjectTest, AllocatePictureRaisesEachRowToItsAlignment) {
  const StrideCase cases[] = {
      {3, 3, 3, true, 12},  {3, 3, 2, true, 8},   {5, 1, 4, true, 20},    {1, 1, 1, true, 4},  {2, 1, 16, true, 32},
      {3, 1, 6, true, 24},  {7, 2, 5, true, 40},  {0, 1, 4, false, 0},    {1, -1, 4, false, 0}, {1, 1, 0, false, 0},
      {1, 1, 17, false, 0}, {1 << 30, 1 << 30, 16, false, 0},
  };
  CAEHost& host = Host();
  for (const StrideCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bytesPerPixel));
    unsigned char* pixels = reinterpret_cast<unsigned char*>(&host);  // must be cleared
    int rowBytes = -1;
    EXPECT_EQ(host.AllocatePicture(&pixels, c.width, c.height, c.bytesPerPixel, &rowBytes), c.made);
    if (!c.made) {
      EXPECT_EQ(pixels, nullptr);
      continue;
    }
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(rowBytes, c.rowBytes);
    pixels[static_cast<size_t>(c.height) * rowBytes - 1] = 1;  // the whole block is there
    host.FreePicture(pixels);
  }
  EXPECT_EQ(g_calls.made, g_calls.disposed);
}

TEST_F(HostObjectTest, AllocateKeepsAHostHandleLockedUntilFree) {
  CAEHost& host = Host();
  void* block = nullptr;
  ASSERT_TRUE(host.Allocate(&block, 100));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(g_calls.made, 1);
  EXPECT_EQ(g_calls.locked, 1);
  EXPECT_EQ(g_calls.unlocked, 0);
  int foreign = 0;
  host.Free(&foreign);  // not handed out: ignored
  EXPECT_EQ(g_calls.disposed, 0);
  host.Free(block);
  EXPECT_EQ(g_calls.unlocked, 1);
  EXPECT_EQ(g_calls.disposed, 1);
  host.Free(block);  // already given back
  EXPECT_EQ(g_calls.disposed, 1);
}

TEST_F(HostObjectTest, AnAllocationWhoseLockFailsGivesNothingAndKeepsNothing) {
  CAEHost& host = Host();
  g_calls.failLock = true;
  void* block = &block;
  EXPECT_FALSE(host.Allocate(&block, 16));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(g_calls.disposed, 1);
  EXPECT_FALSE(host.Allocate(nullptr, 16));
}

TEST_F(HostObjectTest, WithoutTheHostsCallbacksThePlatformsHandlesServe) {
  CAEHost& host = Host(false);
  void* block = nullptr;
  ASSERT_TRUE(host.Allocate(&block, 64));
  static_cast<unsigned char*>(block)[63] = 1;
  host.Free(block);
  EXPECT_EQ(g_calls.made, 0);
}

TEST_F(HostObjectTest, AnswersItsTwoFacesAndNoOther) {
  CAEHost& host = Host();
  void* face = nullptr;
  ASSERT_EQ(host.QueryInterface(IID_VideoHost, &face), S_OK);
  EXPECT_EQ(face, static_cast<IVideoHost*>(&host));
  static_cast<IUnknown*>(face)->Release();
  ASSERT_EQ(host.QueryInterface(IID_MemoryAllocator, &face), S_OK);
  EXPECT_EQ(face, static_cast<IMemoryAllocator*>(&host));
  static_cast<IUnknown*>(face)->Release();
  face = &face;
  EXPECT_EQ(host.QueryInterface(IID_VideoEffect, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(host.AddRef(), 2u);
  EXPECT_EQ(host.Release(), 1u);
  EXPECT_FALSE(host.SetParam(0, nullptr, false));
  EXPECT_EQ(host.Effect(), nullptr);  // no plug-in manager in this root
}

struct AppCase {
  const char* name;
  A_long applId;
  A_short major, minor;
  const char* hostName;
  bool cs4, cs6, cc, locks;
};

void PrintTo(const AppCase& c, std::ostream* os) { *os << c.name; }

const AppCase kApps[] = {
    {"After Effects", PF_ApplId_AfterEffects, 13, 28, "Adobe After Effects", false, false, false, false},
    {"Premiere Elements", PF_ApplId_PremiereElements, 13, 4, "Adobe Premiere Elements", false, false, false, false},
    {"Premiere Pro 12.4", PF_ApplId_PremierePro, 12, 4, "Adobe Premiere Pro", false, false, false, true},
    {"Premiere Pro 12.5", PF_ApplId_PremierePro, 12, 5, "Adobe Premiere Pro", true, false, false, true},
    {"Premiere Pro 13.0", PF_ApplId_PremierePro, 13, 0, "Adobe Premiere Pro", true, false, false, true},
    {"Premiere Pro 13.2", PF_ApplId_PremierePro, 13, 2, "Adobe Premiere Pro", true, true, false, true},
    {"Premiere Pro 13.4", PF_ApplId_PremierePro, 13, 4, "Adobe Premiere Pro", true, true, true, true},
    {"Premiere Pro 14.0", PF_ApplId_PremierePro, 14, 0, "Adobe Premiere Pro", false, false, false, true},
    {"another application", 0x41424344, 13, 4, "Adobe Premiere Pro", false, false, false, false},
};

class AppDetectionTest : public HostObjectTest, public ::testing::WithParamInterface<AppCase> {};

TEST_P(AppDetectionTest, TellsTheApplicationAndItsVersion) {
  const AppCase& c = GetParam();
  m_in.appl_id = c.applId;
  m_in.version = PF_SpecVersion{c.major, c.minor};
  CAEHost::SetAppInfo(&m_in);
  EXPECT_EQ(CAEHost::IsPremiereCS4andAbove(), c.cs4);
  EXPECT_EQ(CAEHost::IsPremiereCS6andAbove(), c.cs6);
  EXPECT_EQ(CAEHost::IsPremiereCCandAbove(), c.cc);
  EXPECT_FALSE(CAEHost::IsSupportedGPU());
  EXPECT_EQ(CAEHost::GetGlobCritSect() != nullptr, c.locks);
  const HostInfo info = Host().GetHostInfo();
  EXPECT_STREQ(info.name, c.hostName);
  EXPECT_EQ(info.helpFile, nullptr);
  EXPECT_EQ(info.caps, 3u);
  EXPECT_EQ(info.instanceID, 0u);  // no sequence data
}

INSTANTIATE_TEST_SUITE_P(Applications, AppDetectionTest, ::testing::ValuesIn(kApps), CaseName<AppCase>);

struct JoinCase {
  const char* name;
  std::vector<size_t> lengths;  // of the names joined
  int choices;
  bool cut;
  size_t joinedLength;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

const JoinCase kJoins[] = {
    {"three names", {3, 3, 6}, 3, false, 14},
    {"exactly 1022 characters", {511, 510}, 2, false, 1022},
    {"one past 1022", {511, 511}, 1, true, 511},
    {"cut after many names", std::vector<size_t>(60, 19), 1, true, 51 * 19 + 50},
};

class PopupTextTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(PopupTextTest, JoinsNamesUpTo1022Characters) {
  const JoinCase& c = GetParam();
  std::vector<std::string> names;
  for (size_t length : c.lengths) names.push_back(std::string(length, 'x'));
  const TransitionsAE::JoinedChoices joined = TransitionsAE::JoinChoiceNames(names);
  EXPECT_EQ(joined.choices, c.choices);
  EXPECT_EQ(joined.cut, c.cut);
  EXPECT_EQ(joined.text.size(), c.joinedLength);
}

INSTANTIATE_TEST_SUITE_P(Names, PopupTextTest, ::testing::ValuesIn(kJoins), CaseName<JoinCase>);

TEST(NameText, CutsNamesAtACharacterBoundary) {
  using TransitionsAE::CutName;
  EXPECT_EQ(CutName("Short", 60, 31), "Short");
  EXPECT_EQ(CutName("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, 19), "ABCDEFGHIJKLMNOPQRS");  // no end within the slot
  EXPECT_EQ(CutName("abcdé", 60, 5), "abcd");                                      // "é" would be split
  EXPECT_EQ(CutName("abcdé", 60, 6), "abcdé");
  EXPECT_EQ(CutName(nullptr, 60, 31), "");
}

TEST(SdkLayout, RecordsHaveTheSameSizeInCAndCxx) {
  const size_t sizes[] = {sizeof(PF_InData),         sizeof(PF_OutData),        sizeof(PF_ParamDef),
                          sizeof(PF_LayerDef),       sizeof(PF_ArbParamsExtra), sizeof(PF_EventExtra),
                          sizeof(SPBasicSuite),      sizeof(PF_UtilCallbacks),  sizeof(PF_PreRenderExtra),
                          sizeof(PlatformHandleBlock)};
  for (size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(SdkRecordSizeInC(static_cast<int>(i)), sizes[i]) << i;
  EXPECT_EQ(sizeof(PF_ParamDef), 176u);
}

}  // namespace
}  // namespace AETest
