// ParallelRows: runs a row-band function over the rows of a picture, split
// across the machine's cores when the picture is large enough to pay for it.
//
// The caller's function receives a half-open band [begin, end) of row indices
// and must only touch those rows; bands never overlap and together cover
// [0, rows) exactly once. The call returns when every band is done. Small
// pictures, and every call on a one-core machine, run on the calling thread.
// Larger ones are cut into a few bands per core, which the calling thread and
// the workers of the shared pool (WorkerPool.h) take in turn: a band whose
// rows cost more (the edge of a wipe, the middle of a zoom) does not leave the
// other cores idle, and no thread is started per call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

#include "Common/WorkerPool.h"

namespace Common {

// Work below this many bytes runs on the calling thread: handing a job to the
// workers and waiting for them costs some microseconds, about what one core
// needs for this much.
constexpr std::size_t kParallelRowsMinBytes = 512 * 1024;

// At most this many threads (the caller included) work on one picture;
// beyond it memory bandwidth, not arithmetic, is the limit.
constexpr unsigned kParallelRowsMaxThreads = 8;

// Bands per thread: enough that uneven bands even out, few enough that what a
// band sets up (sources, tables of its rows) stays small beside its work.
constexpr unsigned kParallelRowsBandsPerThread = 4;

// How many threads work on a picture of `rows` rows of `bytesPerRow` bytes.
inline unsigned ParallelRowsThreadCount(int rows, std::size_t bytesPerRow) {
  if (rows <= 1) return 1;
  const std::size_t total = static_cast<std::size_t>(rows) * bytesPerRow;
  if (total < kParallelRowsMinBytes) return 1;
  unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) cores = 1;
  const std::size_t bySize = total / (kParallelRowsMinBytes / 2);
  const std::size_t threads = std::min<std::size_t>({cores, kParallelRowsMaxThreads, bySize,
                                                   static_cast<std::size_t>(rows)});
  return static_cast<unsigned>(std::max<std::size_t>(threads, 1));
}

// How many bands a picture of `rows` rows of `bytesPerRow` bytes is cut into.
inline unsigned ParallelRowsBandCount(int rows, std::size_t bytesPerRow) {
  const unsigned threads = ParallelRowsThreadCount(rows, bytesPerRow);
  if (threads <= 1) return 1;
  return static_cast<unsigned>(std::min<long long>(rows, static_cast<long long>(threads) * kParallelRowsBandsPerThread));
}

// Calls fn(begin, end) for contiguous bands of [0, rows). `bytesPerRow` is the
// amount of memory one row's work touches; it only decides the split. fn must
// not throw.
template <typename Fn>
void ParallelRows(int rows, std::size_t bytesPerRow, Fn&& fn) {
  if (rows <= 0) return;
  const unsigned bands = ParallelRowsBandCount(rows, bytesPerRow);
  if (bands <= 1) {
    fn(0, rows);
    return;
  }
  auto bandStart = [rows, bands](int band) {
    return static_cast<int>(static_cast<long long>(rows) * band / bands);
  };
  WorkerPool::Shared(kParallelRowsMaxThreads).Run(static_cast<int>(bands), [&fn, &bandStart](int band) {
    fn(bandStart(band), bandStart(band + 1));
  });
}

}  // namespace Common
