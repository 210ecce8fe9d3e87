// Shader programs from plain and scrambled texts, their uniforms, and the
// buffer and query objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "Contract/ShaderScrambler.h"

namespace ZoetraGL::ResourceManagerTest {
namespace {

constexpr char kVertex[] =
    "#version 120\n"
    "varying vec2 texCoord;\n"
    "void main() {\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "  texCoord = gl_MultiTexCoord0.xy;\n"
    "}\n";

constexpr char kCopyFragment[] =
    "#version 120\n"
    "uniform sampler2D Tex;\n"
    "varying vec2 texCoord;\n"
    "void main() { gl_FragColor = texture2D(Tex, texCoord); }\n";

constexpr char kColourFragment[] =
    "#version 120\n"
    "uniform vec4 colour;\n"
    "void main() { gl_FragColor = colour; }\n";

constexpr uint64_t kKey = 0x0123456789ABCDEFull;
constexpr auto kScrambledColour = ShaderScrambler::ScrambleLiteral(kColourFragment, kKey);

class ShaderTest : public ContextTest {
 protected:
  // A program from two plain texts (byte counts include the terminator).
  IGLShader* Plain(const char* vertex, const char* fragment, char* error = nullptr, int errorSize = -1) {
    const int vertexBytes = vertex ? static_cast<int>(std::strlen(vertex)) + 1 : 0;
    const int fragmentBytes = fragment ? static_cast<int>(std::strlen(fragment)) + 1 : 0;
    return m_manager->CreateShader(m_ctx, vertex, fragment, nullptr, vertexBytes, fragmentBytes, 0, 0, 0, 0, 0, 0, 0,
                                  error, errorSize);
  }

  // Draws a full quad through `shader` into a new texture and reads it back.
  std::vector<unsigned char> DrawThrough(IGLShader* shader, int width, int height) {
    TextureParams target = Create(width, height, kPixelFormatBGRA8);
    EXPECT_NE(RenderTargetOf(target), 0u);
    m_ctx->UseShader(shader);
    DrawFullQuad();
    m_ctx->UseShader(nullptr);
    m_manager->SetRenderTarget(m_ctx, nullptr, 0, false, false);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(m_manager->DumpTexture(m_ctx, target, width, height, width * 4, pixels.data()));
    m_manager->FreeTexture(target);
    return pixels;
  }
};

TEST_F(ShaderTest, CopyThroughASamplerIsExact) {
  constexpr int kWidth = 9;
  constexpr int kHeight = 4;
  Frame source(kWidth, kHeight, 4, -kWidth * 4);
  source.FillPattern(false);
  for (PixelFormat format : {kPixelFormatBGRA8, kPixelFormatARGB8}) {
    TextureParams tex = Create(kWidth, kHeight, format, source.Row0(), source.Span());
    IGLShader* shader = Plain(kVertex, kCopyFragment);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsValid());
    ASSERT_TRUE(shader->SetTexture("Tex", tex.texture));
    const std::vector<unsigned char> copy = DrawThrough(shader, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      EXPECT_EQ(std::memcmp(&copy[y * kWidth * 4], source.Row(y), kWidth * 4), 0) << "row " << y;
    }
    m_manager->FreeShader(shader);
    m_manager->FreeTexture(tex);
  }
}

TEST_F(ShaderTest, CompileErrorLeavesTheCompilersMessages) {
  const char broken[] = "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n";
  char error[1024] = {};
  EXPECT_EQ(Plain(kVertex, broken, error, 1023), nullptr);
  const std::string text = error;
  EXPECT_NE(text.find("Fragment shader"), std::string::npos) << text;
  EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;

  char small[11];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(Plain(kVertex, broken, small, 10), nullptr);
  EXPECT_EQ(std::strlen(small), 10u) << "at most errorSize characters and a terminator";

  char untouched[8] = "keep";
  EXPECT_EQ(Plain(kVertex, broken, untouched, -1), nullptr);
  EXPECT_STREQ(untouched, "keep");
}

TEST_F(ShaderTest, LinkErrorIsReported) {
  const char needsMissing[] = "#version 120\nvec4 helper();\nvoid main() { gl_FragColor = helper(); }\n";
  char error[1024] = {};
  EXPECT_EQ(Plain(kVertex, needsMissing, error, 1023), nullptr);
  EXPECT_NE(std::string(error).find("Link"), std::string::npos) << error;
}

TEST_F(ShaderTest, ScrambledTextIsTurnedBackIntoGLSL) {
  const int length = static_cast<int>(sizeof kColourFragment) - 1;
  IGLShader* shader = m_manager->CreateShader(
      m_ctx, kVertex, reinterpret_cast<const char*>(kScrambledColour.data()), nullptr,
      static_cast<int>(sizeof kVertex), static_cast<int>(kScrambledColour.size()), 0, 0, length, 0, 0,
      static_cast<long long>(kKey), 0, nullptr, -1);
  ASSERT_NE(shader, nullptr);
  ASSERT_TRUE(shader->SetFloat4("colour", 0.0f, 1.0f, 0.0f, 1.0f));
  const std::vector<unsigned char> pixels = DrawThrough(shader, 3, 3);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i + 1], 255);  // G
    EXPECT_EQ(pixels[i + 2], 0);    // R
  }
  m_manager->FreeShader(shader);

  char error[1024] = {};
  EXPECT_EQ(m_manager->CreateShader(m_ctx, kVertex, reinterpret_cast<const char*>(kScrambledColour.data()), nullptr,
                                   static_cast<int>(sizeof kVertex), static_cast<int>(kScrambledColour.size()), 0, 0,
                                   length, 0, 0, static_cast<long long>(kKey + 1), 0, error, 1023),
            nullptr);
  EXPECT_NE(std::string(error).find("does not decode"), std::string::npos) << error;
}

TEST_F(ShaderTest, PlainTextWithALengthUsesThatLength) {
  // Only the first `length` characters are GLSL; the rest would not compile.
  const std::string text = std::string(kColourFragment) + "garbage that is not GLSL";
  IGLShader* shader =
      m_manager->CreateShader(m_ctx, nullptr, text.c_str(), nullptr, 0, static_cast<int>(text.size()) + 1, 0, 0,
                             static_cast<int>(sizeof kColourFragment) - 1, 0, 0, 0, 0, nullptr, -1);
  ASSERT_NE(shader, nullptr) << "a fragment stage alone links with fixed-function vertex processing";
  m_manager->FreeShader(shader);
}

TEST_F(ShaderTest, UniformInventoryAndSetters) {
  const char fragment[] =
      "#version 120\n"
      "struct TextureInfo { vec2 vScale; vec2 vShift; };\n"
      "uniform TextureInfo Texture0;\n"
      "uniform int SwapChannelsSrc;\n"
      "uniform float weights[3];\n"
      "void main() {\n"
      "  float w = weights[0] + weights[1] + weights[2];\n"
      "  gl_FragColor = vec4(Texture0.vScale, Texture0.vShift) * w * float(SwapChannelsSrc);\n"
      "}\n";
  IGLShader* shader = Plain(kVertex, fragment);
  ASSERT_NE(shader, nullptr);
  const int count = shader->GetUniformNames(nullptr);
  ASSERT_EQ(count, 4);
  std::vector<char> storage(static_cast<size_t>(count) * kUniformNameSize, 'x');
  auto* names = reinterpret_cast<char (*)[kUniformNameSize]>(storage.data());
  EXPECT_EQ(shader->GetUniformNames(names), count);
  std::set<std::string> found;
  for (int i = 0; i < count; ++i) found.insert(names[i]);
  EXPECT_EQ(found, (std::set<std::string>{"Texture0.vScale", "Texture0.vShift", "SwapChannelsSrc", "weights"}));

  EXPECT_TRUE(shader->SetFloat2("Texture0.vScale", 0.5f, 0.25f));
  EXPECT_TRUE(shader->SetInt1("SwapChannelsSrc", 1));
  EXPECT_FALSE(shader->SetFloat2("missing", 1, 2));
  EXPECT_FALSE(shader->SetFloat1("SwapChannelsSrc", 1.0f)) << "wrong type for an int uniform";
  EXPECT_FALSE(shader->SetInt1(nullptr, 1));
  // Setting uniforms leaves the caller's program in use.
  GLint inUse = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
  EXPECT_EQ(inUse, 0);

  GLfloat value[2] = {};
  glGetUniformfv(shader->GetProgramName(), glGetUniformLocation(shader->GetProgramName(), "Texture0.vScale"), value);
  EXPECT_EQ(value[0], 0.5f);
  EXPECT_EQ(value[1], 0.25f);
  m_manager->FreeShader(shader);
}

TEST_F(ShaderTest, NoStageIsAnError) {
  char error[1024] = {};
  EXPECT_EQ(Plain(nullptr, nullptr, error, 1023), nullptr);
  EXPECT_NE(error[0], '\0');
}

TEST_F(ShaderTest, BuffersAndQueries) {
  const float data[4] = {1, 2, 3, 4};
  bool ok = false;
  IGLBuffer* buffer = m_manager->CreateBuffer(m_ctx, "vertices", sizeof data, GL_STATIC_DRAW, const_cast<float*>(data), &ok);
  ASSERT_NE(buffer, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(buffer->IsValid());
  const GLuint bufferName = buffer->GetBufferName();
  EXPECT_TRUE(glIsBuffer(bufferName));
  float back[4] = {};
  glBindBuffer(GL_ARRAY_BUFFER, bufferName);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof back, back);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  m_manager->FreeBuffer(buffer);
  EXPECT_FALSE(glIsBuffer(bufferName));

  EXPECT_EQ(m_manager->CreateBuffer(m_ctx, "bad usage", 16, 0x1234, nullptr, &ok), nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(m_manager->CreateBuffer(m_ctx, "empty", 0, GL_STATIC_DRAW, nullptr, &ok), nullptr);

  IGLQueryObject* query = m_manager->CreateQueryObject(m_ctx, "samples", &ok);
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(query->IsValid());
  const GLuint queryName = query->GetQueryName();
  glBeginQuery(GL_SAMPLES_PASSED, queryName);
  glEndQuery(GL_SAMPLES_PASSED);
  EXPECT_TRUE(glIsQuery(queryName));
  m_manager->FreeQueryObject(query);
  EXPECT_FALSE(glIsQuery(queryName));
}

}  // namespace
}  // namespace ZoetraGL::ResourceManagerTest
