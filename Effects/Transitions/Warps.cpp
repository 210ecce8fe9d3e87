// Warps: the pictures are torn, refracted, broken into bands or pushed
// around by a field (noise, the slope of their brightness) while they change
// over. Every displacement vanishes at both ends of the transition.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Warps.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Effects/Transitions/GlslText.h"
#include "Effects/Transitions/Noise.h"
#include "Effects/Transitions/ScaledRows.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"
#include "Effects/Transitions/WarpedMix.h"

namespace Transitions {
namespace {

#if defined(__SSE2__)
// Two spans of 8-bit samples mixed with a share of the second per pixel, and
// the colour channels lit, in 16-bit lanes: (first (256 - cover) + second
// cover) / 256, then times light / 128, saturating at 255.
struct LitMix {
  static constexpr float kBrightest = 255.0f / 128.0f;  // so that a light fits a byte
  uint8_t first[4 * kChunk] = {}, second[4 * kChunk] = {};
  int cover[kChunk] = {};  // 256ths
  int light[kChunk] = {};  // 128ths

  // The span's pixels at `dst`, four at a time in two registers. A share of
  // none leaves out whatever its span holds (it was not sampled).
  template <int Alpha>
  void Write(int count, uint8_t* dst) const {
    int i = 0;
    for (; i + 4 <= count; i += 4) WriteFour<Alpha>(i, dst + 4 * i);
    if (i == count) return;
    // The last pixels through a copy of four, so that no load reads past the span.
    LitMix tail;
    std::memcpy(tail.first, first + 4 * i, static_cast<std::size_t>(4 * (count - i)));
    std::memcpy(tail.second, second + 4 * i, static_cast<std::size_t>(4 * (count - i)));
    for (int j = 0; j < 4; ++j) {
      tail.cover[j] = i + j < count ? cover[i + j] : 0;
      tail.light[j] = i + j < count ? light[i + j] : 128;
    }
    uint8_t bytes[16];
    tail.WriteFour<Alpha>(0, bytes);
    std::memcpy(dst + 4 * i, bytes, static_cast<std::size_t>(4 * (count - i)));
  }

 private:
  template <int Alpha>
  void WriteFour(int i, uint8_t* dst) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 4 * i));
    const PixelWeights covers = SpreadWeights(cover + i), lights = SpreadWeights(light + i);
    // 128ths of light on the colour lanes, 128 (none) on each pixel's alpha.
    const __m128i alpha = _mm_setr_epi16(Alpha == 0 ? -1 : 0, Alpha == 1 ? -1 : 0, Alpha == 2 ? -1 : 0,
                                         Alpha == 3 ? -1 : 0, Alpha == 0 ? -1 : 0, Alpha == 1 ? -1 : 0,
                                         Alpha == 2 ? -1 : 0, Alpha == 3 ? -1 : 0);
    const __m128i unlit = _mm_and_si128(alpha, _mm_set1_epi16(128));
    const auto lit = [&](__m128i p, __m128i q, __m128i c, __m128i l) {
      const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(_mm_set1_epi16(256), c)), _mm_mullo_epi16(q, c));
      const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
      const __m128i by = _mm_or_si128(_mm_andnot_si128(alpha, l), unlit);
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(mixed, by), _mm_set1_epi16(64)), 7);
    };
    const __m128i low = lit(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), covers.low, lights.low);
    const __m128i high = lit(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), covers.high, lights.high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
  }
};
#endif

// The smooth step of Ramp for t already in 0..1, so that a loop can take
// Ramp's reciprocal out of it.
inline float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Renders 8-bit frames with both inputs the output's size through
// T::ByteRows, bands of rows on every core; false (nothing written) otherwise.
template <class T, class Format>
bool RenderByteRows(const CpuJob& job) {
#if defined(__SSE2__)
  if constexpr (Format::kDepth == 4) {
    if (!Warped::InputsFit(job)) return false;
    const auto f = T::PrepareShading(job.k);
    if (!T::BytesApply(f)) return false;
    const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * 4 * 3;
    Common::ParallelRows(job.out.height, bytesPerRow,
                         [&job, &f](int begin, int end) { T::template ByteRows<Format>(f, job, begin, end); });
    return true;
  }
#endif
  return false;
}

// The outgoing picture is torn into strands that the wind blows away one by
// one, each leaving a streak, uncovering the incoming picture.
struct Wind {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 0, kDirections, "The way the wind blows."),
      Slider("Strands", 0.01f, 0.002f, 0.05f, "Thickness of the strands, as a share of the picture height."),
      Slider("Gustiness", 0.4f, 0.0f, 1.0f, "How unevenly the strands are blown away."),
      Slider("Trail", 0.3f, 0.05f, 0.8f, "Length of the streaks the strands leave, as a share of the picture."),
      kSeedParam,
  };
  static constexpr PresetSpec kPresets[] = {
      {"Wind Left", {}},
      {"Wind Right", {{"Direction", 1}}},
      {"Updraft", {{"Direction", 2}}},
      {"Gust", {{"Gustiness", 1.0f}}},
      {"Long Trail", {{"Trail", 0.7f}}},
  };

  // What every pixel of one render shares, and the front of each strand:
  // the strands run along the wind, so the front depends on the pixel's row
  // (or column, for a wind that blows up or down) alone.
  struct Setup {
    bool across;            // the wind blows left or right
    Vec2 downwind;
    float start;            // `along` at the edge the wind comes from
    float trail;
    std::vector<float> front;  // of each strand's row
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float direction = k.prm[SlotOf(kParams, "Direction")];
    const bool across = direction < 1.5f;
    const float sign = ModPositive(direction, 2.0f) < 0.5f ? -1.0f : 1.0f;
    const float seed = SeedOf(k.prm[SlotOf(kParams, "Seed")]);
    const float strand = Max(std::floor(k.prm[SlotOf(kParams, "Strands")] * k.size.y + 0.5f), 1.0f);
    const float gust = k.prm[SlotOf(kParams, "Gustiness")];
    const float trail = k.prm[SlotOf(kParams, "Trail")];
    const float lead = k.progress * (1.0f + gust + 2.0f * trail) - trail;
    Setup f{across, across ? Vec2{sign, 0.0f} : Vec2{0.0f, sign}, sign < 0.0f ? 1.0f : 0.0f, trail, {}};
    f.front.resize(static_cast<std::size_t>(across ? k.size.y : k.size.x));
    for (std::size_t i = 0; i < f.front.size(); ++i) {
      const float row = static_cast<float>(i);
      const float late = 0.5f * LineNoise(row / k.size.y * 6.0f, seed) +
                         0.5f * CellHash(std::floor((row + 0.5f) / strand), 0.0f, seed + 1.0f);
      f.front[i] = lead - gust * late;
    }
    return f;
  }
  // The streak is sampled only where it shows.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2 px, const auto& s) {
    // Position along the wind: 0 at the edge it comes from, 1 at the far edge.
    const float along = Dot(uv, f.downwind) + f.start;
    const float behind = f.front[static_cast<std::size_t>(f.across ? px.y : px.x)] - along;  // > 0: gone
    const float streaked = 0.7f * Ramp(-f.trail, 0.0f, behind);
    const Vec4 torn = streaked > 0.0f ? Mix(s.A(), s.A(uv + f.downwind * (0.75f * Min(behind, 0.0f))), streaked) : s.A();
    return Mix(torn, s.B(), Ramp(0.0f, f.trail, behind));
  }
  // 8-bit renders with both inputs the output's size go a chunk of a row at
  // a time: the weights of every pixel in one loop, then a copy where the
  // chunk is wholly one input, or the streak's span of samples mixed into the
  // outgoing picture and that mixed with the incoming one.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    return RenderByteRows<Wind, Format>(job);
  }
  // The byte rows step the ramps with the reciprocal of the trail.
  static bool BytesApply(const Setup& f) { return f.trail > 0.0f; }
#if defined(__SSE2__)
  template <class Format>
  static void ByteRows(const Setup& f, const CpuJob& job, int begin, int end) {
    const Pixel::SampleFrame a(job.a);
    const Vec2 perSize = Vec2{1.0f, 1.0f} / job.k.size;
    const float perTrail = 1.0f / f.trail;
    float qx[kChunk], qy[kChunk], front[kChunk];
    int ix[kChunk], iy[kChunk], gone[kChunk];
    LitMix streak, change;
    for (int i = 0; i < kChunk; ++i) streak.light[i] = change.light[i] = 128;
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      const float v = (static_cast<float>(y) + 0.5f) * perSize.y;
      for (int first = 0; first < job.out.width; first += kChunk) {
        const int count = job.out.width - first < kChunk ? job.out.width - first : kChunk;
        // The fronts of the chunk's pixels: one for a row across the wind, one a column along it.
        if (f.across) {
          for (int i = 0; i < count; ++i) front[i] = f.front[static_cast<std::size_t>(y)];
        } else {
          std::memcpy(front, f.front.data() + first, sizeof(float) * static_cast<std::size_t>(count));
        }
        int streaked = 0, changed = 0;
        for (int i = 0; i < count; ++i) {
          const Vec2 uv{(static_cast<float>(first + i) + 0.5f) * perSize.x, v};
          const float behind = front[i] - (Dot(uv, f.downwind) + f.start);
          const Vec2 q = uv + f.downwind * (0.75f * Min(behind, 0.0f));
          qx[i] = q.x;
          qy[i] = q.y;
          streak.cover[i] = static_cast<int>(0.7f * Smooth(Saturate((behind + f.trail) * perTrail)) * 256.0f + 0.5f);
          change.cover[i] = static_cast<int>(Smooth(Saturate(behind * perTrail)) * 256.0f + 0.5f);
          gone[i] = behind >= 0.0f ? 1 : 0;
          streaked += gone[i] ? 0 : streak.cover[i];
          changed += change.cover[i];
        }
        const uint8_t* rowA = job.a.PictureRow(y) + 4 * first;
        const uint8_t* rowB = job.b.PictureRow(y) + 4 * first;
        uint8_t* dst = job.out.base + row * job.out.span + 4 * first;
        const std::size_t bytes = static_cast<std::size_t>(4 * count);
        if (changed == 256 * count || (changed == 0 && streaked == 0)) {
          std::memcpy(dst, changed == 0 ? rowA : rowB, bytes);
          continue;
        }
        // Past the front the streak is the outgoing pixel itself.
        for (int i = 0; i < count; ++i) streak.cover[i] = gone[i] ? 0 : streak.cover[i];
        std::memcpy(streak.first, rowA, bytes);
        if (streaked > 0) {
          Warped::FixedPoints(qx, count, a.widthF, ix);
          Warped::FixedPoints(qy, count, a.heightF, iy);
          Spans::SampleSpan(a, ix, iy, count, streak.second);
        }
        streak.Write<Format::kAlpha>(count, change.first);
        std::memcpy(change.second, rowB, bytes);
        change.Write<Format::kAlpha>(count, dst);
      }
    }
  }
#endif
  static constexpr auto kText = JoinGlsl(kNoiseGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  float direction = DIRECTION;
  bool across = direction < 1.5;
  float sgn = modPositive(direction, 2.0) < 0.5 ? -1.0 : 1.0;
  vec2 downwind = across ? vec2(sgn, 0.0) : vec2(0.0, sgn);
  float along = dot(uv, downwind) + (sgn < 0.0 ? 1.0 : 0.0);
  float row = across ? px.y : px.x;
  float seed = floor(SEED + 0.5);
  float strand = max(floor(STRANDS * size.y + 0.5), 1.0);
  float late = 0.5 * lineNoise(row / size.y * 6.0, seed) + 0.5 * hash3(floor((row + 0.5) / strand), 0.0, seed + 1.0);
  float trail = TRAIL;
  float front = progress * (1.0 + GUSTINESS + 2.0 * trail) - GUSTINESS * late - trail;
  float behind = front - along;
  vec4 streak = sampleA(uv + downwind * (0.75 * min(behind, 0.0)));
  vec4 torn = mix(curA(), streak, 0.7 * ramp(-trail, 0.0, behind));
  return mix(torn, curB(), ramp(0.0, trail, behind));
}
)");
  static constexpr const char* kGlsl = kText.data();
};


// A drop falls into the outgoing picture: a ring wave runs out from it,
// refracting what lies under it, with the incoming picture inside it and
// smaller ripples following.
struct WaterDrop {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, "Where the drop falls."),
      Slider("Amplitude", 0.03f, 0.0f, 0.1f, "How strongly the ring refracts, as a share of the picture height."),
      Slider("Ring Width", 0.1f, 0.03f, 0.3f, "Width of the ring, as a share of the picture height."),
      Slider("Ripples", 3.0f, 0.0f, 8.0f, "Number of smaller ripples following the ring."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Drop", {}},
      {"Splash", {{"Amplitude", 0.06f}, {"Ring Width", 0.2f}}},
      {"Corner Drop", {{"Center", 0.3f, 0.35f}}},
      {"Single Ring", {{"Ripples", 0.0f}}},
  };

  // Slope of the water at x ring widths outside the crest of the ring: the
  // ring (1 - x^2)^2 and, inside it, `span` ring widths of fading ripples.
  static float Slope(float x, float span) {
    const float ring = -4.0f * x * Max(1.0f - x * x, 0.0f);
    const float fade = x < -1.0f ? Saturate(1.0f + (x + 1.0f) / span) : 0.0f;
    return ring + 0.5f * Wave((x + 1.0f) * 0.8f) * fade;
  }
  // What every pixel of one render shares.
  struct Setup {
    Vec2 stretch;   // normalised units to picture-height units
    Vec2 centre;
    float width;    // of the ring
    float span;     // ring widths of ripples
    float radius;   // of the crest of the ring
    float amplitude;
    float height;   // of the picture in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 stretch{k.aspect, 1.0f};
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    float farthest = 0.0f;
    for (int corner = 0; corner < 4; ++corner) {
      const Vec2 c{static_cast<float>(corner & 1), static_cast<float>(corner >> 1)};
      farthest = Max(farthest, Length((c - centre) * stretch));
    }
    const float width = k.prm[SlotOf(kParams, "Ring Width")];
    const float span = 1.25f * k.prm[SlotOf(kParams, "Ripples")] + 1e-3f;
    return {stretch, centre, width, span, Mix(-width, farthest + width * (1.0f + span), k.progress),
            k.prm[SlotOf(kParams, "Amplitude")], k.size.y};
  }
  // What the water does at one pixel: where it is sampled, the share of the
  // incoming picture and the slope that lights it.
  struct Surface {
    Vec2 q;
    float inside;
    float slope;
  };
  [[gnu::always_inline]] static Surface SurfaceAt(const Setup& f, Vec2 uv) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float r = Length(v);
    const float slope = Slope((r - f.radius) / f.width, f.span);
    const float perR = r > 1e-6f ? 1.0f / r : 0.0f;
    return {uv + v * perR * (f.amplitude * slope) / f.stretch, Edge((f.radius - r) * f.height, 2.0f), slope};
  }
  // Only the pictures with a share of the pixel are sampled.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Surface w = SurfaceAt(f, uv);
    const Vec4 water = w.inside <= 0.0f   ? s.A(w.q)
                       : w.inside >= 1.0f ? s.B(w.q)
                                          : Mix(s.A(w.q), s.B(w.q), w.inside);
    return ScaleRgb(water, 1.0f + 0.2f * w.slope);
  }
  // 8-bit renders with both inputs the output's size go a chunk of a row at
  // a time: the surface of every pixel in one loop, then a copy of one input
  // where the water lies flat over it, or spans of samples mixed and lit.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    return RenderByteRows<WaterDrop, Format>(job);
  }
  static bool BytesApply(const Setup&) { return true; }
#if defined(__SSE2__)
  // SurfaceAt for `count` pixels of the row at v from u = u0 in steps of du,
  // written as sample points, 256ths of the incoming picture and 128ths of
  // light: selects and multiplications only (reciprocals in place of the
  // divisions), so that the compiler runs it on vectors. Returns how many of
  // the pixels have a slope (are moved and lit).
  static int SurfaceSpan(const Setup& f, float v, float u0, float du, int count, float* qx, float* qy, LitMix& mix) {
    const float perWidth = 1.0f / f.width, perSpan = 1.0f / f.span, perStretch = 1.0f / f.stretch.x;
    const float dy = (v - f.centre.y) * f.stretch.y, dy2 = dy * dy;
    // Locals, so that the stores to the arrays cannot alias them.
    const float centre = f.centre.x, stretch = f.stretch.x, radius = f.radius, amplitude = f.amplitude;
    const float height = f.height;
    int sloped = 0;
    for (int i = 0; i < count; ++i) {
      const float u = u0 + static_cast<float>(i) * du;
      const float dx = (u - centre) * stretch;
      const float r = std::sqrt(dx * dx + dy2);
      const float x = (r - radius) * perWidth;
      const float ring = -4.0f * x * Max(1.0f - x * x, 0.0f);
      const float fade = x < -1.0f ? Saturate(1.0f + (x + 1.0f) * perSpan) : 0.0f;
      const float slope = ring + 0.5f * Wave((x + 1.0f) * 0.8f) * fade;
      const float perR = 1.0f / Max(r, 1e-6f);
      const float push = r > 1e-6f ? amplitude * perR * slope : 0.0f;
      qx[i] = u + dx * push * perStretch;
      qy[i] = v + dy * push;
      const float t = Saturate(((radius - r) * height + 1.0f) * 0.5f);
      mix.cover[i] = static_cast<int>(t * t * (3.0f - 2.0f * t) * 256.0f + 0.5f);
      const float light = Min(Max(1.0f + 0.2f * slope, 0.0f), LitMix::kBrightest);
      mix.light[i] = static_cast<int>(light * 128.0f + 0.5f);
      sloped += slope != 0.0f ? 1 : 0;
    }
    return sloped;
  }
  // The columns of the row at v where the water is not flat, as two spans
  // [ring[0], ring[1]) and [ring[2], ring[3]) about the calm middle (wholly
  // the incoming picture) and inside the still outgoing one: the chords of
  // the circles just within the ripples and just beyond the ring, with two
  // pixels to spare for rounding.
  static void RingColumns(const Setup& f, float v, float width, int ring[4]) {
    const float dy = (v - f.centre.y) * f.stretch.y, middle = f.centre.x * width - 0.5f;
    const auto chord = [&](float radius) {  // half of it, in pixels; negative where the row misses the circle
      const float across = radius * radius - dy * dy;
      return radius > 0.0f && across > 0.0f ? std::sqrt(across) / f.stretch.x * width : -1.0f;
    };
    const auto column = [width](float x) { return static_cast<int>(Clamp(x, 0.0f, width)); };
    const float outer = chord(f.radius + f.width), inner = chord(f.radius - f.width * (1.0f + f.span));
    ring[0] = column(outer < 0.0f ? 0.0f : std::floor(middle - outer) - 2.0f);
    ring[3] = column(outer < 0.0f ? 0.0f : std::ceil(middle + outer) + 3.0f);
    ring[1] = column(inner < 0.0f ? middle : std::ceil(middle - inner) + 2.0f);
    ring[2] = column(inner < 0.0f ? middle : std::floor(middle + inner) - 2.0f);
    ring[1] = ring[1] < ring[0] ? ring[0] : ring[1] > ring[3] ? ring[3] : ring[1];
    ring[2] = ring[2] < ring[1] ? ring[1] : ring[2] > ring[3] ? ring[3] : ring[2];
  }
  template <class Format>
  static void ByteRows(const Setup& f, const CpuJob& job, int begin, int end) {
    const int width = job.out.width;
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      const float v = (static_cast<float>(y) + 0.5f) / job.k.size.y;
      int ring[4];
      RingColumns(f, v, job.k.size.x, ring);
      const uint8_t* rowA = job.a.PictureRow(y);
      const uint8_t* rowB = job.b.PictureRow(y);
      uint8_t* dst = job.out.base + row * job.out.span;
      const auto copy = [dst](const uint8_t* from, int first, int end) {
        std::memcpy(dst + 4 * first, from + 4 * first, static_cast<std::size_t>(4 * (end - first)));
      };
      copy(rowA, 0, ring[0]);
      RingRow<Format>(f, job, y, v, ring[0], ring[1], dst);
      copy(rowB, ring[1], ring[2]);
      RingRow<Format>(f, job, y, v, ring[2], ring[3], dst);
      copy(rowA, ring[3], width);
    }
  }
  // Columns [first, end) of picture row y (at v) into its output row `dst`,
  // a chunk at a time.
  template <class Format>
  static void RingRow(const Setup& f, const CpuJob& job, int y, float v, int first, int end, uint8_t* dst) {
    const Pixel::SampleFrame a(job.a), b(job.b);
    const float perWidth = 1.0f / job.k.size.x;
    float qx[kChunk], qy[kChunk];
    int ix[kChunk], iy[kChunk];
    thread_local LitMix mix;
    for (int left = first; left < end; left += kChunk) {
      const int count = end - left < kChunk ? end - left : kChunk;
      int covered = 0;
      const int sloped = SurfaceSpan(f, v, (static_cast<float>(left) + 0.5f) * perWidth, perWidth, count, qx, qy, mix);
      for (int i = 0; i < count; ++i) covered += mix.cover[i];
      uint8_t* out = dst + 4 * left;
      if (sloped == 0 && (covered == 0 || covered == 256 * count)) {
        std::memcpy(out, (covered == 0 ? job.a : job.b).PictureRow(y) + 4 * left, static_cast<std::size_t>(4 * count));
        continue;
      }
      Warped::FixedPoints(qx, count, a.widthF, ix);
      Warped::FixedPoints(qy, count, a.heightF, iy);
      if (covered < 256 * count) Spans::SampleSpan(a, ix, iy, count, mix.first);
      if (covered > 0) Spans::SampleSpan(b, ix, iy, count, mix.second);
      mix.Write<Format::kAlpha>(count, out);
    }
  }
#endif
  static constexpr auto kText = JoinGlsl(kNoiseGlsl, R"(
float waterSlope(float x, float span) {
  float ring = -4.0 * x * max(1.0 - x * x, 0.0);
  float fade = x < -1.0 ? clamp(1.0 + (x + 1.0) / span, 0.0, 1.0) : 0.0;
  return ring + 0.5 * wave((x + 1.0) * 0.8) * fade;
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 stretch = vec2(aspect, 1.0);
  vec2 centre = CENTER;
  vec2 v = (uv - centre) * stretch;
  float r = length(v);
  float farthest = 0.0;
  for (int corner = 0; corner < 4; ++corner) {
    vec2 c = vec2(mod(float(corner), 2.0), floor(float(corner) / 2.0));
    farthest = max(farthest, length((c - centre) * stretch));
  }
  float width = RING_WIDTH;
  float span = 1.25 * RIPPLES + 1e-3;
  float radius = mix(-width, farthest + width * (1.0 + span), progress);
  float slope = waterSlope((r - radius) / width, span);
  vec2 outward = r > 1e-6 ? v * (1.0 / r) : vec2(0.0);
  vec2 q = uv + outward * (AMPLITUDE * slope) / stretch;
  vec4 water = mix(sampleA(q), sampleB(q), edge((radius - r) * size.y, 2.0));
  return scaleRgb(water, 1.0 + 0.2 * slope);
}
)");
  static constexpr const char* kGlsl = kText.data();
};

// A digital breakdown: horizontal bands jump sideways with their colour
// channels split apart, and change over to the incoming picture each at its
// own moment.
struct Glitch {
  static constexpr ParamSpec kParams[] = {
      Slider("Strength", 0.08f, 0.0f, 0.3f, "How far the bands jump sideways, as a share of the picture width."),
      Slider("Band Size", 0.04f, 0.005f, 0.2f, "Typical height of a band, as a share of the picture height."),
      Slider("Color Split", 0.01f, 0.0f, 0.05f, "How far the red and blue channels part, as a share of the width."),
      Slider("Rate", 12.0f, 1.0f, 40.0f, "How many times the bands change during the transition."),
      kSeedParam,
  };
  static constexpr PresetSpec kPresets[] = {
      {"Glitch", {}},
      {"Heavy Glitch", {{"Strength", 0.2f}, {"Color Split", 0.025f}}},
      {"Fine Bands", {{"Band Size", 0.01f}}},
      {"Slow Glitch", {{"Rate", 4.0f}}},
      {"No Color Split", {{"Color Split", 0.0f}}},
  };

  // Channels from three taps of one picture: red to the right, blue to the left.
  template <class Sampler>
  static Vec4 Split(Sampler sample, Vec2 q, float split) {
    const Vec4 middle = sample(q);
    return {sample(Vec2{q.x + split, q.y}).r, middle.g, sample(Vec2{q.x - split, q.y}).b, middle.a};
  }
  // How one row of pixels glitches: the bands run across whole rows.
  struct Row {
    float shift;     // sideways, in normalised units
    float split;     // of the red and blue channels, in normalised units
    bool incoming;   // shows the incoming picture
  };
  struct Setup {
    std::vector<Row> rows;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float p = k.progress;
    const float shake = Bump(p);
    const float seed = SeedOf(k.prm[SlotOf(kParams, "Seed")]);
    const float bandSize = k.prm[SlotOf(kParams, "Band Size")] * k.size.y;
    const float step = std::floor(p * k.prm[SlotOf(kParams, "Rate")]);
    const float height = Max(std::floor(bandSize * (0.5f + CellHash(step, 1.0f, seed)) + 0.5f), 1.0f);
    // Each wide band changes over at its own moment; while the glitch is
    // strong some flicker to the other picture for a step.
    const float wide = Max(std::floor(2.0f * bandSize + 0.5f), 1.0f);
    Setup f;
    f.rows.resize(static_cast<std::size_t>(k.size.y));
    for (std::size_t y = 0; y < f.rows.size(); ++y) {
      const float py = static_cast<float>(y);
      const float band = std::floor((py + 0.5f) / height);
      const float jumps = CellHash(band, step, seed);
      const float shift = jumps > 0.55f ? (2.0f * CellHash(step, band, seed + 1.0f) - 1.0f) : 0.0f;
      const float moment = 0.2f + 0.6f * CellHash(std::floor((py + 0.5f) / wide), 7.0f, seed + 2.0f);
      const bool flicker = shake > 0.5f && CellHash(band, step, seed + 3.0f) > 0.9f;
      f.rows[y] = {shift * k.prm[SlotOf(kParams, "Strength")] * shake,
                   k.prm[SlotOf(kParams, "Color Split")] * shake * (0.5f + jumps), (p >= moment) != flicker};
    }
    return f;
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2 px, const auto& s) {
    const Row& row = f.rows[static_cast<std::size_t>(px.y)];
    const Vec2 q{Fract(uv.x + row.shift), uv.y};
    return row.incoming ? Split([&s](Vec2 at) { return s.B(at); }, q, row.split)
                        : Split([&s](Vec2 at) { return s.A(at); }, q, row.split);
  }
  // With both inputs the output's size every sample of a row reads that row
  // of one picture alone: samples along the row, without the sample plumbing.
  static bool RowsApply(const Setup&, const CpuJob& job) {
    return Warped::InputsFit(job);
  }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    if constexpr (Format::kDepth == 4) {
      ByteRows<Format>(f, job, begin, end);
      return;
    }
    using Taps = ScaledRows<Format>;
    const int width = job.out.width;
    const float widthF = job.k.size.x;
    std::vector<float> out(4 * static_cast<std::size_t>(width));
    for (int r = begin; r < end; ++r) {
      const int y = job.out.flipped ? job.out.height - 1 - r : r;
      const Row& row = f.rows[static_cast<std::size_t>(y)];
      const uint8_t* source = (row.incoming ? job.b : job.a).PictureRow(y);
      const auto channel = [&](float at, int c) {
        return Taps::Along(source, Taps::TapAt(Pixel::ClampTexel(at * widthF - 0.5f, widthF - 1.0f), width), c);
      };
      for (int x = 0; x < width; ++x) {
        const float q = Fract((static_cast<float>(x) + 0.5f) / widthF + row.shift);
        float* pixel = out.data() + 4 * x;
        pixel[Format::kRed] = channel(q + row.split, Format::kRed);
        pixel[Format::kGreen] = channel(q, Format::kGreen);
        pixel[Format::kBlue] = channel(q - row.split, Format::kBlue);
        pixel[Format::kAlpha] = channel(q, Format::kAlpha);
      }
      Format::StoreRow(out.data(), width, job.out.base + r * job.out.span);
    }
  }
  // 8-bit rows: the taps of each channel are a span of samples of the row
  // (SpanSampling.h); where the red and blue channels part, they come from
  // spans of their own and are put in the middle span's pixels.
  template <class Format>
  static void ByteRows(const Setup& f, const CpuJob& job, int begin, int end) {
    const int width = job.out.width;
    std::vector<float> q(static_cast<std::size_t>(width)), moved(static_cast<std::size_t>(width));
    std::vector<int> ix(static_cast<std::size_t>(width)), iy(static_cast<std::size_t>(width), 0);
    std::vector<uint32_t> red(static_cast<std::size_t>(width)), blue(static_cast<std::size_t>(width));
    constexpr uint32_t kRedMask = 0xffu << (8 * Format::kRed), kBlueMask = 0xffu << (8 * Format::kBlue);
    for (int r = begin; r < end; ++r) {
      const int y = job.out.flipped ? job.out.height - 1 - r : r;
      const Row& row = f.rows[static_cast<std::size_t>(y)];
      const FrameView& input = row.incoming ? job.b : job.a;
      const Pixel::SampleFrame source(FrameView{input.PictureRow(y), width, 1, input.span, false});
      for (int x = 0; x < width; ++x) q[x] = FractOf((static_cast<float>(x) + 0.5f) / job.k.size.x + row.shift);
      const auto taps = [&](float split, void* into) {
        for (int x = 0; x < width; ++x) moved[x] = q[x] + split;
        Warped::FixedPoints(moved.data(), width, job.k.size.x, ix.data());
        Spans::SampleSpan(source, ix.data(), iy.data(), width, static_cast<uint8_t*>(into));
      };
      uint8_t* dst = job.out.base + r * job.out.span;
      taps(0.0f, dst);
      if (row.split == 0.0f) continue;
      taps(row.split, red.data());
      taps(-row.split, blue.data());
      for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, dst + 4 * x, sizeof pixel);
        pixel = (pixel & ~(kRedMask | kBlueMask)) | (red[x] & kRedMask) | (blue[x] & kBlueMask);
        std::memcpy(dst + 4 * x, &pixel, sizeof pixel);
      }
    }
  }
  static constexpr const char* kGlsl = R"(
vec4 splitA(vec2 q, float split) {
  vec4 middle = sampleA(q);
  return vec4(sampleA(vec2(q.x + split, q.y)).r, middle.g, sampleA(vec2(q.x - split, q.y)).b, middle.a);
}
vec4 splitB(vec2 q, float split) {
  vec4 middle = sampleB(q);
  return vec4(sampleB(vec2(q.x + split, q.y)).r, middle.g, sampleB(vec2(q.x - split, q.y)).b, middle.a);
}
vec4 transition(vec2 uv, vec2 px) {
  float p = progress;
  float shake = bump(p);
  float seed = floor(SEED + 0.5);
  float bandSize = BAND_SIZE * size.y;
  float stepIndex = floor(p * RATE);
  float height = max(floor(bandSize * (0.5 + hash3(stepIndex, 1.0, seed)) + 0.5), 1.0);
  float band = floor((px.y + 0.5) / height);
  float jumps = hash3(band, stepIndex, seed);
  float shift = jumps > 0.55 ? (2.0 * hash3(stepIndex, band, seed + 1.0) - 1.0) : 0.0;
  vec2 q = vec2(fract(uv.x + shift * STRENGTH * shake), uv.y);
  float wide = max(floor(2.0 * bandSize + 0.5), 1.0);
  float moment = 0.2 + 0.6 * hash3(floor((px.y + 0.5) / wide), 7.0, seed + 2.0);
  bool flicker = shake > 0.5 && hash3(band, stepIndex, seed + 3.0) > 0.9;
  bool incoming = (p >= moment) != flicker;
  float split = COLOR_SPLIT * shake * (0.5 + jumps);
  return incoming ? splitB(q, split) : splitA(q, split);
}
)";
};

// Both pictures are pushed around by a drifting noise field that is
// strongest mid-way, where they dissolve.
struct NoiseDisplace {
  static constexpr ParamSpec kParams[] = {
      Slider("Amount", 0.08f, 0.0f, 0.3f, "Largest displacement, as a share of the picture height."),
      Slider("Scale", 3.0f, 0.5f, 12.0f, "How many features of the noise fit across the picture height."),
      Slider("Flow", 1.0f, 0.0f, 4.0f, "How far the noise drifts during the transition."),
      kSeedParam,
  };
  static constexpr PresetSpec kPresets[] = {
      {"Displace", {}},
      {"Strong Displace", {{"Amount", 0.2f}}},
      {"Fine Grain", {{"Scale", 10.0f}}},
      {"Still Field", {{"Flow", 0.0f}}},
  };

  // What every pixel of one render shares, and the two fields of noise.
  struct Setup {
    Vec2 amount;   // largest displacement in normalised units
    float t;       // share of the incoming picture
    Vec2 perSize;  // pixels to normalised units
    LayeredNoiseGrid x, y;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float seed = SeedOf(k.prm[SlotOf(kParams, "Seed")]);
    const float scale = k.prm[SlotOf(kParams, "Scale")];
    const float amount = 3.0f * k.prm[SlotOf(kParams, "Amount")] * Bump(k.progress);
    const Vec2 stretch{k.aspect * scale, scale}, flow{k.prm[SlotOf(kParams, "Flow")] * k.progress, 0.0f};
    return {Vec2{amount / k.aspect, amount}, Ramp(0.3f, 0.7f, k.progress), Vec2{1.0f, 1.0f} / k.size,
            LayeredNoiseGrid(k.size, stretch, flow, seed), LayeredNoiseGrid(k.size, stretch, flow, seed + 2.0f)};
  }
  // The points of a span of a row: the field, smooth over many pixels, is
  // worked out at every kStep-th pixel of the span and at its last one, and
  // followed linearly in between (within a tenth of a pixel of the point at
  // the strongest displacement).
  static constexpr int kStep = 4;
  static void WarpSpan(const Setup& f, int y, int first, int count, float* qx, float* qy) {
    float fieldX[kChunk / kStep + 2], fieldY[kChunk / kStep + 2];
    int knot[kChunk / kStep + 2];
    const int last = first + count - 1, knots = (count - 1 + kStep - 1) / kStep + 1;
    for (int k = 0; k < knots; ++k) {
      knot[k] = first + kStep * k < last ? first + kStep * k : last;
      fieldX[k] = (f.x.At(knot[k], y) - 0.5f) * f.amount.x;
      fieldY[k] = (f.y.At(knot[k], y) - 0.5f) * f.amount.y;
    }
    knot[knots] = knot[knots - 1];
    fieldX[knots] = fieldX[knots - 1];
    fieldY[knots] = fieldY[knots - 1];
    const float v = (static_cast<float>(y) + 0.5f) * f.perSize.y, perWidth = f.perSize.x;
    // A knot's stretch at a time, so that its ends are read once.
    for (int k = 0, i = 0; i < count; ++k) {
      const int gap = knot[k + 1] - knot[k], stop = i + kStep < count ? i + kStep : count;
      const float x0 = fieldX[k], x1 = fieldX[k + 1], y0 = fieldY[k], y1 = fieldY[k + 1];
      for (; i < stop; ++i) {
        const int x = first + i;
        const float along = gap > 0 ? static_cast<float>(x - knot[k]) / static_cast<float>(gap) : 0.0f;
        qx[i] = (static_cast<float>(x) + 0.5f) * perWidth + Mix(x0, x1, along);
        qy[i] = v + Mix(y0, y1, along);
      }
    }
  }
  static float WarpMix(const Setup& f) { return f.t; }
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    return RenderWarpedMix<NoiseDisplace, Format>(job);
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2 px, const auto& s) {
    const int x = static_cast<int>(px.x), y = static_cast<int>(px.y);
    const Vec2 field{f.x.At(x, y) - 0.5f, f.y.At(x, y) - 0.5f};
    const Vec2 q = uv + field * f.amount;
    if (f.t <= 0.0f) return s.A(q);
    if (f.t >= 1.0f) return s.B(q);
    return Mix(s.A(q), s.B(q), f.t);
  }
  static constexpr auto kText = JoinGlsl(kNoiseGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  float seed = floor(SEED + 0.5);
  vec2 at = vec2(uv.x * aspect, uv.y) * SCALE + vec2(FLOW * progress, 0.0);
  vec2 field = vec2(layeredNoise(at, seed), layeredNoise(at, seed + 2.0)) - 0.5;
  float amount = 3.0 * AMOUNT * bump(progress);
  vec2 q = uv + field * vec2(amount / aspect, amount);
  return mix(sampleA(q), sampleB(q), ramp(0.3, 0.7, progress));
}
)");
  static constexpr const char* kGlsl = kText.data();
};

// Each picture flows along the slope of the brightness of both, so that
// shapes slide from where they are in the outgoing picture to where they
// are in the incoming one while the two mix.
struct LumaMorph {
  static constexpr ParamSpec kParams[] = {
      Slider("Strength", 0.15f, 0.0f, 0.4f, "How far pixels travel along the slope, as a share of the picture height."),
      Slider("Detail", 0.02f, 0.002f, 0.05f, "Scale at which the slope is measured, as a share of the picture height."),
      Checkbox("Downhill", false, "Flow towards darker parts instead of brighter ones."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Morph", {}},
      {"Strong Morph", {{"Strength", 0.3f}}},
      {"Fine Detail", {{"Detail", 0.005f}}},
      {"Downhill", {{"Downhill", 1}}},
  };

  // Change of the brightness of one picture one step right and one step down from uv.
  template <class Sampler>
  static Vec2 Slope(Sampler sample, Vec4 here, Vec2 uv, Vec2 step) {
    const float l = Luma(here);
    return {Luma(sample(Vec2{uv.x + step.x, uv.y})) - l, Luma(sample(Vec2{uv.x, uv.y + step.y})) - l};
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float detail = k.prm[SlotOf(kParams, "Detail")];
    const Vec2 step{detail / k.aspect, detail};
    const Vec2 slope = Slope([&s](Vec2 q) { return s.A(q); }, s.A(), uv, step) +
                       Slope([&s](Vec2 q) { return s.B(q); }, s.B(), uv, step);
    const float sign = k.prm[SlotOf(kParams, "Downhill")] > 0.5f ? -1.0f : 1.0f;
    const float reach = sign * k.prm[SlotOf(kParams, "Strength")] / (Length(slope) + 0.25f);
    const Vec2 move = slope * Vec2{reach / k.aspect, reach};
    const float e = Ease(k.progress, 4.0f);
    return Mix(s.A(uv + move * e), s.B(uv - move * (1.0f - e)), e);
  }
  // With both inputs the output's size, the slopes of a band of rows come
  // from the summed brightness of both pictures, worked out once per pixel
  // for the band (brightness is linear in the colour, so a sample of it is
  // the brightness of a sample); only the two moved samples are taken per pixel.
  static bool RowsApply(const ShadeConstants&, const CpuJob& job) {
    return Warped::InputsFit(job);
  }
  // What the points of a row are worked out from, as values, so that the
  // loop of the points does not read them through a reference its stores
  // might alias.
  struct Flow {
    float strength;  // signed: negative flows downhill
    float aspect;
    float width;     // of the picture in pixels
    float e;         // the incoming picture's share, and how far along its path each picture is
  };
  // The summed brightness about one row: at each pixel, a step right of it,
  // and the rows before and after the point a step down, `share` of the way.
  struct Around {
    const float* here;
    const float* right;
    const float* before;
    const float* after;
    float share;
  };
  // The memory of one thread's rows, kept between renders so that a render
  // neither faults in fresh pages nor clears what it overwrites.
  struct Memory {
    std::vector<float> bright, right, points, row;
    std::vector<AxisTap> columns;
    std::vector<int> fixed;
    std::vector<uint8_t> samples;
  };
  static Memory& HeldMemory() {
    thread_local Memory memory;
    return memory;
  }
  template <class Format>
  static void Rows(const ShadeConstants& k, const CpuJob& job, int begin, int end) {
    using Taps = ScaledRows<Pixel::Bgra32>;  // float shares
    const int width = job.out.width, height = job.out.height;
    const float detail = k.prm[SlotOf(kParams, "Detail")];
    const Vec2 step{detail / k.aspect, detail};
    // Picture rows of the band, and those its slopes read below it.
    const int top = job.out.flipped ? height - end : begin;
    const int bottom = job.out.flipped ? height - begin : end;
    const auto rowTap = [&](int y) {
      const float v = (static_cast<float>(y) + 0.5f) / k.size.y;
      return Taps::TapAt(Pixel::ClampTexel((v + step.y) * k.size.y - 0.5f, k.size.y - 1.0f), height);
    };
    const int last = rowTap(bottom - 1).after + 1;
    Memory& memory = HeldMemory();
    float* bright = Warped::Grown(memory.bright, static_cast<std::size_t>(last - top) * width);
    BrightRows<Format>(job, top, last, bright);
    AxisTap* columns = Warped::Grown(memory.columns, static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / k.size.x;
      columns[x] = Taps::TapAt(Pixel::ClampTexel((u + step.x) * k.size.x - 0.5f, k.size.x - 1.0f), width);
    }
    const float sign = k.prm[SlotOf(kParams, "Downhill")] > 0.5f ? -1.0f : 1.0f;
    const Flow flow{sign * k.prm[SlotOf(kParams, "Strength")], k.aspect, k.size.x, Ease(k.progress, 4.0f)};
    const Pixel::SampleFrame a(job.a), b(job.b);
    Moved moved(width, &memory);
    float* right = Warped::Grown(memory.right, static_cast<std::size_t>(width));
    for (int y = top; y < bottom; ++y) {
      const float* here = bright + static_cast<std::size_t>(y - top) * width;
      const AxisTap down = rowTap(y);
      // The brightness a step right first, in a loop of its own: its lookups
      // would keep the loop of the points from running on vectors.
      for (int x = 0; x < width; ++x) right[x] = Mix(here[columns[x].before], here[columns[x].after], columns[x].share);
      const Around around{here, right, bright + static_cast<std::size_t>(down.before - top) * width,
                          bright + static_cast<std::size_t>(down.after - top) * width, down.share};
      moved.Points(flow, around, (static_cast<float>(y) + 0.5f) / k.size.y);
      const int outRow = job.out.flipped ? height - 1 - y : y;
      uint8_t* dst = job.out.base + outRow * job.out.span;
      if constexpr (Format::kDepth == 4) {
        moved.MixBytes(a, b, flow.e, dst);
      } else {
        float* row = Warped::Grown(memory.row, 4 * static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) {
          Format::ToMemoryOrder(Mix(Pixel::Sample<Format>(a, moved.At(moved.ax, moved.ay, x)),
                                   Pixel::Sample<Format>(b, moved.At(moved.bx, moved.by, x)), flow.e),
                                row + 4 * x);
        }
        Format::StoreRow(row, width, dst);
      }
    }
  }
#if defined(__SSE2__)
  // Luma of four 8-bit pixels, as Luma(Format::Load(p)) gives it for each.
  template <class Format>
  static __m128 LumaOfFour(const uint8_t* p) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto channel = [words](int c) {
      const __m128i bytes = _mm_and_si128(_mm_srli_epi32(words, 8 * c), _mm_set1_epi32(255));
      return _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(Pixel::kInv255));
    };
    const __m128 red = _mm_mul_ps(_mm_set1_ps(0.2126f), channel(Format::kRed));
    const __m128 green = _mm_mul_ps(_mm_set1_ps(0.7152f), channel(Format::kGreen));
    return _mm_add_ps(_mm_add_ps(red, green), _mm_mul_ps(_mm_set1_ps(0.0722f), channel(Format::kBlue)));
  }
#endif
  // Luma(A) + Luma(B) of picture rows [top, last), a row of `width` floats each.
  template <class Format>
  static void BrightRows(const CpuJob& job, int top, int last, float* bright) {
    const int width = job.out.width;
    for (int y = top; y < last; ++y) {
      const uint8_t* a = job.a.PictureRow(y);
      const uint8_t* b = job.b.PictureRow(y);
      float* out = bright + static_cast<std::size_t>(y - top) * width;
      int x = 0;
#if defined(__SSE2__)
      if constexpr (Format::kDepth == 4) {
        for (; x + 4 <= width; x += 4) {
          _mm_storeu_ps(out + x, _mm_add_ps(LumaOfFour<Format>(a + 4 * x), LumaOfFour<Format>(b + 4 * x)));
        }
      }
#endif
      for (; x < width; ++x) {
        out[x] = Luma(Format::Load(a + Format::kDepth * x)) + Luma(Format::Load(b + Format::kDepth * x));
      }
    }
  }
  // The points of a row at which each picture is sampled, and for 8-bit
  // frames the two spans of samples there, mixed with one weight.
  struct Moved {
    float *ax, *ay, *bx, *by;
    int *ix, *iy;
    uint8_t *first, *second;
    int width;
    Moved(int count, Memory* memory)
        : ax(Warped::Grown(memory->points, 4 * static_cast<std::size_t>(count))), ay(ax + count), bx(ay + count),
          by(bx + count), ix(Warped::Grown(memory->fixed, 2 * static_cast<std::size_t>(count))), iy(ix + count),
          first(Warped::Grown(memory->samples, 8 * static_cast<std::size_t>(count))), second(first + 4 * count),
          width(count) {}
    static Vec2 At(const float* xs, const float* ys, int x) { return {xs[x], ys[x]}; }
    // The points of the row at v: the slope of the summed brightness sends
    // the outgoing picture's point `e` of the way along the move and the
    // incoming one's the rest of the way back.
    void Points(Flow f, const Around& around, float v) { RowPoints(f, around, v, width, ax, ay, bx, by); }
    // The loop of Points, on vectors: the stores go through parameters, as
    // GCC does not run the loop on vectors when they go through pointers it
    // loads from memory.
    static void RowPoints(Flow f, const Around& around, float v, int count, float* __restrict ax,
                          float* __restrict ay, float* __restrict bx, float* __restrict by) {
      const float* __restrict here = around.here;
      const float* __restrict right = around.right;
      const float* __restrict before = around.before;
      const float* __restrict after = around.after;
      const float share = around.share, strength = f.strength, aspect = f.aspect, perWidth = f.width, e = f.e;
      for (int x = 0; x < count; ++x) {
        const Vec2 slope{right[x] - here[x], Mix(before[x], after[x], share) - here[x]};
        const float reach = strength / (Length(slope) + 0.25f);
        const Vec2 move = slope * Vec2{reach / aspect, reach};
        const Vec2 uv{(static_cast<float>(x) + 0.5f) / perWidth, v};
        const Vec2 inA = uv + move * e, inB = uv - move * (1.0f - e);
        ax[x] = inA.x;
        ay[x] = inA.y;
        bx[x] = inB.x;
        by[x] = inB.y;
      }
    }
    void Sample(const Pixel::SampleFrame& f, const float* xs, const float* ys, uint8_t* into) {
      Warped::FixedPoints(xs, width, f.widthF, ix);
      Warped::FixedPoints(ys, width, f.heightF, iy);
      Spans::SampleSpan(f, ix, iy, width, into);
    }
    // (first (256 - w) + second w + 128) / 256 per byte, w the weight in 256ths: exact at both ends.
    void MixBytes(const Pixel::SampleFrame& a, const Pixel::SampleFrame& b, float weight, uint8_t* dst) {
      const int w = static_cast<int>(Clamp(weight, 0.0f, 1.0f) * 256.0f + 0.5f);
      if (w < 256) Sample(a, ax, ay, first);
      if (w > 0) Sample(b, bx, by, second);
      const uint8_t* p = w < 256 ? first : second;
      const uint8_t* q = w > 0 ? second : first;
      const int bytes = 4 * width;
      for (int i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((p[i] * (256 - w) + q[i] * w + 128) >> 8);
    }
  };
  static constexpr const char* kGlsl = R"(
vec2 slopeA(vec2 uv, vec2 stepUv) {
  float l = luma(curA());
  return vec2(luma(sampleA(vec2(uv.x + stepUv.x, uv.y))) - l, luma(sampleA(vec2(uv.x, uv.y + stepUv.y))) - l);
}
vec2 slopeB(vec2 uv, vec2 stepUv) {
  float l = luma(curB());
  return vec2(luma(sampleB(vec2(uv.x + stepUv.x, uv.y))) - l, luma(sampleB(vec2(uv.x, uv.y + stepUv.y))) - l);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 stepUv = vec2(DETAIL / aspect, DETAIL);
  vec2 slope = slopeA(uv, stepUv) + slopeB(uv, stepUv);
  float reach = (DOWNHILL > 0.5 ? -1.0 : 1.0) * STRENGTH / (length(slope) + 0.25);
  vec2 move = slope * vec2(reach / aspect, reach);
  float e = ease(progress, 4.0);
  return mix(sampleA(uv + move * e), sampleB(uv - move * (1.0 - e)), e);
}
)";
};

}  // namespace

const TransitionDefinition kWind = MakeDefinition<Wind>();
const TransitionDefinition kWaterDrop = MakeDefinition<WaterDrop>();
const TransitionDefinition kGlitch = MakeDefinition<Glitch>();
const TransitionDefinition kNoiseDisplace = MakeDefinition<NoiseDisplace>();
const TransitionDefinition kLumaMorph = MakeDefinition<LumaMorph>();

}  // namespace Transitions
