// A GL context as the resource manager hands it out (IGLContext).
//
// Wraps one context handle: a host's context, or the manager's own. The
// wrapper does not own the context; the manager ends its use (ReleaseContext).
// Every operation acts on the context current on the calling thread, which is
// meant to be the wrapped one.
#pragma once

#include <cstdint>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Platform/GLContext.h"

namespace ZoetraGL {

#pragma pack(push, 1)
// The description GetContextInfo answers (kGLContextInfoSize bytes).
struct GLContextDescription {
  uint8_t recordVersion;   // kContextDescriptionVersion
  uint8_t majorVersion;    // OpenGL version
  uint8_t minorVersion;
  uint8_t features;        // kContextFeature* bits
  int32_t maxTextureSize;
  int32_t maxSamples;
  int32_t maxTextureUnits;  // combined texture image units
  int32_t maxViewportWidth;
  char renderer[67];        // GL_RENDERER, truncated, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(GLContextDescription) == kGLContextInfoSize);

inline constexpr uint8_t kContextDescriptionVersion = 1;
enum : uint8_t {
  kContextFeatureFloatTextures = 0x01,
  kContextFeatureFramebufferObjects = 0x02,
  kContextFeatureShaders = 0x04,
  kContextFeatureMultisample = 0x08,
  kContextFeatureNonPowerOfTwo = 0x10,
};

class ContextObject : public ComObject<IGLContext> {
 public:
  ContextObject(Platform::GLContextRef handle, bool isManagersOwn);

  bool MakeCurrent() override;
  const void* GetContextInfo() override;
  void GetIntegerv(unsigned int name, int* values, int count) override;
  void GetFloatv(unsigned int name, float* values, int count) override;
  void Enable(unsigned int capability) override;
  void Disable(unsigned int capability) override;
  void BlendColor(float red, float green, float blue, float alpha) override;
  void BlendEquationSeparate(unsigned int rgbMode, unsigned int alphaMode) override;
  void BlendFuncSeparate(unsigned int srcRgb, unsigned int dstRgb, unsigned int srcAlpha,
                         unsigned int dstAlpha) override;
  void UseShader(IGLShader* shader) override;

  Platform::GLContextRef Handle() const { return m_handle; }
  bool IsManagersOwn() const { return m_isManagersOwn; }

 private:
  const Platform::GLContextRef m_handle;
  const bool m_isManagersOwn;
  bool m_described = false;
  alignas(4) GLContextDescription m_description = {};  // aligned so its int32 fields are too
};

}  // namespace ZoetraGL
