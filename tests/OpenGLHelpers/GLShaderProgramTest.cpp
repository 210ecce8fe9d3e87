// The shader helper on the real OpenGL of the machine: uniform inventory, the
// texture-description uniforms, binding, quads and CopyWithConvert.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Common/OpenGLHelpers/GLShaderProgram.h"
#include "Common/OpenGLHelpers/GPUHelper.h"
#include "tests/OpenGLHelpers/GLTestHost.h"

namespace {

using GLTest::GLHostTest;
using GLTest::Picture8;

// A fragment stage that keeps every texture and render-target uniform active.
constexpr char kAllUniformsVertex[] =
    "#version 120\n"
    "varying vec2 texCoord;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; texCoord = gl_MultiTexCoord0.xy; }\n";
constexpr char kAllUniformsFragment[] =
    "#version 120\n"
    "struct TextureInfo {\n"
    "  vec2 vScale; vec2 vShift; vec2 vScaleTEXi; vec2 vShiftTEXi;\n"
    "  vec2 vRT2TEX_Scale; vec2 vRT2TEX_Shift; vec2 vRT2TEXi_Scale; vec2 vRT2TEXi_Shift;\n"
    "  vec2 vTEX2NORM_Scale; vec2 vTEX2NORM_Shift; vec2 vTEX2TEXi_Scale; vec2 vTEX2TEXi_Shift;\n"
    "  vec2 vTEXi2NORM_Scale; vec2 vTEXi2NORM_Shift; vec2 vNORM2TEXi_Scale; vec2 texelSize;\n"
    "  vec2 roiLeftTop; vec2 roiWH;\n"
    "};\n"
    "uniform sampler2D Texture0_texture;\n"
    "uniform TextureInfo Texture0;\n"
    "uniform vec2 vRTSize; uniform vec2 vRT2NORM_Scale; uniform vec2 vRT2NORM_Shift;\n"
    "uniform int SwapChannelsSrc;\n"
    "varying vec2 texCoord;\n"
    "void main() {\n"
    "  TextureInfo t = Texture0;\n"
    "  vec2 s = t.vScale + t.vShift + t.vScaleTEXi + t.vShiftTEXi + t.vRT2TEX_Scale + t.vRT2TEX_Shift\n"
    "         + t.vRT2TEXi_Scale + t.vRT2TEXi_Shift + t.vTEX2NORM_Scale + t.vTEX2NORM_Shift\n"
    "         + t.vTEX2TEXi_Scale + t.vTEX2TEXi_Shift + t.vTEXi2NORM_Scale + t.vTEXi2NORM_Shift\n"
    "         + t.vNORM2TEXi_Scale + t.texelSize + t.roiLeftTop + t.roiWH;\n"
    "  vec2 rt = vRTSize + vRT2NORM_Scale + vRT2NORM_Shift;\n"
    "  gl_FragColor = texture2D(Texture0_texture, texCoord + s) + vec4(rt, float(SwapChannelsSrc), 0.0);\n"
    "}\n";

GPUHelper::ShaderStruct Plain(const char* text) {
  return {text, static_cast<int32_t>(std::strlen(text) + 1), 0, 0};
}

class ShaderProgramTest : public GLHostTest {
 protected:
  void SetUp() override {
    GLHostTest::SetUp();
    if (HasFatalFailure()) return;
    m_helper.SetParams(m_host, m_ctx);
  }
  void TearDown() override {
    m_helper.FreeShader(m_program);
    m_helper.SetParams(m_host, nullptr);
    GLHostTest::TearDown();
  }

  void BuildAllUniforms(GLShaderProgram& target) {
    ASSERT_TRUE(m_helper.CreateShader(Plain(kAllUniformsVertex), Plain(kAllUniformsFragment), target));
    ASSERT_NE(target.Shader(), nullptr);
  }

  // The value of a vec2 uniform of the bound program.
  std::pair<float, float> Uniform2(const char* name) {
    const GLuint programName = m_program.Shader()->GetProgramName();
    const GLint location = glGetUniformLocation(programName, name);
    EXPECT_GE(location, 0) << name;
    float v[2] = {NAN, NAN};
    glGetUniformfv(programName, location, v);
    return {v[0], v[1]};
  }

  GPUHelper m_helper;
  GLShaderProgram m_program{true};
};

TEST_F(ShaderProgramTest, InventoryListsEveryActiveUniform) {
  BuildAllUniforms(m_program);
  EXPECT_EQ(m_program.UniformNames().size(), 23u)  // 18 members, the sampler, 3 target uniforms, the swap flag
      << ::testing::PrintToString(m_program.UniformNames());
  EXPECT_GE(m_program.FindUniform("Texture0.vScale"), 0);
  EXPECT_GE(m_program.FindUniform("Texture0_texture"), 0);
  EXPECT_EQ(m_program.FindUniform("Texture1.vScale"), -1);
  EXPECT_EQ(m_program.FindUniform(nullptr), -1);
}

TEST_F(ShaderProgramTest, UniformsOfA1920PixelRegion) {
  BuildAllUniforms(m_program);
  TextureParams& tex = MakeTexture(1920, 2, kPixelFormatBGRA8);
  ASSERT_TRUE(m_program.Bind(1920, 2));
  ASSERT_TRUE(m_program.SetTexInf(0, tex, TextureCoords::kWholeRect));
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vScale").first, 1919.0f / 1920.0f);
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vShift").first, 0.5f / 1920.0f);
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vTEX2TEXi_Scale").first, 1920.0f);
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vTEX2TEXi_Shift").first, -0.5f);
  EXPECT_FLOAT_EQ(Uniform2("Texture0.texelSize").first, 1.0f / 1919.0f);
  // Same-size region and target: render-target coordinates are TEX coordinates.
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vRT2TEX_Scale").first, 1.0f);
  EXPECT_NEAR(Uniform2("Texture0.vRT2TEX_Shift").first, 0.0f, 1e-9);
  EXPECT_TRUE(m_program.WasSet("Texture0.roiWH"));
  EXPECT_TRUE(m_program.WasSet("Texture0_texture"));
}

TEST_F(ShaderProgramTest, RegionOffsetAndPartRectMoveTheShift) {
  BuildAllUniforms(m_program);
  TextureParams& tex = MakeTexture(100, 40, kPixelFormatBGRA8);
  tex.roiX = 10;
  tex.roiWidth = 50;
  tex.roiY = 4;
  tex.roiHeight = 20;
  ASSERT_TRUE(m_program.Bind(20, 10));
  ASSERT_TRUE(m_program.SetTexInf(0, tex, {0.2f, 0.5f, 0.6f, 1.0f}));
  // x: R = 0.4 * 50 = 20, L = 0.2 * 50 + 10 = 20; y: R = 10, L = 0.5 * 20 + 4 = 14.
  const auto shift = Uniform2("Texture0.vShift");
  EXPECT_FLOAT_EQ(shift.first, 20.5f / 100.0f);
  EXPECT_FLOAT_EQ(shift.second, 14.5f / 40.0f);
  const auto scale = Uniform2("Texture0.vScale");
  EXPECT_FLOAT_EQ(scale.first, 19.0f / 100.0f);
  EXPECT_FLOAT_EQ(scale.second, 9.0f / 40.0f);
}

TEST_F(ShaderProgramTest, OnePixelRegionGivesFiniteValues) {
  BuildAllUniforms(m_program);
  TextureParams& tex = MakeTexture(8, 8, kPixelFormatBGRA8);
  tex.roiWidth = 1;
  tex.roiHeight = 1;
  ASSERT_TRUE(m_program.Bind(1, 1));
  ASSERT_TRUE(m_program.SetTexInf(0, tex, TextureCoords::kWholeRect));
  for (const char* name : {"Texture0.vTEX2NORM_Scale", "Texture0.vTEX2NORM_Shift", "Texture0.vTEXi2NORM_Scale",
                           "Texture0.texelSize", "Texture0.vRT2TEX_Scale", "Texture0.vShiftTEXi"}) {
    const auto v = Uniform2(name);
    EXPECT_TRUE(std::isfinite(v.first) && std::isfinite(v.second)) << name;
  }
  // The single texel is sampled at its centre.
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vTEX2NORM_Shift").first, 0.5f);
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vShift").first, 0.5f / 8.0f);
}

TEST_F(ShaderProgramTest, BindZeroStoresOneByOneTarget) {
  BuildAllUniforms(m_program);
  ASSERT_TRUE(m_program.Bind(0, 0));
  EXPECT_EQ(m_program.RenderTargetWidth(), 1);
  EXPECT_EQ(m_program.RenderTargetHeight(), 1);
  EXPECT_EQ(Uniform2("vRTSize"), std::make_pair(1.0f, 1.0f));
  EXPECT_EQ(Uniform2("vRT2NORM_Scale"), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(Uniform2("vRT2NORM_Shift"), std::make_pair(0.5f, 0.5f));
}

TEST_F(ShaderProgramTest, BindSetsRenderTargetMapping) {
  BuildAllUniforms(m_program);
  ASSERT_TRUE(m_program.Bind(5, 3));
  EXPECT_EQ(Uniform2("vRTSize"), std::make_pair(5.0f, 3.0f));
  EXPECT_EQ(Uniform2("vRT2NORM_Scale"), std::make_pair(5.0f / 4.0f, 3.0f / 2.0f));
  EXPECT_EQ(Uniform2("vRT2NORM_Shift"), std::make_pair(-0.5f / 4.0f, -0.5f / 2.0f));
}

TEST_F(ShaderProgramTest, SecondSetTexInfOnASlotIsRefusedUntilNextBind) {
  BuildAllUniforms(m_program);
  TextureParams& first = MakeTexture(16, 16, kPixelFormatBGRA8);
  TextureParams& second = MakeTexture(64, 64, kPixelFormatBGRA8);
  ASSERT_TRUE(m_program.Bind(16, 16));
  ASSERT_TRUE(m_program.SetTexInf(0, first, TextureCoords::kWholeRect));
  const auto before = Uniform2("Texture0.vScale");
  EXPECT_FALSE(m_program.SetTexInf(0, second, TextureCoords::kWholeRect));
  EXPECT_EQ(Uniform2("Texture0.vScale"), before);
  EXPECT_TRUE(m_program.SetTexInf(1, second, TextureCoords::kWholeRect));  // another slot is free
  ASSERT_TRUE(m_program.Bind(16, 16));
  EXPECT_TRUE(m_program.SetTexInf(0, second, TextureCoords::kWholeRect));
  EXPECT_FLOAT_EQ(Uniform2("Texture0.vScale").first, 63.0f / 64.0f);
}

TEST_F(ShaderProgramTest, SetTexInfRefusals) {
  BuildAllUniforms(m_program);
  TextureParams& tex = MakeTexture(4, 4, kPixelFormatBGRA8);
  ASSERT_TRUE(m_program.Bind(4, 4));
  EXPECT_FALSE(m_program.SetTexInf(8, tex, TextureCoords::kWholeRect));
  EXPECT_TRUE(m_program.SetTexInf(7, tex, TextureCoords::kWholeRect));  // a slot the program lacks: skipped, not refused

  GLShaderProgram withoutInventory(false);
  BuildAllUniforms(withoutInventory);
  ASSERT_TRUE(withoutInventory.Bind(4, 4));
  EXPECT_FALSE(withoutInventory.SetTexInf(0, tex, TextureCoords::kWholeRect));
  m_helper.FreeShader(withoutInventory);

  GLShaderProgram empty(true);
  EXPECT_FALSE(empty.Bind(4, 4));
  EXPECT_FALSE(empty.SetTexInf(0, tex, TextureCoords::kWholeRect));
  EXPECT_FALSE(empty.SetFloat2("vRTSize", 1, 1));
}

TEST_F(ShaderProgramTest, InventoryDecidesWhetherUnknownNamesReachTheShader) {
  BuildAllUniforms(m_program);
  ASSERT_TRUE(m_program.Bind(4, 4));
  EXPECT_FALSE(m_program.SetFloat2("noSuchUniform", 1, 2));
  EXPECT_FALSE(m_program.SetInt1(nullptr, 1));
  EXPECT_TRUE(m_program.SetInt1("SwapChannelsSrc", 1));
  EXPECT_TRUE(m_program.WasSet("SwapChannelsSrc"));

  GLShaderProgram withoutInventory(false);
  BuildAllUniforms(withoutInventory);
  ASSERT_TRUE(withoutInventory.Bind(4, 4));
  EXPECT_TRUE(withoutInventory.CheckUniform("noSuchUniform"));  // nothing to check against
  EXPECT_TRUE(withoutInventory.SetFloat2("vRTSize", 7, 8));     // reaches the shader
  const GLuint name = withoutInventory.Shader()->GetProgramName();
  float v[2] = {};
  glGetUniformfv(name, glGetUniformLocation(name, "vRTSize"), v);
  EXPECT_EQ(v[0], 7.0f);
  EXPECT_EQ(v[1], 8.0f);
  m_helper.FreeShader(withoutInventory);
}

TEST_F(ShaderProgramTest, InvalidShaderLeavesTheProgramEmpty) {
  EXPECT_FALSE(m_helper.CreateShader(Plain(kAllUniformsVertex), Plain("void main() { syntax error }"), m_program));
  EXPECT_EQ(m_program.Shader(), nullptr);
  EXPECT_FALSE(m_program.Bind(1, 1));
  EXPECT_EQ(m_host->ShaderErrorCount(), 1u);
}

TEST_F(ShaderProgramTest, PolygonRectMapsUnitSquareOntoHalfExtents) {
  m_helper.ConfigProjectionMatrix(10, 10);
  const GPUHelper::PolygonRect whole = m_helper.GetPolygonRect(false, nullptr);
  EXPECT_EQ(whole.left, -5.0f);
  EXPECT_EQ(whole.right, 5.0f);
  EXPECT_EQ(whole.bottom, -5.0f);
  EXPECT_EQ(whole.top, 5.0f);
  const TextureCoords::TextureRect part = {0.25f, 0.5f, 0.75f, 1.0f};
  const GPUHelper::PolygonRect flipped = m_helper.GetPolygonRect(true, &part);
  EXPECT_EQ(flipped.left, -2.5f);
  EXPECT_EQ(flipped.right, 2.5f);
  EXPECT_EQ(flipped.bottom, 5.0f);
  EXPECT_EQ(flipped.top, 0.0f);
}

TEST_F(ShaderProgramTest, BlendStateIsRestored) {
  glBlendColor(0.25f, 0.5f, 0.75f, 1.0f);
  glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  {
    GPUHelper other;
    other.SetParams(m_host, m_ctx);
    glBlendColor(0, 0, 0, 0);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ZERO, GL_ONE);
    glEnable(GL_BLEND);
    other.SetParams(m_host, nullptr);
  }
  float colour[4];
  glGetFloatv(GL_BLEND_COLOR, colour);
  EXPECT_EQ(colour[2], 0.75f);
  GLint value = 0;
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
  EXPECT_EQ(value, GL_FUNC_SUBTRACT);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &value);
  EXPECT_EQ(value, GL_MAX);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
  EXPECT_EQ(value, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST_RGB, &value);
  EXPECT_EQ(value, GL_ZERO);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ShaderProgramTest, MultisampleTargetFallsBackToWhatTheHostGrants) {
  TextureParams& tex = MakeTexture(8, 8, kPixelFormatBGRA8);
  EXPECT_TRUE(m_helper.SetRenderTarget(&tex, true, false, false));
  EXPECT_EQ(m_helper.RenderTargetWidth(), 8);
  EXPECT_TRUE(m_helper.SetRenderTarget(nullptr, false, false, false));
  EXPECT_EQ(m_helper.RenderTargetWidth(), 0);
}

// CopyWithConvert writes bytes in the destination's channel order.
struct ConvertCase {
  uint32_t srcFormat;
  uint32_t dstFormat;
  int expected[4];  // byte i of a destination pixel is source byte expected[i]
};

class CopyWithConvertTest : public ShaderProgramTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(CopyWithConvertTest, ReordersChannelsBetweenFormats) {
  const ConvertCase& c = GetParam();
  Picture8 source = GLTest::Pattern8(7, 5, false);
  TextureParams& src = Upload(source, c.srcFormat);
  TextureParams& dst = MakeTexture(7, 5, c.dstFormat);
  m_helper.ConfigProjectionMatrix(10, 10);
  ASSERT_TRUE(m_helper.CopyWithConvert(&src, &dst));
  Picture8 result = Read8(dst);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(result.Pixel(x, y)[i], source.Pixel(x, y)[c.expected[i]]) << x << "," << y << " byte " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CopyWithConvertTest,
                         ::testing::Values(ConvertCase{kPixelFormatBGRA8, kPixelFormatBGRA8, {0, 1, 2, 3}},
                                           ConvertCase{kPixelFormatBGRA8, kPixelFormatARGB8, {3, 2, 1, 0}},
                                           ConvertCase{kPixelFormatARGB8, kPixelFormatBGRA8, {3, 2, 1, 0}},
                                           ConvertCase{kPixelFormatARGB8, kPixelFormatARGB8, {0, 1, 2, 3}}));

TEST_F(ShaderProgramTest, CopyWithConvertFlipsWhenRowOrdersDiffer) {
  Picture8 source = GLTest::Pattern8(6, 4, false);
  TextureParams& src = Upload(source, kPixelFormatBGRA8, false, /*flipped=*/true);
  TextureParams& dst = MakeTexture(6, 4, kPixelFormatBGRA8);
  m_helper.ConfigProjectionMatrix(10, 10);
  ASSERT_TRUE(m_helper.CopyWithConvert(&src, &dst));
  Picture8 result = Read8(dst);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(0, std::memcmp(result.Pixel(0, y), source.Pixel(0, 3 - y), 6 * 4)) << "row " << y;
  }
}

TEST_F(ShaderProgramTest, CopyWithConvertReadsTheSourceRegion) {
  Picture8 source = GLTest::Pattern8(8, 8, false);
  TextureParams& src = Upload(source, kPixelFormatBGRA8);
  src.roiX = 2;
  src.roiY = 3;
  src.roiWidth = 4;
  src.roiHeight = 5;
  TextureParams& dst = MakeTexture(4, 5, kPixelFormatBGRA8);
  m_helper.ConfigProjectionMatrix(10, 10);
  ASSERT_TRUE(m_helper.CopyWithConvert(&src, &dst));
  Picture8 result = Read8(dst);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(0, std::memcmp(result.Pixel(0, y), source.Pixel(2, y + 3), 4 * 4)) << "row " << y;
  }
}

}  // namespace
