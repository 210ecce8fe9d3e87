// The frame service: the server's requests for further frames answered from
// the editing application's host, through a real gRPC channel and real
// shared-memory segments.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "Common/SharedMemory.h"
#include "Tarrow/Client/InterProcessVideoHost.h"
#include "Tarrow/Common/Utility.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Client/FakeObjects.h"
#include "tests/Support/LoopbackPort.h"

namespace {

using ClientTest::FakeHost;
using ClientTest::TestFrame;

std::string SegmentName() {
  static int counter = 0;
  return "frame-service-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

class FrameServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_port = TestSupport::FreeLoopbackPort();
    m_service = std::make_unique<TWC::InterProcessVideoHost>(m_port, nullptr);
    ASSERT_TRUE(m_service->IsInitialized());
    m_stub = Tarrow::TarrowClient::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(m_port), grpc::InsecureChannelCredentials()));
  }

  // A request for a frame of `width` x `height` at frame number 7 into `segment`.
  static Tarrow::GetFrameParams Request(const CSharedMemory& segment, int width, int height) {
    Tarrow::GetFrameParams request;
    RenderInfo info{};
    info.size = 64;
    info.validFlags = kRenderInfoFrameNumber;
    info.frameNumber = 7;
    TW::Utility::ConvertToGrpcRenderInfo(info, request.mutable_renderinfo());
    request.mutable_framebuffer()->mutable_sharedmemory()->set_id(segment.GetName());
    request.mutable_framebuffer()->mutable_sharedmemory()->set_size(segment.GetCurrentSize());
    FrameParams wanted{nullptr, width, height, width * 4, 4, 0, 0, kPixelFormatBGRA8, false, false};
    TW::Utility::ConvertToGrpcFrameParams(wanted, request.mutable_framebuffer()->mutable_frameparams());
    return request;
  }

  Tarrow::GetFrameResponse Ask(const Tarrow::GetFrameParams& request) {
    grpc::ClientContext context;
    Tarrow::GetFrameResponse response;
    EXPECT_TRUE(m_stub->GetFrame(&context, request, &response).ok());
    return response;
  }

  static bool SegmentHolds(const CSharedMemory& segment, const std::vector<uint8_t>& bytes) {
    return std::memcmp(segment.GetBuffer(), bytes.data(), bytes.size()) == 0;
  }

  int m_port = 0;
  std::unique_ptr<TWC::InterProcessVideoHost> m_service;
  std::unique_ptr<Tarrow::TarrowClient::Stub> m_stub;
  ComSmartPtr<FakeHost> m_host{new FakeHost};
};

TEST_F(FrameServiceTest, WithoutARenderInFlightTheReplyIsEmpty) {
  CSharedMemory segment;
  ASSERT_TRUE(segment.InitSharedMemory(SegmentName(), true, 4096));
  Tarrow::GetFrameResponse response = Ask(Request(segment, 8, 4));
  EXPECT_FALSE(response.has_status());
  EXPECT_FALSE(response.has_outputframeparams());
}

// Top-down and bottom-up host frames both arrive packed, rows in ascending
// address order, with a positive span.
class FrameServiceOrderTest : public FrameServiceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FrameServiceOrderTest, CopiesTheHostFrameIntoTheSegmentPacked) {
  TestFrame frame(8, 4, 3, GetParam());
  m_host->given = &frame;
  ASSERT_TRUE(m_service->SetVideoHost(m_host.Get()));
  CSharedMemory segment;
  ASSERT_TRUE(segment.InitSharedMemory(SegmentName(), true, 4096));

  Tarrow::GetFrameResponse response = Ask(Request(segment, 8, 4));
  ASSERT_TRUE(response.has_status());
  EXPECT_EQ(response.status().code(), 0u);
  EXPECT_EQ(response.outputframeparams().width(), 8);
  EXPECT_EQ(response.outputframeparams().height(), 4);
  EXPECT_EQ(response.outputframeparams().span(), 32);
  EXPECT_TRUE(SegmentHolds(segment, frame.pixels));
  EXPECT_EQ(m_host->askedAt.frameNumber, 7);
  EXPECT_EQ(m_host->releases, 1);
}

INSTANTIATE_TEST_SUITE_P(Storage, FrameServiceOrderTest, ::testing::Values(false, true));

TEST_F(FrameServiceTest, ASegmentTooSmallAnswersCodeFourWithTheSizeNeeded) {
  TestFrame frame(8, 4);
  m_host->given = &frame;
  ASSERT_TRUE(m_service->SetVideoHost(m_host.Get()));
  CSharedMemory small;
  ASSERT_TRUE(small.InitSharedMemory(SegmentName(), true, 64));

  Tarrow::GetFrameResponse response = Ask(Request(small, 8, 4));
  EXPECT_EQ(response.status().code(), 4u);
  EXPECT_EQ(response.outputframeparams().span() * response.outputframeparams().height(), 128);
  EXPECT_TRUE(SegmentHolds(small, std::vector<uint8_t>(64, 0)));
  EXPECT_EQ(m_host->releases, 1);

  // The server grows its segment to the size it was told and asks again.
  CSharedMemory grown;
  ASSERT_TRUE(grown.InitSharedMemory(SegmentName(), true, 128));
  response = Ask(Request(grown, 8, 4));
  EXPECT_EQ(response.status().code(), 0u);
  EXPECT_TRUE(SegmentHolds(grown, frame.pixels));
}

TEST_F(FrameServiceTest, FailuresAnswerCodeOne) {
  TestFrame frame(8, 4);
  ASSERT_TRUE(m_service->SetVideoHost(m_host.Get()));
  CSharedMemory segment;
  ASSERT_TRUE(segment.InitSharedMemory(SegmentName(), true, 4096));

  // The host has no frame to give.
  Tarrow::GetFrameResponse response = Ask(Request(segment, 8, 4));
  EXPECT_EQ(response.status().code(), 1u);
  EXPECT_EQ(m_host->releases, 0);

  m_host->given = &frame;
  // No render time in the request: the host is not asked.
  Tarrow::GetFrameParams noTime = Request(segment, 8, 4);
  noTime.clear_renderinfo();
  const int asked = m_host->frameRequests;
  EXPECT_EQ(Ask(noTime).status().code(), 1u);
  EXPECT_EQ(m_host->frameRequests, asked);

  // A segment that claims more bytes than it has is not written.
  Tarrow::GetFrameParams oversized = Request(segment, 8, 4);
  oversized.mutable_framebuffer()->mutable_sharedmemory()->set_size(1 << 20);
  EXPECT_EQ(Ask(oversized).status().code(), 1u);
  // Nor is a segment that does not exist.
  Tarrow::GetFrameParams missing = Request(segment, 8, 4);
  missing.mutable_framebuffer()->mutable_sharedmemory()->set_id(SegmentName());
  EXPECT_EQ(Ask(missing).status().code(), 1u);
  EXPECT_TRUE(SegmentHolds(segment, std::vector<uint8_t>(128, 0)));
}

TEST_F(FrameServiceTest, AHostFrameOfMalformedGeometryIsRefused) {
  TestFrame frame(8, 4);
  frame.frame.depth = 3;  // not the pixel size of its format
  m_host->given = &frame;
  ASSERT_TRUE(m_service->SetVideoHost(m_host.Get()));
  CSharedMemory segment;
  ASSERT_TRUE(segment.InitSharedMemory(SegmentName(), true, 4096));
  EXPECT_EQ(Ask(Request(segment, 8, 4)).status().code(), 1u);
  EXPECT_EQ(m_host->releases, 1);
}

TEST_F(FrameServiceTest, TheFirstHostStaysCurrentUntilReset) {
  ComSmartPtr<FakeHost> other(new FakeHost);
  ASSERT_TRUE(m_service->SetVideoHost(m_host.Get()));
  ASSERT_TRUE(m_service->SetVideoHost(other.Get()));
  EXPECT_EQ(m_service->GetVideoHost().Get(), static_cast<IVideoHost*>(m_host.Get()));
  {
    TWC::AutoVideoHostSetter reset(m_service.get());
  }
  EXPECT_FALSE(m_service->GetVideoHost());
  ASSERT_TRUE(m_service->SetVideoHost(other.Get()));
  EXPECT_EQ(m_service->GetVideoHost().Get(), static_cast<IVideoHost*>(other.Get()));
  ASSERT_TRUE(m_service->SetVideoHost(nullptr));
  EXPECT_FALSE(m_service->GetVideoHost());
}

TEST_F(FrameServiceTest, APortThatIsTakenLeavesTheServiceWithoutServer) {
  TWC::InterProcessVideoHost second(m_port, nullptr);
  EXPECT_FALSE(second.IsInitialized());
  EXPECT_FALSE(second.SetVideoHost(m_host.Get()));
  EXPECT_FALSE(second.GetVideoHost());
}

}  // namespace
