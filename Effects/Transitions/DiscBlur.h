// The disc blur of the transitions on the CPU: sixteen bilinear taps on a
// golden-angle spiral filling a disc, the same taps as the prelude's
// discBlurA / discBlurB (GlslProgram.cpp).
//
// The taps sit at the same offsets from every output pixel, so their
// positions and bilinear weights are worked out once per render
// (DiscKernel). Where every tap of a pixel falls inside the frame, a row of
// such pixels is the sum of sixteen shifted, weighted copies of pairs of
// source rows, a loop the compiler turns into vector code; pixels near the
// left and right edges, and frames whose size differs from the output's,
// take the sixteen bilinear samples one by one. Rows above and below the
// frame repeat its edge rows, as clamped samples do.
//
// A frame of the output's size is blurred once per render instead (SoftFrame):
// averaged over square cells, blurred with a disc of a few cells from running
// sums, and read back bilinearly. Its cost does not grow with the radius, and
// it gives the smooth disc the sixteen taps stand for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Common/ParallelRows.h"

#include "Effects/Transitions/FrameAccess.h"
#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

inline constexpr int kDiscBlurTaps = 16;
inline constexpr float kGoldenAngle = 2.39996323f;

// Offset in pixels of tap `i` of a disc blur of `radius` pixels.
inline Vec2 DiscTapOffset(int i, float radius) {
  const float fi = static_cast<float>(i);
  const float reach = radius * std::sqrt((fi + 0.5f) / static_cast<float>(kDiscBlurTaps));
  return {std::cos(fi * kGoldenAngle) * reach, std::sin(fi * kGoldenAngle) * reach};
}

// The taps of one disc blur: whole-pixel offsets and bilinear weights (the
// tap's share of the sum included).
struct DiscKernel {
  bool active = false;  // radius of half a pixel or more; otherwise the pixel itself
  Vec2 offset[kDiscBlurTaps];  // in pixels
  int dx[kDiscBlurTaps] = {};
  int dy[kDiscBlurTaps] = {};
  float weight[kDiscBlurTaps][4] = {};  // upper left, upper right, lower left, lower right
  int minDx = 0;
  int maxDx = 0;

  DiscKernel() = default;
  explicit DiscKernel(float radius) : active(radius >= 0.5f) {
    if (!active) return;
    const float share = 1.0f / static_cast<float>(kDiscBlurTaps);
    for (int i = 0; i < kDiscBlurTaps; ++i) {
      offset[i] = DiscTapOffset(i, radius);
      const float fx = std::floor(offset[i].x), fy = std::floor(offset[i].y);
      const float tx = offset[i].x - fx, ty = offset[i].y - fy;
      dx[i] = static_cast<int>(fx);
      dy[i] = static_cast<int>(fy);
      weight[i][0] = (1.0f - tx) * (1.0f - ty) * share;
      weight[i][1] = tx * (1.0f - ty) * share;
      weight[i][2] = (1.0f - tx) * ty * share;
      weight[i][3] = tx * ty * share;
      minDx = i == 0 || dx[i] < minDx ? dx[i] : minDx;
      maxDx = i == 0 || dx[i] > maxDx ? dx[i] : maxDx;
    }
  }
};

namespace Detail {

// Channel value `i` of a row as stored: bytes (scaled later) or floats.
template <class Format>
inline float StoredChannel(const uint8_t* row, std::ptrdiff_t i) {
  if constexpr (Format::kDepth == 16) {
    return Pixel::LoadFloat(row + 4 * i);
  } else {
    return row[i];
  }
}

// Adds one tap to 4 x count channels: upper and lower are the tap's source rows at its first pixel.
template <class Format>
inline void AddTap(const uint8_t* __restrict upper, const uint8_t* __restrict lower, const float* w, int count,
                   float* __restrict sum) {
  for (int i = 0; i < 4 * count; ++i) {
    sum[i] += w[0] * StoredChannel<Format>(upper, i) + w[1] * StoredChannel<Format>(upper, i + 4) +
              w[2] * StoredChannel<Format>(lower, i) + w[3] * StoredChannel<Format>(lower, i + 4);
  }
}

}  // namespace Detail

// Disc-blurred pixels [first, first + count) of output row y of an output of
// `outSize` pixels, as 4 x count floats in memory order. Pixels whose taps
// are not all inside `f` take bilinear samples at normalised coordinates, as
// the prelude does.
template <class Format>
void DiscBlurSpan(const Pixel::SampleFrame& f, const DiscKernel& kernel, Vec2 outSize, int y, int first, int count,
                  float* dst) {
  for (int i = 0; i < 4 * count; ++i) dst[i] = 0.0f;
  const bool sameSize = f.widthF == outSize.x && f.heightF == outSize.y;
  // Columns whose taps and their right-hand neighbours all lie inside the frame.
  int lo = first, hi = first;
  if (sameSize) {
    lo = std::max(first, -kernel.minDx);
    hi = std::min(first + count, f.width - 1 - kernel.maxDx);
    if (hi < lo) hi = lo = first;
  }
  if (hi > lo) {
    const float scale = Format::kDepth == 16 ? 1.0f : Pixel::kInv255;
    for (int t = 0; t < kDiscBlurTaps; ++t) {
      const int row0 = static_cast<int>(Clamp(static_cast<float>(y + kernel.dy[t]), 0.0f, f.heightF - 1.0f));
      const int row1 = static_cast<int>(Clamp(static_cast<float>(y + kernel.dy[t] + 1), 0.0f, f.heightF - 1.0f));
      const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(lo + kernel.dx[t]) * Format::kDepth;
      const float w[4] = {kernel.weight[t][0] * scale, kernel.weight[t][1] * scale, kernel.weight[t][2] * scale,
                          kernel.weight[t][3] * scale};
      Detail::AddTap<Format>(f.top + row0 * f.rowStep + column, f.top + row1 * f.rowStep + column, w, hi - lo,
                             dst + 4 * (lo - first));
    }
  }
  const float v = (static_cast<float>(y) + 0.5f) / outSize.y;
  for (int x = first; x < first + count; ++x) {
    if (x >= lo && x < hi) continue;
    const Vec2 uv{(static_cast<float>(x) + 0.5f) / outSize.x, v};
    Pixel::Float4 sum{};
    for (int t = 0; t < kDiscBlurTaps; ++t) sum += Pixel::SampleStored<Format>(f, uv + kernel.offset[t] / outSize);
    for (int c = 0; c < 4; ++c) dst[4 * (x - first) + c] = sum[c] * (1.0f / static_cast<float>(kDiscBlurTaps));
  }
}

// A disc-blurred copy of one frame, made once per render and read by every
// band of rows. The frame is averaged over cells of `step` x `step` pixels,
// `step` chosen so that the disc spans a few cells; each cell becomes the mean
// of the cells whose centres lie in the disc round it (one box of a row per row
// of the disc, from the row's running sums); pixels are bilinear between cell
// centres. Cells beyond the frame repeat its edge cells, as clamped samples do.
class SoftFrame {
 public:
  // Disc radius in cells, at least, once cells are wider than a pixel; the cell size follows from it.
  static constexpr float kCellsPerRadius = 4.0f;

  template <class Format>
  static std::shared_ptr<const SoftFrame> Make(const FrameView& frame, float radius) {
    auto soft = std::make_shared<SoftFrame>(frame.width, frame.height, radius);
    soft->Average<Format>(frame);
    soft->BlurCells();
    return soft;
  }

  SoftFrame(int width, int height, float radius)
      : m_step(std::max(1, static_cast<int>(radius / kCellsPerRadius))),
        m_cellsX((width + m_step - 1) / m_step),
        m_cellsY((height + m_step - 1) / m_step),
        m_radius(DiscRadius(radius, m_step)),
        m_width(width),
        m_height(height) {
    m_columns.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) m_columns[x] = Between(x, m_cellsX);
  }

  // Blurred pixels [first, first + count) of picture row y (inside the
  // frame), as 4 x count floats in memory order.
  void Span(int y, int first, int count, float* dst) const {
    const Lerp row = Between(y, m_cellsY);
    const float* upper = m_cells.data() + static_cast<std::size_t>(row.index) * m_cellsX * 4;
    const float* lower = m_cells.data() + static_cast<std::size_t>(row.next) * m_cellsX * 4;
    for (int i = 0; i < count; ++i) {
      const Lerp& column = m_columns[static_cast<std::size_t>(std::min(first + i, m_width - 1))];
      const Pixel::Float4 high = Cell(upper, column.index) * (1.0f - column.t) + Cell(upper, column.next) * column.t;
      const Pixel::Float4 low = Cell(lower, column.index) * (1.0f - column.t) + Cell(lower, column.next) * column.t;
      const Pixel::Float4 mixed = high * (1.0f - row.t) + low * row.t;
      std::memcpy(dst + 4 * i, &mixed, sizeof mixed);
    }
  }

  // The same pixels read in two steps, for callers that work on whole rows:
  // the cells mixed down to picture row y (RowOfCells, 4 x CellsAcross()
  // floats), then each pixel x between the two cells of CellsOf(x).
  int CellsAcross() const { return m_cellsX; }
  void RowOfCells(int y, float* dst) const {
    const Lerp row = Between(y, m_cellsY);
    const float* upper = m_cells.data() + static_cast<std::size_t>(row.index) * m_cellsX * 4;
    const float* lower = m_cells.data() + static_cast<std::size_t>(row.next) * m_cellsX * 4;
    for (int i = 0; i < 4 * m_cellsX; ++i) dst[i] = upper[i] * (1.0f - row.t) + lower[i] * row.t;
  }
  // The cells column x lies between and the share of the second.
  void CellsOf(int x, int* index, int* next, float* t) const {
    const Lerp& column = m_columns[static_cast<std::size_t>(std::min(x, m_width - 1))];
    *index = column.index;
    *next = column.next;
    *t = column.t;
  }
  // Whether `other` has cells of the same size and number.
  bool SameCells(const SoftFrame& other) const {
    return m_step == other.m_step && m_width == other.m_width && m_height == other.m_height;
  }

 private:
  // The disc's radius in cells of `step` pixels. Averaging over cells and
  // reading back between their centres blur too, by a variance of step^2 / 4
  // along each axis; the disc (variance radius^2 / 4) gives that much up.
  static float DiscRadius(float radius, int step) {
    const float cell = static_cast<float>(step);
    return step == 1 ? radius : std::sqrt(radius * radius - cell * cell) / cell;
  }
  // Two neighbouring cells and the share of the second at one pixel.
  struct Lerp {
    int index = 0;
    int next = 0;
    float t = 0.0f;
  };
  Lerp Between(int pixel, int cells) const {
    const float at = Clamp((static_cast<float>(pixel) + 0.5f) / static_cast<float>(m_step) - 0.5f, 0.0f,
                           static_cast<float>(cells - 1));
    const int index = static_cast<int>(at);
    return {index, std::min(index + 1, cells - 1), at - static_cast<float>(index)};
  }
  static Pixel::Float4 Cell(const float* row, int i) {
    Pixel::Float4 v;
    std::memcpy(&v, row + 4 * i, sizeof v);
    return v;
  }
  std::size_t Bytes() const { return static_cast<std::size_t>(m_cellsX) * 16 * static_cast<std::size_t>(m_step); }

  // Each cell becomes the mean of the frame's pixels in it.
  template <class Format>
  void Average(const FrameView& frame) {
    m_means.assign(static_cast<std::size_t>(m_cellsX) * m_cellsY * 4, 0.0f);
    Common::ParallelRows(m_cellsY, Bytes(), [this, &frame](int begin, int end) {
      std::vector<float> row(static_cast<std::size_t>(m_width) * 4);
      for (int j = begin; j < end; ++j) {
        float* cells = m_means.data() + static_cast<std::size_t>(j) * m_cellsX * 4;
        const int top = j * m_step, bottom = std::min(top + m_step, m_height);
        for (int y = top; y < bottom; ++y) {
          Format::LoadRow(frame.PictureRow(y), m_width, row.data());
          for (int i = 0; i < m_cellsX; ++i) {
            const int left = i * m_step, right = std::min(left + m_step, m_width);
            float sum[4] = {};
            for (int x = left; x < right; ++x)
              for (int c = 0; c < 4; ++c) sum[c] += row[4 * x + c];
            for (int c = 0; c < 4; ++c) cells[4 * i + c] += sum[c];
          }
        }
        for (int i = 0; i < m_cellsX; ++i) {
          const int columns = std::min(i * m_step + m_step, m_width) - i * m_step;
          const float per = 1.0f / static_cast<float>(columns * (bottom - top));
          for (int c = 0; c < 4; ++c) cells[4 * i + c] *= per;
        }
      }
    });
  }

  // The disc blur of the cell means, into m_cells.
  void BlurCells() {
    const int reach = static_cast<int>(m_radius);
    const int pad = reach + 1;
    const int sums = m_cellsX + 2 * pad + 1;  // running sums of a row, edge cells repeated
    std::vector<float> running(static_cast<std::size_t>(m_cellsY) * sums * 4);
    Common::ParallelRows(m_cellsY, Bytes(), [&](int begin, int end) {
      for (int j = begin; j < end; ++j) {
        const float* cells = m_means.data() + static_cast<std::size_t>(j) * m_cellsX * 4;
        float* sum = running.data() + static_cast<std::size_t>(j) * sums * 4;
        for (int c = 0; c < 4; ++c) sum[c] = 0.0f;
        for (int k = 1; k < sums; ++k) {
          const int i = std::clamp(k - 1 - pad, 0, m_cellsX - 1);
          for (int c = 0; c < 4; ++c) sum[4 * k + c] = sum[4 * (k - 1) + c] + cells[4 * i + c];
        }
      }
    });
    // Half the width of the disc's row at each distance from its middle row.
    std::vector<int> half(static_cast<std::size_t>(reach) + 1);
    int count = 0;
    for (int dy = -reach; dy <= reach; ++dy) {
      const float d = static_cast<float>(dy);
      half[std::abs(dy)] = static_cast<int>(std::sqrt(m_radius * m_radius - d * d) + 0.5f);
      count += 2 * half[std::abs(dy)] + 1;
    }
    const float per = 1.0f / static_cast<float>(count);
    m_cells.assign(m_means.size(), 0.0f);
    Common::ParallelRows(m_cellsY, Bytes(), [&](int begin, int end) {
      for (int j = begin; j < end; ++j) {
        float* out = m_cells.data() + static_cast<std::size_t>(j) * m_cellsX * 4;
        for (int dy = -reach; dy <= reach; ++dy) {
          const float* sum = running.data() + static_cast<std::size_t>(std::clamp(j + dy, 0, m_cellsY - 1)) * sums * 4;
          const int h = half[std::abs(dy)];
          const float* hi = sum + 4 * (pad + h + 1);
          const float* lo = sum + 4 * (pad - h);
          for (int i = 0; i < 4 * m_cellsX; ++i) out[i] += hi[i] - lo[i];
        }
        for (int i = 0; i < 4 * m_cellsX; ++i) out[i] *= per;
      }
    });
    m_means = {};
  }

  const int m_step;    // pixels per cell, across and down
  const int m_cellsX;  // cells per row
  const int m_cellsY;  // rows of cells
  const float m_radius;  // of the disc, in cells
  const int m_width;
  const int m_height;
  std::vector<Lerp> m_columns;  // the cells each column of pixels lies between
  std::vector<float> m_means;   // 4 floats a cell, before the blur
  std::vector<float> m_cells;   // 4 floats a cell, blurred
};

}  // namespace Transitions
