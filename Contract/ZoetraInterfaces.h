// The service interfaces of the plug-in manager (Zoetra.bundle): the manager
// itself, the preset store, the CPU frame processor and the OpenGL resource
// manager with its context, shader, texture, buffer and query objects.
//
// Like the effect interfaces, each is a binary contract: the slot of each
// operation (noted beside it) is fixed. Slots the hosts never call are kept as
// ReservedN placeholders so that later slots keep their numbers; they do
// nothing unless an implementation gives them a meaning of its own.
//
// The plug-in manager implements every interface here; hosts call them, and
// effects reach the GL objects through their host's IVideoHostGL.
#pragma once

#include <cstdint>

#include "Contract/EffectInterfaces.h"

class CEffectPreset;

// Identifiers of the manager's service interfaces.
inline constexpr _GUID IID_FrameProcessor = {0xB9D19C11, 0x28CC, 0x4C17, {0x80, 0xC6, 0x23, 0x5D, 0xAD, 0x31, 0x68, 0x4A}};
inline constexpr _GUID IID_FrameProcessor2 = {0x5CE1ACB5, 0x7E06, 0x434E, {0x84, 0x09, 0xF0, 0x12, 0x40, 0x55, 0x2D, 0x3D}};
inline constexpr _GUID IID_FrameProcessor3 = {0xEE0AE2C1, 0x44B1, 0x450D, {0xAE, 0x46, 0x3C, 0x56, 0x8F, 0x1E, 0xEE, 0x15}};
inline constexpr _GUID IID_GLContext = {0x58E18DD8, 0x0C44, 0x4B34, {0xAA, 0x9E, 0x2D, 0x43, 0x7E, 0xD9, 0xE3, 0x41}};
inline constexpr _GUID IID_GLTexture = {0x2F50E786, 0x7AF8, 0x4ACA, {0x82, 0x3C, 0x17, 0x0B, 0x18, 0x41, 0x89, 0x14}};
inline constexpr _GUID IID_GLShader = {0xA3D7C0BF, 0x8E97, 0x45FF, {0x9B, 0xA3, 0x6E, 0xDB, 0xD7, 0x68, 0x40, 0xA5}};
inline constexpr _GUID IID_GLBuffer = {0x20E92293, 0x28F7, 0x4F8B, {0xA0, 0x0B, 0x09, 0x02, 0xF5, 0x0A, 0xB1, 0x68}};
inline constexpr _GUID IID_GLQueryObject = {0x6B2930EF, 0xA148, 0x4F28, {0x90, 0x6A, 0x22, 0x98, 0xD6, 0xB3, 0x0B, 0x18}};
inline constexpr _GUID IID_ResourceManagerGL = {0xCA113F91, 0x2E98, 0x4266, {0xBC, 0x38, 0x6A, 0xB5, 0xC6, 0xE3, 0xCD, 0x43}};
inline constexpr _GUID IID_ResourceManagerGL2 = {0xF46086DF, 0x06E6, 0x4908, {0xAC, 0xC5, 0xA1, 0x94, 0x9D, 0x1D, 0x81, 0xCE}};
inline constexpr _GUID IID_ResourceManagerGL3 = {0x29D483B4, 0x7008, 0x4AB7, {0x85, 0x43, 0x04, 0xE2, 0x06, 0x1A, 0x65, 0x2C}};
inline constexpr _GUID IID_ResourceManagerGLExternalContext = {0x42257145, 0x9A06, 0x4C14, {0x8A, 0x42, 0x37, 0x77, 0x7C, 0x7B, 0xE5, 0x71}};
inline constexpr _GUID IID_ResourceManagerGLCreateTextureEx = {0xFF1067FA, 0xEC99, 0x45E7, {0xA9, 0xED, 0xF3, 0xAC, 0xA8, 0x3A, 0x78, 0x94}};
inline constexpr _GUID IID_GlobalLogger = {0xA563A2CE, 0x3DEA, 0x41BE, {0x83, 0x42, 0xBC, 0xE4, 0x9D, 0x43, 0x6B, 0x2A}};
inline constexpr _GUID IID_Zoetra = {0xA60A9466, 0x724A, 0x4D04, {0x8E, 0x71, 0x1E, 0xA2, 0x2C, 0x94, 0x25, 0xF6}};
inline constexpr _GUID IID_Zoetra2 = {0xD6C6336B, 0x8609, 0x4A2B, {0x84, 0x60, 0xFC, 0xE7, 0xE6, 0x98, 0x25, 0xA1}};
inline constexpr _GUID IID_ZoetraLibraryReport = {0x34A3ED8B, 0x32D0, 0x4FF0, {0x9F, 0x1C, 0x45, 0x1D, 0x9B, 0xC6, 0x21, 0xE4}};

// The host's OpenGL context handle (an EGLContext of the process's display).
using GLContext = void*;

// Size of the context description answered by IGLContext::GetContextInfo.
inline constexpr int kGLContextInfoSize = 87;
// Size of one uniform-name slot written by IGLShader::GetUniformNames.
inline constexpr int kUniformNameSize = 68;

// Free-form logger handed on to effects.
struct IGlobalLogger : IUnknown {
  virtual void Log(unsigned int kind, const char* text) = 0;  // 5
};

// A texture object of the resource manager.
struct IGLTexture : IUnknown {
  virtual unsigned int GetTextureName() = 0;  // 5: GL texture name
  virtual unsigned int GetTarget() = 0;       // 6: GL texture target
  virtual int GetWidth() = 0;                 // 7
  virtual int GetHeight() = 0;                // 8
  virtual PixelFormat GetFormat() = 0;        // 9
};

// A linked shader program of the resource manager.
struct IGLShader : IUnknown {
  virtual bool Bind() = 0;                                                        // 5
  virtual bool SetInt1(const char* uniform, int value) = 0;                       // 6
  virtual bool SetInt2(const char* uniform, int a, int b) = 0;                    // 7
  virtual bool SetInt3(const char* uniform, int a, int b, int c) = 0;             // 8
  virtual bool SetInt4(const char* uniform, int a, int b, int c, int d) = 0;      // 9
  virtual bool SetFloat1(const char* uniform, float value) = 0;                   // 10
  virtual bool SetFloat2(const char* uniform, float a, float b) = 0;              // 11
  virtual bool SetFloat3(const char* uniform, float a, float b, float c) = 0;     // 12
  virtual bool SetFloat4(const char* uniform, float a, float b, float c, float d) = 0;  // 13
  virtual bool SetMatrix2(const char* uniform, const float* values) = 0;          // 14
  virtual bool SetMatrix3(const char* uniform, const float* values) = 0;          // 15
  virtual bool SetMatrix4(const char* uniform, const float* values) = 0;          // 16
  virtual bool SetTexture(const char* uniform, IGLTexture* texture) = 0;          // 17
  // Writes each active uniform's name into a 68-byte slot; with null answers the count.
  virtual int GetUniformNames(char (*names)[kUniformNameSize]) = 0;               // 18
  virtual unsigned int GetProgramName() = 0;                                      // 19
  virtual void Unbind() = 0;                                                      // 20
  virtual bool IsValid() = 0;                                                     // 21: compiled and linked
};

// A GL buffer object of the resource manager.
struct IGLBuffer : IUnknown {
  virtual unsigned int GetBufferName() = 0;  // 5
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  virtual void Reserved8() {}
  virtual void Reserved9() {}
  virtual void Reserved10() {}
  virtual void Reserved11() {}
  virtual void Reserved12() {}
  virtual bool IsValid() = 0;  // 13
};

// A GL query object of the resource manager.
struct IGLQueryObject : IUnknown {
  virtual unsigned int GetQueryName() = 0;  // 5
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  virtual bool IsValid() = 0;  // 8
};

// A GL context as the resource manager wraps it. Every operation acts on the
// wrapped context, which must be current.
struct IGLContext : IUnknown {
  virtual void Reserved5() {}
  virtual bool MakeCurrent() = 0;                                          // 6
  virtual const void* GetContextInfo() = 0;                                // 7: kGLContextInfoSize bytes
  virtual void GetIntegerv(unsigned int name, int* values, int count) = 0;   // 8
  virtual void GetFloatv(unsigned int name, float* values, int count) = 0;   // 9
  virtual void Enable(unsigned int capability) = 0;                        // 10
  virtual void Disable(unsigned int capability) = 0;                       // 11
  virtual void BlendColor(float red, float green, float blue, float alpha) = 0;  // 12
  virtual void BlendEquationSeparate(unsigned int rgbMode, unsigned int alphaMode) = 0;  // 13
  virtual void BlendFuncSeparate(unsigned int srcRgb, unsigned int dstRgb, unsigned int srcAlpha,
                                 unsigned int dstAlpha) = 0;               // 14
  virtual void UseShader(IGLShader* shader) = 0;                           // 15: null unbinds
};

// The OpenGL resource manager. Its objects are not reference-counted by the
// callers: they are given back with the Free operations (contexts with
// ReleaseContext).
struct IResourceManagerGL : IUnknown {
  virtual IGLContext* GetContext(GLContext context) = 0;  // 5: null = the manager's own context
  virtual void ReleaseContext(IGLContext* ctx) = 0;       // 6
  virtual bool SetRenderTarget(IGLContext* ctx, const TextureParams* tex, unsigned long samples, bool first,
                               bool second) = 0;                                     // 7
  virtual bool DumpMultisampledRT(IGLContext* ctx, const TextureParams* tex) = 0;    // 8
  virtual bool DumpTexture(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                           void* pixels) = 0;                                        // 9
  virtual IGLTexture* WrapTexture(IGLContext* ctx, unsigned int textureName, int width, int height,
                                  PixelFormat format) = 0;                           // 10
  virtual TextureParams CreateTexture(IGLContext* ctx, const char* name, int width, int height,
                                      PixelFormat format, void* pixels, int span, int flags,
                                      bool* ok) = 0;                                 // 11
  virtual IGLBuffer* CreateBuffer(IGLContext* ctx, const char* name, int size, unsigned int usage, void* data,
                                  bool* ok) = 0;                                     // 12
  virtual IGLQueryObject* CreateQueryObject(IGLContext* ctx, const char* name, bool* ok) = 0;  // 13
  // errorSize 1023 with a zeroed 1024-byte errorText receives the compiler's
  // messages on failure; -1 means no text is wanted.
  virtual IGLShader* CreateShader(IGLContext* ctx, const char* vertex, const char* fragment, const char* name,
                                  int vertexBytes, int fragmentBytes, int thirdBytes, int vertexLength,
                                  int fragmentLength, int thirdLength, long long vertexKey, long long fragmentKey,
                                  long long thirdKey, char* errorText, int errorSize) = 0;  // 14
  virtual void FreeBuffer(IGLBuffer* buffer) = 0;             // 15
  virtual void FreeTexture(TextureParams& tex) = 0;           // 16
  virtual void FreeQueryObject(IGLQueryObject* query) = 0;    // 17
  virtual void FreeShader(IGLShader* shader) = 0;             // 18
};

struct IResourceManagerGL2 : IResourceManagerGL {
  virtual void Reserved19() {}
  virtual void Reserved20() {}
};

struct IResourceManagerGL3 : IResourceManagerGL2 {
  virtual bool DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                                   void* plane0, void* plane1, void* plane2, void* plane3) = 0;  // 21
};

// Rendering in a context the host owns.
struct IResourceManagerGLExternalContext : IResourceManagerGL3 {
  virtual bool StartUsingExternalContext(GLContext context) = 0;          // 22
  virtual bool FinishUsingExternalContext(GLContext context) = 0;         // 23
  virtual IGLContext* BeginOpenGLWithExternalContext(GLContext context) = 0;  // 24
  virtual void EndOpenGLWithExternalContext(IGLContext* ctx) = 0;         // 25
  virtual void ContextLock(GLContext context) = 0;                        // 26
  virtual void ContextUnlock(GLContext context) = 0;                      // 27
};

struct IResourceManagerGLCreateTextureEx : IResourceManagerGLExternalContext {
  virtual TextureParams CreateTextureEx(IGLContext* ctx, const char* name, int width, int height,
                                        PixelFormat format, void* pixels, int span, bool first, bool second,
                                        bool* ok) = 0;  // 28
};

// The 16-byte record of the first float-input preparation step, zeroed by the caller.
struct FloatInputRecord {
  uint8_t bytes[16];
};
static_assert(sizeof(FloatInputRecord) == 16);

// CPU pixel work on FrameParams frames; source and destination may be the same
// record, which processes the frame in place.
struct IFrameProcessor : IUnknown {
  virtual bool Copy(const FrameParams* src, FrameParams* dst) = 0;  // 5
  virtual void Reserved6() {}
  // A-first <-> B-first channel order; the caller sets dst->format itself.
  virtual bool SwapChannelOrder(FrameParams* src, FrameParams* dst) = 0;  // 7
  virtual void Reserved8() {}
  virtual void Reserved9() {}
  virtual bool FillChannel(FrameParams* frame, int channel, int value) = 0;  // 10
  virtual void Reserved11() {}
  virtual bool PermuteChannels(FrameParams* frame, const int order[4]) = 0;  // 12
  virtual bool Premultiply(FrameParams* frame) = 0;                          // 13
  virtual bool ConvertR4FLToARGB32(FrameParams* src, FrameParams* dst) = 0;  // 14
  virtual bool ConvertARGB32ToR4FL(FrameParams* src, FrameParams* dst) = 0;  // 15
  virtual void Reserved16() {}
  virtual void Reserved17() {}
  virtual void Reserved18() {}
  virtual void Reserved19() {}
  virtual bool FinishFloatOutput(FrameParams* frame) = 0;                               // 20
  virtual bool PrepareFloatInputSecondStep(FrameParams* frame) = 0;                     // 21
  virtual bool PrepareFloatInputFirstStep(FrameParams* frame, FloatInputRecord* record) = 0;  // 22
};

struct IFrameProcessor2 : IFrameProcessor {
  virtual void Reserved23() {}
  virtual void Reserved24() {}
};

struct IFrameProcessor3 : IFrameProcessor2 {
  virtual bool Unpremultiply(FrameParams* frame) = 0;  // 25: divides colour by alpha
};

// The manager's store of user presets for one effect. The caller releases the
// object after one call.
struct IPresetStore : IUnknown {
  virtual int32_t Load(int reserved1, CEffectPreset* preset, int reserved2) = 0;  // 5: 0 on success
  virtual int32_t Save(int reserved1, CEffectPreset* preset, int reserved2) = 0;  // 6: 0 on success
};

// The plug-in manager. Objects answered by slots 5, 7 and 8 are new references;
// the resource manager of slot 10 is valid while the manager is loaded.
struct IZoetra : IUnknown {
  virtual IVideoEffect* CreateEffect(const char* family, unsigned int effectId) = 0;  // 5
  virtual void Reserved6() {}
  virtual IFrameProcessor* GetFrameProcessor() = 0;                                  // 7
  virtual IPresetStore* GetPresetStore(const char* family, unsigned int effectId) = 0;  // 8
  virtual void Reserved9() {}
  virtual IResourceManagerGL* GetResourceManagerGL() = 0;                            // 10
  virtual bool SetHostInformation(const HostInfoEx* info) = 0;                       // 11
  virtual void Reserved12() {}
};

// ShowHelp and ShowInfo write their text to standard error. ShowInfo with a
// null effect writes the report of the effect libraries (as
// IZoetraLibraryReport answers it).
struct IZoetra2 : IZoetra {
  virtual bool ShowHelp(IVideoHost* host, IVideoEffect* effect, int reserved1, int reserved2) = 0;  // 13
  virtual bool ShowInfo(IVideoHost* host, IVideoEffect* effect, int reserved1, int reserved2) = 0;  // 14
  virtual void Reserved15() {}
  virtual void Reserved16() {}
  virtual void Reserved17() {}
  // True and a zero-terminated value (at most size bytes) when the setting exists.
  virtual bool GetEffectSetting(const char* family, unsigned int effectId, const char* key, char* value,
                                int size) = 0;  // 18
};

// Optional face of the plug-in manager (QueryInterface(IID_ZoetraLibraryReport)):
// what became of each bundle in the effect-library folder. The text has one
// line per bundle, the family it answers with its effect count or why it was
// refused (no entry point, wrong descriptor version, null or empty fields, no
// effects, a family already answered, an executable that does not load). It
// is owned by the manager and valid while the manager object lives.
struct IZoetraLibraryReport : IUnknown {
  virtual const char* GetLibraryReport() = 0;  // 5
};

// Name of the manager bundle's entry point: no arguments, answers an IUnknown*.
inline constexpr char kGetZoetraEntryPoint[] = "GetZoetra";
// Optional entry point of a bundle: answers whether it may be unloaded now.
inline constexpr char kCanUnloadEntryPoint[] = "CanUnloadDLLNow";

extern "C" {
typedef IUnknown* (*GetZoetraFunc)();
typedef bool (*CanUnloadDLLNowFunc)();
}

// Name of the client bundle's entry point: takes the manager that loads it and
// answers the out-of-process effects creator (a new reference, or null).
inline constexpr char kGetOutOfProcessEffectsCreatorEntryPoint[] = "GetOutOfProcessEffectsCreator";
extern "C" {
typedef IOutOfProcessEffectsCreator* (*GetOutOfProcessEffectsCreatorFunc)(IZoetra* manager);
}
