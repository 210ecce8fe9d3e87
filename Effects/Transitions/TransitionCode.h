// The code of one transition (its CPU function and its GLSL body) and the
// shared per-pixel plumbing that runs the CPU function over a frame.
//
// The struct a transition is written as (TransitionDefinition.h) gives
//
//   static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2 px, const auto& s);
//   static constexpr const char* kGlsl = "vec4 transition(vec2 uv, vec2 px) { ... }";
//
// Shade answers the colour of one output pixel: `uv` is its centre in
// normalised picture coordinates (0..1, y down), `px` its integer pixel index,
// `k` the per-frame constants and `s` the sources (the current pixel of each
// input, bilinear samples anywhere, frames at other times). kGlsl is the same
// function in GLSL 1.20 against the prelude (kPrelude in GlslProgram.cpp),
// which offers the same names: progress, size, aspect, curA(), sampleA(uv) and
// so on, and the parameters by name. MakeCode<T>() instantiates the CPU
// plumbing for the four pixel formats.
#pragma once

#include <cmath>
#include <cstddef>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <emmintrin.h>
#include <vector>

#include "Common/ParallelRows.h"
#include "Effects/Transitions/DiscBlur.h"
#include "Effects/Transitions/FrameAccess.h"
#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

// Parameter values of one render, decoded into plain numbers (prm[]).
inline constexpr int kMaxParamValues = 16;
// Frames at other times one transition may read.
inline constexpr int kMaxExtraFrames = 3;

// What every pixel of one render shares.
struct ShadeConstants {
  float progress = 0.0f;  // 0..1
  Vec2 size;              // output size in pixels
  float aspect = 1.0f;    // displayed width / height of the picture
  float prm[kMaxParamValues] = {};       // parameter values, at the slots SlotOf gives
  bool hasB = false;                     // a second input was given
  bool hasExtra[kMaxExtraFrames] = {};   // the host answered that frame request

  // The point parameter whose values start at `slot`.
  Vec2 Point(int slot) const { return {prm[slot], prm[slot + 1]}; }
  // The colour parameter whose values start at `slot`, as an opaque colour.
  Vec4 OpaqueColor(int slot) const { return {prm[slot], prm[slot + 1], prm[slot + 2], 1.0f}; }
};

// One CPU render: checked frames of one format and the constants.
struct CpuJob {
  uint32_t format = kPixelFormatBGRA8;
  FrameView a;  // first input
  FrameView b;  // second input; empty means transparent black
  FrameView out;
  FrameView extra[kMaxExtraFrames];  // frames at other times; empty when missing
  ShadeConstants k;
};

// Frames at other times a transition wants: offsets in frames from the
// current one (negative = earlier).
struct FrameRequest {
  int count = 0;
  int offsets[kMaxExtraFrames] = {};
};

struct TransitionCode {
  bool (*renderCpu)(const CpuJob& job);
  const char* glsl;  // defines vec4 transition(vec2 uv, vec2 px)
  FrameRequest (*requestFrames)(const float* prm);  // null when only the inputs are read
};

// Output pixels are shaded a chunk of a row at a time: the inputs' pixels
// under the chunk are converted to floats in one tight loop, the transition's
// function runs over the chunk, and the results are converted back in another.
inline constexpr int kChunk = 64;

// Converts `count` pixels of a row from index `first` on into 4 x count
// floats in memory order; indices past the row's end repeat its last pixel.
template <class Format>
void LoadSpan(const uint8_t* row, int rowWidth, int first, int count, float* dst) {
  const int inside = first >= rowWidth ? 0 : (first + count <= rowWidth ? count : rowWidth - first);
  Format::LoadRow(row + static_cast<std::ptrdiff_t>(first) * Format::kDepth, inside, dst);
  if (inside == count) return;
  float last[4];
  Format::LoadRow(row + static_cast<std::ptrdiff_t>(rowWidth - 1) * Format::kDepth, 1, last);
  for (int i = inside; i < count; ++i)
    for (int c = 0; c < 4; ++c) dst[4 * i + c] = last[c];
}

// Disc blur radii in pixels of the two inputs for one render; below half a
// pixel an input is not blurred.
struct BlurRadii {
  float a = 0.0f;
  float b = 0.0f;
};

// A transition that reads its inputs through a disc blur (the prelude's
// discBlurA / discBlurB, one radius per input for the whole frame) says so
// with `static BlurRadii Blur(const ShadeConstants&)`; its CPU function then
// sees the blurred pixels as A() and B().
template <class T>
concept BlursInputs = requires(const ShadeConstants& k) {
  { T::Blur(k) } -> std::same_as<BlurRadii>;
};

// The inputs as a transition function sees them on the CPU. It keeps its own
// copies of the frames' geometry: the output is written through byte
// pointers, which may alias anything, and copies held in a local object are
// known not to change, so the per-pixel code never reloads them. One render
// builds it once (the disc kernels included) and each band of rows works on a
// copy of its own.
template <class Format>
class CpuSources {
 public:
  // `blur` gives the disc blur radii the current pixels are read through.
  CpuSources(const CpuJob& job, BlurRadii blur)
      : m_a(job.a),
        m_b(job.b),
        m_sampleA(job.a),
        m_sampleB(job.b),
        m_blurA(blur.a),
        m_blurB(blur.b),
        m_softA(Soften(job.a, m_blurA, blur.a, job.k.size)),
        m_softB(Soften(job.b, m_blurB, blur.b, job.k.size)),
        m_outSize(job.k.size) {
    for (int i = 0; i < kMaxExtraFrames; ++i) m_extra[i] = Pixel::SampleFrame(job.extra[i]);
  }

  // Moves to output pixels [first, first + count) of picture row y. The
  // inputs' pixels there are converted when a function first asks for them,
  // so a transition that only samples pays nothing for them.
  void LoadChunk(int y, int first, int count) {
    m_y = y;
    m_first = first;
    m_count = count;
    m_haveA = false;
    m_haveB = false;
  }
  void SetColumn(int i) { m_at = i; }

  // The pixel of each input at the output pixel's index (clamped to the
  // input), through the disc blur when the transition asks for one.
  Vec4 A() const {
    if (!m_haveA) LoadA();
    return Format::FromMemoryOrder(m_chunkA + 4 * m_at);
  }
  Vec4 B() const {
    if (!m_haveB) LoadB();
    return Format::FromMemoryOrder(m_chunkB + 4 * m_at);
  }
  // Bilinear samples at normalised picture coordinates.
  Vec4 A(Vec2 uv) const { return Pixel::Sample<Format>(m_sampleA, uv); }
  Vec4 B(Vec2 uv) const { return m_sampleB.Empty() ? Vec4{} : Pixel::Sample<Format>(m_sampleB, uv); }
  // Frame `i` of the transition's request; the first input when the host had none.
  Vec4 Extra(int i, Vec2 uv) const { return m_extra[i].Empty() ? A(uv) : Pixel::Sample<Format>(m_extra[i], uv); }

 private:
  [[gnu::noinline]] void LoadA() const {
    LoadInput(m_a, m_sampleA, m_blurA, m_softA.get(), m_chunkA);
    m_haveA = true;
  }
  [[gnu::noinline]] void LoadB() const {
    if (m_b.Empty()) {
      for (int i = 0; i < 4 * m_count; ++i) m_chunkB[i] = 0.0f;
    } else {
      LoadInput(m_b, m_sampleB, m_blurB, m_softB.get(), m_chunkB);
    }
    m_haveB = true;
  }
  // A frame of the output's size is blurred once, here; others are blurred pixel by pixel.
  static std::shared_ptr<const SoftFrame> Soften(const FrameView& frame, const DiscKernel& blur, float radius,
                                                 Vec2 outSize) {
    const bool sameSize = static_cast<float>(frame.width) == outSize.x && static_cast<float>(frame.height) == outSize.y;
    if (!blur.active || frame.Empty() || !sameSize) return nullptr;
    return SoftFrame::Make<Format>(frame, radius);
  }
  void LoadInput(const FrameView& frame, const Pixel::SampleFrame& sample, const DiscKernel& blur,
                 const SoftFrame* soft, float* chunk) const {
    if (soft != nullptr) {
      soft->Span(m_y, m_first, m_count, chunk);
    } else if (blur.active) {
      DiscBlurSpan<Format>(sample, blur, m_outSize, m_y, m_first, m_count, chunk);
    } else {
      LoadSpan<Format>(frame.PictureRow(m_y < frame.height ? m_y : frame.height - 1), frame.width, m_first, m_count,
                       chunk);
    }
  }

  const FrameView m_a;
  const FrameView m_b;
  const Pixel::SampleFrame m_sampleA;
  const Pixel::SampleFrame m_sampleB;
  const DiscKernel m_blurA;
  const DiscKernel m_blurB;
  const std::shared_ptr<const SoftFrame> m_softA;  // blurred once for the render; null when not
  const std::shared_ptr<const SoftFrame> m_softB;
  const Vec2 m_outSize;
  Pixel::SampleFrame m_extra[kMaxExtraFrames];
  int m_y = 0, m_first = 0, m_count = 0;
  mutable bool m_haveA = false, m_haveB = false;
  mutable float m_chunkA[4 * kChunk];
  mutable float m_chunkB[4 * kChunk];
  int m_at = 0;
};

// A transition whose pixels share values worked out from the constants alone
// (an angle's sine and cosine, a rotation, a point on a timing curve) works
// them out once per render with `static X PrepareShading(const ShadeConstants&)`,
// and its CPU function takes that X in place of the constants. The GLSL body
// works them out per pixel, from the same constants.
template <class T>
concept PreparesShading = requires(const ShadeConstants& k) { T::PrepareShading(k); };

// What the CPU function of T takes as its first argument in a render with constants `k`.
template <class T>
auto ShadeInput(const ShadeConstants& k) {
  if constexpr (PreparesShading<T>) {
    return T::PrepareShading(k);
  } else {
    return k;
  }
}

// What every band of rows of one render of T shares: the function's first
// argument, and the sources ready to be copied by each band.
template <class T, class Format>
struct ShadeSetup {
  explicit ShadeSetup(const CpuJob& job) : input(ShadeInput<T>(job.k)), sources(job, BlurOf(job.k)) {}
  static BlurRadii BlurOf(const ShadeConstants& k) {
    if constexpr (BlursInputs<T>) {
      return T::Blur(k);
    } else {
      return BlurRadii{};
    }
  }
  const decltype(ShadeInput<T>(ShadeConstants{})) input;
  const CpuSources<Format> sources;
};

// The horizontal coordinates of `count` pixel centres from column `first` on:
// pixel indices and normalised positions, worked out in one loop of vector
// divisions (the same numbers as dividing pixel by pixel).
inline void ChunkColumns(int first, int count, float width, float* px, float* u) {
  for (int i = 0; i < count; ++i) {
    px[i] = static_cast<float>(first + i);
    u[i] = (px[i] + 0.5f) / width;
  }
}

template <class T, class Format>
void ShadeRows(const CpuJob& job, const ShadeSetup<T, Format>& setup, int begin, int end) {
  CpuSources<Format> sources = setup.sources;
  float shaded[4 * kChunk];
  float px[kChunk], u[kChunk];
  const auto& input = setup.input;
  const FrameView out = job.out;
  const float width = job.k.size.x, height = job.k.size.y;
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    uint8_t* dst = out.base + row * out.span;
    const float py = static_cast<float>(y);
    const float v = (py + 0.5f) / height;
    for (int first = 0; first < out.width; first += kChunk) {
      const int count = out.width - first < kChunk ? out.width - first : kChunk;
      sources.LoadChunk(y, first, count);
      ChunkColumns(first, count, width, px, u);
      for (int i = 0; i < count; ++i) {
        sources.SetColumn(i);
        Format::ToMemoryOrder(T::Shade(input, Vec2{u[i], v}, Vec2{px[i], py}, sources), shaded + 4 * i);
      }
      Format::StoreRow(shaded, count, dst + static_cast<std::ptrdiff_t>(first) * Format::kDepth);
    }
  }
}

// A transition whose every pixel is Mix(A(), B(), w), with one weight w for
// the whole frame, says so with `static float UniformWeight(const ShadeConstants&)`.
template <class T>
concept UniformMix = requires(const ShadeConstants& k) {
  { T::UniformWeight(k) } -> std::same_as<float>;
};

// The integer form of a uniform mix for 8-bit frames: each byte becomes
// (a (256 - w) + b w + 128) / 256 with w the weight in 256ths, which is exact
// at both ends and within one level of the float path in between. It needs
// both inputs to cover the output.
inline bool CanMixBytes(const CpuJob& job) {
  return !job.b.Empty() && job.a.width >= job.out.width && job.b.width >= job.out.width &&
         job.a.height >= job.out.height && job.b.height >= job.out.height;
}

// CanMixBytes for frames of `depth` bytes a pixel only: the test of the
// RowsApply of a transition whose whole rows serve one depth.
inline bool CanMixFramesOfDepth(const CpuJob& job, int depth) {
  return PixelFormatDepth(job.format) == depth && CanMixBytes(job);
}

inline void MixByteRows(const CpuJob& job, float weight, int begin, int end) {
  const int w = static_cast<int>(Clamp(weight, 0.0f, 1.0f) * 256.0f + 0.5f);
  const int keep = 256 - w;
  const int bytes = job.out.width * 4;
  for (int row = begin; row < end; ++row) {
    const int y = job.out.flipped ? job.out.height - 1 - row : row;
    const uint8_t* a = job.a.PictureRow(y);
    const uint8_t* b = job.b.PictureRow(y);
    uint8_t* dst = job.out.base + row * job.out.span;
    for (int i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((a[i] * keep + b[i] * w + 128) >> 8);
  }
}

// A transition whose every pixel is A a + B b + C colour, with C one opaque
// colour and the three weights one set for the whole frame, says so with
// `static UniformWeights Weights(const ShadeConstants&)`. The weights add up
// to at most 2: like every 8-bit result, sums above 1 saturate.
struct UniformWeights {
  float a = 0.0f, b = 0.0f, colour = 0.0f;
  Vec4 tint;  // C, opaque
};

template <class T>
concept UniformBlend = requires(const ShadeConstants& k) {
  { T::Weights(k) } -> std::same_as<UniformWeights>;
};

// The integer form for 8-bit frames: each byte becomes the smaller of 255 and
// (a wa + b wb + c wc) / 256, rounded, with the weights in 256ths, exact where
// one input's weight is 1 and the others' 0. When the weights add up to more
// than 1 they are taken in 128ths, so that every sum fits the 16-bit lanes
// the loop runs in. Like MixByteRows it needs both inputs to cover the output.
//
// BlendByteRowsIn does rows [begin, end) with the weights in 2^Shift ths;
// `constant` holds the colour's share of each byte of four pixels with the
// rounding, so that a block of 16 bytes is one vector.
template <int Shift>
void BlendByteRowsIn(const CpuJob& job, int wa, int wb, const uint16_t* constant, int begin, int end) {
  const auto blend = [wa, wb](uint8_t a, uint8_t b, uint16_t c) {
    const uint16_t v = static_cast<uint16_t>(static_cast<uint16_t>(a * wa + b * wb + c) >> Shift);
    return static_cast<uint8_t>(v < 255 ? v : 255);
  };
  const int bytes = 4 * job.out.width, blocks = bytes / 16 * 16;
  for (int row = begin; row < end; ++row) {
    const int y = job.out.flipped ? job.out.height - 1 - row : row;
    const uint8_t* a = job.a.PictureRow(y);
    const uint8_t* b = job.b.PictureRow(y);
    uint8_t* dst = job.out.base + row * job.out.span;
    for (int i = 0; i < blocks; i += 16) {
      for (int j = 0; j < 16; ++j) dst[i + j] = blend(a[i + j], b[i + j], constant[j]);
    }
    for (int i = blocks; i < bytes; ++i) dst[i] = blend(a[i], b[i], constant[i & 15]);
  }
}

template <class Format>
void BlendByteRows(const CpuJob& job, const UniformWeights& weights, int begin, int end) {
  const auto scaled = [](float w, float unit) { return static_cast<int>(Clamp(w, 0.0f, 1.0f) * unit + 0.5f); };
  const bool halved = scaled(weights.a, 256.0f) + scaled(weights.b, 256.0f) + scaled(weights.colour, 256.0f) > 256;
  const float unit = halved ? 128.0f : 256.0f;
  const int wa = scaled(weights.a, unit), wb = scaled(weights.b, unit), wc = scaled(weights.colour, unit);
  float tint[4];
  Format::ToMemoryOrder(weights.tint, tint);
  uint16_t constant[16];
  for (int i = 0; i < 16; ++i) {
    constant[i] = static_cast<uint16_t>(Pixel::Quantize(tint[i & 3]) * wc + (halved ? 64 : 128));
  }
  if (halved) {
    BlendByteRowsIn<7>(job, wa, wb, constant, begin, end);
  } else {
    BlendByteRowsIn<8>(job, wa, wb, constant, begin, end);
  }
}

// A transition with a faster way to write some renders whole (a picture
// moved by one offset for the whole frame is rows copied, not pixels shaded)
// says so with `template <class Format> static bool RenderWhole(const CpuJob&)`,
// which answers false for a render it leaves to the per-pixel plumbing.
template <class T, class Format>
concept RendersWhole = requires(const CpuJob& job) {
  { T::template RenderWhole<Format>(job) } -> std::same_as<bool>;
};

// A transition whose every pixel mixes the inputs with one weight for the
// whole frame, colour in a space of its own, says so with
//   static ChannelMix Mixing(const ShadeConstants&);
//   static float ToMixSpace(const ShadeConstants&, float v);    // colour channel into that space
//   static float FromMixSpace(const ShadeConstants&, float v);  // and back
// Its Shade must give, for every colour channel, FromMixSpace(Mix(ToMixSpace(a),
// ToMixSpace(b), weight)) and, for alpha, Mix(a, b, weight).
struct ChannelMix {
  float weight = 0.0f;
};

template <class T>
concept TransferMix = requires(const ShadeConstants& k, float v) {
  { T::Mixing(k) } -> std::same_as<ChannelMix>;
  { T::ToMixSpace(k, v) } -> std::same_as<float>;
  { T::FromMixSpace(k, v) } -> std::same_as<float>;
};

// For 8-bit frames such a mix depends only on the two input bytes of a
// channel, so one render works out every pair once: a 256 x 256 table for the
// colour channels and one for alpha, each entry the byte the float path
// writes for that pair. Every pixel then costs three lookups and no maths.
struct PairTables {
  std::vector<uint8_t> colour = std::vector<uint8_t>(256 * 256);  // [a * 256 + b]
  std::vector<uint8_t> alpha = std::vector<uint8_t>(256 * 256);
};

template <class T>
void FillPairTables(const ShadeConstants& k, PairTables* tables) {
  const float weight = T::Mixing(k).weight;
  float toSpace[256];
  for (int v = 0; v < 256; ++v) toSpace[v] = T::ToMixSpace(k, static_cast<float>(v) * Pixel::kInv255);
  // A table row for each first-input byte; rows are independent.
  Common::ParallelRows(256, 256 * 64, [&](int begin, int end) {
    for (int a = begin; a < end; ++a) {
      uint8_t* colour = tables->colour.data() + a * 256;
      uint8_t* alpha = tables->alpha.data() + a * 256;
      const float straightA = static_cast<float>(a) * Pixel::kInv255;
      for (int b = 0; b < 256; ++b) {
        colour[b] = Pixel::Quantize(T::FromMixSpace(k, Mix(toSpace[a], toSpace[b], weight)));
        alpha[b] = Pixel::Quantize(Mix(straightA, static_cast<float>(b) * Pixel::kInv255, weight));
      }
    }
  });
}

template <class Format>
void MixRowsThroughTables(const CpuJob& job, const PairTables& tables, int begin, int end) {
  const uint8_t* lookup[4];
  for (int c = 0; c < 4; ++c) lookup[c] = c == Format::kAlpha ? tables.alpha.data() : tables.colour.data();
  const int width = job.out.width;
  for (int row = begin; row < end; ++row) {
    const int y = job.out.flipped ? job.out.height - 1 - row : row;
    const uint8_t* a = job.a.PictureRow(y);
    const uint8_t* b = job.b.PictureRow(y);
    uint8_t* dst = job.out.base + row * job.out.span;
    for (int i = 0; i < 4 * width; i += 4) {
      for (int c = 0; c < 4; ++c) dst[i + c] = lookup[c][a[i + c] << 8 | b[i + c]];
    }
  }
}

// A transition whose every pixel mixes the inputs' pixels at that place with
// weights of its own, the outgoing picture, a band of one colour and the
// incoming picture, says so with
//   static Plan Prepare(const ShadeConstants& k);  // what every pixel of a render shares
//   static Coverage Cover(const Plan& plan, Vec2 uv, Vec2 px);
//   static Vec4 BandColor(const ShadeConstants& k);  // an opaque colour
// (Plan a type of its own). Its Shade must give A (1 - band) + BandColor
// (band - incoming) + B incoming (Bordered); a transition without a band
// gives band == incoming. A pixel that is not such a mix (a tile turning
// over, say) is handed back to Shade with kShadeThisPixel; when T offers
// Shade(plan, k, uv, px, s), that is called, with the plan. Cover runs for
// every pixel: written without branches (selects only, and no choice on a
// value of the plan) and inlined ([[gnu::always_inline]] where the compiler
// would not), it runs on vectors.
struct Coverage {
  float incoming = 0.0f;  // share of the incoming picture; below 0: shade the pixel
  float band = 0.0f;      // share of the incoming picture and the band together
};
inline constexpr Coverage kShadeThisPixel{-1.0f, -1.0f};

template <class T>
concept CoverageMix = requires(const ShadeConstants& k, Vec2 v) {
  { T::Cover(T::Prepare(k), v, v) } -> std::same_as<Coverage>;
  { T::BandColor(k) } -> std::same_as<Vec4>;
};

// The weights of one chunk of a row, in 256ths, and what they have in common.
struct ChunkWeights {
  int incoming[kChunk];
  int band[kChunk];
  int shade[kChunk];  // 1 where Cover handed the pixel back
  bool allA = false, allB = false, anyShaded = false;
};

// Weighs `count` coverages. Sums rather than flags, so that this loop too runs on vectors.
inline void WeighChunk(const float* incoming, const float* band, int count, ChunkWeights* w) {
  int bands = 0, missing = 0, shaded = 0;
  for (int i = 0; i < count; ++i) {
    w->shade[i] = incoming[i] < 0.0f ? 1 : 0;
    w->incoming[i] = static_cast<int>(Min(Max(incoming[i], 0.0f), 1.0f) * 256.0f + 0.5f);
    const int withBand = static_cast<int>(Min(Max(band[i], 0.0f), 1.0f) * 256.0f + 0.5f);
    w->band[i] = withBand > w->incoming[i] ? withBand : w->incoming[i];
    bands += w->band[i];
    missing += 256 - w->incoming[i];
    shaded += w->shade[i];
  }
  w->allA = bands == 0;
  w->allB = missing == 0;
  w->anyShaded = shaded > 0;
}

// Each byte of a pixel becomes (a (256 - band) + colour (band - incoming) +
// b incoming + 128) / 256: exact where a pixel is wholly one input. The three
// weights add up to 256, so every sum fits the 16-bit lanes the mixing runs in.
inline void MixPixel(const uint8_t* a, const uint8_t* b, const int colour[4], int band, int incoming, uint8_t* dst) {
  const int keep = 256 - band, stripe = band - incoming;
  for (int c = 0; c < 4; ++c) {
    const int sum = a[c] * keep + colour[c] * stripe + b[c] * incoming + 128;
    dst[c] = static_cast<uint8_t>(static_cast<uint16_t>(sum) >> 8);
  }
}

// MixPixel for four pixels at once, in SSE2 16-bit lanes (two pixels a
// register). `colours` holds the colour twice; the weights hold each pixel's
// weight in its four lanes, `low` for the first two pixels, `high` for the others.
struct PixelWeights {
  __m128i low, high;
};
inline void MixFourPixels(const uint8_t* a, const uint8_t* b, __m128i colours, PixelWeights band,
                          PixelWeights incoming, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
  const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const auto mix = [&](__m128i pa, __m128i pb, __m128i withBand, __m128i in) {
    const __m128i fromA = _mm_mullo_epi16(pa, _mm_sub_epi16(full, withBand));
    const __m128i fromColour = _mm_mullo_epi16(colours, _mm_sub_epi16(withBand, in));
    const __m128i fromB = _mm_mullo_epi16(pb, in);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(fromA, fromColour), _mm_add_epi16(fromB, half)), 8);
  };
  const __m128i low = mix(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), band.low, incoming.low);
  const __m128i high = mix(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), band.high, incoming.high);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
}
inline __m128i ColourLanes(const int colour[4]) {
  return _mm_setr_epi16(static_cast<int16_t>(colour[0]), static_cast<int16_t>(colour[1]),
                        static_cast<int16_t>(colour[2]), static_cast<int16_t>(colour[3]),
                        static_cast<int16_t>(colour[0]), static_cast<int16_t>(colour[1]),
                        static_cast<int16_t>(colour[2]), static_cast<int16_t>(colour[3]));
}
// The weights of four pixels, each repeated over its four lanes: from the
// four 16-bit lanes at the bottom of `words`, from ints, or from 16-bit weights.
inline PixelWeights SpreadWords(__m128i words) {
  const __m128i pairs = _mm_unpacklo_epi16(words, words);
  return {_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
}
inline PixelWeights SpreadWeights(const int* weights) {
  const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
  return SpreadWords(_mm_packs_epi32(four, _mm_setzero_si128()));
}
inline PixelWeights SpreadWeights(const uint16_t* weights) {
  return SpreadWords(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights)));
}

// Mixes `count` pixels, each with its own weights.
inline void MixChunk(const uint8_t* a, const uint8_t* b, const int colour[4], const ChunkWeights& w, int count,
                     uint8_t* dst) {
  const __m128i colours = ColourLanes(colour);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    MixFourPixels(a + 4 * i, b + 4 * i, colours, SpreadWeights(w.band + i), SpreadWeights(w.incoming + i), dst + 4 * i);
  }
  for (; i < count; ++i) MixPixel(a + 4 * i, b + 4 * i, colour, w.band[i], w.incoming[i], dst + 4 * i);
}

// Mixes `count` pixels that share one set of weights.
inline void MixStretch(const uint8_t* a, const uint8_t* b, const int colour[4], int band, int incoming, int count,
                       uint8_t* dst) {
  const __m128i colours = ColourLanes(colour);
  const __m128i bandLanes = _mm_set1_epi16(static_cast<int16_t>(band));
  const __m128i incomingLanes = _mm_set1_epi16(static_cast<int16_t>(incoming));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    MixFourPixels(a + 4 * i, b + 4 * i, colours, {bandLanes, bandLanes}, {incomingLanes, incomingLanes}, dst + 4 * i);
  }
  for (; i < count; ++i) MixPixel(a + 4 * i, b + 4 * i, colour, band, incoming, dst + 4 * i);
}

// A stretch of a row, in normalised picture coordinates.
struct RowSpan {
  float first = 0.0f, last = 0.0f;
};
// Enough for an edge and a seam in each of the slats or cells a row crosses.
inline constexpr int kMaxEdgeSpans = 192;
// What a transition adds to the edge of its spans against rounding, in
// picture heights: about a pixel of a 1080-line frame.
inline constexpr float kSpanSlack = 1e-3f;

// Collects the edge spans of one row into an array of kMaxEdgeSpans; a row
// with more than that is given whole, as one span.
class EdgeSpanList {
 public:
  explicit EdgeSpanList(RowSpan* spans) : m_spans(spans) {}
  void Add(float first, float last) {
    if (m_count < kMaxEdgeSpans) m_spans[m_count] = {first, last};
    ++m_count;
  }
  void AddWholeRow() { m_count = kMaxEdgeSpans + 1; }
  // How many spans the array holds.
  int Count() const {
    if (m_count <= kMaxEdgeSpans) return m_count;
    m_spans[0] = {0.0f, 1.0f};
    return 1;
  }

 private:
  RowSpan* m_spans;
  int m_count = 0;
};

// A coverage transition whose coverage along a row changes only near its
// edges says where with
//   static int EdgeSpans(const Plan& plan, float v, RowSpan spans[kMaxEdgeSpans]);
// which gives, for the row at normalised height v, how many spans it wrote
// (in any order; they may overlap; at most kMaxEdgeSpans, or the whole row
// as one span). Between and beside them every pixel of a stretch has the
// same coverage, and Cover hands no pixel back; the spans may be generous,
// the plumbing widens them by a pixel or two more. A stretch that is not
// wholly one input is mixed with the weights of its first pixel.
template <class T>
concept HasEdgeSpans = requires(const decltype(T::Prepare(ShadeConstants{}))& plan, RowSpan* spans) {
  { T::EdgeSpans(plan, 0.5f, spans) } -> std::same_as<int>;
};

// The spans of one row as sorted, disjoint column ranges [first, last) of a
// row `width` pixels wide; answers how many.
struct ColumnRange {
  int first = 0, last = 0;
};
inline int EdgeColumns(const RowSpan* spans, int count, int width, ColumnRange* columns) {
  const float w = static_cast<float>(width);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Pixel x has its centre at (x + 0.5) / width.
    const float first = Clamp(std::floor(spans[i].first * w - 0.5f) - 2.0f, 0.0f, w);
    const float last = Clamp(std::ceil(spans[i].last * w - 0.5f) + 3.0f, 0.0f, w);
    if (!(first < last)) continue;
    ColumnRange range{static_cast<int>(first), static_cast<int>(last)};
    int at = kept++;
    for (; at > 0 && columns[at - 1].first > range.first; --at) columns[at] = columns[at - 1];
    columns[at] = range;
  }
  int merged = 0;
  for (int i = 0; i < kept; ++i) {
    if (merged > 0 && columns[i].first <= columns[merged - 1].last) {
      if (columns[i].last > columns[merged - 1].last) columns[merged - 1].last = columns[i].last;
    } else {
      columns[merged++] = columns[i];
    }
  }
  return merged;
}

// The integer form of a coverage mix for 8-bit frames: the coverages of a
// chunk of a row come first, then its weights; a chunk wholly of one input is
// copied, any other mixed, and the pixels Cover handed back are shaded. A
// transition with edge spans has only the spans worked out pixel by pixel;
// each stretch beside them is weighed by one pixel and, wholly one input,
// copied, or else mixed with that pixel's weights. Like MixByteRows it needs
// both inputs to cover the output.
template <class T, class Format>
void CoverByteRows(const CpuJob& job, const decltype(T::Prepare(ShadeConstants{}))& plan,
                   const CpuSources<Format>& prepared, int begin, int end) {
  const ShadeConstants k = job.k;
  CpuSources<Format> sources = prepared;
  const FrameView out = job.out;
  float colourFloats[4];
  Format::ToMemoryOrder(T::BandColor(k), colourFloats);
  int colour[4];
  for (int c = 0; c < 4; ++c) colour[c] = Pixel::Quantize(colourFloats[c]);
  // Horizontal positions are divided out as ShadeRows does, so that a pixel's
  // coverage is the float path's to the bit (a coverage with a seam in its
  // angle, say, then falls on the same side of it).
  const float width = k.size.x;
  float coverIncoming[kChunk], coverBand[kChunk];
  ChunkWeights weights;
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    const float py = static_cast<float>(y);
    const float v = (py + 0.5f) / k.size.y;
    const uint8_t* rowA = job.a.PictureRow(y);
    const uint8_t* rowB = job.b.PictureRow(y);
    uint8_t* rowOut = out.base + row * out.span;
    // Weighs pixels [first, first + count), at most a chunk; true when they are all of one input and copied.
    const auto weigh = [&](int first, int count) {
      // A loop of its own, which the compiler runs on vectors when Cover has no branches.
      for (int i = 0; i < count; ++i) {
        const float px = static_cast<float>(first + i);
        const Coverage cover = T::Cover(plan, Vec2{(px + 0.5f) / width, v}, Vec2{px, py});
        coverIncoming[i] = cover.incoming;
        coverBand[i] = cover.band;
      }
      WeighChunk(coverIncoming, coverBand, count, &weights);
      return (weights.allA || weights.allB) && !weights.anyShaded;
    };
    const auto mixRange = [&](int from, int to) {
      for (int first = from; first < to; first += kChunk) {
        const int count = to - first < kChunk ? to - first : kChunk;
        const uint8_t* a = rowA + 4 * first;
        const uint8_t* b = rowB + 4 * first;
        uint8_t* dst = rowOut + 4 * first;
        if (weigh(first, count)) {
          std::memcpy(dst, weights.allA ? a : b, static_cast<std::size_t>(4 * count));
          continue;
        }
        MixChunk(a, b, colour, weights, count, dst);
        if (!weights.anyShaded) continue;
        sources.LoadChunk(y, first, count);
        for (int i = 0; i < count; ++i) {
          if (!weights.shade[i]) continue;
          sources.SetColumn(i);
          const Vec2 px{static_cast<float>(first + i), py};
          const Vec2 uv{(px.x + 0.5f) / width, v};
          float shaded[4];
          if constexpr (requires { T::Shade(plan, k, uv, px, sources); }) {
            Format::ToMemoryOrder(T::Shade(plan, k, uv, px, sources), shaded);
          } else {
            Format::ToMemoryOrder(T::Shade(k, uv, px, sources), shaded);
          }
          Format::StoreRow(shaded, 1, dst + 4 * i);
        }
      }
    };
    if constexpr (HasEdgeSpans<T>) {
      RowSpan spans[kMaxEdgeSpans];
      ColumnRange columns[kMaxEdgeSpans + 1];
      const int count = EdgeColumns(spans, T::EdgeSpans(plan, v, spans), out.width, columns);
      columns[count] = {out.width, out.width};
      int done = 0;
      for (int i = 0; i <= count; ++i) {
        if (done < columns[i].first) {
          if (weigh(done, 1)) {
            std::memcpy(rowOut + 4 * done, weights.allA ? rowA + 4 * done : rowB + 4 * done,
                        static_cast<std::size_t>(4 * (columns[i].first - done)));
          } else if (!weights.anyShaded) {
            MixStretch(rowA + 4 * done, rowB + 4 * done, colour, weights.band[0], weights.incoming[0],
                       columns[i].first - done, rowOut + 4 * done);
          } else {
            mixRange(done, columns[i].first);
          }
        }
        mixRange(columns[i].first, columns[i].last);
        done = columns[i].last;
      }
    } else {
      mixRange(0, out.width);
    }
  }
}

// A transition that renders whole rows of some renders faster than pixel by
// pixel (a blur along the rows, say) offers, beside Shade,
//   static bool RowsApply(const X& input, const CpuJob& job);  // this render can take rows
//   template <class Format> static void Rows(const X& input, const CpuJob& job, int begin, int end);
// with X what its Shade takes first; Rows writes output rows [begin, end) in
// storage order and gives Shade's pixels, within rounding.
template <class T, class Format>
concept RendersRows = requires(const ShadeSetup<T, Format>& setup, const CpuJob& job) {
  { T::RowsApply(setup.input, job) } -> std::same_as<bool>;
  T::template Rows<Format>(setup.input, job, 0, 0);
};

// A transition that says per pixel where it looks, with `LookAt` and `Under`,
// has rows of its own (LayerRows.h, which its family file includes).
template <class T>
concept LaysLooks = requires { &T::LookAt; &T::Under; };

template <class T, class Format>
bool RenderLookRows(const CpuJob& job);

template <class T, class Format>
bool RenderShadedRows(const CpuJob& job) {
  const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * Format::kDepth * 3;
  if constexpr (RendersWhole<T, Format>) {
    if (T::template RenderWhole<Format>(job)) return true;
  }
  if constexpr (UniformBlend<T> && Format::kDepth == 4) {
    if (CanMixBytes(job)) {
      const UniformWeights weights = T::Weights(job.k);
      Common::ParallelRows(job.out.height, bytesPerRow, [&job, &weights](int begin, int end) {
        BlendByteRows<Format>(job, weights, begin, end);
      });
      return true;
    }
  }
  if constexpr (UniformMix<T> && Format::kDepth == 4) {
    if (CanMixBytes(job)) {
      const float weight = T::UniformWeight(job.k);
      Common::ParallelRows(job.out.height, bytesPerRow,
                           [&job, weight](int begin, int end) { MixByteRows(job, weight, begin, end); });
      return true;
    }
  }
  if constexpr (CoverageMix<T> && Format::kDepth == 4) {
    if (CanMixBytes(job)) {
      const auto plan = T::Prepare(job.k);
      const CpuSources<Format> sources(job, ShadeSetup<T, Format>::BlurOf(job.k));
      Common::ParallelRows(job.out.height, bytesPerRow, [&job, &plan, &sources](int begin, int end) {
        CoverByteRows<T, Format>(job, plan, sources, begin, end);
      });
      return true;
    }
  }
  if constexpr (TransferMix<T> && Format::kDepth == 4) {
    if (CanMixBytes(job)) {
      PairTables tables;
      FillPairTables<T>(job.k, &tables);
      Common::ParallelRows(job.out.height, bytesPerRow, [&job, &tables](int begin, int end) {
        MixRowsThroughTables<Format>(job, tables, begin, end);
      });
      return true;
    }
  }
  const ShadeSetup<T, Format> setup(job);
  if constexpr (RendersRows<T, Format>) {
    if (T::RowsApply(setup.input, job)) {
      Common::ParallelRows(job.out.height, bytesPerRow, [&job, &setup](int begin, int end) {
        T::template Rows<Format>(setup.input, job, begin, end);
      });
      return true;
    }
  }
  Common::ParallelRows(job.out.height, bytesPerRow,
                       [&job, &setup](int begin, int end) { ShadeRows<T, Format>(job, setup, begin, end); });
  return true;
}

template <class T, class Format>
bool RenderRows(const CpuJob& job) {
  if constexpr (LaysLooks<T>) {
    if constexpr (RendersWhole<T, Format>) {
      if (T::template RenderWhole<Format>(job)) return true;
    }
    return RenderLookRows<T, Format>(job);
  } else {
    return RenderShadedRows<T, Format>(job);
  }
}

// Runs T over the whole output frame of `job`; false for an unsupported format.
template <class T>
bool RenderCpu(const CpuJob& job) {
  switch (job.format) {
    case kPixelFormatBGRA8:
      return RenderRows<T, Pixel::Bgra8>(job);
    case kPixelFormatARGB8:
      return RenderRows<T, Pixel::Argb8>(job);
    case kPixelFormatBGRA32:
      return RenderRows<T, Pixel::Bgra32>(job);
    case kPixelFormatARGB32:
      return RenderRows<T, Pixel::Argb32>(job);
    default:
      return false;
  }
}

template <class T>
constexpr TransitionCode MakeCode() {
  TransitionCode code{&RenderCpu<T>, T::kGlsl, nullptr};
  if constexpr (requires(const float* prm) { T::RequestFrames(prm); }) code.requestFrames = &T::RequestFrames;
  return code;
}

}  // namespace Transitions
