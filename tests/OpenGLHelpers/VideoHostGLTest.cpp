// The GL host layer on the real OpenGL of the machine: GPU conversions against
// the CPU frame processor's results, alpha fixes, copies, the GPU log, sessions,
// capability queries and the whole render flow hosts use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Common/OpenGLHelpers/GPURender.h"
#include "Common/QXMemoryBuffer.h"
#include "Zoetra/FrameOps.h"
#include "tests/OpenGLHelpers/GLTestHost.h"

namespace {

using GLTest::GLHostTest;
using GLTest::Picture8;
using GLTest::PictureF;

// Largest difference between two 8-bit pictures of the same size.
int MaxDifference(Picture8& a, Picture8& b) {
  int worst = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) worst = std::max(worst, std::abs(a.bytes[i] - b.bytes[i]));
  return worst;
}

float MaxDifference(PictureF& a, PictureF& b) {
  float worst = 0;
  for (size_t i = 0; i < a.values.size(); ++i) worst = std::max(worst, std::fabs(a.values[i] - b.values[i]));
  return worst;
}

// A float picture with colour in -0.25..1.25 and alpha in 0..1.
PictureF PatternF(int width, int height, int alphaIndex) {
  PictureF p(width, height);
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < 4; ++c) {
      const float v = static_cast<float>((i * 7 + c * 13) % 31) / 30.0f;
      p.values[4 * i + c] = c == alphaIndex ? v : v * 1.5f - 0.25f;
    }
  }
  return p;
}

// ---------------------------------------------------------------------------
// Premultiply and unpremultiply against the CPU frame processor

struct AlphaCase {
  uint32_t format;
  int alphaIndex;
};

class AlphaGPUTest : public GLHostTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaGPUTest, PremultiplyAgreesWithCpu) {
  const AlphaCase& c = GetParam();
  Picture8 source = GLTest::Pattern8(33, 17, false, c.alphaIndex);
  TextureParams& src = Upload(source, c.format);
  TextureParams& dst = MakeTexture(33, 17, c.format);
  ASSERT_TRUE(m_host->AlphaPremulGPU(m_ctx, src, dst));
  EXPECT_TRUE(dst.premultAlpha);
  Picture8 gpu = Read8(dst);

  Picture8 cpu = source;
  FrameParams frame = cpu.Frame(c.format);
  ASSERT_TRUE(Zoetra::Premultiply(frame));
  EXPECT_LE(MaxDifference(gpu, cpu), 1);
}

TEST_P(AlphaGPUTest, UnpremultiplyAgreesWithCpu) {
  const AlphaCase& c = GetParam();
  Picture8 source = GLTest::Pattern8(33, 17, true, c.alphaIndex);
  TextureParams& src = Upload(source, c.format, /*premult=*/true);
  TextureParams& dst = MakeTexture(33, 17, c.format);
  dst.premultAlpha = true;
  ASSERT_TRUE(m_host->AlphaUnpremulGPU(m_ctx, src, dst));
  EXPECT_FALSE(dst.premultAlpha);
  Picture8 gpu = Read8(dst);

  Picture8 cpu = source;
  FrameParams frame = cpu.Frame(c.format, true);
  ASSERT_TRUE(Zoetra::Unpremultiply(frame));
  EXPECT_LE(MaxDifference(gpu, cpu), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, AlphaGPUTest,
                         ::testing::Values(AlphaCase{kPixelFormatBGRA8, 3}, AlphaCase{kPixelFormatARGB8, 0}));

TEST_F(GLHostTest, FloatPremultiplyAndUnpremultiplyAgreeWithCpu) {
  PictureF source = PatternF(9, 7, 3);
  TextureParams& src = Upload(source, kPixelFormatBGRA32);
  TextureParams& premultiplied = MakeTexture(9, 7, kPixelFormatBGRA32);
  TextureParams& straight = MakeTexture(9, 7, kPixelFormatBGRA32);
  ASSERT_TRUE(m_host->AlphaPremulGPU(m_ctx, src, premultiplied));
  ASSERT_TRUE(m_host->AlphaUnpremulGPU(m_ctx, premultiplied, straight));

  PictureF cpu = source;
  FrameParams frame = cpu.Frame(kPixelFormatBGRA32);
  ASSERT_TRUE(Zoetra::Premultiply(frame));
  PictureF gpu = ReadF(premultiplied);
  EXPECT_LE(MaxDifference(gpu, cpu), 1e-5f);

  ASSERT_TRUE(Zoetra::Unpremultiply(frame));
  PictureF back = ReadF(straight);
  EXPECT_LE(MaxDifference(back, cpu), 1e-5f);
}

TEST_F(GLHostTest, PremultiplyOfAPremultipliedSourceOnlyCopies) {
  Picture8 source = GLTest::Pattern8(8, 8, true);
  TextureParams& src = Upload(source, kPixelFormatBGRA8, /*premult=*/true);
  TextureParams& dst = MakeTexture(8, 8, kPixelFormatBGRA8);
  ASSERT_TRUE(m_host->AlphaPremulGPU(m_ctx, src, dst));
  EXPECT_TRUE(dst.premultAlpha);
  Picture8 result = Read8(dst);
  EXPECT_EQ(result.bytes, source.bytes);
}

TEST_F(GLHostTest, OperationsRefuseANullContext) {
  Picture8 source = GLTest::Pattern8(2, 2, false);
  TextureParams& src = Upload(source, kPixelFormatBGRA8);
  TextureParams& dst = MakeTexture(2, 2, kPixelFormatBGRA8);
  EXPECT_FALSE(m_host->AlphaPremulGPU(nullptr, src, dst));
  EXPECT_FALSE(m_host->AlphaUnpremulGPU(nullptr, src, dst));
  EXPECT_FALSE(m_host->AlphaPremulGPUAndSqr(nullptr, src, dst));
  EXPECT_FALSE(m_host->CopyGPUAndSqrt(nullptr, src, dst));
  EXPECT_FALSE(m_host->AppleR4FLToARGB32(nullptr, src, dst));
  EXPECT_FALSE(m_host->ARGB32ToAppleR4FL(nullptr, src, dst, false));
  EXPECT_FALSE(m_host->CopyGPU(nullptr, src, dst));
  EXPECT_FALSE(m_host->ClearCurrentRT(nullptr, 0, 0, 0, 0));
}

// ---------------------------------------------------------------------------
// Copies, transfers and R4FL

TEST_F(GLHostTest, CopyGPUSwapsChannelOrderBetweenFormats) {
  Picture8 source = GLTest::Pattern8(5, 3, false);
  TextureParams& src = Upload(source, kPixelFormatBGRA8);
  TextureParams& argb = MakeTexture(5, 3, kPixelFormatARGB8);
  TextureParams& bgra = MakeTexture(5, 3, kPixelFormatBGRA8);
  ASSERT_TRUE(m_host->CopyGPU(m_ctx, src, argb));
  ASSERT_TRUE(m_host->CopyGPU(m_ctx, argb, bgra));
  Picture8 a = Read8(argb);
  for (int i = 0; i < 15; ++i) {
    for (int b = 0; b < 4; ++b) ASSERT_EQ(a.bytes[4 * i + b], source.bytes[4 * i + 3 - b]);
  }
  EXPECT_EQ(Read8(bgra).bytes, source.bytes);
}

TEST_F(GLHostTest, CopyGPUWithRectanglesCopiesPartToPart) {
  Picture8 source = GLTest::Pattern8(8, 8, false);
  TextureParams& src = Upload(source, kPixelFormatBGRA8);
  Picture8 blank(8, 8);
  TextureParams& dst = Upload(blank, kPixelFormatBGRA8);
  const TextureCoords::TextureRect lowerLeftQuarter = {0.0f, 0.0f, 0.5f, 0.5f};
  const TextureCoords::TextureRect upperRightQuarter = {0.5f, 0.5f, 1.0f, 1.0f};
  ASSERT_TRUE(m_host->CopyGPU(m_ctx, src, dst, &lowerLeftQuarter, &upperRightQuarter));
  EXPECT_EQ(dst.roiX, 0);  // the region of interest is put back
  EXPECT_EQ(dst.roiWidth, 8);
  Picture8 result = Read8(dst);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 4 && y >= 4;
      const uint8_t* expected = inside ? source.Pixel(x - 4, y - 4) : blank.Pixel(x, y);
      ASSERT_EQ(0, std::memcmp(result.Pixel(x, y), expected, 4)) << x << "," << y;
    }
  }
}

TEST_F(GLHostTest, ClearCurrentRTFillsTheTarget) {
  TextureParams& dst = MakeTexture(3, 3, kPixelFormatBGRA8);
  ASSERT_TRUE(m_host->SetRenderTarget(m_ctx, &dst, 0, false, false));
  ASSERT_TRUE(m_host->ClearCurrentRT(m_ctx, 1.0f, 0.0f, 0.0f, 0.5f));
  ASSERT_TRUE(m_host->SetRenderTarget(m_ctx, nullptr, 0, false, false));
  Picture8 result = Read8(dst);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(result.bytes[4 * i + 0], 0);    // B
    EXPECT_EQ(result.bytes[4 * i + 2], 255);  // R
    EXPECT_NEAR(result.bytes[4 * i + 3], 128, 1);
  }
}

TEST_F(GLHostTest, SquareRootThenPremultipliedSquareGivesThePremultipliedPicture) {
  PictureF source = PatternF(6, 5, 3);
  TextureParams& src = Upload(source, kPixelFormatBGRA32);
  TextureParams& encoded = MakeTexture(6, 5, kPixelFormatBGRA32);
  TextureParams& decoded = MakeTexture(6, 5, kPixelFormatBGRA32);
  ASSERT_TRUE(m_host->CopyGPUAndSqrt(m_ctx, src, encoded));
  ASSERT_TRUE(m_host->AlphaPremulGPUAndSqr(m_ctx, encoded, decoded));
  EXPECT_FALSE(decoded.premultAlpha);  // flags are the caller's business here

  PictureF cpu = source;
  FrameParams frame = cpu.Frame(kPixelFormatBGRA32);
  ASSERT_TRUE(Zoetra::EncodeFloatInput(frame));
  PictureF gpuEncoded = ReadF(encoded);
  EXPECT_LE(MaxDifference(gpuEncoded, cpu), 1e-5f);

  PictureF expected = source;
  FrameParams expectedFrame = expected.Frame(kPixelFormatBGRA32);
  ASSERT_TRUE(Zoetra::Premultiply(expectedFrame));
  PictureF gpuDecoded = ReadF(decoded);
  EXPECT_LE(MaxDifference(gpuDecoded, expected), 1e-5f);
}

TEST_F(GLHostTest, R4FLConversionsAgreeWithCpuAndRoundTrip) {
  PictureF argb = PatternF(7, 4, 0);
  TextureParams& src = Upload(argb, kPixelFormatARGB32);
  TextureParams& r4fl = MakeTexture(7, 4, kPixelFormatARGB32);
  TextureParams& back = MakeTexture(7, 4, kPixelFormatARGB32);
  ASSERT_TRUE(m_host->ARGB32ToAppleR4FL(m_ctx, src, r4fl, false));
  ASSERT_TRUE(m_host->AppleR4FLToARGB32(m_ctx, r4fl, back));

  PictureF cpu(7, 4);
  ASSERT_TRUE(Zoetra::ARGB32ToR4FL(argb.Frame(kPixelFormatARGB32), cpu.Frame(kPixelFormatARGB32)));
  PictureF gpu = ReadF(r4fl);
  EXPECT_LE(MaxDifference(gpu, cpu), 1e-5f);
  PictureF roundTrip = ReadF(back);
  EXPECT_LE(MaxDifference(roundTrip, argb), 1e-5f);
}

TEST_F(GLHostTest, ARGBToR4FLPremultipliesOnRequest) {
  PictureF argb = PatternF(4, 4, 0);
  TextureParams& src = Upload(argb, kPixelFormatARGB32);
  TextureParams& r4fl = MakeTexture(4, 4, kPixelFormatARGB32);
  ASSERT_TRUE(m_host->ARGB32ToAppleR4FL(m_ctx, src, r4fl, true));

  PictureF premultiplied = argb;
  FrameParams frame = premultiplied.Frame(kPixelFormatARGB32);
  ASSERT_TRUE(Zoetra::Premultiply(frame));
  PictureF cpu(4, 4);
  ASSERT_TRUE(Zoetra::ARGB32ToR4FL(premultiplied.Frame(kPixelFormatARGB32), cpu.Frame(kPixelFormatARGB32)));
  PictureF gpu = ReadF(r4fl);
  EXPECT_LE(MaxDifference(gpu, cpu), 1e-5f);
}

// ---------------------------------------------------------------------------
// Alpha fixes

struct OutputCase {
  uint32_t caps;
  bool outPremult;
  bool wantPremult;
  bool resultIsTmp;
};

class FixOutputTest : public GLHostTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(FixOutputTest, ChoosesTheTextureThatHoldsTheWantedForm) {
  const OutputCase& c = GetParam();
  Picture8 picture = GLTest::Pattern8(8, 4, c.outPremult);
  TextureParams& out = Upload(picture, kPixelFormatBGRA8, c.outPremult);
  TextureParams& tmp = MakeTexture(8, 4, kPixelFormatBGRA8);
  TextureParams* result = m_host->FixAlphaPremultiplyForOutput(m_ctx, &out, &tmp, c.caps, c.wantPremult);
  ASSERT_EQ(result, c.resultIsTmp ? &tmp : &out);
  if (!c.resultIsTmp) return;

  Picture8 expected = picture;
  FrameParams frame = expected.Frame(kPixelFormatBGRA8, c.outPremult);
  if (c.outPremult && !c.wantPremult) {
    ASSERT_TRUE(Zoetra::Unpremultiply(frame));
  } else if (!c.outPremult && c.wantPremult) {
    ASSERT_TRUE(Zoetra::Premultiply(frame));
  }
  Picture8 got = Read8(tmp);
  EXPECT_LE(MaxDifference(got, expected), 1);
  EXPECT_EQ(tmp.premultAlpha, c.wantPremult);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixOutputTest,
    ::testing::Values(OutputCase{kEffectCapPremultOutput, true, true, false},
                      OutputCase{kEffectCapPremultOutput, false, false, false},
                      OutputCase{kEffectCapPremultOutput, true, false, true},
                      OutputCase{kEffectCapPremultOutput, false, true, true},
                      OutputCase{0, true, false, false}, OutputCase{0, false, false, false},
                      OutputCase{0, false, true, true},
                      // Without the bit an output marked premultiplied is only copied.
                      OutputCase{0, true, true, true}));

class FixInputTest : public GLHostTest {
 protected:
  void SetUp() override {
    GLHostTest::SetUp();
    if (HasFatalFailure()) return;
    m_in1 = &Upload(m_picture1, kPixelFormatBGRA8, true);
    m_in2 = &Upload(m_picture2, kPixelFormatBGRA8, true);
    m_tmp = &MakeTexture(8, 8, kPixelFormatBGRA8);
  }
  Picture8 Straight(Picture8 picture) {
    FrameParams frame = picture.Frame(kPixelFormatBGRA8, true);
    EXPECT_TRUE(Zoetra::Unpremultiply(frame));
    return picture;
  }

  Picture8 m_picture1 = GLTest::Pattern8(8, 8, true);
  Picture8 m_picture2 = GLTest::Pattern8(8, 8, true, 3);
  TextureParams* m_in1 = nullptr;
  TextureParams* m_in2 = nullptr;
  TextureParams* m_tmp = nullptr;
};

TEST_F(FixInputTest, EffectAcceptingPremultipliedInputIsLeftAlone) {
  m_host->FixAlphaPremultiplyForInput(m_ctx, m_in1, m_in2, m_tmp, true, kEffectCapAlpha | kEffectCapPremultInput);
  EXPECT_TRUE(m_in1->premultAlpha);
  EXPECT_TRUE(m_in2->premultAlpha);
  EXPECT_EQ(Read8(*m_in1).bytes, m_picture1.bytes);
  EXPECT_EQ(Read8(*m_in2).bytes, m_picture2.bytes);
}

TEST_F(FixInputTest, SecondInputIsUnpremultipliedOnlyWhenPresent) {
  m_host->FixAlphaPremultiplyForInput(m_ctx, m_in1, m_in2, m_tmp, false, kEffectCapAlpha);
  EXPECT_FALSE(m_in1->premultAlpha);
  EXPECT_TRUE(m_in2->premultAlpha);
  Picture8 straight1 = Straight(m_picture1);
  Picture8 got1 = Read8(*m_in1);
  EXPECT_LE(MaxDifference(got1, straight1), 1);
  EXPECT_EQ(Read8(*m_in2).bytes, m_picture2.bytes);

  m_host->FixAlphaPremultiplyForInput(m_ctx, m_in1, m_in2, m_tmp, true, kEffectCapAlpha);
  EXPECT_FALSE(m_in2->premultAlpha);
  EXPECT_FALSE(m_tmp->premultAlpha);
  Picture8 straight2 = Straight(m_picture2);
  Picture8 got2 = Read8(*m_in2);
  EXPECT_LE(MaxDifference(got2, straight2), 1);
}

// ---------------------------------------------------------------------------
// GPU log

constexpr char kGoodVertex[] = "void main() { gl_Position = ftransform(); }";
constexpr char kBadFragment[] = "void main() { gl_FragColor = undefinedThing; }";
constexpr char kOtherBadFragment[] = "void main() { gl_FragColor = vec4(1.0) +; }";

bool Compile(VideoHostGL& host, IGLContext* ctx, const char* vertex, const char* fragment) {
  IGLShader* shader = nullptr;
  const bool ok = host.CreateShader(ctx, shader, vertex, fragment, nullptr, static_cast<int>(std::strlen(vertex) + 1),
                                    static_cast<int>(std::strlen(fragment) + 1), 0, 0, 0, 0, 0, 0, 0);
  if (shader) host.FreeShader(shader);
  return ok;
}

std::string Log(VideoHostGL& host, unsigned int kind) {
  const unsigned int length = host.GetGPULog(kind, nullptr, 0);
  std::string text(length + 1, '\x7f');
  EXPECT_EQ(host.GetGPULog(kind, text.data(), length + 1), length);
  EXPECT_EQ(text[length], '\0');
  text.resize(length);
  return text;
}

// The key under which a failed pair of texts is logged.
std::string KeyText(const char* vertex, const char* fragment) {
  std::string key(20, '\0');
  std::memcpy(&key[0], vertex, std::min<size_t>(10, std::strlen(vertex) + 1));
  std::memcpy(&key[10], fragment, std::min<size_t>(10, std::strlen(fragment) + 1));
  key.append(vertex, std::strlen(vertex) + 1);
  key.append(fragment, std::strlen(fragment) + 1);
  QXMemoryBuffer buffer;
  buffer.init(key.data(), key.size());
  return buffer.ShowContent(20);
}

TEST_F(GLHostTest, ShaderErrorLogTexts) {
  EXPECT_EQ(Log(*m_host, 4), "GL Shader errors: ABSENT\n");
  EXPECT_FALSE(Compile(*m_host, m_ctx, kGoodVertex, kBadFragment));
  EXPECT_FALSE(Compile(*m_host, m_ctx, kGoodVertex, kBadFragment));
  ASSERT_EQ(m_host->ShaderErrorCount(), 1u);  // the same texts keep one entry

  const std::string log = Log(*m_host, 4);
  const std::string head = "GL Shader errors: 1\nError #1:\nIn shader \"" + KeyText(kGoodVertex, kBadFragment) + "\"\n";
  ASSERT_EQ(log.compare(0, head.size(), head), 0) << log;
  EXPECT_GT(log.size(), head.size() + 1) << "the compiler's text follows";
  EXPECT_EQ(log.back(), '\n');

  EXPECT_FALSE(Compile(*m_host, m_ctx, kGoodVertex, kOtherBadFragment));
  const std::string two = Log(*m_host, 4);
  EXPECT_EQ(two.rfind("GL Shader errors: 2\nError #1:\n", 0), 0u) << two;
  EXPECT_NE(two.find("\nError #2:\nIn shader \""), std::string::npos);

  EXPECT_TRUE(m_host->ClearGPULog(0));
  EXPECT_EQ(Log(*m_host, 4), "GL Shader errors: ABSENT\n");
}

TEST_F(GLHostTest, ShaderLogWithLoggingOff) {
  EXPECT_TRUE(m_host->StopGPULogs());
  EXPECT_FALSE(Compile(*m_host, m_ctx, kGoodVertex, kBadFragment));
  EXPECT_EQ(m_host->ShaderErrorCount(), 0u);
  EXPECT_EQ(Log(*m_host, 4), "GL Shader errors: NOT AVALIABLE\n");
  EXPECT_TRUE(m_host->StartGPULogs());
  EXPECT_EQ(Log(*m_host, 4), "GL Shader errors: ABSENT\n");
}

TEST_F(GLHostTest, ExtensionLogListsTheTenExtensionsInOrder) {
  const Platform::GLContextRef before = Platform::GetCurrentGLContext();
  const std::string log = Log(*m_host, 2);
  EXPECT_EQ(Platform::GetCurrentGLContext(), before) << "the caller's context stays current";
  const char* names[] = {"GL_ARB_color_buffer_float", "GL_ARB_shader_objects", "GL_EXT_framebuffer_object",
                         "GL_ARB_multitexture", "GL_ARB_texture_non_power_of_two", "GL_ARB_texture_float",
                         "GL_ARB_occlusion_query", "GL_ARB_pixel_buffer_object", "GL_ARB_vertex_buffer_object",
                         "GL_ARB_vertex_program"};
  std::string expectedStart = "OpenGL extensions:\n";
  ASSERT_EQ(log.rfind(expectedStart, 0), 0u) << log;
  size_t at = expectedStart.size();
  for (const char* name : names) {
    const size_t end = log.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = log.substr(at, end - at);
    EXPECT_TRUE(line == std::string(name) + " : OK" || line == std::string(name) + " : FAILED") << line;
    at = end + 1;
  }
  EXPECT_EQ(at, log.size());
  EXPECT_NE(log.find("GL_ARB_shader_objects : OK\n"), std::string::npos);

  // Both sections in order; the performance bit adds nothing.
  EXPECT_EQ(Log(*m_host, 7), log + "GL Shader errors: ABSENT\n");
  EXPECT_EQ(Log(*m_host, 1), "");
}

TEST_F(GLHostTest, LogIntoASmallBufferCopiesExactlySizeBytes) {
  const std::string full = Log(*m_host, 4);
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(m_host->GetGPULog(4, buffer, 10), full.size());
  EXPECT_EQ(std::string(buffer, 10), full.substr(0, 10));
  EXPECT_EQ(buffer[10], '#');
  EXPECT_EQ(m_host->GetGPULog(4, buffer, 0), full.size());
  EXPECT_EQ(buffer[0], full[0]);
}

// ---------------------------------------------------------------------------
// Sessions

TEST_F(GLHostTest, EndOpenGLWithoutAContextChangesNothing) {
  const Platform::GLContextRef before = Platform::GetCurrentGLContext();
  ASSERT_NE(before, nullptr);
  IGLContext* none = nullptr;
  m_host->EndOpenGL(none, VideoHostGL::GLSessionInfo{}, true);
  EXPECT_EQ(Platform::GetCurrentGLContext(), before);
}

TEST(VideoHostGLWithoutManager, AnswersNoEverywhere) {
  auto* host = new GLTest::TestGLHost();
  VideoHostGL::GLSessionInfo session;
  EXPECT_EQ(host->BeginOpenGL(session, true), nullptr);
  TextureParams tex{};
  bool ok = false;
  EXPECT_FALSE(host->CreateTexture(nullptr, &tex, nullptr, 4, 4, kPixelFormatBGRA8, nullptr, 0, &ok));
  IGLShader* shader = nullptr;
  EXPECT_FALSE(host->CreateShader(nullptr, shader, "a", "b", nullptr, 2, 2, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(host->SetRenderTarget(nullptr, nullptr, 0, false, false));
  EXPECT_FALSE(host->DumpTextureToPlanes(nullptr, tex, 1, 1, 4, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(host->GetResourceManagerGLExternalContext(), nullptr);
  GPUCaps caps{};
  EXPECT_FALSE(host->GetEffectCaps(nullptr, caps));
  host->Release();
}

// ---------------------------------------------------------------------------
// Effects: capability queries and the whole render flow

// A GPU effect that copies its first input into its output (through the host
// layer) and reports it as premultiplied when it declares so.
class CopyEffect : public ComObject<IVideoGPUEffect> {
 public:
  CopyEffect(VideoHostGL* layer, uint32_t caps, uint32_t gpuFlags, uint32_t option)
      : m_layer(layer), m_caps(caps), m_flags(gpuFlags), m_option(option) {
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
    AnswerInterface(IID_VideoGPUEffect, static_cast<IVideoGPUEffect*>(this));
  }
  const char* GetName() override { return "Copy"; }
  uint32_t GetCaps() override { return m_caps; }
  bool EnumParam(unsigned int, EffectParamSetup*) override { return false; }
  bool Render(IVideoHost*, FrameParams*, FrameParams*, FrameParams*, RenderInfo*) override { return false; }
  const char* EnumPreset(unsigned int) override { return nullptr; }
  bool EnumPresetData(unsigned int, unsigned int, EffectParam*) override { return false; }
  bool GetGPUCaps(IVideoHostGL*, IGLContext* ctx, GPUCaps* caps, int size) override {
    capsContext = ctx;
    if (size != 12) return false;
    caps->flags = m_flags;
    caps->option = m_option;
    return true;
  }
  bool RenderOnGPU(int pass, IVideoHostGL*, IGLContext* ctx, TextureParams* in1, TextureParams*,
                   TextureParams* out, RenderInfo*) override {
    sawPremultipliedInput = in1->premultAlpha;
    if (pass != 1 || !m_layer->CopyGPU(ctx, *in1, *out)) return false;
    out->premultAlpha = in1->premultAlpha;
    return true;
  }

  IGLContext* capsContext = nullptr;
  bool sawPremultipliedInput = false;

 private:
  VideoHostGL* m_layer;
  uint32_t m_caps, m_flags, m_option;
};

class CpuOnlyEffect : public ComObject<IVideoEffect> {
 public:
  CpuOnlyEffect() { AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this)); }
  const char* GetName() override { return "CPU"; }
  uint32_t GetCaps() override { return 0; }
  bool EnumParam(unsigned int, EffectParamSetup*) override { return false; }
  bool Render(IVideoHost*, FrameParams*, FrameParams*, FrameParams*, RenderInfo*) override { return true; }
  const char* EnumPreset(unsigned int) override { return nullptr; }
  bool EnumPresetData(unsigned int, unsigned int, EffectParam*) override { return false; }
};

TEST_F(GLHostTest, IsSupportedGLHandsOverTheGPUFace) {
  auto* effect = new CopyEffect(m_host, 0, kGPUCapsCanRenderGL, 0x101);
  IVideoGPUEffect* gpu = nullptr;
  bool option = false;
  EXPECT_TRUE(m_host->IsSupportedGL(effect, &gpu, &option));
  EXPECT_EQ(gpu, static_cast<IVideoGPUEffect*>(effect));
  EXPECT_TRUE(option);
  EXPECT_NE(effect->capsContext, nullptr);
  EXPECT_EQ(gpu->Release(), 1u);  // the caller got exactly one reference

  auto* noGL = new CopyEffect(m_host, 0, 0, 0);
  EXPECT_FALSE(m_host->IsSupportedGL(noGL, &gpu, nullptr));
  EXPECT_NE(gpu, nullptr);
  gpu->Release();
  noGL->Release();

  auto* cpuOnly = new CpuOnlyEffect();
  gpu = reinterpret_cast<IVideoGPUEffect*>(1);
  EXPECT_FALSE(m_host->IsSupportedGL(cpuOnly, &gpu, nullptr));
  EXPECT_EQ(gpu, nullptr);
  cpuOnly->Release();
  EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(GLHostTest, GetEffectCapsAsksTheEffectInAContext) {
  const Platform::GLContextRef before = Platform::GetCurrentGLContext();
  auto* effect = new CopyEffect(m_host, 0, kGPUCapsCanRenderGL, 7);
  GPUCaps caps{};
  EXPECT_TRUE(m_host->GetEffectCaps(effect, caps));
  EXPECT_EQ(caps.flags, kGPUCapsCanRenderGL);
  EXPECT_EQ(caps.option, 7u);
  EXPECT_EQ(Platform::GetCurrentGLContext(), before);
  auto* cpuOnly = new CpuOnlyEffect();
  EXPECT_FALSE(m_host->GetEffectCaps(cpuOnly, caps));
  cpuOnly->Release();
  EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(GLHostTest, RenderFramesRunsTheEffectBetweenFrames) {
  auto* effect = new CopyEffect(m_host, 0, kGPUCapsCanRenderGL, 0);
  Picture8 input = GLTest::Pattern8(12, 6, false);
  Picture8 output(12, 6);
  FrameParams in1 = input.Frame(kPixelFormatBGRA8);
  FrameParams out = output.Frame(kPixelFormatARGB8);
  RenderInfo info{};
  info.size = sizeof(RenderInfo);
  EXPECT_EQ(GPURender::RenderFrames(*m_host, m_host, m_ctx, effect, &in1, nullptr, &out, &info), S_OK);
  for (int i = 0; i < 12 * 6; ++i) {
    for (int b = 0; b < 4; ++b) ASSERT_EQ(output.bytes[4 * i + b], input.bytes[4 * i + 3 - b]) << i;
  }
  EXPECT_EQ(GPURender::RenderFrames(*m_host, m_host, m_ctx, effect, nullptr, nullptr, &out, &info), E_INVALIDARG);
  effect->Release();
}

TEST_F(GLHostTest, RenderFramesGivesAStraightAlphaEffectStraightInput) {
  auto* effect = new CopyEffect(m_host, kEffectCapAlpha | kEffectCapPremultOutput, kGPUCapsCanRenderGL, 0);
  Picture8 input = GLTest::Pattern8(10, 10, true);
  Picture8 output(10, 10);
  FrameParams in1 = input.Frame(kPixelFormatBGRA8, /*premult=*/true);
  FrameParams out = output.Frame(kPixelFormatBGRA8, /*premult=*/false);
  RenderInfo info{};
  EXPECT_EQ(GPURender::RenderFrames(*m_host, m_host, m_ctx, effect, &in1, nullptr, &out, &info), S_OK);
  EXPECT_FALSE(effect->sawPremultipliedInput);
  Picture8 expected = input;
  FrameParams frame = expected.Frame(kPixelFormatBGRA8, true);
  ASSERT_TRUE(Zoetra::Unpremultiply(frame));
  EXPECT_LE(MaxDifference(output, expected), 1);
  effect->Release();
}

TEST_F(GLHostTest, RenderFramesInASessionOfItsOwn) {
  // The flow a host without a session of its own runs: session, render, end.
  IGLContext* outer = m_ctx;
  m_host->EndOpenGL(m_ctx, VideoHostGL::GLSessionInfo{}, true);
  auto* effect = new CopyEffect(m_host, 0, kGPUCapsCanRenderGL, 0);
  PictureF input = PatternF(5, 5, 3);
  PictureF output(5, 5);
  FrameParams in1 = input.Frame(kPixelFormatBGRA32);
  FrameParams out = output.Frame(kPixelFormatBGRA32);
  RenderInfo info{};
  {
    GPURender::Session session(*m_host);
    ASSERT_NE(session.Context(), nullptr);
    EXPECT_EQ(GPURender::RenderFrames(*m_host, m_host, session.Context(), effect, &in1, nullptr, &out, &info),
              S_OK);
  }
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
  EXPECT_EQ(output.values, input.values);
  effect->Release();
  (void)outer;
  m_ctx = m_host->BeginOpenGL(VideoHostGL::GLSessionInfo{}, true);
  ASSERT_NE(m_ctx, nullptr);
}

}  // namespace
