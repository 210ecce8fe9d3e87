// The manager's contexts: its own surfaceless one, hosts' contexts it wraps,
// and serialised use from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "GLTestSupport.h"

namespace ZoetraGL::ResourceManagerTest {
namespace {

using OwnContextTest = ManagerTest;

TEST_F(OwnContextTest, WorksWithNothingCurrentAndLeavesNothingCurrent) {
  ASSERT_EQ(Platform::GetCurrentGLContext(), nullptr);
  IGLContext* ctx = m_manager->GetContext(nullptr);
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(ctx->MakeCurrent());
  EXPECT_NE(Platform::GetCurrentGLContext(), nullptr);

  const auto* info = static_cast<const GLContextDescription*>(ctx->GetContextInfo());
  EXPECT_EQ(info->recordVersion, kContextDescriptionVersion);
  EXPECT_GE(info->majorVersion, 2);
  EXPECT_GT(info->maxTextureSize, 0);
  EXPECT_NE(info->features & kContextFeatureFramebufferObjects, 0);
  EXPECT_NE(info->renderer[0], '\0');

  ctx->BlendColor(0.25f, 0.5f, 0.75f, 1.0f);
  float blend[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  ctx->GetFloatv(GL_BLEND_COLOR, blend, 4);
  EXPECT_EQ(blend[2], 0.75f);
  EXPECT_EQ(blend[4], 9.0f) << "no more than count values are written";
  ctx->Enable(GL_BLEND);
  int enabled = 0;
  ctx->GetIntegerv(GL_BLEND, &enabled, 1);
  EXPECT_EQ(enabled, 1);
  ctx->Disable(GL_BLEND);

  m_manager->ReleaseContext(ctx);
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
}

TEST_F(OwnContextTest, NestedUseOnOneThreadKeepsTheContextCurrent) {
  IGLContext* outer = m_manager->GetContext(nullptr);
  ASSERT_TRUE(outer->MakeCurrent());
  Platform::GLContextRef own = Platform::GetCurrentGLContext();
  IGLContext* inner = m_manager->GetContext(own);  // a host asking for "the current context"
  ASSERT_NE(inner, nullptr);
  m_manager->ReleaseContext(inner);
  EXPECT_EQ(Platform::GetCurrentGLContext(), own);
  m_manager->ReleaseContext(outer);
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
}

TEST_F(OwnContextTest, OneThreadAtATime) {
  IGLContext* held = m_manager->GetContext(nullptr);
  ASSERT_NE(held, nullptr);
  std::atomic<bool> otherHasIt{false};
  std::thread other([&] {
    IGLContext* ctx = m_manager->GetContext(nullptr);  // waits for the main thread
    otherHasIt = true;
    EXPECT_TRUE(ctx->MakeCurrent());
    m_manager->ReleaseContext(ctx);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(otherHasIt);
  m_manager->ReleaseContext(held);
  other.join();
  EXPECT_TRUE(otherHasIt);
}

TEST_F(OwnContextTest, TwoThreadsRenderWithContextLock) {
  constexpr int kRounds = 20;
  std::atomic<int> failures{0};
  std::atomic<int> inside{0};
  auto work = [&](unsigned char value) {
    for (int round = 0; round < kRounds; ++round) {
      m_manager->ContextLock(nullptr);
      if (++inside != 1) ++failures;
      IGLContext* ctx = m_manager->GetContext(nullptr);
      if (ctx == nullptr || !ctx->MakeCurrent()) {
        ++failures;
      } else {
        const unsigned char pixels[4] = {value, value, value, value};
        bool ok = false;
        TextureParams tex = m_manager->CreateTexture(ctx, "t", 1, 1, kPixelFormatBGRA8,
                                                    const_cast<unsigned char*>(pixels), 4, 0, &ok);
        unsigned char back[4] = {};
        if (!ok || !m_manager->DumpTexture(ctx, tex, 1, 1, 4, back) || back[0] != value) ++failures;
        const GLuint name = tex.texture ? tex.texture->GetTextureName() : 0;
        m_manager->FreeTexture(tex);
        if (glIsTexture(name)) ++failures;
      }
      --inside;
      m_manager->ReleaseContext(ctx);
      m_manager->ContextUnlock(nullptr);
      if (Platform::GetCurrentGLContext() != nullptr) ++failures;
    }
  };
  std::thread first(work, 11);
  std::thread second(work, 22);
  first.join();
  second.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(ManagerTest, HostContextIsWrappedAndLeftCurrent) {
  Platform::GLContextRef host = Platform::CreateGLContext();
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(Platform::SetCurrentGLContext(host));
  IGLContext* ctx = m_manager->GetContext(host);
  ASSERT_NE(ctx, nullptr);
  bool ok = false;
  TextureParams tex = m_manager->CreateTexture(ctx, "host", 4, 4, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
  ASSERT_TRUE(ok);
  const GLuint name = tex.texture->GetTextureName();
  m_manager->FreeTexture(tex);
  EXPECT_FALSE(glIsTexture(name));
  m_manager->ReleaseContext(ctx);
  EXPECT_EQ(Platform::GetCurrentGLContext(), host) << "the host's context stays as the host left it";

  int notAContext = 0;
  EXPECT_EQ(m_manager->GetContext(&notAContext), nullptr);
  Platform::SetCurrentGLContext(nullptr);
  Platform::DestroyGLContext(host);
}

TEST_F(ManagerTest, ObjectsOfTheOwnContextAreFreedWithNothingCurrent) {
  IGLContext* ctx = m_manager->GetContext(nullptr);
  ASSERT_TRUE(ctx->MakeCurrent());
  bool ok = false;
  TextureParams tex = m_manager->CreateTexture(ctx, "late", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
  ASSERT_TRUE(ok);
  const GLuint name = tex.texture->GetTextureName();
  m_manager->ReleaseContext(ctx);
  ASSERT_EQ(Platform::GetCurrentGLContext(), nullptr);
  m_manager->FreeTexture(tex);  // switches to the own context for the deletion
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);

  ctx = m_manager->GetContext(nullptr);
  ASSERT_TRUE(ctx->MakeCurrent());
  EXPECT_FALSE(glIsTexture(name));
  m_manager->ReleaseContext(ctx);
}

TEST_F(OwnContextTest, AnotherThreadFreesWhatTheHolderMadeOnceItLetsGo) {
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    IGLContext* ctx = m_manager->GetContext(nullptr);
    ASSERT_TRUE(ctx->MakeCurrent());
    bool ok = false;
    TextureParams tex = m_manager->CreateTexture(ctx, "shared", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
    ASSERT_TRUE(ok);
    const GLuint name = tex.texture->GetTextureName();
    std::thread freer([&] {
      m_manager->FreeTexture(tex);  // waits for the main thread's hold, then deletes in the own context
      EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 2));
    m_manager->ReleaseContext(ctx);
    freer.join();

    ctx = m_manager->GetContext(nullptr);
    ASSERT_TRUE(ctx->MakeCurrent());
    EXPECT_FALSE(glIsTexture(name)) << "round " << round;
    m_manager->ReleaseContext(ctx);
  }
}

TEST_F(ManagerTest, ObjectsOfAHostContextCurrentElsewhereAreFreedThereLater) {
  Platform::GLContextRef host = Platform::CreateGLContext();
  ASSERT_NE(host, nullptr);
  std::atomic<int> step{0};
  TextureParams tex = {};
  IGLBuffer* buffer = nullptr;
  GLuint textureName = 0;
  GLuint bufferName = 0;
  auto waitFor = [&](int value) {
    while (step.load() < value) std::this_thread::yield();
  };
  std::thread hostThread([&] {
    if (!Platform::SetCurrentGLContext(host)) {
      ADD_FAILURE() << "the host's context cannot be made current";
      step = 1;
      return;
    }
    IGLContext* ctx = m_manager->GetContext(host);
    bool ok = false;
    tex = m_manager->CreateTexture(ctx, "host", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
    buffer = m_manager->CreateBuffer(ctx, "host", 16, GL_STATIC_DRAW, nullptr, &ok);
    textureName = tex.texture ? tex.texture->GetTextureName() : 0;
    bufferName = buffer ? buffer->GetBufferName() : 0;
    m_manager->ReleaseContext(ctx);
    step = 1;
    waitFor(2);  // the main thread frees them while the host's context is current here
    EXPECT_TRUE(glIsTexture(textureName));
    ctx = m_manager->GetContext(host);  // the next use of the context deletes them
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_FALSE(glIsBuffer(bufferName));
    m_manager->ReleaseContext(ctx);
    Platform::SetCurrentGLContext(nullptr);
  });
  waitFor(1);
  EXPECT_NE(textureName, 0u);
  EXPECT_NE(bufferName, 0u);
  m_manager->FreeTexture(tex);
  m_manager->FreeBuffer(buffer);
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
  step = 2;
  hostThread.join();
  Platform::DestroyGLContext(host);
}

TEST_F(ManagerTest, ExternalContextSession) {
  Platform::GLContextRef host = Platform::CreateGLContext();
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(m_manager->FinishUsingExternalContext(host)) << "never started";
  ASSERT_TRUE(m_manager->StartUsingExternalContext(host));
  IGLContext* ctx = m_manager->BeginOpenGLWithExternalContext(host);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Platform::GetCurrentGLContext(), host);
  m_manager->EndOpenGLWithExternalContext(ctx);
  m_manager->ContextLock(host);
  EXPECT_TRUE(m_manager->FinishUsingExternalContext(host));
  m_manager->ContextUnlock(host);
  EXPECT_FALSE(m_manager->FinishUsingExternalContext(host));
  EXPECT_FALSE(m_manager->StartUsingExternalContext(nullptr));
  Platform::SetCurrentGLContext(nullptr);
  Platform::DestroyGLContext(host);
}

TEST_F(ManagerTest, AnswersItsWholeInterfaceChain) {
  for (const _GUID* iid : {&IID_IUnknown, &IID_ResourceManagerGL, &IID_ResourceManagerGL2, &IID_ResourceManagerGL3,
                           &IID_ResourceManagerGLExternalContext, &IID_ResourceManagerGLCreateTextureEx}) {
    void* face = nullptr;
    ASSERT_EQ(m_manager->QueryInterface(*iid, &face), S_OK);
    EXPECT_EQ(face, static_cast<IResourceManagerGLCreateTextureEx*>(m_manager));
    static_cast<IUnknown*>(face)->Release();
  }
  void* face = reinterpret_cast<void*>(1);
  EXPECT_EQ(m_manager->QueryInterface(IID_GLTexture, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

TEST_F(ManagerTest, NothingIsMadeWithoutACurrentContext) {
  ASSERT_EQ(Platform::GetCurrentGLContext(), nullptr);
  bool ok = true;
  TextureParams tex = m_manager->CreateTexture(nullptr, "none", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
  EXPECT_EQ(tex.texture, nullptr);
  EXPECT_FALSE(ok);
  char error[1024] = {};
  EXPECT_EQ(m_manager->CreateShader(nullptr, "void main(){}", nullptr, nullptr, 14, 0, 0, 0, 0, 0, 0, 0, 0, error, 1023),
            nullptr);
  EXPECT_NE(error[0], '\0');
  EXPECT_FALSE(m_manager->SetRenderTarget(nullptr, nullptr, 0, false, false));
}

}  // namespace
}  // namespace ZoetraGL::ResourceManagerTest
