#include "Common/OpenGLHelpers/GLShaderProgram.h"

#include <cstdio>
#include <cstring>

#include "Contract/EffectInterfaces.h"
#include "Contract/ZoetraInterfaces.h"

namespace {

// One axis of a texture description: the values of the nineteen texture
// uniforms along x or y.
struct AxisValues {
  float scale, shift;                      // NORM -> sampling coordinate of the whole texture
  float scaleTEXi, shiftTEXi;              // texel index -> sampling coordinate
  float rt2texScale, rt2texShift;          // render target -> TEX
  float rt2texiScale, rt2texiShift;        // render target -> TEXi
  float tex2normScale, tex2normShift;      // TEX -> NORM
  float tex2texiScale, tex2texiShift;      // TEX -> TEXi
  float texi2normScale, texi2normShift;    // TEXi -> NORM
  float norm2texiScale;                    // NORM -> TEXi
  float texelSize;                         // one texel step in NORM
  float roiStart, roiSize;                 // region in sampling coordinates
};

// R = region size in pixels, L = region start in pixels, T = texture size,
// S = render-target size. A region of one pixel (or less) has no distance
// between its first and last texel centres: its NORM coordinate collapses to
// the single centre, like a texture of one texel.
AxisValues ComputeAxis(double R, double L, double T, double S) {
  if (R < 1) R = 1;
  if (T < 1) T = 1;
  if (S < 1) S = 1;
  const bool smallTexture = T < 2 || R <= 1;
  const bool smallTarget = S < 2;
  AxisValues v{};
  v.scale = static_cast<float>((R - 1) / T);
  v.shift = static_cast<float>((L + 0.5) / T);
  v.scaleTEXi = smallTexture ? 0.0f : static_cast<float>(1 / T);
  v.shiftTEXi = static_cast<float>((L + 0.5) / T + (smallTexture ? (R - 1) / (2 * T) : 0));
  v.rt2texScale = smallTarget ? 0.0f : static_cast<float>((R - 1) * S / ((S - 1) * R));
  v.rt2texShift = smallTarget ? 0.5f : static_cast<float>((1 - (R - 1) / (S - 1)) * 0.5 / R);
  v.rt2texiScale = smallTarget ? 0.0f : static_cast<float>((R - 1) * S / (S - 1));
  v.rt2texiShift = smallTarget ? 0.0f : static_cast<float>(-0.5 * (R - 1) / (S - 1));
  v.tex2normScale = smallTexture ? 0.0f : static_cast<float>(R / (R - 1));
  v.tex2normShift = smallTexture ? 0.5f : static_cast<float>(-0.5 / (R - 1));
  v.tex2texiScale = static_cast<float>(R);
  v.tex2texiShift = -0.5f;
  v.texi2normScale = smallTexture ? 0.0f : static_cast<float>(1 / (R - 1));
  v.texi2normShift = smallTexture ? 0.5f : 0.0f;
  v.norm2texiScale = static_cast<float>(R - 1);
  v.texelSize = R <= 1 ? 0.0f : static_cast<float>(1 / (R - 1));
  v.roiStart = static_cast<float>((L + 0.5) / T);
  v.roiSize = static_cast<float>((R - 1) / T);
  return v;
}

// The float-pair members of a texture description, in the order they are set.
struct TextureMember {
  const char* name;
  float AxisValues::*value;
};

constexpr TextureMember kTextureMembers[] = {
    {"vScale", &AxisValues::scale},
    {"vShift", &AxisValues::shift},
    {"vScaleTEXi", &AxisValues::scaleTEXi},
    {"vShiftTEXi", &AxisValues::shiftTEXi},
    {"vRT2TEX_Scale", &AxisValues::rt2texScale},
    {"vRT2TEX_Shift", &AxisValues::rt2texShift},
    {"vRT2TEXi_Scale", &AxisValues::rt2texiScale},
    {"vRT2TEXi_Shift", &AxisValues::rt2texiShift},
    {"vTEX2NORM_Scale", &AxisValues::tex2normScale},
    {"vTEX2NORM_Shift", &AxisValues::tex2normShift},
    {"vTEX2TEXi_Scale", &AxisValues::tex2texiScale},
    {"vTEX2TEXi_Shift", &AxisValues::tex2texiShift},
    {"vTEXi2NORM_Scale", &AxisValues::texi2normScale},
    {"vTEXi2NORM_Shift", &AxisValues::texi2normShift},
    {"vNORM2TEXi_Scale", &AxisValues::norm2texiScale},
    {"texelSize", &AxisValues::texelSize},
    {"roiLeftTop", &AxisValues::roiStart},
    {"roiWH", &AxisValues::roiSize},
};

}  // namespace

GLShaderProgram::GLShaderProgram(bool useInventory) : m_useInventory(useInventory) {}

GLShaderProgram::~GLShaderProgram() { Free(); }

void GLShaderProgram::Init(IVideoHostGL* host, IGLContext* ctx, IGLShader* shader) {
  Free();
  if (!shader || !shader->IsValid()) return;
  m_ctx = ctx;
  m_host = host;
  if (m_host) m_host->AddRef();
  m_shader = shader;
  if (!m_useInventory) return;
  const int count = m_shader->GetUniformNames(nullptr);
  if (count <= 0) return;
  std::vector<char> buffer(static_cast<size_t>(count) * kUniformNameSize, '\0');
  auto* names = reinterpret_cast<char(*)[kUniformNameSize]>(buffer.data());
  const int written = m_shader->GetUniformNames(names);
  for (int i = 0; i < written && i < count; ++i) {
    names[i][kUniformNameSize - 1] = '\0';
    m_uniformNames.emplace_back(names[i]);
  }
  m_uniformSet.assign(m_uniformNames.size(), false);
}

void GLShaderProgram::Free() {
  if (m_host) {
    m_host->FreeShader(m_shader);
    m_host->Release();
  }
  m_ctx = nullptr;
  m_host = nullptr;
  m_shader = nullptr;
  m_uniformNames.clear();
  m_uniformSet.clear();
}

bool GLShaderProgram::Bind(int width, int height) {
  if (!m_host || !m_shader) return false;
  m_shader->Bind();
  if (m_useInventory) {
    m_uniformSet.assign(m_uniformNames.size(), false);
    std::memset(m_slotDescribed, 0, sizeof m_slotDescribed);
  }
  m_rtWidth = width < 1 ? 1 : width;
  m_rtHeight = height < 1 ? 1 : height;
  if (m_useInventory) {
    const double w = m_rtWidth, h = m_rtHeight;
    SetFloat2("vRTSize", static_cast<float>(w), static_cast<float>(h));
    SetFloat2("vRT2NORM_Scale", w < 2 ? 0.0f : static_cast<float>(w / (w - 1)),
              h < 2 ? 0.0f : static_cast<float>(h / (h - 1)));
    SetFloat2("vRT2NORM_Shift", w < 2 ? 0.5f : static_cast<float>(-0.5 / (w - 1)),
              h < 2 ? 0.5f : static_cast<float>(-0.5 / (h - 1)));
  }
  return true;
}

bool GLShaderProgram::SetInt1(const char* name, int value) {
  if (!m_shader || !CheckUniform(name)) return false;
  return m_shader->SetInt1(name, value);
}

bool GLShaderProgram::SetFloat2(const char* name, float x, float y) {
  if (!m_shader || !CheckUniform(name)) return false;
  return m_shader->SetFloat2(name, x, y);
}

bool GLShaderProgram::SetTex2D(const char* name, const TextureParams& tex) {
  if (!m_shader || !CheckUniform(name)) return false;
  return m_shader->SetTexture(name, tex.texture);
}

bool GLShaderProgram::CheckUniform(const char* name) {
  if (!m_useInventory) return true;
  if (!name) return false;
  const int index = FindUniform(name);
  if (index < 0) return false;
  m_uniformSet[static_cast<size_t>(index)] = true;
  return true;
}

int GLShaderProgram::FindUniform(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_uniformNames.size(); ++i) {
    if (m_uniformNames[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool GLShaderProgram::WasSet(const char* name) const {
  const int index = FindUniform(name);
  return index >= 0 && m_uniformSet[static_cast<size_t>(index)];
}

void GLShaderProgram::SetTextureFloat2(const char* name, float x, float y) {
  if (FindUniform(name) < 0) return;
  SetFloat2(name, x, y);
}

bool GLShaderProgram::SetTexInf(unsigned int slot, const TextureParams& tex, TextureCoords::TextureRect rect) {
  if (slot >= kTextureSlots || !m_shader || !m_useInventory || m_slotDescribed[slot]) return false;
  m_slotDescribed[slot] = true;

  const AxisValues x = ComputeAxis((rect.right - rect.left) * static_cast<double>(tex.roiWidth),
                                   rect.left * static_cast<double>(tex.roiWidth) + tex.roiX, tex.width, m_rtWidth);
  const AxisValues y = ComputeAxis((rect.bottom - rect.top) * static_cast<double>(tex.roiHeight),
                                   rect.top * static_cast<double>(tex.roiHeight) + tex.roiY, tex.height,
                                   m_rtHeight);

  char name[::kUniformNameSize];
  std::snprintf(name, sizeof name, "Texture%u_texture", slot);
  if (FindUniform(name) >= 0) SetTex2D(name, tex);
  for (const TextureMember& member : kTextureMembers) {
    std::snprintf(name, sizeof name, "Texture%u.%s", slot, member.name);
    SetTextureFloat2(name, x.*member.value, y.*member.value);
  }
  return true;
}
