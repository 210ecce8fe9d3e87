// Pattern wipes: the order in which pixels change over comes from a pattern
// (a path through blocks, a dither matrix, a picture made from parameters,
// cells round scattered points), or the pictures are seen through one.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/PatternWipes.h"

#include <cmath>

#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kBlockPaths[] = {"Rows", "Columns", "Spiral Inward", "Spiral Outward"};
constexpr const char* kKeyPictures[] = {"Plasma", "Noise", "Ripples", "Diamonds"};

// Blocks change over one after another along a path, each wiped in the
// direction the path travels, so that the change snakes through the grid.
struct BlockPath {
  static constexpr ParamSpec kParams[] = {
      Slider("Columns", 8.0f, 2.0f, 32.0f, "Number of blocks across the picture."),
      Slider("Rows", 5.0f, 2.0f, 32.0f, "Number of blocks down the picture."),
      Popup("Path", 0, kBlockPaths, "The path from block to block: back and forth along rows or columns, or round a spiral."),
      Slider("Overlap", 3.0f, 1.0f, 16.0f, "How many blocks along the path are changing over at once."),
      Slider("Softness", 0.2f, 0.0f, 1.0f, "Width of the soft edge, as a share of a block."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Snake", {}},
      {"Spiral Inward", {{"Path", 2}}},
      {"Spiral Outward", {{"Path", 3}, {"Columns", 12.0f}, {"Rows", 7.0f}}},
      {"Columns", {{"Path", 1}, {"Overlap", 1.0f}}},
  };

  // A block's place along the path and the way the path crosses it
  // (0 right, 1 down, 2 left, 3 up).
  struct Step {
    float index;
    float way;
  };
  // The clockwise spiral from the top left corner inwards: the outer rings
  // first, each from its top left corner.
  static Step SpiralStep(Vec2 cell, Vec2 count) {
    const float ring = Min(Min(cell.x, cell.y), Min(count.x - 1.0f - cell.x, count.y - 1.0f - cell.y));
    const float before = ring * (2.0f * (count.x + count.y) - 4.0f) - 4.0f * ring * (ring - 1.0f);
    const float across = count.x - 1.0f - 2.0f * ring, down = count.y - 1.0f - 2.0f * ring;
    const float right = count.x - 1.0f - ring, bottom = count.y - 1.0f - ring;
    if (cell.y == ring) return {before + cell.x - ring, 0.0f};
    if (cell.x == right) return {before + across + cell.y - ring, 1.0f};
    if (cell.y == bottom) return {before + across + down + right - cell.x, 2.0f};
    return {before + 2.0f * across + down + bottom - cell.y, 3.0f};
  }
  static Step PathStep(float path, Vec2 cell, Vec2 count) {
    if (path < 0.5f) {
      const bool back = ModPositive(cell.y, 2.0f) > 0.5f;
      return {cell.y * count.x + (back ? count.x - 1.0f - cell.x : cell.x), back ? 2.0f : 0.0f};
    }
    if (path < 1.5f) {
      const bool back = ModPositive(cell.x, 2.0f) > 0.5f;
      return {cell.x * count.y + (back ? count.y - 1.0f - cell.y : cell.y), back ? 3.0f : 1.0f};
    }
    const Step inward = SpiralStep(cell, count);
    if (path < 2.5f) return inward;
    return {count.x * count.y - 1.0f - inward.index, ModPositive(inward.way + 2.0f, 4.0f)};
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2 px, const auto& s) {
    const Vec2 count{Max(Floor(k.prm[SlotOf(kParams, "Columns")] + 0.5f), 1.0f),
                     Max(Floor(k.prm[SlotOf(kParams, "Rows")] + 0.5f), 1.0f)};
    const Vec2 cell{CellIndex(px.x, count.x, k.size.x), CellIndex(px.y, count.y, k.size.y)};
    const Step step = PathStep(k.prm[SlotOf(kParams, "Path")], cell, count);
    const float overlap = Max(k.prm[SlotOf(kParams, "Overlap")], 1.0f);
    const float phase = Clamp((k.progress * (count.x * count.y - 1.0f + overlap) - step.index) / overlap, 0.0f, 1.0f);
    // The pixel's distance from the side of its block where the path enters.
    const Vec2 block = k.size / count;
    const Vec2 inside = px + Vec2{0.5f, 0.5f} - cell * block;
    const bool across = step.way < 0.5f || (step.way > 1.5f && step.way < 2.5f);
    const float length = across ? block.x : block.y;
    const float position = step.way < 1.5f ? (across ? inside.x : inside.y) : length - (across ? inside.x : inside.y);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * length, 1.0f);
    const float front = Mix(-0.5f * w, length + w, phase);
    return Mix(s.A(), s.B(), Edge(front - position, w));
  }
  static constexpr const char* kGlsl = R"(
vec2 spiralStep(vec2 cell, vec2 count) {
  float ring = min(min(cell.x, cell.y), min(count.x - 1.0 - cell.x, count.y - 1.0 - cell.y));
  float before = ring * (2.0 * (count.x + count.y) - 4.0) - 4.0 * ring * (ring - 1.0);
  float across = count.x - 1.0 - 2.0 * ring;
  float down = count.y - 1.0 - 2.0 * ring;
  float right = count.x - 1.0 - ring;
  float bottom = count.y - 1.0 - ring;
  if (cell.y == ring) return vec2(before + cell.x - ring, 0.0);
  if (cell.x == right) return vec2(before + across + cell.y - ring, 1.0);
  if (cell.y == bottom) return vec2(before + across + down + right - cell.x, 2.0);
  return vec2(before + 2.0 * across + down + bottom - cell.y, 3.0);
}
vec2 pathStep(float path, vec2 cell, vec2 count) {
  if (path < 0.5) {
    bool back = modPositive(cell.y, 2.0) > 0.5;
    return vec2(cell.y * count.x + (back ? count.x - 1.0 - cell.x : cell.x), back ? 2.0 : 0.0);
  }
  if (path < 1.5) {
    bool back = modPositive(cell.x, 2.0) > 0.5;
    return vec2(cell.x * count.y + (back ? count.y - 1.0 - cell.y : cell.y), back ? 3.0 : 1.0);
  }
  vec2 inward = spiralStep(cell, count);
  if (path < 2.5) return inward;
  return vec2(count.x * count.y - 1.0 - inward.x, modPositive(inward.y + 2.0, 4.0));
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 count = vec2(max(floor(COLUMNS + 0.5), 1.0), max(floor(ROWS + 0.5), 1.0));
  vec2 cell = vec2(cellIndex(px.x, count.x, size.x), cellIndex(px.y, count.y, size.y));
  vec2 place = pathStep(PATH, cell, count);
  float overlap = max(OVERLAP, 1.0);
  float phase = clamp((progress * (count.x * count.y - 1.0 + overlap) - place.x) / overlap, 0.0, 1.0);
  vec2 block = size / count;
  vec2 inside = px + vec2(0.5) - cell * block;
  bool across = place.y < 0.5 || (place.y > 1.5 && place.y < 2.5);
  float len = across ? block.x : block.y;
  float position = place.y < 1.5 ? (across ? inside.x : inside.y) : len - (across ? inside.x : inside.y);
  float w = max(SOFTNESS * len, 1.0);
  float front = mix(-0.5 * w, len + w, phase);
  return mix(curA(), curB(), edge(front - position, w));
}
)";
};

// The pixels change over in the order of an 8 x 8 ordered-dither matrix,
// everywhere at once or in a dithered band sweeping across the picture.
struct DitherDissolve {
  static constexpr ParamSpec kParams[] = {
      Slider("Dot Size", 1.0f, 1.0f, 16.0f, "Size of the dither dots, in pixels."),
      Slider("Sweep", 0.0f, 0.0f, 1.0f, "0 dissolves everywhere at once; towards 1 the dissolve sweeps across as a band."),
      Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction of the sweep: 0 moves right, 90 moves down."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Dither", {}},
      {"Coarse Pixels", {{"Dot Size", 6.0f}}},
      {"Dithered Wipe", {{"Sweep", 0.6f}, {"Dot Size", 3.0f}}},
      {"Dithered Rise", {{"Sweep", 0.6f}, {"Angle", 270.0f}, {"Dot Size", 3.0f}}},
  };

  // Rank 0..63 of a dot in the 8 x 8 ordered-dither matrix: each bit of the
  // coordinates, lowest first, picks a place in the 2 x 2 matrix (0 2 / 3 1).
  static float DitherRank(float x, float y) {
    float rank = 0.0f, weight = 16.0f;
    for (int bit = 0; bit < 3; ++bit) {
      const float bx = ModPositive(x, 2.0f), by = ModPositive(y, 2.0f);
      rank += weight * (2.0f * Abs(bx - by) + by);
      x = Floor(x * 0.5f);
      y = Floor(y * 0.5f);
      weight *= 0.25f;
    }
    return rank;
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2 px, const auto& s) {
    const float dot = Max(Floor(k.prm[SlotOf(kParams, "Dot Size")] + 0.5f), 1.0f);
    const float threshold = (DitherRank(Floor(px.x / dot), Floor(px.y / dot)) + 0.5f) / 64.0f;
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float along = (Dot((uv - Vec2{0.5f, 0.5f}) * Vec2{k.aspect, 1.0f}, direction) + reach) / (2.0f * reach);
    const float key = Mix(threshold, along, k.prm[SlotOf(kParams, "Sweep")]);
    // Each dot fades over a 64th of the transition.
    const float fade = 1.0f / 64.0f;
    const float t = Mix(-fade, 1.0f + fade, k.progress);
    return Mix(s.A(), s.B(), Clamp((t - key) / fade + 0.5f, 0.0f, 1.0f));
  }
  static constexpr const char* kGlsl = R"(
float ditherRank(float x, float y) {
  float rank = 0.0;
  float weight = 16.0;
  for (int bit = 0; bit < 3; ++bit) {
    float bx = modPositive(x, 2.0);
    float by = modPositive(y, 2.0);
    rank += weight * (2.0 * abs(bx - by) + by);
    x = floor(x * 0.5);
    y = floor(y * 0.5);
    weight *= 0.25;
  }
  return rank;
}
vec4 transition(vec2 uv, vec2 px) {
  float dotSize = max(floor(DOT_SIZE + 0.5), 1.0);
  float threshold = (ditherRank(floor(px.x / dotSize), floor(px.y / dotSize)) + 0.5) / 64.0;
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float along = (dot((uv - vec2(0.5)) * vec2(aspect, 1.0), direction) + reach) / (2.0 * reach);
  float key = mix(threshold, along, SWEEP);
  float fade = 1.0 / 64.0;
  float t = mix(-fade, 1.0 + fade, progress);
  return mix(curA(), curB(), clamp((t - key) / fade + 0.5, 0.0, 1.0));
}
)";
};


// The incoming picture appears where a picture made from the parameters
// (plasma, noise, ripples round a centre, a grid of diamonds) is darkest
// first, as a luma wipe through a matte nobody has to draw.
struct GradientWipe {
  static constexpr ParamSpec kParams[] = {
      Popup("Picture", 0, kKeyPictures, "The picture whose brightness decides where the change comes first."),
      Slider("Scale", 3.0f, 1.0f, 20.0f, "Size of the picture's pattern: repeats per picture height."),
      Point("Center", 0.5f, 0.5f, "The centre of the ripples and of the plasma's rings."),
      Slider("Seed", 0.0f, 0.0f, 100.0f, "Chooses another plasma or noise."),
      Slider("Softness", 0.15f, 0.01f, 0.5f, "Range of brightness that changes over at once."),
      Checkbox("Invert", false, "Start with the bright parts instead of the dark ones."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Plasma", {}},
      {"Clouds", {{"Picture", 1}, {"Scale", 4.0f}}},
      {"Ripples", {{"Picture", 2}, {"Scale", 6.0f}}},
      {"Diamonds", {{"Picture", 3}, {"Scale", 5.0f}, {"Softness", 0.05f}}},
      {"Hard Plasma", {{"Softness", 0.01f}, {"Seed", 7.0f}}},
  };

  // A wave of period 1 between 0 and 1 with smooth crests and troughs.
  static float Wave(float x) {
    const float t = Abs(2.0f * Fract(x) - 1.0f);
    return t * t * (3.0f - 2.0f * t);
  }
  // Smooth noise: random values at the corners of unit cells, blended.
  static float Noise(Vec2 p, float seed) {
    const Vec2 cell{Floor(p.x), Floor(p.y)};
    const Vec2 f = p - cell;
    const Vec2 t{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y)};
    const float top = Mix(Hash(cell.x, cell.y, seed), Hash(cell.x + 1.0f, cell.y, seed), t.x);
    const float bottom = Mix(Hash(cell.x, cell.y + 1.0f, seed), Hash(cell.x + 1.0f, cell.y + 1.0f, seed), t.x);
    return Mix(top, bottom, t.y);
  }
  // The brightness 0..1 of the key picture at uv.
  static float Key(const ShadeConstants& k, Vec2 uv) {
    const float picture = k.prm[SlotOf(kParams, "Picture")];
    const float scale = k.prm[SlotOf(kParams, "Scale")];
    const float seed = Floor(k.prm[SlotOf(kParams, "Seed")] + 0.5f);
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    const Vec2 p = (uv - centre) * Vec2{k.aspect, 1.0f} * scale;
    if (picture < 0.5f) {
      const float phase = Fract(seed * 0.618034f);
      return (Wave(0.8660254f * p.x + 0.5f * p.y + phase) + Wave(-0.34f * p.x + 1.2f * p.y - phase) +
              Wave(0.7f * Length(p) + 2.0f * phase)) /
             3.0f;
    }
    if (picture < 1.5f) return 0.65f * Noise(p, seed) + 0.35f * Noise(p * 2.0f + Vec2{17.0f, 5.0f}, seed);
    if (picture < 2.5f) {
      const float r = Length(p) / (scale * FarthestCorner(centre, k.aspect));
      return Min(0.75f * r + 0.25f * Wave(Length(p)), 1.0f);
    }
    return 0.5f * (Wave(p.x) + Wave(p.y));
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    float key = Clamp(Key(k, uv), 0.0f, 1.0f);
    if (k.prm[SlotOf(kParams, "Invert")] > 0.5f) key = 1.0f - key;
    const float soft = k.prm[SlotOf(kParams, "Softness")];
    const float threshold = k.progress * (1.0f + 2.0f * soft) - soft;
    return Mix(s.A(), s.B(), 1.0f - Ramp(threshold - soft, threshold + soft, key));
  }
  static constexpr const char* kGlsl = R"(
float wave(float x) {
  float t = abs(2.0 * fract(x) - 1.0);
  return t * t * (3.0 - 2.0 * t);
}
float valueNoise(vec2 p, float seed) {
  vec2 cell = floor(p);
  vec2 f = p - cell;
  vec2 t = f * f * (3.0 - 2.0 * f);
  float top = mix(hash3(cell.x, cell.y, seed), hash3(cell.x + 1.0, cell.y, seed), t.x);
  float bottom = mix(hash3(cell.x, cell.y + 1.0, seed), hash3(cell.x + 1.0, cell.y + 1.0, seed), t.x);
  return mix(top, bottom, t.y);
}
float keyPicture(vec2 uv) {
  float picture = PICTURE;
  float scale = SCALE;
  float seed = floor(SEED + 0.5);
  vec2 centre = CENTER;
  vec2 p = (uv - centre) * vec2(aspect, 1.0) * scale;
  if (picture < 0.5) {
    float phase = fract(seed * 0.618034);
    return (wave(0.8660254 * p.x + 0.5 * p.y + phase) + wave(-0.34 * p.x + 1.2 * p.y - phase) +
            wave(0.7 * length(p) + 2.0 * phase)) / 3.0;
  }
  if (picture < 1.5) return 0.65 * valueNoise(p, seed) + 0.35 * valueNoise(p * 2.0 + vec2(17.0, 5.0), seed);
  if (picture < 2.5) {
    float r = length(p) / (scale * farthestCorner(centre));
    return min(0.75 * r + 0.25 * wave(length(p)), 1.0);
  }
  return 0.5 * (wave(p.x) + wave(p.y));
}
vec4 transition(vec2 uv, vec2 px) {
  float key = clamp(keyPicture(uv), 0.0, 1.0);
  if (INVERT > 0.5) key = 1.0 - key;
  float soft = SOFTNESS;
  float threshold = progress * (1.0 + 2.0 * soft) - soft;
  return mix(curA(), curB(), 1.0 - ramp(threshold - soft, threshold + soft, key));
}
)";
};

// The pictures are seen through a kaleidoscope whose mirrors turn: the
// mirrored wedges take over towards the middle, where the pictures change
// over, and give way again by the end.
struct Kaleidoscope {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Segments", 6.0f, 2.0f, 16.0f, "Number of mirrored wedge pairs round the centre."),
      Angle("Spin", 90.0f, -360.0f, 360.0f, "How far the mirrors turn during the transition; negative turns the other way."),
      Slider("Strength", 1.0f, 0.1f, 1.0f, "How fully the mirrored pattern takes over the picture mid-way."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Kaleidoscope", {}},
      {"Few Mirrors", {{"Segments", 3.0f}}},
      {"Spinning", {{"Segments", 8.0f}, {"Spin", 360.0f}}},
      {"Gentle", {{"Strength", 0.5f}, {"Spin", 0.0f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float p = k.progress;
    const float weight = Ramp(0.35f, 0.65f, p);
    const float amount = k.prm[SlotOf(kParams, "Strength")] * Bump(p);
    if (amount <= 0.0f) return Mix(s.A(), s.B(), weight);
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    const Vec2 stretch{k.aspect, 1.0f};
    const Vec2 v = (uv - centre) * stretch;
    // Fold the angle into one half wedge: every wedge mirrors its neighbours.
    const float wedge = 2.0f * kPi / Max(Floor(k.prm[SlotOf(kParams, "Segments")] + 0.5f), 1.0f);
    const float folded = Abs(ModPositive(ClockAngle(v) + k.prm[SlotOf(kParams, "Spin")] * p, wedge) - 0.5f * wedge);
    const float r = Length(v);
    const Vec2 mirrored = centre + Vec2{r * std::sin(folded), -r * std::cos(folded)} / stretch;
    const Vec2 q = Mix(uv, mirrored, amount);
    return Mix(s.A(q), s.B(q), weight);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float p = progress;
  float weight = ramp(0.35, 0.65, p);
  float amount = STRENGTH * bump(p);
  if (amount <= 0.0) return mix(curA(), curB(), weight);
  vec2 centre = CENTER;
  vec2 stretch = vec2(aspect, 1.0);
  vec2 v = (uv - centre) * stretch;
  float wedge = 2.0 * PI / max(floor(SEGMENTS + 0.5), 1.0);
  float folded = abs(modPositive(clockAngle(v) + SPIN * p, wedge) - 0.5 * wedge);
  float r = length(v);
  vec2 mirrored = centre + vec2(r * sin(folded), -r * cos(folded)) / stretch;
  vec2 q = mix(uv, mirrored, amount);
  return mix(sampleA(q), sampleB(q), weight);
}
)";
};

}  // namespace

const TransitionDefinition kBlockPath = MakeDefinition<BlockPath>();
const TransitionDefinition kDitherDissolve = MakeDefinition<DitherDissolve>();
const TransitionDefinition kGradientWipe = MakeDefinition<GradientWipe>();
const TransitionDefinition kKaleidoscope = MakeDefinition<Kaleidoscope>();

}  // namespace Transitions
