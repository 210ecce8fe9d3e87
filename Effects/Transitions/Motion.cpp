// Motion: the pictures themselves move, scale or change places.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Motion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Effects/Transitions/BentRows.h"
#include "Effects/Transitions/Layers.h"
#include "Effects/Transitions/ScaledRows.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"
#include "Effects/Transitions/ShiftedLayers.h"
#include "Effects/Transitions/Travel.h"

namespace Transitions {
namespace {

constexpr const char* kSplitModes[] = {"Open Across", "Open Down", "Close Across", "Close Down"};

constexpr const char* kDirectionTip = "The way the pictures move.";

// The outgoing picture pushed out by the incoming one.
struct Push {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 0, kDirections, kDirectionTip),
      Popup("Curve", 3, kCurves, kCurveTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Push Left", {}},
      {"Push Right", {{"Direction", 1}}},
      {"Push Up", {{"Direction", 2}}},
      {"Push Down", {{"Direction", 3}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 direction;
    float travel;  // of both pictures so far
    Vec2 size;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    return {DirectionVector(k.prm[SlotOf(kParams, "Direction")]),
            Ease(k.progress, k.prm[SlotOf(kParams, "Curve")]), k.size};
  }
  // How much of the pixel at uv the outgoing picture covers.
  static float CoverOfA(const Setup& f, Vec2 uv) {
    return Edge(InsideTrailing(uv - f.direction * f.travel, f.direction, f.size), 1.0f);
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Vec2 inA = uv - f.direction * f.travel;
    const Vec2 inB = inA + f.direction;
    return Layer([&] { return s.B(inB); }, [&] { return s.A(inA); }, CoverOfA(f, uv));
  }
  // Both pictures move by one offset: rows copied, and one column or row mixed at the seam.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    if (!CanShiftLayers(job)) return false;
    const Setup f = PrepareShading(job.k);
    ShiftedLayers layers;
    layers.acrossRows = f.direction.y != 0.0f;
    layers.count = 2;
    const Vec2 offsetA = f.direction * f.size * -f.travel;
    layers.layer[0] = {false, offsetA};
    layers.layer[1] = {true, offsetA + f.direction * f.size};
    layers.Fill(f.size, [&f](Vec2 uv, float* colour, float* alpha) {
      const float cover = CoverOfA(f, uv);
      colour[0] = alpha[0] = cover;
      colour[1] = alpha[1] = 1.0f - cover;
    });
    RenderShiftedLayers<Format>(job, layers);
    return true;
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  float travel = ease(progress, CURVE);
  vec2 inA = uv - direction * travel;
  vec2 inB = inA + direction;
  return mix(sampleB(inB), sampleA(inA), edge(insideTrailing(inA, direction), 1.0));
}
)";
};

// The incoming picture slides in over the outgoing one and casts a shadow.
struct Slide {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 0, kDirections, kDirectionTip),
      Popup("Curve", 2, kCurves, kCurveTip),
      Slider("Shadow", 0.5f, 0.0f, 1.0f, "Darkness of the shadow the incoming picture casts."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Slide Left", {}},
      {"Slide Up", {{"Direction", 2}}},
      {"No Shadow", {{"Shadow", 0.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 direction;
    float lag;     // of the incoming picture behind its place
    Vec2 size;
    float shadowWidth;
    float shadow;  // darkness of the shadow at the edge
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    return {DirectionVector(k.prm[SlotOf(kParams, "Direction")]),
            Ease(k.progress, k.prm[SlotOf(kParams, "Curve")]) - 1.0f, k.size, 0.04f * k.size.y,
            k.prm[SlotOf(kParams, "Shadow")] * Ramp(0.0f, 0.15f, k.progress)};
  }
  // At uv: how much of the pixel the incoming picture covers, and what the
  // shadow leaves of the outgoing picture's colour.
  struct Weights {
    float cover, light;
  };
  static Weights WeightsAt(const Setup& f, Vec2 uv) {
    const float inside = InsideLeading(uv - f.direction * f.lag, f.direction, f.size);
    const float shadow = f.shadow * (1.0f - Ramp(0.0f, f.shadowWidth, -inside));
    return {Edge(inside, 1.0f), 1.0f - 0.6f * shadow};
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Vec2 inB = uv - f.direction * f.lag;
    const Weights w = WeightsAt(f, uv);
    return Layer([&] { return ScaleRgb(s.A(), w.light); }, [&] { return s.B(inB); }, w.cover);
  }
  // The incoming picture moves by one offset over the still outgoing one.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    if (!CanShiftLayers(job)) return false;
    const Setup f = PrepareShading(job.k);
    ShiftedLayers layers;
    layers.acrossRows = f.direction.y != 0.0f;
    layers.count = 2;
    layers.layer[0] = {false, Vec2{}};
    layers.layer[1] = {true, f.direction * f.size * -f.lag};
    layers.Fill(f.size, [&f](Vec2 uv, float* colour, float* alpha) {
      const Weights w = WeightsAt(f, uv);
      colour[0] = (1.0f - w.cover) * w.light;
      alpha[0] = 1.0f - w.cover;
      colour[1] = alpha[1] = w.cover;
    });
    RenderShiftedLayers<Format>(job, layers);
    return true;
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  vec2 inB = uv - direction * (ease(progress, CURVE) - 1.0);
  float inside = insideLeading(inB, direction);
  float shadowWidth = 0.04 * size.y;
  float shadow = SHADOW * ramp(0.0, 0.15, progress) * (1.0 - ramp(0.0, shadowWidth, -inside));
  return mix(scaleRgb(curA(), 1.0 - 0.6 * shadow), sampleB(inB), edge(inside, 1.0));
}
)";
};

// The outgoing picture parts in the middle (or the incoming one closes over it).
struct Split {
  static constexpr ParamSpec kParams[] = {
      Popup("Mode", 0, kSplitModes,
            "Whether the outgoing picture parts or the incoming one closes, and along which axis."),
      Popup("Curve", 3, kCurves, kCurveTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Barn Door Open", {}},
      {"Barn Door Close", {{"Mode", 2}}},
      {"Vertical Open", {{"Mode", 1}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    bool close;   // the incoming picture closes over the outgoing one
    Vec2 axis;    // along which the halves move
    float extent;  // of the frame along the axis, in pixels
    float open;   // how far each half has moved
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float mode = k.prm[SlotOf(kParams, "Mode")];
    const bool close = mode > 1.5f;
    const bool down = (mode > 0.5f && mode < 1.5f) || mode > 2.5f;
    return {close, down ? Vec2{0.0f, 1.0f} : Vec2{1.0f, 0.0f}, down ? k.size.y : k.size.x,
            0.5f * Ease(close ? 1.0f - k.progress : k.progress, k.prm[SlotOf(kParams, "Curve")])};
  }
  // How much of the pixel at uv each moving half covers.
  struct Covers {
    float low, high;
  };
  static Covers CoversAt(const Setup& f, Vec2 uv) {
    const float along = Dot(uv, f.axis);
    return {Edge((0.5f - f.open - along) * f.extent, 1.0f), Edge((along - 0.5f - f.open) * f.extent, 1.0f)};
  }
  // Each half is sampled only where it shows.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Covers cover = CoversAt(f, uv);
    const auto half = [&](Vec2 q, float share) {
      return share <= 0.0f ? Vec4{} : (f.close ? s.B(q) : s.A(q)) * share;
    };
    const Vec4 halves = half(uv + f.axis * f.open, cover.low) + half(uv - f.axis * f.open, cover.high);
    const float rest = 1.0f - cover.low - cover.high;
    return rest <= 0.0f ? halves : halves + (f.close ? s.A() : s.B()) * rest;
  }
  // The halves move by one offset each over the still picture.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    if (!CanShiftLayers(job)) return false;
    const Setup f = PrepareShading(job.k);
    ShiftedLayers layers;
    layers.acrossRows = f.axis.y != 0.0f;
    layers.count = 3;
    const Vec2 shift = f.axis * job.k.size * f.open;
    layers.layer[0] = {f.close, shift};
    layers.layer[1] = {f.close, Vec2{} - shift};
    layers.layer[2] = {!f.close, Vec2{}};
    layers.Fill(job.k.size, [&f](Vec2 uv, float* colour, float* alpha) {
      const Covers cover = CoversAt(f, uv);
      const float rest = 1.0f - cover.low - cover.high;
      colour[0] = alpha[0] = cover.low;
      colour[1] = alpha[1] = cover.high;
      colour[2] = alpha[2] = rest <= 0.0f ? 0.0f : rest;
    });
    RenderShiftedLayers<Format>(job, layers);
    return true;
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float mode = MODE;
  bool close = mode > 1.5;
  bool down = (mode > 0.5 && mode < 1.5) || mode > 2.5;
  float open = 0.5 * ease(close ? 1.0 - progress : progress, CURVE);
  vec2 axis = down ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  float extent = down ? size.y : size.x;
  float along = dot(uv, axis);
  float coverLow = edge((0.5 - open - along) * extent, 1.0);
  float coverHigh = edge((along - 0.5 - open) * extent, 1.0);
  vec2 low = uv + axis * open;
  vec2 high = uv - axis * open;
  vec4 halves = close ? sampleB(low) * coverLow + sampleB(high) * coverHigh
                      : sampleA(low) * coverLow + sampleA(high) * coverHigh;
  return halves + (close ? curA() : curB()) * (1.0 - coverLow - coverHigh);
}
)";
};

// The outgoing picture zooms in towards a point while the incoming one zooms
// out from it; optionally blurred along the zoom.
struct Zoom {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Scale", 4.0f, 1.5f, 10.0f, "How far the pictures zoom."),
      Checkbox("Blur", true, "Blur the pictures along the zoom."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Zoom", {}},
      {"Strong Zoom", {{"Scale", 8.0f}}},
      {"Sharp Zoom", {{"Blur", 0}}},
  };

  static constexpr int kBlurTaps = 5;
  static_assert(kBlurTaps <= ScaledRows<Pixel::Bgra8>::kMaxTaps);

  // The zoom of one picture: the reciprocal scale of each of its taps (one
  // tap when the zoom is sharp).
  struct PictureZoom {
    int taps = 1;
    float inverse[kBlurTaps] = {};
  };
  // What every pixel of one render shares.
  struct Setup {
    Vec2 centre;
    PictureZoom a, b;
    float t;  // share of the incoming picture
  };
  static PictureZoom ZoomOf(float scale, float blur) {
    PictureZoom z;
    z.taps = blur <= 0.0f ? 1 : kBlurTaps;
    for (int i = 0; i < z.taps; ++i) z.inverse[i] = 1.0f / (scale * (1.0f + blur * static_cast<float>(i) * 0.25f));
    return z;
  }
  static Setup PrepareShading(const ShadeConstants& k) {
    const float e = Ease(k.progress, 4.0f);
    const float blur = k.prm[SlotOf(kParams, "Blur")] > 0.5f ? 0.15f * Bump(k.progress) : 0.0f;
    const float scale = k.prm[SlotOf(kParams, "Scale")];
    return {k.Point(SlotOf(kParams, "Center")), ZoomOf(std::pow(scale, e), blur),
            ZoomOf(std::pow(scale, 1.0f - e), blur), Ramp(0.25f, 0.75f, k.progress)};
  }
  template <class Sampler>
  static Vec4 Zoomed(Sampler sample, Vec2 uv, Vec2 centre, const PictureZoom& z) {
    if (z.taps == 1) return sample(centre + (uv - centre) * z.inverse[0]);
    Vec4 sum;
    for (int i = 0; i < kBlurTaps; ++i) sum = sum + sample(centre + (uv - centre) * z.inverse[i]);
    return sum * 0.2f;
  }
  // A picture with no share of the mix is not sampled at all.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const auto a = [&] { return Zoomed([&s](Vec2 q) { return s.A(q); }, uv, f.centre, f.a); };
    const auto b = [&] { return Zoomed([&s](Vec2 q) { return s.B(q); }, uv, f.centre, f.b); };
    if (f.t <= 0.0f) return a();
    if (f.t >= 1.0f) return b();
    return Mix(a(), b(), f.t);
  }
  // Every tap's x depends on the column alone and its y on the row alone:
  // whole rows are the sums of ScaledRows.h.
  static bool RowsApply(const Setup&, const CpuJob& job) { return !job.b.Empty(); }
  template <class Format>
  static void Rows(const Setup& f, const CpuJob& job, int begin, int end) {
    using Sums = ScaledRows<Format>;
    const Pixel::SampleFrame a(job.a), b(job.b);
    ZoomedRows<Format> rowsA(a, f.centre, f.a, job.k.size), rowsB(b, f.centre, f.b, job.k.size);
    typename Sums::MixBuffers buffers(4 * static_cast<std::size_t>(job.out.width));
    // What a sum of each picture is worth in the mix.
    const float shareA = f.t >= 1.0f ? 0.0f : (1.0f - std::max(f.t, 0.0f)) * rowsA.Unit();
    const float shareB = f.t <= 0.0f ? 0.0f : std::min(f.t, 1.0f) * rowsB.Unit();
    for (int row = begin; row < end; ++row) {
      const int y = job.out.flipped ? job.out.height - 1 - row : row;
      const float v = (static_cast<float>(y) + 0.5f) / job.k.size.y;
      const typename Sums::Taps tapsA = rowsA.Taps(v, shareA), tapsB = rowsB.Taps(v, shareB);
      Sums::MixRow(tapsA, tapsB, 4 * job.out.width, &buffers, job.out.base + row * job.out.span);
    }
  }
  // The zoomed samples of one picture along a row: its taps' columns, worked
  // out once, and the picture rows each tap last sampled along them.
  template <class Format>
  class ZoomedRows {
   public:
    using Sums = ScaledRows<Format>;
    ZoomedRows(const Pixel::SampleFrame& f, Vec2 centre, const PictureZoom& z, Vec2 size)
        : m_frame(f), m_centre(centre), m_zoom(z), m_width(static_cast<int>(size.x)),
          m_across(2 * 4 * static_cast<std::size_t>(z.taps * m_width)) {
      std::fill(std::begin(m_rowIn), std::end(m_rowIn), -1);
      for (int i = 0; i < z.taps; ++i) {
        std::vector<AxisTap> columns(static_cast<std::size_t>(m_width));
        for (int x = 0; x < m_width; ++x) {
          const float u = (static_cast<float>(x) + 0.5f) / size.x;
          const float texel = Pixel::ClampTexel((centre.x + (u - centre.x) * z.inverse[i]) * f.widthF - 0.5f, f.widthF - 1.0f);
          columns[x] = Sums::TapAt(texel, f.width);
        }
        m_columns[i] = Sums::Plan(std::move(columns), f.width);
      }
    }
    // The taps of the row at v, each worth `share` (none when it is 0).
    typename Sums::Taps Taps(float v, float share) {
      typename Sums::Taps taps;
      if (share <= 0.0f) return taps;
      taps.count = m_zoom.taps;
      taps.share = share;
      for (int i = 0; i < m_zoom.taps; ++i) {
        const float texel =
            Pixel::ClampTexel((m_centre.y + (v - m_centre.y) * m_zoom.inverse[i]) * m_frame.heightF - 0.5f, m_frame.heightF - 1.0f);
        taps.pairs[i].row = Sums::TapAt(texel, m_frame.height);
        taps.pairs[i].upper = Across(i, taps.pairs[i].row.before);
        taps.pairs[i].lower = Across(i, taps.pairs[i].row.after);
      }
      return taps;
    }
    // What a sum of one tap's samples is worth as a mean of the taps.
    float Unit() const { return Sums::kUnit * (m_zoom.taps == 1 ? 1.0f : 0.2f); }

   private:
    // Picture row `row` sampled along tap `tap`'s columns; a tap keeps the
    // last two rows it read, in the slot of the row's parity (the rows it mixes
    // are neighbours, and they move one way down the picture).
    const typename Sums::Blend* Across(int tap, int row) {
      const int slot = 2 * tap + (row & 1);
      typename Sums::Blend* across = m_across.data() + static_cast<std::size_t>(slot) * 4 * m_width;
      if (m_rowIn[slot] != row) {
        Sums::AcrossRow(m_frame, row, m_columns[tap], across);
        m_rowIn[slot] = row;
      }
      return across;
    }

    const Pixel::SampleFrame& m_frame;
    const Vec2 m_centre;
    const PictureZoom m_zoom;
    const int m_width;
    typename Sums::Columns m_columns[kBlurTaps];
    std::vector<typename Sums::Blend> m_across;  // two sampled rows a tap, 4 values a column
    int m_rowIn[2 * kBlurTaps];  // the picture row in each slot, -1 when empty
  };
  static constexpr const char* kGlsl = R"(
vec4 zoomedA(vec2 uv, vec2 centre, float scale, float blur) {
  if (blur <= 0.0) return sampleA(centre + (uv - centre) * (1.0 / scale));
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 5; ++i) {
    float tapScale = scale * (1.0 + blur * float(i) * 0.25);
    sum += sampleA(centre + (uv - centre) * (1.0 / tapScale));
  }
  return sum * 0.2;
}
vec4 zoomedB(vec2 uv, vec2 centre, float scale, float blur) {
  if (blur <= 0.0) return sampleB(centre + (uv - centre) * (1.0 / scale));
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 5; ++i) {
    float tapScale = scale * (1.0 + blur * float(i) * 0.25);
    sum += sampleB(centre + (uv - centre) * (1.0 / tapScale));
  }
  return sum * 0.2;
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 centre = CENTER;
  float e = ease(progress, 4.0);
  float blur = BLUR > 0.5 ? 0.15 * bump(progress) : 0.0;
  vec4 a = zoomedA(uv, centre, pow(SCALE, e), blur);
  vec4 b = zoomedB(uv, centre, pow(SCALE, 1.0 - e), blur);
  return mix(a, b, ramp(0.25, 0.75, progress));
}
)";
};

// The two pictures shrink, pass each other and change places.
struct Swap {
  static constexpr auto kParams = Join(
      {
          Popup("Direction", 0, kAcrossDown, "The axis along which the pictures pass each other."),
          Slider("Shrink", 0.3f, 0.0f, 0.8f, "How much the pictures shrink while they pass."),
      },
      kBackgroundParams);
  static constexpr PresetSpec kPresets[] = {
      {"Swap Across", {}},
      {"Swap Down", {{"Direction", 1}}},
      {"Deep Swap", {{"Shrink", 0.6f}}},
  };

  // Where uv falls in a picture scaled by `scale` about its centre and moved
  // by `offset`, and how much of the pixel the picture covers.
  static Vec2 Place(Vec2 uv, Vec2 offset, float scale) {
    return (uv - Vec2{0.5f, 0.5f} - offset) * (1.0f / scale) + Vec2{0.5f, 0.5f};
  }
  static float Cover(Vec2 q, float scale, Vec2 size) {
    const float inX = Min(q.x, 1.0f - q.x) * size.x * scale;
    const float inY = Min(q.y, 1.0f - q.y) * size.y * scale;
    return Soft(Min(inX, inY));  // Edge(d, 1)
  }
  // What every pixel of one render shares.
  struct Setup {
    float scale;
    Vec2 offset;  // of the second picture; the first moves the other way
    Vec4 background;
    Vec2 size;
    bool firstOnTop;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float m = Bump(k.progress);
    const Vec2 axis = k.prm[SlotOf(kParams, "Direction")] > 0.5f ? Vec2{0.0f, 1.0f} : Vec2{1.0f, 0.0f};
    return {1.0f - k.prm[SlotOf(kParams, "Shrink")] * m, axis * (0.55f * m), Background<Swap>(k), k.size,
            k.progress < 0.5f};
  }
  // Each picture is sampled only where it shows.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Vec2 inA = Place(uv, Vec2{} - f.offset, f.scale), inB = Place(uv, f.offset, f.scale);
    const float coverA = Cover(inA, f.scale, f.size), coverB = Cover(inB, f.scale, f.size);
    const auto a = [&] { return s.A(inA); };
    const auto b = [&] { return s.B(inB); };
    const auto background = [&f] { return f.background; };
    if (f.firstOnTop) return Layer([&] { return Layer(background, b, coverB); }, a, coverA);
    return Layer([&] { return Layer(background, a, coverA); }, b, coverB);
  }
  // One picture along one axis of the frame, for the 8-bit rows: at each
  // pixel position, the texel it shows (in 256ths, clamped to the picture)
  // and how far inside the picture that is, in pixels. Place and Cover work
  // along each axis alone.
  struct Axis {
    std::vector<int> texel;
    std::vector<float> inside;
    Axis(float offset, float scale, float pixels, float texels)
        : texel(static_cast<std::size_t>(pixels)), inside(static_cast<std::size_t>(pixels)) {
      for (std::size_t i = 0; i < texel.size(); ++i) {
        const float q = (((static_cast<float>(i) + 0.5f) / pixels - 0.5f) - offset) * (1.0f / scale) + 0.5f;
        inside[i] = Min(q, 1.0f - q) * pixels * scale;
        texel[i] = static_cast<int>(Pixel::ClampTexel(q * texels - 0.5f, texels - 1.0f) * 256.0f + 0.5f);
      }
    }
  };
  // The weights of pixels [first, first + count) of row y: each pixel is the
  // picture on top where it shows, else the one below, over the background;
  // where the top one's edge lies over the one below, both show, and Shade
  // does the pixel.
  static void WeighRow(const Setup& f, const Axis* columns, const Axis* rows, int y, int first, int count,
                       ChunkLooks* w, int* under) {
    // The picture on top and the one below, and a loop of selects only, which runs on vectors.
    const int upper = f.firstOnTop ? 0 : 1, lower = 1 - upper;
    int texelTop[kChunk], texelBelow[kChunk];
    float insideTop[kChunk], insideBelow[kChunk];
    const std::size_t ints = sizeof(int) * static_cast<std::size_t>(count);
    const std::size_t floats = sizeof(float) * static_cast<std::size_t>(count);
    std::memcpy(texelTop, columns[upper].texel.data() + first, ints);
    std::memcpy(texelBelow, columns[lower].texel.data() + first, ints);
    std::memcpy(insideTop, columns[upper].inside.data() + first, floats);
    std::memcpy(insideBelow, columns[lower].inside.data() + first, floats);
    const std::size_t at = static_cast<std::size_t>(y);
    const int rowTop = rows[upper].texel[at], rowBelow = rows[lower].texel[at];
    const float downTop = rows[upper].inside[at], downBelow = rows[lower].inside[at];
    for (int i = 0; i < count; ++i) {
      const float top = Soft(Min(insideTop[i], downTop)), below = Soft(Min(insideBelow[i], downBelow));
      const bool showsTop = top > 0.0f;
      w->ix[i] = showsTop ? texelTop[i] : texelBelow[i];
      w->iy[i] = showsTop ? rowTop : rowBelow;
      w->second[i] = showsTop ? upper : lower;
      w->cover[i] = LayerBytes::Weight(showsTop ? top : below);
      w->shade[i] = Min(Min(top, 1.0f - top), below) > 0.0f ? 1 : 0;
    }
    std::fill_n(w->light, count, 256);
    std::fill_n(w->underLight, count, 256);
    std::fill_n(under, count, 2);
  }
  // 8-bit frames: the pictures' texels per column and per row worked out once, then fixed-point samples.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    if (!CanMixBytes(job)) return false;
    const float width = job.k.size.x, height = job.k.size.y;
    const Axis columns[2] = {Axis(-f.offset.x, f.scale, width, static_cast<float>(job.a.width)),
                             Axis(f.offset.x, f.scale, width, static_cast<float>(job.b.width))};
    const Axis rows[2] = {Axis(-f.offset.y, f.scale, height, static_cast<float>(job.a.height)),
                          Axis(f.offset.y, f.scale, height, static_cast<float>(job.b.height))};
    return RenderWeighed<Swap, Format>(job, f, f.background,
                                       [&](int y, float, int first, int count, ChunkLooks* w, int* under) {
                                         WeighRow(f, columns, rows, y, first, count, w, under);
                                       });
  }
  static constexpr const char* kGlsl = R"(
vec2 place(vec2 uv, vec2 offset, float scale) {
  return (uv - vec2(0.5) - offset) * (1.0 / scale) + vec2(0.5);
}
float cover(vec2 q, float scale) {
  float inX = min(q.x, 1.0 - q.x) * size.x * scale;
  float inY = min(q.y, 1.0 - q.y) * size.y * scale;
  return edge(min(inX, inY), 1.0);
}
vec4 transition(vec2 uv, vec2 px) {
  float m = bump(progress);
  float scale = 1.0 - SHRINK * m;
  vec2 axis = DIRECTION > 0.5 ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  vec2 offset = axis * (0.55 * m);
  vec2 inA = place(uv, vec2(0.0) - offset, scale);
  vec2 inB = place(uv, offset, scale);
  vec4 a = sampleA(inA);
  vec4 b = sampleB(inB);
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  if (progress < 0.5) return mix(mix(background, b, cover(inB, scale)), a, cover(inA, scale));
  return mix(mix(background, a, cover(inA, scale)), b, cover(inB, scale));
}
)";
};

}  // namespace

const TransitionDefinition kPush = MakeDefinition<Push>();
const TransitionDefinition kSlide = MakeDefinition<Slide>();
const TransitionDefinition kSplit = MakeDefinition<Split>();
const TransitionDefinition kZoom = MakeDefinition<Zoom>();
const TransitionDefinition kSwap = MakeDefinition<Swap>();

}  // namespace Transitions
