// The effect's GPU render. It draws only with what the host hands it: the
// shader, textures and render target come from the host's IVideoHostGL
// services, in the context the host made current; the one quad is drawn with
// fixed-function GL in that context, and every GL state touched is put back.
#include <GL/gl.h>

#include <cstring>
#include <string>

#include "Contract/ZoetraInterfaces.h"
#include "Effects/Transitions/GlslProgram.h"
#include "Effects/Transitions/HostFrames.h"
#include "Effects/Transitions/TransitionEffect.h"

namespace Transitions {
namespace {

// Textures made through the host for one render, freed through it at the end.
class HostTextures {
 public:
  HostTextures(IVideoHostGL* host, IGLContext* ctx) : m_host(host), m_ctx(ctx) {}
  ~HostTextures() {
    for (int i = 0; i < m_count; ++i) m_host->FreeTexture(m_textures[i]);
  }
  HostTextures(const HostTextures&) = delete;
  HostTextures& operator=(const HostTextures&) = delete;

  // A texture holding `frame`, or null when it cannot be made.
  const TextureParams* Upload(const FrameParams& frame) {
    if (m_count == kMaxExtraFrames) return nullptr;
    TextureParams& tex = m_textures[m_count];
    tex = {};
    bool ok = false;
    if (!m_host->CreateTexture(m_ctx, &tex, nullptr, frame.width, frame.height,
                               static_cast<PixelFormat>(frame.format), frame.buffer, frame.span, &ok) ||
        !tex.texture) {
      return nullptr;
    }
    tex.flipped = frame.flipped;
    tex.premultAlpha = frame.premultAlpha;
    return &m_textures[m_count++];
  }

 private:
  IVideoHostGL* m_host;
  IGLContext* m_ctx;
  TextureParams m_textures[kMaxExtraFrames];
  int m_count = 0;
};

// A shader made through the host and freed through it.
class HostShader {
 public:
  HostShader(IVideoHostGL* host, IGLContext* ctx, const TransitionDefinition& definition,
             const ProgramOptions& options)
      : m_host(host) {
    const std::string fragment = BuildFragmentShader(definition.params, definition.code.glsl, options);
    const int vertexBytes = static_cast<int>(std::strlen(kTransitionVertexShader)) + 1;
    const int fragmentBytes = static_cast<int>(fragment.size()) + 1;
    if (!host->CreateShader(ctx, m_shader, kTransitionVertexShader, fragment.c_str(), "Transitions", vertexBytes,
                            fragmentBytes, 0, 0, 0, 0, 0, 0, 0)) {
      if (m_shader) host->FreeShader(m_shader);
      m_shader = nullptr;
    }
  }
  ~HostShader() {
    if (m_shader) m_host->FreeShader(m_shader);
  }
  HostShader(const HostShader&) = delete;
  HostShader& operator=(const HostShader&) = delete;

  IGLShader* Get() const { return m_shader; }

 private:
  IVideoHostGL* m_host;
  IGLShader* m_shader = nullptr;
};

bool IsUsable(const TextureParams* tex) {
  return tex && tex->texture && tex->roiWidth > 0 && tex->roiHeight > 0 && tex->width > 0 && tex->height > 0 &&
         PixelFormatDepth(tex->format) != 0;
}

// Describes a texture to the prelude: uGeo<name>0 .. uGeo<name>2. The map
// takes a picture point p (pixels, top row first) to p * scale + offset in
// texture coordinates; a texture stored bottom row first runs y backwards.
void SetGeometry(IGLShader* shader, const char* name, const TextureParams& tex) {
  const std::string base = std::string("uGeo") + name;
  const float width = static_cast<float>(tex.width);
  const float height = static_cast<float>(tex.height);
  const float regionHeight = static_cast<float>(tex.roiHeight);
  const float top = tex.flipped ? static_cast<float>(tex.roiY) + regionHeight : static_cast<float>(tex.roiY);
  shader->SetFloat2((base + "0").c_str(), static_cast<float>(tex.roiWidth), regionHeight);
  shader->SetFloat2((base + "1").c_str(), 1.0f / width, (tex.flipped ? -1.0f : 1.0f) / height);
  shader->SetFloat2((base + "2").c_str(), static_cast<float>(tex.roiX) / width, top / height);
}

// The textures a render reads, every sampler with one: an absent second input
// or extra frame is stood in for by the first input.
struct Inputs {
  const TextureParams* a;
  const TextureParams* b;
  const TextureParams* extra[kMaxExtraFrames];

  ProgramOptions Options(const TextureParams& out) const {
    ProgramOptions options;
    options.alphaFirstA = IsAlphaFirstFormat(a->format);
    options.alphaFirstB = IsAlphaFirstFormat(b->format);
    for (int i = 0; i < kMaxExtraFrames; ++i) options.alphaFirstExtra[i] = IsAlphaFirstFormat(extra[i]->format);
    options.alphaFirstOut = IsAlphaFirstFormat(out.format);
    options.clampA = SmallerThan(*a, out);
    options.clampB = SmallerThan(*b, out);
    return options;
  }

  // Whether the region of `in` is narrower or lower than that of `out`, so
  // that points of the output fall outside it.
  static bool SmallerThan(const TextureParams& in, const TextureParams& out) {
    return in.roiWidth < out.roiWidth || in.roiHeight < out.roiHeight;
  }
};

void SetInput(IGLShader* shader, const char* sampler, const char* name, const TextureParams& tex) {
  shader->SetTexture(sampler, tex.texture);
  SetGeometry(shader, name, tex);
}

void SetConstants(IGLShader* shader, const ShadeConstants& k, const TextureParams& out) {
  shader->SetFloat2("uOut0", static_cast<float>(out.roiWidth), static_cast<float>(out.roiHeight));
  shader->SetFloat2("uOut1", static_cast<float>(out.roiX), static_cast<float>(out.roiY));
  shader->SetFloat2("uOut2", out.flipped ? 1.0f : 0.0f, 0.0f);
  shader->SetFloat2("uFrame", k.progress, k.aspect);
  for (int i = 0; i < kMaxParamValues / 2; ++i) {
    const std::string name = "uP" + std::to_string(i);
    shader->SetFloat2(name.c_str(), k.prm[2 * i], k.prm[2 * i + 1]);
  }
  shader->SetFloat2("uHas0", k.hasB ? 1.0f : 0.0f, k.hasExtra[0] ? 1.0f : 0.0f);
  shader->SetFloat2("uHas1", k.hasExtra[1] ? 1.0f : 0.0f, k.hasExtra[2] ? 1.0f : 0.0f);
}

// Nearest filtering on the input textures for the life of the object, for a
// body whose reads all land on texel centres (ReadsOnlyTexelCentres): the
// picture is the same and the rasterizer skips the bilinear weights. Each
// texture's filters are put back afterwards, and so is the binding used to
// reach it.
class NearestFiltering {
 public:
  NearestFiltering(bool wanted, const TextureParams* first, const TextureParams* second) {
    if (!wanted) return;
    for (const TextureParams* tex : {first, second}) {
      const GLuint name = tex && tex->texture ? tex->texture->GetTextureName() : 0;
      if (name == 0 || tex->texture->GetTarget() != GL_TEXTURE_2D || (m_count == 1 && m_saved[0].name == name)) {
        continue;
      }
      Saved& saved = m_saved[m_count++];
      saved.name = name;
      WithBound(name, [&saved] {
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &saved.minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &saved.magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      });
    }
  }
  ~NearestFiltering() {
    for (int i = 0; i < m_count; ++i) {
      const Saved& saved = m_saved[i];
      WithBound(saved.name, [&saved] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, saved.minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, saved.magFilter);
      });
    }
  }
  NearestFiltering(const NearestFiltering&) = delete;
  NearestFiltering& operator=(const NearestFiltering&) = delete;

 private:
  struct Saved {
    GLuint name = 0;
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
  };

  template <typename Work>
  static void WithBound(GLuint name, Work work) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    work();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  }

  Saved m_saved[2];
  int m_count = 0;
};

// One quad over the whole render target, with blending, depth and the other
// per-fragment tests off; the previous state is restored.
void DrawQuad() {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBegin(GL_TRIANGLE_STRIP);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glVertex2f(-1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glEnd();
  glPopAttrib();
}

// The layout a frame at another time is asked for in: that of the first input.
FrameParams FrameLike(const TextureParams& in) {
  FrameParams like{};
  like.width = in.roiWidth;
  like.height = in.roiHeight;
  like.depth = PixelFormatDepth(in.format);
  like.span = like.width * like.depth;
  like.format = in.format;
  like.flipped = in.flipped;
  like.premultAlpha = in.premultAlpha;
  return like;
}

}  // namespace

bool TransitionEffect::GetGPUCaps(IVideoHostGL*, IGLContext*, GPUCaps* caps, int size) {
  if (!caps || size < static_cast<int>(sizeof(GPUCaps))) return false;
  caps->flags |= kGPUCapsCanRenderGL;
  return true;
}

bool TransitionEffect::RenderOnGPU(int, IVideoHostGL* host, IGLContext* ctx, TextureParams* in1, TextureParams* in2,
                                   TextureParams* out, RenderInfo* info) {
  if (!host || !ctx || !info || !IsUsable(in1) || !IsUsable(out)) return false;
  const bool hasB = in2 && in2->texture;
  if (hasB && !IsUsable(in2)) return false;

  ShadeConstants k = MakeShadeConstants(m_info, host, *info, out->roiWidth, out->roiHeight, out->flipped);
  k.hasB = hasB;

  HostFrames frames(host);
  HostTextures textures(host, ctx);
  const TextureParams* extra[kMaxExtraFrames] = {};
  if (m_info.definition.code.requestFrames) {
    const FrameRequest request = m_info.definition.code.requestFrames(k.prm);
    const FrameParams like = FrameLike(*in1);
    for (int i = 0; i < request.count && i < kMaxExtraFrames; ++i) {
      const FrameParams* frame = frames.Fetch(*info, request.offsets[i], like);
      extra[i] = frame ? textures.Upload(*frame) : nullptr;
      k.hasExtra[i] = extra[i] != nullptr;
    }
  }

  Inputs inputs{in1, hasB ? in2 : in1, {}};
  for (int i = 0; i < kMaxExtraFrames; ++i) inputs.extra[i] = extra[i] ? extra[i] : in1;
  HostShader shader(host, ctx, m_info.definition, inputs.Options(*out));
  IGLShader* program = shader.Get();
  if (!program || !host->SetRenderTarget(ctx, out, 0, false, false)) return false;
  bool drawn = program->Bind();
  if (drawn) {
    const NearestFiltering filtering(ReadsOnlyTexelCentres(m_info.definition.code.glsl), in1, hasB ? in2 : nullptr);
    SetInput(program, "uTexA", "A", *inputs.a);
    SetInput(program, "uTexB", "B", *inputs.b);
    SetInput(program, "uTexE0", "E0", *inputs.extra[0]);
    SetInput(program, "uTexE1", "E1", *inputs.extra[1]);
    SetInput(program, "uTexE2", "E2", *inputs.extra[2]);
    SetConstants(program, k, *out);
    DrawQuad();
  }
  ctx->UseShader(nullptr);
  host->SetRenderTarget(ctx, nullptr, 0, false, false);
  if (drawn && (m_info.caps & kEffectCapPremultOutput)) out->premultAlpha = in1->premultAlpha;
  return drawn;
}

}  // namespace Transitions
