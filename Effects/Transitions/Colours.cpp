// Light and colour: the change-over is carried by fire, light, the colour
// channels, pen strokes, melting or a glow.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Colours.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Effects/Transitions/GlslText.h"
#include "Effects/Transitions/KeyedBytes.h"
#include "Effects/Transitions/Noise.h"

namespace Transitions {
namespace {

// Ramp(e0, e1, x) for e0 < e1, its clamp written as two selects (vector max
// and min), so that loops calling it run on vectors.
inline float SmoothRamp(float e0, float e1, float x) {
  float t = (x - e0) / (e1 - e0);
  t = t > 0.0f ? t : 0.0f;
  t = t < 1.0f ? t : 1.0f;
  return t * t * (3.0f - 2.0f * t);
}

constexpr const char* kChannelOrders[] = {"Red Green Blue", "Red Blue Green", "Green Red Blue",
                                          "Green Blue Red", "Blue Red Green", "Blue Green Red"};

// The outgoing picture burns away along a noise field: a charred, glowing rim
// runs ahead of the hole through which the incoming picture shows.
struct Burn {
  static constexpr ParamSpec kParams[] = {
      Color("Glow Color", 1.0f, 0.45f, 0.1f, "Color of the glowing rim at the edge of the burn."),
      Slider("Rim", 0.12f, 0.02f, 0.4f, "Width of the charred, glowing rim."),
      Slider("Scale", 4.0f, 1.0f, 20.0f, "How many burning patches fit across the picture height."),
      kSeedParam,
  };
  static constexpr PresetSpec kPresets[] = {
      {"Fire", {}},
      {"Blue Flame", {{"Glow Color", 0.3f, 0.6f, 1.0f}}},
      {"Fine Burn", {{"Scale", 12.0f}}},
      {"Wide Embers", {{"Rim", 0.3f}}},
  };

  // What every pixel of one render shares, and its noise.
  struct Setup {
    float front;   // of the burn, in noise values
    float perRim;  // 1 / the width of the rim
    Vec4 colour;   // of the glow
    LayeredNoiseGrid noise;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float rim = k.prm[SlotOf(kParams, "Rim")];
    const float scale = k.prm[SlotOf(kParams, "Scale")];
    return {Mix(-rim, 1.0f + 0.5f * rim, k.progress), 1.0f / rim, k.OpaqueColor(SlotOf(kParams, "Glow Color")),
            LayeredNoiseGrid(k.size, Vec2{k.aspect * scale, scale}, Vec2{}, SeedOf(k.prm[SlotOf(kParams, "Seed")]))};
  }
  // The weights of one pixel, from how far past the front it lies: of the
  // outgoing picture's colour (darkened), of the incoming picture, and of
  // the glow.
  struct PixelWeights {
    float a, b, glow;
  };
  // Distance past the burning front of a pixel with noise value n, in rims:
  // 0 on the front, negative ahead of it. At -1 and less the pixel is the
  // outgoing one, at 0.4 and more the incoming one.
  static float Past(const Setup& f, float n) { return (f.front - SmoothRamp(0.1f, 0.9f, n)) * f.perRim; }
  static PixelWeights WeightsAt(float t) {
    const float incoming = SmoothRamp(0.0f, 0.3f, t);
    return {(1.0f - incoming) * (1.0f - 0.85f * SmoothRamp(-1.0f, 0.0f, t)), incoming,
            1.5f * SmoothRamp(-0.6f, 0.0f, t) * (1.0f - SmoothRamp(0.0f, 0.4f, t))};
  }
  static Vec4 Shade(const Setup& f, Vec2, Vec2 px, const auto& s) {
    const PixelWeights w = WeightsAt(Past(f, f.noise.At(static_cast<int>(px.x), static_cast<int>(px.y))));
    const Vec4 a = s.A(), b = s.B();
    auto channel = [&](float x, float y, float c) { return x * w.a + y * w.b + c * w.glow; };
    return {channel(a.r, b.r, f.colour.r), channel(a.g, b.g, f.colour.g), channel(a.b, b.b, f.colour.b),
            Mix(a.a, b.a, w.b)};
  }
  // 8-bit frames with both inputs covering the output take whole rows in
  // fixed point: a chunk of a row wholly ahead of the rim or wholly behind it
  // is copied; in any other the weights of its pixels are worked out in one
  // loop, spread to their bytes, and each byte becomes (a wa + b wb) / 256
  // with the glow's byte added, saturating.
  static bool RowsApply(const Setup&, const CpuJob& job) { return CanMixFramesOfDepth(job, 4); }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    if constexpr (Format::kDepth == 4) {
      const int width = job.out.width;
      float colour[4];
      Format::ToMemoryOrder(f.colour * 255.0f, colour);
      colour[Format::kAlpha] = 0.0f;  // the glow leaves alpha alone
      std::vector<float> past(static_cast<std::size_t>(width));
      uint16_t wa[4 * kChunk], wb[4 * kChunk], glow[4 * kChunk];
      for (int row = begin; row < end; ++row) {
        const int y = job.out.flipped ? job.out.height - 1 - row : row;
        for (int x = 0; x < width; ++x) past[x] = Past(f, f.noise.At(x, y));
        const uint8_t* rowA = job.a.PictureRow(y);
        const uint8_t* rowB = job.b.PictureRow(y);
        uint8_t* rowOut = job.out.base + row * job.out.span;
        for (int first = 0; first < width; first += kChunk) {
          const int count = std::min(width - first, kChunk);
          const float* t = past.data() + first;
          float lo = t[0], hi = t[0];
          for (int i = 1; i < count; ++i) {
            lo = Min(lo, t[i]);
            hi = Max(hi, t[i]);
          }
          const uint8_t* a = rowA + 4 * first;
          const uint8_t* b = rowB + 4 * first;
          uint8_t* dst = rowOut + 4 * first;
          if (hi <= -1.0f || lo >= 0.4f) {
            std::memcpy(dst, hi <= -1.0f ? a : b, static_cast<std::size_t>(4 * count));
            continue;
          }
          for (int x = 0; x < count; ++x) {
            const PixelWeights w = WeightsAt(t[x]);
            const uint16_t incoming = ByteWeight(w.b);
            const uint16_t outgoing = static_cast<uint16_t>(Min(w.a * 256.0f + 0.5f, 256.0f - incoming));
            for (int c = 0; c < 4; ++c) {
              wa[4 * x + c] = c == Format::kAlpha ? static_cast<uint16_t>(256 - incoming) : outgoing;
              wb[4 * x + c] = incoming;
              glow[4 * x + c] = static_cast<uint16_t>(colour[c] * w.glow + 0.5f);
            }
          }
          for (int i = 0; i < 4 * count; ++i) {
            const uint16_t mixed = static_cast<uint16_t>(static_cast<uint16_t>(a[i] * wa[i] + b[i] * wb[i] + 128) >> 8);
            const uint16_t sum = static_cast<uint16_t>(mixed + glow[i]);
            dst[i] = static_cast<uint8_t>(sum < 255 ? sum : 255);
          }
        }
      }
    }
  }
  static constexpr auto kText = JoinGlsl(kNoiseGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  float rim = RIM;
  float n = layeredNoise(vec2(uv.x * aspect, uv.y) * SCALE, floor(SEED + 0.5));
  float t = (mix(-rim, 1.0 + 0.5 * rim, progress) - ramp(0.1, 0.9, n)) / rim;
  float glow = 1.5 * ramp(-0.6, 0.0, t) * (1.0 - ramp(0.0, 0.4, t));
  vec4 mixed = mix(scaleRgb(curA(), 1.0 - 0.85 * ramp(-1.0, 0.0, t)), curB(), ramp(0.0, 0.3, t));
  return vec4(mixed.rgb + GLOW_COLOR * glow, mixed.a);
}
)");
  static constexpr const char* kGlsl = kText.data();
};

// Warm patches of light sweep across the picture while it changes over.
struct LightLeak {
  static constexpr ParamSpec kParams[] = {
      Color("Color", 1.0f, 0.55f, 0.15f, "Color at the heart of the light."),
      Color("Edge Color", 1.0f, 0.15f, 0.3f, "Color the light takes towards its edges."),
      Slider("Intensity", 1.0f, 0.0f, 2.0f, "Brightness of the light at its peak."),
      Angle("Angle", 20.0f, 0.0f, 360.0f, "Direction the light sweeps: 0 moves right, 90 moves down."),
      Slider("Size", 0.7f, 0.2f, 1.5f, "Size of the patches of light, as a share of the picture height."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Warm Leak", {}},
      {"Golden Leak", {{"Color", 1.0f, 0.85f, 0.45f}, {"Edge Color", 1.0f, 0.45f, 0.1f}}},
      {"Magenta Leak", {{"Color", 1.0f, 0.4f, 0.7f}, {"Edge Color", 0.5f, 0.2f, 1.0f}}},
      {"Soft Leak", {{"Intensity", 0.6f}, {"Size", 1.1f}}},
  };

  // One patch of light: an ellipse round `centre` (along and across the
  // sweep) with the reciprocals of its half-axes, and its strength.
  struct Patch {
    Vec2 centre, inverse;
    float weight;
    // Brightness at p (along and across the sweep), brightest in the middle.
    float At(Vec2 p) const {
      const Vec2 d = (p - centre) * inverse;
      const float f = Max(1.0f - d.x * d.x - d.y * d.y, 0.0f);
      return weight * f * f;
    }
  };
  // What every pixel of one render shares.
  struct Setup {
    Vec2 d;        // direction of the sweep
    Vec2 stretch;  // normalised units to picture-height units
    Patch patches[3];
    float strength;  // of the light at this moment
    Vec4 edge, heart;  // colours of the light
    float t;         // share of the incoming picture
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 d{std::cos(angle), std::sin(angle)};
    const float size = k.prm[SlotOf(kParams, "Size")];
    const float reach = 0.5f * (k.aspect * Abs(d.x) + Abs(d.y)) + 0.5f * size;
    const float p = k.progress;
    const auto patch = [&](float travel, float across, float along, float wide, float weight) {
      return Patch{Vec2{Mix(-reach, reach, travel), across}, Vec2{1.0f / (along * size), 1.0f / (wide * size)}, weight};
    };
    return {d,
            Vec2{k.aspect, 1.0f},
            {patch(1.1f * p - 0.05f, -0.05f, 0.9f, 2.2f, 1.0f), patch(1.4f * p - 0.25f, 0.3f, 0.5f, 1.2f, 0.8f),
             patch(0.9f * p + 0.05f, -0.35f, 0.35f, 0.8f, 0.7f)},
            k.prm[SlotOf(kParams, "Intensity")] * Min(1.6f * Bump(p), 1.0f),
            k.OpaqueColor(SlotOf(kParams, "Edge Color")),
            k.OpaqueColor(SlotOf(kParams, "Color")),
            Ramp(0.3f, 0.7f, p)};
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Vec2 v = (uv - Vec2{0.5f, 0.5f}) * f.stretch;
    const Vec2 at{Dot(v, f.d), v.y * f.d.x - v.x * f.d.y};
    const float heat = f.patches[0].At(at) + f.patches[1].At(at) + f.patches[2].At(at);
    const Vec4 base = Mix(s.A(), s.B(), f.t);
    if (heat <= 0.0f) return base;
    const float strength = f.strength * Min(1.6f * heat, 2.0f);
    const Vec4 light = Mix(f.edge, f.heart, Clamp(heat, 0.0f, 1.0f));
    auto screen = [](float c, float l) { return c + Min(l, 1.0f) * (1.0f - c); };
    return {screen(base.r, light.r * strength), screen(base.g, light.g * strength), screen(base.b, light.b * strength),
            base.a};
  }
  // 8-bit frames the output's size take whole rows in fixed point: the
  // light of a row's pixels worked out in one loop, as a weight in 256ths for
  // each byte, then the integer mix of the two pictures screened with it
  // (mixed towards white by that weight).
  static bool RowsApply(const Setup&, const CpuJob& job) { return CanMixFramesOfDepth(job, 4); }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    if constexpr (Format::kDepth == 4) {
      const int width = job.out.width;
      const int w = ByteWeight(f.t);
      float edge[4], heart[4];
      Format::ToMemoryOrder(f.edge, edge);
      Format::ToMemoryOrder(f.heart, heart);
      edge[Format::kAlpha] = heart[Format::kAlpha] = 0.0f;  // the light leaves alpha alone
      std::vector<float> heat(static_cast<std::size_t>(width));
      std::vector<uint16_t> light(4 * heat.size());
      for (int row = begin; row < end; ++row) {
        const int y = job.out.flipped ? job.out.height - 1 - row : row;
        const float v = (static_cast<float>(y) + 0.5f) / job.k.size.y;
        for (int x = 0; x < width; ++x) {
          const Vec2 p = (Vec2{(static_cast<float>(x) + 0.5f) / job.k.size.x, v} - Vec2{0.5f, 0.5f}) * f.stretch;
          const Vec2 at{Dot(p, f.d), p.y * f.d.x - p.x * f.d.y};
          heat[x] = f.patches[0].At(at) + f.patches[1].At(at) + f.patches[2].At(at);
        }
        for (int x = 0; x < width; ++x) {
          const float strength = f.strength * Min(1.6f * heat[x], 2.0f);
          const float core = Min(heat[x], 1.0f);  // heat is never negative
          for (int c = 0; c < 4; ++c) {
            const float l = Min(Mix(edge[c], heart[c], core) * strength, 1.0f);
            light[4 * x + c] = static_cast<uint16_t>(l * 256.0f + 0.5f);
          }
        }
        const uint8_t* a = job.a.PictureRow(y);
        const uint8_t* b = job.b.PictureRow(y);
        uint8_t* dst = job.out.base + row * job.out.span;
        for (int i = 0; i < 4 * width; ++i) {
          const uint16_t base = static_cast<uint16_t>(static_cast<uint16_t>(a[i] * (256 - w) + b[i] * w + 128) >> 8);
          const uint16_t lit = static_cast<uint16_t>(base * (256 - light[i]) + 255 * light[i] + 128);
          dst[i] = static_cast<uint8_t>(lit >> 8);
        }
      }
    }
  }
  static constexpr const char* kGlsl = R"(
float leakPatch(float x, float y, float cx, float cy, float sx, float sy) {
  float dx = (x - cx) * (1.0 / sx);
  float dy = (y - cy) * (1.0 / sy);
  float f = max(1.0 - dx * dx - dy * dy, 0.0);
  return f * f;
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 d = vec2(cos(ANGLE), sin(ANGLE));
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float x = dot(v, d);
  float y = v.y * d.x - v.x * d.y;
  float size = SIZE;
  float reach = 0.5 * (aspect * abs(d.x) + abs(d.y)) + 0.5 * size;
  float p = progress;
  float heat = leakPatch(x, y, mix(-reach, reach, 1.1 * p - 0.05), -0.05, 0.9 * size, 2.2 * size) +
               0.8 * leakPatch(x, y, mix(-reach, reach, 1.4 * p - 0.25), 0.3, 0.5 * size, 1.2 * size) +
               0.7 * leakPatch(x, y, mix(-reach, reach, 0.9 * p + 0.05), -0.35, 0.35 * size, 0.8 * size);
  float core = clamp(heat, 0.0, 1.0);
  float strength = INTENSITY * min(1.6 * bump(p), 1.0) * min(1.6 * heat, 2.0);
  vec3 light = mix(EDGE_COLOR, COLOR, core) * strength;
  vec4 base = mix(curA(), curB(), ramp(0.3, 0.7, p));
  return vec4(base.rgb + min(light, 1.0) * (1.0 - base.rgb), base.a);
}
)";
};

// The red, green and blue channels change over one after another, the
// bright parts of the outgoing picture ahead of the dark ones.
struct ColorPhase {
  static constexpr ParamSpec kParams[] = {
      Popup("Order", 0, kChannelOrders, "The order in which the color channels change over."),
      Slider("Spread", 0.5f, 0.1f, 0.9f, "How far apart in time the channels change over."),
      Slider("Luma Shift", 0.3f, 0.0f, 1.0f, "How much earlier the bright parts change over than the dark ones."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Red First", {}},
      {"Blue First", {{"Order", 5}}},
      {"Wide Spread", {{"Spread", 0.8f}}},
      {"Even", {{"Luma Shift", 0.0f}}},
  };

  // Place of channel c (0 red, 1 green, 2 blue) in the order: 0, 1 or 2.
  // Pairs of orders share their first channel (order / 2); an even order
  // takes the other two in ascending order.
  static float Rank(float c, float order) {
    const float first = std::floor(order * 0.5f);
    if (c == first) return 0.0f;
    const bool even = order - 2.0f * first < 0.5f;
    return even == (c < 3.0f - first - c) ? 1.0f : 2.0f;
  }
  // What every pixel of one render shares: when each channel starts to
  // change over, on the pixel's own clock.
  struct Setup {
    float start[4];  // red, green, blue, alpha
    float pace;      // 1 / the time one channel takes
    float speed;     // of each pixel's clock
    float shift;     // how far the darkest pixels lag
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float spread = k.prm[SlotOf(kParams, "Spread")];
    const float order = k.prm[SlotOf(kParams, "Order")];
    const float shift = k.prm[SlotOf(kParams, "Luma Shift")];
    Setup f{{}, 1.0f / (1.0f - spread), k.progress * (1.0f + shift), shift};
    for (int c = 0; c < 3; ++c) f.start[c] = 0.5f * spread * Rank(static_cast<float>(c), order);
    f.start[3] = 0.5f * spread;
    return f;
  }
  // The weights of red, green, blue and alpha at a pixel whose outgoing luma is `key`.
  static Vec4 Weights(const Setup& f, float key) {
    const float p = Clamp(f.speed - f.shift * (1.0f - Clamp(key, 0.0f, 1.0f)), 0.0f, 1.0f);
    auto weight = [&](int c) {
      const float t = Clamp((p - f.start[c]) * f.pace, 0.0f, 1.0f);
      return t * t * (3.0f - 2.0f * t);
    };
    return {weight(0), weight(1), weight(2), weight(3)};
  }
  static Vec4 Shade(const Setup& f, Vec2, Vec2, const auto& s) {
    const Vec4 a = s.A(), b = s.B();
    const Vec4 w = Weights(f, Luma(a));
    return {Mix(a.r, b.r, w.r), Mix(a.g, b.g, w.g), Mix(a.b, b.b, w.b), Mix(a.a, b.a, w.a)};
  }
  // The weights depend on the outgoing luma alone: 8-bit frames look them up.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    return RenderLumaKeyed<Format>(job, false, [&f](float key) { return Weights(f, key); });
  }
  // Float frames with both inputs covering the output take whole rows: both
  // rows converted in one loop each, then the weights and the mix of a pixel's channels in
  // memory order, in a loop the compiler runs on vectors.
  static bool RowsApply(const Setup&, const CpuJob& job) { return CanMixBytes(job); }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    const int width = job.out.width;
    float start[4];
    Format::ToMemoryOrder(Vec4{f.start[0], f.start[1], f.start[2], f.start[3]}, start);
    float luma[4];
    Format::ToMemoryOrder(Vec4{0.2126f, 0.7152f, 0.0722f, 0.0f}, luma);
    std::vector<float> a(4 * static_cast<std::size_t>(width)), b(a.size());
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      Format::LoadRow(job.a.PictureRow(y), width, a.data());
      Format::LoadRow(job.b.PictureRow(y), width, b.data());
      for (int x = 0; x < width; ++x) {
        float* pa = a.data() + 4 * x;
        const float* pb = b.data() + 4 * x;
        const float key = Clamp(pa[0] * luma[0] + pa[1] * luma[1] + pa[2] * luma[2] + pa[3] * luma[3], 0.0f, 1.0f);
        const float p = Clamp(f.speed - f.shift * (1.0f - key), 0.0f, 1.0f);
        for (int c = 0; c < 4; ++c) {
          const float t = Clamp((p - start[c]) * f.pace, 0.0f, 1.0f);
          pa[c] = Mix(pa[c], pb[c], t * t * (3.0f - 2.0f * t));
        }
      }
      Format::StoreRow(a.data(), width, job.out.base + row * job.out.span);
    }
  }
  static constexpr const char* kGlsl = R"(
float rank(float c, float order) {
  float first = floor(order * 0.5);
  if (c == first) return 0.0;
  bool even = order - 2.0 * first < 0.5;
  return even == (c < 3.0 - first - c) ? 1.0 : 2.0;
}
float phaseWeight(float r, float spread, float p) {
  float start = 0.5 * spread * r;
  return ramp(start, start + 1.0 - spread, p);
}
vec4 transition(vec2 uv, vec2 px) {
  vec4 a = curA();
  vec4 b = curB();
  float spread = SPREAD;
  float shift = LUMA_SHIFT;
  float p = clamp(progress * (1.0 + shift) - shift * (1.0 - clamp(luma(a), 0.0, 1.0)), 0.0, 1.0);
  vec4 w = vec4(phaseWeight(rank(0.0, ORDER), spread, p), phaseWeight(rank(1.0, ORDER), spread, p),
                phaseWeight(rank(2.0, ORDER), spread, p), phaseWeight(1.0, spread, p));
  return mix(a, b, w);
}
)";
};

// The incoming picture is drawn in with hatched pen strokes: short strokes
// along one slant, then across it, each drawn from one end at its own time.
struct Crosshatch {
  static constexpr ParamSpec kParams[] = {
      Angle("Angle", 45.0f, 0.0f, 180.0f, "Slant of the first strokes; the second ones cross them at a right angle."),
      Slider("Spacing", 0.03f, 0.005f, 0.1f, "Distance between strokes, as a share of the picture height."),
      Checkbox("Cross", true, "Draw a second set of strokes across the first."),
      kSeedParam,
  };
  static constexpr PresetSpec kPresets[] = {
      {"Hatch", {}},
      {"Fine Hatch", {{"Spacing", 0.012f}}},
      {"Single Hatch", {{"Cross", 0}}},
      {"Steep Hatch", {{"Angle", 75.0f}}},
  };

  // The hash values of one set of strokes for every line and every stroke
  // of a line that a picture can show, worked out once per render; empty
  // where that would take too much memory (very wide pictures), and then
  // hashed pixel by pixel.
  struct StrokeHashes {
    static constexpr int kMostCells = 1 << 18;
    int firstLine = 0, lines = 0, firstStroke = 0, strokes = 0;
    std::vector<float> line;    // CellHash(line, 0, seed)
    std::vector<float> stroke;  // CellHash(line, stroke, seed), a row of strokes a line

    StrokeHashes(float reach, float perSpacing, float perLength, float shift, float seed) {
      firstLine = static_cast<int>(std::floor(shift - reach * perSpacing)) - 1;
      lines = static_cast<int>(std::ceil(shift + reach * perSpacing)) + 2 - firstLine;
      firstStroke = static_cast<int>(std::floor(-reach * perLength)) - 1;
      strokes = static_cast<int>(std::ceil(reach * perLength)) + 3 - firstStroke;
      if (static_cast<long long>(lines) * strokes > kMostCells) {
        lines = 0;
        return;
      }
      line.resize(static_cast<std::size_t>(lines));
      stroke.resize(static_cast<std::size_t>(lines) * strokes);
      for (int l = 0; l < lines; ++l) {
        const float at = static_cast<float>(firstLine + l);
        line[l] = CellHash(at, 0.0f, seed);
        for (int k = 0; k < strokes; ++k) {
          stroke[static_cast<std::size_t>(l) * strokes + k] = CellHash(at, static_cast<float>(firstStroke + k), seed);
        }
      }
    }
    int LineIndex(float l) const { return std::clamp(static_cast<int>(l) - firstLine, 0, lines - 1); }
    float Line(float l, float seed) const { return lines > 0 ? line[LineIndex(l)] : CellHash(l, 0.0f, seed); }
    float Stroke(float l, float k, float seed) const {
      if (lines == 0) return CellHash(l, k, seed);
      const int index = std::clamp(static_cast<int>(k) - firstStroke, 0, strokes - 1);
      return stroke[static_cast<std::size_t>(LineIndex(l)) * strokes + index];
    }
  };
  // What every pixel of one render shares: the strokes' direction and the
  // sizes and seeds of both sets, worked out once.
  struct Setup {
    Vec2 d;               // along the first set of strokes
    float perSpacing;     // lines per picture height
    float perLength;      // strokes per picture height along a line
    float lengthPx;       // of one stroke
    float spacingPx;      // between lines
    float seed[2];        // of each set
    bool cross;           // the second set is drawn
    float progress;
    float aspect;
    float fade;           // the last stretch of the transition, which covers everything
    StrokeHashes hashes[2];  // of each set
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const float spacing = k.prm[SlotOf(kParams, "Spacing")];
    const float seed = SeedOf(k.prm[SlotOf(kParams, "Seed")]);
    const float length = 12.0f * spacing;  // of one stroke
    // Farthest a pixel centre lies from the middle of the picture, in picture heights.
    const float reach = 0.5f * std::sqrt(k.aspect * k.aspect + 1.0f);
    return {Vec2{std::cos(angle), std::sin(angle)},
            1.0f / spacing,
            1.0f / length,
            length * k.size.y,
            spacing * k.size.y,
            {seed, seed + 7.0f},
            k.prm[SlotOf(kParams, "Cross")] > 0.5f,
            k.progress,
            k.aspect,
            1.0f - Ramp(0.85f, 1.0f, k.progress),
            {StrokeHashes(reach, 1.0f / spacing, 1.0f / length, 0.0f, seed),
             StrokeHashes(reach, 1.0f / spacing, 1.0f / length, 0.37f, seed + 7.0f)}};
  }
  // Coverage of the strokes of one set (0 or 1) along direction d; p is in
  // picture-height units from the centre.
  static float Strokes(const Setup& f, Vec2 p, Vec2 d, int set) {
    const float seed = f.seed[set];
    const float across = (p.y * d.x - p.x * d.y) * f.perSpacing + 0.37f * static_cast<float>(set);
    const float line = Floor(across);
    const StrokeHashes& hashes = f.hashes[set];
    const float along = Dot(p, d) * f.perLength + hashes.Line(line, seed);
    const float stroke = Floor(along);
    const float at = (along - stroke) * f.lengthPx;
    const float chance = hashes.Stroke(line, stroke, seed);
    const float start = 0.2f * static_cast<float>(set) + 0.5f * chance;
    const float drawn = Clamp((f.progress - start) * 4.0f, 0.0f, 1.0f);
    const float pos = Fract(8.0f * chance) < 0.5f ? at : f.lengthPx - at;  // which end it starts from
    const float tip =
        Edge(drawn * (f.lengthPx + 2.0f) - 1.0f - pos, 1.0f) * Edge(Min(at, f.lengthPx - at) - 1.0f, 1.0f);
    const float halfPx = Mix(0.2f, 0.5f, Ramp(start, 1.0f, f.progress)) * f.spacingPx;
    const float offPx = Abs(across - line - 0.5f) * f.spacingPx;
    return tip * Min(Edge(halfPx - offPx, 1.0f), 2.0f * halfPx);
  }
  // Direction of the strokes of set 0 or 1.
  static Vec2 Direction(const Setup& f, int set) { return set == 0 ? f.d : Vec2{-f.d.y, f.d.x}; }
  // Share of the incoming picture at uv.
  static float Cover(const Setup& f, Vec2 uv) {
    const Vec2 p{(uv.x - 0.5f) * f.aspect, uv.y - 0.5f};
    const float first = Strokes(f, p, f.d, 0);
    const float second = f.cross ? Strokes(f, p, Direction(f, 1), 1) : 0.0f;
    return 1.0f - (1.0f - first) * (1.0f - second) * f.fade;
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) { return Mix(s.A(), s.B(), Cover(f, uv)); }

  // Whole rows, when both inputs cover the output. Along a row both
  // coordinates of a set of strokes are linear in x, and a run of pixels in
  // one stroke shares its line, its hashes and its timing: the runs are found
  // by bisection, and the pixels of each run take Strokes' sums in a loop
  // without branches.
  static bool RowsApply(const Setup&, const CpuJob& job) { return CanMixBytes(job); }

  // The coordinates of a row's pixels across and along the strokes of one set.
  struct RowCoordinates {
    std::vector<float> across, along;
    explicit RowCoordinates(int width) : across(static_cast<std::size_t>(width)), along(across.size()) {}
  };
  // The first index of [lo, hi) at which `inRun` is false, for `inRun` true
  // on a prefix of the range and false on the rest.
  template <class InRun>
  static int RunEnd(int lo, int hi, InRun inRun) {
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (inRun(mid)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // Where the run of pixels from `from` whose value lies in the cell of
  // `from` ends: values[i] + shift is monotonic in i, so the pixels of one
  // cell are a run.
  static int CellEnd(const float* values, float shift, int from, int count) {
    const float cell = Floor(values[from] + shift), next = cell + 1.0f;
    // Floor(v) == cell, without the call.
    return RunEnd(from + 1, count, [&](int i) {
      const float v = values[i] + shift;
      return v >= cell && v < next;
    });
  }
  // Strokes(f, p, Direction(f, set), set) of the pixels [first, end) of one
  // stroke, from their coordinates.
  static void StrokeRun(const Setup& f, int set, float line, float stroke, const RowCoordinates& row, int first,
                        int end, float* __restrict cover) {
    const float chance = f.hashes[set].Stroke(line, stroke, f.seed[set]);
    const float start = 0.2f * static_cast<float>(set) + 0.5f * chance;
    const float drawn = Clamp((f.progress - start) * 4.0f, 0.0f, 1.0f);
    const float length = f.lengthPx;
    // pos = at from one end, length - at from the other: base + sign at.
    const bool fromStart = Fract(8.0f * chance) < 0.5f;
    const float base = fromStart ? 0.0f : length, sign = fromStart ? 1.0f : -1.0f;
    const float reach = drawn * (length + 2.0f) - 1.0f;
    const float halfPx = Mix(0.2f, 0.5f, Ramp(start, 1.0f, f.progress)) * f.spacingPx;
    const float centre = line + 0.5f, spacing = f.spacingPx;
    const float* across = row.across.data();
    const float* along = row.along.data();
    const float shift = f.hashes[set].Line(line, f.seed[set]);
    // Only pixels less than halfPx + 0.5 from the middle of the line are
    // covered (a little more is taken against rounding): the pixels from
    // `inside` to `outside`, as `across` is monotonic.
    const float reachAcross = (halfPx + 0.5f) / spacing + 0.01f;
    const float lower = centre - reachAcross, upper = centre + reachAcross;
    const bool rising = across[end - 1] >= across[first];
    const int inside = RunEnd(first, end, [&](int i) { return rising ? across[i] <= lower : across[i] >= upper; });
    const int outside = RunEnd(inside, end, [&](int i) { return rising ? across[i] < upper : across[i] > lower; });
    // A stroke not yet begun covers nothing: its tip lies a pixel before its start.
    if (drawn <= 0.0f) {
      std::fill(cover + first, cover + end, 0.0f);
      return;
    }
    std::fill(cover + first, cover + inside, 0.0f);
    std::fill(cover + outside, cover + end, 0.0f);
    for (int i = inside; i < outside; ++i) {
      const float at = (along[i] + shift - stroke) * length;
      // Edge(d, 1) is SmoothRamp(-0.5, 0.5, d).
      const float tip =
          SmoothRamp(-0.5f, 0.5f, reach - (base + sign * at)) * SmoothRamp(-0.5f, 0.5f, Min(at, length - at) - 1.0f);
      const float offPx = Abs(across[i] - centre) * spacing;
      cover[i] = tip * Min(SmoothRamp(-0.5f, 0.5f, halfPx - offPx), 2.0f * halfPx);
    }
  }
  // Strokes of one set at the pixels of the row at height v, into cover[0, width).
  static void StrokeRow(const Setup& f, int set, float v, float width, RowCoordinates& row, float* cover) {
    const Vec2 d = Direction(f, set);
    const float py = v - 0.5f, aspect = f.aspect, perSpacing = f.perSpacing, perLength = f.perLength;
    const float offset = 0.37f * static_cast<float>(set);
    const int count = static_cast<int>(row.across.size());
    float* __restrict across = row.across.data();
    float* __restrict along = row.along.data();
    for (int x = 0; x < count; ++x) {
      const Vec2 p{((static_cast<float>(x) + 0.5f) / width - 0.5f) * aspect, py};
      across[x] = (p.y * d.x - p.x * d.y) * perSpacing + offset;
      along[x] = Dot(p, d) * perLength;
    }
    for (int x = 0; x < count;) {
      const float line = Floor(row.across[x]);
      const int lineEnd = CellEnd(row.across.data(), 0.0f, x, count);
      const float shift = f.hashes[set].Line(line, f.seed[set]);
      while (x < lineEnd) {
        const int end = CellEnd(row.along.data(), shift, x, lineEnd);
        StrokeRun(f, set, line, Floor(row.along[x] + shift), row, x, end, cover);
        x = end;
      }
    }
  }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    const int width = job.out.width;
    RowCoordinates coordinates(width);
    std::vector<float> first(static_cast<std::size_t>(width)), second(first.size(), 0.0f), a, b;
    if constexpr (Format::kDepth == 16) {
      a.resize(4 * first.size());
      b.resize(a.size());
    }
    const int none[4] = {};
    ChunkWeights weights;
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      const float v = (static_cast<float>(y) + 0.5f) / job.k.size.y;
      StrokeRow(f, 0, v, job.k.size.x, coordinates, first.data());
      if (f.cross) StrokeRow(f, 1, v, job.k.size.x, coordinates, second.data());
      for (int x = 0; x < width; ++x) first[x] = 1.0f - (1.0f - first[x]) * (1.0f - second[x]) * f.fade;
      const uint8_t* rowA = job.a.PictureRow(y);
      const uint8_t* rowB = job.b.PictureRow(y);
      uint8_t* rowOut = job.out.base + row * job.out.span;
      if constexpr (Format::kDepth == 16) {
        Format::LoadRow(rowA, width, a.data());
        Format::LoadRow(rowB, width, b.data());
        for (int i = 0; i < 4 * width; ++i) a[i] = Mix(a[i], b[i], first[i / 4]);
        Format::StoreRow(a.data(), width, rowOut);
      } else {
        // Runs of whole strokes and gaps are short beside a chunk: a quarter
        // chunk at a time, so that more of them are copied.
        constexpr int kStep = kChunk / 4;
        for (int x = 0; x < width; x += kStep) {
          const int count = std::min(width - x, kStep);
          WeighChunk(first.data() + x, first.data() + x, count, &weights);
          if (weights.allA || weights.allB) {
            std::memcpy(rowOut + 4 * x, (weights.allA ? rowA : rowB) + 4 * x, static_cast<std::size_t>(4 * count));
          } else {
            MixChunk(rowA + 4 * x, rowB + 4 * x, none, weights, count, rowOut + 4 * x);
          }
        }
      }
    }
  }
  static constexpr const char* kGlsl = R"(
float strokes(vec2 p, vec2 d, float set) {
  float spacing = SPACING;
  float seed = floor(SEED + 0.5) + 7.0 * set;
  float across = (p.y * d.x - p.x * d.y) / spacing + 0.37 * set;
  float line = floor(across);
  float len = 12.0 * spacing;
  float lenPx = len * size.y;
  float along = dot(p, d) / len + hash3(line, 0.0, seed);
  float stroke = floor(along);
  float at = (along - stroke) * lenPx;
  float chance = hash3(line, stroke, seed);
  float start = 0.2 * set + 0.5 * chance;
  float drawn = clamp((progress - start) * 4.0, 0.0, 1.0);
  float pos = fract(8.0 * chance) < 0.5 ? at : lenPx - at;
  float tip = edge(drawn * (lenPx + 2.0) - 1.0 - pos, 1.0) * edge(min(at, lenPx - at) - 1.0, 1.0);
  float spacingPx = spacing * size.y;
  float halfPx = mix(0.2, 0.5, ramp(start, 1.0, progress)) * spacingPx;
  float offPx = abs(across - line - 0.5) * spacingPx;
  return tip * min(edge(halfPx - offPx, 1.0), 2.0 * halfPx);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 d = vec2(cos(ANGLE), sin(ANGLE));
  vec2 p = vec2((uv.x - 0.5) * aspect, uv.y - 0.5);
  float first = strokes(p, d, 0.0);
  float second = CROSS > 0.5 ? strokes(p, vec2(-d.y, d.x), 1.0) : 0.0;
  float cover = 1.0 - (1.0 - first) * (1.0 - second) * (1.0 - ramp(0.85, 1.0, progress));
  return mix(curA(), curB(), cover);
}
)";
};

// A melting front runs down the outgoing picture in drips; behind it the
// picture sags and runs off, its bright parts first, onto the incoming one.
struct LumaMelt {
  static constexpr ParamSpec kParams[] = {
      Slider("Drip Length", 0.4f, 0.1f, 1.0f, "How far the drips run ahead of the melting front, as a share of the height."),
      Slider("Drips", 10.0f, 2.0f, 40.0f, "Number of drips across the picture height."),
      Slider("Sag", 0.6f, 0.0f, 1.5f, "How far the melting picture sags, as a share of the height."),
      Checkbox("Invert", false, "Melt the dark parts first instead of the bright ones."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Melt", {}},
      {"Long Drips", {{"Drip Length", 0.8f}}},
      {"Fine Drips", {{"Drips", 30.0f}}},
      {"Shadows First", {{"Invert", 1}}},
  };

  // Share of the transition each pixel takes to run off once melted (for the darkest).
  static constexpr float kRunOff = 0.45f;

  // What every pixel of one render shares, and the drip of each column.
  struct Setup {
    float length;   // of the drips
    float sag;
    bool invert;
    float progress;
    std::vector<float> drip;  // 0..1, of each column
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    Setup f{k.prm[SlotOf(kParams, "Drip Length")], k.prm[SlotOf(kParams, "Sag")],
            k.prm[SlotOf(kParams, "Invert")] > 0.5f, k.progress, {}};
    f.drip.resize(static_cast<std::size_t>(k.size.x));
    for (std::size_t i = 0; i < f.drip.size(); ++i) {
      const float x = (static_cast<float>(i) + 0.5f) / k.size.x * k.aspect * k.prm[SlotOf(kParams, "Drips")];
      f.drip[i] = Ramp(0.25f, 0.75f, 0.6f * LineNoise(x, 0.0f) + 0.4f * LineNoise(2.7f * x, 1.0f));
    }
    return f;
  }
  // Time since the front passed the pixel at height v of a column with `drip`.
  static float Since(const Setup& f, float v, float drip) {
    return f.progress - (v + f.length * (1.0f - drip)) / (1.0f + f.length) * (1.0f - kRunOff);
  }
  // How far up a melted pixel reads the outgoing picture, in picture heights.
  static float Sag(const Setup& f, float drip, float since) { return f.sag * (0.5f + drip) * since * since; }
  // 1 / the time a pixel of outgoing luma `key` takes to run off.
  static float RunOffRate(const Setup& f, float key) {
    const float dark = f.invert ? key : 1.0f - key;
    return 1.0f / (kRunOff * (0.25f + 0.75f * dark));
  }
  // A pixel the front has not reached is the outgoing one where it is.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2 px, const auto& s) {
    const float drip = f.drip[static_cast<std::size_t>(px.x)];
    // It passes every pixel before 1 - kRunOff.
    const float since = Since(f, uv.y, drip);
    if (since <= 0.0f) return s.A();
    const Vec4 a = s.A(Vec2{uv.x, uv.y - Sag(f, drip, since)});
    return Mix(a, s.B(), SmoothRamp(0.0f, 1.0f, since * RunOffRate(f, Clamp(Luma(a), 0.0f, 1.0f))));
  }
  // 8-bit frames with the first input the output's size (so that a column
  // reads its own column) and the second covering it take whole rows in
  // fixed point: a chunk of a row the front has not reached is copied, and
  // so is one whose pixels have all run off. In any other each pixel mixes
  // two rows of its column in 256ths (a pixel the front has not reached
  // mixes its own row with itself), looks its run-off rate up by its luma in
  // 4080ths, and is mixed with the incoming pixel in 256ths, a weight of 0
  // where the front has not reached it. Each of these steps is a loop of its
  // own over the chunk, the mixes four pixels at a time in 16-bit lanes.
  static bool RowsApply(const Setup&, const CpuJob& job) {
    return PixelFormatDepth(job.format) == 4 && CanMixBytes(job) && job.a.width == job.out.width &&
           job.a.height == job.out.height;
  }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    if constexpr (Format::kDepth == 4) {
      float rate[kLumaSteps + 1];
      for (int i = 0; i <= kLumaSteps; ++i) rate[i] = RunOffRate(f, static_cast<float>(i) / static_cast<float>(kLumaSteps));
      const int width = job.out.width;
      const float height = job.k.size.y, lastRow = height - 1.0f;
      const Pixel::SampleFrame source(job.a);
      const Setup plain{f.length, f.sag, f.invert, f.progress, {}};  // without the drips, for the loops below
      const float* drip = f.drip.data();
      // The drips' range over each chunk of columns: Since grows with the
      // drip, so these give the earliest and latest pixel of a chunk exactly.
      std::vector<float> leastDrip, mostDrip;
      for (int first = 0; first < width; first += kChunk) {
        const auto [least, most] = std::minmax_element(drip + first, drip + std::min(width, first + kChunk));
        leastDrip.push_back(*least);
        mostDrip.push_back(*most);
      }
      alignas(16) uint8_t upper[4 * kChunk], lower[4 * kChunk], melted[4 * kChunk];
      alignas(16) uint16_t between[kChunk], weight[kChunk];
      alignas(16) float since[kChunk], runOff[kChunk];
      int read[kChunk], key[kChunk];  // read: the row read, in 256ths
      // A column of chunks at a time, down the rows: a chunk reads rows of
      // its columns above its own, at heights that differ from column to
      // column, and the chunks below it read much the same ones.
      for (int first = 0; first < width; first += kChunk) {
        for (int row = begin; row < end; ++row) {
          const int y = job.out.flipped ? job.out.height - 1 - row : row;
          const float v = (static_cast<float>(y) + 0.5f) / height;
          const uint8_t* rowA = job.a.PictureRow(y);
          const uint8_t* rowB = job.b.PictureRow(y);
          uint8_t* rowOut = job.out.base + row * job.out.span;
          const int count = std::min(width - first, kChunk);
          const float lo = Since(plain, v, leastDrip[first / kChunk]), hi = Since(plain, v, mostDrip[first / kChunk]);
          const std::size_t at = 4 * static_cast<std::size_t>(first);
          // A pixel at least kRunOff past the front has run off whatever its luma.
          if (hi <= 0.0f || lo >= kRunOff) {
            std::memcpy(rowOut + at, (hi <= 0.0f ? rowA : rowB) + at, 4 * static_cast<std::size_t>(count));
            continue;
          }
          for (int i = 0; i < count; ++i) {
            const float d = drip[first + i];
            since[i] = Since(plain, v, d);
            const float readAt = Clamp((v - Sag(plain, d, since[i])) * height - 0.5f, 0.0f, lastRow);
            read[i] = since[i] > 0.0f ? static_cast<int>(readAt * 256.0f + 0.5f) : y * 256;
          }
          const uint8_t* columns = source.top + at;
          for (int i = 0; i < count; ++i) {
            const int y0 = read[i] >> 8;
            const uint8_t* top = columns + y0 * source.rowStep + 4 * i;
            std::memcpy(upper + 4 * i, top, 4);
            std::memcpy(lower + 4 * i, y0 + 1 < source.height ? top + source.rowStep : top, 4);
            between[i] = static_cast<uint16_t>(read[i] & 255);
          }
          MixPixelsByWeights(upper, lower, between, count, melted);
          // The luma's sum is below 2^24, so the floats hold it exactly.
          for (int i = 0; i < count; ++i) {
            const uint8_t* p = melted + 4 * i;
            const float sum = static_cast<float>(p[Format::kRed]) * 13933.0f +
                              static_cast<float>(p[Format::kGreen]) * 46871.0f +
                              static_cast<float>(p[Format::kBlue]) * 4732.0f + 2048.0f;
            key[i] = static_cast<int>(sum * (1.0f / 4096.0f));
          }
          for (int i = 0; i < count; ++i) runOff[i] = rate[key[i]];
          for (int i = 0; i < count; ++i) weight[i] = ByteWeight(SmoothRamp(0.0f, 1.0f, since[i] * runOff[i]));
          MixPixelsByWeights(melted, rowB + at, weight, count, rowOut + at);
        }
      }
    }
  }
  static constexpr auto kText = JoinGlsl(kNoiseGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  float len = DRIP_LENGTH;
  float x = uv.x * aspect * DRIPS;
  float drip = ramp(0.25, 0.75, 0.6 * lineNoise(x, 0.0) + 0.4 * lineNoise(2.7 * x, 1.0));
  float since = progress - (uv.y + len * (1.0 - drip)) / (1.0 + len) * (1.0 - 0.45);
  float melted = max(since, 0.0);
  vec4 a = sampleA(vec2(uv.x, uv.y - SAG * (0.5 + drip) * melted * melted));
  float key = clamp(luma(a), 0.0, 1.0);
  float dark = INVERT > 0.5 ? key : 1.0 - key;
  return mix(a, curB(), ramp(0.0, 0.45 * (0.25 + 0.75 * dark), since));
}
)");
  static constexpr const char* kGlsl = kText.data();
};

// Both pictures bloom: their bright parts spread into a tinted glow that is
// strongest at the change-over.
struct Glow {
  static constexpr ParamSpec kParams[] = {
      Slider("Intensity", 1.2f, 0.0f, 4.0f, "Strength of the glow at its peak."),
      Slider("Radius", 0.06f, 0.005f, 0.15f, "Reach of the glow, as a share of the picture height."),
      Slider("Threshold", 0.5f, 0.0f, 1.0f, "Brightness above which the picture glows."),
      Color("Tint", 1.0f, 0.95f, 0.85f, "Color the glow is tinted with."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Glow", {}},
      {"Wide Glow", {{"Radius", 0.12f}}},
      {"Everything Glows", {{"Threshold", 0.0f}}},
      {"Cool Glow", {{"Tint", 0.75f, 0.85f, 1.0f}}},
  };

  static BlurRadii Blur(const ShadeConstants& k) {
    const float radius = k.prm[SlotOf(kParams, "Radius")] * k.size.y * Bump(k.progress);
    return {radius, radius};
  }
  // A() and B() are the blurred pictures (see Blur); the sharp ones are sampled.
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float t = Ramp(0.35f, 0.65f, k.progress);
    const float bloom = Bump(k.progress);
    const Vec4 soft = Mix(s.A(), s.B(), t);
    const Vec4 picture = Mix(Mix(s.A(uv), s.B(uv), t), soft, 0.5f * bloom);
    const float threshold = k.prm[SlotOf(kParams, "Threshold")];
    const float glow = k.prm[SlotOf(kParams, "Intensity")] * bloom * bloom * Ramp(threshold - 0.3f, threshold + 0.3f, Luma(soft));
    const Vec4 tint = k.OpaqueColor(SlotOf(kParams, "Tint"));
    return {picture.r + soft.r * tint.r * glow, picture.g + soft.g * tint.g * glow, picture.b + soft.b * tint.b * glow,
            picture.a};
  }
  // What a pixel's output takes from the blurred pictures, beside the
  // sharp mix: the blurred mix's share of the picture and the glow, in
  // levels of 0..255 and memory order.
  struct Bloom {
    float share;    // of the blurred mix in the picture
    float glow;     // strength at the peak
    float threshold;
    float tint[4];  // of the glow, 0 for alpha
  };
  template <class Format>
  static Bloom BloomOf(const ShadeConstants& k) {
    const float bloom = Bump(k.progress);
    Bloom b{0.5f * bloom, k.prm[SlotOf(kParams, "Intensity")] * bloom * bloom, k.prm[SlotOf(kParams, "Threshold")], {}};
    Format::ToMemoryOrder(k.OpaqueColor(SlotOf(kParams, "Tint")), b.tint);
    b.tint[Format::kAlpha] = 0.0f;
    return b;
  }
  // The blurred terms at one pixel from its blurred mix `soft` (memory order, 0..1).
  template <class Format>
  static void BloomTerms(const Bloom& b, const float* soft, float* terms) {
    const float luma = 0.2126f * soft[Format::kRed] + 0.7152f * soft[Format::kGreen] + 0.0722f * soft[Format::kBlue];
    const float glow = b.glow * Ramp(b.threshold - 0.3f, b.threshold + 0.3f, luma);
    for (int c = 0; c < 4; ++c) terms[c] = 255.0f * soft[c] * (b.share + b.tint[c] * glow);
  }

  // 8-bit frames of the output's size, blurred by at least two pixels: each
  // byte is the sharp mix in fixed point plus the blurred terms, saturating.
  // The blurred pictures change slowly (they are read between cells of a
  // quarter of the radius), so their terms are worked out on a grid of
  // `step` pixels, up to an eighth of the radius, and mixed bilinearly
  // between its points.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    if constexpr (Format::kDepth != 4) {
      return false;
    } else {
      const float radius = Blur(job.k).a;
      const auto sameSize = [&job](const FrameView& f) { return f.width == job.out.width && f.height == job.out.height; };
      if (!(radius >= 2.0f) || !CanMixBytes(job) || !sameSize(job.a) || !sameSize(job.b)) return false;
      const int step = radius >= 64.0f ? 8 : radius >= 32.0f ? 4 : radius >= 16.0f ? 2 : 1;
      const auto softA = SoftFrame::Make<Format>(job.a, radius), softB = SoftFrame::Make<Format>(job.b, radius);
      const Bloom bloom = BloomOf<Format>(job.k);
      const float t = Ramp(0.35f, 0.65f, job.k.progress);
      const int width = job.out.width, height = job.out.height;
      // The grid: points (i step, j step), the last ones at or past the frame's edge, clamped to it.
      const int columns = (width - 1) / step + 2, rows = (height - 1) / step + 2;
      std::vector<float> grid(4 * static_cast<std::size_t>(columns) * rows);
      Common::ParallelRows(rows, static_cast<std::size_t>(columns) * 64 * step, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
          const int y = std::min(j * step, height - 1);
          for (int i = 0; i < columns; ++i) {
            const int x = std::min(i * step, width - 1);
            float a[4], b[4], soft[4];
            softA->Span(y, x, 1, a);
            softB->Span(y, x, 1, b);
            for (int c = 0; c < 4; ++c) soft[c] = Mix(a[c], b[c], t);
            BloomTerms<Format>(bloom, soft, grid.data() + 4 * (static_cast<std::size_t>(j) * columns + i));
          }
        }
      });
      const uint16_t wa = ByteWeight((1.0f - t) * (1.0f - bloom.share)), wb = ByteWeight(t * (1.0f - bloom.share));
      const float perStep = 1.0f / static_cast<float>(step);
      Common::ParallelRows(height, static_cast<std::size_t>(width) * 12, [&](int begin, int end) {
        // Held here, so that the byte loop knows that its writes leave them be.
        const int bytes = 4 * width, gridStep = step, sharpA = wa, sharpB = wb;
        std::vector<float> between(4 * static_cast<std::size_t>(columns));
        std::vector<uint16_t> terms(4 * static_cast<std::size_t>(columns) * step);
        for (int row = begin; row < end; ++row) {
          const int y = job.out.flipped ? height - 1 - row : row;
          const float* upper = grid.data() + 4 * static_cast<std::size_t>(y / gridStep) * columns;
          const float* lower = upper + 4 * columns;
          const float down = static_cast<float>(y % gridStep) * perStep;
          for (int i = 0; i < 4 * columns; ++i) between[i] = Mix(upper[i], lower[i], down);
          for (int i = 0; i + 1 < columns; ++i) {
            for (int k = 0; k < gridStep; ++k) {
              const float across = static_cast<float>(k) * perStep;
              for (int c = 0; c < 4; ++c) {
                const float term = Mix(between[4 * i + c], between[4 * i + 4 + c], across);
                terms[4 * (i * gridStep + k) + c] = static_cast<uint16_t>(term + 0.5f);
              }
            }
          }
          const uint8_t* a = job.a.PictureRow(y);
          const uint8_t* b = job.b.PictureRow(y);
          uint8_t* dst = job.out.base + row * job.out.span;
          for (int i = 0; i < bytes; ++i) {
            const uint16_t sharp = static_cast<uint16_t>(static_cast<uint16_t>(a[i] * sharpA + b[i] * sharpB + 128) >> 8);
            const uint16_t sum = static_cast<uint16_t>(sharp + terms[i]);
            dst[i] = static_cast<uint8_t>(sum < 255 ? sum : 255);
          }
        }
      });
      return true;
    }
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float t = ramp(0.35, 0.65, progress);
  float bloom = bump(progress);
  float radius = RADIUS * size.y * bloom;
  vec4 soft = mix(discBlurA(uv, radius), discBlurB(uv, radius), t);
  vec4 picture = mix(mix(sampleA(uv), sampleB(uv), t), soft, 0.5 * bloom);
  float threshold = THRESHOLD;
  float glow = INTENSITY * bloom * bloom * ramp(threshold - 0.3, threshold + 0.3, luma(soft));
  return vec4(picture.rgb + soft.rgb * TINT * glow, picture.a);
}
)";
};

}  // namespace

const TransitionDefinition kBurn = MakeDefinition<Burn>();
const TransitionDefinition kLightLeak = MakeDefinition<LightLeak>();
const TransitionDefinition kColorPhase = MakeDefinition<ColorPhase>();
const TransitionDefinition kCrosshatch = MakeDefinition<Crosshatch>();
const TransitionDefinition kLumaMelt = MakeDefinition<LumaMelt>();
const TransitionDefinition kGlow = MakeDefinition<Glow>();

}  // namespace Transitions
