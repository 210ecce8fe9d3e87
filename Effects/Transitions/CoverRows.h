// Rows of the 8-bit renders of the tiles and pattern wipes (Tiles.cpp,
// PatternWipes.cpp): transitions that mix the inputs in place (CoverageMix)
// and never hand a pixel back. They render their own 8-bit frames through
// the RenderWhole hook of TransitionCode.h, with the same weights as the
// coverage plumbing there: a chunk of a row has its coverages worked out in
// one loop of fixed length with no branches, which the compiler runs on
// vectors, then its weights in 256ths; a chunk wholly of one input is copied,
// any other mixed four pixels at a time in 16-bit lanes (SSE2).
//
// A transition whose coverage has terms of the row alone (the tile row, a
// distance across) works them out once per row, offering beside Cover
//   static RowPlan ForRow(const Plan& plan, float v, float py);
//   static void CoverChunk(const RowPlan& row, int first, float* incoming, float* band);
// (RowPlan a type of its own): CoverChunk gives the coverages of kChunk
// pixels of the row from column `first` on, those past the row's end
// included (they are left unused), and must agree with Cover within rounding.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/ParallelRows.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

template <class T>
concept CoversByRow = requires(const decltype(T::Prepare(ShadeConstants{}))& plan, float* cover) {
  T::CoverChunk(T::ForRow(plan, 0.5f, 0.0f), 0, cover, cover);
};

// A transition with such row terms that can also tell of a block of a row,
// cheaply and for certain, that it is wholly one input offers in place of
// CoverChunk
//   static int Whole(const RowPlan& row, int first, int count);
//   static void CoverRun(const RowPlan& row, int first, int count, float* incoming, float* band);
// Whole answers for pixels [first, first + count) of the row 1 when every one
// of them is wholly the outgoing picture (a weight of 0 in 256ths), 2 when
// every one is wholly the incoming one, and 0 otherwise (or when it cannot
// tell); CoverRun gives the coverages of `count` pixels (at most kChunk) from
// column `first` on. Only the blocks that are not whole are covered.
template <class T>
concept KnowsWholeBlocks = requires(const decltype(T::Prepare(ShadeConstants{}))& plan, float* cover) {
  { T::Whole(T::ForRow(plan, 0.5f, 0.0f), 0, 1) } -> std::same_as<int>;
  T::CoverRun(T::ForRow(plan, 0.5f, 0.0f), 0, 1, cover, cover);
};

namespace CoverRows {

// The weights of one chunk of a row in 256ths, as 16-bit lanes want them.
struct Weights {
  alignas(16) uint16_t incoming[kChunk];
  alignas(16) uint16_t band[kChunk];
};

// Weighs kChunk coverages as WeighChunk does; answers whether the first
// `count` are all of the outgoing picture (1), all of the incoming one (2),
// or mixed (0). Sums rather than flags, so that the loop runs on vectors.
inline int Weigh(const float* incoming, const float* band, int count, Weights* w) {
  for (int i = 0; i < count; ++i) {
    const int in = static_cast<int>(Saturate(incoming[i]) * 256.0f + 0.5f);
    const int withBand = static_cast<int>(Saturate(band[i]) * 256.0f + 0.5f);
    w->incoming[i] = static_cast<uint16_t>(in);
    w->band[i] = static_cast<uint16_t>(withBand > in ? withBand : in);
  }
  int bands = 0, missing = 0;
  for (int i = 0; i < count; ++i) {
    bands += w->band[i];
    missing += 256 - w->incoming[i];
  }
  return bands == 0 ? 1 : missing == 0 ? 2 : 0;
}

// Each byte of `count` pixels becomes (a (256 - band) + colour (band -
// incoming) + b incoming + 128) / 256, as MixChunk gives it. The three
// weights add up to 256, so every sum fits a 16-bit lane.
inline void Mix(const uint8_t* a, const uint8_t* b, const uint8_t colour[4], const Weights& w, int count,
                uint8_t* dst) {
  const int tint[4] = {colour[0], colour[1], colour[2], colour[3]};
  const __m128i colours = ColourLanes(tint);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    MixFourPixels(a + 4 * i, b + 4 * i, colours, SpreadWeights(w.band + i), SpreadWeights(w.incoming + i), dst + 4 * i);
  }
  for (; i < count; ++i) MixPixel(a + 4 * i, b + 4 * i, tint, w.band[i], w.incoming[i], dst + 4 * i);
}

// The coverages of kChunk pixels from column `first` on for a transition
// without a band: coverAt(x) gives pixel x's coverage of the incoming picture.
template <class CoverAt>
[[gnu::always_inline]] inline void PlainChunk(int first, float* incoming, float* band, CoverAt coverAt) {
  for (int i = 0; i < kChunk; ++i) {
    incoming[i] = coverAt(first + i);
    band[i] = incoming[i];
  }
}

// The most cells across a row that the tables of a row below hold.
inline constexpr int kMaxRowCells = 64;

// The number of columns of a row `width` pixels wide, padded to whole chunks.
inline int PaddedColumns(float width) { return (static_cast<int>(width) + kChunk - 1) / kChunk * kChunk; }

// For each column of pixels of a row `width` wide, padded to whole chunks,
// the index of the cell of `count` (at most kMaxRowCells) equal cells across
// that holds it (CellOf); the padding falls in the last cell.
inline std::vector<uint8_t> ColumnCells(float count, float perSize, float width) {
  std::vector<uint8_t> cells(static_cast<std::size_t>(PaddedColumns(width)));
  for (std::size_t x = 0; x < cells.size(); ++x) {
    const float last = Min(count, static_cast<float>(kMaxRowCells)) - 1.0f;
    cells[x] = static_cast<uint8_t>(Min(CellOf(static_cast<float>(x), count, perSize), last));
  }
  return cells;
}

// The first column of pixels of each of `count` equal cells across a row
// `width` pixels wide (CellOf), and the row's width after the last; a cell
// that holds no pixel (more cells than pixels) starts where the next does.
inline std::vector<int> CellStarts(float count, float perSize, int width) {
  std::vector<int> starts(static_cast<std::size_t>(count) + 1, width);
  for (int x = width - 1; x >= 0; --x) starts[static_cast<std::size_t>(CellOf(static_cast<float>(x), count, perSize))] = x;
  for (std::size_t cell = starts.size() - 1; cell-- > 0;) starts[cell] = std::min(starts[cell], starts[cell + 1]);
  return starts;
}

// The values of the cells under kChunk columns from `first` on: out[i] = perCell[cells[first + i]].
inline void GatherCells(const float* perCell, const uint8_t* cells, int first, float* out) {
  for (int i = 0; i < kChunk; ++i) out[i] = perCell[cells[first + i]];
}

// One output row: coverChunk(first, incoming, band) gives the coverages of
// kChunk pixels from column `first` on; each chunk is then copied or mixed.
template <class CoverChunkAt>
void MixRow(const uint8_t* rowA, const uint8_t* rowB, const uint8_t colour[4], int width, uint8_t* rowOut,
            CoverChunkAt coverChunk) {
  alignas(16) float incoming[kChunk];
  alignas(16) float band[kChunk];
  Weights weights;
  for (int first = 0; first < width; first += kChunk) {
    const int count = width - first < kChunk ? width - first : kChunk;
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(first) * 4;
    coverChunk(first, incoming, band);
    const int whole = Weigh(incoming, band, count, &weights);
    if (whole != 0) {
      std::memcpy(rowOut + at, (whole == 1 ? rowA : rowB) + at, static_cast<std::size_t>(4 * count));
    } else {
      Mix(rowA + at, rowB + at, colour, weights, count, rowOut + at);
    }
  }
}

// The blocks of a row Whole is asked about, in pixels.
inline constexpr int kBlock = 8;

// One output row of a transition that knows whole blocks: each run of blocks
// of one kind is copied, and the coverages of the others are worked out a
// run of at most a chunk at a time, then copied or mixed.
template <class T, class RowPlan>
void MixRowByBlocks(const uint8_t* rowA, const uint8_t* rowB, const uint8_t colour[4], int width, uint8_t* rowOut,
                    const RowPlan& plan) {
  alignas(16) float incoming[kChunk];
  alignas(16) float band[kChunk];
  Weights weights;
  int whole = width > 0 ? T::Whole(plan, 0, std::min(kBlock, width)) : 0;
  for (int first = 0; first < width;) {
    int end = std::min(first + kBlock, width), next = whole;
    while (end < width) {
      next = T::Whole(plan, end, std::min(kBlock, width - end));
      if (next != whole || (whole == 0 && end - first + kBlock > kChunk)) break;
      end = std::min(end + kBlock, width);
    }
    const int count = end - first;
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(first) * 4;
    int kind = whole;
    if (kind == 0) {
      T::CoverRun(plan, first, count, incoming, band);
      kind = Weigh(incoming, band, count, &weights);
    }
    if (kind != 0) {
      std::memcpy(rowOut + at, (kind == 1 ? rowA : rowB) + at, static_cast<std::size_t>(4 * count));
    } else {
      Mix(rowA + at, rowB + at, colour, weights, count, rowOut + at);
    }
    first = end;
    whole = next;
  }
}

// Output rows [begin, end) of an 8-bit render of T with plan `plan`.
template <class T, class Plan>
void RenderRows(const CpuJob& job, const Plan& plan, const uint8_t colour[4], int begin, int end) {
  const FrameView out = job.out;
  const float width = job.k.size.x, height = job.k.size.y;
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    const float py = static_cast<float>(y);
    const float v = (py + 0.5f) / height;
    const uint8_t* rowA = job.a.PictureRow(y);
    const uint8_t* rowB = job.b.PictureRow(y);
    uint8_t* rowOut = out.base + row * out.span;
    if constexpr (KnowsWholeBlocks<T>) {
      MixRowByBlocks<T>(rowA, rowB, colour, out.width, rowOut, T::ForRow(plan, v, py));
    } else if constexpr (CoversByRow<T>) {
      const auto rowPlan = T::ForRow(plan, v, py);
      MixRow(rowA, rowB, colour, out.width, rowOut, [&rowPlan](int first, float* incoming, float* band) {
        T::CoverChunk(rowPlan, first, incoming, band);
      });
    } else {
      MixRow(rowA, rowB, colour, out.width, rowOut, [&](int first, float* incoming, float* band) {
        for (int i = 0; i < kChunk; ++i) {
          const float px = static_cast<float>(first + i);
          const Coverage cover = T::Cover(plan, Vec2{(px + 0.5f) / width, v}, Vec2{px, py});
          incoming[i] = cover.incoming;
          band[i] = cover.band;
        }
      });
    }
  }
}

// Renders `job` when it is an 8-bit one whose inputs cover the output; false leaves it to the plumbing.
template <class T, class Format>
bool Render(const CpuJob& job) {
  if constexpr (Format::kDepth != 4) {
    return false;
  } else {
    if (!CanMixBytes(job)) return false;
    const auto plan = T::Prepare(job.k);
    float colourFloats[4];
    Format::ToMemoryOrder(T::BandColor(job.k), colourFloats);
    uint8_t colour[4];
    for (int c = 0; c < 4; ++c) colour[c] = Pixel::Quantize(colourFloats[c]);
    const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * 4 * 3;
    Common::ParallelRows(job.out.height, bytesPerRow, [&job, &plan, &colour](int begin, int end) {
      RenderRows<T>(job, plan, colour, begin, end);
    });
    return true;
  }
}

}  // namespace CoverRows

// MixesInPlace for a transition whose 8-bit renders take the rows above.
template <class T>
struct MixesRowsInPlace : MixesInPlace<T> {
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    return CoverRows::Render<T, Format>(job);
  }
};

}  // namespace Transitions
