// A program that links the wire protocol itself and loads the client bundle
// through the plug-in manager, as the render server would for an
// out-of-process family: the schema is registered once in the process, so the
// bundle loads and the program lives on.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include "Common/ComSupport.h"
#include "Common/Posix/LibLinkPosix.h"
#include "Tarrow/proto/tarrow.pb.h"

namespace {

TEST(WireSchema, AProgramThatLinksTheProtocolLoadsTheClientBundle) {
  // This program's own copy of the protocol is in use.
  Tarrow::RenderParams request;
  request.mutable_effectinfo()->set_family("Transitions");
  ASSERT_FALSE(request.SerializeAsString().empty());

  CLibLink link;
  ASSERT_TRUE(link.Load());
  // An out-of-process effect: the manager loads the client bundle for it.
  ComSmartPtr<IVideoEffect> effect(link.GetManager()->CreateEffect("Transitions [OOP]", 0));
  EXPECT_TRUE(effect);
  EXPECT_NE(google::protobuf::DescriptorPool::generated_pool()->FindFileByName("Tarrow/proto/tarrow.proto"),
            nullptr);
}

}  // namespace
