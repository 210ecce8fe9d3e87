// The binary contract of the interfaces: every operation sits in its fixed
// slot and receives its arguments in order when called through the table.
#include <gtest/gtest.h>

#include <cstring>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "tests/EffectModel/SlotCall.h"

namespace {

bool g_destroyed = false;

class RecordingEffect : public ComObject<IVideoGPUEffect> {
 public:
  RecordingEffect() {
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
    AnswerInterface(IID_VideoGPUEffect, static_cast<IVideoGPUEffect*>(this));
  }
  ~RecordingEffect() override { g_destroyed = true; }

  const char* GetName() override { return rec.Hit(5, 0), "Recorder"; }
  uint32_t GetCaps() override { return rec.Hit(6, 0), kEffectCapTransition | kEffectCapAlpha; }
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override {
    rec.Hit(7, index);
    std::strcpy(setup->name, "Angle");
    return true;
  }
  bool Render(IVideoHost*, FrameParams*, FrameParams*, FrameParams*, RenderInfo* info) override {
    return rec.Hit(8, info->frameNumber), true;
  }
  const char* EnumPreset(unsigned int index) override { return rec.Hit(9, index), "Preset"; }
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam*) override {
    return rec.Hit(10, preset * 100 + param), true;
  }
  bool GetGPUCaps(IVideoHostGL*, IGLContext*, GPUCaps* caps, int size) override {
    caps->flags = kGPUCapsCanRenderGL;
    return rec.Hit(11, size), true;
  }
  bool RenderOnGPU(int pass, IVideoHostGL*, IGLContext*, TextureParams*, TextureParams*, TextureParams*,
                   RenderInfo* info) override {
    return rec.Hit(12, pass * 1000 + info->frameNumber), true;
  }
  SlotRecord rec;
};

class RecordingHost : public ComObject<IVideoHostGL> {
 public:
  RecordingHost() { AnswerInterface(IID_VideoHostGL, static_cast<IVideoHostGL*>(this)); }

  bool GetParam(unsigned int index, EffectParam*, ParamType type) override {
    return rec.Hit(5, index * 10 + type), true;
  }
  bool SetParam(unsigned int index, EffectParam*, bool) override { return rec.Hit(6, index), true; }
  void* GetFrame(RenderInfo* when, FrameParams*) override { return rec.Hit(7, when->frameNumber), this; }
  bool ReleaseFrame(void*, FrameParams* frame) override { return rec.Hit(8, frame->width), true; }
  void OnCustomUIEvent(UICallbackParams* event) override { rec.Hit(9, event->event); }
  HostInfo GetHostInfo() override { return rec.Hit(10, 0), HostInfo{"Host", nullptr, 3, 77}; }
  bool CreateTexture(IGLContext*, TextureParams*, const char*, int, int height, PixelFormat, void*, int span,
                     bool*) override {
    return rec.Hit(11, height * 10000 + span), true;
  }
  bool CreateBuffer(IGLContext*, IGLBuffer*&, const char*, int size, unsigned int, void*, bool*) override {
    return rec.Hit(12, size), true;
  }
  bool CreateQueryObject(IGLContext*, IGLQueryObject*&, const char*, bool* ok) override {
    *ok = true;
    return rec.Hit(13, 0), true;
  }
  bool CreateShader(IGLContext*, IGLShader*&, const char*, const char*, const char*, int, int, int, int, int,
                    int thirdLength, long long, long long, long long thirdKey) override {
    return rec.Hit(14, thirdKey + thirdLength), true;
  }
  void FreeBuffer(IGLBuffer*) override { rec.Hit(15, 0); }
  void FreeTexture(TextureParams& tex) override { rec.Hit(16, tex.width); }
  void FreeQueryObject(IGLQueryObject*) override { rec.Hit(17, 0); }
  void FreeShader(IGLShader*) override { rec.Hit(18, 0); }
  bool SetRenderTarget(IGLContext*, const TextureParams*, unsigned long samples, bool, bool second) override {
    return rec.Hit(19, static_cast<long long>(samples) * 10 + second), true;
  }
  bool DumpMultisampledRT(IGLContext*, const TextureParams* tex) override { return rec.Hit(20, tex->height), true; }
  bool DumpTexture(IGLContext*, const TextureParams&, int, int, int span, void*) override {
    return rec.Hit(21, span), true;
  }
  bool GetEffectCaps(IVideoEffect*, GPUCaps& caps) override { return rec.Hit(22, caps.option), true; }
  IGlobalLogger* GetGlobalLogger() override { return rec.Hit(23, 0), nullptr; }
  bool StartGPULogs() override { return rec.Hit(24, 0), true; }
  bool StopGPULogs() override { return rec.Hit(25, 0), true; }
  unsigned int GetGPULog(unsigned int kind, char*, unsigned int size) override {
    return rec.Hit(26, kind * 1000 + size), 42;
  }
  bool ClearGPULog(unsigned int kind) override { return rec.Hit(27, kind), true; }
  bool DumpTextureToPlanes(IGLContext*, const TextureParams&, int, int, int, void*, void*, void*,
                           void* plane3) override {
    return rec.Hit(28, static_cast<long long>(reinterpret_cast<intptr_t>(plane3))), true;
  }
  SlotRecord rec;
};

class RecordingManager : public ComObject<IZoetra2> {
 public:
  RecordingManager() { AnswerInterface(IID_Zoetra2, static_cast<IZoetra2*>(this)); }
  IVideoEffect* CreateEffect(const char*, unsigned int effectId) override { return rec.Hit(5, effectId), nullptr; }
  IFrameProcessor* GetFrameProcessor() override { return rec.Hit(7, 0), nullptr; }
  IPresetStore* GetPresetStore(const char*, unsigned int effectId) override { return rec.Hit(8, effectId), nullptr; }
  IResourceManagerGL* GetResourceManagerGL() override { return rec.Hit(10, 0), nullptr; }
  bool SetHostInformation(const HostInfoEx* info) override { return rec.Hit(11, info->caps), true; }
  bool ShowHelp(IVideoHost*, IVideoEffect*, int, int second) override { return rec.Hit(13, second), true; }
  bool ShowInfo(IVideoHost*, IVideoEffect*, int, int second) override { return rec.Hit(14, second), true; }
  bool GetEffectSetting(const char*, unsigned int effectId, const char*, char* value, int size) override {
    std::strcpy(value, "yes");
    return rec.Hit(18, effectId * 1000 + size), true;
  }
  SlotRecord rec;
};

class RecordingProcessor : public ComObject<IFrameProcessor3> {
 public:
  RecordingProcessor() { AnswerInterface(IID_FrameProcessor3, static_cast<IFrameProcessor3*>(this)); }
  bool Copy(const FrameParams* src, FrameParams*) override { return rec.Hit(5, src->width), true; }
  bool SwapChannelOrder(FrameParams*, FrameParams* dst) override { return rec.Hit(7, dst->width), true; }
  bool FillChannel(FrameParams*, int channel, int value) override { return rec.Hit(10, channel * 1000 + value), true; }
  bool PermuteChannels(FrameParams*, const int order[4]) override { return rec.Hit(12, order[0] * 10 + order[3]), true; }
  bool Premultiply(FrameParams* frame) override { return rec.Hit(13, frame->width), true; }
  bool ConvertR4FLToARGB32(FrameParams*, FrameParams* dst) override { return rec.Hit(14, dst->width), true; }
  bool ConvertARGB32ToR4FL(FrameParams*, FrameParams* dst) override { return rec.Hit(15, dst->width), true; }
  bool FinishFloatOutput(FrameParams* frame) override { return rec.Hit(20, frame->width), true; }
  bool PrepareFloatInputSecondStep(FrameParams* frame) override { return rec.Hit(21, frame->width), true; }
  bool PrepareFloatInputFirstStep(FrameParams*, FloatInputRecord* record) override {
    return rec.Hit(22, record->bytes[15]), true;
  }
  bool Unpremultiply(FrameParams* frame) override { return rec.Hit(25, frame->width), true; }
  SlotRecord rec;
};

class RecordingResourceManager : public ComObject<IResourceManagerGLCreateTextureEx> {
 public:
  RecordingResourceManager() {
    AnswerInterface(IID_ResourceManagerGL, static_cast<IResourceManagerGL*>(this));
    AnswerInterface(IID_ResourceManagerGLCreateTextureEx, static_cast<IResourceManagerGLCreateTextureEx*>(this));
  }
  IGLContext* GetContext(GLContext context) override { return rec.Hit(5, reinterpret_cast<intptr_t>(context)), nullptr; }
  void ReleaseContext(IGLContext*) override { rec.Hit(6, 0); }
  bool SetRenderTarget(IGLContext*, const TextureParams*, unsigned long samples, bool, bool) override {
    return rec.Hit(7, static_cast<long long>(samples)), true;
  }
  bool DumpMultisampledRT(IGLContext*, const TextureParams* tex) override { return rec.Hit(8, tex->roiX), true; }
  bool DumpTexture(IGLContext*, const TextureParams&, int, int, int span, void*) override { return rec.Hit(9, span), true; }
  IGLTexture* WrapTexture(IGLContext*, unsigned int name, int, int, PixelFormat format) override {
    return rec.Hit(10, name * 10 + format), nullptr;
  }
  TextureParams CreateTexture(IGLContext*, const char*, int width, int height, PixelFormat, void*, int span,
                              int flags, bool* ok) override {
    *ok = true;
    rec.Hit(11, span * 10 + flags);
    TextureParams t{};
    t.width = width;
    t.height = height;
    t.roiWidth = width;
    t.roiHeight = height;
    return t;
  }
  IGLBuffer* CreateBuffer(IGLContext*, const char*, int size, unsigned int, void*, bool*) override {
    return rec.Hit(12, size), nullptr;
  }
  IGLQueryObject* CreateQueryObject(IGLContext*, const char*, bool*) override { return rec.Hit(13, 0), nullptr; }
  IGLShader* CreateShader(IGLContext*, const char*, const char*, const char*, int, int, int, int, int, int,
                          long long, long long, long long thirdKey, char*, int errorSize) override {
    return rec.Hit(14, thirdKey * 10000 + errorSize), nullptr;
  }
  void FreeBuffer(IGLBuffer*) override { rec.Hit(15, 0); }
  void FreeTexture(TextureParams& tex) override { rec.Hit(16, tex.height); }
  void FreeQueryObject(IGLQueryObject*) override { rec.Hit(17, 0); }
  void FreeShader(IGLShader*) override { rec.Hit(18, 0); }
  bool DumpTextureToPlanes(IGLContext*, const TextureParams&, int, int, int span, void*, void*, void*,
                           void*) override {
    return rec.Hit(21, span), true;
  }
  bool StartUsingExternalContext(GLContext) override { return rec.Hit(22, 0), true; }
  bool FinishUsingExternalContext(GLContext) override { return rec.Hit(23, 0), true; }
  IGLContext* BeginOpenGLWithExternalContext(GLContext) override { return rec.Hit(24, 0), nullptr; }
  void EndOpenGLWithExternalContext(IGLContext*) override { rec.Hit(25, 0); }
  void ContextLock(GLContext) override { rec.Hit(26, 0); }
  void ContextUnlock(GLContext) override { rec.Hit(27, 0); }
  TextureParams CreateTextureEx(IGLContext*, const char*, int width, int, PixelFormat, void*, int, bool,
                                bool second, bool*) override {
    rec.Hit(28, width * 10 + second);
    TextureParams t{};
    t.width = width;
    return t;
  }
  SlotRecord rec;
};

void ExpectHit(const SlotRecord& rec, int slot, long long marker) {
  EXPECT_EQ(rec.slot, slot);
  EXPECT_EQ(rec.marker, marker) << "slot " << slot;
}

TEST(InterfaceSlots, UnknownSlotsAreQueryAddRefReleaseThenDestructor) {
  g_destroyed = false;
  auto* effect = new RecordingEffect;
  void* object = static_cast<IVideoEffect*>(effect);
  void* face = nullptr;
  EXPECT_EQ(CallSlot<HRESULT>(object, 0, &IID_VideoGPUEffect, &face), S_OK);
  EXPECT_EQ(face, static_cast<IVideoGPUEffect*>(effect));
  EXPECT_EQ(CallSlot<uint32_t>(object, 1), 3u);  // creator's, the query's, this one
  EXPECT_EQ(CallSlot<uint32_t>(object, 2), 2u);
  EXPECT_EQ(CallSlot<uint32_t>(object, 2), 1u);
  EXPECT_FALSE(g_destroyed);
  CallSlot<void>(object, 4);  // the deleting destructor
  EXPECT_TRUE(g_destroyed);
}

TEST(InterfaceSlots, ReleaseToZeroDestroys) {
  g_destroyed = false;
  void* object = static_cast<IVideoEffect*>(new RecordingEffect);
  EXPECT_EQ(CallSlot<uint32_t>(object, 2), 0u);
  EXPECT_TRUE(g_destroyed);
}

TEST(InterfaceSlots, VideoEffectAndGPUEffect) {
  ComSmartPtr<RecordingEffect> effect(new RecordingEffect);
  void* object = static_cast<IVideoGPUEffect*>(effect.Get());
  const SlotRecord& rec = effect->rec;

  EXPECT_STREQ(CallSlot<const char*>(object, 5), "Recorder");
  ExpectHit(rec, 5, 0);
  EXPECT_EQ(CallSlot<uint32_t>(object, 6), kEffectCapTransition | kEffectCapAlpha);
  ExpectHit(rec, 6, 0);
  EffectParamSetup setup{};
  EXPECT_TRUE(CallSlot<bool>(object, 7, 3u, &setup));
  ExpectHit(rec, 7, 3);
  EXPECT_STREQ(setup.name, "Angle");
  FrameParams in1{}, in2{}, out{};
  RenderInfo info{};
  info.frameNumber = 12;
  EXPECT_TRUE(CallSlot<bool>(object, 8, static_cast<IVideoHost*>(nullptr), &in1, &in2, &out, &info));
  ExpectHit(rec, 8, 12);
  EXPECT_STREQ(CallSlot<const char*>(object, 9, 4u), "Preset");
  ExpectHit(rec, 9, 4);
  EffectParam value{};
  EXPECT_TRUE(CallSlot<bool>(object, 10, 2u, 5u, &value));
  ExpectHit(rec, 10, 205);
  GPUCaps caps{};
  EXPECT_TRUE(CallSlot<bool>(object, 11, static_cast<IVideoHostGL*>(nullptr), static_cast<IGLContext*>(nullptr),
                             &caps, 12));
  ExpectHit(rec, 11, 12);
  EXPECT_EQ(caps.flags, kGPUCapsCanRenderGL);
  TextureParams t1{}, t2{}, t3{};
  EXPECT_TRUE(CallSlot<bool>(object, 12, 1, static_cast<IVideoHostGL*>(nullptr), static_cast<IGLContext*>(nullptr),
                             &t1, &t2, &t3, &info));
  ExpectHit(rec, 12, 1012);
}

// The faces that say why something failed: one operation each, in slot 5.
class RecordingReasons : public ComObject<IEffectErrorInfo, IZoetraLibraryReport> {
 public:
  RecordingReasons() {
    AnswerInterface(IID_EffectErrorInfo, static_cast<IEffectErrorInfo*>(this));
    AnswerInterface(IID_ZoetraLibraryReport, static_cast<IZoetraLibraryReport*>(this));
  }
  const char* GetLastErrorText() override { return rec.Hit(5, 1), "why"; }
  const char* GetLibraryReport() override { return rec.Hit(5, 2), "libraries"; }
  SlotRecord rec;
};

TEST(InterfaceSlots, EffectErrorInfoAndLibraryReport) {
  ComSmartPtr<RecordingReasons> reasons(new RecordingReasons);
  EXPECT_STREQ(CallSlot<const char*>(static_cast<IEffectErrorInfo*>(reasons.Get()), 5), "why");
  ExpectHit(reasons->rec, 5, 1);
  EXPECT_STREQ(CallSlot<const char*>(static_cast<IZoetraLibraryReport*>(reasons.Get()), 5), "libraries");
  ExpectHit(reasons->rec, 5, 2);
}

TEST(InterfaceSlots, VideoHostAndGLServicesUpToSlot28) {
  ComSmartPtr<RecordingHost> host(new RecordingHost);
  void* object = static_cast<IVideoHostGL*>(host.Get());
  const SlotRecord& rec = host->rec;
  auto* ctx = static_cast<IGLContext*>(nullptr);
  EffectParam value{};
  FrameParams frame{};
  frame.width = 640;
  RenderInfo when{};
  when.frameNumber = 9;
  UICallbackParams event{0, 31, nullptr};
  TextureParams tex{};
  tex.width = 128;
  tex.height = 96;
  bool ok = false;
  IGLBuffer* buffer = nullptr;
  IGLQueryObject* query = nullptr;
  IGLShader* shader = nullptr;
  GPUCaps caps{};
  caps.option = 0x5A;
  char log[16];

  EXPECT_TRUE(CallSlot<bool>(object, 5, 4u, &value, kParamColor));
  ExpectHit(rec, 5, 43);
  EXPECT_TRUE(CallSlot<bool>(object, 6, 8u, &value, false));
  ExpectHit(rec, 6, 8);
  EXPECT_EQ(CallSlot<void*>(object, 7, &when, &frame), static_cast<void*>(host.Get()));
  ExpectHit(rec, 7, 9);
  EXPECT_TRUE(CallSlot<bool>(object, 8, static_cast<void*>(nullptr), &frame));
  ExpectHit(rec, 8, 640);
  CallSlot<void>(object, 9, &event);
  ExpectHit(rec, 9, 31);
  HostInfo info = CallSlot<HostInfo>(object, 10);
  ExpectHit(rec, 10, 0);
  EXPECT_STREQ(info.name, "Host");
  EXPECT_EQ(info.caps, 3u);
  EXPECT_EQ(info.instanceID, 77u);
  EXPECT_TRUE(CallSlot<bool>(object, 11, ctx, &tex, "t", 64, 48, kPixelFormatBGRA8, static_cast<void*>(nullptr),
                             256, &ok));
  ExpectHit(rec, 11, 48 * 10000 + 256);
  EXPECT_TRUE((CallSlot<bool, IGLContext*, IGLBuffer**, const char*, int, unsigned int, void*, bool*>(
      object, 12, ctx, &buffer, "b", 1024, 0u, nullptr, &ok)));
  ExpectHit(rec, 12, 1024);
  ok = false;
  EXPECT_TRUE((CallSlot<bool, IGLContext*, IGLQueryObject**, const char*, bool*>(object, 13, ctx, &query, "q", &ok)));
  ExpectHit(rec, 13, 0);
  EXPECT_TRUE(ok);
  EXPECT_TRUE((CallSlot<bool, IGLContext*, IGLShader**, const char*, const char*, const char*, int, int, int, int,
                        int, int, long long, long long, long long>(object, 14, ctx, &shader, "v", "f", "s", 1, 2, 0,
                                                                   3, 4, 5, 6LL, 7LL, 8000000000LL)));
  ExpectHit(rec, 14, 8000000005LL);
  CallSlot<void>(object, 15, buffer);
  ExpectHit(rec, 15, 0);
  CallSlot<void>(object, 16, &tex);  // references travel as pointers
  ExpectHit(rec, 16, 128);
  CallSlot<void>(object, 17, query);
  ExpectHit(rec, 17, 0);
  CallSlot<void>(object, 18, shader);
  ExpectHit(rec, 18, 0);
  EXPECT_TRUE(CallSlot<bool>(object, 19, ctx, static_cast<const TextureParams*>(&tex), 4ul, false, true));
  ExpectHit(rec, 19, 41);
  EXPECT_TRUE(CallSlot<bool>(object, 20, ctx, static_cast<const TextureParams*>(&tex)));
  ExpectHit(rec, 20, 96);
  EXPECT_TRUE(CallSlot<bool>(object, 21, ctx, static_cast<const TextureParams*>(&tex), 128, 96, 512,
                             static_cast<void*>(nullptr)));
  ExpectHit(rec, 21, 512);
  EXPECT_TRUE(CallSlot<bool>(object, 22, static_cast<IVideoEffect*>(nullptr), &caps));
  ExpectHit(rec, 22, 0x5A);
  EXPECT_EQ(CallSlot<IGlobalLogger*>(object, 23), nullptr);
  ExpectHit(rec, 23, 0);
  EXPECT_TRUE(CallSlot<bool>(object, 24));
  ExpectHit(rec, 24, 0);
  EXPECT_TRUE(CallSlot<bool>(object, 25));
  ExpectHit(rec, 25, 0);
  EXPECT_EQ(CallSlot<unsigned int>(object, 26, 2u, static_cast<char*>(log), 16u), 42u);
  ExpectHit(rec, 26, 2016);
  EXPECT_TRUE(CallSlot<bool>(object, 27, 3u));
  ExpectHit(rec, 27, 3);
  void* plane3 = reinterpret_cast<void*>(static_cast<intptr_t>(0x4000));
  EXPECT_TRUE(CallSlot<bool>(object, 28, ctx, static_cast<const TextureParams*>(&tex), 1, 2, 3,
                             static_cast<void*>(nullptr), static_cast<void*>(nullptr), static_cast<void*>(nullptr),
                             plane3));
  ExpectHit(rec, 28, 0x4000);
}

TEST(InterfaceSlots, ManagerSlots) {
  ComSmartPtr<RecordingManager> manager(new RecordingManager);
  void* object = static_cast<IZoetra2*>(manager.Get());
  const SlotRecord& rec = manager->rec;
  HostInfoEx host{};
  host.size = kHostInfoExSize;
  host.caps = 3;
  char value[64] = {};

  EXPECT_EQ(CallSlot<IVideoEffect*>(object, 5, "Transitions", 17u), nullptr);
  ExpectHit(rec, 5, 17);
  EXPECT_EQ(CallSlot<IFrameProcessor*>(object, 7), nullptr);
  ExpectHit(rec, 7, 0);
  EXPECT_EQ(CallSlot<IPresetStore*>(object, 8, "Transitions", 6u), nullptr);
  ExpectHit(rec, 8, 6);
  EXPECT_EQ(CallSlot<IResourceManagerGL*>(object, 10), nullptr);
  ExpectHit(rec, 10, 0);
  EXPECT_TRUE(CallSlot<bool>(object, 11, static_cast<const HostInfoEx*>(&host)));
  ExpectHit(rec, 11, 3);
  EXPECT_TRUE(CallSlot<bool>(object, 13, static_cast<IVideoHost*>(nullptr), static_cast<IVideoEffect*>(nullptr), 0, 9));
  ExpectHit(rec, 13, 9);
  EXPECT_TRUE(CallSlot<bool>(object, 14, static_cast<IVideoHost*>(nullptr), static_cast<IVideoEffect*>(nullptr), 0, 8));
  ExpectHit(rec, 14, 8);
  EXPECT_TRUE(CallSlot<bool>(object, 18, "Transitions", 2u, "Forced CPU", static_cast<char*>(value), 64));
  ExpectHit(rec, 18, 2064);
  EXPECT_STREQ(value, "yes");
}

TEST(InterfaceSlots, FrameProcessorSlots) {
  ComSmartPtr<RecordingProcessor> processor(new RecordingProcessor);
  void* object = static_cast<IFrameProcessor3*>(processor.Get());
  const SlotRecord& rec = processor->rec;
  FrameParams src{}, dst{};
  src.width = 11;
  dst.width = 22;
  const int order[4] = {3, 2, 1, 0};
  FloatInputRecord record{};
  record.bytes[15] = 0x77;

  struct Case {
    int slot;
    long long marker;
  };
  EXPECT_TRUE(CallSlot<bool>(object, 5, static_cast<const FrameParams*>(&src), &dst));
  ExpectHit(rec, 5, 11);
  EXPECT_TRUE(CallSlot<bool>(object, 7, &src, &dst));
  ExpectHit(rec, 7, 22);
  EXPECT_TRUE(CallSlot<bool>(object, 10, &src, 3, 255));
  ExpectHit(rec, 10, 3255);
  EXPECT_TRUE(CallSlot<bool>(object, 12, &src, order));
  ExpectHit(rec, 12, 30);
  for (Case c : {Case{13, 11}, Case{20, 11}, Case{21, 11}, Case{25, 11}}) {
    EXPECT_TRUE(CallSlot<bool>(object, c.slot, &src));
    ExpectHit(rec, c.slot, c.marker);
  }
  for (int slot : {14, 15}) {
    EXPECT_TRUE(CallSlot<bool>(object, slot, &src, &dst));
    ExpectHit(rec, slot, 22);
  }
  EXPECT_TRUE(CallSlot<bool>(object, 22, &src, &record));
  ExpectHit(rec, 22, 0x77);
}

TEST(InterfaceSlots, ResourceManagerSlots) {
  ComSmartPtr<RecordingResourceManager> manager(new RecordingResourceManager);
  void* object = static_cast<IResourceManagerGLCreateTextureEx*>(manager.Get());
  const SlotRecord& rec = manager->rec;
  auto* ctx = static_cast<IGLContext*>(nullptr);
  TextureParams tex{};
  tex.roiX = 5;
  tex.height = 33;
  bool ok = false;

  EXPECT_EQ(CallSlot<IGLContext*>(object, 5, reinterpret_cast<GLContext>(static_cast<intptr_t>(0x1234))), nullptr);
  ExpectHit(rec, 5, 0x1234);
  CallSlot<void>(object, 6, ctx);
  ExpectHit(rec, 6, 0);
  EXPECT_TRUE(CallSlot<bool>(object, 7, ctx, static_cast<const TextureParams*>(nullptr), 8ul, false, false));
  ExpectHit(rec, 7, 8);
  EXPECT_TRUE(CallSlot<bool>(object, 8, ctx, static_cast<const TextureParams*>(&tex)));
  ExpectHit(rec, 8, 5);
  EXPECT_TRUE(CallSlot<bool>(object, 9, ctx, static_cast<const TextureParams*>(&tex), 4, 4, 64,
                             static_cast<void*>(nullptr)));
  ExpectHit(rec, 9, 64);
  EXPECT_EQ(CallSlot<IGLTexture*>(object, 10, ctx, 7u, 16, 16, kPixelFormatBGRA32), nullptr);
  ExpectHit(rec, 10, 73);
  TextureParams created = CallSlot<TextureParams>(object, 11, ctx, "t", 320, 240, kPixelFormatARGB8,
                                                  static_cast<void*>(nullptr), 1280, 0, &ok);
  ExpectHit(rec, 11, 12800);
  EXPECT_TRUE(ok);
  EXPECT_EQ(created.width, 320);
  EXPECT_EQ(created.roiHeight, 240);
  EXPECT_EQ(CallSlot<IGLBuffer*>(object, 12, ctx, "b", 99, 0u, static_cast<void*>(nullptr), &ok), nullptr);
  ExpectHit(rec, 12, 99);
  EXPECT_EQ(CallSlot<IGLQueryObject*>(object, 13, ctx, "q", &ok), nullptr);
  ExpectHit(rec, 13, 0);
  char errors[1024] = {};
  EXPECT_EQ((CallSlot<IGLShader*, IGLContext*, const char*, const char*, const char*, int, int, int, int, int, int,
                      long long, long long, long long, char*, int>(object, 14, ctx, "v", "f", "s", 1, 2, 0, 3, 4, 0,
                                                                   5LL, 6LL, 7LL, errors, 1023)),
            nullptr);
  ExpectHit(rec, 14, 71023);
  CallSlot<void>(object, 15, static_cast<IGLBuffer*>(nullptr));
  ExpectHit(rec, 15, 0);
  CallSlot<void>(object, 16, &tex);
  ExpectHit(rec, 16, 33);
  CallSlot<void>(object, 17, static_cast<IGLQueryObject*>(nullptr));
  ExpectHit(rec, 17, 0);
  CallSlot<void>(object, 18, static_cast<IGLShader*>(nullptr));
  ExpectHit(rec, 18, 0);
  EXPECT_TRUE(CallSlot<bool>(object, 21, ctx, static_cast<const TextureParams*>(&tex), 1, 1, 48,
                             static_cast<void*>(nullptr), static_cast<void*>(nullptr), static_cast<void*>(nullptr),
                             static_cast<void*>(nullptr)));
  ExpectHit(rec, 21, 48);
  for (int slot : {22, 23}) {
    EXPECT_TRUE(CallSlot<bool>(object, slot, static_cast<GLContext>(nullptr)));
    ExpectHit(rec, slot, 0);
  }
  EXPECT_EQ(CallSlot<IGLContext*>(object, 24, static_cast<GLContext>(nullptr)), nullptr);
  ExpectHit(rec, 24, 0);
  CallSlot<void>(object, 25, ctx);
  ExpectHit(rec, 25, 0);
  for (int slot : {26, 27}) {
    CallSlot<void>(object, slot, static_cast<GLContext>(nullptr));
    ExpectHit(rec, slot, 0);
  }
  TextureParams ex = CallSlot<TextureParams>(object, 28, ctx, "x", 12, 12, kPixelFormatBGRA8,
                                             static_cast<void*>(nullptr), 48, false, true, &ok);
  ExpectHit(rec, 28, 121);
  EXPECT_EQ(ex.width, 12);
}

TEST(InterfaceIdentifiers, EqualityIgnoresHighBitsOfData1) {
  _GUID widened = IID_VideoHost;
  widened.Data1 |= 0xFFFFFFFF00000000ul;
  EXPECT_TRUE(IsEqualGUID(widened, IID_VideoHost));
  _GUID changed = IID_VideoHost;
  changed.Data4[7] ^= 1;
  EXPECT_FALSE(IsEqualGUID(changed, IID_VideoHost));

  ComSmartPtr<RecordingHost> host(new RecordingHost);
  void* face = nullptr;
  EXPECT_EQ(host->QueryInterface(widened, &face), E_NOINTERFACE);  // answers only IID_VideoHostGL
  EXPECT_EQ(face, nullptr);
  _GUID widenedGL = IID_VideoHostGL;
  widenedGL.Data1 |= 0xABCD000000000000ul;
  EXPECT_EQ(host->QueryInterface(widenedGL, &face), S_OK);
  EXPECT_EQ(face, static_cast<IVideoHostGL*>(host.Get()));
  static_cast<IVideoHostGL*>(face)->Release();
}

TEST(InterfaceIdentifiers, ValuesAsWritten) {
  EXPECT_EQ(IID_Zoetra2.Data1, 0xD6C6336Bul);
  EXPECT_EQ(IID_Zoetra2.Data2, 0x8609);
  EXPECT_EQ(IID_Zoetra2.Data3, 0x4A2B);
  const uint8_t data4[8] = {0x84, 0x60, 0xFC, 0xE7, 0xE6, 0x98, 0x25, 0xA1};
  EXPECT_EQ(std::memcmp(IID_Zoetra2.Data4, data4, 8), 0);
  EXPECT_EQ(IID_IUnknown.Data4[0], 0xC0);
  EXPECT_EQ(IID_IUnknown.Data4[7], 0x46);
}

}  // namespace
