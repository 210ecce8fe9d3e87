// Tiles: the picture is cut into tiles (squares, hexagons, dots), each of
// which changes over on its own, in a wave or in a seeded order
// (ShapeMath.h: Stagger, TileOrder).
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Tiles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

#include "Effects/Transitions/CoverRows.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kTileAxes[] = {"Upright Axis", "Level Axis"};
constexpr const char* kSpreadTip = "How much later the last tile starts than the first; 0 starts them all at once.";

// The grid of square-ish tiles over the picture: `columns` across, as many
// rows as keep them square, each tile a whole number of pixels.
struct TileGrid {
  Vec2 count;    // columns, rows
  Vec2 perSize;  // 1 / the picture's size in pixels
  Vec2 half;     // half a tile, normalised

  TileGrid(const ShadeConstants& k, float columns) {
    count.x = Max(FloorOf(columns + 0.5f), 1.0f);
    count.y = Max(FloorOf(count.x / k.aspect + 0.5f), 1.0f);
    perSize = Vec2{1.0f, 1.0f} / k.size;
    half = Vec2{0.5f, 0.5f} / count;
  }
  // The index of the tile that holds pixel `px`, and the tile's centre.
  Vec2 Cell(Vec2 px) const { return {CellOf(px.x, count.x, perSize.x), CellOf(px.y, count.y, perSize.y)}; }
  Vec2 Centre(Vec2 cell) const { return (cell + Vec2{0.5f, 0.5f}) * half * 2.0f; }
};

// Mosaic tiles turn over one after another, showing the outgoing picture on
// their fronts and the incoming one on their backs, in perspective.
struct FlipTiles : MixesInPlace<FlipTiles> {
  static constexpr auto kParams = Join(
      {
          Slider("Columns", 8.0f, 2.0f, 32.0f, "Number of tiles across the picture."),
          Popup("Axis", 0, kTileAxes, "The axis each tile turns about."),
          Popup("Order", 4, kTileOrders, kTileOrderTip),
          Slider("Spread", 0.85f, 0.0f, 0.95f, kSpreadTip),
          Slider("Perspective", 0.5f, 0.0f, 1.0f, "Strength of the perspective on each turning tile."),
          Slider("Lighting", 0.4f, 0.0f, 1.0f, "How much a tile darkens as it turns away from the viewer."),
      },
      kBackgroundParams);
  static constexpr PresetSpec kPresets[] = {
      {"Random Tiles", {}},
      {"Wave", {{"Order", 0}}},
      {"Rows Turning Over", {{"Axis", 1}, {"Order", 1}}},
      {"Diagonal", {{"Order", 2}, {"Spread", 0.6f}}},
      {"Large Tiles", {{"Columns", 4.0f}, {"Order", 3}, {"Spread", 0.6f}}},
  };

  // A tile that has not started turning shows the outgoing picture and one
  // that has finished the incoming one; only the turning tiles are shaded.
  struct Plan {
    TileGrid grid;
    TileOrder order;
    Stagger stagger;
    float progress;
    bool level;        // the tiles turn about a level axis
    Vec2 halfPx;       // half a tile in pixels, along and across the turn
    float kp;          // strength of the perspective
    float lighting;
    Vec4 background;
  };
  static Plan Prepare(const ShadeConstants& k) {
    const TileGrid grid(k, k.prm[SlotOf(kParams, "Columns")]);
    const bool level = k.prm[SlotOf(kParams, "Axis")] > 0.5f;
    const Vec2 halfPx = grid.half * k.size;
    return {grid,
            TileOrder(k.prm[SlotOf(kParams, "Order")], k.aspect),
            Stagger(k.prm[SlotOf(kParams, "Spread")]),
            k.progress,
            level,
            level ? Vec2{halfPx.y, halfPx.x} : halfPx,
            0.4f * k.prm[SlotOf(kParams, "Perspective")],
            k.prm[SlotOf(kParams, "Lighting")],
            Background<FlipTiles>(k)};
  }
  static float Phase(const Plan& f, Vec2 cell, Vec2 centre) {
    return f.stagger.Phase(f.progress, f.order.Of(centre, cell));
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2, Vec2 px) {
    const Vec2 cell = f.grid.Cell(px);
    const float phase = Phase(f, cell, f.grid.Centre(cell));
    return phase <= 0.0f ? Plain(0.0f) : phase >= 1.0f ? Plain(1.0f) : kShadeThisPixel;
  }
  using MixesInPlace<FlipTiles>::Shade;
  static Vec4 Shade(const Plan& f, const ShadeConstants&, Vec2 uv, Vec2 px, const auto& s) {
    const Vec2 cell = f.grid.Cell(px), centre = f.grid.Centre(cell);
    const float phase = Phase(f, cell, centre);
    if (phase <= 0.0f) return s.A();
    if (phase >= 1.0f) return s.B();
    const Turning tile = TurningOf(f, centre, phase);
    const Seen seen = f.level ? SeenAt<true>(f, tile, uv) : SeenAt<false>(f, tile, uv);
    if (seen.cover <= 0.0f) return f.background;
    return Mix(f.background, ScaleRgb(tile.c > 0.0f ? s.A(seen.q) : s.B(seen.q), tile.light), seen.cover);
  }
  // What the pixels of a turning tile share: the cosine and sine of its
  // turn, found without trigonometry, where its sides are seen, and its light.
  struct Turning {
    Vec2 centre;
    float c, sn, left, right, light;
  };
  static Turning TurningOf(const Plan& f, Vec2 centre, float phase) {
    const float turn = Ease(phase, 4.0f);
    const float c = 1.0f - 2.0f * turn;
    const float sn = 2.0f * std::sqrt(turn * (1.0f - turn));
    return {centre, c, sn, -c / (1.0f + f.kp * sn), c / (1.0f - f.kp * sn), 1.0f - f.lighting * (1.0f - Abs(c))};
  }
  // Where a pixel of a turning tile finds its picture, and how much of the
  // pixel the tile covers; Level: the plan's tiles turn about a level axis.
  struct Seen {
    float cover;
    Vec2 q;
  };
  template <bool Level>
  [[gnu::always_inline]] static Seen SeenAt(const Plan& f, const Turning& t, Vec2 uv) {
    // Tile coordinates -1..1 with the turning axis upright.
    const Vec2 local = (uv - t.centre) * f.grid.count * 2.0f;
    const float x = Level ? local.y : local.x, y = Level ? local.x : local.y;
    // A point u across the turned tile is seen at x = u c / (1 - kp u sn).
    const float den = t.c + f.kp * x * t.sn;
    const float u = Abs(den) > 1e-6f ? x / den : 0.0f;
    const float depth = 1.0f - f.kp * u * t.sn;
    const float insideX = Min(x - Min(t.left, t.right), Max(t.left, t.right) - x) * f.halfPx.x;
    const float insideY = (1.0f / depth - Abs(y)) * f.halfPx.y;
    // The back shows the incoming picture the right way round.
    const float faceX = t.c > 0.0f ? u : -u, faceY = y * depth;
    const Vec2 face = Level ? Vec2{faceY, faceX} : Vec2{faceX, faceY};
    // Soft(d) is Edge(d, 1.0) without its branch for edges that meet.
    return {Soft(Min(insideX, insideY)), t.centre + face * f.grid.half};
  }
  // Pixels [from, to) of the row at height v of a turning tile, in 8-bit
  // frames: where each pixel looks is worked out a chunk at a time in a loop
  // without branches, then the pictures are sampled.
  template <class Format, bool Level>
  static void TurningSpan(const Plan& f, const Turning& tile, const Pixel::SampleFrame& picture, float width, float v,
                          int from, int to, uint8_t* rowOut) {
    float covers[kChunk], qx[kChunk], qy[kChunk];
    const Plan plan = f;
    const Turning t = tile;
    for (int first = from; first < to; first += kChunk) {
      const int count = to - first < kChunk ? to - first : kChunk;
      for (int i = 0; i < kChunk; ++i) {
        const Seen seen = SeenAt<Level>(plan, t, Vec2{(static_cast<float>(first + i) + 0.5f) / width, v});
        covers[i] = seen.cover;
        qx[i] = seen.q.x;
        qy[i] = seen.q.y;
      }
      for (int i = 0; i < count; ++i) {
        const Vec4 colour = covers[i] <= 0.0f ? plan.background
                                              : Mix(plan.background,
                                                    ScaleRgb(Pixel::Sample<Format>(picture, Vec2{qx[i], qy[i]}), t.light),
                                                    covers[i]);
        float shaded[4];
        Format::ToMemoryOrder(colour, shaded);
        Format::StoreRow(shaded, 1, rowOut + 4 * (first + i));
      }
    }
  }
  // 8-bit frames whose inputs cover the output are rendered tile by tile
  // along each row: a tile before or after its turn is its input's pixels
  // copied, and only the pixels of the turning tiles are shaded.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    if constexpr (Format::kDepth != 4) {
      return false;
    } else {
      if (!CanMixBytes(job)) return false;
      const Plan plan = Prepare(job.k);
      const Pixel::SampleFrame pictureA(job.a), pictureB(job.b);
      const std::vector<int> starts = CoverRows::CellStarts(plan.grid.count.x, plan.grid.perSize.x, job.out.width);
      const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * 4 * 3;
      Common::ParallelRows(job.out.height, bytesPerRow, [&](int begin, int end) {
        TileRows<Format>(job, plan, pictureA, pictureB, starts.data(), begin, end);
      });
      return true;
    }
  }
  template <class Format>
  static void TileRows(const CpuJob& job, const Plan& plan, const Pixel::SampleFrame& pictureA,
                       const Pixel::SampleFrame& pictureB, const int* starts, int begin, int end) {
    const FrameView out = job.out;
    const int columns = static_cast<int>(plan.grid.count.x);
    for (int row = begin; row < end; ++row) {
      const int y = out.flipped ? out.height - 1 - row : row;
      const float py = static_cast<float>(y);
      const float v = (py + 0.5f) / job.k.size.y;
      const float cellY = CellOf(py, plan.grid.count.y, plan.grid.perSize.y);
      uint8_t* rowOut = out.base + row * out.span;
      for (int column = 0; column < columns; ++column) {
        const int from = starts[column], to = starts[column + 1];
        const Vec2 cell{static_cast<float>(column), cellY};
        const float phase = Phase(plan, cell, plan.grid.Centre(cell));
        if (phase <= 0.0f || phase >= 1.0f) {
          const uint8_t* input = phase <= 0.0f ? job.a.PictureRow(y) : job.b.PictureRow(y);
          std::memcpy(rowOut + 4 * from, input + 4 * from, static_cast<std::size_t>(4 * (to - from)));
          continue;
        }
        const Turning tile = TurningOf(plan, plan.grid.Centre(cell), phase);
        const Pixel::SampleFrame& picture = tile.c > 0.0f ? pictureA : pictureB;
        if (plan.level) {
          TurningSpan<Format, true>(plan, tile, picture, job.k.size.x, v, from, to, rowOut);
        } else {
          TurningSpan<Format, false>(plan, tile, picture, job.k.size.x, v, from, to, rowOut);
        }
      }
    }
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 count;
  count.x = max(floor(COLUMNS + 0.5), 1.0);
  count.y = max(floor(count.x / aspect + 0.5), 1.0);
  vec2 cell = vec2(cellIndex(px.x, count.x, size.x), cellIndex(px.y, count.y, size.y));
  vec2 halfTile = vec2(0.5) / count;
  vec2 centre = (cell + vec2(0.5)) / count;
  float phase = staggered(progress, tileOrder(ORDER, centre, cell), SPREAD);
  if (phase <= 0.0) return curA();
  if (phase >= 1.0) return curB();
  float turn = ease(phase, 4.0);
  float c = 1.0 - 2.0 * turn;
  float sn = 2.0 * sqrt(turn * (1.0 - turn));
  bool level = AXIS > 0.5;
  vec2 local = (uv - centre) / halfTile;
  vec2 halfPx = halfTile * size;
  float x = level ? local.y : local.x;
  float y = level ? local.x : local.y;
  float halfX = level ? halfPx.y : halfPx.x;
  float halfY = level ? halfPx.x : halfPx.y;
  float kp = 0.4 * PERSPECTIVE;
  float den = c + kp * x * sn;
  float u = abs(den) > 1e-6 ? x / den : 0.0;
  float depth = 1.0 - kp * u * sn;
  float right = c / (1.0 - kp * sn);
  float left = -c / (1.0 + kp * sn);
  float insideX = min(x - min(left, right), max(left, right) - x) * halfX;
  float insideY = (1.0 / depth - abs(y)) * halfY;
  float cover = edge(min(insideX, insideY), 1.0);
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  if (cover <= 0.0) return background;
  float faceX = c > 0.0 ? u : -u;
  float faceY = y * depth;
  vec2 face = level ? vec2(faceY, faceX) : vec2(faceX, faceY);
  vec2 q = centre + face * halfTile;
  float light = 1.0 - LIGHTING * (1.0 - abs(c));
  return mix(background, scaleRgb(c > 0.0 ? sampleA(q) : sampleB(q), light), cover);
}
)";
};

// A honeycomb: each hexagon of the incoming picture grows from its centre,
// in a wave running out from a point, with an optional rim.
struct Hexagons : MixesRowsInPlace<Hexagons> {
  static constexpr auto kParams = Join(
      {
          Slider("Hexagons", 12.0f, 3.0f, 40.0f, "Number of hexagons across the picture."),
          Point("Origin", 0.5f, 0.5f, "Where the wave of hexagons starts."),
          Slider("Spread", 0.7f, 0.0f, 0.95f, kSpreadTip),
          Slider("Softness", 0.05f, 0.0f, 0.5f, "Width of the soft edge, as a share of a hexagon."),
      },
      kBorderParams);
  static constexpr PresetSpec kPresets[] = {
      {"Honeycomb", {}},
      {"From the Corner", {{"Origin", 0.0f, 0.0f}}},
      {"Large Cells", {{"Hexagons", 6.0f}}},
      {"Golden Rims", {{"Border Width", 0.008f}, {"Border Color", 1.0f, 0.8f, 0.2f}}},
  };

  struct Plan {
    Vec2 stretch, period, perPeriod, origin;  // origin in picture heights
    float ri, perFarthest;
    Stagger stagger;
    float progress, smallest, largest;  // the hexagons' radius at the start and the end
    float border, perEdge;
    float width;  // the picture's width in pixels
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float ri = k.aspect / (2.0f * Max(FloorOf(k.prm[SlotOf(kParams, "Hexagons")] + 0.5f), 1.0f));
    const Vec2 period{2.0f * ri, 3.4641016f * ri};
    const Vec2 origin = k.Point(SlotOf(kParams, "Origin"));
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * ri, 1.0f / k.size.y);
    const float border = k.prm[SlotOf(kParams, "Border Width")];
    return {{k.aspect, 1.0f},
            period,
            Vec2{1.0f, 1.0f} / period,
            origin * Vec2{k.aspect, 1.0f},
            ri,
            1.0f / FarthestCorner(origin, k.aspect),
            Stagger(k.prm[SlotOf(kParams, "Spread")]),
            k.progress,
            -border - 0.5f * w,
            ri + w,
            border,
            1.0f / w,
            k.size.x};
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    // Hexagons with upright sides and inner radius ri: two rectangular
    // lattices of centres, offset by half their period; the nearer centre wins.
    const Vec2 p = uv * f.stretch;
    const Vec2 a = p - (Vec2{FloorOf(p.x * f.perPeriod.x), FloorOf(p.y * f.perPeriod.y)} + Vec2{0.5f, 0.5f}) * f.period;
    const Vec2 shifted = p - f.period * 0.5f;
    const Vec2 b = shifted - (Vec2{FloorOf(shifted.x * f.perPeriod.x), FloorOf(shifted.y * f.perPeriod.y)} +
                              Vec2{0.5f, 0.5f}) * f.period;
    const bool nearerA = Dot(a, a) < Dot(b, b);
    const Vec2 local{nearerA ? a.x : b.x, nearerA ? a.y : b.y};
    return CoverOf(f.border, f.perEdge, local, RadiusAt(f, p - local));
  }
  // The radius of the hexagon centred at `centre` (in picture heights): the
  // wave reaches each hexagon by the distance of its centre from the origin.
  static float RadiusAt(const Plan& f, Vec2 centre) {
    const float reach = Length(centre - f.origin) * f.perFarthest;
    const float phase = Ease(f.stagger.Phase(f.progress, Min(reach, 1.0f)), 2.0f);
    return Mix(f.smallest, f.largest, phase);
  }
  // A pixel's coverage from its place `local` from its hexagon's centre.
  [[gnu::always_inline]] static Coverage CoverOf(float border, float perEdge, Vec2 local, float radius) {
    const float gauge = Max(Abs(local.x), 0.5f * Abs(local.x) + 0.8660254f * Abs(local.y));
    return {Soft((radius - gauge) * perEdge), Soft((radius + border - gauge) * perEdge)};
  }
  // A row has the radii of the hexagons of both lattices on it worked out
  // once, one for each column of each lattice, from the one left of the
  // picture on; pixels past the row's end take the last.
  struct RowPlan {
    float width, stretchX, periodX, perPeriodX, border, perEdge;
    float ay, by;  // the row's place down from the centres of its hexagons of each lattice
    int last;
    float radiiA[CoverRows::kMaxRowCells], radiiB[CoverRows::kMaxRowCells];
  };
  static RowPlan ForRow(const Plan& f, float v, float) {
    RowPlan row;
    row.width = f.width;
    row.stretchX = f.stretch.x;
    row.periodX = f.period.x;
    row.perPeriodX = f.perPeriod.x;
    row.border = f.border;
    row.perEdge = f.perEdge;
    const float py = v * f.stretch.y, shifted = py - f.period.y * 0.5f;
    const float centreA = (FloorOf(py * f.perPeriod.y) + 0.5f) * f.period.y;
    const float centreB = (FloorOf(shifted * f.perPeriod.y) + 0.5f) * f.period.y;
    row.ay = py - centreA;
    row.by = shifted - centreB;
    row.last = std::min(static_cast<int>(f.stretch.x * f.perPeriod.x) + 2, CoverRows::kMaxRowCells - 1);
    for (int column = 0; column <= row.last; ++column) {
      // Column i of lattice A is i; of lattice B, i - 1.
      const float x = static_cast<float>(column) + 0.5f;
      row.radiiA[column] = RadiusAt(f, Vec2{x * f.period.x, centreA});
      row.radiiB[column] = RadiusAt(f, Vec2{(x - 1.0f) * f.period.x + f.period.x * 0.5f, centreB + f.period.y * 0.5f});
    }
    return row;
  }
  static void CoverChunk(const RowPlan& row, int first, float* incoming, float* band) {
    float ax[kChunk], bx[kChunk], columnA[kChunk], columnB[kChunk], radiusA[kChunk], radiusB[kChunk];
    const float width = row.width, stretchX = row.stretchX, periodX = row.periodX, perPeriodX = row.perPeriodX;
    for (int i = 0; i < kChunk; ++i) {
      const float p = (static_cast<float>(first + i) + 0.5f) / width * stretchX, shifted = p - periodX * 0.5f;
      columnA[i] = FloorOf(p * perPeriodX);
      columnB[i] = FloorOf(shifted * perPeriodX);
      ax[i] = p - (columnA[i] + 0.5f) * periodX;
      bx[i] = shifted - (columnB[i] + 0.5f) * periodX;
    }
    for (int i = 0; i < kChunk; ++i) {
      radiusA[i] = row.radiiA[std::min(static_cast<int>(columnA[i]), row.last)];
      radiusB[i] = row.radiiB[std::min(static_cast<int>(columnB[i]) + 1, row.last)];
    }
    const float ay = row.ay, by = row.by, border = row.border, perEdge = row.perEdge;
    for (int i = 0; i < kChunk; ++i) {
      const bool nearerA = ax[i] * ax[i] + ay * ay < bx[i] * bx[i] + by * by;
      const Vec2 local{nearerA ? ax[i] : bx[i], nearerA ? ay : by};
      const Coverage cover = CoverOf(border, perEdge, local, nearerA ? radiusA[i] : radiusB[i]);
      incoming[i] = cover.incoming;
      band[i] = cover.band;
    }
  }
  static Vec4 BandColor(const ShadeConstants& k) { return k.OpaqueColor(SlotOf(kParams, "Border Color")); }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 p = uv * vec2(aspect, 1.0);
  float ri = aspect / (2.0 * max(floor(HEXAGONS + 0.5), 1.0));
  vec2 period = vec2(2.0 * ri, 3.4641016 * ri);
  vec2 a = p - (floor(p / period) + vec2(0.5)) * period;
  vec2 shifted = p - period * 0.5;
  vec2 b = shifted - (floor(shifted / period) + vec2(0.5)) * period;
  vec2 local = dot(a, a) < dot(b, b) ? a : b;
  float gauge = max(abs(local.x), 0.5 * abs(local.x) + 0.8660254 * abs(local.y));
  vec2 origin = ORIGIN;
  float reach = length(p - local - origin * vec2(aspect, 1.0)) / farthestCorner(origin);
  float phase = ease(staggered(progress, min(reach, 1.0), SPREAD), 2.0);
  float w = max(SOFTNESS * ri, 1.0 / size.y);
  float border = BORDER_WIDTH;
  float radius = mix(-border - 0.5 * w, ri + w, phase);
  return bordered(curA(), vec4(BORDER_COLOR, 1.0), curB(), soft((radius - gauge) / w), soft((radius + border - gauge) / w));
}
)";
};

// Dots of the incoming picture on a square grid grow until they merge, in a
// wave travelling across the picture, like a halftone screen filling up.
struct PolkaDots : MixesRowsInPlace<PolkaDots> {
  static constexpr ParamSpec kParams[] = {
      Slider("Dots", 16.0f, 4.0f, 60.0f, "Number of dots across the picture."),
      Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction the wave of growing dots travels: 0 moves right, 90 moves down."),
      Slider("Spread", 0.6f, 0.0f, 0.95f, "How much later the last dots start growing than the first; 0 grows all at once."),
      Slider("Softness", 0.08f, 0.0f, 0.5f, "Width of the soft edge, as a share of the distance between dots."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Polka Dots", {}},
      {"All at Once", {{"Spread", 0.0f}}},
      {"Fine Halftone", {{"Dots", 48.0f}, {"Angle", 45.0f}}},
      {"Big Dots Down", {{"Dots", 8.0f}, {"Angle", 90.0f}}},
  };

  struct Plan {
    Vec2 scale, middle, direction;  // scale: picture coordinates to dot spacings
    float reach, perSpan;           // perSpan: 1 / (2 reach)
    Stagger stagger;
    float progress, smallest, largest, perEdge;
    float width;  // the picture's width in pixels
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const float dots = Max(FloorOf(k.prm[SlotOf(kParams, "Dots")] + 0.5f), 1.0f);
    const float rows = dots / k.aspect;
    const float reach = 0.5f * (dots * Abs(direction.x) + rows * Abs(direction.y));
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], rows / k.size.y);
    // Fully grown, a dot reaches the corners of its square.
    return {{dots, rows}, {0.5f * dots, 0.5f * rows}, direction, reach, 0.5f / reach,
            Stagger(k.prm[SlotOf(kParams, "Spread")]), k.progress, -0.5f * w, 0.70710678f + w, 1.0f / w, k.size.x};
  }
  // The radius of the dot centred at c, in dot spacings; a dot's turn comes
  // by its place along the plan's direction.
  static float DotRadius(const Plan& f, Vec2 c) {
    const float order = Saturate((Dot(c - f.middle, f.direction) + f.reach) * f.perSpan);
    return Mix(f.smallest, f.largest, f.stagger.Phase(f.progress, order));
  }
  // Coverage of point p by a dot of radius `radius` centred at c, in dot spacings.
  [[gnu::always_inline]] static float DotCover(float perEdge, Vec2 p, Vec2 c, float radius) {
    return Soft((radius - Length(p - c)) * perEdge);
  }
  // Only the four dots round a point can reach it: those at `first` and one
  // to the right, on the row of dots above the point (radii r00, r10) and
  // the one below (r01, r11).
  [[gnu::always_inline]] static float FourDots(float perEdge, Vec2 p, Vec2 first, float r00, float r10, float r01,
                                                float r11) {
    const float above = Max(DotCover(perEdge, p, first, r00), DotCover(perEdge, p, first + Vec2{1.0f, 0.0f}, r10));
    const float below = Max(DotCover(perEdge, p, first + Vec2{0.0f, 1.0f}, r01),
                            DotCover(perEdge, p, first + Vec2{1.0f, 1.0f}, r11));
    return Max(Max(above, below), 0.0f);
  }
  static Vec2 FirstDot(Vec2 p) { return {FloorOf(p.x - 0.5f) + 0.5f, FloorOf(p.y - 0.5f) + 0.5f}; }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 p = uv * f.scale;
    const Vec2 first = FirstDot(p);
    const auto radius = [&f, first](float right, float down) { return DotRadius(f, first + Vec2{right, down}); };
    return Plain(FourDots(f.perEdge, p, first, radius(0.0f, 0.0f), radius(1.0f, 0.0f), radius(0.0f, 1.0f),
                          radius(1.0f, 1.0f)));
  }
  // A row has the radii of the dots on its two rows of dots worked out once,
  // one for each column of dots from the one left of the picture on.
  static constexpr int kMaxRowDots = 64;
  struct RowPlan {
    float width, perEdge, scaleX, py, firstY;
    int last;  // the last column of the tables; pixels past the row's end take it
    float above[kMaxRowDots], below[kMaxRowDots];
  };
  static RowPlan ForRow(const Plan& f, float v, float) {
    RowPlan row;
    row.width = f.width;
    row.perEdge = f.perEdge;
    row.scaleX = f.scale.x;
    row.py = v * f.scale.y;
    row.firstY = FirstDot(Vec2{0.0f, row.py}).y;
    row.last = std::min(static_cast<int>(f.scale.x) + 1, kMaxRowDots - 1);
    for (int column = 0; column <= row.last; ++column) {
      const float x = static_cast<float>(column) - 0.5f;
      row.above[column] = DotRadius(f, Vec2{x, row.firstY});
      row.below[column] = DotRadius(f, Vec2{x, row.firstY + 1.0f});
    }
    return row;
  }
  // The place across of pixel x of a row, in dot spacings.
  static float Across(const RowPlan& row, int x) { return (static_cast<float>(x) + 0.5f) / row.width * row.scaleX; }
  static void CoverRun(const RowPlan& row, int first, int count, float* incoming, float* band) {
    float ps[kChunk], firsts[kChunk], r00[kChunk], r10[kChunk], r01[kChunk], r11[kChunk];
    for (int i = 0; i < count; ++i) {
      ps[i] = Across(row, first + i);
      firsts[i] = FirstDot(Vec2{ps[i], 0.0f}).x;
    }
    // The dot at `firsts` is column firsts + 0.5 of the tables.
    for (int i = 0; i < count; ++i) {
      const int column = std::min(static_cast<int>(firsts[i] + 0.5f), row.last - 1);
      r00[i] = row.above[column];
      r10[i] = row.above[column + 1];
      r01[i] = row.below[column];
      r11[i] = row.below[column + 1];
    }
    const float perEdge = row.perEdge, py = row.py, firstY = row.firstY;
    for (int i = 0; i < count; ++i) {
      incoming[i] = FourDots(perEdge, Vec2{ps[i], py}, Vec2{firsts[i], firstY}, r00[i], r10[i], r01[i], r11[i]);
      band[i] = incoming[i];
    }
  }
  // Pixels [first, first + count) of a row are wholly outgoing when no dot
  // any of them looks at reaches half an edge width short of the nearest,
  // and wholly incoming when one dot that all of them look at reaches half
  // an edge width past the farthest (a hundredth of a width more, against
  // rounding, is still well within the last 256th of the soft edge).
  static int Whole(const RowPlan& row, int first, int count) {
    constexpr float kMargin = 0.01f;
    const float left = Across(row, first), right = Across(row, first + count - 1);
    const float firstColumn = FirstDot(Vec2{left, 0.0f}).x, lastColumn = FirstDot(Vec2{right, 0.0f}).x;
    bool reached = false, covered = false;
    for (float cx = firstColumn; cx <= lastColumn + 1.0f; cx += 1.0f) {
      const int column = std::min(static_cast<int>(cx + 0.5f), row.last);
      const float nearX = Clamp(cx, left, right) - cx, farX = Max(Abs(left - cx), Abs(right - cx));
      const bool shared = firstColumn == lastColumn;
      for (int below = 0; below < 2; ++below) {
        const float radius = below != 0 ? row.below[column] : row.above[column];
        const float dy = row.py - (row.firstY + static_cast<float>(below));
        const float nearest = std::sqrt(nearX * nearX + dy * dy), farthest = std::sqrt(farX * farX + dy * dy);
        reached = reached || (radius - nearest) * row.perEdge > -0.5f - kMargin;
        covered = covered || (shared && (radius - farthest) * row.perEdge >= 0.5f + kMargin);
      }
    }
    return covered ? 2 : reached ? 0 : 1;
  }
  static constexpr const char* kGlsl = R"(
float dotCover(vec2 p, vec2 c, vec2 middle, vec2 direction, float reach, float w) {
  float order = clamp((dot(c - middle, direction) + reach) / (2.0 * reach), 0.0, 1.0);
  float phase = staggered(progress, order, SPREAD);
  float radius = mix(-0.5 * w, 0.70710678 + w, phase);
  return soft((radius - length(p - c)) / w);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  float dots = max(floor(DOTS + 0.5), 1.0);
  float rows = dots / aspect;
  float reach = 0.5 * (dots * abs(direction.x) + rows * abs(direction.y));
  float w = max(SOFTNESS, rows / size.y);
  vec2 p = uv * vec2(dots, rows);
  vec2 middle = vec2(0.5 * dots, 0.5 * rows);
  vec2 first = floor(p - 0.5) + 0.5;
  float cover = 0.0;
  cover = max(cover, dotCover(p, first, middle, direction, reach, w));
  cover = max(cover, dotCover(p, first + vec2(1.0, 0.0), middle, direction, reach, w));
  cover = max(cover, dotCover(p, first + vec2(0.0, 1.0), middle, direction, reach, w));
  cover = max(cover, dotCover(p, first + vec2(1.0, 1.0), middle, direction, reach, w));
  return mix(curA(), curB(), cover);
}
)";
};

// In every tile a square outline of the incoming picture grows from the
// centre to the tile's edge, then thickens inwards until the tile is full.
struct SquaresWire : MixesRowsInPlace<SquaresWire> {
  static constexpr ParamSpec kParams[] = {
      Slider("Squares", 10.0f, 2.0f, 40.0f, "Number of squares across the picture."),
      Popup("Order", 4, kTileOrders, kTileOrderTip),
      Slider("Spread", 0.6f, 0.0f, 0.95f, kSpreadTip),
      Slider("Line Width", 0.1f, 0.02f, 0.5f, "Width of the outline while it grows, as a share of a square."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Random Squares", {}},
      {"Left to Right", {{"Order", 0}}},
      {"Fine Wire", {{"Squares", 20.0f}, {"Line Width", 0.04f}}},
      {"From the Center", {{"Order", 3}, {"Spread", 0.8f}}},
  };

  struct Plan {
    TileGrid grid;
    TileOrder order;
    Stagger stagger;
    float progress, half, line;  // half a tile's shorter side and the outline's width, in pixels
    float width;                 // the picture's width in pixels
    std::vector<uint8_t> cells;  // the tile column of each column of pixels, padded to whole chunks
  };
  static Plan Prepare(const ShadeConstants& k) {
    const TileGrid grid(k, k.prm[SlotOf(kParams, "Squares")]);
    const Vec2 halfPx = grid.half * k.size;
    const float half = Min(halfPx.x, halfPx.y);
    return {grid,
            TileOrder(k.prm[SlotOf(kParams, "Order")], k.aspect),
            Stagger(k.prm[SlotOf(kParams, "Spread")]),
            k.progress,
            half,
            2.0f * k.prm[SlotOf(kParams, "Line Width")] * half,
            k.size.x,
            CoverRows::ColumnCells(grid.count.x, grid.perSize.x, k.size.x)};
  }
  // What the pixels of one tile share: its centre and the outline's inner
  // and outer edges, in pixels from the centre.
  struct Outline {
    Vec2 centre;
    float inner, outer;
  };
  static Outline OutlineOf(const Plan& f, Vec2 cell) {
    const Vec2 centre = f.grid.Centre(cell);
    const float phase = f.stagger.Phase(f.progress, f.order.Of(centre, cell));
    // The outline grows out to the edge over the first 60% of the tile's
    // turn, and thickens inwards over the last 55%. Pixels of a tile lie
    // within half a pixel of its nominal edge, hence the margins.
    const float grow = Saturate(phase * (1.0f / 0.6f)), fill = Saturate((phase - 0.45f) * (1.0f / 0.55f));
    const float outer = Mix(-0.5f, f.half + 1.0f, grow * grow * (3.0f - 2.0f * grow));
    const float thickness = Mix(f.line, f.half + 3.0f, fill * fill * (3.0f - 2.0f * fill));
    return {centre, outer - thickness, outer};
  }
  // A pixel's coverage from its place across and down its tile, -1..1 (`local`).
  [[gnu::always_inline]] static float CoverOf(float half, Vec2 local, float inner, float outer) {
    const float gauge = Max(Abs(local.x), Abs(local.y)) * half;  // in pixels
    return SoftInterval(gauge, inner, outer);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2 px) {
    const Outline tile = OutlineOf(f, f.grid.Cell(px));
    return Plain(CoverOf(f.half, (uv - tile.centre) * f.grid.count * 2.0f, tile.inner, tile.outer));
  }
  // A row has the outlines of its tiles worked out once.
  struct RowPlan {
    const uint8_t* cells;
    float half, width, countX, localY;
    float centres[CoverRows::kMaxRowCells], inners[CoverRows::kMaxRowCells], outers[CoverRows::kMaxRowCells];
  };
  static RowPlan ForRow(const Plan& f, float v, float py) {
    RowPlan row;
    const float cellY = CellOf(py, f.grid.count.y, f.grid.perSize.y);
    row.cells = f.cells.data();
    row.half = f.half;
    row.width = f.width;
    row.countX = f.grid.count.x;
    row.localY = (v - f.grid.Centre(Vec2{0.0f, cellY}).y) * f.grid.count.y * 2.0f;
    for (int column = 0; column < std::min(static_cast<int>(f.grid.count.x), CoverRows::kMaxRowCells); ++column) {
      const Outline tile = OutlineOf(f, Vec2{static_cast<float>(column), cellY});
      row.centres[column] = tile.centre.x;
      row.inners[column] = tile.inner;
      row.outers[column] = tile.outer;
    }
    return row;
  }
  static void CoverChunk(const RowPlan& row, int first, float* incoming, float* band) {
    float centres[kChunk], inners[kChunk], outers[kChunk];
    CoverRows::GatherCells(row.centres, row.cells, first, centres);
    CoverRows::GatherCells(row.inners, row.cells, first, inners);
    CoverRows::GatherCells(row.outers, row.cells, first, outers);
    const float half = row.half, width = row.width, countX = row.countX, localY = row.localY;
    CoverRows::PlainChunk(first, incoming, band, [&](int x) {
      const int i = x - first;
      const float u = (static_cast<float>(x) + 0.5f) / width;
      return CoverOf(half, Vec2{(u - centres[i]) * countX * 2.0f, localY}, inners[i], outers[i]);
    });
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 count;
  count.x = max(floor(SQUARES + 0.5), 1.0);
  count.y = max(floor(count.x / aspect + 0.5), 1.0);
  vec2 cell = vec2(cellIndex(px.x, count.x, size.x), cellIndex(px.y, count.y, size.y));
  vec2 halfTile = vec2(0.5) / count;
  vec2 centre = (cell + vec2(0.5)) / count;
  float phase = staggered(progress, tileOrder(ORDER, centre, cell), SPREAD);
  vec2 halfPx = halfTile * size;
  float halfSide = min(halfPx.x, halfPx.y);
  vec2 local = (uv - centre) / halfTile;
  float gauge = max(abs(local.x), abs(local.y)) * halfSide;
  float outer = mix(-0.5, halfSide + 1.0, ramp(0.0, 0.6, phase));
  float thickness = mix(2.0 * LINE_WIDTH * halfSide, halfSide + 3.0, ramp(0.45, 1.0, phase));
  return mix(curA(), curB(), softInterval(gauge, outer - thickness, outer));
}
)";
};

}  // namespace

const TransitionDefinition kFlipTiles = MakeDefinition<FlipTiles>();
const TransitionDefinition kHexagons = MakeDefinition<Hexagons>();
const TransitionDefinition kPolkaDots = MakeDefinition<PolkaDots>();
const TransitionDefinition kSquaresWire = MakeDefinition<SquaresWire>();

}  // namespace Transitions
