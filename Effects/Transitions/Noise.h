// Random and wavy fields for the transitions that need them: smooth lattice
// noise made of the prelude's hash3 values, and a cheap sine-like wave.
//
// Each function is written twice with the same formula, as in ShadingMath.h:
// in C++ for the CPU and in kNoiseGlsl for the GLSL bodies that include it
// (GlslText.h). On the CPU a lattice value is three lookups in a table of the
// hash's permutation, which gives exactly Hash's value for whole numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Effects/Transitions/ShadingMath.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/TransitionParams.h"

namespace Transitions {
namespace NoiseTable {

inline constexpr int kPeriod = 289;

// Permute (ShadingMath.h) of 0 .. 288, worked out when the code is compiled.
constexpr std::array<uint16_t, kPeriod> MakePermutation() {
  std::array<uint16_t, kPeriod> table{};
  for (int x = 0; x < kPeriod; ++x) table[x] = static_cast<uint16_t>((34 * x + 1) * x % kPeriod);
  return table;
}
inline constexpr std::array<uint16_t, kPeriod> kPermutation = MakePermutation();

// The last step of Hash: Permute of 0 .. 288 divided by 289, as floats.
constexpr std::array<float, kPeriod> MakeHashValues() {
  std::array<float, kPeriod> table{};
  for (int x = 0; x < kPeriod; ++x) table[x] = static_cast<float>(kPermutation[x]) / static_cast<float>(kPeriod);
  return table;
}
inline constexpr std::array<float, kPeriod> kHashValue = MakeHashValues();

// A whole number held in a float, reduced into 0 .. 288 as ModPositive does;
// magnitudes beyond a million (and NaN) are clamped first.
inline int Wrap(float v) {
  const int i = static_cast<int>(Clamp(v, -1.0e6f, 1.0e6f)) % kPeriod;
  return i < 0 ? i + kPeriod : i;
}
inline int Next(int i) { return i + 1 == kPeriod ? 0 : i + 1; }
// A sum of two numbers of 0 .. 288 reduced into 0 .. 288.
inline int Reduced(int sum) { return sum < kPeriod ? sum : sum - kPeriod; }

}  // namespace NoiseTable

// Hash(i, j, seed) for arguments already reduced into 0 .. 288.
inline float LatticeHash(int i, int j, int seed) {
  using NoiseTable::kPermutation;
  using NoiseTable::Reduced;
  return NoiseTable::kHashValue[Reduced(kPermutation[Reduced(kPermutation[i] + j)] + seed)];
}

// Hash(i, j, seed) for any whole numbers.
inline float CellHash(float i, float j, float seed) {
  return LatticeHash(NoiseTable::Wrap(i), NoiseTable::Wrap(j), NoiseTable::Wrap(seed));
}

// Hermite blend of a position between two lattice points.
inline float Hermite(float t) { return t * t * (3.0f - 2.0f * t); }

// Smooth noise in [0, 1) over the plane: a hash value at every whole-number
// point, blended in between. `seed` is a whole number.
inline float ValueNoise(Vec2 p, float seed) {
  using NoiseTable::Next;
  using NoiseTable::Wrap;
  const float fx = Floor(p.x), fy = Floor(p.y);
  const float ux = Hermite(p.x - fx), uy = Hermite(p.y - fy);
  const int i0 = Wrap(fx), j0 = Wrap(fy), i1 = Next(i0), j1 = Next(j0), s = Wrap(seed);
  return Mix(Mix(LatticeHash(i0, j0, s), LatticeHash(i1, j0, s), ux),
             Mix(LatticeHash(i0, j1, s), LatticeHash(i1, j1, s), ux), uy);
}

// Two octaves of ValueNoise, in [0, 1).
inline float LayeredNoise(Vec2 p, float seed) {
  return 0.6f * ValueNoise(p, seed) + 0.4f * ValueNoise(p * 2.13f + Vec2{17.3f, 9.1f}, seed + 1.0f);
}

// ValueNoise at the pixel centres of one render, at the point
// (uv.x * scale.x + offset.x, uv.y * scale.y + offset.y) of each pixel:
// every output row's blend of the two lattice rows about it is worked out
// once, so that a pixel costs two lookups and one mix. Within rounding of
// ValueNoise (the blends run in the other order).
class ValueNoiseGrid {
 public:
  ValueNoiseGrid(Vec2 size, Vec2 scale, Vec2 offset, float seed) {
    using NoiseTable::Next;
    using NoiseTable::Wrap;
    const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
    m_column.resize(static_cast<std::size_t>(width));
    float first = 0.0f, last = 0.0f;
    for (int x = 0; x < width; ++x) {
      const float at = (static_cast<float>(x) + 0.5f) / size.x * scale.x + offset.x;
      const float fx = Floor(at);
      if (x == 0) first = fx;
      first = Min(first, fx);
      last = Max(last, fx);
      m_column[x] = {static_cast<int>(fx), Hermite(at - fx)};
    }
    m_lattice = static_cast<int>(last - first) + 2;
    for (Column& c : m_column) c.index -= static_cast<int>(first);
    m_rows.resize(static_cast<std::size_t>(height) * m_lattice);
    const int s = Wrap(seed);
    for (int y = 0; y < height; ++y) {
      const float at = (static_cast<float>(y) + 0.5f) / size.y * scale.y + offset.y;
      const float fy = Floor(at);
      const float uy = Hermite(at - fy);
      const int j0 = Wrap(fy), j1 = Next(j0);
      float* row = m_rows.data() + static_cast<std::size_t>(y) * m_lattice;
      for (int i = 0, wrapped = Wrap(first); i < m_lattice; ++i, wrapped = Next(wrapped)) {
        row[i] = Mix(LatticeHash(wrapped, j0, s), LatticeHash(wrapped, j1, s), uy);
      }
    }
  }
  // The noise at the centre of pixel (x, y) of the output.
  float At(int x, int y) const {
    const Column& c = m_column[static_cast<std::size_t>(x)];
    const float* row = m_rows.data() + static_cast<std::size_t>(y) * m_lattice + c.index;
    return Mix(row[0], row[1], c.blend);
  }

 private:
  struct Column {
    int index;    // of the lattice column left of the pixel, from the first one
    float blend;  // towards the next lattice column
  };
  std::vector<Column> m_column;
  std::vector<float> m_rows;  // per output row, the lattice columns blended down to it
  int m_lattice = 0;          // lattice columns per row
};

// LayeredNoise at the pixel centres of one render (see ValueNoiseGrid).
class LayeredNoiseGrid {
 public:
  LayeredNoiseGrid(Vec2 size, Vec2 scale, Vec2 offset, float seed)
      : m_coarse(size, scale, offset, seed),
        m_fine(size, scale * 2.13f, offset * 2.13f + Vec2{17.3f, 9.1f}, seed + 1.0f) {}
  float At(int x, int y) const { return 0.6f * m_coarse.At(x, y) + 0.4f * m_fine.At(x, y); }

 private:
  ValueNoiseGrid m_coarse;
  ValueNoiseGrid m_fine;
};

// Smooth noise in [0, 1) along a line: ValueNoise along the row y = 0.
inline float LineNoise(float x, float seed) {
  const float fx = Floor(x);
  const int i0 = NoiseTable::Wrap(fx), s = NoiseTable::Wrap(seed);
  return Mix(LatticeHash(i0, 0, s), LatticeHash(NoiseTable::Next(i0), 0, s), Hermite(x - fx));
}

// A sine-like wave of period 1 between -1 and 1, made of two parabolas: a
// floor and a few multiplications where sin would be a call per pixel (the
// floor of ShapeMath.h, so that loops of it run on vectors).
inline float Wave(float t) {
  const float f = FractOf(t);
  const float g = f < 0.5f ? f : f - 0.5f;
  const float arch = 16.0f * g * (0.5f - g);
  return f < 0.5f ? arch : -arch;
}

// The slider that chooses the pattern of the transitions built on noise, and
// its value as the whole number the noise functions take.
inline constexpr ParamSpec kSeedParam = Slider("Seed", 0.0f, 0.0f, 100.0f, "Chooses another random pattern.");
inline float SeedOf(float value) { return Floor(value + 0.5f); }

// The same functions for GLSL bodies, on the prelude's hash3.
inline constexpr char kNoiseGlsl[] = R"(
float hermite(float t) { return t * t * (3.0 - 2.0 * t); }
float valueNoise(vec2 p, float seed) {
  vec2 i = floor(p);
  float ux = hermite(p.x - i.x);
  float uy = hermite(p.y - i.y);
  return mix(mix(hash3(i.x, i.y, seed), hash3(i.x + 1.0, i.y, seed), ux),
             mix(hash3(i.x, i.y + 1.0, seed), hash3(i.x + 1.0, i.y + 1.0, seed), ux), uy);
}
float layeredNoise(vec2 p, float seed) {
  return 0.6 * valueNoise(p, seed) + 0.4 * valueNoise(p * 2.13 + vec2(17.3, 9.1), seed + 1.0);
}
float lineNoise(float x, float seed) {
  float i = floor(x);
  return mix(hash3(i, 0.0, seed), hash3(i + 1.0, 0.0, seed), hermite(x - i));
}
float wave(float t) {
  float f = fract(t);
  float g = f < 0.5 ? f : f - 0.5;
  float arch = 16.0 * g * (0.5 - g);
  return f < 0.5 ? arch : -arch;
}
)";

}  // namespace Transitions
