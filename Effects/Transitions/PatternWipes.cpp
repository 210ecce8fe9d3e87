// Pattern wipes: the order in which pixels change over comes from a pattern
// (a path through blocks, a dither matrix, a picture made from parameters,
// cells round scattered points), or the pictures are seen through one.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/PatternWipes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Effects/Transitions/CoverRows.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kBlockPaths[] = {"Rows", "Columns", "Spiral Inward", "Spiral Outward"};
constexpr const char* kKeyPictures[] = {"Plasma", "Ripples", "Rays", "Diamonds"};
constexpr const char* kDripWays[] = {"Down", "Up"};

// Blocks change over one after another along a path, each wiped in the
// direction the path travels, so that the change snakes through the grid.
struct BlockPath : MixesRowsInPlace<BlockPath> {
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
  // Whether a whole number is odd.
  static bool Odd(float n) { return n - 2.0f * FloorOf(0.5f * n) > 0.5f; }
  // The clockwise spiral from the top left corner inwards: the outer rings
  // first, each from its top left corner. Every side of the ring is worked
  // out and the pixel's chosen, so that the loop over pixels has no branches.
  [[gnu::always_inline]] static Step SpiralStep(Vec2 cell, Vec2 count) {
    const float ring = Min(Min(cell.x, cell.y), Min(count.x - 1.0f - cell.x, count.y - 1.0f - cell.y));
    const float before = ring * (2.0f * (count.x + count.y) - 4.0f) - 4.0f * ring * (ring - 1.0f);
    const float across = count.x - 1.0f - 2.0f * ring, down = count.y - 1.0f - 2.0f * ring;
    const float right = count.x - 1.0f - ring, bottom = count.y - 1.0f - ring;
    const float onTop = before + cell.x - ring, onRight = before + across + cell.y - ring;
    const float onBottom = before + across + down + right - cell.x, onLeft = before + 2.0f * across + down + bottom - cell.y;
    const bool top = cell.y == ring, side = cell.x == right, base = cell.y == bottom;
    return {top ? onTop : side ? onRight : base ? onBottom : onLeft, top ? 0.0f : side ? 1.0f : base ? 2.0f : 3.0f};
  }
  struct Plan {
    Vec2 count, perSize, block;      // block: a block's size in pixels
    float rows, columns, inward, outward;  // 1 for the path chosen, 0 for the others
    float reached, perOverlap;       // how far along the path the change has got, in blocks
    float softness;
    float width;                 // the picture's width in pixels
    std::vector<uint8_t> cells;  // the block column of each column of pixels, padded to whole chunks
  };
  static Plan Prepare(const ShadeConstants& k) {
    Plan plan;
    plan.count = {Max(FloorOf(k.prm[SlotOf(kParams, "Columns")] + 0.5f), 1.0f),
                  Max(FloorOf(k.prm[SlotOf(kParams, "Rows")] + 0.5f), 1.0f)};
    plan.perSize = Vec2{1.0f, 1.0f} / k.size;
    plan.block = k.size / plan.count;
    const float path = k.prm[SlotOf(kParams, "Path")];
    plan.rows = path < 0.5f ? 1.0f : 0.0f;
    plan.columns = path > 0.5f && path < 1.5f ? 1.0f : 0.0f;
    plan.inward = path > 1.5f && path < 2.5f ? 1.0f : 0.0f;
    plan.outward = path > 2.5f ? 1.0f : 0.0f;
    const float overlap = Max(k.prm[SlotOf(kParams, "Overlap")], 1.0f);
    plan.reached = k.progress * (plan.count.x * plan.count.y - 1.0f + overlap);
    plan.perOverlap = 1.0f / overlap;
    plan.softness = k.prm[SlotOf(kParams, "Softness")];
    plan.width = k.size.x;
    plan.cells = CoverRows::ColumnCells(plan.count.x, plan.perSize.x, k.size.x);
    return plan;
  }
  // Every path is worked out and the chosen one kept by its weight of 1.
  [[gnu::always_inline]] static Step PathStep(const Plan& f, Vec2 cell) {
    const Vec2 count = f.count;
    const bool backRow = Odd(cell.y), backColumn = Odd(cell.x);
    const Step rows{cell.y * count.x + (backRow ? count.x - 1.0f - cell.x : cell.x), backRow ? 2.0f : 0.0f};
    const Step columns{cell.x * count.y + (backColumn ? count.y - 1.0f - cell.y : cell.y), backColumn ? 3.0f : 1.0f};
    const Step inward = SpiralStep(cell, count);
    const Step outward{count.x * count.y - 1.0f - inward.index, inward.way < 1.5f ? inward.way + 2.0f : inward.way - 2.0f};
    return {f.rows * rows.index + f.columns * columns.index + f.inward * inward.index + f.outward * outward.index,
            f.rows * rows.way + f.columns * columns.way + f.inward * inward.way + f.outward * outward.way};
  }
  // How the change crosses one block on one row: its front and edge width,
  // and the place of a pixel along the way the path crosses, offset + slope
  // x (the pixel's distance from the block's left side); in pixels.
  struct Front {
    float front, w, offset, slope;
  };
  static Front FrontOf(const Plan& f, Vec2 cell, float insideY) {
    const Step step = PathStep(f, cell);
    const float phase = Saturate((f.reached - step.index) * f.perOverlap);
    // The pixel's distance from the side of its block where the path enters.
    const bool across = step.way < 0.5f || (step.way > 1.5f && step.way < 2.5f), forth = step.way < 1.5f;
    const float length = across ? f.block.x : f.block.y;
    const float w = Max(f.softness * length, 1.0f);
    const float offset = across ? (forth ? 0.0f : length) : (forth ? insideY : length - insideY);
    const float slope = across ? (forth ? 1.0f : -1.0f) : 0.0f;
    return {Mix(-0.5f * w, length + w, phase), w, offset, slope};
  }
  [[gnu::always_inline]] static float CoverOf(Front front, float insideX) {
    return Soft((front.front - (front.offset + front.slope * insideX)) / front.w);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2, Vec2 px) {
    const Vec2 cell{CellOf(px.x, f.count.x, f.perSize.x), CellOf(px.y, f.count.y, f.perSize.y)};
    const Vec2 inside = px + Vec2{0.5f, 0.5f} - cell * f.block;
    return Plain(CoverOf(FrontOf(f, cell, inside.y), inside.x));
  }
  // A row has the fronts of its blocks worked out once.
  struct RowPlan {
    const uint8_t* cells;
    float blockX;
    float fronts[CoverRows::kMaxRowCells], ws[CoverRows::kMaxRowCells], offsets[CoverRows::kMaxRowCells],
        slopes[CoverRows::kMaxRowCells], lefts[CoverRows::kMaxRowCells];
  };
  static RowPlan ForRow(const Plan& f, float, float py) {
    RowPlan row;
    row.cells = f.cells.data();
    row.blockX = f.block.x;
    const float cellY = CellOf(py, f.count.y, f.perSize.y);
    const float insideY = py + 0.5f - cellY * f.block.y;
    for (int column = 0; column < std::min(static_cast<int>(f.count.x), CoverRows::kMaxRowCells); ++column) {
      const Front front = FrontOf(f, Vec2{static_cast<float>(column), cellY}, insideY);
      row.fronts[column] = front.front;
      row.ws[column] = front.w;
      row.offsets[column] = front.offset;
      row.slopes[column] = front.slope;
      row.lefts[column] = static_cast<float>(column) * f.block.x;
    }
    return row;
  }
  static void CoverChunk(const RowPlan& row, int first, float* incoming, float* band) {
    float fronts[kChunk], ws[kChunk], offsets[kChunk], slopes[kChunk], lefts[kChunk];
    CoverRows::GatherCells(row.fronts, row.cells, first, fronts);
    CoverRows::GatherCells(row.ws, row.cells, first, ws);
    CoverRows::GatherCells(row.offsets, row.cells, first, offsets);
    CoverRows::GatherCells(row.slopes, row.cells, first, slopes);
    CoverRows::GatherCells(row.lefts, row.cells, first, lefts);
    CoverRows::PlainChunk(first, incoming, band, [&](int x) {
      const int i = x - first;
      return CoverOf({fronts[i], ws[i], offsets[i], slopes[i]}, static_cast<float>(x) + 0.5f - lefts[i]);
    });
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
  return mix(curA(), curB(), soft((front - position) / w));
}
)";
};

// The pixels change over in the order of an 8 x 8 ordered-dither matrix,
// everywhere at once or in a dithered band sweeping across the picture.
struct DitherDissolve : MixesRowsInPlace<DitherDissolve> {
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
      const float bx = x - 2.0f * FloorOf(0.5f * x), by = y - 2.0f * FloorOf(0.5f * y);
      rank += weight * (2.0f * Abs(bx - by) + by);
      x = FloorOf(x * 0.5f);
      y = FloorOf(y * 0.5f);
      weight *= 0.25f;
    }
    return rank;
  }
  // What the key of a pixel takes beside its threshold.
  struct Keying {
    Vec2 direction, stretch;
    float reach, perSpan, sweep, reached;  // perSpan: 1 / (2 reach)
  };
  struct Plan {
    Keying keying;
    float perDot;
    float width;  // the picture's width in pixels
    // For each column of pixels, padded to whole chunks, its dot's place
    // 0..7 across the matrix.
    std::vector<uint8_t> places;
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float dot = Max(FloorOf(k.prm[SlotOf(kParams, "Dot Size")] + 0.5f), 1.0f);
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    // Each dot fades over a 64th of the transition.
    const float fade = 1.0f / 64.0f;
    const Keying keying{direction, {k.aspect, 1.0f}, reach, 0.5f / reach, k.prm[SlotOf(kParams, "Sweep")],
                        Mix(-fade, 1.0f + fade, k.progress)};
    Plan plan{keying, 1.0f / dot, k.size.x, {}};
    plan.places.resize(static_cast<std::size_t>(CoverRows::PaddedColumns(k.size.x)));
    for (std::size_t x = 0; x < plan.places.size(); ++x) {
      plan.places[x] = static_cast<uint8_t>(static_cast<int>(DotOf(plan, static_cast<float>(x))) & 7);
    }
    return plan;
  }
  // The index of the dot that holds pixel index px, along either axis.
  static float DotOf(const Plan& f, float px) { return FloorOf((px + 0.5f) * f.perDot); }
  // A dot's threshold from its rank; the rank depends only on the dot's
  // place in the matrix, the lowest three bits of its indices.
  static float Threshold(float dotX, float dotY) { return (DitherRank(dotX, dotY) + 0.5f) / 64.0f; }
  [[gnu::always_inline]] static float CoverOf(const Keying& f, float threshold, Vec2 uv) {
    const float along = (Dot((uv - Vec2{0.5f, 0.5f}) * f.stretch, f.direction) + f.reach) * f.perSpan;
    const float key = Mix(threshold, along, f.sweep);
    return Saturate((f.reached - key) * 64.0f + 0.5f);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2 px) {
    return Plain(CoverOf(f.keying, Threshold(DotOf(f, px.x), DotOf(f, px.y)), uv));
  }
  // A row has the thresholds of its eight places across worked out once.
  struct RowPlan {
    const Plan* plan;
    float v;
    float thresholds[8];
  };
  static RowPlan ForRow(const Plan& f, float v, float py) {
    RowPlan row{&f, v, {}};
    const float dotY = DotOf(f, py);
    for (int place = 0; place < 8; ++place) row.thresholds[place] = Threshold(static_cast<float>(place), dotY);
    return row;
  }
  static void CoverChunk(const RowPlan& row, int first, float* incoming, float* band) {
    const Keying keying = row.plan->keying;
    const float v = row.v, width = row.plan->width;
    float thresholds[kChunk];
    CoverRows::GatherCells(row.thresholds, row.plan->places.data(), first, thresholds);
    CoverRows::PlainChunk(first, incoming, band, [&](int x) {
      return CoverOf(keying, thresholds[x - first], Vec2{(static_cast<float>(x) + 0.5f) / width, v});
    });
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
  float threshold = (ditherRank(floor((px.x + 0.5) / dotSize), floor((px.y + 0.5) / dotSize)) + 0.5) / 64.0;
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float along = (dot((uv - vec2(0.5)) * vec2(aspect, 1.0), direction) + reach) / (2.0 * reach);
  float key = mix(threshold, along, SWEEP);
  float fade = 1.0 / 64.0;
  float t = mix(-fade, 1.0 + fade, progress);
  return mix(curA(), curB(), clamp((t - key) * 64.0 + 0.5, 0.0, 1.0));
}
)";
};


// The incoming picture appears where a picture made from the parameters
// (plasma, ripples or rays round a centre, a grid of diamonds) is darkest
// first, as a luma wipe through a matte nobody has to draw.
struct GradientWipe : MixesRowsInPlace<GradientWipe> {
  static constexpr ParamSpec kParams[] = {
      Popup("Picture", 0, kKeyPictures, "The picture whose brightness decides where the change comes first."),
      Slider("Scale", 3.0f, 1.0f, 20.0f, "Size of the picture's pattern: repeats per picture height, or rays."),
      Point("Center", 0.5f, 0.5f, "The centre of the ripples, the rays and the plasma's rings."),
      Slider("Seed", 0.0f, 0.0f, 100.0f, "Chooses another plasma."),
      Slider("Softness", 0.15f, 0.01f, 0.5f, "Range of brightness that changes over at once."),
      Checkbox("Invert", false, "Start with the bright parts instead of the dark ones."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Plasma", {}},
      {"Ripples", {{"Picture", 1}, {"Scale", 6.0f}}},
      {"Sunburst", {{"Picture", 2}, {"Scale", 8.0f}}},
      {"Diamonds", {{"Picture", 3}, {"Scale", 5.0f}, {"Softness", 0.05f}}},
      {"Hard Plasma", {{"Softness", 0.01f}, {"Seed", 7.0f}}},
  };

  // A wave of period 1 between 0 and 1 with smooth crests and troughs.
  static float Wave(float x) {
    const float t = Abs(2.0f * FractOf(x) - 1.0f);
    return t * t * (3.0f - 2.0f * t);
  }
  // Every picture is a radial trend plus up to three waves, each along a mix
  // of x, y, the radius and the turn round the centre (all scaled); the plan
  // holds the chosen picture's weights, and the others are 0.
  struct WaveTerm {
    float weight = 0.0f, x = 0.0f, y = 0.0f, radius = 0.0f, turn = 0.0f, offset = 0.0f;
  };
  struct Plan {
    Vec2 centre, stretch;
    float scale, trend, perReach;  // perReach: 1 / (scale x the distance to the farthest corner)
    WaveTerm waves[3];
    float invert, threshold, perBand;  // perBand: 1 / (2 softness)
    int picture;                       // which of kKeyPictures
    float width;                       // the picture's width in pixels
  };
  static Plan Prepare(const ShadeConstants& k) {
    Plan plan{};
    plan.centre = k.Point(SlotOf(kParams, "Center"));
    plan.stretch = {k.aspect, 1.0f};
    plan.scale = k.prm[SlotOf(kParams, "Scale")];
    plan.perReach = 1.0f / (plan.scale * FarthestCorner(plan.centre, k.aspect));
    const float picture = k.prm[SlotOf(kParams, "Picture")];
    plan.picture = picture < 0.5f ? 0 : picture < 1.5f ? 1 : picture < 2.5f ? 2 : 3;
    plan.width = k.size.x;
    const float phase = FractOf(FloorOf(k.prm[SlotOf(kParams, "Seed")] + 0.5f) * 0.618034f);
    if (picture < 0.5f) {
      plan.waves[0] = {1.0f / 3.0f, 0.8660254f, 0.5f, 0.0f, 0.0f, phase};
      plan.waves[1] = {1.0f / 3.0f, -0.34f, 1.2f, 0.0f, 0.0f, -phase};
      plan.waves[2] = {1.0f / 3.0f, 0.0f, 0.0f, 0.7f, 0.0f, 2.0f * phase};
    } else if (picture < 2.5f) {
      plan.trend = 0.7f;
      const float rays = Max(FloorOf(plan.scale + 0.5f), 1.0f);
      plan.waves[0] = picture < 1.5f ? WaveTerm{0.3f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f} : WaveTerm{0.3f, 0.0f, 0.0f, 0.0f, rays, 0.0f};
    } else {
      plan.waves[0] = {0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
      plan.waves[1] = {0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    }
    plan.invert = k.prm[SlotOf(kParams, "Invert")] > 0.5f ? 1.0f : 0.0f;
    // Key values within `soft` of a threshold running from -soft to 1 + soft change over.
    const float soft = k.prm[SlotOf(kParams, "Softness")];
    plan.threshold = k.progress * (1.0f + 2.0f * soft) - soft;
    plan.perBand = 0.5f / soft;
    return plan;
  }
  // The brightness 0..1 of the key picture at uv.
  [[gnu::always_inline]] static float Key(const Plan& f, Vec2 uv) {
    return KeyWith<3, true, true>(f, (uv - f.centre) * f.stretch);
  }
  // The brightness at v, the place in picture heights from the centre,
  // from the first `Waves` waves and with the radius or the turn left out
  // where the picture does not use them: the terms left out weigh 0, so the
  // brightness is the same.
  template <int Waves, bool Radius, bool Turn>
  [[gnu::always_inline]] static float KeyWith(const Plan& f, Vec2 v) {
    const Vec2 p = v * f.scale;
    const float r = Radius ? Length(p) : 0.0f, turn = Turn ? TurnOf(v) : 0.0f;
    const auto wave = [&](const WaveTerm& w) {
      return w.weight * Wave(w.x * p.x + w.y * p.y + w.radius * r + w.turn * turn + w.offset);
    };
    // Written out, not looped, so that the loops over pixels run on vectors.
    float key = f.trend * r * f.perReach + wave(f.waves[0]);
    if constexpr (Waves > 1) key += wave(f.waves[1]);
    if constexpr (Waves > 2) key += wave(f.waves[2]);
    return key;
  }
  [[gnu::always_inline]] static float CoverOfKey(const Plan& f, float key) {
    const float k = Saturate(key);
    return 1.0f - Soft((Mix(k, 1.0f - k, f.invert) - f.threshold) * f.perBand);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) { return Plain(CoverOfKey(f, Key(f, uv))); }
  // A row works out only the terms its picture uses.
  struct RowPlan {
    const Plan* plan;
    float v, width;
  };
  static RowPlan ForRow(const Plan& f, float v, float) { return {&f, v, f.width}; }
  template <int Waves, bool Radius, bool Turn>
  static void CoverChunkWith(const RowPlan& row, int first, float* incoming, float* band) {
    const Plan f = *row.plan;
    const float v = row.v, width = row.width;
    CoverRows::PlainChunk(first, incoming, band, [&](int x) {
      const float u = (static_cast<float>(x) + 0.5f) / width;
      return CoverOfKey(f, KeyWith<Waves, Radius, Turn>(f, (Vec2{u, v} - f.centre) * f.stretch));
    });
  }
  static void CoverChunk(const RowPlan& row, int first, float* incoming, float* band) {
    switch (row.plan->picture) {
      case 0:
        return CoverChunkWith<3, true, false>(row, first, incoming, band);
      case 1:
        return CoverChunkWith<1, true, false>(row, first, incoming, band);
      case 2:
        return CoverChunkWith<1, true, true>(row, first, incoming, band);
      default:
        return CoverChunkWith<2, false, false>(row, first, incoming, band);
    }
  }
  static constexpr const char* kGlsl = R"(
float wave(float x) {
  float t = abs(2.0 * fract(x) - 1.0);
  return t * t * (3.0 - 2.0 * t);
}
float keyPicture(vec2 uv) {
  float picture = PICTURE;
  float scale = SCALE;
  vec2 centre = CENTER;
  vec2 v = (uv - centre) * vec2(aspect, 1.0);
  vec2 p = v * scale;
  if (picture < 0.5) {
    float phase = fract(floor(SEED + 0.5) * 0.618034);
    return (wave(0.8660254 * p.x + 0.5 * p.y + phase) + wave(-0.34 * p.x + 1.2 * p.y - phase) +
            wave(0.7 * length(p) + 2.0 * phase)) / 3.0;
  }
  if (picture < 2.5) {
    float reach = length(v) / farthestCorner(centre);
    float pattern = picture < 1.5 ? wave(length(p)) : wave(turnOf(v) * max(floor(scale + 0.5), 1.0));
    return min(0.7 * reach + 0.3 * pattern, 1.0);
  }
  return 0.5 * (wave(p.x) + wave(p.y));
}
vec4 transition(vec2 uv, vec2 px) {
  float key = clamp(keyPicture(uv), 0.0, 1.0);
  if (INVERT > 0.5) key = 1.0 - key;
  float softness = SOFTNESS;
  float threshold = progress * (1.0 + 2.0 * softness) - softness;
  return mix(curA(), curB(), 1.0 - soft((key - threshold) / (2.0 * softness)));
}
)";
};

// Drips of the incoming picture run down the frame like paint, each with a
// rounded end, some ahead of the others.
struct PaintDrip : MixesRowsInPlace<PaintDrip> {
  static constexpr ParamSpec kParams[] = {
      Slider("Drips", 32.0f, 4.0f, 120.0f, "Number of drips across the picture."),
      Slider("Spread", 0.6f, 0.0f, 0.9f, "How much later the slowest drip starts than the fastest; 0 runs them together."),
      Slider("Seed", 0.0f, 0.0f, 100.0f, "Chooses another order of the drips."),
      Popup("Direction", 0, kDripWays, "The way the drips run."),
      Slider("Softness", 0.0f, 0.0f, 1.0f, "Width of the soft edge, as a share of a drip's width."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Paint Drip", {}},
      {"Thick Paint", {{"Drips", 12.0f}, {"Spread", 0.4f}}},
      {"Rising", {{"Direction", 1}}},
      {"Fine Streaks", {{"Drips", 100.0f}, {"Spread", 0.8f}, {"Seed", 3.0f}}},
  };

  struct Plan {
    float drips, perWidth, width, seed;  // perWidth: 1 / the picture's width in pixels
    Stagger stagger;
    float progress, radius, perEdge, lowest, highest;  // lowest, highest: the ends' reach at the start and the end
    float up, height;                                   // up: 1 when the drips run up
    // For each column of pixels, padded to whole chunks: its distance across
    // from its drip's middle, and where the drip's end begins (Cover's terms).
    std::vector<float> across, endStarts;
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float drips = Max(FloorOf(k.prm[SlotOf(kParams, "Drips")] + 0.5f), 1.0f);
    const float width = k.size.x / drips;
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * width, 1.0f);
    // The end is a half disc reaching an edge width past the drip's sides,
    // beyond the half pixel by which a drip's pixels may stray past them, so
    // that neighbouring drips meet without a seam.
    const float radius = 0.5f * width + w;
    Plan plan{drips,
              1.0f / k.size.x,
              width,
              131.0f * FloorOf(k.prm[SlotOf(kParams, "Seed")] + 0.5f),
              Stagger(k.prm[SlotOf(kParams, "Spread")]),
              k.progress,
              radius,
              1.0f / w,
              -w,
              k.size.y + radius + w,
              k.prm[SlotOf(kParams, "Direction")] < 0.5f ? 0.0f : 1.0f,
              k.size.y,
              {},
              {}};
    const int columns = (static_cast<int>(k.size.x) + kChunk - 1) / kChunk * kChunk;
    plan.across.resize(static_cast<std::size_t>(columns));
    plan.endStarts.resize(static_cast<std::size_t>(columns));
    for (int x = 0; x < columns; ++x) {
      const Column column = ColumnAt(plan, static_cast<float>(x));
      plan.across[static_cast<std::size_t>(x)] = column.across;
      plan.endStarts[static_cast<std::size_t>(x)] = column.endStart;
    }
    return plan;
  }
  // What a column of pixels shares: its distance across from its drip's
  // middle and where the drip's end begins, along the way the drips run.
  struct Column {
    float across, endStart;
  };
  [[gnu::always_inline]] static Column ColumnAt(const Plan& f, float px) {
    const float column = CellOf(px, f.drips, f.perWidth);
    const float reach = Mix(f.lowest, f.highest, f.stagger.Phase(f.progress, Scatter(column + f.seed)));
    return {px + 0.5f - (column + 0.5f) * f.width, reach - f.radius};
  }
  [[gnu::always_inline]] static float CoverAt(float radius, float perEdge, Column column, float y) {
    const Vec2 fromEnd{column.across, Max(y - column.endStart, 0.0f)};
    return Soft((radius - Length(fromEnd)) * perEdge);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2, Vec2 px) {
    return Plain(CoverAt(f.radius, f.perEdge, ColumnAt(f, px.x), Mix(px.y + 0.5f, f.height - px.y - 0.5f, f.up)));
  }
  // A row takes the columns' terms from the plan's tables.
  struct RowPlan {
    const float* across;
    const float* endStarts;
    float y;  // the row's place along the way the drips run
    float radius, perEdge;
  };
  static RowPlan ForRow(const Plan& f, float, float py) {
    return {f.across.data(), f.endStarts.data(), Mix(py + 0.5f, f.height - py - 0.5f, f.up), f.radius, f.perEdge};
  }
  static void CoverChunk(const RowPlan& row, int first, float* incoming, float* band) {
    const RowPlan r = row;
    CoverRows::PlainChunk(first, incoming, band,
                          [&r](int x) { return CoverAt(r.radius, r.perEdge, {r.across[x], r.endStarts[x]}, r.y); });
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float drips = max(floor(DRIPS + 0.5), 1.0);
  float column = cellIndex(px.x, drips, size.x);
  float width = size.x / drips;
  float w = max(SOFTNESS * width, 1.0);
  float radius = 0.5 * width + w;
  float delay = scatter(column + 131.0 * floor(SEED + 0.5));
  float phase = staggered(progress, delay, SPREAD);
  float reach = mix(-w, size.y + radius + w, phase);
  float y = DIRECTION < 0.5 ? px.y + 0.5 : size.y - px.y - 0.5;
  vec2 fromEnd = vec2(px.x + 0.5 - (column + 0.5) * width, max(y - (reach - radius), 0.0));
  return mix(curA(), curB(), soft((radius - length(fromEnd)) / w));
}
)";
};

}  // namespace

const TransitionDefinition kBlockPath = MakeDefinition<BlockPath>();
const TransitionDefinition kDitherDissolve = MakeDefinition<DitherDissolve>();
const TransitionDefinition kGradientWipe = MakeDefinition<GradientWipe>();
const TransitionDefinition kPaintDrip = MakeDefinition<PaintDrip>();

}  // namespace Transitions
