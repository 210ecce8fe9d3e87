// Whole out-of-process renders as an editor plug-in makes them: effects of
// "Transitions [OOP]" from the plug-in manager, rendered by real Tarrow
// servers, compared with the same effects rendered in this process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/Renderers.h"
#include "Tools/TestPattern.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Client/EditorHost.h"
#include "tests/Support/ChildProcess.h"

using namespace std::chrono_literals;
using Tools::Picture;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr unsigned int kEchoDissolve = 5;  // asks for frames at other times

class OutOfProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientTest::WaitForServersOfEndedClients();
    m_segmentsBefore = ClientTest::SharedMemoryNames();
    m_editor = std::make_unique<ClientTest::EditorHost>();
    ASSERT_TRUE(m_editor->Loaded());
    m_a = Tools::DrawPattern(Tools::PatternKind::kBars, kWidth, kHeight);
    m_b = Tools::DrawPattern(Tools::PatternKind::kRings, kWidth, kHeight);
  }
  void TearDown() override {
    m_editor.reset();
    const bool serversEnded = ClientTest::WaitUntil([] { return Servers().empty(); }, 8s);
    ClientTest::KillTarrowProcesses(getpid());
    EXPECT_TRUE(serversEnded) << "servers still running after the client let go of them";
    // Neither the client's segments nor the servers' are left behind.
    EXPECT_EQ(ClientTest::NewNames(m_segmentsBefore, ClientTest::SharedMemoryNames()), std::set<std::string>());
  }

  static std::vector<pid_t> Servers() { return ClientTest::TarrowProcesses(getpid()); }
  Picture Blank() const { return Picture(kWidth, kHeight, false); }

  // The proxy of `id` with the host answering its defaults.
  ComSmartPtr<IVideoEffect> Proxy(unsigned int id) {
    ComSmartPtr<IVideoEffect> proxy = m_editor->Create(ClientTest::kOutOfProcessFamily, id);
    if (proxy) m_editor->UseDefaults(proxy.Get());
    return proxy;
  }
  Picture GpuReference(unsigned int id, double progress) {
    ComSmartPtr<IVideoEffect> effect = m_editor->Create(ClientTest::kFamily, id);
    Picture out = Blank();
    EXPECT_TRUE(effect && m_editor->RenderOnGpu(effect.Get(), m_a, m_b, out, progress));
    return out;
  }
  Picture CpuReference(unsigned int id, double progress) {
    ComSmartPtr<IVideoEffect> effect = m_editor->Create(ClientTest::kFamily, id);
    Picture out = Blank();
    EXPECT_TRUE(effect && m_editor->Render(effect.Get(), m_a, m_b, out, progress));
    return out;
  }

  std::set<std::string> m_segmentsBefore;
  std::unique_ptr<ClientTest::EditorHost> m_editor;
  Picture m_a;
  Picture m_b;
};

TEST_F(OutOfProcessTest, EveryTransitionRendersInTheServerAsOnTheGpuHere) {
  int effects = 0;
  for (unsigned int id = 0;; ++id) {
    ComSmartPtr<IVideoEffect> proxy = Proxy(id);
    if (!proxy) break;
    ++effects;
    SCOPED_TRACE(std::string("effect ") + std::to_string(id) + " " + proxy->GetName());
    Picture remote = Blank();
    ASSERT_TRUE(m_editor->Render(proxy.Get(), m_a, m_b, remote, 0.4));
    EXPECT_LE(ClientTest::MaxDifference(remote, GpuReference(id, 0.4)), 1);
  }
  EXPECT_GT(effects, 0);
  // One server did all of it, on the first port pair, for this process.
  std::vector<pid_t> servers = Servers();
  ASSERT_EQ(servers.size(), 1u);
  std::vector<std::string> args = ClientTest::CommandLine(servers[0]);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"-SERVERPORT", "40070", "-CLIENTPORT", "40071", "-PROCESSID",
                                      std::to_string(getpid())}));
}

TEST_F(OutOfProcessTest, FramesAtOtherTimesComeThroughTheFrameService) {
  ClientTest::ClipFrames clip(kWidth, kHeight);
  clip.renderThread = std::this_thread::get_id();
  m_editor->Host()->SetFrameSource(&clip);
  ComSmartPtr<IVideoEffect> proxy = Proxy(kEchoDissolve);
  ASSERT_TRUE(proxy);
  ASSERT_NE(proxy->GetCaps() & kEffectCapUsesFrames, 0u);

  Picture remote = Blank();
  ASSERT_TRUE(m_editor->Render(proxy.Get(), m_a, m_b, remote, 0.5));
  EXPECT_GT(clip.requests, 0);
  EXPECT_TRUE(clip.askedOnAnotherThread);
  EXPECT_EQ(Servers().size(), 1u);
  EXPECT_LE(ClientTest::MaxDifference(remote, GpuReference(kEchoDissolve, 0.5)), 1);
  m_editor->Host()->SetFrameSource(nullptr);
}

TEST_F(OutOfProcessTest, AfterTheServerIsKilledTheProxyRendersInProcessForGood) {
  ComSmartPtr<IVideoEffect> proxy = Proxy(0);
  ASSERT_TRUE(proxy);
  Picture out = Blank();
  ASSERT_TRUE(m_editor->Render(proxy.Get(), m_a, m_b, out, 0.3));
  ASSERT_EQ(Servers().size(), 1u);
  ClientTest::KillTarrowProcesses(getpid());
  ASSERT_TRUE(ClientTest::WaitUntil([] { return Servers().empty(); }, 5s));

  // The render that meets the dead server still gives a correct frame, and
  // the host can ask why it was made in process.
  ComSmartPtr<IEffectErrorInfo> error = proxy.Query<IEffectErrorInfo>(IID_EffectErrorInfo);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetLastErrorText(), nullptr);
  const Picture cpu = CpuReference(0, 0.3);
  out = Blank();
  ASSERT_TRUE(m_editor->Render(proxy.Get(), m_a, m_b, out, 0.3));
  EXPECT_LE(ClientTest::MaxDifference(out, cpu), 1);
  ASSERT_NE(error->GetLastErrorText(), nullptr);
  EXPECT_EQ(std::string(error->GetLastErrorText()).rfind("the call to the render server failed: ", 0), 0u)
      << error->GetLastErrorText();

  // From now on nothing dials the server's port, and no server is started.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int reuse = 1;  // the killed server's connections may linger on the port
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(40070);
  inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
  // The killed server's end of the client's connection holds the port until the
  // client has closed its end, which a loaded machine may take a moment to do.
  ASSERT_TRUE(ClientTest::WaitUntil(
      [&] { return bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0; }, 5s));
  ASSERT_EQ(listen(listener, 4), 0);
  for (int i = 0; i < 3; ++i) {
    out = Blank();
    ASSERT_TRUE(m_editor->Render(proxy.Get(), m_a, m_b, out, 0.3));
    EXPECT_LE(ClientTest::MaxDifference(out, cpu), 1);
  }
  EXPECT_LT(accept(listener, nullptr, nullptr), 0);
  close(listener);
  EXPECT_TRUE(Servers().empty());
}

// A host that describes its output wrongly (a depth unlike its pixel format):
// the server refuses the frame, and its reason reaches the host.
TEST_F(OutOfProcessTest, AFrameTheServerRefusesLeavesTheServersReasonWithTheProxy) {
  ComSmartPtr<IVideoEffect> proxy = Proxy(0);
  ASSERT_TRUE(proxy);
  ComSmartPtr<IEffectErrorInfo> error = proxy.Query<IEffectErrorInfo>(IID_EffectErrorInfo);
  ASSERT_TRUE(error);
  Picture out = Blank();
  FrameParams in1 = m_a.Frame(), in2 = m_b.Frame(), result = out.Frame();
  result.depth = 3;
  RenderInfo info = Tools::MakeRenderInfo(0.5, 0, 1, 25.0);
  proxy->Render(m_editor->Host(), &in1, &in2, &result, &info);  // rendered in process, if the effect can
  ASSERT_NE(error->GetLastErrorText(), nullptr);
  EXPECT_STREQ(error->GetLastErrorText(),
               "the render server refused: output frame has depth 3 but pixel format 0 takes 4 bytes per pixel");
  EXPECT_EQ(Servers().size(), 1u);  // a running server answered
}

TEST_F(OutOfProcessTest, RendersAtTheSameTimeStartASecondServer) {
  ComSmartPtr<IVideoEffect> first = Proxy(0);
  ComSmartPtr<IVideoEffect> second = Proxy(1);
  ASSERT_TRUE(first && second);
  // A first render starts the first server; then two renders overlap.
  Picture warmUp = Blank();
  ASSERT_TRUE(m_editor->Render(first.Get(), m_a, m_b, warmUp, 0.5));
  ASSERT_EQ(Servers().size(), 1u);

  Picture big1(1280, 720, false), big2(1280, 720, false);
  Picture a = Tools::DrawPattern(Tools::PatternKind::kBars, 1280, 720);
  Picture b = Tools::DrawPattern(Tools::PatternKind::kRings, 1280, 720);
  bool ok1 = false, ok2 = false;
  for (int round = 0; round < 5 && Servers().size() < 2; ++round) {
    std::thread other([&] { ok2 = m_editor->Render(second.Get(), a, b, big2, 0.5); });
    ok1 = m_editor->Render(first.Get(), a, b, big1, 0.5);
    other.join();
    ASSERT_TRUE(ok1 && ok2);
  }
  EXPECT_EQ(Servers().size(), 2u);
}

TEST_F(OutOfProcessTest, ReleasingTheCreatorAndEveryProxyShutsTheServersDown) {
  {
    ComSmartPtr<IVideoEffect> proxy = Proxy(2);
    ASSERT_TRUE(proxy);
    Picture out = Blank();
    ASSERT_TRUE(m_editor->Render(proxy.Get(), m_a, m_b, out, 0.6));
    ASSERT_EQ(Servers().size(), 1u);
  }
  const auto released = std::chrono::steady_clock::now();
  m_editor->Release();
  EXPECT_TRUE(ClientTest::WaitUntil([] { return Servers().empty(); }, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - released, 5s);
}

// A client that renders once and exits without releasing anything.
TEST_F(OutOfProcessTest, ServersOfAClientThatExitedEndByThemselves) {
  TestSupport::ChildProcess client(CORVANE_TEST_BINARY_DIR "/client_exiting_helper", {});
  ASSERT_TRUE(client.started());
  std::optional<int> status = client.WaitForExit(30s);
  ASSERT_TRUE(status.has_value());
  ASSERT_EQ(*status, 0) << "the exiting client did not render in a server";
  const auto exited = std::chrono::steady_clock::now();
  const pid_t clientPid = client.pid();
  EXPECT_TRUE(ClientTest::WaitUntil([&] { return ClientTest::TarrowProcesses(clientPid).empty(); }, 15s));
  // The servers test their client every 5 s and stop within a second.
  EXPECT_LT(std::chrono::steady_clock::now() - exited, 8s);
  ClientTest::KillTarrowProcesses(clientPid);
}

}  // namespace
