// Programs kept for reuse: a second shader of the same texts in the same
// context compiles nothing, starts from the uniform values of a fresh program,
// never shares its program with a live shader, and kept programs go with their
// context's last use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GLTestSupport.h"

namespace ZoetraGL::ResourceManagerTest {
namespace {

constexpr char kTintFragment[] =
    "#version 120\n"
    "uniform vec4 tint = vec4(0.0, 0.25, 0.5, 1.0);\n"
    "uniform float gain;\n"
    "void main() { gl_FragColor = tint + vec4(gain); }\n";

constexpr char kOtherFragment[] =
    "#version 120\n"
    "void main() { gl_FragColor = vec4(1.0); }\n";

class ProgramPoolTest : public ContextTest {
 protected:
  IGLShader* Make(const char* fragment) {
    IGLShader* shader = m_manager->CreateShader(m_ctx, nullptr, fragment, nullptr, 0,
                                               static_cast<int>(std::strlen(fragment)) + 1, 0, 0, 0, 0, 0, 0, 0,
                                               nullptr, -1);
    EXPECT_NE(shader, nullptr);
    return shader;
  }

  // The colour a full quad drawn through `shader` leaves in a 2 x 2 target (B, G, R, A bytes).
  std::vector<unsigned char> ColourOf(IGLShader* shader) {
    TextureParams target = Create(2, 2, kPixelFormatBGRA8);
    EXPECT_TRUE(m_manager->SetRenderTarget(m_ctx, &target, 0, false, false));
    IdentityTransforms();
    m_ctx->UseShader(shader);
    DrawFullQuad();
    m_ctx->UseShader(nullptr);
    m_manager->SetRenderTarget(m_ctx, nullptr, 0, false, false);
    std::vector<unsigned char> pixels(16);
    EXPECT_TRUE(m_manager->DumpTexture(m_ctx, target, 2, 2, 8, pixels.data()));
    m_manager->FreeTexture(target);
    return {pixels.begin(), pixels.begin() + 4};
  }
};

const std::vector<unsigned char> kInitialTint = {128, 64, 0, 255};  // B, G, R, A of the initialiser

TEST_F(ProgramPoolTest, ASecondShaderOfTheSameTextsCompilesNothing) {
  IGLShader* first = Make(kTintFragment);
  m_manager->FreeShader(first);
  const int built = m_manager->ProgramsBuilt();
  IGLShader* second = Make(kTintFragment);
  EXPECT_EQ(m_manager->ProgramsBuilt(), built);
  EXPECT_EQ(ColourOf(second), kInitialTint);
  m_manager->FreeShader(second);

  IGLShader* other = Make(kOtherFragment);  // other texts: a program of their own
  EXPECT_EQ(m_manager->ProgramsBuilt(), built + 1);
  m_manager->FreeShader(other);
}

TEST_F(ProgramPoolTest, AReusedProgramStartsFromTheValuesOfAFreshOne) {
  IGLShader* first = Make(kTintFragment);
  ASSERT_TRUE(first->SetFloat4("tint", 1.0f, 1.0f, 1.0f, 1.0f));
  ASSERT_TRUE(first->SetFloat1("gain", 0.5f));
  EXPECT_EQ(ColourOf(first), (std::vector<unsigned char>{255, 255, 255, 255}));
  m_manager->FreeShader(first);

  IGLShader* second = Make(kTintFragment);
  EXPECT_EQ(ColourOf(second), kInitialTint);
  m_manager->FreeShader(second);
}

TEST_F(ProgramPoolTest, LiveShadersNeverShareAProgram) {
  IGLShader* first = Make(kTintFragment);
  IGLShader* second = Make(kTintFragment);
  EXPECT_NE(first->GetProgramName(), second->GetProgramName());
  ASSERT_TRUE(first->SetFloat1("gain", 1.0f));
  EXPECT_EQ(ColourOf(second), kInitialTint) << "a value set through one shader reached the other";
  m_manager->FreeShader(first);
  m_manager->FreeShader(second);
  const int built = m_manager->ProgramsBuilt();
  IGLShader* third = Make(kTintFragment);
  IGLShader* fourth = Make(kTintFragment);
  EXPECT_EQ(m_manager->ProgramsBuilt(), built) << "both kept programs are reused";
  m_manager->FreeShader(third);
  m_manager->FreeShader(fourth);
}

// Pooling in a context the host made.
class ExternalContextPoolTest : public HostContextTest {
 protected:
  IGLShader* Make() {
    return m_manager->CreateShader(m_ctx, nullptr, kOtherFragment, nullptr, 0,
                                  static_cast<int>(sizeof kOtherFragment), 0, 0, 0, 0, 0, 0, 0, nullptr, -1);
  }
};

TEST_F(ExternalContextPoolTest, AnUnannouncedContextKeepsNothing) {
  IGLShader* shader = Make();
  ASSERT_NE(shader, nullptr);
  const GLuint program = shader->GetProgramName();
  m_manager->FreeShader(shader);
  EXPECT_FALSE(glIsProgram(program)) << "the host may destroy a context the manager was never told of";
  const int built = m_manager->ProgramsBuilt();
  m_manager->FreeShader(Make());
  EXPECT_EQ(m_manager->ProgramsBuilt(), built + 1);
}

TEST_F(ExternalContextPoolTest, KeptProgramsGoWithTheLastUseOfTheirContext) {
  ASSERT_TRUE(m_manager->StartUsingExternalContext(m_context));
  ASSERT_TRUE(m_manager->StartUsingExternalContext(m_context));
  IGLShader* shader = Make();
  ASSERT_NE(shader, nullptr);
  const GLuint program = shader->GetProgramName();
  glUseProgram(program);  // still in use when it is deleted
  m_manager->FreeShader(shader);
  EXPECT_TRUE(glIsProgram(program)) << "kept while the context is in use";
  const int built = m_manager->ProgramsBuilt();
  IGLShader* again = Make();
  EXPECT_EQ(m_manager->ProgramsBuilt(), built);
  EXPECT_EQ(again->GetProgramName(), program);
  m_manager->FreeShader(again);

  ASSERT_TRUE(m_manager->FinishUsingExternalContext(m_context));
  EXPECT_TRUE(glIsProgram(program)) << "one use remains";
  ASSERT_TRUE(m_manager->FinishUsingExternalContext(m_context));
  EXPECT_FALSE(glIsProgram(program));
}

}  // namespace
}  // namespace ZoetraGL::ResourceManagerTest
