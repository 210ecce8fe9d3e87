#include "tests/Render/RenderTestSupport.h"

#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tarrow/Common/Utility.h"
#include "tests/Support/LoopbackPort.h"

using namespace std::chrono_literals;

namespace RenderTest {

std::string SharedFolder() { return CORVANE_RENDER_TEST_ROOT "/Library/Application Support/Corvane/Common"; }

Picture::Picture(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4, 0) {}

Picture Picture::Pattern(int w, int h, int seed) {
  Picture picture(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = picture.bytes.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = static_cast<unsigned char>(x * 3 + seed);
      p[1] = static_cast<unsigned char>(y * 5 + seed * 2);
      p[2] = static_cast<unsigned char>((x + y) * 7 + seed * 3);
      p[3] = 255;
    }
  }
  return picture;
}

FrameParams Picture::Frame() {
  return FrameParams{bytes.data(), width, height, width * 4, 4, 0, 0, kPixelFormatBGRA8, false, false};
}

bool ClientFrame::Place(Picture& picture, bool copy) {
  width = picture.width;
  height = picture.height;
  return TW::Utility::SetFrameBufferParams(picture.Frame(), &message, &segment, nullptr, copy).ok();
}

Picture ClientFrame::Read() const {
  Picture picture(width, height);
  std::memcpy(picture.bytes.data(), segment.GetBuffer(), picture.bytes.size());
  return picture;
}

// ---------------------------------------------------------------------------

FrameService::FrameService() {
  m_handler = [](const Tarrow::GetFrameParams& request, Tarrow::GetFrameResponse* reply) {
    const Tarrow::FrameParams& wanted = request.framebuffer().frameparams();
    WritePicture(request, Picture::Pattern(wanted.width(), wanted.height(), 7), reply);
  };
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
  builder.RegisterService(this);
  m_server = builder.BuildAndStart();
}

FrameService::~FrameService() {
  if (m_server) m_server->Shutdown();
}

void FrameService::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handler = std::move(handler);
}

std::vector<FrameRequest> FrameService::Requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

grpc::Status FrameService::GetFrame(grpc::ServerContext*, const Tarrow::GetFrameParams* request,
                                    Tarrow::GetFrameResponse* reply) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(FrameRequest{*request});
    handler = m_handler;
  }
  handler(*request, reply);
  return grpc::Status::OK;
}

void FrameService::WritePicture(const Tarrow::GetFrameParams& request, const Picture& picture,
                                Tarrow::GetFrameResponse* reply) {
  Tarrow::FrameParams* written = reply->mutable_outputframeparams();
  written->set_width(picture.width);
  written->set_height(picture.height);
  written->set_span(picture.width * 4);
  written->set_depth(4);
  written->set_format(kPixelFormatBGRA8);
  const Tarrow::SharedMemoryParams& shared = request.framebuffer().sharedmemory();
  if (picture.bytes.size() > shared.size()) {
    reply->mutable_status()->set_code(Tarrow::EC_MemoryIsNotEnough);
    return;
  }
  CSharedMemory segment;
  if (!segment.InitSharedMemory(shared.id(), false, shared.size())) {
    reply->mutable_status()->set_code(Tarrow::EC_Fail);
    return;
  }
  std::memcpy(segment.GetBuffer(), picture.bytes.data(), picture.bytes.size());
  reply->mutable_status()->set_code(Tarrow::EC_Success);
}

// ---------------------------------------------------------------------------

bool SegmentExists(const std::string& logicalName) {
  struct stat st {};
  return stat(("/dev/shm/" + CSharedMemory::SystemName(logicalName)).c_str(), &st) == 0;
}

TarrowProcess::TarrowProcess(int clientPort, pid_t clientPid) : m_port(TestSupport::FreeLoopbackPort()) {
  const std::string program = SharedFolder() + "/Tarrow.app/Contents/Linux/Tarrow";
  const pid_t watched = clientPid != 0 ? clientPid : getpid();
  m_process = std::make_unique<TestSupport::ChildProcess>(
      program, std::vector<std::string>{"-SERVERPORT", std::to_string(m_port), "-CLIENTPORT",
                                        std::to_string(clientPort), "-PROCESSID", std::to_string(watched)});
  // The program needs a moment to listen: retry the connection soon rather
  // than after gRPC's default back-off of a second.
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 20);
  arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 20);
  arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 100);
  m_channel = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(m_port), grpc::InsecureChannelCredentials(),
                                        arguments);
  m_stub = Tarrow::TarrowServer::NewStub(m_channel);
  if (!m_process->started()) return;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + 1s);
    Tarrow::ServerInformation info;
    if (m_stub->GetServerInformation(&context, Tarrow::GetServerInformationParams(), &info).ok()) {
      m_serving = true;
      return;
    }
    if (!m_process->running()) return;
    std::this_thread::sleep_for(50ms);
  }
}

TarrowProcess::~TarrowProcess() {
  if (m_process->running()) ShutDown(5s);
}

std::optional<int> TarrowProcess::ShutDown(std::chrono::milliseconds timeout) {
  grpc::ClientContext context;
  Tarrow::Status reply;
  m_stub->Shutdown(&context, Tarrow::ShutdownParams(), &reply);
  return m_process->WaitForExit(timeout);
}

}  // namespace RenderTest
