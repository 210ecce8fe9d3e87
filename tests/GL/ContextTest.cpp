// The manager's contexts: its own surfaceless one, hosts' contexts it wraps,
// and serialised use from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "GLTestSupport.h"

namespace ZoetraGL::Testing {
namespace {

using OwnContextTest = ManagerTest;

TEST_F(OwnContextTest, WorksWithNothingCurrentAndLeavesNothingCurrent) {
  ASSERT_EQ(Platform::GetCurrentGLContext(), nullptr);
  IGLContext* ctx = manager_->GetContext(nullptr);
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

  manager_->ReleaseContext(ctx);
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
}

TEST_F(OwnContextTest, NestedUseOnOneThreadKeepsTheContextCurrent) {
  IGLContext* outer = manager_->GetContext(nullptr);
  ASSERT_TRUE(outer->MakeCurrent());
  Platform::GLContextRef own = Platform::GetCurrentGLContext();
  IGLContext* inner = manager_->GetContext(own);  // a host asking for "the current context"
  ASSERT_NE(inner, nullptr);
  manager_->ReleaseContext(inner);
  EXPECT_EQ(Platform::GetCurrentGLContext(), own);
  manager_->ReleaseContext(outer);
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
}

TEST_F(OwnContextTest, OneThreadAtATime) {
  IGLContext* held = manager_->GetContext(nullptr);
  ASSERT_NE(held, nullptr);
  std::atomic<bool> otherHasIt{false};
  std::thread other([&] {
    IGLContext* ctx = manager_->GetContext(nullptr);  // waits for the main thread
    otherHasIt = true;
    EXPECT_TRUE(ctx->MakeCurrent());
    manager_->ReleaseContext(ctx);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(otherHasIt);
  manager_->ReleaseContext(held);
  other.join();
  EXPECT_TRUE(otherHasIt);
}

TEST_F(OwnContextTest, TwoThreadsRenderWithContextLock) {
  constexpr int kRounds = 20;
  std::atomic<int> failures{0};
  std::atomic<int> inside{0};
  auto work = [&](unsigned char value) {
    for (int round = 0; round < kRounds; ++round) {
      manager_->ContextLock(nullptr);
      if (++inside != 1) ++failures;
      IGLContext* ctx = manager_->GetContext(nullptr);
      if (ctx == nullptr || !ctx->MakeCurrent()) {
        ++failures;
      } else {
        const unsigned char pixels[4] = {value, value, value, value};
        bool ok = false;
        TextureParams tex = manager_->CreateTexture(ctx, "t", 1, 1, kPixelFormatBGRA8,
                                                    const_cast<unsigned char*>(pixels), 4, 0, &ok);
        unsigned char back[4] = {};
        if (!ok || !manager_->DumpTexture(ctx, tex, 1, 1, 4, back) || back[0] != value) ++failures;
        const GLuint name = tex.texture ? tex.texture->GetTextureName() : 0;
        manager_->FreeTexture(tex);
        if (glIsTexture(name)) ++failures;
      }
      --inside;
      manager_->ReleaseContext(ctx);
      manager_->ContextUnlock(nullptr);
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
  IGLContext* ctx = manager_->GetContext(host);
  ASSERT_NE(ctx, nullptr);
  bool ok = false;
  TextureParams tex = manager_->CreateTexture(ctx, "host", 4, 4, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
  ASSERT_TRUE(ok);
  const GLuint name = tex.texture->GetTextureName();
  manager_->FreeTexture(tex);
  EXPECT_FALSE(glIsTexture(name));
  manager_->ReleaseContext(ctx);
  EXPECT_EQ(Platform::GetCurrentGLContext(), host) << "the host's context stays as the host left it";

  int notAContext = 0;
  EXPECT_EQ(manager_->GetContext(&notAContext), nullptr);
  Platform::SetCurrentGLContext(nullptr);
  Platform::DestroyGLContext(host);
}

TEST_F(ManagerTest, ObjectsOfTheOwnContextAreFreedWithNothingCurrent) {
  IGLContext* ctx = manager_->GetContext(nullptr);
  ASSERT_TRUE(ctx->MakeCurrent());
  bool ok = false;
  TextureParams tex = manager_->CreateTexture(ctx, "late", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
  ASSERT_TRUE(ok);
  const GLuint name = tex.texture->GetTextureName();
  manager_->ReleaseContext(ctx);
  ASSERT_EQ(Platform::GetCurrentGLContext(), nullptr);
  manager_->FreeTexture(tex);  // switches to the own context for the deletion
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);

  ctx = manager_->GetContext(nullptr);
  ASSERT_TRUE(ctx->MakeCurrent());
  EXPECT_FALSE(glIsTexture(name));
  manager_->ReleaseContext(ctx);
}

TEST_F(OwnContextTest, AnotherThreadFreesWhatTheHolderMadeOnceItLetsGo) {
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    IGLContext* ctx = manager_->GetContext(nullptr);
    ASSERT_TRUE(ctx->MakeCurrent());
    bool ok = false;
    TextureParams tex = manager_->CreateTexture(ctx, "shared", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
    ASSERT_TRUE(ok);
    const GLuint name = tex.texture->GetTextureName();
    std::thread freer([&] {
      manager_->FreeTexture(tex);  // waits for the main thread's hold, then deletes in the own context
      EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 2));
    manager_->ReleaseContext(ctx);
    freer.join();

    ctx = manager_->GetContext(nullptr);
    ASSERT_TRUE(ctx->MakeCurrent());
    EXPECT_FALSE(glIsTexture(name)) << "round " << round;
    manager_->ReleaseContext(ctx);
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
    IGLContext* ctx = manager_->GetContext(host);
    bool ok = false;
    tex = manager_->CreateTexture(ctx, "host", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
    buffer = manager_->CreateBuffer(ctx, "host", 16, GL_STATIC_DRAW, nullptr, &ok);
    textureName = tex.texture ? tex.texture->GetTextureName() : 0;
    bufferName = buffer ? buffer->GetBufferName() : 0;
    manager_->ReleaseContext(ctx);
    step = 1;
    waitFor(2);  // the main thread frees them while the host's context is current here
    EXPECT_TRUE(glIsTexture(textureName));
    ctx = manager_->GetContext(host);  // the next use of the context deletes them
    EXPECT_FALSE(glIsTexture(textureName));
    EXPECT_FALSE(glIsBuffer(bufferName));
    manager_->ReleaseContext(ctx);
    Platform::SetCurrentGLContext(nullptr);
  });
  waitFor(1);
  EXPECT_NE(textureName, 0u);
  EXPECT_NE(bufferName, 0u);
  manager_->FreeTexture(tex);
  manager_->FreeBuffer(buffer);
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
  step = 2;
  hostThread.join();
  Platform::DestroyGLContext(host);
}

TEST_F(ManagerTest, ExternalContextSession) {
  Platform::GLContextRef host = Platform::CreateGLContext();
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(manager_->FinishUsingExternalContext(host)) << "never started";
  ASSERT_TRUE(manager_->StartUsingExternalContext(host));
  IGLContext* ctx = manager_->BeginOpenGLWithExternalContext(host);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Platform::GetCurrentGLContext(), host);
  manager_->EndOpenGLWithExternalContext(ctx);
  manager_->ContextLock(host);
  EXPECT_TRUE(manager_->FinishUsingExternalContext(host));
  manager_->ContextUnlock(host);
  EXPECT_FALSE(manager_->FinishUsingExternalContext(host));
  EXPECT_FALSE(manager_->StartUsingExternalContext(nullptr));
  Platform::SetCurrentGLContext(nullptr);
  Platform::DestroyGLContext(host);
}

TEST_F(ManagerTest, AnswersItsWholeInterfaceChain) {
  for (const _GUID* iid : {&IID_IUnknown, &IID_ResourceManagerGL, &IID_ResourceManagerGL2, &IID_ResourceManagerGL3,
                           &IID_ResourceManagerGLExternalContext, &IID_ResourceManagerGLCreateTextureEx}) {
    void* face = nullptr;
    ASSERT_EQ(manager_->QueryInterface(*iid, &face), S_OK);
    EXPECT_EQ(face, static_cast<IResourceManagerGLCreateTextureEx*>(manager_));
    static_cast<IUnknown*>(face)->Release();
  }
  void* face = reinterpret_cast<void*>(1);
  EXPECT_EQ(manager_->QueryInterface(IID_GLTexture, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

TEST_F(ManagerTest, NothingIsMadeWithoutACurrentContext) {
  ASSERT_EQ(Platform::GetCurrentGLContext(), nullptr);
  bool ok = true;
  TextureParams tex = manager_->CreateTexture(nullptr, "none", 2, 2, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
  EXPECT_EQ(tex.texture, nullptr);
  EXPECT_FALSE(ok);
  char error[1024] = {};
  EXPECT_EQ(manager_->CreateShader(nullptr, "void main(){}", nullptr, nullptr, 14, 0, 0, 0, 0, 0, 0, 0, 0, error, 1023),
            nullptr);
  EXPECT_NE(error[0], '\0');
  EXPECT_FALSE(manager_->SetRenderTarget(nullptr, nullptr, 0, false, false));
}

}  // namespace
}  // namespace ZoetraGL::Testing
