// Bilinear samples of a picture scaled about a point, a row of the output at
// a time: the sample point's x depends on the output column alone and its y
// on the output row alone, so the texels and weights of every column are
// worked out once for a band of rows and those of a row once for the row.
// A picture row is sampled along its columns once and kept while the output
// rows that lie between it and its neighbour are mixed from the two (a scale
// that magnifies reads each picture row for several output rows). The
// samples are those of FrameAccess.h (fixed point for bytes, floats for
// floats), added into a row of sums in memory order. On processors with
// AVX2, 8-bit rows take the loops of ScaledRowsAvx2.cpp, which give the same
// bytes eight pixels at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "Effects/Transitions/FrameAccess.h"

namespace Transitions {

// Where a bilinear sample reads along one axis: the texel before the point,
// the one after it (the same at the far edge), and the share of the second
// (in 256ths for bytes).
struct AxisTap {
  int before = 0;
  int after = 0;
  int weight = 0;
  float share = 0.0f;
};

// The AVX2 loops behind the 8-bit rows of ScaledRows, and what they read.
namespace ScaledBytes {

// Output pixels a block of the AVX2 loop of Across covers.
inline constexpr int kBlock = 8;

// One tap's columns for the AVX2 loop of Across, in blocks of kBlock output
// pixels. A block whose texels lie in the kBlock + 1 texels from `start`
// (each pixel reading texels start + offset and the one after it) is sampled
// with two loads and two permutes; a block that does not fit (the clamped
// right edge, a scale that shrinks, the end of the row) has start -1 and is
// sampled a pixel at a time. Owns its arrays.
struct ColumnBlocks {
  std::vector<int32_t> start;    // a block
  std::vector<int32_t> offset;   // a pixel: texel before the point, less the block's start
  std::vector<int16_t> weight;   // a channel: the pixel's share of its second texel, in 256ths
};

// The mixes of one picture's taps at one output row: each tap's upper and
// lower sampled rows (Across, 15 bits a value) and its weight of the lower.
struct TapRows {
  const uint16_t* upper[8] = {};
  const uint16_t* lower[8] = {};
  int weight[8] = {};
  int taps = 0;      // none when the picture has no share
  float share = 0.0f;  // what a sum of the taps is worth in the output, 0..1 a value
};

// Whether the processor runs the loops below.
bool Available();
// Samples picture row `line` at the columns of the blocks whose start is not
// -1, into `across` (4 halved 16-bit mixes a pixel, as ScaledRows::Across).
void AcrossAvx2(const uint8_t* line, const ColumnBlocks& blocks, uint16_t* across);
// Writes the first `count` bytes of an output row (count a multiple of 16)
// as Quantize(sum of a's taps x a.share + sum of b's taps x b.share).
void MixAvx2(const TapRows& a, const TapRows& b, int count, uint8_t* out);

}  // namespace ScaledBytes

template <class Format>
struct ScaledRows {
  // The most taps SumBetween adds up.
  static constexpr int kMaxTaps = 8;
  static_assert(kMaxTaps <= static_cast<int>(sizeof(ScaledBytes::TapRows::weight) / sizeof(int)));
  static constexpr bool kBytes = Format::kDepth == 4;
  using Sum = std::conditional_t<kBytes, int32_t, float>;
  // What a sum of one sample is worth as a 0..1 channel value.
  static constexpr float kUnit = kBytes ? Pixel::kInv255 / 32768.0f : 1.0f;

  // The tap at `texel` (already clamped to the texel centres) of an axis of `count` texels.
  static AxisTap TapAt(float texel, int count) {
    AxisTap tap;
    if constexpr (kBytes) {
      const int fixed = static_cast<int>(texel * 256.0f + 0.5f);
      tap.before = fixed >> 8;
      tap.weight = fixed & 255;
    } else {
      tap.before = static_cast<int>(texel);
      tap.share = texel - static_cast<float>(tap.before);
    }
    tap.after = tap.before + 1 < count ? tap.before + 1 : tap.before;
    return tap;
  }

  // Channel `channel` of one row's sample at `tap`, as a 0..1 value.
  static float Along(const uint8_t* row, const AxisTap& tap, int channel) {
    if constexpr (kBytes) {
      return static_cast<float>(row[4 * tap.before + channel] * (256 - tap.weight) + row[4 * tap.after + channel] * tap.weight) *
             (Pixel::kInv255 / 256.0f);
    } else {
      return Mix(Pixel::LoadFloat(row + 16 * tap.before + 4 * channel), Pixel::LoadFloat(row + 16 * tap.after + 4 * channel),
                 tap.share);
    }
  }

  // A picture row sampled at a tap's columns, kept for the output rows that
  // read it (for bytes, 15 bits a channel: the mix in 256ths, halved).
  using Blend = std::conditional_t<kBytes, uint16_t, float>;

  // Samples picture row `row` of `f` at `columns[0 .. width)` into `across` (4 values a column).
  static void Across(const Pixel::SampleFrame& f, int row, const AxisTap* columns, int width, Blend* across) {
    const uint8_t* line = f.top + row * f.rowStep;
    int x = 0;
#if defined(__SSE2__)
    if constexpr (kBytes) {
      for (; x < width; ++x) _mm_storel_epi64(reinterpret_cast<__m128i*>(across + 4 * x), BytesAt(line, columns[x]));
    }
#endif
    for (; x < width; ++x) {
      const AxisTap& c = columns[x];
      for (int ch = 0; ch < 4; ++ch) {
        if constexpr (kBytes) {
          across[4 * x + ch] =
              static_cast<uint16_t>((line[4 * c.before + ch] * (256 - c.weight) + line[4 * c.after + ch] * c.weight + 1) >> 1);
        } else {
          across[4 * x + ch] = Mix(Pixel::LoadFloat(line + 16 * c.before + 4 * ch),
                                   Pixel::LoadFloat(line + 16 * c.after + 4 * ch), c.share);
        }
      }
    }
  }
#if defined(__SSE2__)
  // The byte pixel of `line` at `c`, as the 4 halved 16-bit mixes of Across in the low half.
  static __m128i BytesAt(const uint8_t* line, const AxisTap& c) {
    int32_t before = 0;
    int32_t after = 0;
    std::memcpy(&before, line + 4 * c.before, 4);
    std::memcpy(&after, line + 4 * c.after, 4);
    const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(before), _mm_cvtsi32_si128(after)),
                                            _mm_setzero_si128());
    const __m128i mixed = _mm_madd_epi16(pairs, _mm_set1_epi32((c.weight << 16) | (256 - c.weight)));
    const __m128i halved = _mm_srli_epi32(_mm_add_epi32(mixed, _mm_set1_epi32(1)), 1);
    return _mm_packs_epi32(halved, halved);
  }
#endif

  // The sampled rows a tap mixes at its picture row `row`: `upper` at
  // row.before and `lower` at row.after.
  struct RowPair {
    const Blend* upper = nullptr;
    const Blend* lower = nullptr;
    AxisTap row;
  };

  // Writes to `sum` the mixes of `pairs[0 .. taps)` added up; `count` values
  // each (the taps are summed in registers, a stretch of values at a time).
  static void SumBetween(const RowPair* pairs, int taps, int count, Sum* sum) {
    int i = 0;
    if constexpr (kBytes) {
#if defined(__SSE2__)
      // Each mix is one multiply-add of an (upper, lower) pair of 16-bit lanes.
      __m128i weights[kMaxTaps] = {};
      for (int t = 0; t < taps; ++t) weights[t] = _mm_set1_epi32((pairs[t].row.weight << 16) | (256 - pairs[t].row.weight));
      for (; i + 8 <= count; i += 8) {
        __m128i low = _mm_setzero_si128();
        __m128i high = _mm_setzero_si128();
        for (int t = 0; t < taps; ++t) {
          const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[t].upper + i));
          const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[t].lower + i));
          low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(up, down), weights[t]));
          high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(up, down), weights[t]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i + 4), high);
      }
#endif
    }
    // The rest a tap at a time, in loops along the row that vectorise.
    std::fill(sum + i, sum + count, Sum{});
    for (int t = 0; t < taps; ++t) {
      const RowPair& p = pairs[t];
      for (int j = i; j < count; ++j) {
        if constexpr (kBytes) {
          sum[j] += p.upper[j] * (256 - p.row.weight) + p.lower[j] * p.row.weight;
        } else {
          sum[j] += p.upper[j] + (p.lower[j] - p.upper[j]) * p.row.share;
        }
      }
    }
  }

  // The columns of one tap: each output column's AxisTap, and for bytes the
  // blocks of the AVX2 loop (empty where it does not run).
  struct Columns {
    std::vector<AxisTap> taps;
    ScaledBytes::ColumnBlocks blocks;
  };
  // Lays out `taps` (one per output column) for Across from a picture `frameWidth` texels wide.
  static Columns Plan(std::vector<AxisTap> taps, int frameWidth) {
    Columns c;
    c.taps = std::move(taps);
    if (!kBytes || !ScaledBytes::Available()) return c;
    constexpr int kBlock = ScaledBytes::kBlock;
    const int blocks = static_cast<int>(c.taps.size()) / kBlock;
    c.blocks.start.assign(static_cast<std::size_t>(blocks), -1);
    c.blocks.offset.assign(static_cast<std::size_t>(blocks) * kBlock, 0);
    c.blocks.weight.assign(static_cast<std::size_t>(blocks) * kBlock * 4, 0);
    for (int k = 0; k < blocks; ++k) {
      const int start = c.taps[static_cast<std::size_t>(k) * kBlock].before;
      bool fits = start + kBlock + 1 <= frameWidth;
      for (int j = 0; j < kBlock; ++j) {
        const std::size_t x = static_cast<std::size_t>(k) * kBlock + j;
        const AxisTap& t = c.taps[x];
        fits = fits && t.after == t.before + 1 && t.before - start < kBlock;
        c.blocks.offset[x] = t.before - start;
        std::fill_n(c.blocks.weight.data() + 4 * x, 4, static_cast<int16_t>(t.weight));
      }
      c.blocks.start[static_cast<std::size_t>(k)] = fits ? start : -1;
    }
    return c;
  }
  // Across at `columns`: the blocks of the AVX2 loop there, the rest a pixel at a time.
  static void AcrossRow(const Pixel::SampleFrame& f, int row, const Columns& columns, Blend* across) {
    const int width = static_cast<int>(columns.taps.size());
    if constexpr (kBytes) {
      const int blocks = static_cast<int>(columns.blocks.start.size());
      if (blocks > 0) {
        ScaledBytes::AcrossAvx2(f.top + row * f.rowStep, columns.blocks, across);
        constexpr int kBlock = ScaledBytes::kBlock;
        for (int k = 0; k < blocks; ++k) {
          if (columns.blocks.start[static_cast<std::size_t>(k)] >= 0) continue;
          Across(f, row, columns.taps.data() + k * kBlock, kBlock, across + 4 * k * kBlock);
        }
        const int rest = blocks * kBlock;
        Across(f, row, columns.taps.data() + rest, width - rest, across + 4 * rest);
        return;
      }
    }
    Across(f, row, columns.taps.data(), width, across);
  }

  // The taps of one picture at one output row, and what their sum is worth
  // in the output (0..1 a value); no taps when the picture has no share.
  struct Taps {
    RowPair pairs[kMaxTaps];
    int count = 0;
    float share = 0.0f;
  };
  // Rows of sums and mixed values MixRow works in, `values` long.
  struct MixBuffers {
    std::vector<Sum> a, b;
    std::vector<float> mixed;
    explicit MixBuffers(std::size_t values) : a(values), b(values), mixed(values) {}
  };
  // Writes the output row of `count` values at `out`: each value the sum of
  // a's taps times a.share plus the same of b, stored as Format stores.
  static void MixRow(const Taps& a, const Taps& b, int count, MixBuffers* buffers, uint8_t* out) {
    int done = 0;
    if constexpr (kBytes) {
      if (ScaledBytes::Available()) {
        done = count - count % 16;
        ScaledBytes::MixAvx2(Lanes(a), Lanes(b), done, out);
        if (done == count) return;
      }
    }
    Sum* sumsA = buffers->a.data();
    Sum* sumsB = buffers->b.data();
    float* mixed = buffers->mixed.data();
    SumFrom(a, done, count - done, sumsA);
    SumFrom(b, done, count - done, sumsB);
    for (int i = 0; i < count - done; ++i) {
      mixed[i] = static_cast<float>(sumsA[i]) * a.share + static_cast<float>(sumsB[i]) * b.share;
    }
    Format::StoreRow(mixed, (count - done) / 4, out + static_cast<std::ptrdiff_t>(done / 4) * Format::kDepth);
  }

 private:
  // The sums of `t`'s taps over values [first, first + count), from sum[0].
  static void SumFrom(const Taps& t, int first, int count, Sum* sum) {
    RowPair pairs[kMaxTaps];
    for (int i = 0; i < t.count; ++i) {
      pairs[i] = t.pairs[i];
      pairs[i].upper += first;
      pairs[i].lower += first;
    }
    SumBetween(pairs, t.count, count, sum);
  }
  static ScaledBytes::TapRows Lanes(const Taps& t) {
    ScaledBytes::TapRows lanes;
    if constexpr (kBytes) {
      for (int i = 0; i < t.count; ++i) {
        lanes.upper[i] = t.pairs[i].upper;
        lanes.lower[i] = t.pairs[i].lower;
        lanes.weight[i] = t.pairs[i].row.weight;
      }
      lanes.taps = t.count;
      lanes.share = t.share;
    }
    return lanes;
  }
};

}  // namespace Transitions
