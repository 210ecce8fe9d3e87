// GPUHelper: the small drawing kit behind the GPU operations of the GL host
// layer. One helper lives on the stack for one operation: it creates a shader
// program through the host, sets the fixed-function state, the projection and
// the render target, feeds the program its texture uniforms and draws one
// textured quad. It saves the blend state of the context when given one and
// puts it back when it is set down (or destroyed).
#pragma once

#include <cstdint>

#include "Contract/EffectRecords.h"
#include "Common/OpenGLHelpers/GLShaderProgram.h"

struct IGLContext;
struct IVideoHostGL;

// Marks classes that change the state of the current GL context; they are
// never copied, so a saved state is restored exactly once.
class GLGuard {
 protected:
  GLGuard() = default;
  ~GLGuard() = default;
  GLGuard(const GLGuard&) = delete;
  GLGuard& operator=(const GLGuard&) = delete;
};

// A copy of the resource manager's description of the context in use.
class GPUContextDescription {
 public:
  static constexpr int kSize = 87;

 protected:
  void CopyContextDescription(IGLContext* ctx);
  unsigned char m_contextInfo[kSize] = {};
};

class GPUHelper : private GLGuard, private GPUContextDescription {
 public:
  // One shader stage as the resource manager receives it: the stored text (plain
  // GLSL with its terminator, or a scrambled form), its stored byte count, the
  // text length (0 for plain text) and the 64-bit transform parameter (0 for
  // plain text).
  struct ShaderStruct {
    const char* text;
    int32_t bytes;
    int32_t length;
    int64_t param;
  };

  // Saves the blend state of a context and puts it back.
  class GLBlender {
   public:
    bool Initialize(IGLContext* ctx);
    bool Terminate();
    bool IsActive() const { return m_ctx != nullptr; }

   private:
    IGLContext* m_ctx = nullptr;
    float m_color[4] = {};
    int32_t m_equationRgb = 0;
    int32_t m_equationAlpha = 0;
    int32_t m_srcRgb = 0;
    int32_t m_srcAlpha = 0;
    int32_t m_dstRgb = 0;
    int32_t m_dstAlpha = 0;
  };

  // Two corners of a quad in projection coordinates; "bottom" is the edge that
  // shows the texture's first row (texture coordinate t = 0).
  struct PolygonRect {
    float left, bottom, right, top;
  };

  GPUHelper() = default;
  ~GPUHelper();

  // Stores host and context. With a context saves its blend state; without one
  // restores the state saved before.
  bool SetParams(IVideoHostGL* host, IGLContext* ctx);

  bool CreateShader(ShaderStruct vertex, ShaderStruct fragment, GLShaderProgram& program);
  bool FreeShader(GLShaderProgram& program);

  void SetGLStates();
  void ConfigProjectionMatrix(float width, float height);
  void ConfigModelViewMatrix();

  // Makes `tex` (null: the default target) the render target; with `multisample`
  // asks for as many samples as the host grants, down to none.
  bool SetRenderTarget(const TextureParams* tex, bool multisample, bool b1, bool b2);

  PolygonRect GetPolygonRect(bool flip, const TextureCoords::TextureRect* rect) const;
  bool PrepareShader(const TextureParams* t0, const TextureParams* t1, const TextureParams* t2);
  // Draws `tex` as one quad covering `rect` of the target (whole target when
  // null), upside down with `flip`, with the texture coordinates of the four
  // corners (left-bottom, left-top, right-bottom, right-top) when given.
  bool BuildQuad(const TextureParams& tex, bool flip, TextureCoords::TextureRect* rect,
                 float (*texCoords)[4][2] = nullptr);

  bool AlphaPremul(const TextureParams& src, TextureParams& dst, GLShaderProgram& program);
  bool AlphaUnpremul(const TextureParams& src, TextureParams& dst, GLShaderProgram& program);
  // Copies `src` into `dst`, converting channel order and row order between them.
  bool CopyWithConvert(const TextureParams* src, TextureParams* dst);

  // The program that PrepareShader describes textures to (null: none).
  void SetCurrentProgram(GLShaderProgram* program) { m_program = program; }
  GLShaderProgram* CurrentProgram() const { return m_program; }
  int RenderTargetWidth() const { return m_rtWidth; }
  int RenderTargetHeight() const { return m_rtHeight; }
  IGLContext* Context() const { return m_ctx; }
  IVideoHostGL* Host() const { return m_host; }

 private:
  // Draws `src` into `dst` through `program` with the standard set-up;
  // `swapChannels` < 0 leaves "SwapChannelsSrc" alone.
  bool DrawThrough(const TextureParams& src, TextureParams& dst, GLShaderProgram& program, int swapChannels);

  GLBlender m_blender;
  IGLContext* m_ctx = nullptr;
  IVideoHostGL* m_host = nullptr;
  double m_halfWidth = 0.5;
  double m_halfHeight = 0.5;
  double m_quadDepth = 0.0;
  int32_t m_rtWidth = 0;
  int32_t m_rtHeight = 0;
  bool m_multisampleTarget = false;
  GLShaderProgram* m_program = nullptr;
};

// The two plain texts of CopyWithConvert.
extern const char s_czSimpleVertexShaderData[216];
extern const char s_czFragmentCopyWithConvert[266];
