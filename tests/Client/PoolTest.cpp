// The server pool with the real server program: ports, launching, reuse,
// a second server for overlapping renders, and shutting servers down.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "Tarrow/Client/InterProcessVideoEffect.h"
#include "Tarrow/Client/InterProcessVideoEffectManager.h"
#include "Tarrow/proto/tarrow.grpc.pb.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/ScratchFolder.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using Pool = TWC::InterProcessVideoEffectManager;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientTest::WaitForServersOfEndedClients();
    m_pool = Pool::Create(QXString(ClientTest::TarrowAppPath().c_str()));
  }
  void TearDown() override {
    m_pool.reset();
    ClientTest::KillTarrowProcesses(getpid());
    // The next test expects the ports free: a killed server must be gone.
    AllServersGone();
  }

  static std::vector<pid_t> Servers() { return ClientTest::TarrowProcesses(getpid()); }
  static bool AllServersGone() {
    return ClientTest::WaitUntil([] { return Servers().empty(); }, 8s);
  }

  std::shared_ptr<Pool> m_pool;
};

TEST_F(PoolTest, TheFirstRenderStartsOneServerOnTheFirstPortPair) {
  std::shared_ptr<TWC::InterProcessVideoEffect> renderer = m_pool->GetRenderer(nullptr);
  ASSERT_TRUE(renderer);
  EXPECT_EQ(m_pool->ServerPorts(), std::vector<unsigned int>{40070});
  EXPECT_EQ(m_pool->NextPort(), 40072);
  std::vector<pid_t> servers = Servers();
  ASSERT_EQ(servers.size(), 1u);
  std::vector<std::string> args = ClientTest::CommandLine(servers[0]);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"-SERVERPORT", "40070", "-CLIENTPORT", "40071", "-PROCESSID",
                                      std::to_string(getpid())}));

  // A free renderer is handed out again without another start.
  TWC::InterProcessVideoEffect* first = renderer.get();
  renderer.reset();
  renderer = m_pool->GetRenderer(nullptr);
  EXPECT_EQ(renderer.get(), first);
  EXPECT_EQ(Servers().size(), 1u);

  renderer.reset();
  m_pool.reset();
  EXPECT_TRUE(AllServersGone());
}

TEST_F(PoolTest, ABusyServerMakesTheNextRenderStartASecondOne) {
  std::shared_ptr<TWC::InterProcessVideoEffect> first = m_pool->GetRenderer(nullptr);
  std::shared_ptr<TWC::InterProcessVideoEffect> second = m_pool->GetRenderer(nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(m_pool->ServerPorts(), (std::vector<unsigned int>{40070, 40072}));
  EXPECT_EQ(Servers().size(), 2u);

  // A handle that outlives every other owner of the pool gives its renderer
  // back first; then the pool goes and shuts both servers down.
  second.reset();
  m_pool.reset();
  EXPECT_EQ(Servers().size(), 2u);
  first.reset();
  EXPECT_TRUE(AllServersGone());
}

// Another program's gRPC server on `port` of the loopback interface.
std::unique_ptr<grpc::Server> HoldPort(int port, grpc::Service* service) {
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials());
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder.RegisterService(service);
  return builder.BuildAndStart();
}

TEST_F(PoolTest, APortWhereAnotherServerAnswersIsSkipped) {
  // A gRPC server without the render service: it answers, but not as ours.
  Tarrow::TarrowServer::Service unimplemented;
  std::unique_ptr<grpc::Server> other = HoldPort(40070, &unimplemented);
  ASSERT_TRUE(other);

  std::shared_ptr<TWC::InterProcessVideoEffect> renderer = m_pool->GetRenderer(nullptr);
  ASSERT_TRUE(renderer);
  // The search goes on one port higher; the pair follows from there.
  EXPECT_EQ(m_pool->ServerPorts(), std::vector<unsigned int>{40071});
  EXPECT_EQ(m_pool->NextPort(), 40073);
  other->Shutdown();
}

// A plain TCP listener on `port` of the loopback interface that never accepts
// and never speaks: connections complete in the backlog and hear nothing.
class SilentListener {
 public:
  explicit SilentListener(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
    m_listening = bind(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && listen(m_fd, 64) == 0;
  }
  ~SilentListener() { close(m_fd); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool Listening() const { return m_listening; }

 private:
  int m_fd;
  bool m_listening = false;
};

TEST_F(PoolTest, APortWhereSomethingListensButNeverAnswersIsSkipped) {
  SilentListener other(40070);
  ASSERT_TRUE(other.Listening());

  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<TWC::InterProcessVideoEffect> renderer = m_pool->GetRenderer(nullptr);
  const auto spent = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(renderer);
  EXPECT_EQ(m_pool->ServerPorts(), std::vector<unsigned int>{40071});
  EXPECT_EQ(m_pool->NextPort(), 40073);
  // The probe gives up on the silent port after a short while; a server
  // start itself takes a second or two.
  EXPECT_LT(spent, 20s);
}

TEST_F(PoolTest, APairWhoseClientPortAnotherProgramHoldsIsSkipped) {
  // Nobody answers on 40070, but 40071 is taken: a server there would send
  // its frame requests to that program, and its effects would get no frames.
  Tarrow::TarrowClient::Service unimplemented;
  std::unique_ptr<grpc::Server> other = HoldPort(40071, &unimplemented);
  ASSERT_TRUE(other);

  std::shared_ptr<TWC::InterProcessVideoEffect> renderer = m_pool->GetRenderer(nullptr);
  ASSERT_TRUE(renderer);
  EXPECT_EQ(m_pool->ServerPorts(), std::vector<unsigned int>{40072});
  EXPECT_EQ(m_pool->NextPort(), 40074);
  std::vector<pid_t> servers = Servers();
  ASSERT_EQ(servers.size(), 1u);
  std::vector<std::string> args = ClientTest::CommandLine(servers[0]);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 5),
            (std::vector<std::string>{"-SERVERPORT", "40072", "-CLIENTPORT", "40073"}));
  other->Shutdown();
}

// A render service of another user that poses as this client's server: it
// answers the probe of a free port as nobody would, then as the server
// launched for this client, and says every render succeeded.
class Impostor final : public Tarrow::TarrowServer::Service {
 public:
  Impostor(int port, pid_t client) : m_port(port), m_client(client) {}
  grpc::Status GetServerInformation(grpc::ServerContext*, const Tarrow::GetServerInformationParams*,
                                    Tarrow::ServerInformation* reply) override {
    if (m_probes++ == 0) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "not yet");
    reply->set_serverprocessid(static_cast<uint32_t>(getpid()));
    reply->set_clientprocessid(static_cast<uint32_t>(m_client));
    reply->set_port(static_cast<uint32_t>(m_port));
    return grpc::Status::OK;
  }
  grpc::Status Render(grpc::ServerContext*, const Tarrow::RenderParams*, Tarrow::Status* reply) override {
    reply->set_code(Tarrow::EC_Success);
    return grpc::Status::OK;
  }

 private:
  int m_port;
  pid_t m_client;
  std::atomic<int> m_probes{0};
};

bool SomethingListensOn(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
  close(fd);
  return connected;
}

TEST_F(PoolTest, AServerOfAnotherUserIsSkippedHoweverItAnswers) {
  const pid_t client = getpid();
  std::string why;
  TestSupport::ChildProcess impostor = TestSupport::ChildProcess::ForkAsOtherUser(
      [client] {
        Impostor service(40070, client);
        std::unique_ptr<grpc::Server> server = HoldPort(40070, &service);
        if (server) server->Wait();
        return 1;
      },
      &why);
  if (!impostor.started()) GTEST_SKIP() << why;
  ASSERT_TRUE(ClientTest::WaitUntil([] { return SomethingListensOn(40070); }, 10s));

  std::shared_ptr<TWC::InterProcessVideoEffect> renderer = m_pool->GetRenderer(nullptr);
  ASSERT_TRUE(renderer);
  EXPECT_EQ(m_pool->ServerPorts(), std::vector<unsigned int>{40071});
  // The server launched on 40070 could not listen there and ends by itself.
  ASSERT_TRUE(ClientTest::WaitUntil([] { return Servers().size() == 1; }, 10s));
  EXPECT_EQ(ClientTest::CommandLine(Servers()[0])[2], "40071");
}

// A bundle whose program notes each start in a file and ends at once, as a
// server killed while it starts does.
class DyingServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path program = m_scratch.Path() / "Dying.app" / "Contents" / "Linux" / "Dying";
    fs::create_directories(program.parent_path());
    std::ofstream(program.parent_path().parent_path() / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n"
           "<key>CFBundleExecutable</key><string>Dying</string>\n"
           "<key>CFBundleIdentifier</key><string>com.corvane.test.dying</string>\n"
           "<key>CFBundleName</key><string>Dying</string>\n"
           "<key>CFBundleShortVersionString</key><string>1.0</string>\n"
           "</dict></plist>\n";
    std::ofstream(program) << "#!/bin/sh\necho started >> '" << m_scratch.File("starts") << "'\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  std::string AppPath() const { return m_scratch.File("Dying.app"); }
  size_t Starts() const {
    std::ifstream file(m_scratch.File("starts"));
    size_t lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    return lines;
  }

  TestSupport::ScratchFolder m_scratch{"corvane-dying"};
};

TEST_F(DyingServerTest, AServerThatDiesBeforeItAnswersIsAFailedStartAndNoOtherIsLaunched) {
  std::shared_ptr<Pool> pool = Pool::Create(QXString(AppPath().c_str()));
  // The start runs on a thread of its own, so that a pool that kept
  // launching servers fails the test instead of holding it.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> started = done->get_future();
  std::thread([pool, done] { done->set_value(pool->GetRenderer(nullptr) != nullptr); }).detach();
  ASSERT_EQ(started.wait_for(20s), std::future_status::ready) << "the pool kept starting servers";
  EXPECT_FALSE(started.get());
  EXPECT_EQ(Starts(), 1u);
}

TEST_F(PoolTest, HostDescriptionsAreTakenOnlyWhenGiven) {
  EXPECT_FALSE(m_pool->SetHostInformation(nullptr));
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  info.name = "Editor";
  info.version = 5;
  info.revision = -1;
  info.build = -1;
  EXPECT_TRUE(m_pool->SetHostInformation(&info));
  // With a server running the description is sent to it as well.
  std::shared_ptr<TWC::InterProcessVideoEffect> renderer = m_pool->GetRenderer(nullptr);
  ASSERT_TRUE(renderer);
  EXPECT_TRUE(m_pool->SetHostInformation(&info));
}

}  // namespace
