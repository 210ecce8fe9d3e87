// GPU renders of every transition on the machine's real OpenGL (Mesa's
// llvmpipe where there is no GPU), through the GL host layer and the plug-in
// manager's resource manager, compared with the CPU renders of the same frames.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include "Common/OpenGLHelpers/GPURender.h"
#include "Common/OpenGLHelpers/PlainGLHost.h"
#include "Common/OpenGLHelpers/VideoHostGL.h"
#include "Platform/GLContext.h"
#include "Zoetra/GL/ResourceManager.h"
#include "tests/Transitions/TransitionTestSupport.h"

namespace TransitionTest {
namespace {

using Transitions::FindTransition;
using Transitions::TransitionInfo;

// A GL host whose parameters and frames come from a TestHost.
class GpuTestHost : public PlainGLHost {
 public:
  explicit GpuTestHost(TestHost* values)
      : PlainGLHost("Transition GPU tests"), m_values(ComSmartPtr<TestHost>::Share(values)) {}
  bool GetParam(unsigned int index, EffectParam* value, ParamType type) override {
    return m_values->GetParam(index, value, type);
  }
  void* GetFrame(RenderInfo* when, FrameParams* frame) override { return m_values->GetFrame(when, frame); }
  bool ReleaseFrame(void* handle, FrameParams* frame) override { return m_values->ReleaseFrame(handle, frame); }

 private:
  ComSmartPtr<TestHost> m_values;
};

class GpuTransitions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Platform::IsGLAvailable()) << "no EGL display: OpenGL is required for these tests";
    m_values = new TestHost();
    m_rm = new ZoetraGL::ResourceManager();
    m_host = new GpuTestHost(m_values);
    m_host->SetRManagerGL(m_rm);
    m_ctx = m_host->BeginOpenGL(VideoHostGL::GLSessionInfo{}, true);
    ASSERT_NE(m_ctx, nullptr) << "the resource manager gave no GL context";
  }
  void TearDown() override {
    m_rm->DropKeptObjects();
    if (m_ctx) {
      for (GLuint name = 1; name < 256; ++name) {
        EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " left";
        EXPECT_FALSE(glIsProgram(name)) << "program " << name << " left";
      }
    }
    if (m_host) {
      m_host->EndOpenGL(m_ctx, VideoHostGL::GLSessionInfo{}, true);
      m_host->Release();
    }
    if (m_rm) m_rm->Release();
    if (m_values) m_values->Release();
  }

  bool RenderGpu(const TransitionInfo& info, TestFrame& a, TestFrame* b, TestFrame& out, double progress) {
    auto effect = MakeEffect(info);
    RenderInfo render = MakeRenderInfo(progress);
    return GPURender::RenderFrames(*m_host, m_host, m_ctx, effect.Get(), a.Params(), b ? b->Params() : nullptr,
                                   out.Params(), &render) == S_OK;
  }
  bool RenderCpu(const TransitionInfo& info, TestFrame& a, TestFrame* b, TestFrame& out, double progress) {
    auto effect = MakeEffect(info);
    RenderInfo render = MakeRenderInfo(progress);
    return effect->Render(m_values, a.Params(), b ? b->Params() : nullptr, out.Params(), &render);
  }

  // PSNR of the GPU render against the CPU render of the test pictures.
  double CompareRenders(const TransitionInfo& info, int width, int height, uint32_t format, double progress,
                        Layout layout = {}, bool withAlpha = true) {
    TestFrame a(width, height, format, layout), b(width, height, format, layout);
    a.Fill([withAlpha](float u, float v) { return PictureA(u, v, withAlpha); });
    b.Fill([withAlpha](float u, float v) { return PictureB(u, v, withAlpha); });
    TestFrame onCpu(width, height, format, layout), onGpu(width, height, format, layout);
    EXPECT_TRUE(RenderCpu(info, a, &b, onCpu, progress));
    EXPECT_TRUE(RenderGpu(info, a, &b, onGpu, progress)) << info.name;
    EXPECT_TRUE(onGpu.GuardsIntact());
    return Psnr(onCpu.Picture8(), onGpu.Picture8());
  }

  TestHost* m_values = nullptr;
  ZoetraGL::ResourceManager* m_rm = nullptr;
  GpuTestHost* m_host = nullptr;
  IGLContext* m_ctx = nullptr;
};

class EveryTransitionOnGpu : public GpuTransitions, public ::testing::WithParamInterface<uint32_t> {
 protected:
  const TransitionInfo& Info() const { return *FindTransition(GetParam()); }
};

// The GPU and the CPU give the same picture (PSNR of at least 40 dB).
TEST_P(EveryTransitionOnGpu, AgreesWithTheCpu) {
  for (double progress : {0.25, 0.5, 0.75})
    EXPECT_GE(CompareRenders(Info(), 320, 180, kPixelFormatBGRA8, progress), 40.0) << "progress " << progress;
}

// The same at 1280 x 720, where the sampling of large pictures counts: one
// render per effect (llvmpipe is slow), the progress taking turns over the
// table so that every value is met at full size.
TEST_P(EveryTransitionOnGpu, AgreesWithTheCpuAtFullSize) {
  const double progress = 0.25 * (1 + Info().id % 3);
  EXPECT_GE(CompareRenders(Info(), 1280, 720, kPixelFormatBGRA8, progress, {}, false), 40.0)
      << "progress " << progress;
}

// Float frames, A-first frames (swapped in the shader) and bottom-up storage.
TEST_P(EveryTransitionOnGpu, AgreesInEveryFormatAndLayout) {
  EXPECT_GE(CompareRenders(Info(), 96, 54, kPixelFormatBGRA32, 0.4), 40.0);
  EXPECT_GE(CompareRenders(Info(), 96, 54, kPixelFormatARGB8, 0.4), 40.0);
  EXPECT_GE(CompareRenders(Info(), 96, 54, kPixelFormatARGB32, 0.6), 40.0);
  EXPECT_GE(CompareRenders(Info(), 96, 54, kPixelFormatBGRA8, 0.6, {8, true, true}), 40.0);
}

// Hosts create the effect afresh for every render: the second render of an
// effect takes the programs the first one compiled.
TEST_P(EveryTransitionOnGpu, ASecondRenderCompilesNothing) {
  TestFrame a(16, 9, kPixelFormatBGRA8), b(16, 9, kPixelFormatBGRA8), out(16, 9, kPixelFormatBGRA8);
  ASSERT_TRUE(RenderGpu(Info(), a, &b, out, 0.5));
  const int built = m_rm->ProgramsBuilt();
  EXPECT_GT(built, 0);
  ASSERT_TRUE(RenderGpu(Info(), a, &b, out, 0.7));
  EXPECT_EQ(m_rm->ProgramsBuilt(), built);
}

// Without a second input the incoming picture is transparent black.
TEST_P(EveryTransitionOnGpu, MissingSecondInputIsTransparentBlack) {
  TestFrame a(32, 18, kPixelFormatBGRA8), out(32, 18, kPixelFormatBGRA8);
  a.Fill([](float u, float v) { return PictureA(u, v, true); });
  ASSERT_TRUE(RenderGpu(Info(), a, nullptr, out, 1.0));
  EXPECT_EQ(out.Picture8(), std::vector<uint8_t>(32 * 18 * 4, 0));
  ASSERT_TRUE(RenderGpu(Info(), a, nullptr, out, 0.0));
  EXPECT_GE(Psnr(out.Picture8(), a.Picture8()), 50.0);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryTransitionOnGpu, ::testing::ValuesIn(AllIds()), IdName);

// Textures whose region of interest is only part of them: the effect reads
// and writes that region alone.
TEST_F(GpuTransitions, RendersTheRegionOfInterestOnly) {
  const TransitionInfo& info = *FindTransition(12);  // Push samples across the whole picture
  const int w = 64, h = 36, fullW = 90, fullH = 50, x0 = 11, y0 = 7;
  TestFrame a(w, h, kPixelFormatBGRA8), b(w, h, kPixelFormatBGRA8), cpu(w, h, kPixelFormatBGRA8);
  a.Fill([](float u, float v) { return PictureA(u, v, false); });
  b.Fill([](float u, float v) { return PictureB(u, v, false); });
  ASSERT_TRUE(RenderCpu(info, a, &b, cpu, 0.3));

  // Each input placed at (x0, y0) of a larger texture filled with red.
  auto place = [&](TestFrame& picture) {
    TestFrame big(fullW, fullH, kPixelFormatBGRA8);
    big.Fill([](float, float) { return Rgba{1.0f, 0.0f, 0.0f, 1.0f}; });
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) big.Set(x0 + x, y0 + y, picture.Get(x, y));
    TextureParams tex{};
    bool ok = false;
    EXPECT_TRUE(m_host->CreateTexture(m_ctx, &tex, nullptr, fullW, fullH, kPixelFormatBGRA8, big.Params()->buffer,
                                      big.Params()->span, &ok));
    tex.roiX = x0;
    tex.roiY = y0;
    tex.roiWidth = w;
    tex.roiHeight = h;
    return tex;
  };
  TextureParams texA = place(a), texB = place(b);
  TextureParams out{};
  bool ok = false;
  ASSERT_TRUE(m_host->CreateTexture(m_ctx, &out, nullptr, fullW, fullH, kPixelFormatBGRA8, nullptr, 0, &ok));
  out.roiX = 20;
  out.roiY = 3;
  out.roiWidth = w;
  out.roiHeight = h;
  auto effect = MakeEffect(info);
  RenderInfo render = MakeRenderInfo(0.3);
  ASSERT_TRUE(effect->RenderOnGPU(1, m_host, m_ctx, &texA, &texB, &out, &render));
  TestFrame gpu(w, h, kPixelFormatBGRA8);
  ASSERT_TRUE(m_host->DumpTexture(m_ctx, out, w, h, gpu.Params()->span, gpu.Params()->buffer));
  EXPECT_GE(Psnr(cpu.Picture8(), gpu.Picture8()), 40.0);
  m_host->FreeTexture(texA);
  m_host->FreeTexture(texB);
  m_host->FreeTexture(out);
}

// Frames at other times reach the GPU render too, and are given back.
TEST_F(GpuTransitions, EchoFramesOnTheGpu) {
  const TransitionInfo& echo = *FindTransition(5);
  m_values->ServeFrames(true);
  EXPECT_GE(CompareRenders(echo, 160, 90, kPixelFormatBGRA8, 0.5), 40.0);
  EXPECT_EQ(m_values->FramesOut(), 0);
  EXPECT_GT(m_values->FramesAsked(), 0);
}

// Parameter values from the host reach the shader as they reach the CPU function.
TEST_F(GpuTransitions, HostValuesReachTheShader) {
  const TransitionInfo& iris = *FindTransition(8);
  m_values->SetValue(0, MakeIntParam(kParamPopup, 4));
  m_values->SetValue(1, MakePointParam(0.3f, 0.7f));
  m_values->SetValue(5, MakeSliderParam(0.3f));
  m_values->SetValue(6, MakeIntParam(kParamColor, 0x00FF8000));
  EXPECT_GE(CompareRenders(iris, 160, 90, kPixelFormatBGRA8, 0.4), 40.0);
}

// Bad textures are refused before anything is drawn.
TEST_F(GpuTransitions, RefusesUnusableTextures) {
  auto effect = MakeEffect(*FindTransition(0));
  RenderInfo render = MakeRenderInfo(0.5);
  TextureParams none{}, out{};
  bool ok = false;
  ASSERT_TRUE(m_host->CreateTexture(m_ctx, &out, nullptr, 8, 8, kPixelFormatBGRA8, nullptr, 0, &ok));
  EXPECT_FALSE(effect->RenderOnGPU(1, m_host, m_ctx, &none, nullptr, &out, &render));
  EXPECT_FALSE(effect->RenderOnGPU(1, m_host, m_ctx, &out, nullptr, nullptr, &render));
  EXPECT_FALSE(effect->RenderOnGPU(1, nullptr, m_ctx, &out, nullptr, &out, &render));
  EXPECT_FALSE(effect->RenderOnGPU(1, m_host, m_ctx, &out, nullptr, &out, nullptr));
  TextureParams empty = out;
  empty.roiWidth = 0;
  EXPECT_FALSE(effect->RenderOnGPU(1, m_host, m_ctx, &out, nullptr, &empty, &render));
  m_host->FreeTexture(out);
}

}  // namespace
}  // namespace TransitionTest
