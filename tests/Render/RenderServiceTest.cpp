// The real Tarrow program rendering effects from shared-memory segments, with
// a test client on the other side: the four calls, GPU renders checked
// against the CPU, parameters, the frame relay back to the client, and
// requests that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <grpcpp/generic/generic_stub.h>

#include "Common/ComSupport.h"
#include "Common/Posix/LibLinkPosix.h"
#include "Tarrow/Common/Utility.h"
#include "tests/Render/Probe/ProbeIds.h"
#include "tests/Render/RenderTestSupport.h"
#include "tests/Support/LoopbackPort.h"

using namespace std::chrono_literals;
using namespace RenderTest;

namespace {

using namespace RenderProbe;
constexpr const char* kProbeFamily = RenderProbe::kFamily;
constexpr uint32_t kFail = Tarrow::EC_Fail;

const std::string kFrameSegmentPrefix = "TarrowRpcServerImpl_GetFrame_{626DA432-A867-49A5-ADA0-8F95A82FCB32}_";

Tarrow::RenderParams Request(const char* family, uint32_t effectId, ClientFrame* in1, ClientFrame* in2,
                             ClientFrame* out, double progress = 0.5) {
  Tarrow::RenderParams request;
  request.mutable_effectinfo()->set_family(family);
  request.mutable_effectinfo()->set_effectid(effectId);
  if (in1) *request.mutable_framein1() = in1->message;
  if (in2) *request.mutable_framein2() = in2->message;
  if (out) *request.mutable_frameout() = out->message;
  RenderInfo info{};
  info.size = sizeof info;
  info.validFlags = kRenderInfoAll;
  info.progress = progress;
  info.time = progress;
  info.duration = 1.0;
  info.framesPerSec = 25.0;
  info.aspectRatio = 1.0;
  info.field = kFieldWhole;
  info.scale = 1.0;
  TW::Utility::ConvertToGrpcRenderInfo(info, request.mutable_renderinfo());
  return request;
}

void AddParam(Tarrow::RenderParams& request, uint32_t index, const EffectParam& value) {
  Tarrow::EffectParam* param = request.add_param();
  param->set_index(index);
  int64_t data;
  std::memcpy(&data, value.data, sizeof data);
  param->set_data(data);
}

// Cuts the segment of this logical name to no bytes, as a client may do to a
// segment of its own at any moment.
bool TruncateSegment(const std::string& logicalName) {
  const int fd = shm_open(CSharedMemory::SystemName(logicalName).c_str(), O_RDWR, 0);
  if (fd < 0) return false;
  const bool cut = ftruncate(fd, 0) == 0;
  close(fd);
  return cut;
}

// Every pixel of `picture` is `pixel` (bytes in memory order).
::testing::AssertionResult Filled(const Picture& picture, const std::vector<int>& pixel) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.Pixel(x, y);
      for (int c = 0; c < 4; ++c) {
        if (p[c] != pixel[c]) {
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << c << " is "
                                               << int(p[c]) << ", not " << pixel[c];
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The top-left width x height part of `actual` equals that part of `expected`.
::testing::AssertionResult SameCorner(const Picture& actual, const Picture& expected, int width, int height) {
  for (int y = 0; y < height; ++y) {
    if (std::memcmp(actual.Pixel(0, y), expected.Pixel(0, y), static_cast<size_t>(width) * 4) != 0) {
      return ::testing::AssertionFailure() << "row " << y << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// A server serving this test, with the test's frame service behind it.
class RenderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(m_frames.Port(), 0);
    m_server = std::make_unique<TarrowProcess>(m_frames.Port());
    ASSERT_TRUE(m_server->Serving());
  }

  void TearDown() override {
    if (!m_server || !m_server->Serving()) return;
    EXPECT_TRUE(m_server->Running()) << "the server ended during the test";
    EXPECT_EQ(m_server->ShutDown(10s), 0);
    // The server's own segment goes with it.
    EXPECT_FALSE(SegmentExists(kFrameSegmentPrefix + std::to_string(m_server->Port())));
  }

  grpc::Status Call(const Tarrow::RenderParams& request, Tarrow::Status* reply) {
    grpc::ClientContext context;
    return m_server->Stub().Render(&context, request, reply);
  }

  // The reply of a render that must be answered with gRPC OK.
  Tarrow::Status Answer(const Tarrow::RenderParams& request) {
    Tarrow::Status reply;
    grpc::Status status = Call(request, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    if (!status.ok()) reply.set_code(0xFFFFFFFFu);
    return reply;
  }

  // The code of a render that must be answered with gRPC OK.
  uint32_t Render(const Tarrow::RenderParams& request) { return Answer(request).code(); }

  // Renders the probe `id` from two small pictures and answers the output.
  Picture RenderProbe(uint32_t id, uint32_t* code, int width = 16, int height = 8) {
    Picture first = Picture::Pattern(width, height, 1), second = Picture::Pattern(width, height, 2);
    Picture output(width, height);
    ClientFrame in1, in2, out;
    EXPECT_TRUE(in1.Place(first, true) && in2.Place(second, true) && out.Place(output, false));
    *code = Render(Request(kProbeFamily, id, &in1, &in2, &out));
    return out.Read();
  }

  FrameService m_frames;
  std::unique_ptr<TarrowProcess> m_server;
};

// --- The calls ------------------------------------------------------------

TEST_F(RenderServiceTest, ServerInformationTellsItsPortAndWhomItWatches) {
  grpc::ClientContext context;
  Tarrow::ServerInformation info;
  ASSERT_TRUE(m_server->Stub().GetServerInformation(&context, Tarrow::GetServerInformationParams(), &info).ok());
  EXPECT_EQ(info.port(), static_cast<uint32_t>(m_server->Port()));
  EXPECT_EQ(info.clientprocessid(), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(info.serverprocessid(), static_cast<uint32_t>(m_server->Pid()));
}

TEST_F(RenderServiceTest, HostInformationWithoutProductVersionIsAcceptedAndReachesEffects) {
  Tarrow::HostInformation host;
  host.set_name("Editor 12");
  host.set_caps(0x35);
  host.set_instanceid(9);
  grpc::ClientContext context;
  Tarrow::Status reply;
  grpc::Status status = m_server->Stub().SetHostInformation(&context, host, &reply);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(reply.code(), 0u);

  uint32_t code = 0;
  Picture output = RenderProbe(kHost, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(Filled(output, {9, 0x35, 9, 255}));
}

TEST_F(RenderServiceTest, HostInformationWithProductVersionIsAccepted) {
  Tarrow::HostInformation host;
  host.set_name("Cutter");
  host.mutable_productversion()->set_version(7);
  host.mutable_productversion()->set_build(1234);
  host.mutable_productversion()->set_copyright("(c) Maker");
  grpc::ClientContext context;
  Tarrow::Status reply;
  ASSERT_TRUE(m_server->Stub().SetHostInformation(&context, host, &reply).ok());
  EXPECT_EQ(reply.code(), 0u);
  uint32_t code = 0;
  EXPECT_TRUE(Filled(RenderProbe(kHost, &code), {6, 0, 0, 255}));
}

TEST_F(RenderServiceTest, AnEmptyRequestIsAFailure) { EXPECT_EQ(Render(Tarrow::RenderParams()), kFail); }

TEST_F(RenderServiceTest, AnEffectWithoutGPURenderingIsRefusedWithCode2) {
  uint32_t code = 0;
  RenderProbe(kCpuOnly, &code);
  EXPECT_EQ(code, static_cast<uint32_t>(Tarrow::EC_EffectDoesNotWorkOnGPU));
}

TEST_F(RenderServiceTest, AnUnknownEffectIsAFailure) {
  uint32_t code = 0;
  RenderProbe(99, &code);
  EXPECT_EQ(code, kFail);
  Picture first = Picture::Pattern(4, 4, 1), output(4, 4);
  ClientFrame in1, out;
  ASSERT_TRUE(in1.Place(first, true) && out.Place(output, false));
  EXPECT_EQ(Render(Request("NoSuchFamily", 0, &in1, nullptr, &out)), kFail);
}

// --- Parameters and inputs --------------------------------------------------

TEST_F(RenderServiceTest, WithoutDefaultsChangedTheEffectSeesItsDefaultsAndBothInputs) {
  uint32_t code = 1;
  Picture output = RenderProbe(kParameters, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(Filled(output, {3, 200, 25, 255}));  // pop-up 3, checkbox on, slider 0.25, second input
}

TEST_F(RenderServiceTest, WithoutFrameIn2TheEffectGetsNoSecondInput) {
  Picture first = Picture::Pattern(8, 8, 1), output(8, 8);
  ClientFrame in1, out;
  ASSERT_TRUE(in1.Place(first, true) && out.Place(output, false));
  EXPECT_EQ(Render(Request(kProbeFamily, kParameters, &in1, nullptr, &out)), 0u);
  EXPECT_TRUE(Filled(out.Read(), {3, 200, 25, 128}));
}

TEST_F(RenderServiceTest, TheSecondInputIsCutToTheSizeTheFirstInputAndTheOutputShare) {
  struct Case {
    int width, height;        // of the second input
    std::vector<int> seen;    // second width, second height, first width, 255
  };
  // The first input is 12 x 10 and the output 9 x 20: they share 9 x 10.
  for (const Case& c : {Case{16, 12, {9, 10, 9, 255}}, Case{4, 6, {4, 6, 9, 255}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Picture first = Picture::Pattern(12, 10, 1), second = Picture::Pattern(c.width, c.height, 2), output(9, 20);
    ClientFrame in1, in2, out;
    ASSERT_TRUE(in1.Place(first, true) && in2.Place(second, true) && out.Place(output, false));
    ASSERT_EQ(Render(Request(kProbeFamily, kInputSizes, &in1, &in2, &out)), 0u);
    Picture rendered = out.Read();
    const unsigned char* pixel = rendered.Pixel(0, 0);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), c.seen);
  }
}

TEST_F(RenderServiceTest, SentParametersReplaceDefaultsAndIndexesPastTheCountAreIgnored) {
  Picture first = Picture::Pattern(8, 8, 1), output(8, 8);
  ClientFrame in1, out;
  ASSERT_TRUE(in1.Place(first, true) && out.Place(output, false));
  Tarrow::RenderParams request = Request(kProbeFamily, kParameters, &in1, nullptr, &out);
  AddParam(request, 0, MakeSliderParam(0.5f));
  AddParam(request, 1, MakeIntParam(kParamPopup, 7));
  AddParam(request, 4, MakeIntParam(kParamPopup, 1));        // past the four parameters
  AddParam(request, 4000000000u, MakeCheckboxParam(false));  // far past them
  EXPECT_EQ(Render(request), 0u);
  EXPECT_TRUE(Filled(out.Read(), {7, 200, 50, 128}));  // the checkbox keeps its default
}

// --- Overlapping calls ----------------------------------------------------

TEST_F(RenderServiceTest, OverlappingRendersTakeTurnsAndEachGetsItsOwnResult) {
  constexpr int kCallers = 6;
  std::vector<std::future<bool>> results;
  for (int i = 0; i < kCallers; ++i) {
    results.push_back(std::async(std::launch::async, [this, i] {
      Picture first = Picture::Pattern(32, 16, i), output(32, 16);
      ClientFrame in1, out;
      if (!in1.Place(first, true) || !out.Place(output, false)) return false;
      for (int round = 0; round < 3; ++round) {
        Tarrow::RenderParams request = Request(kProbeFamily, kParameters, &in1, nullptr, &out);
        AddParam(request, 1, MakeIntParam(kParamPopup, 10 * i + round));
        Tarrow::Status reply;
        grpc::ClientContext context;
        if (!m_server->Stub().Render(&context, request, &reply).ok() || reply.code() != 0) return false;
        if (!Filled(out.Read(), {10 * i + round, 200, 25, 128})) return false;
      }
      return true;
    }));
  }
  for (int i = 0; i < kCallers; ++i) EXPECT_TRUE(results[i].get()) << "caller " << i;
}

// --- A real effect on the GPU against the CPU -------------------------------

// A host for the CPU render in this process: the effect's defaults, and the
// frames the test's frame service gives the server.
class DefaultsHost final : public ComObject<IVideoHost> {
 public:
  explicit DefaultsHost(IVideoEffect* effect) {
    AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(this));
    for (unsigned int i = 0; i < 1000; ++i) {
      EffectParamSetup setup{};
      if (!effect->EnumParam(i, &setup)) break;
      m_params.push_back(setup.defaultValue);
    }
  }
  bool GetParam(unsigned int index, EffectParam* value, ParamType) override {
    if (!value || index >= m_params.size()) return false;
    *value = m_params[index];
    return true;
  }
  bool SetParam(unsigned int, EffectParam*, bool) override { return false; }
  void* GetFrame(RenderInfo*, FrameParams* frame) override {
    if (!frame) return nullptr;
    m_frames.push_back(std::make_unique<Picture>(Picture::Pattern(frame->width, frame->height, 7)));
    *frame = m_frames.back()->Frame();
    return frame->buffer;
  }
  bool ReleaseFrame(void*, FrameParams*) override { return true; }
  void OnCustomUIEvent(UICallbackParams*) override {}
  HostInfo GetHostInfo() override { return HostInfo{"Render test", nullptr, 0, 0}; }

 private:
  std::vector<EffectParam> m_params;
  std::vector<std::unique_ptr<Picture>> m_frames;
};

double Psnr(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) {
    const double d = double(a.bytes[i]) - double(b.bytes[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.bytes.size());
  return mse == 0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(RenderServiceTest, TransitionsRenderedOnTheGPUInTheServerMatchTheirCPURender) {
  CLibLink link;
  ASSERT_TRUE(link.Load(QXString((SharedFolder() + "/Zoetra.bundle").c_str())));
  IZoetra2* manager = link.GetManager();
  constexpr int kWidth = 96, kHeight = 64;
  Picture first = Picture::Pattern(kWidth, kHeight, 1), second = Picture::Pattern(kWidth, kHeight, 90);
  ClientFrame in1, in2;
  ASSERT_TRUE(in1.Place(first, true) && in2.Place(second, true));

  int rendered = 0;
  for (uint32_t id = 0;; ++id) {
    ComSmartPtr<IVideoEffect> effect(manager->CreateEffect("Transitions", id));
    if (!effect) break;
    SCOPED_TRACE(effect->GetName());
    for (double progress : {0.3, 0.7}) {
      Picture gpu(kWidth, kHeight);
      ClientFrame out;
      ASSERT_TRUE(out.Place(gpu, false));
      ASSERT_EQ(Render(Request("Transitions", id, &in1, &in2, &out, progress)), 0u) << "progress " << progress;

      Picture cpu(kWidth, kHeight);
      FrameParams a = first.Frame(), b = second.Frame(), c = cpu.Frame();
      RenderInfo info = TW::Utility::ConvertToVFXRenderInfo(
          Request("Transitions", id, &in1, &in2, &out, progress).renderinfo());
      ComSmartPtr<DefaultsHost> host(new DefaultsHost(effect.Get()));
      ASSERT_TRUE(effect->Render(host.Get(), &a, &b, &c, &info));
      EXPECT_GE(Psnr(out.Read(), cpu), 30.0) << "progress " << progress;
    }
    ++rendered;
  }
  EXPECT_GT(rendered, 0) << "no effect of the Transitions family was found";
}

// The server keeps its mappings of a client's segments from render to render:
// pixels written anew into a segment, and a segment the client let go and made
// again under the same name, both reach the next render. Cross Dissolve at
// progress 0 shows its first input.
TEST_F(RenderServiceTest, EachRenderSeesWhatTheClientsSegmentsHoldNow) {
  constexpr int kWidth = 16, kHeight = 8;
  Picture first = Picture::Pattern(kWidth, kHeight, 1), second = Picture::Pattern(kWidth, kHeight, 2);
  Picture output(kWidth, kHeight);
  ClientFrame in1, in2, out;
  ASSERT_TRUE(in1.Place(first, true) && in2.Place(second, true) && out.Place(output, false));
  const std::string name = in1.segment.GetName();
  const size_t bytes = first.bytes.size();
  struct Case {
    int seed;
    bool remade;
  };
  for (const Case c : {Case{1, false}, Case{60, false}, Case{120, true}}) {
    SCOPED_TRACE(c.seed);
    const Picture picture = Picture::Pattern(kWidth, kHeight, c.seed);
    if (c.remade) {
      in1.segment.FreeSharedMemory();
      ASSERT_TRUE(in1.segment.InitSharedMemory(name, true, static_cast<unsigned int>(bytes)));
      ASSERT_TRUE(in1.segment.IsOwner());
    }
    std::memcpy(in1.segment.GetBuffer(), picture.bytes.data(), bytes);
    ASSERT_EQ(Render(Request("Transitions", 0, &in1, &in2, &out, 0.0)), 0u);
    EXPECT_GE(Psnr(out.Read(), picture), 40.0);
  }
}

// The server keeps the client's segments mapped from render to render; a
// client may cut one short meanwhile. The render that meets the cut fails
// and says which segment was cut, and the server serves the next request.
TEST_F(RenderServiceTest, ASegmentCutShortUnderTheServerFailsThatRenderSayingWhichAndTheServerServesOn) {
  constexpr int kWidth = 320, kHeight = 240;  // several repacking bands
  struct Case {
    int cut;  // 0 the first input, 1 the second, 2 the output
    const char* message;
  };
  const Case cases[] = {
      {0, "first input frame: its segment was cut short while it was read"},
      {1, "second input frame: its segment was cut short while it was read"},
      {2, "output frame: its segment was cut short while the result was written into it"},
  };
  Picture first = Picture::Pattern(kWidth, kHeight, 1), second = Picture::Pattern(kWidth, kHeight, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Picture output(kWidth, kHeight);
    ClientFrame in1, in2, out;
    ASSERT_TRUE(in1.Place(first, true) && in2.Place(second, true) && out.Place(output, false));
    ASSERT_EQ(Render(Request("Transitions", 0, &in1, &in2, &out, 0.0)), 0u);
    ClientFrame* frames[] = {&in1, &in2, &out};
    ASSERT_TRUE(TruncateSegment(frames[c.cut]->segment.GetName()));

    const Tarrow::Status reply = Answer(Request("Transitions", 0, &in1, &in2, &out, 0.0));
    EXPECT_EQ(reply.code(), kFail);
    EXPECT_EQ(reply.message(), c.message);
    ASSERT_TRUE(m_server->Running());

    Picture again(kWidth, kHeight);
    ClientFrame in1Again, in2Again, outAgain;
    ASSERT_TRUE(in1Again.Place(first, true) && in2Again.Place(second, true) && outAgain.Place(again, false));
    ASSERT_EQ(Render(Request("Transitions", 0, &in1Again, &in2Again, &outAgain, 0.0)), 0u);
    EXPECT_GE(Psnr(outAgain.Read(), first), 40.0);
  }
}

// The id of the effect of that name in the Transitions family, or nothing.
std::optional<uint32_t> TransitionId(IZoetra2* manager, const std::string& name) {
  for (uint32_t id = 0;; ++id) {
    ComSmartPtr<IVideoEffect> effect(manager->CreateEffect("Transitions", id));
    if (!effect) return std::nullopt;
    if (effect->GetName() == name) return id;
  }
}

TEST_F(RenderServiceTest, AnEffectThatAsksForEarlierFramesRendersAtTheLimitsOfTheFrameNumber) {
  CLibLink link;
  ASSERT_TRUE(link.Load(QXString((SharedFolder() + "/Zoetra.bundle").c_str())));
  const std::optional<uint32_t> echo = TransitionId(link.GetManager(), "Echo Dissolve");
  ASSERT_TRUE(echo);
  Picture first = Picture::Pattern(16, 8, 1), second = Picture::Pattern(16, 8, 2), output(16, 8);
  ClientFrame in1, in2, out;
  ASSERT_TRUE(in1.Place(first, true) && in2.Place(second, true) && out.Place(output, false));
  for (int32_t frame : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(frame);
    Tarrow::RenderParams request = Request("Transitions", *echo, &in1, &in2, &out);
    request.mutable_renderinfo()->set_framenumber(frame);
    EXPECT_EQ(Render(request), 0u);
  }
  EXPECT_FALSE(m_frames.Requests().empty()) << "the effect asked for no earlier frame";
}

// --- The frame relay --------------------------------------------------------

class FrameRelayTest : public RenderServiceTest {
 protected:
  // Renders the frame fetcher into an output of `width` x `height`.
  Picture Fetch(int width, int height) {
    uint32_t code = 1;
    Picture output = RenderProbe(kFrameFetcher, &code, width, height);
    EXPECT_EQ(code, 0u);
    return output;
  }
  std::string FrameSegmentName() const { return kFrameSegmentPrefix + std::to_string(m_server->Port()); }
};

TEST_F(FrameRelayTest, TheClientFillsTheServersSegmentAndTheEffectGetsTheFrame) {
  Picture output = Fetch(40, 30);
  EXPECT_TRUE(SameCorner(output, Picture::Pattern(40, 30, 7), 40, 30));
  std::vector<FrameRequest> requests = m_frames.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const Tarrow::FrameBuffer& buffer = requests[0].params.framebuffer();
  EXPECT_EQ(buffer.sharedmemory().id(), FrameSegmentName());
  EXPECT_EQ(buffer.sharedmemory().size(), 1'000'000u);
  EXPECT_EQ(buffer.frameparams().width(), 40);
  EXPECT_EQ(buffer.frameparams().height(), 30);
  EXPECT_EQ(buffer.frameparams().span(), 160);
  EXPECT_DOUBLE_EQ(requests[0].params.renderinfo().progress(), 0.5);
}

TEST_F(FrameRelayTest, ALargeFrameGetsASegmentOfExactlyItsSizeWhichLaterSmallerFramesReuse) {
  Fetch(600, 500);  // 1,200,000 bytes
  Fetch(10, 10);
  std::vector<FrameRequest> requests = m_frames.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].params.framebuffer().sharedmemory().size(), 1'200'000u);
  EXPECT_EQ(requests[1].params.framebuffer().sharedmemory().size(), 1'200'000u);
}

TEST_F(FrameRelayTest, CodeFourMakesTheServerGrowItsSegmentAndAskOnceMore) {
  const Picture large = Picture::Pattern(700, 400, 3);  // 1,120,000 bytes
  m_frames.SetHandler([&large](const Tarrow::GetFrameParams& request, Tarrow::GetFrameResponse* reply) {
    FrameService::WritePicture(request, large, reply);
  });
  Picture output = Fetch(50, 20);
  EXPECT_TRUE(SameCorner(output, large, 50, 20));
  std::vector<FrameRequest> requests = m_frames.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].params.framebuffer().sharedmemory().size(), 1'000'000u);
  EXPECT_EQ(requests[1].params.framebuffer().sharedmemory().size(), 1'120'000u);
  EXPECT_EQ(requests[1].params.framebuffer().sharedmemory().id(), FrameSegmentName());
}

TEST_F(FrameRelayTest, ASecondCodeFourGivesTheEffectNoFrame) {
  m_frames.SetHandler([](const Tarrow::GetFrameParams&, Tarrow::GetFrameResponse* reply) {
    reply->mutable_status()->set_code(Tarrow::EC_MemoryIsNotEnough);
    reply->mutable_outputframeparams()->set_height(2000);
    reply->mutable_outputframeparams()->set_span(4000);
  });
  EXPECT_TRUE(Filled(Fetch(8, 8), {kFetchFailed, kFetchFailed, kFetchFailed, kFetchFailed}));
  EXPECT_EQ(m_frames.Requests().size(), 2u);
}

// Replies that the server must not act on: the effect gets no frame and the
// render goes on.
struct BadReplyCase {
  const char* name;
  uint32_t code;
  bool geometry;
  int width, height, span, depth;
  uint32_t format;
};

const BadReplyCase kBadReplies[] = {
    {"Failure", 1, true, 8, 8, 32, 4, kPixelFormatBGRA8},
    {"UnknownCode", 9, true, 8, 8, 32, 4, kPixelFormatBGRA8},
    {"SuccessWithoutGeometry", 0, false, 0, 0, 0, 0, 0},
    {"LargerThanTheSegment", 0, true, 1000, 1000, 4000, 4, kPixelFormatBGRA8},
    {"HugeHeightTimesSpan", 0, true, 8, 0x7FFFFFFF, 0x7FFFFFFF, 4, kPixelFormatBGRA8},
    {"NegativeSpan", 0, true, 8, 8, -32, 4, kPixelFormatBGRA8},
    {"NegativeHeight", 0, true, 8, -8, 32, 4, kPixelFormatBGRA8},
    {"ZeroHeight", 0, true, 8, 0, 32, 4, kPixelFormatBGRA8},
    {"SpanShorterThanARow", 0, true, 8, 8, 16, 4, kPixelFormatBGRA8},
    {"DepthUnlikeTheFormat", 0, true, 8, 8, 32, 1, kPixelFormatBGRA8},
    {"UnknownFormat", 0, true, 8, 8, 32, 4, 77},
    {"CodeFourWithoutGeometry", 4, false, 0, 0, 0, 0, 0},
    {"CodeFourWithNegativeSize", 4, true, 8, -8, 32, 4, kPixelFormatBGRA8},
    {"CodeFourWithHugeSize", 4, true, 8, 0x7FFFFFFF, 0x7FFFFFFF, 4, kPixelFormatBGRA8},
    // The last row ends inside the 1,000,000-byte segment (243 x 4100 + 4
    // bytes), but the 244 rows of 4100 bytes handed to the effect do not.
    {"LastRowsPaddingPastTheSegment", 0, true, 1, 244, 4100, 4, kPixelFormatBGRA8},
};

TEST_F(FrameRelayTest, RepliesThatDoNotFitGiveTheEffectNoFrame) {
  for (const BadReplyCase& c : kBadReplies) {
    SCOPED_TRACE(c.name);
    m_frames.SetHandler([c](const Tarrow::GetFrameParams&, Tarrow::GetFrameResponse* reply) {
      reply->mutable_status()->set_code(c.code);
      if (!c.geometry) return;
      Tarrow::FrameParams* frame = reply->mutable_outputframeparams();
      frame->set_width(c.width);
      frame->set_height(c.height);
      frame->set_span(c.span);
      frame->set_depth(c.depth);
      frame->set_format(c.format);
    });
    EXPECT_TRUE(Filled(Fetch(8, 8), {kFetchFailed, kFetchFailed, kFetchFailed, kFetchFailed}));
  }
  // The relay still works afterwards.
  m_frames.SetHandler([](const Tarrow::GetFrameParams& request, Tarrow::GetFrameResponse* reply) {
    FrameService::WritePicture(request, Picture::Pattern(8, 8, 5), reply);
  });
  EXPECT_TRUE(SameCorner(Fetch(8, 8), Picture::Pattern(8, 8, 5), 8, 8));
}

TEST_F(FrameRelayTest, ASegmentAKilledServerLeftUnderTheNameIsReplaced) {
  // A server of this port that was killed left its 1,000,000-byte segment.
  const std::string systemName = CSharedMemory::SystemName(FrameSegmentName());
  const int fd = shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 1'000'000), 0);
  close(fd);

  EXPECT_TRUE(SameCorner(Fetch(600, 500), Picture::Pattern(600, 500, 7), 600, 500));  // 1,200,000 bytes
  std::vector<FrameRequest> requests = m_frames.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].params.framebuffer().sharedmemory().id(), FrameSegmentName());
  EXPECT_EQ(requests[0].params.framebuffer().sharedmemory().size(), 1'200'000u);
}

TEST_F(FrameRelayTest, ASegmentNameAnotherUserTookIsLeftToItAndAnotherNameUsed) {
  const std::string systemName = CSharedMemory::SystemName(FrameSegmentName());
  std::string why;
  TestSupport::ChildProcess squatter = TestSupport::ChildProcess::ForkAsOtherUser(
      [&systemName] {
        const int fd = shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        return fd >= 0 && ftruncate(fd, 1'000'000) == 0 ? 0 : 1;
      },
      &why);
  if (!squatter.started()) GTEST_SKIP() << why;
  ASSERT_EQ(squatter.WaitForExit(10s), 0);
  struct Unlink {
    ~Unlink() { shm_unlink(name.c_str()); }
    std::string name;
  } squatted{systemName};

  EXPECT_TRUE(SameCorner(Fetch(40, 30), Picture::Pattern(40, 30, 7), 40, 30));
  std::vector<FrameRequest> requests = m_frames.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string used = requests[0].params.framebuffer().sharedmemory().id();
  EXPECT_NE(used, FrameSegmentName());
  EXPECT_EQ(used.rfind(FrameSegmentName() + "_", 0), 0u) << used;
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + systemName).c_str(), &st), 0);
  EXPECT_NE(st.st_uid, 0u) << "the other user's segment was replaced";
}

TEST_F(FrameRelayTest, ASegmentTheClientCutsShortGivesTheEffectNoFrameAndTheNextFetchANewSegment) {
  m_frames.SetHandler([](const Tarrow::GetFrameParams& request, Tarrow::GetFrameResponse* reply) {
    const Tarrow::FrameParams& wanted = request.framebuffer().frameparams();
    FrameService::WritePicture(request, Picture::Pattern(wanted.width(), wanted.height(), 7), reply);
    TruncateSegment(request.framebuffer().sharedmemory().id());
  });
  EXPECT_TRUE(Filled(Fetch(8, 8), {kFetchFailed, kFetchFailed, kFetchFailed, kFetchFailed}));
  EXPECT_TRUE(m_server->Running());

  m_frames.SetHandler([](const Tarrow::GetFrameParams& request, Tarrow::GetFrameResponse* reply) {
    FrameService::WritePicture(request, Picture::Pattern(8, 8, 5), reply);
  });
  EXPECT_TRUE(SameCorner(Fetch(8, 8), Picture::Pattern(8, 8, 5), 8, 8));
}

TEST_F(FrameRelayTest, AnOutputSegmentCutShortDuringTheRenderCostsOnlyThatRequest) {
  Picture first = Picture::Pattern(64, 64, 1), output(64, 64);
  ClientFrame in1, out;
  ASSERT_TRUE(in1.Place(first, true) && out.Place(output, false));
  // The effect asks for a frame during its render; the client cuts its
  // output segment short while answering.
  const std::string outName = out.message.sharedmemory().id();
  m_frames.SetHandler([outName](const Tarrow::GetFrameParams& request, Tarrow::GetFrameResponse* reply) {
    TruncateSegment(outName);
    FrameService::WritePicture(request, Picture::Pattern(64, 64, 7), reply);
  });
  const Tarrow::Status reply = Answer(Request(kProbeFamily, kFrameFetcher, &in1, nullptr, &out));
  EXPECT_EQ(reply.code(), kFail);
  EXPECT_EQ(reply.message(), "output frame: its segment was cut short while the result was written into it");
  ASSERT_TRUE(m_server->Running());

  m_frames.SetHandler([](const Tarrow::GetFrameParams& request, Tarrow::GetFrameResponse* reply) {
    FrameService::WritePicture(request, Picture::Pattern(8, 8, 5), reply);
  });
  EXPECT_TRUE(SameCorner(Fetch(8, 8), Picture::Pattern(8, 8, 5), 8, 8));
}

TEST_F(FrameRelayTest, WithNoClientListeningTheEffectGetsNoFrame) {
  m_frames.SetHandler([](const Tarrow::GetFrameParams&, Tarrow::GetFrameResponse*) {});
  // A second server whose client port has no listener.
  TarrowProcess orphan(TestSupport::FreeLoopbackPort());
  ASSERT_TRUE(orphan.Serving());
  Picture first = Picture::Pattern(8, 8, 1), output(8, 8);
  ClientFrame in1, out;
  ASSERT_TRUE(in1.Place(first, true) && out.Place(output, false));
  grpc::ClientContext context;
  Tarrow::Status reply;
  ASSERT_TRUE(orphan.Stub().Render(&context, Request(kProbeFamily, kFrameFetcher, &in1, nullptr, &out), &reply).ok());
  EXPECT_EQ(reply.code(), 0u);
  EXPECT_TRUE(Filled(out.Read(), {kFetchFailed, kFetchFailed, kFetchFailed, kFetchFailed}));
  EXPECT_EQ(orphan.ShutDown(10s), 0);
}

// --- A client that is gone ---------------------------------------------------

TEST(RenderServerWithoutItsClient, UnlinksTheSegmentsItWasHandedAndEnds) {
  FrameService frames;
  TestSupport::ChildProcess client = TestSupport::StartSleeper();
  TarrowProcess server(frames.Port(), client.pid());
  ASSERT_TRUE(server.Serving());
  Picture first = Picture::Pattern(8, 8, 1), second = Picture::Pattern(8, 8, 2), output(8, 8);
  ClientFrame in1, in2, out;
  ASSERT_TRUE(in1.Place(first, true) && in2.Place(second, true) && out.Place(output, false));
  grpc::ClientContext context;
  Tarrow::Status reply;
  ASSERT_TRUE(server.Stub().Render(&context, Request(kProbeFamily, kParameters, &in1, &in2, &out), &reply).ok());
  ASSERT_EQ(reply.code(), 0u);

  // The client is killed: nothing of it can unlink its segments any more.
  client.Kill();
  EXPECT_EQ(server.WaitForExit(20s), 0);
  for (const ClientFrame* frame : {&in1, &in2, &out}) {
    EXPECT_FALSE(SegmentExists(frame->message.sharedmemory().id())) << frame->message.sharedmemory().id();
  }
}

// --- Requests that do not fit -----------------------------------------------

// One change to a valid request and the code the server must answer it with.
struct Mutation {
  std::string name;
  std::function<void(Tarrow::RenderParams&)> apply;
  uint32_t code;
};

// A valid request of the parameter probe with both inputs, and ways to break it.
class MalformedRequests : public RenderServiceTest {
 protected:
  void SetUp() override {
    RenderServiceTest::SetUp();
    ASSERT_TRUE(m_in1.Place(m_first, true) && m_in2.Place(m_second, true) && m_out.Place(m_output, false));
    ASSERT_TRUE(m_small.Place(m_tiny, true));
  }

  Tarrow::RenderParams Valid() { return Request(kProbeFamily, kParameters, &m_in1, &m_in2, &m_out); }

  std::vector<Mutation> Mutations() {
    using Access = Tarrow::FrameBuffer* (Tarrow::RenderParams::*)();
    struct Target {
      const char* name;
      Access access;
      bool optional;  // a second input that cannot be attached is left out, not refused
    };
    const Target targets[] = {{"in1", &Tarrow::RenderParams::mutable_framein1, false},
                              {"in2", &Tarrow::RenderParams::mutable_framein2, true},
                              {"out", &Tarrow::RenderParams::mutable_frameout, false}};
    using Setter = void (Tarrow::FrameParams::*)(int32_t);
    const std::pair<const char*, Setter> fields[] = {{"width", &Tarrow::FrameParams::set_width},
                                                      {"height", &Tarrow::FrameParams::set_height},
                                                      {"span", &Tarrow::FrameParams::set_span},
                                                      {"depth", &Tarrow::FrameParams::set_depth}};
    const int32_t values[] = {0, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                              65536, 1 << 20, 9, 16, 33, 129};  // none fits an 8 x 8 frame
    const uint32_t formats[] = {2, 5, 9, 0xFFFFFFFFu, kPixelFormatBGRA32};
    const uint32_t realSize = m_in1.message.sharedmemory().size();
    const std::pair<uint32_t, bool> sizes[] = {{0, false}, {1, true}, {realSize - 1, true},
                                               {realSize + 1, false}, {0xFFFFFFFFu, false}};  // attaches?
    const std::string names[] = {"", "no such segment", std::string(10000, 'x'), "../../etc/passwd",
                                 "/dev/shm/x", std::string("a\0b", 3)};

    std::vector<Mutation> mutations;
    for (const Target& t : targets) {
      const uint32_t unattached = t.optional ? 0 : kFail;
      auto on = [t](auto change) {
        return [t, change](Tarrow::RenderParams& request) { change(*(request.*t.access)()); };
      };
      for (const auto& field : fields) {
        const Setter set = field.second;
        for (int32_t value : values) {
          mutations.push_back({std::string(t.name) + " " + field.first + " " + std::to_string(value),
                               on([set, value](Tarrow::FrameBuffer& b) { (b.mutable_frameparams()->*set)(value); }),
                               kFail});
        }
      }
      for (uint32_t format : formats) {
        mutations.push_back({std::string(t.name) + " format " + std::to_string(format),
                             on([format](Tarrow::FrameBuffer& b) { b.mutable_frameparams()->set_format(format); }),
                             kFail});
      }
      for (const auto& entry : sizes) {
        const uint32_t size = entry.first;
        mutations.push_back({std::string(t.name) + " size " + std::to_string(size),
                             on([size](Tarrow::FrameBuffer& b) { b.mutable_sharedmemory()->set_size(size); }),
                             entry.second ? kFail : unattached});
      }
      for (const std::string& name : names) {
        mutations.push_back({std::string(t.name) + " segment \"" + name.substr(0, 20) + "\"",
                             on([name](Tarrow::FrameBuffer& b) { b.mutable_sharedmemory()->set_id(name); }),
                             unattached});
      }
      mutations.push_back({std::string(t.name) + " without geometry",
                           on([](Tarrow::FrameBuffer& b) { b.clear_frameparams(); }), unattached});
      mutations.push_back({std::string(t.name) + " without segment",
                           on([](Tarrow::FrameBuffer& b) { b.clear_sharedmemory(); }), unattached});
      const Tarrow::SharedMemoryParams small = m_small.message.sharedmemory();
      mutations.push_back({std::string(t.name) + " in a segment smaller than its geometry",
                           on([small](Tarrow::FrameBuffer& b) { *b.mutable_sharedmemory() = small; }), kFail});
    }
    auto change = [](auto apply) { return std::function<void(Tarrow::RenderParams&)>(apply); };
    mutations.push_back({"no effect", change([](Tarrow::RenderParams& r) { r.clear_effectinfo(); }), kFail});
    mutations.push_back({"no first input", change([](Tarrow::RenderParams& r) { r.clear_framein1(); }), kFail});
    mutations.push_back({"no output", change([](Tarrow::RenderParams& r) { r.clear_frameout(); }), kFail});
    mutations.push_back({"no render info", change([](Tarrow::RenderParams& r) { r.clear_renderinfo(); }), kFail});
    mutations.push_back(
        {"empty family", change([](Tarrow::RenderParams& r) { r.mutable_effectinfo()->clear_family(); }), kFail});
    mutations.push_back({"out-of-process family", change([](Tarrow::RenderParams& r) {
                           r.mutable_effectinfo()->set_family("RenderProbe [OOP]");
                         }),
                         kFail});
    mutations.push_back({"long family", change([](Tarrow::RenderParams& r) {
                           r.mutable_effectinfo()->set_family(std::string(100000, 'T'));
                         }),
                         kFail});
    for (uint32_t id : {6u, 1000u, 0xFFFFFFFFu}) {
      mutations.push_back({"effect id " + std::to_string(id),
                           change([id](Tarrow::RenderParams& r) { r.mutable_effectinfo()->set_effectid(id); }), kFail});
    }
    mutations.push_back({"ten thousand parameters", change([](Tarrow::RenderParams& r) {
                           for (uint32_t i = 0; i < 10000; ++i) AddParam(r, i, MakeIntParam(kParamPopup, -1));
                         }),
                         0});
    return mutations;
  }

  // Sends `bytes` as a Render request without parsing them here.
  grpc::Status SendRaw(const std::string& bytes, Tarrow::Status* reply) {
    grpc::GenericStub stub(m_server->Channel());
    grpc::Slice slice(bytes);
    grpc::ByteBuffer request(&slice, 1), response;
    grpc::ClientContext context;
    std::promise<grpc::Status> done;
    stub.UnaryCall(&context, "/Tarrow.TarrowServer/Render", grpc::StubOptions(), &request, &response,
                   [&done](grpc::Status status) { done.set_value(status); });
    grpc::Status status = done.get_future().get();
    std::vector<grpc::Slice> slices;
    std::string text;
    if (status.ok() && response.Dump(&slices).ok()) {
      for (const grpc::Slice& part : slices) text.append(reinterpret_cast<const char*>(part.begin()), part.size());
      reply->ParseFromString(text);
    }
    return status;
  }

  Picture m_first = Picture::Pattern(8, 8, 1), m_second = Picture::Pattern(8, 8, 2), m_output{8, 8};
  Picture m_tiny = Picture::Pattern(2, 2, 3);
  ClientFrame m_in1, m_in2, m_out, m_small;
};

TEST_F(MalformedRequests, EveryOneIsAnsweredWithACodeAndTheServerKeepsServing) {
  ASSERT_EQ(Render(Valid()), 0u);
  int sent = 0;
  for (const Mutation& mutation : Mutations()) {
    SCOPED_TRACE(mutation.name);
    Tarrow::RenderParams request = Valid();
    mutation.apply(request);
    std::fill(m_output.bytes.begin(), m_output.bytes.end(), 0);
    std::memcpy(m_out.segment.GetBuffer(), m_output.bytes.data(), m_output.bytes.size());
    const Tarrow::Status reply = Answer(request);
    EXPECT_EQ(reply.code(), mutation.code);
    // Every refusal says why, in one line; a success says nothing.
    EXPECT_EQ(reply.message().empty(), mutation.code == 0) << reply.message();
    EXPECT_EQ(reply.message().find('\n'), std::string::npos) << reply.message();
    EXPECT_LE(reply.message().size(), 300u);
    if (mutation.code != 0) {
      EXPECT_TRUE(Filled(m_out.Read(), {0, 0, 0, 0}));  // nothing written
    }
    ++sent;
  }

  // The same request cut short at every length: parsed or not, each call is answered.
  const std::string whole = Valid().SerializeAsString();
  for (size_t length = 1; length < whole.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    Tarrow::Status reply;
    grpc::Status status = SendRaw(whole.substr(0, length), &reply);
    if (status.ok()) {
      EXPECT_LE(reply.code(), kFail);
    }
    ++sent;
  }
  EXPECT_GE(sent, 300);

  EXPECT_TRUE(m_server->Running());
  EXPECT_EQ(Render(Valid()), 0u);
  EXPECT_TRUE(Filled(m_out.Read(), {3, 200, 25, 255}));
}

// The resident memory of a process in kB (VmRSS in /proc/<pid>/status); -1
// when it cannot be read.
long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

TEST_F(MalformedRequests, TenThousandHostileRequestsAreAnsweredWhileTheServersMemoryStaysFlat) {
  constexpr int kRequests = 10'000;
  // The memory is measured once the server has seen every kind of request.
  constexpr int kWarmUp = 1'000;
  constexpr long kGrowthKilobytes = 8 * 1024;  // under a kilobyte a request
  const std::vector<Mutation> mutations = Mutations();
  const std::string whole = Valid().SerializeAsString();
  std::mt19937 random(21);

  long warm = -1;
  int sent = 0, unanswered = 0, wrongCodes = 0;
  // Bounded in time as well as in count: the loop stops by itself.
  const auto deadline = std::chrono::steady_clock::now() + 10min;
  for (; sent < kRequests && std::chrono::steady_clock::now() < deadline; ++sent) {
    if (sent == kWarmUp) warm = ResidentKilobytes(m_server->Pid());
    Tarrow::Status reply;
    grpc::Status status;
    switch (sent % 3) {
      case 0: {  // a request with one field out of its bounds
        const Mutation& mutation = mutations[(sent / 3) % mutations.size()];
        Tarrow::RenderParams request = Valid();
        mutation.apply(request);
        status = Call(request, &reply);
        if (status.ok() && reply.code() != mutation.code) ++wrongCodes;
        break;
      }
      case 1:  // a valid request cut short
        status = SendRaw(whole.substr(0, 1 + (sent / 3) % (whole.size() - 1)), &reply);
        break;
      default: {  // bytes at random
        std::string bytes(random() % 256, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        status = SendRaw(bytes, &reply);
        break;
      }
    }
    // A message that does not parse may be refused by gRPC itself; anything
    // else is answered by the server.
    if (!status.ok() && status.error_code() != grpc::StatusCode::INTERNAL) ++unanswered;
  }
  EXPECT_EQ(sent, kRequests) << "the requests were not all sent within the time bound";
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(wrongCodes, 0);
  ASSERT_TRUE(m_server->Running());
  const long after = ResidentKilobytes(m_server->Pid());
  ASSERT_GT(warm, 0);
  EXPECT_LT(after - warm, kGrowthKilobytes) << "resident memory went from " << warm << " kB to " << after << " kB";
  EXPECT_EQ(Render(Valid()), 0u);
  EXPECT_TRUE(Filled(m_out.Read(), {3, 200, 25, 255}));
}

// A refusal, the code it is answered with and the words of its reason.
struct Refusal {
  std::string name;
  std::function<void(Tarrow::RenderParams&)> apply;
  uint32_t code;
  std::string reason;
};

TEST_F(MalformedRequests, EachRefusalSaysWhichCheckFailedWithItsNumbers) {
  auto on = [](Tarrow::FrameBuffer* (Tarrow::RenderParams::*access)(), auto change) {
    return [access, change](Tarrow::RenderParams& request) { change(*(request.*access)()); };
  };
  using R = Tarrow::RenderParams;
  const Tarrow::SharedMemoryParams small = m_small.message.sharedmemory();  // 2 x 2 pixels, 16 bytes
  const std::vector<Refusal> refusals = {
      {"no effect", [](R& r) { r.clear_effectinfo(); }, kFail, "the request names no effect"},
      {"unknown family", [](R& r) { r.mutable_effectinfo()->set_family("NoSuchFamily"); }, kFail,
       "the plug-in manager has no effect 1 in family \"NoSuchFamily\""},
      {"unknown id", [](R& r) { r.mutable_effectinfo()->set_effectid(99); }, kFail,
       "the plug-in manager has no effect 99 in family \"RenderProbe\""},
      {"long family", [](R& r) { r.mutable_effectinfo()->set_family(std::string(100000, 'T')); }, kFail,
       "in family \"" + std::string(80, 'T') + "...\""},
      // The manager would load the client bundle into the server for these,
      // and the second copy of the wire schema would abort the server.
      {"out-of-process family", [](R& r) { r.mutable_effectinfo()->set_family("Transitions [OOP]"); }, kFail,
       "family \"Transitions [OOP]\" renders out of process"},
      {"out-of-process family up to a zero byte",
       [](R& r) { r.mutable_effectinfo()->set_family(std::string("RenderProbe [OOP]\0tail", 23)); }, kFail,
       "family \"RenderProbe [OOP]\" renders out of process"},
      {"no GPU face", [](R& r) { r.mutable_effectinfo()->set_effectid(kCpuOnly); },
       Tarrow::EC_EffectDoesNotWorkOnGPU, "effect 0 \"CPU only\" of family \"RenderProbe\" does not render on the GPU"},
      {"failing GPU render", [](R& r) { r.mutable_effectinfo()->set_effectid(kGpuFailure); }, kFail,
       "the GPU render of effect \"GPU failure\" failed (0x80004005)"},
      {"no first input", [](R& r) { r.clear_framein1(); }, kFail, "the request has no first input frame"},
      {"no output", [](R& r) { r.clear_frameout(); }, kFail, "the request has no output frame"},
      {"no render info", [](R& r) { r.clear_renderinfo(); }, kFail, "the request has no render information"},
      {"first input without geometry", on(&R::mutable_framein1, [](Tarrow::FrameBuffer& b) { b.clear_frameparams(); }),
       kFail, "first input frame has no geometry"},
      {"output without segment", on(&R::mutable_frameout, [](Tarrow::FrameBuffer& b) { b.clear_sharedmemory(); }),
       kFail, "output frame names no segment"},
      {"first input in a missing segment",
       on(&R::mutable_framein1, [](Tarrow::FrameBuffer& b) { b.mutable_sharedmemory()->set_id("no such\nsegment"); }),
       kFail, "first input frame: segment \"no such?segment\" of 256 bytes cannot be attached"},
      {"output larger than its segment",
       on(&R::mutable_frameout, [small](Tarrow::FrameBuffer& b) { *b.mutable_sharedmemory() = small; }), kFail,
       "output frame 8x8 with span 32 does not fit segment of 16 bytes (it needs 256)"},
      {"output of unknown format",
       on(&R::mutable_frameout, [](Tarrow::FrameBuffer& b) { b.mutable_frameparams()->set_format(77); }), kFail,
       "output frame has unknown pixel format 77"},
      {"second input of the wrong depth",
       on(&R::mutable_framein2, [](Tarrow::FrameBuffer& b) { b.mutable_frameparams()->set_depth(3); }), kFail,
       "second input frame has depth 3 but pixel format 0 takes 4 bytes per pixel"},
      {"first input with a short span",
       on(&R::mutable_framein1, [](Tarrow::FrameBuffer& b) { b.mutable_frameparams()->set_span(16); }), kFail,
       "first input frame 8x8 with span 16 has rows of 32 bytes, longer than its span"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    Tarrow::RenderParams request = Valid();
    refusal.apply(request);
    const Tarrow::Status reply = Answer(request);
    EXPECT_EQ(reply.code(), refusal.code);
    EXPECT_NE(reply.message().find(refusal.reason), std::string::npos) << reply.message();
  }
  const Tarrow::Status rendered = Answer(Valid());
  EXPECT_EQ(rendered.code(), static_cast<uint32_t>(Tarrow::EC_Success));
  EXPECT_EQ(rendered.message(), "");
}

TEST_F(RenderServiceTest, ARenderAfterShutdownIsRefusedAsShuttingDown) {
  grpc::ClientContext context;
  Tarrow::Status answer;
  ASSERT_TRUE(m_server->Stub().Shutdown(&context, Tarrow::ShutdownParams(), &answer).ok());
  Picture first = Picture::Pattern(8, 8, 1), output(8, 8);
  ClientFrame in1, out;
  ASSERT_TRUE(in1.Place(first, true) && out.Place(output, false));
  Tarrow::Status reply;
  // The program stops serving a moment after it was asked to end; a call that
  // still reaches it must not start a render.
  if (Call(Request(kProbeFamily, kParameters, &in1, nullptr, &out), &reply).ok()) {
    EXPECT_EQ(reply.code(), static_cast<uint32_t>(Tarrow::EC_ServerShutDown));
    EXPECT_EQ(reply.message(), "the render server is shutting down");
    EXPECT_TRUE(Filled(out.Read(), {0, 0, 0, 0}));
  }
  EXPECT_EQ(m_server->ShutDown(10s), 0);
  m_server.reset();
}

}  // namespace
