// GLShaderProgram: one shader program of the GL resource manager, as the
// drawing kit of the GL host layer uses it.
//
// The program holds the shader object and the host that created it (one
// reference while a shader is attached) and frees the shader through that host.
// With its uniform inventory switched on it knows the names of the program's
// active uniforms, refuses to set any other name, and can describe up to eight
// input textures with a fixed family of coordinate-mapping uniforms (SetTexInf).
// Lifecycle: empty -> attached (Init with a valid shader) -> bound (Bind,
// repeatable) -> empty (Free or destruction).
#pragma once

#include <string>
#include <vector>

#include "Contract/EffectRecords.h"

struct IGLContext;
struct IGLShader;
struct IVideoHostGL;

// Parts of a texture given in normalised texture coordinates.
namespace TextureCoords {

// A rectangle in normalised coordinates; top is the first row (GL row order).
struct TextureRect {
  float left;
  float top;
  float right;
  float bottom;
};

// The whole 0..1 square.
inline constexpr TextureRect kWholeRect = {0.0f, 0.0f, 1.0f, 1.0f};

}  // namespace TextureCoords

class GLShaderProgram {
 public:
  // Number of texture slots SetTexInf can describe.
  static constexpr unsigned int kTextureSlots = 8;

  explicit GLShaderProgram(bool useInventory);
  ~GLShaderProgram();
  GLShaderProgram(const GLShaderProgram&) = delete;
  GLShaderProgram& operator=(const GLShaderProgram&) = delete;

  // Attaches `shader` when it is non-null and valid (after freeing any previous
  // one); with the inventory on, learns the program's uniform names.
  void Init(IVideoHostGL* host, IGLContext* ctx, IGLShader* shader);
  // Frees the shader through the host and drops the host reference.
  void Free();

  // Makes the program current for a render target of width x height pixels
  // (each at least 1), starts a new round of uniform bookkeeping and, with the
  // inventory on, sets the render-target uniforms. False when empty.
  bool Bind(int width, int height);

  bool SetInt1(const char* name, int value);
  bool SetFloat2(const char* name, float x, float y);
  bool SetTex2D(const char* name, const TextureParams& tex);

  // True when `name` may be set: always with the inventory off; with it on,
  // only for a uniform the program has (which is then marked as set).
  bool CheckUniform(const char* name);
  // Index of `name` in the inventory, -1 when absent.
  int FindUniform(const char* name) const;
  // Whether `name` was set since the last Bind (inventory on only).
  bool WasSet(const char* name) const;

  // Sets the nineteen uniforms that describe `tex` (the part `rect` of its
  // region of interest) as texture slot `slot`. Each slot is described at most
  // once per Bind; false for a slot above 7, an empty program, the inventory off
  // or a slot already described.
  bool SetTexInf(unsigned int slot, const TextureParams& tex, TextureCoords::TextureRect rect);

  IGLShader* Shader() const { return m_shader; }
  IGLContext* Context() const { return m_ctx; }
  bool UsesInventory() const { return m_useInventory; }
  bool TextureUniformsSuppressed() const { return m_suppressTextureUniforms; }
  void SuppressTextureUniforms(bool suppress) { m_suppressTextureUniforms = suppress; }
  int RenderTargetWidth() const { return m_rtWidth; }
  int RenderTargetHeight() const { return m_rtHeight; }
  const std::vector<std::string>& UniformNames() const { return m_uniformNames; }

 private:
  // Sets a texture-description uniform when the program has it; a missing one is skipped.
  void SetTextureFloat2(const char* name, float x, float y);

  IGLContext* m_ctx = nullptr;
  IVideoHostGL* m_host = nullptr;
  IGLShader* m_shader = nullptr;
  bool m_useInventory;
  bool m_suppressTextureUniforms = false;
  int m_rtWidth = 1;
  int m_rtHeight = 1;
  std::vector<std::string> m_uniformNames;
  std::vector<bool> m_uniformSet;
  bool m_slotDescribed[kTextureSlots] = {};
};
