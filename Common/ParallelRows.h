// ParallelRows: runs a row-band function over the rows of a picture, split
// across the machine's cores when the picture is large enough to pay for it.
//
// The caller's function receives a half-open band [begin, end) of row indices
// and must only touch those rows; bands never overlap and together cover
// [0, rows) exactly once. The call returns when every band is done. Small
// pictures, and every call on a one-core machine, run on the calling thread.
// Threads are started for the call and joined before it returns, so nothing
// outlives it and no state is shared between calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace Common {

// Work below this many bytes runs on the calling thread: starting a thread
// costs tens of microseconds, about what one core needs for this much.
constexpr std::size_t kParallelRowsMinBytes = 512 * 1024;

// At most this many threads (the caller included) work on one picture;
// beyond it memory bandwidth, not arithmetic, is the limit.
constexpr unsigned kParallelRowsMaxThreads = 8;

// How many bands a picture of `rows` rows of `bytesPerRow` bytes is cut into.
inline unsigned ParallelRowsBandCount(int rows, std::size_t bytesPerRow) {
  if (rows <= 1) return 1;
  const std::size_t total = static_cast<std::size_t>(rows) * bytesPerRow;
  if (total < kParallelRowsMinBytes) return 1;
  unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) cores = 1;
  const std::size_t bySize = total / (kParallelRowsMinBytes / 2);
  const std::size_t bands = std::min<std::size_t>({cores, kParallelRowsMaxThreads, bySize,
                                                   static_cast<std::size_t>(rows)});
  return static_cast<unsigned>(std::max<std::size_t>(bands, 1));
}

// Calls fn(begin, end) for contiguous bands of [0, rows). `bytesPerRow` is the
// amount of memory one row's work touches; it only decides the split.
template <typename Fn>
void ParallelRows(int rows, std::size_t bytesPerRow, Fn&& fn) {
  if (rows <= 0) return;
  const unsigned bands = ParallelRowsBandCount(rows, bytesPerRow);
  if (bands <= 1) {
    fn(0, rows);
    return;
  }
  auto bandStart = [rows, bands](unsigned band) {
    return static_cast<int>(static_cast<long long>(rows) * band / bands);
  };
  std::vector<std::thread> workers;
  workers.reserve(bands - 1);
  for (unsigned band = 1; band < bands; ++band) {
    try {
      workers.emplace_back([&fn, begin = bandStart(band), end = bandStart(band + 1)] { fn(begin, end); });
    } catch (...) {
      // No thread available: the calling thread does this band itself.
      fn(bandStart(band), bandStart(band + 1));
    }
  }
  fn(bandStart(0), bandStart(1));
  for (std::thread& worker : workers) worker.join();
}

}  // namespace Common
