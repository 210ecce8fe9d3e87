// Blur and motion: the change-over hides in a blur along a motion, towards
// a point, or in a dream-like haze. Each blur takes a few taps along one
// line, offset from pixel to pixel so that their spacing shows as grain
// rather than as copies of the picture.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Blurs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Effects/Transitions/GlslText.h"
#include "Effects/Transitions/Noise.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

// x folded back into 0..1 as a mirrored repeat of the picture would be.
inline float Mirror(float x) {
  if (x >= 0.0f && x <= 1.0f) return x;
  const float m = ModPositive(x, 2.0f);
  return m > 1.0f ? 2.0f - m : m;
}

// The GLSL form of Mirror, for the bodies that include it.
constexpr char kMirrorGlsl[] = R"(
float mirror(float x) {
  if (x >= 0.0 && x <= 1.0) return x;
  float m = modPositive(x, 2.0);
  return m > 1.0 ? 2.0 - m : m;
}
)";

// One row of a picture extended past both ends by mirrored copies of itself,
// as Mirror folds sample points: a sample point moved by a whole number of
// pixels then reads the extended row at that column. Channels as stored
// (bytes or floats), in memory order.
template <class Format>
class MirroredRow {
 public:
  using Value = std::conditional_t<Format::kDepth == 4, uint8_t, float>;
  // Columns from -margin to width + margin are kept.
  MirroredRow(int width, int margin)
      : m_margin(margin), m_source(static_cast<std::size_t>(width + 2 * margin + 1)), m_values(4 * m_source.size()) {
    const int period = 2 * width;
    for (std::size_t k = 0; k < m_source.size(); ++k) {
      const int m = ((static_cast<int>(k) - margin) % period + period) % period;
      m_source[k] = m < width ? m : period - 1 - m;
    }
  }
  // Loads columns [first, last] (within the margins) from a row of the
  // picture: those inside it in one copy, the mirrored ones column by column.
  void Load(const uint8_t* row, int first, int last) {
    const int width = static_cast<int>(m_source.size()) - 2 * m_margin - 1;
    const int inFirst = std::max(first, 0), inLast = std::min(last, width - 1);
    const auto loadEach = [&](int from, int to) {
      for (int k = from + m_margin; k <= to + m_margin; ++k)
        std::memcpy(&m_values[4 * k], row + static_cast<std::ptrdiff_t>(m_source[k]) * Format::kDepth,
                    4 * sizeof(Value));
    };
    if (inFirst > inLast) {
      loadEach(first, last);
      return;
    }
    loadEach(first, inFirst - 1);
    std::memcpy(&m_values[4 * (inFirst + m_margin)], row + static_cast<std::ptrdiff_t>(inFirst) * Format::kDepth,
                static_cast<std::size_t>(inLast - inFirst + 1) * Format::kDepth);
    loadEach(inLast + 1, last);
  }
  // The channels of column `x`, from -margin on.
  const Value* At(int x) const { return m_values.data() + 4 * (x + m_margin); }

 private:
  int m_margin;
  std::vector<int> m_source;  // column of the row each extended column repeats
  std::vector<Value> m_values;
};

// Adds to sum[i], for i < count, (at[i] x (256 - t) + at[i + 4] x t) / 8
// rounded: one channel of a row of bytes moved by t 256ths of a pixel, in
// 32nds of a level, so that the sum of eight such rows fits 16 bits.
inline void AddShiftedBytes(const uint8_t* at, int t, int count, uint16_t* sum) {
  int i = 0;
#if defined(__SSE2__)
  // Each product sum is at most 255 x 256 (plus the 4 that rounds): exact in
  // unsigned 16-bit lanes.
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - t)), take = _mm_set1_epi16(static_cast<short>(t));
  const __m128i half = _mm_set1_epi16(4), zero = _mm_setzero_si128();
  const auto shifted = [&](__m128i here, __m128i next) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(here, keep), _mm_mullo_epi16(next, take)), half), 3);
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + 4));
    __m128i* low = reinterpret_cast<__m128i*>(sum + i);
    __m128i* high = reinterpret_cast<__m128i*>(sum + i + 8);
    _mm_storeu_si128(low, _mm_add_epi16(_mm_loadu_si128(low),
                                        shifted(_mm_unpacklo_epi8(here, zero), _mm_unpacklo_epi8(next, zero))));
    _mm_storeu_si128(high, _mm_add_epi16(_mm_loadu_si128(high),
                                         shifted(_mm_unpackhi_epi8(here, zero), _mm_unpackhi_epi8(next, zero))));
  }
#endif
  for (; i < count; ++i) sum[i] = static_cast<uint16_t>(sum[i] + ((at[i] * (256 - t) + at[i + 4] * t + 4) >> 3));
}

// Sums of rows moved sideways by fractions of a pixel: bytes in 256ths of a
// pixel as the fixed-point bilinear sample weighs them (each row in 32nds of
// a level, at most eight rows to a sum), floats as they are.
template <class Format>
struct ShiftedRows {
  static constexpr bool kBytes = Format::kDepth == 4;
  using Sum = std::conditional_t<kBytes, uint16_t, float>;
  static constexpr int kMostRows = kBytes ? 8 : INT_MAX;

  // Whole pixels of a shift: the row is read from that column on, and the next.
  static int Whole(float shift) {
    if constexpr (kBytes) return static_cast<int>(std::floor(shift * 256.0f + 0.5f)) >> 8;
    return static_cast<int>(std::floor(shift));
  }
  // Adds, for columns [first, last), the row read `shift` pixels further on.
  static void Add(const MirroredRow<Format>& row, float shift, int first, int last, Sum* sum) {
    if (first >= last) return;
    if constexpr (kBytes) {
      const int fixed = static_cast<int>(std::floor(shift * 256.0f + 0.5f));
      AddShiftedBytes(row.At(first + (fixed >> 8)), fixed & 255, 4 * (last - first), sum + 4 * first);
    } else {
      const float whole = std::floor(shift);
      const float t = shift - whole;
      const float* at = row.At(first + static_cast<int>(whole));
      for (int i = 0; i < 4 * (last - first); ++i) sum[4 * first + i] += at[i] * (1.0f - t) + at[i + 4] * t;
    }
  }
  // The mean of `taps` such rows, into a row of the output.
  static void Store(const Sum* sum, int width, int taps, uint8_t* dst) {
    if constexpr (kBytes) {
      const int total = 32 * taps;
      for (int i = 0; i < 4 * width; ++i) dst[i] = static_cast<uint8_t>((sum[i] + total / 2) / total);
    } else {
      const float per = 1.0f / static_cast<float>(taps);
      for (int i = 0; i < 4 * width; ++i) Pixel::StoreFloat(dst + 4 * i, sum[i] * per);
    }
  }
};

// Inputs of the output's size, both given, at least two pixels each way:
// what the row renderers below read with InsideSamples.
inline bool InputsFitOutput(const CpuJob& job) {
  const auto fits = [&job](const FrameView& v) { return v.width == job.out.width && v.height == job.out.height; };
  return !job.b.Empty() && fits(job.a) && fits(job.b) && job.out.width >= 2 && job.out.height >= 2;
}

// Where a bilinear sample of a frame at least two texels wide and tall reads
// along one axis: the texel before the point (clamped to the texel centres
// and kept one short of the last, so that the next one exists) and the share
// of the next one.
struct TexelAxis {
  int first = 0;
  float t = 0.0f;
};
inline TexelAxis TexelAxisAt(float at, float size) {
  at = Pixel::ClampTexel(at, size - 1.0f);
  const int first = std::min(static_cast<int>(at), static_cast<int>(size) - 2);
  return {first, at - static_cast<float>(first)};
}

// Bilinear samples of such a frame as four 0..1 (or float) channels in
// memory order. A sample point is two TexelAxis values, so that a column (or
// row) that serves many samples is worked out once.
template <class Format>
struct InsideSamples {
  static Pixel::Float4 Between(const Pixel::SampleFrame& f, TexelAxis column, TexelAxis row) {
    const uint8_t* upper = f.top + row.first * f.rowStep + static_cast<std::ptrdiff_t>(column.first) * Format::kDepth;
    const uint8_t* lower = upper + f.rowStep;
    const float tx = column.t;
    const Pixel::Float4 high = Left(upper) * (1.0f - tx) + Right(upper) * tx;
    const Pixel::Float4 low = Left(lower) * (1.0f - tx) + Right(lower) * tx;
    return high * (1.0f - row.t) + low * row.t;
  }
  static Pixel::Float4 At(const Pixel::SampleFrame& f, float x, float y) {
    return Between(f, TexelAxisAt(x, f.widthF), TexelAxisAt(y, f.heightF));
  }
  // A texel and the one right of it.
  static Pixel::Float4 Left(const uint8_t* p) { return Pixel::LoadPixel<Format>(p); }
  static Pixel::Float4 Right(const uint8_t* p) { return Pixel::LoadPixel<Format>(p + Format::kDepth); }
  static void Store(Pixel::Float4 v, uint8_t* dst) {
    if constexpr (Format::kDepth == 4) {
      for (int c = 0; c < 4; ++c) dst[c] = Pixel::Quantize(v[c]);
    } else {
      std::memcpy(dst, &v, sizeof v);
    }
  }
};

// The pictures whip past at speed, blurred along their motion: the outgoing
// one leaves along a direction at any angle and the incoming one follows it in.
struct WhipPan {
  static constexpr ParamSpec kParams[] = {
      Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction the pictures travel: 0 moves right, 90 moves down."),
      Slider("Blur", 0.3f, 0.0f, 0.6f, "Length of the blur at full speed, as a share of the distance travelled."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Whip Right", {}},
      {"Whip Left", {{"Angle", 180.0f}}},
      {"Whip Down", {{"Angle", 90.0f}}},
      {"Diagonal Whip", {{"Angle", 30.0f}}},
      {"Short Blur", {{"Blur", 0.1f}}},
  };

  static constexpr int kTaps = 8;

  // What every pixel of one render shares.
  struct Setup {
    Vec2 d;        // direction of travel, in picture-height units
    Vec2 step;     // the same in normalised units
    Vec2 aspect;   // normalised units to picture-height units
    float reach;   // half the extent of the picture along d
    float travel;  // distance travelled so far
    float blur;    // length of the blur
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 d{std::cos(angle), std::sin(angle)};
    const float reach = 0.5f * (k.aspect * Abs(d.x) + Abs(d.y));
    const float p = k.progress;
    const float eased = p < 0.5f ? 4.0f * p * p * p : 1.0f - 4.0f * (1.0f - p) * (1.0f - p) * (1.0f - p);
    const float speed = 1.0f - Abs(2.0f * p - 1.0f);
    return {d,
            Vec2{d.x / k.aspect, d.y},
            Vec2{k.aspect, 1.0f},
            reach,
            2.0f * reach * eased,
            k.prm[SlotOf(kParams, "Blur")] * 2.0f * reach * speed * speed};
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2 px, const auto& s) {
    const float along = Dot((uv - Vec2{0.5f, 0.5f}) * f.aspect, f.d);
    const float jitter = CellHash(Floor(px.y * f.d.x - px.x * f.d.y), 0.0f, 0.0f);
    Vec4 sum;
    for (int i = 0; i < kTaps; ++i) {
      const float offset = f.blur * ((static_cast<float>(i) + jitter) / kTaps - 0.5f);
      const bool outgoing = along + offset > f.travel - f.reach;
      const Vec2 q = uv + f.step * (offset - (outgoing ? f.travel : f.travel - 2.0f * f.reach));
      const Vec2 folded{Mirror(q.x), Mirror(q.y)};
      sum = sum + (outgoing ? s.A(folded) : s.B(folded));
    }
    return sum * (1.0f / kTaps);
  }
  // Along the rows (inputs of the output's size), every tap of a row reads
  // the row itself moved by one distance: each tap's pixels are a few sums
  // of whole rows, those left of where it turns from one picture to the
  // other and those right of it.
  static bool RowsApply(const Setup& f, const CpuJob& job) {
    const auto fits = [&job](const FrameView& v) { return v.width == job.out.width && v.height == job.out.height; };
    return Abs(f.d.y) < 1e-6f && !job.b.Empty() && fits(job.a) && fits(job.b);
  }
  // One tap of a row: how far each picture is moved, and the columns
  // [firstA, lastA) that read the outgoing one (the others read the incoming one).
  struct Tap {
    float shiftA, shiftB;
    int firstA, lastA;
    // The columns [FirstB, LastB) that read the incoming picture.
    int FirstB(int width) const { return lastA == width ? 0 : lastA; }
    int LastB(int width) const { return lastA == width ? firstA : width; }
  };
  // Loads the columns of both extended rows that the taps read.
  template <class Format>
  static void LoadReadColumns(const Tap* taps, int width, const uint8_t* a, const uint8_t* b, MirroredRow<Format>* rowA,
                              MirroredRow<Format>* rowB) {
    using Rows = ShiftedRows<Format>;
    int loA = INT_MAX, hiA = INT_MIN, loB = INT_MAX, hiB = INT_MIN;
    const auto cover = [](int first, int last, int whole, int* lo, int* hi) {
      if (first >= last) return;
      *lo = std::min(*lo, first + whole);
      *hi = std::max(*hi, last + whole);
    };
    for (int i = 0; i < kTaps; ++i) {
      const Tap& t = taps[i];
      cover(t.firstA, t.lastA, Rows::Whole(t.shiftA), &loA, &hiA);
      cover(t.FirstB(width), t.LastB(width), Rows::Whole(t.shiftB), &loB, &hiB);
    }
    if (hiA >= loA) rowA->Load(a, loA, hiA);
    if (hiB >= loB) rowB->Load(b, loB, hiB);
  }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    static_assert(kTaps <= ShiftedRows<Format>::kMostRows);
    const int width = job.out.width;
    const float widthF = job.k.size.x;
    const int margin = static_cast<int>(std::ceil((0.5f * f.blur + 2.0f * f.reach) * Abs(f.step.x) * widthF)) + 2;
    MirroredRow<Format> rowA(width, margin), rowB(width, margin);
    using Rows = ShiftedRows<Format>;
    std::vector<typename Rows::Sum> sum(4 * static_cast<std::size_t>(width));
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      const float py = static_cast<float>(y);
      const float v = (py + 0.5f) / job.k.size.y;
      const float jitter = CellHash(Floor(py * f.d.x), 0.0f, 0.0f);
      Tap taps[kTaps];
      for (int i = 0; i < kTaps; ++i) {
        const float offset = f.blur * ((static_cast<float>(i) + jitter) / kTaps - 0.5f);
        const auto outgoing = [&](int x) {
          const Vec2 uv{(static_cast<float>(x) + 0.5f) / widthF, v};
          return Dot((uv - Vec2{0.5f, 0.5f}) * f.aspect, f.d) + offset > f.travel - f.reach;
        };
        // The tap reads one picture up to `turn` and the other from there on.
        const bool leftOut = outgoing(0);
        int lo = 0, turn = width;
        while (lo + 1 < turn) {
          const int mid = (lo + turn) / 2;
          (outgoing(mid) != leftOut ? turn : lo) = mid;
        }
        taps[i] = {f.step.x * (offset - f.travel) * widthF, f.step.x * (offset - f.travel + 2.0f * f.reach) * widthF,
                   leftOut ? 0 : turn, leftOut ? turn : width};
      }
      LoadReadColumns<Format>(taps, width, job.a.PictureRow(y), job.b.PictureRow(y), &rowA, &rowB);
      std::fill(sum.begin(), sum.end(), typename Rows::Sum{});
      for (const Tap& tap : taps) {
        Rows::Add(rowA, tap.shiftA, tap.firstA, tap.lastA, sum.data());
        Rows::Add(rowB, tap.shiftB, tap.FirstB(width), tap.LastB(width), sum.data());
      }
      Rows::Store(sum.data(), width, kTaps, job.out.base + row * job.out.span);
    }
  }
  static constexpr auto kText = JoinGlsl(kMirrorGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 d = vec2(cos(ANGLE), sin(ANGLE));
  vec2 stepUv = vec2(d.x / aspect, d.y);
  float reach = 0.5 * (aspect * abs(d.x) + abs(d.y));
  float p = progress;
  float eased = p < 0.5 ? 4.0 * p * p * p : 1.0 - 4.0 * (1.0 - p) * (1.0 - p) * (1.0 - p);
  float travel = 2.0 * reach * eased;
  float speed = 1.0 - abs(2.0 * p - 1.0);
  float blur = BLUR * 2.0 * reach * speed * speed;
  float along = dot((uv - vec2(0.5)) * vec2(aspect, 1.0), d);
  float jitter = hash3(floor(px.y * d.x - px.x * d.y), 0.0, 0.0);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 8; ++i) {
    float offset = blur * ((float(i) + jitter) / 8.0 - 0.5);
    bool outgoing = along + offset > travel - reach;
    vec2 q = uv + stepUv * (offset - (outgoing ? travel : travel - 2.0 * reach));
    vec2 folded = vec2(mirror(q.x), mirror(q.y));
    sum += outgoing ? sampleA(folded) : sampleB(folded);
  }
  return sum * (1.0 / 8.0);
}
)");
  static constexpr const char* kGlsl = kText.data();
};

// Both pictures streak towards a point that travels across the frame while
// they cross over inside the streaks, which flare up at the change-over.
struct CrossZoom {
  static constexpr ParamSpec kParams[] = {
      Point("Start", 0.25f, 0.5f, "Where the point the pictures streak towards starts."),
      Point("End", 0.75f, 0.5f, "Where that point ends."),
      Slider("Strength", 0.5f, 0.05f, 1.0f, "Length of the streaks at their peak, as a share of the way to the point."),
      Slider("Brightness", 0.8f, 0.0f, 2.0f, "How much the pictures brighten at the change-over."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Cross Zoom", {}},
      {"Centred", {{"Start", 0.5f, 0.5f}, {"End", 0.5f, 0.5f}}},
      {"Strong Streaks", {{"Strength", 0.8f}}},
      {"No Flare", {{"Brightness", 0.0f}}},
  };

  static constexpr int kTaps = 8;
  static constexpr int kStrip = 128;  // columns of the output rendered a row at a time

  // What every pixel of one render shares.
  struct Setup {
    Vec2 centre;              // the point the streaks run towards
    float strength;           // share of the way to it the streaks reach
    float share[kTaps];       // of the incoming picture in each tap
    float brightness;         // scale of the colour
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float p = k.progress;
    Setup f{Mix(k.Point(SlotOf(kParams, "Start")), k.Point(SlotOf(kParams, "End")), Ease(p, 4.0f)),
            k.prm[SlotOf(kParams, "Strength")] * Bump(p),
            {},
            1.0f + k.prm[SlotOf(kParams, "Brightness")] * Bump(p) * Bump(p)};
    // Taps read the incoming picture in the order of their rank, which
    // spreads the taps of each picture along the whole streak.
    const float incoming = Ramp(0.25f, 0.75f, p) * kTaps;
    for (int i = 0; i < kTaps; ++i) f.share[i] = Clamp(incoming - static_cast<float>(i * 3 % kTaps), 0.0f, 1.0f);
    return f;
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2 px, const auto& s) {
    const Vec2 reach = (f.centre - uv) * f.strength;
    const float jitter = CellHash(px.x, px.y, 0.0f);
    Vec4 sum;
    for (int i = 0; i < kTaps; ++i) {
      const Vec2 q = uv + reach * ((static_cast<float>(i) + jitter) / kTaps);
      const float share = f.share[i];
      sum = sum + (share >= 1.0f ? s.B(q) : (share <= 0.0f ? s.A(q) : Mix(s.A(q), s.B(q), share)));
    }
    return ScaleRgb(sum * (1.0f / kTaps), f.brightness);
  }
  // Inputs of the output's size take rows: the same taps as Shade, their
  // positions stepped from the pixel's, the jitter of a row looked up in a
  // table of one period of the hash, and each tap a bilinear sample inside
  // the frame (fixed point for bytes) without Shade's per-sample checks.
  static bool RowsApply(const Setup&, const CpuJob& job) { return InputsFitOutput(job); }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    const Pixel::SampleFrame a(job.a), b(job.b);
    const Vec2 size = job.k.size;
    const Vec2 centre{f.centre.x * size.x, f.centre.y * size.y};
    // The taps that read one picture only, by picture, and the one (if any)
    // that mixes both: loops without a branch per tap.
    float onlyA[kTaps], onlyB[kTaps];
    int countA = 0, countB = 0, mixed = -1;
    for (int i = 0; i < kTaps; ++i) {
      if (f.share[i] <= 0.0f) {
        onlyA[countA++] = static_cast<float>(i);
      } else if (f.share[i] >= 1.0f) {
        onlyB[countB++] = static_cast<float>(i);
      } else {
        mixed = i;
      }
    }
    const float unit = 1.0f / kTaps;
    Pixel::Float4 scale = {unit * f.brightness, unit * f.brightness, unit * f.brightness, unit * f.brightness};
    scale[Format::kAlpha] = unit;
    // The taps of neighbouring rows read nearly the same texels, but those of
    // one whole row span many rows of the inputs: strips of columns a row at
    // a time keep what the next row reads in the cache.
    for (int left = 0; left < job.out.width; left += kStrip) {
      const int right = std::min(left + kStrip, job.out.width);
      for (int row = begin; row < end; ++row) {
        const int y = job.out.flipped ? job.out.height - 1 - row : row;
        const float oy = static_cast<float>(y) + 0.5f;
        const int wrappedY = NoiseTable::Wrap(static_cast<float>(y));
        const float ry = (centre.y - oy) * f.strength;
        uint8_t* dst = job.out.base + row * job.out.span;
        for (int x = left, cell = NoiseTable::Wrap(static_cast<float>(left)); x < right;
             ++x, cell = NoiseTable::Next(cell)) {
          const float ox = static_cast<float>(x) + 0.5f;
          const float rx = (centre.x - ox) * f.strength;
          const float j = LatticeHash(cell, wrappedY, 0);
          // Tap i at (i + j) / kTaps of the way to the centre.
          const auto sample = [&](const Pixel::SampleFrame& from, float i) {
            const float t = (i + j) * (1.0f / kTaps);
            return InsideSamples<Format>::At(from, ox + rx * t - 0.5f, oy + ry * t - 0.5f);
          };
          Pixel::Float4 sum{};
          for (int n = 0; n < countA; ++n) sum += sample(a, onlyA[n]);
          for (int n = 0; n < countB; ++n) sum += sample(b, onlyB[n]);
          if (mixed >= 0) {
            const Pixel::Float4 fromA = sample(a, static_cast<float>(mixed));
            sum += fromA + (sample(b, static_cast<float>(mixed)) - fromA) * f.share[mixed];
          }
          InsideSamples<Format>::Store(sum * scale, dst + static_cast<std::ptrdiff_t>(x) * Format::kDepth);
        }
      }
    }
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float p = progress;
  vec2 centre = mix(START, END, ease(p, 4.0));
  vec2 reach = (centre - uv) * (STRENGTH * bump(p));
  float incoming = ramp(0.25, 0.75, p) * 8.0;
  float jitter = hash3(px.x, px.y, 0.0);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 8; ++i) {
    float tap = float(i);
    vec2 q = uv + reach * ((tap + jitter) / 8.0);
    float share = clamp(incoming - mod(tap * 3.0, 8.0), 0.0, 1.0);
    sum += share >= 1.0 ? sampleB(q) : (share <= 0.0 ? sampleA(q) : mix(sampleA(q), sampleB(q), share));
  }
  float flare = BRIGHTNESS * bump(p) * bump(p);
  return scaleRgb(sum * (1.0 / 8.0), 1.0 + flare);
}
)";
};

// A dissolve through a dream: both pictures ripple in soft waves, blur a
// little and lift into a haze.
struct Dreamy {
  static constexpr ParamSpec kParams[] = {
      Slider("Waves", 5.0f, 1.0f, 20.0f, "Number of waves across the picture width."),
      Slider("Amplitude", 0.03f, 0.0f, 0.1f, "Height of the waves, as a share of the picture height."),
      Slider("Blur", 0.01f, 0.0f, 0.03f, "Softness of the pictures mid-way, as a share of the picture height."),
      Slider("Haze", 0.3f, 0.0f, 1.0f, "How far the pictures lift towards white mid-way."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Dreamy", {}},
      {"Gentle Dream", {{"Amplitude", 0.01f}, {"Waves", 3.0f}}},
      {"Deep Dream", {{"Amplitude", 0.07f}, {"Blur", 0.02f}}},
      {"Clear Dream", {{"Haze", 0.0f}}},
  };

  // Mean of two taps either side of the wave-shifted point q of one picture.
  template <class Sampler>
  static Vec4 Soft(Sampler sample, Vec2 q, float spread) {
    return (sample(Vec2{q.x - spread, q.y}) + sample(Vec2{q.x + spread, q.y})) * 0.5f;
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float p = k.progress;
    const float bump = Bump(p);
    const float x = uv.x * k.prm[SlotOf(kParams, "Waves")];
    const float height = k.prm[SlotOf(kParams, "Amplitude")] * bump;
    const float spread = k.prm[SlotOf(kParams, "Blur")] * bump / k.aspect;
    const Vec4 a = Soft([&s](Vec2 q) { return s.A(q); }, Vec2{uv.x, uv.y + height * Wave(x + 1.5f * p)}, spread);
    const Vec4 b = Soft([&s](Vec2 q) { return s.B(q); }, Vec2{uv.x, uv.y + height * Wave(x - 1.5f * p + 0.5f)}, spread);
    const Vec4 base = Mix(a, b, Ramp(0.2f, 0.8f, p));
    const float haze = 0.5f * k.prm[SlotOf(kParams, "Haze")] * bump;
    return {base.r + (1.0f - base.r) * haze, base.g + (1.0f - base.g) * haze, base.b + (1.0f - base.b) * haze, base.a};
  }
  // Inputs of the output's size take rows. The waves move each column up or
  // down by one distance and the blur's taps lie one distance either side of
  // it, so the taps' columns and rises are worked out once per column; a
  // pixel then costs four bilinear samples and the mix.
  static bool RowsApply(const ShadeConstants&, const CpuJob& job) { return InputsFitOutput(job); }
  struct Column {
    TexelAxis left, right;  // the blur's taps
    float riseA, riseB;     // the waves' shift of each picture, in rows
  };
  static std::vector<Column> Columns(const ShadeConstants& k) {
    const float p = k.progress;
    const float bump = Bump(p);
    const float height = k.prm[SlotOf(kParams, "Amplitude")] * bump * k.size.y;
    const float spread = k.prm[SlotOf(kParams, "Blur")] * bump / k.aspect;
    std::vector<Column> columns(static_cast<std::size_t>(k.size.x));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const float u = (static_cast<float>(i) + 0.5f) / k.size.x;
      const float x = u * k.prm[SlotOf(kParams, "Waves")];
      columns[i] = {TexelAxisAt((u - spread) * k.size.x - 0.5f, k.size.x),
                    TexelAxisAt((u + spread) * k.size.x - 0.5f, k.size.x), height * Wave(x + 1.5f * p),
                    height * Wave(x - 1.5f * p + 0.5f)};
    }
    return columns;
  }
  template <class Format>
  static void Rows(const ShadeConstants& k, const CpuJob& job, int begin, int end) {
#if defined(__SSE2__)
    if constexpr (Format::kDepth == 4) {
      ByteRows<Format>(k, job, begin, end);
      return;
    }
#endif
    using Samples = InsideSamples<Format>;
    const Pixel::SampleFrame a(job.a), b(job.b);
    const std::vector<Column> columns = Columns(k);
    const float weight = Ramp(0.2f, 0.8f, k.progress);
    const float haze = 0.5f * k.prm[SlotOf(kParams, "Haze")] * Bump(k.progress);
    Pixel::Float4 hazes = {haze, haze, haze, haze};
    hazes[Format::kAlpha] = 0.0f;
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      const float at = static_cast<float>(y);
      uint8_t* dst = job.out.base + row * job.out.span;
      for (int x = 0; x < job.out.width; ++x) {
        const Column& c = columns[static_cast<std::size_t>(x)];
        const auto soft = [&c](const Pixel::SampleFrame& f, float rise) {
          const TexelAxis row = TexelAxisAt(rise, f.heightF);
          return (Samples::Between(f, c.left, row) + Samples::Between(f, c.right, row)) * 0.5f;
        };
        const Pixel::Float4 fromA = soft(a, at + c.riseA), fromB = soft(b, at + c.riseB);
        const Pixel::Float4 base = fromA + (fromB - fromA) * weight;
        Samples::Store(base + (1.0f - base) * hazes, dst + static_cast<std::ptrdiff_t>(x) * Format::kDepth);
      }
    }
  }
#if defined(__SSE2__)
  // The same for 8-bit frames in fixed point: positions in 256ths of a
  // texel, each tap's two rows mixed in 16-bit lanes and its two columns in
  // 32-bit ones (as Pixel::MixFootprint does), both taps of a picture at once.
  struct ByteColumn {
    int left = 0, right = 0;    // byte offsets of the taps' first texels in a row
    int leftT = 0, rightT = 0;  // their shares of the next texel, in 256ths
    int riseA = 0, riseB = 0;   // in 256ths of a row
  };
  // The mean of a picture's two taps at rows `y` (in 256ths) of column `c`, times 65536.
  static __m128i SoftBytes(const Pixel::SampleFrame& f, const ByteColumn& c, int y) {
    const int at = std::clamp(y, 0, (f.height - 1) * 256);
    const int first = std::min(at >> 8, f.height - 2);
    const int t = at - (first << 8);
    const uint8_t* upper = f.top + first * f.rowStep;
    const auto pairs = [&c](const uint8_t* row) {
      return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c.left)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c.right)));
    };
    const __m128i up = pairs(upper), down = pairs(upper + f.rowStep), zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - t)), take = _mm_set1_epi16(static_cast<short>(t));
    const auto tap = [&](__m128i high, __m128i low, int share) {
      const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(high, keep), _mm_mullo_epi16(low, take));
      const __m128i halved = _mm_srli_epi16(_mm_add_epi16(rows, _mm_set1_epi16(1)), 1);
      const __m128i sides = _mm_unpacklo_epi16(halved, _mm_srli_si128(halved, 8));
      return _mm_madd_epi16(sides, _mm_set1_epi32((share << 16) | (256 - share)));
    };
    return _mm_add_epi32(tap(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(down, zero), c.leftT),
                         tap(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(down, zero), c.rightT));
  }
  template <class Format>
  static void ByteRows(const ShadeConstants& k, const CpuJob& job, int begin, int end) {
    const Pixel::SampleFrame a(job.a), b(job.b);
    const std::vector<Column> columns = Columns(k);
    std::vector<ByteColumn> bytes(columns.size());
    const auto fixed = [](float v) { return static_cast<int>(std::floor(v * 256.0f + 0.5f)); };
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& c = columns[i];
      bytes[i] = {4 * c.left.first, 4 * c.right.first, fixed(c.left.t), fixed(c.right.t), fixed(c.riseA), fixed(c.riseB)};
    }
    const float weight = Ramp(0.2f, 0.8f, k.progress);
    const float haze = 0.5f * k.prm[SlotOf(kParams, "Haze")] * Bump(k.progress);
    Pixel::Float4 hazes = {haze, haze, haze, haze};
    hazes[Format::kAlpha] = 0.0f;
    const float unit = 1.0f / 65536.0f;  // the taps' sums to 0..255
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      uint8_t* dst = job.out.base + row * job.out.span;
      for (int x = 0; x < job.out.width; ++x) {
        const ByteColumn& c = bytes[static_cast<std::size_t>(x)];
        const Pixel::Float4 fromA = _mm_cvtepi32_ps(SoftBytes(a, c, 256 * y + c.riseA)) * unit;
        const Pixel::Float4 fromB = _mm_cvtepi32_ps(SoftBytes(b, c, 256 * y + c.riseB)) * unit;
        const Pixel::Float4 base = fromA + (fromB - fromA) * weight;
        const __m128i levels = _mm_cvttps_epi32(base + (255.0f - base) * hazes + 0.5f);
        const __m128i words = _mm_packs_epi32(levels, levels);
        const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(dst + 4 * static_cast<std::ptrdiff_t>(x), &pixel, 4);
      }
    }
  }
#endif
  static constexpr auto kText = JoinGlsl(kNoiseGlsl, R"(
vec4 softA(vec2 q, float spread) {
  return (sampleA(vec2(q.x - spread, q.y)) + sampleA(vec2(q.x + spread, q.y))) * 0.5;
}
vec4 softB(vec2 q, float spread) {
  return (sampleB(vec2(q.x - spread, q.y)) + sampleB(vec2(q.x + spread, q.y))) * 0.5;
}
vec4 transition(vec2 uv, vec2 px) {
  float p = progress;
  float b = bump(p);
  float x = uv.x * WAVES;
  float height = AMPLITUDE * b;
  float spread = BLUR * b / aspect;
  vec4 base = mix(softA(vec2(uv.x, uv.y + height * wave(x + 1.5 * p)), spread),
                  softB(vec2(uv.x, uv.y + height * wave(x - 1.5 * p + 0.5)), spread), ramp(0.2, 0.8, p));
  return vec4(base.rgb + (1.0 - base.rgb) * (0.5 * HAZE * b), base.a);
}
)");
  static constexpr const char* kGlsl = kText.data();
};

}  // namespace

const TransitionDefinition kWhipPan = MakeDefinition<WhipPan>();
const TransitionDefinition kCrossZoom = MakeDefinition<CrossZoom>();
const TransitionDefinition kDreamy = MakeDefinition<Dreamy>();

}  // namespace Transitions
