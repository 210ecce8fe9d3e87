#include "Common/OpenGLHelpers/GPUHelper.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "Contract/EffectInterfaces.h"
#include "Contract/ZoetraInterfaces.h"

// Vertex stage of CopyWithConvert: the sampling coordinate is the quad's
// texture coordinate mapped onto the source's region of interest.
const char s_czSimpleVertexShaderData[] =
    "uniform vec2 texCoordScale0;\n"
    "uniform vec2 texCoordShift0;\n"
    "varying vec2 texCoord;\n"
    "void main(){\n"
    "gl_Position = gl_ModelViewProjectionMatrix*gl_Vertex;\n"
    "texCoord = texCoordShift0 + gl_MultiTexCoord0.xy*texCoordScale0;\n"
    "}\n";

// Fragment stage of CopyWithConvert: a texel written with or without the swap
// between A-first and B-first channel order.
const char s_czFragmentCopyWithConvert[] =
    "#define SWAP_CHANNELS_WTO(swapFlag, src, dst) if (swapFlag==1) dst = src.grab; else dst = src \n"
    "uniform sampler2D Tex;\n"
    "uniform int SwapChannelsDst;\n"
    "varying vec2 texCoord;\n"
    "void main()\n"
    "{\n"
    "SWAP_CHANNELS_WTO(SwapChannelsDst, texture2D(Tex, texCoord.xy), gl_FragColor);\n"
    "}\n";

// (The declarations in the header fix the sizes: 216 and 266 bytes with the terminator.)

namespace {

GPUHelper::ShaderStruct PlainText(const char* text, size_t bytesWithTerminator) {
  return {text, static_cast<int32_t>(bytesWithTerminator), 0, 0};
}

// Switches a texture to nearest sampling for one draw and back. A draw that
// maps texels one to one onto pixels samples at texel centres, where linear
// filtering should return the texel itself; rounding of the interpolated
// coordinate would otherwise blend in a sliver of the neighbour, which shows
// up after a division by a tiny alpha or in float pictures.
class NearestSamplingScope {
 public:
  explicit NearestSamplingScope(const TextureParams& tex) {
    if (!tex.texture || tex.texture->GetTarget() != GL_TEXTURE_2D) return;
    m_name = tex.texture->GetTextureName();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_bound);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &m_min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &m_mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_bound));
  }
  ~NearestSamplingScope() {
    if (!m_name) return;
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_mag);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_bound));
  }
  NearestSamplingScope(const NearestSamplingScope&) = delete;
  NearestSamplingScope& operator=(const NearestSamplingScope&) = delete;

 private:
  GLuint m_name = 0;
  GLint m_bound = 0;
  GLint m_min = GL_LINEAR;
  GLint m_mag = GL_LINEAR;
};

// Whether `texels` texels cover `pixels` pixels one to one.
bool OneToOne(double texels, double pixels) { return std::fabs(texels - pixels) < 1e-3; }

}  // namespace

void GPUContextDescription::CopyContextDescription(IGLContext* ctx) {
  std::memset(m_contextInfo, 0, sizeof m_contextInfo);
  if (!ctx) return;
  if (const void* info = ctx->GetContextInfo()) std::memcpy(m_contextInfo, info, sizeof m_contextInfo);
}

// ---------------------------------------------------------------------------
// GLBlender

bool GPUHelper::GLBlender::Initialize(IGLContext* ctx) {
  m_ctx = ctx;
  if (!ctx) return true;
  ctx->GetFloatv(GL_BLEND_COLOR, m_color, 4);
  ctx->GetIntegerv(GL_BLEND_EQUATION_RGB, &m_equationRgb, 1);
  ctx->GetIntegerv(GL_BLEND_EQUATION_ALPHA, &m_equationAlpha, 1);
  ctx->GetIntegerv(GL_BLEND_SRC_RGB, &m_srcRgb, 1);
  ctx->GetIntegerv(GL_BLEND_SRC_ALPHA, &m_srcAlpha, 1);
  ctx->GetIntegerv(GL_BLEND_DST_RGB, &m_dstRgb, 1);
  ctx->GetIntegerv(GL_BLEND_DST_ALPHA, &m_dstAlpha, 1);
  return true;
}

bool GPUHelper::GLBlender::Terminate() {
  if (!m_ctx) return true;
  m_ctx->BlendColor(m_color[0], m_color[1], m_color[2], m_color[3]);
  m_ctx->BlendEquationSeparate(static_cast<unsigned int>(m_equationRgb), static_cast<unsigned int>(m_equationAlpha));
  m_ctx->BlendFuncSeparate(static_cast<unsigned int>(m_srcRgb), static_cast<unsigned int>(m_dstRgb),
                           static_cast<unsigned int>(m_srcAlpha), static_cast<unsigned int>(m_dstAlpha));
  m_ctx->Disable(GL_BLEND);
  m_ctx = nullptr;
  return true;
}

// ---------------------------------------------------------------------------
// GPUHelper

GPUHelper::~GPUHelper() { m_blender.Terminate(); }

bool GPUHelper::SetParams(IVideoHostGL* host, IGLContext* ctx) {
  m_host = host;
  m_ctx = ctx;
  if (ctx) {
    CopyContextDescription(ctx);
    m_blender.Initialize(ctx);
    m_rtWidth = 0;
    m_rtHeight = 0;
    m_program = nullptr;
  } else {
    m_blender.Terminate();
  }
  return true;
}

bool GPUHelper::CreateShader(ShaderStruct vertex, ShaderStruct fragment, GLShaderProgram& program) {
  if (!m_host) return false;
  IGLShader* shader = nullptr;
  const bool ok = m_host->CreateShader(m_ctx, shader, vertex.text, fragment.text, nullptr, vertex.bytes,
                                       fragment.bytes, 0, vertex.length, fragment.length, 0, vertex.param,
                                       fragment.param, 0);
  program.Init(m_host, m_ctx, shader);
  if (shader && !program.Shader()) m_host->FreeShader(shader);  // an invalid program is not kept
  return ok;
}

bool GPUHelper::FreeShader(GLShaderProgram& program) {
  if (m_program == &program) m_program = nullptr;
  program.Free();
  return true;
}

void GPUHelper::SetGLStates() {
  glClearDepth(0.0);
  glDepthFunc(GL_ALWAYS);
  if (m_ctx) {
    m_ctx->Enable(GL_DEPTH_TEST);
    m_ctx->Disable(GL_ALPHA_TEST);
    if (m_blender.IsActive()) m_ctx->Disable(GL_BLEND);
    m_ctx->Disable(GL_LIGHTING);
  }
  glColor3f(1.0f, 1.0f, 1.0f);
}

void GPUHelper::ConfigProjectionMatrix(float width, float height) {
  m_halfWidth = width / 2.0;
  m_halfHeight = height / 2.0;
  m_quadDepth = 0.0;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-m_halfWidth, m_halfWidth, -m_halfHeight, m_halfHeight, 2.0, 12.0);
}

void GPUHelper::ConfigModelViewMatrix() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

bool GPUHelper::SetRenderTarget(const TextureParams* tex, bool multisample, bool b1, bool b2) {
  if (!m_host) return false;
  bool ok = false;
  if (!multisample) {
    ok = m_host->SetRenderTarget(m_ctx, tex, 0, b1, b2);
  } else {
    int samples = 0;
    if (m_ctx) m_ctx->GetIntegerv(GL_MAX_SAMPLES, &samples, 1);
    if (samples < 0) samples = 0;
    while (samples >= 8) samples /= 2;
    for (;;) {
      ok = m_host->SetRenderTarget(m_ctx, tex, static_cast<unsigned long>(samples), b1, b2);
      if (ok || samples == 0) break;
      samples /= 2;
    }
  }
  if (ok) {
    m_rtWidth = tex ? tex->roiWidth : 0;
    m_rtHeight = tex ? tex->roiHeight : 0;
    if (tex) m_multisampleTarget = multisample;
  }
  return ok;
}

GPUHelper::PolygonRect GPUHelper::GetPolygonRect(bool flip, const TextureCoords::TextureRect* rect) const {
  const TextureCoords::TextureRect r = rect ? *rect : TextureCoords::kWholeRect;
  auto mapX = [this](double v) { return static_cast<float>(2.0 * v * m_halfWidth - m_halfWidth); };
  auto mapY = [this](double v) { return static_cast<float>(2.0 * v * m_halfHeight - m_halfHeight); };
  PolygonRect p{mapX(r.left), mapY(r.top), mapX(r.right), mapY(r.bottom)};
  if (flip) std::swap(p.bottom, p.top);
  return p;
}

bool GPUHelper::PrepareShader(const TextureParams* t0, const TextureParams* t1, const TextureParams* t2) {
  if (!m_program || !m_program->UsesInventory() || m_program->TextureUniformsSuppressed()) return true;
  const TextureParams* textures[] = {t0, t1, t2};
  for (unsigned int slot = 0; slot < 3; ++slot) {
    if (textures[slot]) m_program->SetTexInf(slot, *textures[slot], TextureCoords::kWholeRect);
  }
  return true;
}

bool GPUHelper::BuildQuad(const TextureParams& tex, bool flip, TextureCoords::TextureRect* rect,
                          float (*texCoords)[4][2]) {
  PrepareShader(&tex, nullptr, nullptr);
  const PolygonRect p = GetPolygonRect(flip, rect);
  const float z = static_cast<float>(m_quadDepth - 0.00001);
  static const float kWholeTexture[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const float(*tc)[2] = texCoords ? *texCoords : kWholeTexture;
  const float corners[4][2] = {{p.left, p.bottom}, {p.left, p.top}, {p.right, p.bottom}, {p.right, p.top}};
  const TextureCoords::TextureRect area = rect ? *rect : TextureCoords::kWholeRect;
  const bool oneToOne =
      OneToOne(std::fabs(tc[2][0] - tc[0][0]) * tex.roiWidth, (area.right - area.left) * m_rtWidth) &&
      OneToOne(std::fabs(tc[1][1] - tc[0][1]) * tex.roiHeight, (area.bottom - area.top) * m_rtHeight);
  std::optional<NearestSamplingScope> nearest;
  if (oneToOne) nearest.emplace(tex);
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(tc[i][0], tc[i][1]);
    glVertex3f(corners[i][0], corners[i][1], z);
  }
  glEnd();
  return true;
}

bool GPUHelper::DrawThrough(const TextureParams& src, TextureParams& dst, GLShaderProgram& program,
                            int swapChannels) {
  if (!SetRenderTarget(&dst, false, false, false)) return false;
  if (!program.Bind(m_rtWidth, m_rtHeight)) return false;
  m_program = &program;
  if (swapChannels >= 0) program.SetInt1("SwapChannelsSrc", swapChannels);
  return BuildQuad(src, false, nullptr);
}

bool GPUHelper::AlphaPremul(const TextureParams& src, TextureParams& dst, GLShaderProgram& program) {
  const bool ok = src.premultAlpha ? CopyWithConvert(&src, &dst)
                                   : DrawThrough(src, dst, program, IsAlphaFirstFormat(src.format) ? 1 : 0);
  dst.premultAlpha = true;
  return ok;
}

bool GPUHelper::AlphaUnpremul(const TextureParams& src, TextureParams& dst, GLShaderProgram& program) {
  // The unpremultiply shader must know where alpha lies as much as the
  // premultiply one does, so it is told the source's channel order too.
  const bool ok = src.premultAlpha ? DrawThrough(src, dst, program, IsAlphaFirstFormat(src.format) ? 1 : 0)
                                   : CopyWithConvert(&src, &dst);
  dst.premultAlpha = false;
  return ok;
}

bool GPUHelper::CopyWithConvert(const TextureParams* src, TextureParams* dst) {
  if (!src || !dst) return false;
  GLShaderProgram program(false);
  if (!CreateShader(PlainText(s_czSimpleVertexShaderData, sizeof s_czSimpleVertexShaderData),
                    PlainText(s_czFragmentCopyWithConvert, sizeof s_czFragmentCopyWithConvert), program)) {
    return false;
  }
  SetGLStates();
  ConfigProjectionMatrix(static_cast<float>(2 * m_halfWidth), static_cast<float>(2 * m_halfHeight));
  ConfigModelViewMatrix();
  if (SetRenderTarget(dst, false, false, false) && program.Bind(m_rtWidth, m_rtHeight)) {
    m_program = &program;
    program.SetTex2D("Tex", *src);
    // Swapping is its own inverse: the order changes exactly when the two
    // formats put alpha in different places.
    const bool swap = IsAlphaFirstFormat(src->format) != IsAlphaFirstFormat(dst->format);
    program.SetInt1("SwapChannelsDst", swap ? 1 : 0);
    const float width = src->width > 0 ? static_cast<float>(src->width) : 1.0f;
    const float height = src->height > 0 ? static_cast<float>(src->height) : 1.0f;
    program.SetFloat2("texCoordScale0", static_cast<float>(src->roiWidth) / width,
                      static_cast<float>(src->roiHeight) / height);
    program.SetFloat2("texCoordShift0", static_cast<float>(src->roiX) / width,
                      static_cast<float>(src->roiY) / height);
    BuildQuad(*src, src->flipped != dst->flipped, nullptr);
  }
  if (m_ctx) m_ctx->UseShader(nullptr);
  m_program = nullptr;
  SetRenderTarget(nullptr, false, false, false);
  FreeShader(program);
  return true;
}
