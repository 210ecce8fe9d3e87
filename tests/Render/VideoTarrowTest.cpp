// The per-render host of the server (VideoTarrow) and the interfaces the
// render service itself answers.
#include "Tarrow/Server/VideoTarrow.h"

#include <gtest/gtest.h>

#include "Tarrow/Server/StandaloneHost.h"
#include "Tarrow/Server/TarrowRpcServerImpl.h"

#include <unistd.h>

namespace {

int32_t Value(const EffectParam& p) { return ParamInt(p); }

class VideoTarrowTest : public ::testing::Test {
 protected:
  // The service is never called by the parameter operations.
  ComSmartPtr<VideoTarrow> m_host{new VideoTarrow(nullptr)};
};

TEST_F(VideoTarrowTest, SettingAnIndexGrowsTheStoreWithZeroEntries) {
  EffectParam value = MakeIntParam(kParamPopup, 42);
  ASSERT_TRUE(m_host->SetParam(10, &value, false));
  EXPECT_EQ(m_host->ParamCount(), 11u);
  EffectParam read = MakeIntParam(kParamSlider, -1);
  ASSERT_TRUE(m_host->GetParam(3, &read, kParamPopup));
  EXPECT_EQ(Value(read), 0);
  EXPECT_EQ(read.type, 0u);
  ASSERT_TRUE(m_host->GetParam(10, &read, kParamSlider));  // the requested type is not looked at
  EXPECT_EQ(Value(read), 42);
  EXPECT_EQ(read.type, kParamPopup);
}

TEST_F(VideoTarrowTest, AnIndexNeverStoredIsRefusedAndLeavesTheValueAlone) {
  EffectParam value = MakeIntParam(kParamPopup, 1);
  m_host->SetParam(2, &value, false);
  EffectParam read = MakeIntParam(kParamPopup, 77);
  EXPECT_FALSE(m_host->GetParam(3, &read, kParamPopup));
  EXPECT_FALSE(m_host->GetParam(0xFFFFFFFFu, &read, kParamPopup));
  EXPECT_EQ(Value(read), 77);
  EXPECT_FALSE(m_host->GetParam(0, nullptr, kParamPopup));
}

TEST_F(VideoTarrowTest, AnswersEveryHostInterfaceAndCountsReferences) {
  for (const _GUID* iid : {&IID_IUnknown, &IID_VideoHost, &IID_VideoHostGL, &IID_VideoHostGL2}) {
    void* face = nullptr;
    ASSERT_EQ(m_host->QueryInterface(*iid, &face), S_OK);
    EXPECT_EQ(face, static_cast<IVideoHostGL2*>(m_host.Get()));
    EXPECT_EQ(m_host->Release(), 1u);
  }
  void* face = &face;
  EXPECT_EQ(m_host->QueryInterface(IID_VideoEffect, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

TEST(RenderServiceObject, AnswersTheHostInterfacesButNotTheSecondGLOne) {
  TarrowStandaloneHost host(static_cast<uint32_t>(getpid()));
  TarrowRpcServerImpl service(&host, 40999, 41000);
  for (const _GUID* iid : {&IID_IUnknown, &IID_VideoHost, &IID_VideoHostGL}) {
    void* face = nullptr;
    ASSERT_EQ(service.QueryInterface(*iid, &face), S_OK);
    EXPECT_EQ(face, static_cast<VideoHostGL*>(&service));
  }
  void* face = &face;
  EXPECT_EQ(service.QueryInterface(IID_VideoHostGL2, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(service.AddRef(), 1u);
  EXPECT_EQ(service.Release(), 1u);
  EXPECT_EQ(TarrowRpcServerImpl::FrameSegmentName(40999),
            "TarrowRpcServerImpl_GetFrame_{626DA432-A867-49A5-ADA0-8F95A82FCB32}_40999");
}

}  // namespace
