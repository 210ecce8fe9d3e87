// Light and blur: the change-over hides behind a blur or a burst of light.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Lights.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Common/ParallelRows.h"
#include "Effects/Transitions/DiscBlur.h"

namespace Transitions {
namespace {

constexpr const char* kBlurTargets[] = {"Both", "Outgoing", "Incoming"};

// Dissolve through a blur of both pictures, or of one of them.
struct BlurDissolve {
  static constexpr ParamSpec kParams[] = {
      Slider("Amount", 0.03f, 0.0f, 0.1f, "Largest blur radius, as a share of the picture height."),
      Popup("Blur", 0, kBlurTargets, "Which pictures are blurred."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Soft Blur", {}},
      {"Heavy Blur", {{"Amount", 0.08f}}},
      {"Blur Out", {{"Blur", 1}}},
      {"Blur In", {{"Blur", 2}}},
  };

  static BlurRadii Blur(const ShadeConstants& k) {
    const float most = k.prm[SlotOf(kParams, "Amount")] * k.size.y;
    const float p = k.progress;
    const float which = k.prm[SlotOf(kParams, "Blur")];
    return {which < 0.5f ? most * Bump(p) : (which < 1.5f ? most * p : 0.0f),
            which < 0.5f ? most * Bump(p) : (which < 1.5f ? 0.0f : most * (1.0f - p))};
  }
  // A() and B() are the blurred pictures (see Blur).
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    return Mix(s.A(), s.B(), Ease(k.progress, 4.0f));
  }
  // Both pictures of the output's size, blurred alike: each is blurred once
  // over cells (SoftFrame), and as reading back between cells is linear, the
  // cells of a row are mixed first and each pixel is read once, from the mix.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const BlurRadii radii = Blur(job.k);
    const auto fits = [&job](const FrameView& f) { return f.width == job.out.width && f.height == job.out.height; };
    if (!(radii.a >= 0.5f) || radii.a != radii.b || job.b.Empty() || !fits(job.a) || !fits(job.b)) return false;
    const auto softA = SoftFrame::Make<Format>(job.a, radii.a), softB = SoftFrame::Make<Format>(job.b, radii.b);
    if (!softA->SameCells(*softB)) return false;
    const int width = job.out.width, cells = softA->CellsAcross();
    std::vector<int> first(static_cast<std::size_t>(width)), second(first.size());
    std::vector<float> share(first.size());
    for (int x = 0; x < width; ++x) softA->CellsOf(x, &first[x], &second[x], &share[x]);
    const float t = Ease(job.k.progress, 4.0f);
    Common::ParallelRows(job.out.height, static_cast<std::size_t>(width) * Format::kDepth * 2, [&](int begin, int end) {
      std::vector<float> a(4 * static_cast<std::size_t>(cells)), b(a.size()), row(4 * first.size());
      // Held in locals, so that the loops know that their stores leave them be.
      const int* const from = first.data();
      const int* const to = second.data();
      const float* const along = share.data();
      float* const mixed = a.data();
      float* const out = row.data();
      const int values = 4 * cells, pixels = width;
      for (int r = begin; r < end; ++r) {
        const int y = job.out.flipped ? job.out.height - 1 - r : r;
        softA->RowOfCells(y, mixed);
        softB->RowOfCells(y, b.data());
        for (int i = 0; i < values; ++i) mixed[i] = Mix(mixed[i], b[i], t);
        for (int x = 0; x < pixels; ++x) {
          const Pixel::Float4 v = Cell(mixed, from[x]) * (1.0f - along[x]) + Cell(mixed, to[x]) * along[x];
          std::memcpy(out + 4 * x, &v, sizeof v);
        }
        Format::StoreRow(out, pixels, job.out.base + r * job.out.span);
      }
    });
    return true;
  }
  static Pixel::Float4 Cell(const float* cells, int i) {
    Pixel::Float4 v;
    std::memcpy(&v, cells + 4 * i, sizeof v);
    return v;
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float most = AMOUNT * size.y;
  float p = progress;
  float which = BLUR;
  float radiusA = which < 0.5 ? most * bump(p) : (which < 1.5 ? most * p : 0.0);
  float radiusB = which < 0.5 ? most * bump(p) : (which < 1.5 ? 0.0 : most * (1.0 - p));
  return mix(discBlurA(uv, radiusA), discBlurB(uv, radiusB), ease(p, 4.0));
}
)";
};

// A burst of coloured light covers the change-over.
struct Flash {
  static constexpr ParamSpec kParams[] = {
      Color("Color", 1.0f, 1.0f, 1.0f, "Color of the light."),
      Slider("Intensity", 1.0f, 0.0f, 3.0f, "Brightness the light adds at its peak."),
      Slider("Length", 0.5f, 0.1f, 1.0f, "Share of the transition the light lasts."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"White Flash", {}},
      {"Warm Flash", {{"Color", 1.0f, 0.8f, 0.5f}}},
      {"Quick Flash", {{"Length", 0.2f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    float t;     // share of the incoming picture
    Vec4 light;  // added to the colour
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float length = k.prm[SlotOf(kParams, "Length")];
    const float p = k.progress;
    const float light = k.prm[SlotOf(kParams, "Intensity")] * (1.0f - Ramp(0.0f, 0.5f * length, Abs(p - 0.5f)));
    const Vec4 colour = k.OpaqueColor(SlotOf(kParams, "Color"));
    return {Ramp(0.5f - 0.125f * length, 0.5f + 0.125f * length, p),
            Vec4{colour.r * light, colour.g * light, colour.b * light, 0.0f}};
  }
  static Vec4 Shade(const Setup& f, Vec2, Vec2, const auto& s) { return Mix(s.A(), s.B(), f.t) + f.light; }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float len = LENGTH;
  float p = progress;
  float light = INTENSITY * (1.0 - ramp(0.0, 0.5 * len, abs(p - 0.5)));
  vec4 base = mix(curA(), curB(), ramp(0.5 - 0.125 * len, 0.5 + 0.125 * len, p));
  return vec4(base.rgb + COLOR * light, base.a);
}
)";
};

}  // namespace

const TransitionDefinition kBlurDissolve = MakeDefinition<BlurDissolve>();
const TransitionDefinition kFlash = MakeDefinition<Flash>();

}  // namespace Transitions
