// The reference-counted interfaces through which effects, hosts and the
// out-of-process proxy talk to each other.
//
// Effects are built separately from the hosts, so each interface is a binary
// contract: the order of the virtual operations below is the order of the
// slots in the virtual table and must never change. Every interface starts
// with the IUnknown slots 0-2, then the virtual destructor (slots 3 and 4,
// complete and deleting), then its own operations. Objects are destroyed only
// by their own Release.
//
// Effects implement IVideoEffect and its optional faces (IVideoGPUEffect,
// IEffectUniqueId, IParamToolTip, IEffectErrorInfo), and hosts call them.
// Hosts (the editor plug-ins, the render server, the command-line host)
// implement IVideoHost and, on the GPU, IVideoHostGL; effects call them back
// while rendering. The client bundle implements IOutOfProcessEffectsCreator,
// which the plug-in manager calls.
#pragma once

#include <cstdint>

#include "Contract/EffectRecords.h"
#include "Contract/Guid.h"

// Result codes of QueryInterface and of the server's GPU render step.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Identifiers of the interfaces that effects and hosts exchange.
inline constexpr _GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr _GUID IID_VideoHost = {0x4ABCB36F, 0x7FDC, 0x43E6, {0xB4, 0x5D, 0xFA, 0xD4, 0xD7, 0xAA, 0x80, 0xDD}};
inline constexpr _GUID IID_VideoEffect = {0x0BCF7FCD, 0x6BE5, 0x4A40, {0x9A, 0x49, 0xA6, 0x8D, 0x6B, 0xF6, 0x60, 0x26}};
inline constexpr _GUID IID_EffectUniqueId = {0xEE4B3BF3, 0x544B, 0x4CD4, {0xBC, 0x93, 0x4B, 0x9B, 0x97, 0xBB, 0x33, 0x95}};
inline constexpr _GUID IID_VideoHostGL = {0x3C31DE30, 0x7F89, 0x4A56, {0xAB, 0x76, 0xB0, 0x50, 0xB2, 0x9F, 0x29, 0xCB}};
inline constexpr _GUID IID_VideoHostGL2 = {0x58055C6D, 0x970B, 0x42FC, {0x99, 0xB7, 0xE3, 0x0E, 0x09, 0xDC, 0x1D, 0x1D}};
inline constexpr _GUID IID_VideoGPUEffect = {0x418A60D9, 0xFCA6, 0x434F, {0x9F, 0xE8, 0xEB, 0x6B, 0xC1, 0x1C, 0x5C, 0x13}};
inline constexpr _GUID IID_ParamToolTip = {0xC40A4523, 0xECE1, 0x493B, {0xA7, 0x3D, 0xEC, 0xF1, 0x15, 0x38, 0xF6, 0x00}};
inline constexpr _GUID IID_MemoryAllocator = {0x9F635B81, 0x506A, 0x4DEE, {0x9D, 0xC7, 0x9E, 0x0B, 0xAB, 0xA2, 0xD5, 0xA2}};
inline constexpr _GUID IID_OutOfProcessEffectsCreator = {0x0787C9A3, 0xACD8, 0x4E0B, {0xAC, 0x1B, 0x29, 0xF2, 0x93, 0xA1, 0x24, 0x54}};
inline constexpr _GUID IID_EffectErrorInfo = {0x0CFB2464, 0x4375, 0x43FC, {0xA7, 0x24, 0x66, 0x87, 0x4B, 0x4C, 0x53, 0x08}};

// The GL service objects of the plug-in manager (declared with the manager's
// service interfaces).
struct IGLContext;
struct IGLShader;
struct IGLBuffer;
struct IGLQueryObject;
struct IGLTexture;
struct IGlobalLogger;

struct IUnknown {
  virtual HRESULT QueryInterface(const _GUID& iid, void** out) = 0;  // slot 0
  virtual uint32_t AddRef() = 0;                                      // slot 1: new count
  virtual uint32_t Release() = 0;                                     // slot 2: new count
  virtual ~IUnknown() = default;                                      // slots 3, 4
};

struct IVideoHost;

// Implemented by every effect and by the out-of-process proxy.
struct IVideoEffect : IUnknown {
  virtual const char* GetName() = 0;                                         // 5
  virtual uint32_t GetCaps() = 0;                                            // 6
  virtual bool EnumParam(unsigned int index, EffectParamSetup* setup) = 0;  // 7
  virtual bool Render(IVideoHost* host, FrameParams* in1, FrameParams* in2, FrameParams* out,
                      RenderInfo* info) = 0;                                 // 8
  virtual const char* EnumPreset(unsigned int index) = 0;                    // 9
  virtual bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) = 0;  // 10
};

struct IVideoHostGL;

// The GPU face of an effect (QueryInterface(IID_VideoGPUEffect)).
struct IVideoGPUEffect : IVideoEffect {
  virtual bool GetGPUCaps(IVideoHostGL* host, IGLContext* ctx, GPUCaps* caps, int size) = 0;  // 11
  virtual bool RenderOnGPU(int pass, IVideoHostGL* host, IGLContext* ctx, TextureParams* in1,
                           TextureParams* in2, TextureParams* out, RenderInfo* info) = 0;  // 12
};

// Optional face of an effect: the identifier of the effect instance.
struct IEffectUniqueId : IUnknown {
  virtual void SetId(unsigned int id) = 0;  // 5
  virtual unsigned int GetId() = 0;         // 6
};

// Optional face of an effect: parameter tool tips.
struct IParamToolTip : IUnknown {
  virtual const char* EnumToolTip(unsigned int index) = 0;  // 5: null when none
};

// Optional face of an effect (QueryInterface(IID_EffectErrorInfo)): why a
// render did not go as the host asked. The text is one line owned by the
// effect; it stays valid until the effect's next Render or its last Release.
// The out-of-process proxy answers the reason its render in a Tarrow server
// failed; it then renders in the host's process for good (its Render still
// succeeds), and the reason stays for the proxy's life.
struct IEffectErrorInfo : IUnknown {
  virtual const char* GetLastErrorText() = 0;  // 5: null when nothing failed
};

// Implemented by every host; the effect calls back into it while rendering.
struct IVideoHost : IUnknown {
  virtual bool GetParam(unsigned int index, EffectParam* value, ParamType type) = 0;  // 5
  virtual bool SetParam(unsigned int index, EffectParam* value, bool flag) = 0;       // 6
  virtual void* GetFrame(RenderInfo* when, FrameParams* frame) = 0;                   // 7: handle or null
  virtual bool ReleaseFrame(void* handle, FrameParams* frame) = 0;                    // 8
  virtual void OnCustomUIEvent(UICallbackParams* event) = 0;                          // 9
  virtual HostInfo GetHostInfo() = 0;                                                 // 10
};

// The GL services of a host. Every GL host implements all slots 11 to 28.
struct IVideoHostGL : IVideoHost {
  virtual bool CreateTexture(IGLContext* ctx, TextureParams* tex, const char* name, int width, int height,
                             PixelFormat format, void* pixels, int span, bool* ok) = 0;  // 11
  virtual bool CreateBuffer(IGLContext* ctx, IGLBuffer*& buffer, const char* name, int size,
                            unsigned int usage, void* data, bool* ok) = 0;  // 12
  virtual bool CreateQueryObject(IGLContext* ctx, IGLQueryObject*& query, const char* name,
                                 bool* ok) = 0;  // 13
  // The six ints are the stored byte counts then the text lengths of the three
  // shader stages, the three 64-bit values their transform parameters.
  virtual bool CreateShader(IGLContext* ctx, IGLShader*& shader, const char* vertex, const char* fragment,
                            const char* name, int vertexBytes, int fragmentBytes, int thirdBytes,
                            int vertexLength, int fragmentLength, int thirdLength, long long vertexKey,
                            long long fragmentKey, long long thirdKey) = 0;  // 14
  virtual void FreeBuffer(IGLBuffer* buffer) = 0;                             // 15
  virtual void FreeTexture(TextureParams& tex) = 0;                           // 16
  virtual void FreeQueryObject(IGLQueryObject* query) = 0;                    // 17
  virtual void FreeShader(IGLShader* shader) = 0;                             // 18
  virtual bool SetRenderTarget(IGLContext* ctx, const TextureParams* tex, unsigned long samples, bool first,
                               bool second) = 0;                                         // 19
  virtual bool DumpMultisampledRT(IGLContext* ctx, const TextureParams* tex) = 0;        // 20
  virtual bool DumpTexture(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                           void* pixels) = 0;                                            // 21
  virtual bool GetEffectCaps(IVideoEffect* effect, GPUCaps& caps) = 0;                   // 22
  virtual IGlobalLogger* GetGlobalLogger() = 0;                                          // 23
  virtual bool StartGPULogs() = 0;                                                       // 24
  virtual bool StopGPULogs() = 0;                                                        // 25
  virtual unsigned int GetGPULog(unsigned int kind, char* text, unsigned int size) = 0;  // 26
  virtual bool ClearGPULog(unsigned int kind) = 0;                                       // 27
  virtual bool DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                                   void* plane0, void* plane1, void* plane2, void* plane3) = 0;  // 28
};

// The same table as IVideoHostGL, answered under its own identifier.
struct IVideoHostGL2 : IVideoHostGL {};

// Optional memory service of a host.
struct IMemoryAllocator : IUnknown {
  virtual bool Allocate(void** block, unsigned long size) = 0;  // 5
  virtual void Free(void* block) = 0;                           // 6
  virtual bool AllocatePicture(unsigned char** pixels, int width, int height, int bytesPerPixel,
                               int* rowBytes) = 0;              // 7
  virtual void FreePicture(unsigned char* pixels) = 0;          // 8
};

// The factory of out-of-process effects that the client bundle exports.
struct IOutOfProcessEffectsCreator : IUnknown {
  virtual IVideoEffect* CreateEffect(const char* family, unsigned int effectId) = 0;  // 5: new reference
  virtual bool SetHostInformation(const HostInfoEx* info) = 0;                       // 6
};
