// Test side of the out-of-process pair: a real Tarrow program started in the
// render test root, frames placed into segments the way the client places
// them, and a TarrowClient frame service of the test's own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "Contract/EffectRecords.h"
#include "Common/SharedMemory.h"
#include "Tarrow/proto/tarrow.grpc.pb.h"
#include "tests/Support/ChildProcess.h"

namespace RenderTest {

// The test root's shared folder, where Tarrow.app, Zoetra.bundle and the
// effect libraries lie.
std::string SharedFolder();

// A BGRA8 picture in memory.
struct Picture {
  Picture(int width, int height);
  // Every pixel gets its own colour from `seed`; alpha is opaque.
  static Picture Pattern(int width, int height, int seed);

  const unsigned char* Pixel(int x, int y) const { return bytes.data() + (static_cast<size_t>(y) * width + x) * 4; }
  FrameParams Frame();

  int width, height;
  std::vector<unsigned char> bytes;
};

// A frame as the client sends it: its own segment and the message naming it.
struct ClientFrame {
  // Copies `picture` into a new segment (`copy` false: an output to be filled).
  bool Place(Picture& picture, bool copy);
  // The pixels now in the segment, as a picture of the placed size.
  Picture Read() const;

  CSharedMemory segment;
  Tarrow::FrameBuffer message;
  int width = 0, height = 0;
};

// A GetFrame request as the frame service received it.
struct FrameRequest {
  Tarrow::GetFrameParams params;
};

// The TarrowClient frame service, listening on 127.0.0.1 at a port of the
// system's choosing. Each request goes to the handler set by the test; the
// default one writes Picture::Pattern(width, height, 7) of the requested
// geometry into the server's segment.
class FrameService final : public Tarrow::TarrowClient::Service {
 public:
  using Handler = std::function<void(const Tarrow::GetFrameParams&, Tarrow::GetFrameResponse*)>;

  FrameService();
  ~FrameService() override;

  int Port() const { return m_port; }
  void SetHandler(Handler handler);
  std::vector<FrameRequest> Requests();

  grpc::Status GetFrame(grpc::ServerContext* context, const Tarrow::GetFrameParams* request,
                        Tarrow::GetFrameResponse* reply) override;

  // Writes `picture` packed into the segment a request names and describes
  // it in the reply with code 0; code 4 and the needed geometry when it does
  // not fit; code 1 when the segment cannot be attached.
  static void WritePicture(const Tarrow::GetFrameParams& request, const Picture& picture,
                           Tarrow::GetFrameResponse* reply);

 private:
  std::unique_ptr<grpc::Server> m_server;
  int m_port = 0;
  std::mutex m_mutex;
  Handler m_handler;
  std::vector<FrameRequest> m_requests;
};

// A Tarrow program serving on a free port for the test, its client port
// pointing at `clientPort`, watching process `clientPid` (this test process
// when 0).
class TarrowProcess {
 public:
  explicit TarrowProcess(int clientPort, pid_t clientPid = 0);
  ~TarrowProcess();

  // Whether it started and serves.
  bool Serving() const { return m_serving; }
  int Port() const { return m_port; }
  pid_t Pid() const { return m_process->pid(); }
  bool Running() { return m_process->running(); }
  Tarrow::TarrowServer::Stub& Stub() { return *m_stub; }
  std::shared_ptr<grpc::Channel> Channel() const { return m_channel; }

  // Asks it to shut down and waits for its exit status.
  std::optional<int> ShutDown(std::chrono::milliseconds timeout);
  // Waits for its exit status without asking it to end.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) { return m_process->WaitForExit(timeout); }

 private:
  int m_port;
  std::unique_ptr<TestSupport::ChildProcess> m_process;
  std::shared_ptr<grpc::Channel> m_channel;
  std::unique_ptr<Tarrow::TarrowServer::Stub> m_stub;
  bool m_serving = false;
};


// Whether a segment of this logical name exists in the system.
bool SegmentExists(const std::string& logicalName);

}  // namespace RenderTest
