// CAEHost's frame pieces, linked from the plug-in's own objects: the copy of
// a host picture into the render's order (swap, flip and the negative span),
// frame release, the channel swap without a frame processor, the aspect
// ratio of RenderInfo, and the frame size cache's trim.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Plugins/TransitionsAE/AEHost.h"
#include "tests/AfterEffects/AETestSupport.h"
#include "tests/Support/ScratchFolder.h"

namespace AETest {
namespace {

constexpr int kWidth = 3;
constexpr int kHeight = 2;
constexpr int kRowBytes = 16;  // a pixel of padding

// Pixel (x, y) of the source: bytes 10y+x, then +1, +2, +3.
std::vector<unsigned char> SourceRows() {
  std::vector<unsigned char> rows(kRowBytes * kHeight, 0xEE);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int b = 0; b < 4; ++b) rows[y * kRowBytes + 4 * x + b] = static_cast<unsigned char>(40 * y + 4 * x + b);
    }
  }
  return rows;
}

// A CAEHost on records of its own, in an install root without a plug-in
// manager (no effect, no frame processor).
class HostFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { m_host = new CAEHost(&m_in, &m_out, nullptr, nullptr, 0); }
  void TearDown() override { m_host->Release(); }

  ScratchHome m_home;
  PF_InData m_in{};
  PF_OutData m_out{};
  CAEHost* m_host = nullptr;
};

struct PrepareCase {
  const char* name;
  bool swap, flip;
  int firstRowFrom;  // the source row that reading the result's row 0 gives
};

void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }

const PrepareCase kPrepares[] = {
    {"swap and flip keep the row order", true, true, 0},
    {"swap alone reverses it", true, false, 1},
    {"a plain copy reverses it", false, false, 1},
    {"flip without swap is not applied", false, true, 1},
};

class PrepareBufferTest : public HostFramesTest, public ::testing::WithParamInterface<PrepareCase> {};

TEST_P(PrepareBufferTest, CopiesIntoANewPictureDescribedFromItsLastRow) {
  const PrepareCase& c = GetParam();
  std::vector<unsigned char> source = SourceRows();
  void* picture = nullptr;
  FrameParams frame = m_host->PrepareBGRABuffer(kWidth, kHeight, kRowBytes, source.data(), &picture, c.swap, c.flip);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(frame.span, -kWidth * 4);
  EXPECT_EQ(frame.buffer, static_cast<unsigned char*>(picture) + (kHeight - 1) * kWidth * 4);
  EXPECT_EQ(frame.format, kPixelFormatBGRA8);
  EXPECT_EQ(frame.flipped, c.flip);
  for (int row = 0; row < kHeight; ++row) {
    const int from = row == 0 ? c.firstRowFrom : 1 - c.firstRowFrom;
    const unsigned char* got = static_cast<unsigned char*>(frame.buffer) + row * frame.span;
    for (int x = 0; x < kWidth; ++x) {
      for (int b = 0; b < 4; ++b) {
        const int sourceByte = c.swap ? 3 - b : b;
        ASSERT_EQ(got[4 * x + b], source[from * kRowBytes + 4 * x + sourceByte]) << "row " << row << " x " << x;
      }
    }
  }
  FrameParams release = frame;
  m_host->ReleaseFrame(release);
  EXPECT_EQ(release.buffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Copies, PrepareBufferTest, ::testing::ValuesIn(kPrepares), CaseName<PrepareCase>);

TEST_F(HostFramesTest, RefusesWhatItCannotCopy) {
  std::vector<unsigned char> source = SourceRows();
  void* picture = nullptr;
  struct Refused {
    int width, height, rowBytes;
    unsigned char* src;
    void** picture;
  };
  const Refused refused[] = {{0, kHeight, kRowBytes, source.data(), &picture},
                             {kWidth, 0, kRowBytes, source.data(), &picture},
                             {kWidth, kHeight, kWidth * 4 - 1, source.data(), &picture},
                             {kWidth, kHeight, kRowBytes, nullptr, &picture},
                             {kWidth, kHeight, kRowBytes, source.data(), nullptr}};
  for (const Refused& r : refused) {
    const FrameParams frame = m_host->PrepareBGRABuffer(r.width, r.height, r.rowBytes, r.src, r.picture, true, true);
    EXPECT_EQ(frame.buffer, nullptr);
    EXPECT_EQ(picture, nullptr);
  }
}

TEST_F(HostFramesTest, ReleasingANullHandleAnswersFalseAndTouchesNothing) {
  FrameParams frame{};
  frame.buffer = &frame;
  frame.width = 7;
  EXPECT_FALSE(m_host->ReleaseFrame(nullptr, &frame));
  EXPECT_EQ(frame.buffer, &frame);
  EXPECT_EQ(frame.width, 7);
}

TEST_F(HostFramesTest, WithoutAFrameProcessorChannelsAreSwappedPixelByPixel) {
  std::vector<unsigned char> bytes = SourceRows();
  FrameParams eight{bytes.data(), kWidth, kHeight, kRowBytes, 4, 0, 0, kPixelFormatBGRA8, false, false};
  m_host->SwapChannelsCPU(eight);
  const std::vector<unsigned char> source = SourceRows();
  for (int y = 0; y < kHeight; ++y) {
    for (int i = 0; i < kWidth * 4; ++i) {
      ASSERT_EQ(bytes[y * kRowBytes + i], source[y * kRowBytes + (i / 4) * 4 + 3 - i % 4]);
    }
    EXPECT_EQ(bytes[y * kRowBytes + kWidth * 4], 0xEE);  // the padding stays
  }
  float floats[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  FrameParams deep{floats, 2, 1, 32, 16, 0, 0, kPixelFormatBGRA32, false, false};
  m_host->SwapChannelsCPU(deep);
  EXPECT_EQ(std::vector<float>(floats, floats + 8), (std::vector<float>{4, 3, 2, 1, 8, 7, 6, 5}));
}

TEST_F(HostFramesTest, TheAspectRatioIsTheHostsRatioTurnedOver) {
  struct Aspect {
    A_long num;
    A_u_long den;
    double ratio;
  };
  for (const Aspect& a : {Aspect{10, 11, 1.1}, Aspect{2, 1, 0.5}, Aspect{0, 1, 1.0}, Aspect{1, 0, 1.0}}) {
    m_in.pixel_aspect_ratio = PF_RationalScale{a.num, a.den};
    RenderInfo info{};
    EXPECT_DOUBLE_EQ(m_host->GetRenderInfo(info), a.ratio);
    EXPECT_DOUBLE_EQ(info.aspectRatio, a.ratio);
  }
}

// The plug-in's effect here is the test library's "Every Type", which has a
// point parameter; in Premiere Pro its hosts keep frame sizes. The test's
// plug-in finds the layout's manager, and the manager the test library, in
// the shared folder of an install root of links.
TEST(FrameSizeCache, ARenderAtAThousandEntriesLeavesTheNewest500) {
  TestSupport::ScratchFolder root("aecache");
  const std::filesystem::path shared = root.Path() / "Library/Application Support/Corvane/Common";
  std::filesystem::create_directories(shared);
  for (const char* bundle : {"Zoetra.bundle", "AETestEffects.bundle"}) {
    std::filesystem::create_directory_symlink(std::filesystem::path(LayoutFolder()) / bundle, shared / bundle);
  }
  ScratchHome home(root.Path().string());
  PF_InData in{};
  in.appl_id = PF_ApplId_PremierePro;
  in.version = PF_SpecVersion{13, 4};
  CAEHost::SetAppInfo(&in);
  // The size of effect reference `ref` as a fresh host finds it: from the
  // command when `size` is positive, else only from the cache.
  auto cached = [&in](uintptr_t ref, int size) {
    in.effect_ref = reinterpret_cast<PF_ProgPtr>(ref);
    in.width = in.height = size;
    PF_OutData out{};
    CAEHost* host = new CAEHost(&in, &out, nullptr, nullptr, 0);
    EXPECT_NE(host->Effect(), nullptr);
    CG_ArbData found{};
    const PF_Err err = host->GetCachedData(&found);
    host->Release();
    return err == PF_Err_NONE ? found.width : -1;
  };
  for (uintptr_t ref = 1; ref <= 1000; ++ref) ASSERT_EQ(cached(ref, 8), 8);
  EXPECT_EQ(cached(1, 0), 8);

  in.effect_ref = reinterpret_cast<PF_ProgPtr>(uintptr_t{1001});
  PF_OutData out{};
  CAEHost* host = new CAEHost(&in, &out, nullptr, nullptr, 0);
  unsigned char pixels[4] = {};
  FrameParams frame{pixels, 1, 1, 4, 4, 0, 0, kPixelFormatARGB8, true, false};
  FrameParams output = frame;
  host->DoActualRender(&frame, nullptr, &output);
  host->Release();

  EXPECT_EQ(cached(1, 0), -1);
  EXPECT_EQ(cached(500, 0), -1);
  EXPECT_EQ(cached(501, 0), 8);
  EXPECT_EQ(cached(1000, 0), 8);
}

}  // namespace
}  // namespace AETest
