// The span sampler against the per-pixel fixed-point sampler it stands in
// for: the same bytes at every sample point of small odd-sized frames (one
// texel wide or tall among them, padded rows, both storage orders), from the
// SSE2 loop, the AVX2 one where the processor has it, and the one chosen;
// among the spans, runs of points one texel apart on one row, which the AVX2
// loop reads with its own branch.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Effects/Transitions/FrameAccess.h"
#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/SpanSampling.h"

#if defined(__SSE2__)

namespace {

using Transitions::FrameView;
namespace Pixel = Transitions::Pixel;
namespace Spans = Transitions::Spans;

// Channel c of texel (x, y): alpha alternates 0 and 255 (the largest steps a
// footprint can have), the colours are spread over all levels.
uint8_t TexelValue(int x, int y, int c) {
  if (c == 3) return (x + y) % 2 == 0 ? 255 : 0;
  return static_cast<uint8_t>((x * 97 + y * 61 + c * 41 + x * y * 13) % 256);
}

struct Size {
  int width, height;
};

// A width x height 8-bit frame holding TexelValue, its rows padded by a few
// bytes (a span that is no multiple of 4) and stored top-down or bottom-up.
// The last stored row ends where an unreadable page begins, so that a loop
// reading a texel past it crashes the test.
class TestFrame {
 public:
  FrameView view;

  TestFrame(Size size, bool flipped) {
    const int span = size.width * 4 + 6;
    const size_t used = static_cast<size_t>(span) * (size.height - 1) + size.width * 4;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_length = (used + page - 1) / page * page + page;
    void* mapped = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(mapped, MAP_FAILED);
    m_memory = static_cast<uint8_t*>(mapped);
    EXPECT_EQ(mprotect(m_memory + m_length - page, page, PROT_NONE), 0);
    uint8_t* base = m_memory + (m_length - page - used);
    std::memset(base, 0x5a, used);
    for (int y = 0; y < size.height; ++y) {
      const int storageRow = flipped ? size.height - 1 - y : y;
      for (int x = 0; x < size.width; ++x) {
        for (int c = 0; c < 4; ++c) base[storageRow * span + x * 4 + c] = TexelValue(x, y, c);
      }
    }
    view = FrameView{base, size.width, size.height, span, flipped};
  }
  ~TestFrame() { munmap(m_memory, m_length); }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;

 private:
  uint8_t* m_memory = nullptr;
  size_t m_length = 0;
};

// The per-pixel sampler's bytes at each point, through the general footprint
// and, on frames at least two texels wide and tall, the one kept inside.
std::vector<uint8_t> PerPixel(const Pixel::SampleFrame& f, const std::vector<int>& ix, const std::vector<int>& iy,
                              bool inside) {
  std::vector<uint8_t> bytes(4 * ix.size());
  for (size_t i = 0; i < ix.size(); ++i) {
    const __m128i lanes = Transitions::LayerBytes::SampleLanes(f, ix[i], iy[i], inside);
    const int word = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
    std::memcpy(bytes.data() + 4 * i, &word, sizeof word);
  }
  return bytes;
}

using SpanLoop = void (*)(const Pixel::SampleFrame&, const int*, const int*, int, uint8_t*);
struct Loop {
  const char* name;
  SpanLoop run;
};

std::vector<Loop> Loops() {
  std::vector<Loop> loops = {{"sse2", Spans::SampleSpanSse2}, {"chosen", Spans::SampleSpan}};
  if (Spans::HasAvx2()) loops.push_back({"avx2", Spans::SampleSpanAvx2});
  return loops;
}

std::vector<uint8_t> SampleWith(const Loop& loop, const Pixel::SampleFrame& f, const std::vector<int>& ix,
                         const std::vector<int>& iy) {
  std::vector<uint8_t> bytes(4 * ix.size(), 0);
  loop.run(f, ix.data(), iy.data(), static_cast<int>(ix.size()), bytes.data());
  return bytes;
}

const Size kSizes[] = {{7, 5}, {13, 3}, {2, 2}, {1, 5}, {7, 1}, {1, 1}, {24, 4}, {9, 2}, {8, 3}, {19, 1}};

std::string Describe(const Loop& loop, Size size, bool flipped) {
  return std::string(loop.name) + " on " + std::to_string(size.width) + "x" + std::to_string(size.height) +
         (flipped ? " bottom-up" : " top-down");
}

// Calls `check(size, flipped, frame)` for a test frame of every size in both
// row orders.
template <typename Check>
void ForEachFrame(Check check) {
  for (const Size size : kSizes) {
    for (const bool flipped : {false, true}) {
      const TestFrame frame(size, flipped);
      check(size, flipped, Pixel::SampleFrame(frame.view));
    }
  }
}

// Every sample point of each frame, one span per row of points (an odd
// count, so the loops' tails run too), and spans of points in no order (so
// the gathers fetch from all over the frame): the per-pixel bytes exactly.
TEST(SpanSampling, GivesThePerPixelBytesAtEveryPoint) {
  ForEachFrame([](Size size, bool flipped, const Pixel::SampleFrame& f) {
    const int maxX = (size.width - 1) * 256, maxY = (size.height - 1) * 256;
    std::vector<std::vector<int>> spansX, spansY;
    for (int y = 0; y <= maxY; ++y) {
      spansX.emplace_back();
      for (int x = 0; x <= maxX; ++x) spansX.back().push_back(x);
      spansY.emplace_back(spansX.back().size(), y);
    }
    uint32_t state = 12345;
    auto next = [&state](int range) {
      state = state * 1664525u + 1013904223u;
      return static_cast<int>((state >> 8) % static_cast<uint32_t>(range + 1));
    };
    for (int s = 0; s < 20; ++s) {
      spansX.emplace_back();
      spansY.emplace_back();
      for (int i = 0; i < 1001; ++i) {
        spansX.back().push_back(next(maxX));
        spansY.back().push_back(next(maxY));
      }
    }
    const bool inside = size.width >= 2 && size.height >= 2;
    for (const Loop& loop : Loops()) {
      int differing = 0;
      for (size_t s = 0; s < spansX.size(); ++s) {
        const std::vector<uint8_t> got = SampleWith(loop, f, spansX[s], spansY[s]);
        differing += got != PerPixel(f, spansX[s], spansY[s], inside) ? 1 : 0;
        differing += got != PerPixel(f, spansX[s], spansY[s], false) ? 1 : 0;
      }
      EXPECT_EQ(differing, 0) << Describe(loop, size, flipped);
    }
  });
}

// Spans of points one texel apart on one row (a shift of the frame), from
// every texel of each row, at fractions 0 (texel centres), 1, 128 and 255,
// running into the right edge where the points clamp to the last texel (so
// that groups end just inside it, at it, and past it), in rows that include
// the last one; then the same spans broken once by a point a 256th off or in
// another row, in the first group and in a later one: the per-pixel bytes.
TEST(SpanSampling, ShiftedRowsGiveThePerPixelBytes) {
  ForEachFrame([](Size size, bool flipped, const Pixel::SampleFrame& f) {
    const int maxX = (size.width - 1) * 256, maxY = (size.height - 1) * 256;
    std::vector<std::vector<int>> spansX, spansY;
    std::vector<int> rows;
    for (int y = 0; y < maxY; y += 97) rows.push_back(y);
    rows.push_back(maxY);
    for (const int y : rows) {
      for (const int fraction : {0, 1, 128, 255}) {
        for (int start = 0; start < size.width; ++start) {
          spansX.emplace_back();
          for (int k = 0; k < size.width + 9; ++k)
            spansX.back().push_back(std::min(start * 256 + fraction + 256 * k, maxX));
          spansY.emplace_back(spansX.back().size(), y);
        }
      }
    }
    const size_t whole = spansX.size();
    for (size_t s = 0; s < whole; ++s) {
      for (const size_t at : {size_t{5}, size_t{13}}) {
        if (at >= spansX[s].size()) continue;
        spansX.push_back(spansX[s]);
        spansY.push_back(spansY[s]);
        spansX.back()[at] = spansX.back()[at] > 0 ? spansX.back()[at] - 1 : 1;
        spansX.push_back(spansX[s]);
        spansY.push_back(spansY[s]);
        spansY.back()[at] = spansY.back()[at] > 0 ? spansY.back()[at] - 1 : std::min(1, maxY);
      }
    }
    for (const Loop& loop : Loops()) {
      int differing = 0;
      for (size_t s = 0; s < spansX.size(); ++s) {
        differing += SampleWith(loop, f, spansX[s], spansY[s]) != PerPixel(f, spansX[s], spansY[s], false) ? 1 : 0;
      }
      EXPECT_EQ(differing, 0) << Describe(loop, size, flipped) << ", of " << spansX.size() << " spans";
    }
  });
}

// At texel centres, the edge and corner ones among them, a sample is the
// texel's bytes, whatever the footprint's neighbours hold.
TEST(SpanSampling, TexelCentresGiveTheTexelsBytes) {
  for (const Size size : kSizes) {
    for (const bool flipped : {false, true}) {
      const TestFrame frame(size, flipped);
      std::vector<int> ix, iy;
      for (int y = size.height - 1; y >= 0; --y) {
        for (int x = 0; x < size.width; ++x) {
          ix.push_back(x * 256);
          iy.push_back(y * 256);
        }
      }
      for (const Loop& loop : Loops()) {
        const std::vector<uint8_t> got = SampleWith(loop, Pixel::SampleFrame(frame.view), ix, iy);
        for (size_t i = 0; i < ix.size(); ++i) {
          for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(got[4 * i + c], TexelValue(ix[i] / 256, iy[i] / 256, c))
                << Describe(loop, size, flipped) << ", texel " << ix[i] / 256 << "," << iy[i] / 256 << " channel " << c;
          }
        }
      }
    }
  }
}

// Spans of every length up to a few steps of the widest loop write exactly
// their own pixels: the same bytes as in a longer span, and none past the end.
TEST(SpanSampling, WritesOnlyTheSpansPixels) {
  const TestFrame frame({7, 5}, false);
  const Pixel::SampleFrame f(frame.view);
  std::vector<int> ix, iy;
  for (int i = 0; i < 40; ++i) {
    ix.push_back((i * 211) % (6 * 256 + 1));
    iy.push_back((i * 137) % (4 * 256 + 1));
  }
  constexpr uint8_t kGuard = 0xab;
  for (const Loop& loop : Loops()) {
    const std::vector<uint8_t> whole = SampleWith(loop, f, ix, iy);
    for (int count = 0; count <= 25; ++count) {
      std::vector<uint8_t> bytes(4 * count + 64, kGuard);
      loop.run(f, ix.data() + 3, iy.data() + 3, count, bytes.data());
      EXPECT_EQ(0, std::memcmp(bytes.data(), whole.data() + 12, 4 * count)) << loop.name << ", count " << count;
      for (size_t i = 4 * count; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], kGuard) << loop.name << ", count " << count << ", byte " << i;
    }
  }
}

}  // namespace

#endif
