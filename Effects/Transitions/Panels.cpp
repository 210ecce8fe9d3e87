// Panels: the pictures are flat panels that turn in space on hinges or axes
// of their own, found per pixel by intersecting the ray from the eye with the
// panel's plane (Space.h for the units and axes).
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Panels.h"

#include <cmath>

#include "Effects/Transitions/GlslText.h"
#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/Layers.h"
#include "Effects/Transitions/SharedParams.h"
#include "Effects/Transitions/Space.h"
#include "Effects/Transitions/Travel.h"

namespace Transitions {
namespace {

constexpr const char* kHinges[] = {"Left", "Right", "Top", "Bottom"};
constexpr const char* kSwingModes[] = {"Swing In", "Swing Out"};
constexpr const char* kDoorHinges[] = {"Left and Right", "Top and Bottom"};
constexpr const char* kCellOrders[] = {"Across", "Down", "Diagonal", "Random"};


// A panel hinged at one edge of the picture swings in from just out of sight
// behind the other picture, or out to it.
struct Swing {
  static constexpr auto kParams = Join(
      {
          Popup("Hinge", 0, kHinges, "The edge the picture swings about."),
          Popup("Mode", 0, kSwingModes, "Swing the incoming picture in, or the outgoing one away."),
      },
      kCameraParams);
  static constexpr PresetSpec kPresets[] = {
      {"Swing In", {}},
      {"Swing In from the Top", {{"Hinge", 2}}},
      {"Swing Out", {{"Mode", 1}}},
      {"Swing Out to the Right", {{"Hinge", 1}, {"Mode", 1}}},
      {"Close Camera", {{"Perspective", 1.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    float aspect = 1.0f;
    TurnWeights way;       // from the hinge
    float out = 0.0f;      // 1 where the outgoing picture swings away
    float eye = 0.0f;      // see EyeDistance
    float c = 1.0f;        // cosine and sine of the panel's angle to the frame
    float sn = 0.0f;
    float light = 1.0f;
    Vec2 size;             // of the frame, in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const TurnWay way = TurnWayOf(k.prm[SlotOf(kParams, "Hinge")]);
    const float eye = EyeDistance(k.prm[SlotOf(kParams, "Perspective")]);
    // Turned past square by the angle the eye sees the hinge at, the panel is out of sight.
    const float hidden = 0.5f * kPi + std::atan((way.level ? 0.5f : 0.5f * k.aspect) / eye) + 0.02f;
    const bool out = k.prm[SlotOf(kParams, "Mode")] > 0.5f;
    const float turn = Ease(k.progress, 4.0f);
    const float angle = hidden * (out ? turn : 1.0f - turn);
    const float c = std::cos(angle);
    return {k.aspect, TurnWeights(way), out ? 1.0f : 0.0f, eye, c, std::sin(angle), 1.0f - k.prm[SlotOf(kParams, "Lighting")] * (1.0f - Max(c, 0.0f)),
            k.size};
  }
  // The panel's corners as the eye sees them: its hinge, and its far edge along (c, 0, -sn).
  static PixelBox Bounds(const Setup& f) {
    const Vec2 half = TurnFrame(Vec2{}, f.aspect, f.way).half;
    Vec3 corners[4];
    for (int i = 0; i < 4; ++i) {
      const float along = (i & 1) ? 2.0f * half.x : 0.0f;
      corners[i] = {along * f.c - half.x, (i & 2) ? half.y : -half.y, -along * f.sn};
    }
    return SeenBox(corners, 4, f.eye, f.aspect, f.way, f.size);
  }
  // The swinging panel over the picture that stays.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const TurnFrame frame(uv, f.aspect, f.way);
    const Vec2 half = frame.half, p = frame.point;
    // The panel's plane holds the hinge (x = -half.x) and the direction (c, 0, -sn).
    const float facing = f.eye * f.c - p.x * f.sn;
    const float t = (half.x * f.sn + f.eye * f.c) / facing;
    const float along = (t * p.x + half.x) * f.c - f.eye * (1.0f - t) * f.sn, across = t * p.y;
    const float inside = Min(Min(along, 2.0f * half.x - along), half.y - Abs(across)) * f.size.y / t;
    const Vec2 q = frame.ToPicture(Vec2{along / (2.0f * half.x), (across + half.y) / (2.0f * half.y)});
    return {q.x, q.y, 1.0f - f.out, f.light, ((facing > 0.0f) & (t > 0.0f)) ? Edge(inside, 1.0f) : 0.0f, 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time: along a row the point on the frame moves in a straight line.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const Vec2 half = TurnFrame(Vec2{}, f.aspect, f.way).half;
    for (int i = 0; i < at.count; i += 4) {
      const TurnLanes frame(at.U(i), at.v, f.aspect, f.way);
      const F4 facing = F4(f.eye * f.c) - frame.x * f.sn;
      const F4 t = F4(half.x * f.sn + f.eye * f.c) / facing;
      const F4 along = (t * frame.x + half.x) * f.c - F4(f.eye) * (F4(1.0f) - t) * f.sn, across = t * frame.y;
      const F4 inside = Min(Min(along, F4(2.0f * half.x) - along), F4(half.y) - Abs(across)) * f.size.y / t;
      F4 x = 0.0f, y = 0.0f;
      frame.ToPicture(along / (2.0f * half.x), (across + half.y) / (2.0f * half.y), &x, &y);
      Store(x, out->x + i);
      Store(y, out->y + i);
      Store(1.0f - f.out, out->second + i);
      Store(f.light, out->light + i);
      Store(Select((facing > 0.0f) & (t > 0.0f), Edge1(inside), 0.0f), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup& f) { return {Vec4{}, 1.0f, f.out > 0.5f}; }
  static constexpr auto kGlslText = JoinGlsl(kSpaceGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  Turn turn = turnFor(uv, HINGE);
  vec2 p = turn.point;
  vec2 halfExtent = turn.halfExtent;
  bool outward = MODE > 0.5;
  float eye = mix(8.0, 1.5, PERSPECTIVE);
  float hidden = 0.5 * PI + atan(halfExtent.x / eye) + 0.02;
  float swung = ease(progress, 4.0);
  float angle = hidden * (outward ? swung : 1.0 - swung);
  float c = cos(angle);
  float sn = sin(angle);
  float facing = eye * c - p.x * sn;
  float t = (halfExtent.x * sn + eye * c) / facing;
  float along = (t * p.x + halfExtent.x) * c - eye * (1.0 - t) * sn;
  float across = t * p.y;
  float inside = min(min(along, 2.0 * halfExtent.x - along), halfExtent.y - abs(across)) * size.y / t;
  float cover = facing > 0.0 && t > 0.0 ? edge(inside, 1.0) : 0.0;
  vec2 q = turnToPicture(turn, vec2(along / (2.0 * halfExtent.x), (across + halfExtent.y) / (2.0 * halfExtent.y)));
  vec4 panel = scaleRgb(outward ? sampleA(q) : sampleB(q), 1.0 - LIGHTING * (1.0 - max(c, 0.0)));
  return mix(outward ? curB() : curA(), panel, cover);
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

// The outgoing picture splits into two doors hinged at opposite edges that
// swing open towards the viewer, letting the light in on the incoming one.
struct Doors {
  static constexpr auto kParams = Join(
      {
          Popup("Hinges", 0, kDoorHinges, "The edges the doors are hinged at."),
          Slider("Darkness", 0.6f, 0.0f, 1.0f, "How dark the incoming picture is while the doors are closed."),
      },
      kCameraParams);
  static constexpr PresetSpec kPresets[] = {
      {"Doors", {}},
      {"Hatch", {{"Hinges", 1}}},
      {"Lit Inside", {{"Darkness", 0.0f}}},
      {"Close Camera", {{"Perspective", 1.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    bool closed = true;  // the doors have not begun to open
    bool level = false;  // hinged at the top and bottom
    float aspect = 1.0f;
    float eye = 0.0f;    // see EyeDistance
    float c = 1.0f;      // cosine and sine of the doors' angle to the frame
    float sn = 0.0f;
    float light = 1.0f;  // of the doors' fronts
    float behind = 1.0f; // how bright the incoming picture is
    float pixels = 0.0f; // the frame's height in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float open = Ease(k.progress, 4.0f);
    const float angle = 0.5f * kPi * open, sn = std::sin(angle);
    return {k.progress <= 0.0f,
            k.prm[SlotOf(kParams, "Hinges")] > 0.5f,
            k.aspect,
            EyeDistance(k.prm[SlotOf(kParams, "Perspective")]),
            std::cos(angle),
            sn,
            1.0f - k.prm[SlotOf(kParams, "Lighting")] * sn,
            1.0f - k.prm[SlotOf(kParams, "Darkness")] * (1.0f - open),
            k.size.y};
  }
  // The doors over the incoming picture; closed doors are the outgoing picture as it is.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    // Each half of the frame sees its own door, hinged at x = -half.x and half as wide as the picture.
    const TurnFrame frame(uv, f.aspect, f.level, f.level ? uv.y > 0.5f : uv.x > 0.5f);
    const Vec2 half = frame.half, p = frame.point;
    // The door's plane holds the hinge and the direction (c, 0, sn); its front faces (-sn, 0, c), the eye
    // when `towards` is positive.
    const float towards = f.eye * f.c + p.x * f.sn;
    const float t = (f.eye * f.c - half.x * f.sn) / towards;
    const float along = (t * p.x + half.x) * f.c + f.eye * (1.0f - t) * f.sn, across = t * p.y;
    const Vec2 q = frame.ToPicture(Vec2{along / (2.0f * half.x), (across + half.y) / (2.0f * half.y)});
    const float inside = Min(Min(along, half.x - along), half.y - Abs(across)) * f.pixels / t;
    return {f.closed ? uv.x : q.x,
            f.closed ? uv.y : q.y,
            0.0f,
            f.closed ? 1.0f : (towards > 0.0f ? f.light : 0.45f * f.light),
            f.closed ? 1.0f : (t > 0.0f ? Edge(inside, 1.0f) : 0.0f),
            f.behind};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time: along a row the point on each door moves in a straight line.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const Vec2 half = TurnFrame(Vec2{}, f.aspect, f.level, false).half;
    for (int i = 0; i < at.count; i += 4) {
      const F4 u = at.U(i);
      const F4 sign = Select(f.level ? (F4(at.v) > 0.5f) : (u > 0.5f), -1.0f, 1.0f);
      const TurnLanes frame(u, at.v, f.aspect, f.level ? 1.0f : 0.0f, sign);
      const F4 towards = F4(f.eye * f.c) + frame.x * f.sn;
      const F4 t = F4(f.eye * f.c - half.x * f.sn) / towards;
      const F4 along = (t * frame.x + half.x) * f.c + F4(f.eye) * (F4(1.0f) - t) * f.sn, across = t * frame.y;
      const F4 inside = Min(Min(along, F4(half.x) - along), F4(half.y) - Abs(across)) * f.pixels / t;
      F4 x = 0.0f, y = 0.0f;
      frame.ToPicture(along / (2.0f * half.x), (across + half.y) / (2.0f * half.y), &x, &y);
      Store(f.closed ? u : x, out->x + i);
      Store(f.closed ? F4(at.v) : y, out->y + i);
      Store(0.0f, out->second + i);
      Store(f.closed ? F4(1.0f) : Select(towards > 0.0f, f.light, 0.45f * f.light), out->light + i);
      Store(f.closed ? F4(1.0f) : Select(t > 0.0f, Edge1(inside), 0.0f), out->cover + i);
      Store(f.behind, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup&) { return {Vec4{}, 1.0f, true}; }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  if (progress <= 0.0) return curA();
  bool level = HINGES > 0.5;
  bool mirrored = level ? uv.y > 0.5 : uv.x > 0.5;
  vec2 p;
  vec2 halfExtent;
  turnFrame(uv, level, mirrored, p, halfExtent);
  float eye = mix(8.0, 1.5, PERSPECTIVE);
  float open = ease(progress, 4.0);
  float angle = 0.5 * PI * open;
  float c = cos(angle);
  float sn = sin(angle);
  float towards = eye * c + p.x * sn;
  float t = (eye * c - halfExtent.x * sn) / towards;
  float along = (t * p.x + halfExtent.x) * c + eye * (1.0 - t) * sn;
  float across = t * p.y;
  bool front = towards > 0.0;
  vec2 q = turnedToPicture(vec2(along / (2.0 * halfExtent.x), (across + halfExtent.y) / (2.0 * halfExtent.y)),
                           level, mirrored);
  float light = 1.0 - LIGHTING * sn;
  vec4 door = scaleRgb(sampleA(q), front ? light : 0.45 * light);
  float inside = min(min(along, halfExtent.x - along), halfExtent.y - abs(across)) * size.y / t;
  vec4 behind = scaleRgb(curB(), 1.0 - DARKNESS * (1.0 - open));
  return mix(behind, door, t > 0.0 ? edge(inside, 1.0) : 0.0);
}
)";
};

// A grid of cards, each turning over on its own axis in a staggered order:
// the outgoing picture on their fronts, the incoming one on their backs.
struct GridFlip {
  static constexpr auto kParams = Join(
      {
          Slider("Columns", 6.0f, 1.0f, 24.0f, "Number of cards across."),
          Slider("Rows", 4.0f, 1.0f, 16.0f, "Number of cards down."),
          Popup("Order", 2, kCellOrders, "The order the cards turn in."),
          Slider("Stagger", 0.6f, 0.0f, 0.9f, "Share of the transition over which the cards start: 0 turns all at once."),
          Popup("Axis", 0, kFlipAxes, "The axis each card turns about."),
          Slider("Seed", 1.0f, 0.0f, 100.0f, "Seed of the random order."),
      },
      kTurnParams);
  static constexpr PresetSpec kPresets[] = {
      {"Diagonal Cards", {}},
      {"Random Cards", {{"Order", 3}}},
      {"Rows Turning Over", {{"Columns", 1.0f}, {"Rows", 8.0f}, {"Order", 1}, {"Axis", 1}}},
      {"Large Cards", {{"Columns", 3.0f}, {"Rows", 2.0f}, {"Order", 0}}},
      {"All at Once", {{"Stagger", 0.0f}, {"Columns", 8.0f}, {"Rows", 6.0f}}},
  };

  // Where a card waits in the order: 0 first, up to 1 last.
  static float Rank(float order, Vec2 cell, Vec2 count, float seed) {
    if (order < 0.5f) return (cell.x + 0.5f) / count.x;
    if (order < 1.5f) return (cell.y + 0.5f) / count.y;
    if (order < 2.5f) return (cell.x + cell.y + 1.0f) / (count.x + count.y);
    return Hash(cell.x, cell.y, seed);
  }
  static constexpr int kMostColumns = 24, kMostRows = 16;
  // One card as every pixel of it sees it, in picture-height units about the
  // card's centre, with the axes swapped for cards that turn about level axes.
  struct Card {
    Vec2 first, extent;  // of the cell, in pixels
    Vec2 centre;         // of the cell, in pixels
    Vec2 half;           // half the card's extent
    Vec2 toFace;         // 1 / (2 half)
    float c = 1.0f;      // cosine and sine of the card's turn
    float sn = 0.0f;
    float eye = 0.0f;    // distance of the card's eye, in proportion to its size
    float back = 0.0f;   // how far the card is pushed back to stay in its cell
    float reach = 0.0f;  // the ray's length to the card is reach / facing
    float perReach = 0.0f;
    float light = 1.0f;
    float rest = 0.0f;   // 0 while turning, 1 before it turns, 2 once it has
  };
  // What every pixel of one render shares, down to each card.
  struct Setup {
    Vec2 size;
    Vec2 perSize;           // 1 / size
    Vec2 count;             // of the cards across and down
    bool level = false;     // the cards turn about level axes
    Vec4 background;
    Card cards[kMostRows][kMostColumns];
  };
  // The first pixel of each of `count` equal cells across `extent` pixels, and
  // `extent`: the pixels CellIndex puts in each cell, so that cards at rest
  // meet without seams.
  static void CellStarts(float count, float extent, float* first) {
    for (int i = 0; i <= static_cast<int>(count); ++i) first[i] = std::ceil((static_cast<float>(i) * extent - 0.5f) / count);
  }
  // A card `turn` of the way over, in the cell from `first` to `last`.
  static Card MakeCard(Vec2 first, Vec2 last, float turn, bool level, float eye, float lighting, float height) {
    const Vec2 halfCell = (last - first) * (0.5f / height);
    const Vec2 half = level ? Vec2{halfCell.y, halfCell.x} : halfCell;
    // Each card is seen by an eye of its own, in front of its centre, at a distance in proportion to its
    // size; turned by the angle whose cosine is 1 - 2 turn, and pushed back so that it stays in its cell.
    const float c = 1.0f - 2.0f * turn, sn = 2.0f * std::sqrt(turn * (1.0f - turn));
    return {first,
            last - first,
            (first + last) * 0.5f,
            half,
            Vec2{0.5f / half.x, 0.5f / half.y},
            c,
            sn,
            eye * 2.0f * half.y,
            half.x * sn,
            -c * (half.x * sn + eye * 2.0f * half.y),
            1.0f / (-c * (half.x * sn + eye * 2.0f * half.y)),
            1.0f - lighting * (1.0f - Abs(c)),
            turn <= 0.0f ? 1.0f : (turn >= 1.0f ? 2.0f : 0.0f)};
  }
  static Setup PrepareShading(const ShadeConstants& k) {
    Setup f{k.size,
            Vec2{1.0f, 1.0f} / k.size,
            Vec2{Clamp(Floor(k.prm[SlotOf(kParams, "Columns")] + 0.5f), 1.0f, kMostColumns),
                 Clamp(Floor(k.prm[SlotOf(kParams, "Rows")] + 0.5f), 1.0f, kMostRows)},
            k.prm[SlotOf(kParams, "Axis")] > 0.5f,
            Background<GridFlip>(k),
            {}};
    const float stagger = k.prm[SlotOf(kParams, "Stagger")], order = k.prm[SlotOf(kParams, "Order")];
    const float seed = Floor(k.prm[SlotOf(kParams, "Seed")]);
    const float eye = EyeDistance(k.prm[SlotOf(kParams, "Perspective")]), lighting = k.prm[SlotOf(kParams, "Lighting")];
    float firstColumn[kMostColumns + 1], firstRow[kMostRows + 1];
    CellStarts(f.count.x, k.size.x, firstColumn);
    CellStarts(f.count.y, k.size.y, firstRow);
    for (int y = 0; y < static_cast<int>(f.count.y); ++y) {
      for (int x = 0; x < static_cast<int>(f.count.x); ++x) {
        const float rank = Rank(order, Vec2{static_cast<float>(x), static_cast<float>(y)}, f.count, seed);
        const float turn = Ease(Clamp((k.progress - stagger * rank) / (1.0f - stagger), 0.0f, 1.0f), 4.0f);
        f.cards[y][x] = MakeCard(Vec2{firstColumn[x], firstRow[y]}, Vec2{firstColumn[x + 1], firstRow[y + 1]}, turn,
                                 f.level, eye, lighting, k.size.y);
      }
    }
    return f;
  }
  // Cards at rest show their picture where it lies; a turning card shows
  // the side facing the eye over the background.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2 px) {
    const int column = static_cast<int>(CellIndex(px.x, f.count.x, f.size.x));
    const int row = static_cast<int>(CellIndex(px.y, f.count.y, f.size.y));
    const Card& card = f.cards[row][column];
    const Vec2 centred = (px + Vec2{0.5f, 0.5f} - card.centre) * (1.0f / f.size.y);
    const Vec2 p = f.level ? Vec2{centred.y, centred.x} : centred;
    const Vec2 half = card.half;
    const float facing = card.sn * p.x - card.c * card.eye;
    const float t = card.reach / facing;
    const float a = t * p.x * card.c - (card.eye * (1.0f - t) + card.back) * card.sn, b = t * p.y;
    const bool front = facing < 0.0f;
    const Vec2 onCard = Vec2{front ? a + half.x : half.x - a, b + half.y} * card.toFace;
    const Vec2 face = f.level ? Vec2{onCard.y, onCard.x} : onCard;
    const Vec2 q = (card.first + face * card.extent) * f.perSize;
    const float inside = Min(half.x - Abs(a), half.y - Abs(b)) * f.size.y * facing * card.perReach;
    const bool resting = card.rest > 0.5f;
    return {resting ? uv.x : q.x,
            resting ? uv.y : q.y,
            (resting ? card.rest > 1.5f : !front) ? 1.0f : 0.0f,
            resting ? 1.0f : card.light,
            resting ? 1.0f : (t > 0.0f ? Edge(inside, 1.0f) : 0.0f),
            1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time where the four lie on one card; one at a time where they straddle two.
  // The cards of a row are stepped through along it: a card's first column is where CellIndex moves to it.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const int row = static_cast<int>(CellIndex(at.py, f.count.y, f.size.y));
    const int columns = static_cast<int>(f.count.x);
    const float sw = f.level ? 1.0f : 0.0f, kept = 1.0f - sw, perHeight = 1.0f / f.size.y;
    int column = static_cast<int>(CellIndex(static_cast<float>(at.first), f.count.x, f.size.x));
    const auto nextStart = [&f, row, columns](int c) { return c + 1 < columns ? f.cards[row][c + 1].first.x : 1e30f; };
    float next = nextStart(column);
    for (int i = 0; i < at.count; i += 4) {
      const float x = static_cast<float>(at.first + i);
      while (x >= next) next = nextStart(++column);
      if (x + 3.0f >= next) {
        for (int k = i; k < i + 4 && k < at.count; ++k) {
          const float px = static_cast<float>(at.first + k);
          PutLook(LookAt(f, Vec2{(px + 0.5f) * at.perWidth, at.v}, Vec2{px, at.py}), k, out);
        }
        continue;
      }
      const Card& card = f.cards[row][column];
      if (card.rest > 0.5f) {
        Store(at.U(i), out->x + i);
        Store(at.v, out->y + i);
        Store(card.rest > 1.5f ? 1.0f : 0.0f, out->second + i);
        Store(1.0f, out->light + i);
        Store(1.0f, out->cover + i);
        Store(1.0f, out->underLight + i);
        continue;
      }
      const F4 cx = (at.X(i) + 0.5f - card.centre.x) * perHeight;
      const float cy = (at.py + 0.5f - card.centre.y) * perHeight;
      const F4 px = cx * kept + cy * sw, py = cx * sw + cy * kept;
      const F4 facing = F4(card.sn) * px - card.c * card.eye;
      const F4 t = F4(card.reach) / facing;
      const F4 a = t * px * card.c - (F4(card.eye) * (F4(1.0f) - t) + card.back) * card.sn, b = t * py;
      const Mask4 front = facing < 0.0f;
      const F4 onX = Select(front, a + card.half.x, F4(card.half.x) - a) * card.toFace.x;
      const F4 onY = (b + card.half.y) * card.toFace.y;
      const F4 inside = Min(F4(card.half.x) - Abs(a), F4(card.half.y) - Abs(b)) * f.size.y * facing * card.perReach;
      Store((F4(card.first.x) + (onX * kept + onY * sw) * card.extent.x) * f.perSize.x, out->x + i);
      Store((F4(card.first.y) + (onX * sw + onY * kept) * card.extent.y) * f.perSize.y, out->y + i);
      Store(Select(front, 0.0f, 1.0f), out->second + i);
      Store(card.light, out->light + i);
      Store(Select(t > 0.0f, Edge1(inside), 0.0f), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup& f) { return {f.background, 0.0f, false}; }
  static constexpr const char* kGlsl = R"(
float rank(float order, vec2 cell, vec2 count, float seed) {
  if (order < 0.5) return (cell.x + 0.5) / count.x;
  if (order < 1.5) return (cell.y + 0.5) / count.y;
  if (order < 2.5) return (cell.x + cell.y + 1.0) / (count.x + count.y);
  return hash3(cell.x, cell.y, seed);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 count = vec2(max(1.0, floor(COLUMNS + 0.5)), max(1.0, floor(ROWS + 0.5)));
  vec2 cell = vec2(cellIndex(px.x, count.x, size.x), cellIndex(px.y, count.y, size.y));
  float turn = ease(clamp((progress - STAGGER * rank(ORDER, cell, count, floor(SEED))) / (1.0 - STAGGER), 0.0, 1.0), 4.0);
  if (turn <= 0.0) return curA();
  if (turn >= 1.0) return curB();
  vec2 first = ceil((cell * size - 0.5) / count);
  vec2 last = ceil(((cell + 1.0) * size - 0.5) / count);
  bool level = AXIS > 0.5;
  float unit = 1.0 / size.y;
  vec2 halfExtent = (last - first) * (0.5 * unit);
  vec2 p = (px + 0.5 - (first + last) * 0.5) * unit;
  if (level) {
    halfExtent = halfExtent.yx;
    p = p.yx;
  }
  float c = 1.0 - 2.0 * turn;
  float sn = 2.0 * sqrt(turn * (1.0 - turn));
  float eye = mix(8.0, 1.5, PERSPECTIVE) * 2.0 * halfExtent.y;
  float back = halfExtent.x * sn;
  float facing = sn * p.x - c * eye;
  float t = -c * (back + eye) / facing;
  float a = t * p.x * c - (eye * (1.0 - t) + back) * sn;
  float b = t * p.y;
  bool front = facing < 0.0;
  vec2 face = vec2((front ? a + halfExtent.x : halfExtent.x - a) / (2.0 * halfExtent.x),
                   (b + halfExtent.y) / (2.0 * halfExtent.y));
  if (level) face = face.yx;
  vec2 q = (first + face * (last - first)) / size;
  vec4 colour = scaleRgb(front ? sampleA(q) : sampleB(q), 1.0 - LIGHTING * (1.0 - abs(c)));
  float inside = min(halfExtent.x - abs(a), halfExtent.y - abs(b)) * size.y / t;
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  return mix(background, colour, t > 0.0 ? edge(inside, 1.0) : 0.0);
}
)";
};

// The outgoing picture tumbles away from the viewer, turning over and
// drifting, while the incoming one fades up behind it.
struct Tumble {
  static constexpr auto kParams = Join(
      {
          Popup("Direction", 3, kDirections, "The way the outgoing picture falls away."),
          Slider("Spin", 1.0f, 0.0f, 3.0f, "How many half turns the picture makes as it falls away."),
          Slider("Distance", 4.0f, 1.0f, 10.0f, "How far the picture falls away, in picture heights."),
      },
      kTurnParams);
  static constexpr PresetSpec kPresets[] = {
      {"Tumble Down", {}},
      {"Tumble Left", {{"Direction", 0}}},
      {"Spin Away", {{"Spin", 3.0f}}},
      {"Fall Far", {{"Distance", 9.0f}, {"Spin", 0.5f}}},
      {"Onto Transparent", {{"Transparent", 1.0f}}},
  };

  // What every pixel of one render shares: where the picture is and how it is turned.
  struct Setup {
    float aspect = 1.0f;
    float pixels = 0.0f;  // the frame's height in pixels
    float eye = 0.0f;     // see EyeDistance
    Vec3 centre;          // of the picture
    Vec3 u, v, n;         // the picture's axes across and down, and the way its front faces
    float light = 1.0f;   // of the picture's front
    float fade = 1.0f;    // how much of the picture is left
    Vec4 background;
    float incoming = 0.0f;  // how far the incoming picture has faded up from the background
    Vec2 size;              // of the frame, in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 direction = DirectionVector(k.prm[SlotOf(kParams, "Direction")]);
    const float away = k.progress * k.progress;
    // Turned about the axis across its motion, leading edge first, then twisted in its own plane.
    const float angle = kPi * k.prm[SlotOf(kParams, "Spin")] * away, twist = 0.3f * angle;
    const float c = std::cos(angle), sn = std::sin(angle), ct = std::cos(twist), st = std::sin(twist);
    const Vec2 axis{-direction.y, direction.x};
    const Vec3 u0{c + axis.x * axis.x * (1.0f - c), axis.x * axis.y * (1.0f - c), -axis.y * sn};
    const Vec3 v0{axis.x * axis.y * (1.0f - c), c + axis.y * axis.y * (1.0f - c), axis.x * sn};
    const Vec3 u{u0.x * ct - u0.y * st, u0.x * st + u0.y * ct, u0.z};
    const Vec3 v{v0.x * ct - v0.y * st, v0.x * st + v0.y * ct, v0.z};
    const Vec3 n = Cross(u, v);
    return {k.aspect,
            k.size.y,
            EyeDistance(k.prm[SlotOf(kParams, "Perspective")]),
            Vec3{0.8f * away * direction.x, 0.8f * away * direction.y, -k.prm[SlotOf(kParams, "Distance")] * away},
            u,
            v,
            n,
            1.0f - k.prm[SlotOf(kParams, "Lighting")] * (1.0f - Abs(n.z)),
            1.0f - Ramp(0.7f, 1.0f, k.progress),
            Background<Tumble>(k),
            Ramp(0.0f, 0.85f, k.progress),
            k.size};
  }
  // The picture's corners as the eye sees them.
  static PixelBox Bounds(const Setup& f) {
    Vec3 corners[4];
    for (int i = 0; i < 4; ++i) {
      const float a = (i & 1) ? 0.5f * f.aspect : -0.5f * f.aspect, b = (i & 2) ? 0.5f : -0.5f;
      corners[i] = {f.centre.x + a * f.u.x + b * f.v.x, f.centre.y + a * f.u.y + b * f.v.y,
                    f.centre.z + a * f.u.z + b * f.v.z};
    }
    return SeenBox(corners, 4, f.eye, f.aspect, TurnWeights(), f.size);
  }
  // The falling picture over the incoming one fading up from the background.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const Vec3 ray{(uv.x - 0.5f) * f.aspect, uv.y - 0.5f, -f.eye};
    const float facing = Dot(f.n, ray);
    const float t = (f.n.x * f.centre.x + f.n.y * f.centre.y + f.n.z * (f.centre.z - f.eye)) / facing;
    const Vec3 hit{t * ray.x - f.centre.x, t * ray.y - f.centre.y, f.eye * (1.0f - t) - f.centre.z};
    const float a = Dot(hit, f.u), b = Dot(hit, f.v), halfWidth = 0.5f * f.aspect;
    const bool front = facing < 0.0f;
    const float inside = Min(halfWidth - Abs(a), 0.5f - Abs(b)) * f.pixels / t;
    return {(front ? a : -a) / (2.0f * halfWidth) + 0.5f, b + 0.5f, 0.0f, front ? f.light : 0.5f * f.light,
            t > 0.0f ? Edge(inside, 1.0f) * f.fade : 0.0f, 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time: along a row the ray moves in a straight line.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const float ry = at.v - 0.5f, rz = -f.eye, halfWidth = 0.5f * f.aspect;
    const float reach = f.n.x * f.centre.x + f.n.y * f.centre.y + f.n.z * (f.centre.z - f.eye);
    for (int i = 0; i < at.count; i += 4) {
      const F4 rx = (at.U(i) - 0.5f) * f.aspect;
      const F4 facing = F4(f.n.x) * rx + f.n.y * ry + f.n.z * rz;
      const F4 t = F4(reach) / facing;
      const F4 hx = t * rx - f.centre.x, hy = t * ry - f.centre.y, hz = F4(f.eye) * (F4(1.0f) - t) - f.centre.z;
      const F4 a = hx * f.u.x + hy * f.u.y + hz * f.u.z, b = hx * f.v.x + hy * f.v.y + hz * f.v.z;
      const Mask4 front = facing < 0.0f;
      const F4 inside = Min(F4(halfWidth) - Abs(a), F4(0.5f) - Abs(b)) * f.pixels / t;
      Store(Select(front, a, -a) / (2.0f * halfWidth) + 0.5f, out->x + i);
      Store(b + 0.5f, out->y + i);
      Store(0.0f, out->second + i);
      Store(Select(front, f.light, 0.5f * f.light), out->light + i);
      Store(Select(t > 0.0f, Edge1(inside) * f.fade, 0.0f), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup& f) { return {f.background, f.incoming, true}; }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  float away = progress * progress;
  float angle = PI * SPIN * away;
  float twist = 0.3 * angle;
  float c = cos(angle);
  float sn = sin(angle);
  float ct = cos(twist);
  float st = sin(twist);
  vec2 axis = vec2(-direction.y, direction.x);
  vec3 u0 = vec3(c + axis.x * axis.x * (1.0 - c), axis.x * axis.y * (1.0 - c), -axis.y * sn);
  vec3 v0 = vec3(axis.x * axis.y * (1.0 - c), c + axis.y * axis.y * (1.0 - c), axis.x * sn);
  vec3 u = vec3(u0.x * ct - u0.y * st, u0.x * st + u0.y * ct, u0.z);
  vec3 v = vec3(v0.x * ct - v0.y * st, v0.x * st + v0.y * ct, v0.z);
  vec3 n = cross(u, v);
  float eye = mix(8.0, 1.5, PERSPECTIVE);
  vec3 centre = vec3(0.8 * away * direction.x, 0.8 * away * direction.y, -DISTANCE * away);
  vec3 ray = vec3((uv.x - 0.5) * aspect, uv.y - 0.5, -eye);
  float facing = dot(n, ray);
  float t = (n.x * centre.x + n.y * centre.y + n.z * (centre.z - eye)) / facing;
  vec3 hit = vec3(t * ray.x - centre.x, t * ray.y - centre.y, eye * (1.0 - t) - centre.z);
  float a = dot(hit, u);
  float b = dot(hit, v);
  float halfWidth = 0.5 * aspect;
  bool front = facing < 0.0;
  vec2 q = vec2((front ? a : -a) / (2.0 * halfWidth) + 0.5, b + 0.5);
  float light = 1.0 - LIGHTING * (1.0 - abs(n.z));
  vec4 picture = scaleRgb(sampleA(q), front ? light : 0.5 * light);
  float inside = min(halfWidth - abs(a), 0.5 - abs(b)) * size.y / t;
  float cover = t > 0.0 ? edge(inside, 1.0) * (1.0 - ramp(0.7, 1.0, progress)) : 0.0;
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  return mix(mix(background, curB(), ramp(0.0, 0.85, progress)), picture, cover);
}
)";
};

// The camera stands inside a box and turns from the wall that shows the
// outgoing picture to the wall beside it, which shows the incoming one. The
// camera sees exactly one wall at either end, so the box is as deep as it is
// wide; half-way it may zoom in to keep the floor and ceiling out of sight.
struct InsideCube {
  static constexpr auto kParams = Join(
      {
          Popup("Direction", 0, kDirections, "The way the pictures move as the camera turns."),
          Slider("Zoom", 0.6f, 0.0f, 1.0f, "How far the camera zooms in half-way, hiding the floor and ceiling."),
          Slider("Lighting", 0.4f, 0.0f, 1.0f, kLightingTip),
      },
      kBackgroundParams);
  static constexpr PresetSpec kPresets[] = {
      {"Turn Left", {}},
      {"Turn Right", {{"Direction", 1}}},
      {"Turn Up", {{"Direction", 2}}},
      {"Whole Room", {{"Zoom", 0.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    float progress = 0.0f;
    float aspect = 1.0f;
    TurnWay way;            // from the direction
    float c = 1.0f;         // cosine and sine of the angle the camera has turned
    float sn = 0.0f;
    float focal = 0.0f;     // distance from the camera to the screen, in picture heights
    float lightA = 1.0f;    // of the walls
    float lightB = 1.0f;
    Vec4 background;
    Vec2 half;              // of a wall, as TurnFrame gives it
    Vec2 toFace;            // from a point of a wall to its picture: 1 / (2 half)
    float perHalf = 0.0f;   // the frame's height in pixels over half.x
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const TurnWay way = TurnWayOf(k.prm[SlotOf(kParams, "Direction")]);
    const float angle = 0.5f * kPi * Ease(k.progress, 4.0f);
    const float c = std::cos(angle), sn = std::sin(angle);
    const float lighting = k.prm[SlotOf(kParams, "Lighting")];
    // Without zoom the camera sees exactly the width of a wall.
    const float zoom = 1.0f + 0.4142f * k.prm[SlotOf(kParams, "Zoom")] * Bump(k.progress);
    const Vec2 half = way.level ? Vec2{0.5f, 0.5f * k.aspect} : Vec2{0.5f * k.aspect, 0.5f};
    return {k.progress,
            k.aspect,
            way,
            c,
            sn,
            half.x * zoom,
            1.0f - lighting * (1.0f - c),
            1.0f - lighting * (1.0f - sn),
            Background<InsideCube>(k),
            half,
            Vec2{0.5f / half.x, 0.5f / half.y},
            k.size.y / half.x};
  }
  // The wall of the outgoing picture over the wall beside it, over the background; where the edge
  // of the one meets the other, Shade.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const TurnFrame frame(uv, f.aspect, f.way);
    const Vec2 p = frame.point;
    const Vec3 ray{p.x * f.c + f.focal * f.sn, p.y, p.x * f.sn - f.focal * f.c};
    const float tA = -f.half.x / ray.z, tB = f.half.x / ray.x;
    const Vec2 hitA{tA * ray.x, tA * p.y}, hitB{tB * ray.z, tB * p.y};
    const Vec2 faceA = frame.ToPicture((hitA + f.half) * f.toFace), faceB = frame.ToPicture((hitB + f.half) * f.toFace);
    const float coverA =
        ray.z < 0.0f ? Edge(Min(f.half.x - hitA.x, f.half.y - Abs(hitA.y)) * -ray.z * f.perHalf, 1.0f) : 0.0f;
    const float coverB =
        ray.x > 0.0f ? Edge(Min(f.half.x - hitB.x, f.half.y - Abs(hitB.y)) * ray.x * f.perHalf, 1.0f) : 0.0f;
    const bool onA = (coverA >= 1.0f) | (coverB <= 0.0f);
    const bool between =
        (f.progress <= 0.0f) | (f.progress >= 1.0f) | ((coverA > 0.0f) & (coverA < 1.0f) & (coverB > 0.0f));
    return {onA ? faceA.x : faceB.x, onA ? faceA.y : faceB.y, onA ? 0.0f : 1.0f, onA ? f.lightA : f.lightB,
            between ? -1.0f : (onA ? coverA : coverB), 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time; the wall beside is left out where all four lie wholly on the first.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const bool ends = (f.progress <= 0.0f) | (f.progress >= 1.0f);
    for (int i = 0; i < at.count; i += 4) {
      const TurnLanes frame(at.U(i), at.v, f.aspect, TurnWeights(f.way));
      const F4 rayX = frame.x * f.c + f.focal * f.sn, rayZ = frame.x * f.sn - f.focal * f.c;
      const F4 tA = F4(-f.half.x) / rayZ;
      const F4 hitAx = tA * rayX, hitAy = tA * frame.y;
      F4 faceAx = 0.0f, faceAy = 0.0f, faceBx = 0.0f, faceBy = 0.0f;
      frame.ToPicture((hitAx + f.half.x) * f.toFace.x, (hitAy + f.half.y) * f.toFace.y, &faceAx, &faceAy);
      const F4 coverA = Select(rayZ < 0.0f,
                               Edge1(Min(F4(f.half.x) - hitAx, F4(f.half.y) - Abs(hitAy)) * -rayZ * f.perHalf), 0.0f);
      if (All(coverA >= 1.0f)) {
        Store(faceAx, out->x + i);
        Store(faceAy, out->y + i);
        Store(0.0f, out->second + i);
        Store(f.lightA, out->light + i);
        Store(ends ? F4(-1.0f) : coverA, out->cover + i);
        Store(1.0f, out->underLight + i);
        continue;
      }
      const F4 tB = F4(f.half.x) / rayX;
      const F4 hitBx = tB * rayZ, hitBy = tB * frame.y;
      frame.ToPicture((hitBx + f.half.x) * f.toFace.x, (hitBy + f.half.y) * f.toFace.y, &faceBx, &faceBy);
      const F4 coverB = Select(rayX > 0.0f,
                               Edge1(Min(F4(f.half.x) - hitBx, F4(f.half.y) - Abs(hitBy)) * rayX * f.perHalf), 0.0f);
      const Mask4 onA = (coverA >= 1.0f) | (coverB <= 0.0f);
      const Mask4 between = (coverA > 0.0f) & (coverA < 1.0f) & (coverB > 0.0f);
      Store(Select(onA, faceAx, faceBx), out->x + i);
      Store(Select(onA, faceAy, faceBy), out->y + i);
      Store(Select(onA, 0.0f, 1.0f), out->second + i);
      Store(Select(onA, f.lightA, f.lightB), out->light + i);
      Store(ends ? F4(-1.0f) : Select(between, -1.0f, Select(onA, coverA, coverB)), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup& f) { return {f.background, 0.0f, false}; }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    if (f.progress <= 0.0f) return s.A();
    if (f.progress >= 1.0f) return s.B();
    const TurnFrame frame(uv, f.aspect, f.way);
    const Vec2 p = frame.point;
    // The ray from the camera at the box's centre, turned towards the side wall x = half.x.
    const Vec3 ray{p.x * f.c + f.focal * f.sn, p.y, p.x * f.sn - f.focal * f.c};
    // Where the ray meets a wall it heads `toward` (the ray's part along the wall's normal), as a point of
    // the wall's picture, and how far inside that picture, in pixels.
    const auto onWall = [&](float toward, float across, Vec2* face) {
      const float t = f.half.x / toward;
      const Vec2 hit{t * across, t * p.y};
      *face = frame.ToPicture((hit + f.half) * f.toFace);
      return Min(f.half.x - hit.x, f.half.y - Abs(hit.y)) * toward * f.perHalf;
    };
    const auto beside = [&] {
      Vec2 face;
      const float inside = ray.x > 0.0f ? onWall(ray.x, ray.z, &face) : -1.0f;
      return Layer([&] { return f.background; }, [&] { return ScaleRgb(s.B(face), f.lightB); }, Edge(inside, 1.0f));
    };
    Vec2 face;
    const float inside = ray.z < 0.0f ? onWall(-ray.z, ray.x, &face) : -1.0f;
    return Layer(beside, [&] { return ScaleRgb(s.A(face), f.lightA); }, Edge(inside, 1.0f));
  }
  static constexpr auto kGlslText = JoinGlsl(kSpaceGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  if (progress <= 0.0) return curA();
  if (progress >= 1.0) return curB();
  Turn turn = turnFor(uv, DIRECTION);
  vec2 p = turn.point;
  vec2 halfExtent = turn.halfExtent;
  float angle = 0.5 * PI * ease(progress, 4.0);
  float c = cos(angle);
  float sn = sin(angle);
  float focal = halfExtent.x * (1.0 + 0.4142 * ZOOM * bump(progress));
  vec3 ray = vec3(p.x * c + focal * sn, p.y, p.x * sn - focal * c);
  vec4 colour = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  if (ray.x > 0.0) {
    float t = halfExtent.x / ray.x;
    vec2 hit = vec2(t * ray.z, t * p.y);
    vec2 face = turnToPicture(turn, (hit + halfExtent) / (2.0 * halfExtent));
    float inside = min(halfExtent.x - hit.x, halfExtent.y - abs(hit.y)) * size.y / t;
    colour = mix(colour, scaleRgb(sampleB(face), 1.0 - LIGHTING * (1.0 - sn)), edge(inside, 1.0));
  }
  if (ray.z < 0.0) {
    float t = -halfExtent.x / ray.z;
    vec2 hit = vec2(t * ray.x, t * p.y);
    vec2 face = turnToPicture(turn, (hit + halfExtent) / (2.0 * halfExtent));
    float inside = min(halfExtent.x - hit.x, halfExtent.y - abs(hit.y)) * size.y / t;
    colour = mix(colour, scaleRgb(sampleA(face), 1.0 - LIGHTING * (1.0 - c)), edge(inside, 1.0));
  }
  return colour;
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

}  // namespace

const TransitionDefinition kSwing = MakeDefinition<Swing>();
const TransitionDefinition kDoors = MakeDefinition<Doors>();
const TransitionDefinition kGridFlip = MakeDefinition<GridFlip>();
const TransitionDefinition kTumble = MakeDefinition<Tumble>();
const TransitionDefinition kInsideCube = MakeDefinition<InsideCube>();

}  // namespace Transitions
