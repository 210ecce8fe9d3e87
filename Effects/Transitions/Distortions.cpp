// Distortions: both pictures are sampled through the same moving distortion,
// which is strongest mid-way and vanishes at both ends.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Distortions.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Effects/Transitions/SharedParams.h"
#include "Effects/Transitions/WarpedMix.h"

namespace Transitions {
namespace {

// Sine and cosine of x radians from polynomials, for the per-pixel angles of
// these distortions: within 4e-5 of std::sin and std::cos for |x| up to
// 700, at a fraction of their cost.
struct SinCos {
  float sin, cos;
};
inline SinCos FastSinCos(float x) {
  // x = (quarter turns) pi/2 + r with |r| <= pi/4.
  const float quarters = (x * 0.636619772f + 12582912.0f) - 12582912.0f;  // rounded to a whole number
  const float r = (x - quarters * 1.57079625f) - quarters * 7.54978995e-8f;
  const float r2 = r * r;
  const float sr = r + r * r2 * (-0.166666546f + r2 * (8.33216087e-3f + r2 * -1.95152959e-4f));
  const float cr = 1.0f + r2 * (-0.5f + r2 * (4.16664568e-2f + r2 * (-1.38873036e-3f + r2 * 2.44331571e-5f)));
  // Selects rather than a switch: the quadrant changes from pixel to pixel.
  const int quadrant = static_cast<int>(quarters);
  const bool odd = (quadrant & 1) != 0;
  const float sine = odd ? cr : sr, cosine = odd ? sr : cr;
  return {(quadrant & 2) != 0 ? -sine : sine, ((quadrant + 1) & 2) != 0 ? -cosine : cosine};
}

// Rings running out from a centre.
struct Ripple {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Amplitude", 0.03f, 0.0f, 0.1f, "Height of the waves, as a share of the picture height."),
      Slider("Waves", 12.0f, 1.0f, 40.0f, "Number of waves across the picture height."),
      Slider("Speed", 6.0f, 0.0f, 20.0f, "How many waves run past a point during the transition."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Ripple", {}},
      {"Gentle Waves", {{"Amplitude", 0.01f}, {"Waves", 6.0f}}},
      {"Shock Wave", {{"Amplitude", 0.06f}, {"Waves", 16.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 stretch;     // normalised units to picture-height units
    Vec2 centre;
    float waves;      // per picture height
    float phase;      // of the waves at the centre, in turns
    Vec2 amplitude;   // of the displacement, in normalised units
    float t;          // share of the incoming picture
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 stretch{k.aspect, 1.0f};
    const float amplitude = k.prm[SlotOf(kParams, "Amplitude")] * Bump(k.progress);
    return {stretch,
            k.Point(SlotOf(kParams, "Center")),
            k.prm[SlotOf(kParams, "Waves")],
            k.prm[SlotOf(kParams, "Speed")] * k.progress,
            Vec2{amplitude, amplitude} / stretch,
            Ramp(0.2f, 0.8f, k.progress)};
  }
  // Where both pictures are sampled for the pixel at uv.
  [[gnu::always_inline]] static Vec2 Warp(const Setup& f, Vec2 uv) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float r = Length(v);
    const float perR = r > 1e-6f ? 1.0f / r : 0.0f;
    const float wave = FastSinCos(2.0f * kPi * (f.waves * r - f.phase)).sin;
    return uv + v * perR * f.amplitude * wave;
  }
  static float WarpMix(const Setup& f) { return f.t; }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Vec2 q = Warp(f, uv);
    return Mix(s.A(q), s.B(q), f.t);
  }
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    return RenderWarpedMix<Ripple, Format>(job);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 stretch = vec2(aspect, 1.0);
  vec2 v = (uv - CENTER) * stretch;
  float r = length(v);
  vec2 outward = r > 1e-6 ? v * (1.0 / r) : vec2(0.0);
  float wave = sin(2.0 * PI * (WAVES * r - SPEED * progress));
  vec2 q = uv + outward * (AMPLITUDE * bump(progress) * wave) / stretch;
  return mix(sampleA(q), sampleB(q), ramp(0.2, 0.8, progress));
}
)";
};

// A whirlpool that winds the outgoing picture up and unwinds the incoming one
// by a twist (radians).
struct Swirl {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Angle("Twist", 360.0f, -720.0f, 720.0f, "How far the middle of the swirl turns; negative turns the other way."),
      Slider("Radius", 0.7f, 0.1f, 1.5f, "Reach of the swirl, as a share of the picture height."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Swirl", {}},
      {"Reverse Swirl", {{"Twist", -360.0f}}},
      {"Whirlpool", {{"Twist", 720.0f}, {"Radius", 1.2f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 stretch;   // normalised units to picture-height units
    Vec2 centre;
    float perRadius;
    float twist;    // of the middle at this moment
    float t;        // share of the incoming picture
    Vec2 size;      // of the picture in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    return {Vec2{k.aspect, 1.0f}, k.Point(SlotOf(kParams, "Center")), 1.0f / k.prm[SlotOf(kParams, "Radius")],
            k.prm[SlotOf(kParams, "Twist")] * Bump(k.progress), Ramp(0.3f, 0.7f, k.progress), k.size};
  }
  // 1 at the centre, 0 from the swirl's reach on.
  [[gnu::always_inline]] static float Falloff(const Setup& f, Vec2 v) {
    return Clamp(1.0f - Length(v) * f.perRadius, 0.0f, 1.0f);
  }
  // Where both pictures are sampled for the pixel at uv.
  [[gnu::always_inline]] static Vec2 Warp(const Setup& f, Vec2 uv) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float falloff = Falloff(f, v);
    const SinCos turn = FastSinCos(f.twist * falloff * falloff);
    // The stretch is 1 down the picture: one division a point, not two.
    return f.centre + Vec2{(turn.cos * v.x - turn.sin * v.y) / f.stretch.x, turn.sin * v.x + turn.cos * v.y};
  }
  static float WarpMix(const Setup& f) { return f.t; }
  // The columns of picture row y within the swirl's reach, and a pixel more
  // on each side for rounding: Warp leaves the others in place.
  static void MovedSpan(const Setup& f, int y, int, int* first, int* end) {
    const float dy = ((static_cast<float>(y) + 0.5f) / f.size.y - f.centre.y) * f.stretch.y;
    const float reach = 1.0f / f.perRadius, across = reach * reach - dy * dy;
    if (!(across > 0.0f)) {
      *first = *end = 0;
      return;
    }
    // Half the chord, in pixels, and the centre's column.
    const float half = std::sqrt(across) / f.stretch.x * f.size.x;
    const float middle = f.centre.x * f.size.x - 0.5f;
    *first = static_cast<int>(Clamp(std::floor(middle - half) - 2.0f, 0.0f, f.size.x));
    *end = static_cast<int>(Clamp(std::ceil(middle + half) + 3.0f, 0.0f, f.size.x));
  }
  // Outside the swirl's reach both pictures are where they are.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    if (Falloff(f, (uv - f.centre) * f.stretch) <= 0.0f) return Mix(s.A(), s.B(), f.t);
    const Vec2 q = Warp(f, uv);
    return Mix(s.A(q), s.B(q), f.t);
  }
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    return RenderWarpedMix<Swirl, Format>(job);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 stretch = vec2(aspect, 1.0);
  vec2 centre = CENTER;
  vec2 v = (uv - centre) * stretch;
  float falloff = clamp(1.0 - length(v) / RADIUS, 0.0, 1.0);
  vec2 q = centre + rotate2(v, TWIST * bump(progress) * falloff * falloff) / stretch;
  return mix(sampleA(q), sampleB(q), ramp(0.3, 0.7, progress));
}
)";
};

// A mosaic whose square blocks grow to their largest mid-way, where the
// pictures change over.
struct Pixelate {
  static constexpr ParamSpec kParams[] = {
      Slider("Block Size", 0.05f, 0.005f, 0.15f, "Largest block, as a share of the picture height."),
      Slider("Blend", 0.3f, 0.0f, 1.0f, "Share of the transition over which the pictures dissolve; 0 cuts."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Mosaic", {}},
      {"Coarse", {{"Block Size", 0.12f}}},
      {"Hard Cut", {{"Blend", 0.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    float block;    // side of a block in pixels
    Vec2 perSize;   // block sides to normalised units
    float t;        // share of the incoming picture
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float largest = k.prm[SlotOf(kParams, "Block Size")] * k.size.y;
    const float block = std::floor(1.0f + Max(largest - 1.0f, 0.0f) * Bump(k.progress));
    const float blend = 0.5f * k.prm[SlotOf(kParams, "Blend")];
    return {block, Vec2{block, block} / k.size, Ramp(0.5f - blend, 0.5f + blend, k.progress)};
  }
  static Vec4 Shade(const Setup& f, Vec2, Vec2 px, const auto& s) {
    const Vec2 cell{std::floor((px.x + 0.5f) / f.block), std::floor((px.y + 0.5f) / f.block)};
    const Vec2 q = (cell + Vec2{0.5f, 0.5f}) * f.perSize;
    if (f.t <= 0.0f) return s.A(q);
    if (f.t >= 1.0f) return s.B(q);
    return Mix(s.A(q), s.B(q), f.t);
  }
  // Every block is one colour: the top row of each row of blocks is shaded
  // once a block, and the rows below it are copies of it.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    if (!(f.block >= 1.0f && f.block <= 65536.0f)) return false;
    const int block = static_cast<int>(f.block);
    const FrameView out = job.out;
    const CpuSources<Format> sources(job, BlurRadii{});
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * Format::kDepth;
    const int blockRows = (out.height - 1) / block + 1;
    Common::ParallelRows(blockRows, rowBytes * static_cast<std::size_t>(block), [&](int begin, int end) {
      for (int cellRow = begin; cellRow < end; ++cellRow) {
        const int top = cellRow * block, bottom = top + block < out.height ? top + block : out.height;
        uint8_t* first = out.PictureRow(top);
        for (int left = 0; left < out.width; left += block) {
          float colour[4];
          Format::ToMemoryOrder(Shade(f, Vec2{}, Vec2{static_cast<float>(left), static_cast<float>(top)}, sources),
                                colour);
          Format::StoreRow(colour, 1, first + static_cast<std::ptrdiff_t>(left) * Format::kDepth);
          const int right = left + block < out.width ? left + block : out.width;
          for (int x = left + 1; x < right; ++x) {
            std::memcpy(first + static_cast<std::ptrdiff_t>(x) * Format::kDepth,
                        first + static_cast<std::ptrdiff_t>(left) * Format::kDepth, Format::kDepth);
          }
        }
        for (int y = top + 1; y < bottom; ++y) std::memcpy(out.PictureRow(y), first, rowBytes);
      }
    });
    return true;
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float block = floor(1.0 + max(BLOCK_SIZE * size.y - 1.0, 0.0) * bump(progress));
  vec2 cell = floor((px + 0.5) / block);
  vec2 q = (cell + vec2(0.5)) * block / size;
  float blend = 0.5 * BLEND;
  return mix(sampleA(q), sampleB(q), ramp(0.5 - blend, 0.5 + blend, progress));
}
)";
};

}  // namespace

const TransitionDefinition kRipple = MakeDefinition<Ripple>();
const TransitionDefinition kSwirl = MakeDefinition<Swirl>();
const TransitionDefinition kPixelate = MakeDefinition<Pixelate>();

}  // namespace Transitions
