// Runs the real server program and watches it start, serve and end.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Tarrow/proto/tarrow.grpc.pb.h"
#include "tests/Support/ChildProcess.h"

using namespace std::chrono_literals;
using TestSupport::ChildProcess;

namespace {

const std::string kTarrow =
    CORVANE_BUILD_ROOT "/Library/Application Support/Corvane/Common/Tarrow.app/Contents/Linux/Tarrow";

// A TCP socket of this process, closed on destruction.
class Socket {
 public:
  Socket() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {}
  ~Socket() {
    if (m_fd >= 0) close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool Bind(const char* address, int port) {
    sockaddr_in where = Address(address, port);
    return bind(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
  }
  bool Listen() { return listen(m_fd, 1) == 0; }
  bool Connect(const char* address, int port) {
    sockaddr_in where = Address(address, port);
    return connect(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
  }
  int LocalPort() const {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&where), &size);
    return ntohs(where.sin_port);
  }

 private:
  static sockaddr_in Address(const char* address, int port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &where.sin_addr);
    return where;
  }

  int m_fd;
};

// A port on which nothing listens right now.
int FreePort() {
  Socket probe;
  if (!probe.Bind("127.0.0.1", 0)) return 0;
  return probe.LocalPort();
}

bool Accepts(const char* address, int port) { return Socket().Connect(address, port); }

bool StartsListening(ChildProcess& server, int port) {
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    if (Accepts("127.0.0.1", port)) return true;
    if (!server.running()) return false;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::unique_ptr<Tarrow::TarrowServer::Stub> Dial(int port) {
  return Tarrow::TarrowServer::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
}

std::optional<Tarrow::ServerInformation> GetServerInformation(int port) {
  grpc::ClientContext context;
  Tarrow::ServerInformation reply;
  if (!Dial(port)->GetServerInformation(&context, Tarrow::GetServerInformationParams(), &reply).ok()) {
    return std::nullopt;
  }
  return reply;
}

bool CallShutdown(int port) {
  grpc::ClientContext context;
  Tarrow::Status reply;
  return Dial(port)->Shutdown(&context, Tarrow::ShutdownParams(), &reply).ok() &&
         reply.code() == Tarrow::EC_Success;
}

std::string Decimal(long value) { return std::to_string(value); }

// The local IPv4 addresses that are not loopback addresses.
std::vector<std::string> OtherLocalAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
    if (std::string(text).rfind("127.", 0) != 0) addresses.push_back(text);
  }
  freeifaddrs(list);
  return addresses;
}

// A server serving on its own port and watching this test program.
class ServingTarrow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(m_port, 0);
    m_server.emplace(kTarrow, std::vector<std::string>{"-SERVERPORT", Decimal(m_port), "-CLIENTPORT",
                                                       Decimal(FreePort()), "-PROCESSID", Decimal(getpid())});
    ASSERT_TRUE(StartsListening(*m_server, m_port));
  }

  int m_port = FreePort();
  std::optional<ChildProcess> m_server;
};

}  // namespace

// The command line: keys, values and the cases where nothing is started.
// "{port}" is the port the server should use, "{other}" a port it must not
// use, "{pid}" the id of this test program.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  bool serves;
  bool watchesTestProgram;  // else the watched id is 0
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class TarrowCommandLineTest : public testing::TestWithParam<CommandLineCase> {
 protected:
  std::vector<std::string> Arguments() const {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
      Replace(arg, "{port}", Decimal(m_port));
      Replace(arg, "{other}", Decimal(m_otherPort));
      Replace(arg, "{pid}", Decimal(getpid()));
    }
    return args;
  }

  int m_port = FreePort();
  int m_otherPort = FreePort();

 private:
  static void Replace(std::string& text, const std::string& what, const std::string& with) {
    if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  }
};

TEST_P(TarrowCommandLineTest, StartsAsTheArgumentsSay) {
  ASSERT_GT(m_port, 0);
  ASSERT_NE(m_port, m_otherPort);
  ChildProcess server(kTarrow, Arguments());
  ASSERT_TRUE(server.started());

  if (!GetParam().serves) {
    bool listened = false;
    for (auto deadline = std::chrono::steady_clock::now() + 3s;
         server.running() && std::chrono::steady_clock::now() < deadline;) {
      listened = listened || Accepts("127.0.0.1", m_port);
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(server.WaitForExit(0ms), 0) << "the program should end at once with status 0";
    EXPECT_FALSE(listened);
    return;
  }

  ASSERT_TRUE(StartsListening(server, m_port));
  std::optional<Tarrow::ServerInformation> info = GetServerInformation(m_port);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->port(), static_cast<uint32_t>(m_port));
  EXPECT_EQ(info->serverprocessid(), static_cast<uint32_t>(server.pid()));
  EXPECT_EQ(info->clientprocessid(), GetParam().watchesTestProgram ? static_cast<uint32_t>(getpid()) : 0u);
  EXPECT_FALSE(Accepts("127.0.0.1", m_otherPort));

  ASSERT_TRUE(CallShutdown(m_port));
  EXPECT_EQ(server.WaitForExit(3s), 0) << "the program should end about a second after Shutdown";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, TarrowCommandLineTest,
    testing::Values(
        CommandLineCase{"NoArguments", {}, false, false},
        CommandLineCase{"FirstArgumentWithoutDash", {"SERVERPORT", "-SERVERPORT", "{port}"}, false, false},
        CommandLineCase{"PortZero", {"-SERVERPORT", "0", "-PROCESSID", "{pid}"}, false, false},
        CommandLineCase{"PortNotANumber", {"-SERVERPORT", "port{port}", "-PROCESSID", "{pid}"}, false, false},
        CommandLineCase{"PortWithoutValue", {"-PROCESSID", "{pid}", "-SERVERPORT"}, false, false},
        CommandLineCase{"LowerCaseKeys", {"-serverport", "{port}", "-clientport", "1", "-processid", "{pid}"}, true,
                        true},
        CommandLineCase{"MixedCaseKeys", {"-ServerPort", "{port}", "-ProcessID", "{pid}"}, true, true},
        CommandLineCase{"KeyInLastPositionIgnored", {"-SERVERPORT", "{port}", "-PROCESSID", "{pid}", "-SERVERPORT"},
                        true, true},
        CommandLineCase{"LaterPortWins", {"-SERVERPORT", "{other}", "-PROCESSID", "{pid}", "-SERVERPORT", "{port}"},
                        true, true},
        CommandLineCase{"UnknownKeysSkipped", {"-VERBOSE", "-SERVERPORT", "{port}", "-PROCESSID", "{pid}"}, true,
                        true},
        CommandLineCase{"ValueIsAlsoAKey", {"-PROCESSID", "-SERVERPORT", "{port}"}, true, false},
        CommandLineCase{"BlanksSignAndTrailingText", {"-SERVERPORT", " +{port}th", "-PROCESSID", "{pid}"}, true,
                        true}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(TarrowProgramTest, PortTakenByAnotherListenerEndsAtOnce) {
  Socket taken;
  ASSERT_TRUE(taken.Bind("127.0.0.1", 0));
  ASSERT_TRUE(taken.Listen());
  ChildProcess server(kTarrow, {"-SERVERPORT", Decimal(taken.LocalPort()), "-PROCESSID", Decimal(getpid())});
  EXPECT_EQ(server.WaitForExit(3s), 0);
}

TEST_F(ServingTarrow, SecondServerOnTheSamePortEndsAndTheFirstKeepsServing) {
  ChildProcess second(kTarrow, {"-SERVERPORT", Decimal(m_port), "-PROCESSID", Decimal(getpid())});
  EXPECT_EQ(second.WaitForExit(3s), 0);
  for (int call = 0; call < 4; ++call) {  // calls would reach both if the port were shared
    std::optional<Tarrow::ServerInformation> info = GetServerInformation(m_port);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->serverprocessid(), static_cast<uint32_t>(m_server->pid()));
  }
}

TEST_F(ServingTarrow, ListensOnLoopbackOnly) {
  EXPECT_TRUE(Accepts("127.0.0.1", m_port));
  EXPECT_FALSE(Accepts("127.0.0.2", m_port));  // a server on all interfaces would accept here
  for (const std::string& address : OtherLocalAddresses()) {
    EXPECT_FALSE(Accepts(address.c_str(), m_port)) << address;
  }
}

TEST_F(ServingTarrow, ShutdownCallEndsTheProgram) {
  ASSERT_TRUE(CallShutdown(m_port));
  EXPECT_EQ(m_server->WaitForExit(3s), 0);
}

TEST_F(ServingTarrow, AnEmptyRenderRequestIsAnsweredWithAFailureCode) {
  grpc::ClientContext context;
  Tarrow::Status reply;
  grpc::Status status = Dial(m_port)->Render(&context, Tarrow::RenderParams(), &reply);
  EXPECT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(reply.code(), static_cast<uint32_t>(Tarrow::EC_Fail));
}

TEST(TarrowProgramTest, EndsWhenTheClientProcessIsKilled) {
  ChildProcess client = TestSupport::StartSleeper();
  ASSERT_TRUE(client.started());
  int port = FreePort();
  ChildProcess server(kTarrow, {"-SERVERPORT", Decimal(port), "-PROCESSID", Decimal(client.pid())});
  ASSERT_TRUE(StartsListening(server, port));
  client.Kill();
  EXPECT_EQ(server.WaitForExit(9s), 0) << "the client is tested every 5 seconds";
}

TEST(TarrowProgramTest, EndsWhenTheClientProcessIsGoneAtStart) {
  ChildProcess server(kTarrow,
                      {"-SERVERPORT", Decimal(FreePort()), "-PROCESSID", Decimal(TestSupport::GoneProcessId())});
  EXPECT_EQ(server.WaitForExit(9s), 0);
}
