// The preset record, the host description holder and the COM helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/EffectPreset.h"
#include "Common/HostInfoEx.h"

namespace {

// ---- CEffectPreset ----

TEST(EffectPreset, StartsZeroedAndEmptyWithRoomReserved) {
  CEffectPreset preset(true);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&preset);
  for (size_t i = 0; i < 781; ++i) ASSERT_EQ(bytes[i], 0) << "header byte " << i;
  EXPECT_TRUE(preset.params.empty());
  EXPECT_GE(preset.params.capacity(), CEffectPreset::kMaxParams);
}

TEST(EffectPreset, AddParamRefusesNullAndTheEntryPastTheLimit) {
  CEffectPreset preset;
  EXPECT_FALSE(preset.AddParam(nullptr));
  EffectParam value = MakeSliderParam(0.25f);
  for (size_t i = 0; i < CEffectPreset::kMaxParams; ++i) ASSERT_TRUE(preset.AddParam(&value));
  EffectParam other = MakeCheckboxParam(true);
  EXPECT_FALSE(preset.AddParam(&other));
  ASSERT_EQ(preset.params.size(), CEffectPreset::kMaxParams);
  EXPECT_EQ(preset.params.back().type, static_cast<uint32_t>(kParamSlider));
  EXPECT_FLOAT_EQ(ParamFloat(preset.params.back()), 0.25f);
}

TEST(EffectPreset, AssignmentCopiesNamesUpToTheirTerminatorAndTheValues) {
  CEffectPreset source;
  source.flag = 7;
  std::memset(source.familyName, 'x', sizeof source.familyName);  // garbage after the text
  std::strcpy(source.familyName, "Transitions");
  std::strcpy(source.effectName, "Page Curl");
  std::strcpy(source.presetName, "Slow");
  EffectParam colour = MakeIntParam(kParamColor, 0xFF);
  source.AddParam(&colour);

  CEffectPreset copy;
  std::memset(copy.familyName, 'y', sizeof copy.familyName);
  copy = source;
  EXPECT_EQ(copy.flag, 7);
  EXPECT_STREQ(copy.familyName, "Transitions");
  EXPECT_STREQ(copy.effectName, "Page Curl");
  EXPECT_STREQ(copy.presetName, "Slow");
  for (size_t i = std::strlen("Transitions"); i < CEffectPreset::kNameSize; ++i) {
    ASSERT_EQ(copy.familyName[i], 0) << "byte " << i;
  }
  ASSERT_EQ(copy.params.size(), 1u);
  EXPECT_EQ(ParamInt(copy.params[0]), 0xFF);

  CEffectPreset constructed(source);
  EXPECT_STREQ(constructed.effectName, "Page Curl");
  EXPECT_EQ(constructed.params.size(), 1u);
}

TEST(EffectPreset, AssignmentKeepsATerminatorWhenTheSourceNameFillsTheField) {
  CEffectPreset source;
  std::memset(source.effectName, 'e', sizeof source.effectName);  // no terminator at all
  CEffectPreset copy;
  copy = source;
  EXPECT_EQ(std::strlen(copy.effectName), CEffectPreset::kNameSize - 1);
}

// ---- CHostInfoEx ----

// A pointer field of the packed record read into an aligned value (the test
// framework binds references to what it compares).
const char* Pointer(const char* field) { return field; }

HostInfoEx Record(uint32_t size = kHostInfoExSize) {
  HostInfoEx info{};
  info.size = size;
  return info;
}

HostInfoEx SampleHost() {
  HostInfoEx info = Record();
  info.name = "Editor";
  info.helpFile = "/help.html";
  info.caps = 3;
  info.instanceID = 41;
  info.version = 12;
  info.revision = -1;
  info.build = 9000;
  info.copyRight = "(c) Maker";
  return info;
}

TEST(HostInfoEx, RoundTripsEveryField) {
  CHostInfoEx holder;
  HostInfoEx in = SampleHost();
  ASSERT_TRUE(holder.SetHostInfoEx(&in));

  HostInfoEx out = Record();
  std::memset(out.reserved, 0xEE, sizeof out.reserved);
  holder.GetHostInfoEx(&out);
  EXPECT_STREQ(out.name, "Editor");
  EXPECT_STREQ(out.helpFile, "/help.html");
  EXPECT_NE(Pointer(out.name), Pointer(in.name));  // the holder's own copies
  EXPECT_EQ(out.caps, 3u);
  EXPECT_EQ(out.instanceID, 41u);
  EXPECT_EQ(out.version, 12);
  EXPECT_EQ(out.revision, -1);
  EXPECT_EQ(out.build, 9000);
  EXPECT_STREQ(out.copyRight, "(c) Maker");
  for (uint8_t byte : out.reserved) EXPECT_EQ(byte, 0);

  HostInfo plain = holder.GetHostInfo();
  EXPECT_STREQ(plain.name, "Editor");
  EXPECT_EQ(plain.instanceID, 41u);
}

TEST(HostInfoEx, ShortRecordsAreRefusedAndLeftAlone) {
  CHostInfoEx holder;
  HostInfoEx good = SampleHost();
  holder.SetHostInfoEx(&good);

  HostInfoEx shortRecord = SampleHost();
  shortRecord.size = 55;
  shortRecord.name = "Other";
  EXPECT_FALSE(holder.SetHostInfoEx(&shortRecord));
  EXPECT_FALSE(holder.SetHostInfoEx(nullptr));
  EXPECT_STREQ(holder.GetHostInfo().name, "Editor");

  HostInfoEx out = Record(55);
  holder.GetHostInfoEx(&out);
  EXPECT_EQ(out.size, 55u);
  EXPECT_EQ(Pointer(out.name), nullptr);
  EXPECT_EQ(out.caps, 0u);
  holder.GetHostInfoEx(nullptr);
}

TEST(HostInfoEx, EmptyHolderGivesEmptyTextsAndNoCopyright) {
  CHostInfoEx holder;
  HostInfo null{nullptr, nullptr, 2, 0};
  holder.SetHostInfo(null);
  HostInfoEx out = Record();
  holder.GetHostInfoEx(&out);
  ASSERT_NE(Pointer(out.name), nullptr);
  ASSERT_NE(Pointer(out.helpFile), nullptr);
  EXPECT_STREQ(out.name, "");
  EXPECT_EQ(Pointer(out.copyRight), nullptr);
  EXPECT_EQ(out.caps, 2u);
}

TEST(HostInfoEx, ItsOwnRecordKeepsTheCopyright) {
  CHostInfoEx holder;
  HostInfoEx in = SampleHost();
  holder.SetHostInfoEx(&in);
  HostInfoEx own = Record();
  holder.GetHostInfoEx(&own);
  own.version = 13;
  ASSERT_TRUE(holder.SetHostInfoEx(&own));
  EXPECT_EQ(holder.Version(), 13);
  HostInfoEx out = Record();
  holder.GetHostInfoEx(&out);
  EXPECT_STREQ(out.copyRight, "(c) Maker");
  EXPECT_STREQ(out.name, "Editor");
}

TEST(HostInfoEx, CopiesPointAtTheirOwnTextAndClearEmpties) {
  CHostInfoEx original;
  HostInfoEx in = SampleHost();
  original.SetHostInfoEx(&in);
  CHostInfoEx copy(original);
  original.Clear();

  HostInfoEx out = Record();
  copy.GetHostInfoEx(&out);
  EXPECT_STREQ(out.copyRight, "(c) Maker");
  EXPECT_STREQ(out.name, "Editor");

  original.GetHostInfoEx(&out);
  EXPECT_STREQ(out.name, "");
  EXPECT_EQ(Pointer(out.copyRight), nullptr);
  EXPECT_EQ(out.version, 0);
  EXPECT_EQ(out.build, 0);
}

// ---- ComObject and ComSmartPtr ----

class Allocator : public ComObject<IVideoHost, IMemoryAllocator> {
 public:
  explicit Allocator(bool* destroyed) : m_destroyed(destroyed) {
    AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(this));
    AnswerInterface(IID_MemoryAllocator, static_cast<IMemoryAllocator*>(this));
  }
  ~Allocator() override { *m_destroyed = true; }
  bool GetParam(unsigned int, EffectParam*, ParamType) override { return false; }
  bool SetParam(unsigned int, EffectParam*, bool) override { return false; }
  void* GetFrame(RenderInfo*, FrameParams*) override { return nullptr; }
  bool ReleaseFrame(void*, FrameParams*) override { return false; }
  void OnCustomUIEvent(UICallbackParams*) override {}
  HostInfo GetHostInfo() override { return HostInfo{}; }
  bool Allocate(void**, unsigned long) override { return false; }
  void Free(void*) override {}
  bool AllocatePicture(unsigned char**, int, int, int, int*) override { return false; }
  void FreePicture(unsigned char*) override {}

 private:
  bool* m_destroyed;
};

TEST(ComObject, QueryInterfaceAnswersEachFaceAndCountsIt) {
  bool destroyed = false;
  auto* object = new Allocator(&destroyed);
  void* face = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_VideoHost, nullptr), E_POINTER);

  face = object;
  EXPECT_EQ(object->QueryInterface(IID_VideoEffect, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);

  ASSERT_EQ(object->QueryInterface(IID_MemoryAllocator, &face), S_OK);
  EXPECT_EQ(face, static_cast<IMemoryAllocator*>(object));
  EXPECT_NE(face, static_cast<void*>(static_cast<IVideoHost*>(object)));
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, &face), S_OK);
  EXPECT_EQ(face, static_cast<IVideoHost*>(object));  // the first face

  EXPECT_EQ(object->AddRef(), 4u);
  EXPECT_EQ(static_cast<IMemoryAllocator*>(object)->Release(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(static_cast<IMemoryAllocator*>(object)->Release(), 0u);  // through the second face
  EXPECT_TRUE(destroyed);
}

TEST(ComObject, CountingIsSafeFromManyThreads) {
  bool destroyed = false;
  auto* object = new Allocator(&destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([object] {
      for (int i = 0; i < 20000; ++i) {
        object->AddRef();
        object->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST(ComSmartPtr, OwnsOneReference) {
  bool destroyed = false;
  auto* object = new Allocator(&destroyed);
  {
    ComSmartPtr<IVideoHost> adopted(object);  // takes over the creator's reference
    ComSmartPtr<IVideoHost> shared = ComSmartPtr<IVideoHost>::Share(object);
    EXPECT_EQ(object->AddRef(), 3u);
    object->Release();
    ComSmartPtr<IVideoHost> copy = shared;
    ComSmartPtr<IVideoHost> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved.Get(), static_cast<IVideoHost*>(object));

    ComSmartPtr<IMemoryAllocator> allocator = adopted.Query<IMemoryAllocator>(IID_MemoryAllocator);
    EXPECT_EQ(allocator.Get(), static_cast<IMemoryAllocator*>(object));
    EXPECT_FALSE(adopted.Query<IVideoEffect>(IID_VideoEffect));
    EXPECT_EQ(object->AddRef(), 5u);
    object->Release();
  }
  EXPECT_TRUE(destroyed);
}

TEST(ComSmartPtr, ReceiveReleasesTheOldObjectAndFillsTheNew) {
  bool firstGone = false, secondGone = false;
  ComSmartPtr<IVideoHost> holder(new Allocator(&firstGone));
  auto* second = new Allocator(&secondGone);
  IVideoHost** slot = holder.Receive();
  EXPECT_TRUE(firstGone);
  EXPECT_EQ(*slot, nullptr);
  *slot = second;
  IVideoHost* detached = holder.Detach();
  EXPECT_FALSE(holder);
  EXPECT_EQ(detached->Release(), 0u);
  EXPECT_TRUE(secondGone);
}

// ---- CCritSect and CAutoLock ----

TEST(CritSect, OwnerMayEnterAgainAndLeavingTwiceFreesIt) {
  CCritSect section;
  {
    CAutoLock outer(&section);
    CAutoLock inner(&section);
  }
  bool otherEntered = false;
  std::thread other([&] {
    CAutoLock lock(&section);
    otherEntered = true;
  });
  other.join();
  EXPECT_TRUE(otherEntered);
}

TEST(CritSect, ExcludesOtherThreads) {
  CCritSect section;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        CAutoLock lock(&section);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
}

TEST(CritSect, NullLockDoesNothing) {
  { CAutoLock lock(nullptr); }
  SUCCEED();
}

}  // namespace
