// The effects creator and the proxy effect, over a stand-in plug-in manager.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tarrow/Client/EffectsCreator.h"
#include "Tarrow/Client/InterProcessVideoEffectManager.h"
#include "Tarrow/Client/TarrowClient.h"
#include "Tarrow/Client/VideoEffectInstance.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Client/FakeObjects.h"
#include "tests/Support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using ClientTest::FakeEffect;
using ClientTest::FakeHost;
using ClientTest::TestFrame;

// A plug-in manager that makes FakeEffects and remembers the families asked for.
class FakeManager final : public ComObject<IZoetra> {
 public:
  FakeManager() { AnswerInterface(IID_Zoetra, static_cast<IZoetra*>(this)); }
  IVideoEffect* CreateEffect(const char* family, unsigned int) override {
    families.push_back(family);
    return std::string(family) == "Unknown" ? nullptr : new FakeEffect(withFaces);
  }
  IFrameProcessor* GetFrameProcessor() override { return nullptr; }
  IPresetStore* GetPresetStore(const char*, unsigned int) override { return nullptr; }
  IResourceManagerGL* GetResourceManagerGL() override { return nullptr; }
  bool SetHostInformation(const HostInfoEx*) override { return true; }

  std::vector<std::string> families;
  bool withFaces = true;
};

class ProxyTest : public ::testing::Test {
 protected:
  // An application bundle folder that exists but whose program cannot run.
  QXString BrokenApp() {
    fs::create_directories(m_dir / "Tarrow.app" / "Contents" / "Linux");
    return QXString((m_dir / "Tarrow.app").c_str());
  }

  ComSmartPtr<IOutOfProcessEffectsCreator> Creator(IZoetra* manager, const QXString& app) {
    return ComSmartPtr<IOutOfProcessEffectsCreator>(new TWC::EffectsCreator(manager, app));
  }

  TestSupport::ScratchFolder m_scratch{"corvane-proxy"};
  const fs::path m_dir = m_scratch.Path();
  ComSmartPtr<FakeManager> m_manager{new FakeManager};
};

TEST_F(ProxyTest, ACreatorWithoutManagerOrServerApplicationMakesNothing) {
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  for (auto [manager, app] : {std::pair<IZoetra*, QXString>{nullptr, BrokenApp()},
                              std::pair<IZoetra*, QXString>{m_manager.Get(), QXString("/nonexistent/Tarrow.app")}}) {
    ComSmartPtr<IOutOfProcessEffectsCreator> creator = Creator(manager, app);
    EXPECT_EQ(creator->CreateEffect("Transitions", 1), nullptr);
    EXPECT_FALSE(creator->SetHostInformation(&info));
  }
  EXPECT_TRUE(m_manager->families.empty());
}

TEST_F(ProxyTest, QueryInterfaceOnTheCreator) {
  ComSmartPtr<IOutOfProcessEffectsCreator> creator = Creator(m_manager.Get(), BrokenApp());
  EXPECT_EQ(creator->QueryInterface(IID_OutOfProcessEffectsCreator, nullptr), E_POINTER);
  void* face = nullptr;
  ASSERT_EQ(creator->QueryInterface(IID_OutOfProcessEffectsCreator, &face), S_OK);
  EXPECT_EQ(face, creator.Get());
  static_cast<IUnknown*>(face)->Release();
  EXPECT_EQ(creator->QueryInterface(IID_VideoEffect, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

TEST_F(ProxyTest, TheProxyWrapsTheInProcessEffectOfTheFamily) {
  ComSmartPtr<IOutOfProcessEffectsCreator> creator = Creator(m_manager.Get(), BrokenApp());
  ComSmartPtr<IVideoEffect> proxy(creator->CreateEffect("Transitions [OOP]", 3));
  ASSERT_TRUE(proxy);
  // The manager is asked for the in-process family, never for itself again.
  EXPECT_EQ(m_manager->families, std::vector<std::string>{"Transitions"});
  EXPECT_EQ(creator->CreateEffect("Unknown", 3), nullptr);

  EXPECT_STREQ(proxy->GetName(), "Fake");
  EXPECT_EQ(proxy->GetCaps(), kEffectCapTransition);
  EXPECT_STREQ(proxy->EnumPreset(0), "Preset");
  EffectParam value{};
  EXPECT_TRUE(proxy->EnumPresetData(0, 0, &value));

  ComSmartPtr<IEffectUniqueId> uniqueId = proxy.Query<IEffectUniqueId>(IID_EffectUniqueId);
  ASSERT_TRUE(uniqueId);
  uniqueId->SetId(41);
  EXPECT_EQ(uniqueId->GetId(), 41u);
  ComSmartPtr<IParamToolTip> tips = proxy.Query<IParamToolTip>(IID_ParamToolTip);
  ASSERT_TRUE(tips);
  EXPECT_STREQ(tips->EnumToolTip(0), "Tip");
  EXPECT_EQ(proxy->QueryInterface(IID_VideoEffect, nullptr), E_POINTER);
}

TEST_F(ProxyTest, FacesTheWrappedEffectLacksAreNotAnswered) {
  m_manager->withFaces = false;
  ComSmartPtr<IOutOfProcessEffectsCreator> creator = Creator(m_manager.Get(), BrokenApp());
  ComSmartPtr<IVideoEffect> proxy(creator->CreateEffect("Transitions", 3));
  ASSERT_TRUE(proxy);
  void* face = &face;
  EXPECT_EQ(proxy->QueryInterface(IID_EffectUniqueId, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(proxy->QueryInterface(IID_ParamToolTip, &face), E_NOINTERFACE);
  auto* instance = static_cast<TWC::VideoEffectInstance*>(proxy.Get());
  EXPECT_EQ(instance->GetId(), 0u);
  EXPECT_EQ(instance->EnumToolTip(0), nullptr);
}

// With a server that cannot be started, the first render still gives a frame,
// rendered in process, and the proxy stays in process.
TEST_F(ProxyTest, WhenNoServerCanBeHadTheFrameIsRenderedInProcess) {
  ComSmartPtr<IOutOfProcessEffectsCreator> creator = Creator(m_manager.Get(), BrokenApp());
  ComSmartPtr<IVideoEffect> proxy(creator->CreateEffect("Transitions", 3));
  ASSERT_TRUE(proxy);
  auto* instance = static_cast<TWC::VideoEffectInstance*>(proxy.Get());
  ComSmartPtr<FakeHost> host(new FakeHost);
  TestFrame in1(4, 4, 1), out(4, 4, 0);
  RenderInfo info{};
  info.size = 64;

  // The host can ask why the render did not go out of process.
  ComSmartPtr<IEffectErrorInfo> error = proxy.Query<IEffectErrorInfo>(IID_EffectErrorInfo);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetLastErrorText(), nullptr);

  EXPECT_FALSE(instance->IsInProcess());
  ASSERT_TRUE(proxy->Render(host.Get(), &in1.frame, nullptr, &out.frame, &info));
  EXPECT_TRUE(instance->IsInProcess());
  EXPECT_EQ(out.pixels, std::vector<uint8_t>(out.pixels.size(), 0x5A));
  ASSERT_NE(error->GetLastErrorText(), nullptr);
  const std::string reason = error->GetLastErrorText();
  EXPECT_EQ(reason, "no render server could be started");
  ASSERT_TRUE(proxy->Render(host.Get(), &in1.frame, nullptr, &out.frame, &info));
  EXPECT_EQ(error->GetLastErrorText(), reason);  // the reason stays
  EXPECT_TRUE(ClientTest::TarrowProcesses(getpid()).empty());
}

}  // namespace
