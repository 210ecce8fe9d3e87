// Frame-processor throughput at 1920x1080 beside memcpy of the same bytes.
//
// "Frame" cases go through the processor object (rows split across cores for
// frames this size); "Kernel" cases run the row kernel on one thread, to show
// what the loop itself costs. Compare each with Memcpy of the same depth.
// Times are wall-clock times, since the frame cases run on several threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/ComSupport.h"
#include "Zoetra/FrameProcessor.h"
#include "Zoetra/PixelKernels.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture with varied colour and alpha, owned by the benchmark.
struct Picture {
  explicit Picture(int depth) : bytes(static_cast<size_t>(kWidth) * kHeight * depth) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 13);
    if (depth == 16) {
      auto* f = reinterpret_cast<float*>(bytes.data());
      for (size_t i = 0; i < bytes.size() / 4; ++i) f[i] = static_cast<float>(i % 251) / 250.0f;
    }
    frame = FrameParams{bytes.data(), kWidth, kHeight, kWidth * depth, depth, 0, 0,
                        depth == 16 ? uint32_t{kPixelFormatBGRA32} : uint32_t{kPixelFormatBGRA8}, false, false};
  }
  std::vector<uint8_t> bytes;
  FrameParams frame{};
};

void SetThroughput(benchmark::State& state, int depth) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * depth);
}

void Memcpy(benchmark::State& state, int depth) {
  Picture src(depth), dst(depth);
  for (auto _ : state) {
    std::memcpy(dst.bytes.data(), src.bytes.data(), src.bytes.size());
    benchmark::ClobberMemory();
  }
  SetThroughput(state, depth);
}

enum class Op { kCopy, kSwap, kSwapInPlace, kPremultiply, kUnpremultiply };

void Frame(benchmark::State& state, int depth, Op op) {
  ComSmartPtr<IFrameProcessor3> processor(Zoetra::CFrameProcessor::Create());
  Picture src(depth), dst(depth);
  for (auto _ : state) {
    bool ok = false;
    switch (op) {
      case Op::kCopy: ok = processor->Copy(&src.frame, &dst.frame); break;
      case Op::kSwap: ok = processor->SwapChannelOrder(&src.frame, &dst.frame); break;
      case Op::kSwapInPlace: ok = processor->SwapChannelOrder(&src.frame, &src.frame); break;
      case Op::kPremultiply: ok = processor->Premultiply(&src.frame); break;
      case Op::kUnpremultiply: ok = processor->Unpremultiply(&src.frame); break;
    }
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, depth);
}

void Kernel(benchmark::State& state, int depth, Op op) {
  Picture src(depth), dst(depth);
  const size_t row = static_cast<size_t>(kWidth) * depth;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* s = src.bytes.data() + y * row;
      uint8_t* d = dst.bytes.data() + y * row;
      auto* sf = reinterpret_cast<float*>(s);
      auto* df = reinterpret_cast<float*>(d);
      switch (op) {
        case Op::kCopy: Zoetra::Pixels::CopyBytes(d, s, row); break;
        case Op::kSwap:
          depth == 4 ? Zoetra::Pixels::ReverseChannels8(d, s, kWidth) : Zoetra::Pixels::ReverseChannelsF(df, sf, kWidth);
          break;
        case Op::kSwapInPlace:
          depth == 4 ? Zoetra::Pixels::ReverseChannels8(s, s, kWidth) : Zoetra::Pixels::ReverseChannelsF(sf, sf, kWidth);
          break;
        case Op::kPremultiply:
          depth == 4 ? Zoetra::Pixels::Premultiply8(s, kWidth, 3) : Zoetra::Pixels::PremultiplyF(sf, kWidth, 3);
          break;
        case Op::kUnpremultiply:
          depth == 4 ? Zoetra::Pixels::Unpremultiply8(s, kWidth, 3) : Zoetra::Pixels::UnpremultiplyF(sf, kWidth, 3);
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  SetThroughput(state, depth);
}

}  // namespace

BENCHMARK_CAPTURE(Memcpy, 8bit, 4)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, Copy8, 4, Op::kCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, Swap8, 4, Op::kSwap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, SwapInPlace8, 4, Op::kSwapInPlace)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, Premultiply8, 4, Op::kPremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, Unpremultiply8, 4, Op::kUnpremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, Copy8, 4, Op::kCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, Swap8, 4, Op::kSwap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, SwapInPlace8, 4, Op::kSwapInPlace)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, Premultiply8, 4, Op::kPremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, Unpremultiply8, 4, Op::kUnpremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_CAPTURE(Memcpy, Float, 16)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, CopyFloat, 16, Op::kCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, SwapFloat, 16, Op::kSwap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, SwapInPlaceFloat, 16, Op::kSwapInPlace)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, PremultiplyFloat, 16, Op::kPremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, UnpremultiplyFloat, 16, Op::kUnpremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, CopyFloat, 16, Op::kCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, SwapFloat, 16, Op::kSwap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, SwapInPlaceFloat, 16, Op::kSwapInPlace)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, PremultiplyFloat, 16, Op::kPremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Kernel, UnpremultiplyFloat, 16, Op::kUnpremultiply)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
