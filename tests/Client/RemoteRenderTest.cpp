// The renderer's side of one remote render, against a stand-in server in this
// process that records what it is sent and answers as told.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "Common/SharedMemory.h"
#include "Tarrow/Client/InterProcessVideoEffect.h"
#include "Tarrow/Client/TarrowServerObject.h"
#include "Tarrow/Common/Utility.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Client/FakeObjects.h"
#include "tests/Support/LoopbackPort.h"

namespace {

using ClientTest::FakeEffect;
using ClientTest::FakeHost;
using ClientTest::MakeParam;
using ClientTest::TestFrame;

std::vector<uint8_t> SegmentBytes(const Tarrow::FrameBuffer& buffer) {
  CSharedMemory segment;
  if (!segment.InitSharedMemory(buffer.sharedmemory().id(), false, buffer.sharedmemory().size())) return {};
  const auto* bytes = static_cast<const uint8_t*>(segment.GetBuffer());
  const size_t size = static_cast<size_t>(buffer.frameparams().span()) * buffer.frameparams().height();
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Records each request with the input segments' bytes, answers `code`, and on
// success writes the first input into the output segment (an identity effect).
class RecordingServer final : public Tarrow::TarrowServer::Service {
 public:
  grpc::Status Render(grpc::ServerContext*, const Tarrow::RenderParams* request, Tarrow::Status* reply) override {
    std::lock_guard<std::mutex> lock(mutex);
    last = *request;
    in1 = SegmentBytes(request->framein1());
    uint32_t answer = request->has_renderinfo() ? code : 1;
    reply->set_message(message);
    if (answer == 0) {
      CSharedMemory out;
      if (out.InitSharedMemory(request->frameout().sharedmemory().id(), false,
                               request->frameout().sharedmemory().size())) {
        std::memcpy(out.GetBuffer(), in1.data(), std::min<size_t>(in1.size(), out.GetCurrentSize()));
      }
    }
    reply->set_code(answer);
    return grpc::Status::OK;
  }

  std::mutex mutex;
  uint32_t code = 0;
  std::string message;
  Tarrow::RenderParams last;
  std::vector<uint8_t> in1;
};

class RemoteRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int port = TestSupport::FreeLoopbackPort();
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials());
    builder.RegisterService(&m_server);
    m_grpc = builder.BuildAndStart();
    ASSERT_TRUE(m_grpc);
    m_renderer = std::make_unique<TWC::InterProcessVideoEffect>(
        std::make_shared<TWC::TarrowServerObject>(port, 0, nullptr), nullptr);
    m_info.size = 64;
    m_info.validFlags = kRenderInfoAll;
    m_info.progress = 0.25;
    m_info.frameNumber = 9;
  }
  void TearDown() override {
    m_renderer.reset();
    if (m_grpc) m_grpc->Shutdown();
  }

  TW::Outcome Render(FrameParams* in1, FrameParams* in2, FrameParams* out, RenderInfo* info) {
    return m_renderer->Render(m_effect.Get(), "Transitions", 12, m_host.Get(), in1, in2, out, info, nullptr);
  }

  RecordingServer m_server;
  std::unique_ptr<grpc::Server> m_grpc;
  std::unique_ptr<TWC::InterProcessVideoEffect> m_renderer;
  ComSmartPtr<FakeEffect> m_effect{new FakeEffect(true)};
  ComSmartPtr<FakeHost> m_host{new FakeHost};
  RenderInfo m_info{};
};

TEST_F(RemoteRenderTest, OneCallCarriesEffectFramesParametersAndTimeAndTheResultComesBack) {
  TestFrame in1(6, 3, 1), in2(6, 3, 2), out(6, 3, 0);
  std::memset(out.pixels.data(), 0, out.pixels.size());
  m_effect->types = {kParamSlider, kParamGroup, kParamSlider, kParamCheckbox};
  m_effect->id = 77;
  m_host->params[0] = MakeParam(5, kParamSlider);
  m_host->params[1] = MakeParam(6, kParamGroup);  // a group is never sent
  m_host->params[2] = MakeParam(-9, kParamSlider);
  // No value for parameter 3: the server keeps its default.

  ASSERT_TRUE(Render(&in1.frame, &in2.frame, &out.frame, &m_info).ok());
  const Tarrow::RenderParams& sent = m_server.last;
  EXPECT_EQ(sent.effectinfo().family(), "Transitions");
  EXPECT_EQ(sent.effectinfo().effectid(), 12u);
  EXPECT_TRUE(sent.has_framein2());
  EXPECT_EQ(sent.frameout().frameparams().span(), 24);
  EXPECT_EQ(sent.renderinfo().framenumber(), 9);
  EXPECT_DOUBLE_EQ(sent.renderinfo().progress(), 0.25);
  EXPECT_EQ(sent.uniqueeffectid(), 77u);
  ASSERT_EQ(sent.param_size(), 2);
  EXPECT_EQ(sent.param(0).index(), 0u);
  EXPECT_EQ(sent.param(0).data(), 5);
  EXPECT_EQ(sent.param(1).index(), 2u);
  EXPECT_EQ(sent.param(1).data(), -9);
  EXPECT_EQ(m_server.in1, in1.pixels);
  EXPECT_EQ(out.pixels, in1.pixels);
}

TEST_F(RemoteRenderTest, WithoutSecondInputOrTimeNeitherIsSentAndTheServerRefuses) {
  TestFrame in1(4, 2, 1), out(4, 2, 0);
  EXPECT_FALSE(Render(&in1.frame, nullptr, &out.frame, nullptr).ok());
  EXPECT_FALSE(m_server.last.has_framein2());
  EXPECT_FALSE(m_server.last.has_renderinfo());
  EXPECT_EQ(m_server.last.uniqueeffectid(), 0u);
}

TEST_F(RemoteRenderTest, ANonZeroCodeOrAnAbsentServerFailsAndSaysWhy) {
  TestFrame in1(4, 2, 1), out(4, 2, 0);
  struct Case {
    uint32_t code;
    const char* message;
    Tarrow::ErrorCode expectedCode;
    const char* expected;
  };
  const Case cases[] = {
      {Tarrow::EC_EffectDoesNotWorkOnGPU, "effect 12 does not render on the GPU", Tarrow::EC_EffectDoesNotWorkOnGPU,
       "the render server refused: effect 12 does not render on the GPU"},
      {Tarrow::EC_Fail, "", Tarrow::EC_Fail, "the render server refused with code 1"},
      {9, "", Tarrow::EC_Fail, "the render server refused with code 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    m_server.code = c.code;
    m_server.message = c.message;
    const TW::Outcome outcome = Render(&in1.frame, nullptr, &out.frame, &m_info);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.code(), c.expectedCode);
    EXPECT_EQ(outcome.message(), c.expected);
  }
  m_grpc->Shutdown();
  m_grpc.reset();
  m_server.code = 0;
  const TW::Outcome absent = Render(&in1.frame, nullptr, &out.frame, &m_info);
  EXPECT_FALSE(absent.ok());
  EXPECT_EQ(absent.message().rfind("the call to the render server failed: ", 0), 0u) << absent.message();
  EXPECT_NE(absent.message().find("(gRPC code 14)"), std::string::npos) << absent.message();  // UNAVAILABLE
}

TEST_F(RemoteRenderTest, MissingFramesFailWithoutACall) {
  TestFrame in1(4, 2, 1), out(4, 2, 0);
  FrameParams empty = out.frame;
  empty.height = 0;
  EXPECT_FALSE(Render(nullptr, nullptr, &out.frame, &m_info).ok());
  EXPECT_FALSE(Render(&in1.frame, nullptr, nullptr, &m_info).ok());
  const TW::Outcome refused = Render(&in1.frame, nullptr, &empty, &m_info);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "output frame 4x0 of depth 4 has no pixels");
  EXPECT_FALSE(m_server.last.has_effectinfo());
}

// Bottom-up frames go out and come back in the same address order, so the
// picture keeps its orientation.
TEST_F(RemoteRenderTest, ABottomUpOutputKeepsThePictureTheRightWayUp) {
  TestFrame in1(5, 4, 1, true), out(5, 4, 0, true);
  std::memset(out.pixels.data(), 0, out.pixels.size());
  ASSERT_TRUE(Render(&in1.frame, nullptr, &out.frame, &m_info).ok());
  EXPECT_EQ(out.pixels, in1.pixels);
}

TEST_F(RemoteRenderTest, SegmentsAreReusedBetweenRendersAndUnlinkedWithTheRenderer) {
  TestFrame big(8, 8, 1), small(4, 4, 2), out(8, 8, 0), smallOut(4, 4, 0);
  ASSERT_TRUE(Render(&big.frame, nullptr, &out.frame, &m_info).ok());
  const std::string first = m_server.last.framein1().sharedmemory().id();
  ASSERT_TRUE(Render(&small.frame, nullptr, &smallOut.frame, &m_info).ok());
  EXPECT_EQ(m_server.last.framein1().sharedmemory().id(), first);
  EXPECT_EQ(m_server.last.framein1().sharedmemory().size(), 8u * 8u * 4u);
  EXPECT_EQ(smallOut.pixels, small.pixels);

  const std::string output = m_server.last.frameout().sharedmemory().id();
  EXPECT_TRUE(ClientTest::SharedMemoryNames().count(CSharedMemory::SystemName(first)));
  m_renderer.reset();
  EXPECT_FALSE(ClientTest::SharedMemoryNames().count(CSharedMemory::SystemName(first)));
  EXPECT_FALSE(ClientTest::SharedMemoryNames().count(CSharedMemory::SystemName(output)));
}

}  // namespace
