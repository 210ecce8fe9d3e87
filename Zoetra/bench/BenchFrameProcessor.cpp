// Frame-processor throughput at 1920x1080 beside memcpy of the same bytes.
//
// "Frame" cases call every slot of the processor object (rows split across
// cores for frames this size); "Kernel" cases run one row kernel over the
// picture on one thread, to show what the loop itself costs. Compare each case
// with the Memcpy case of the same depth; the conversions between 8-bit and
// float frames compare with Memcpy/Float, the larger of their two frames.
// Times are wall-clock times, since the frame cases run on several threads.
//
// A slot that works in place gets the same input picture in every iteration:
// it is restored with the clock stopped, so that repeated premultiplying or
// unpremultiplying cannot drift into denormal or infinite values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Zoetra/FrameProcessor.h"
#include "Zoetra/PixelKernels.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture with varied colour and alpha (alpha 0 and 255 included), owned by
// the benchmark. Float pictures hold values in 0..1.
struct Picture {
  explicit Picture(int depth) : bytes(static_cast<size_t>(kWidth) * kHeight * depth) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 13);
    if (depth == 16) {
      auto* f = reinterpret_cast<float*>(bytes.data());
      for (size_t i = 0; i < bytes.size() / 4; ++i) f[i] = static_cast<float>(i % 251) / 250.0f;
    }
    frame = FrameParams{
        bytes.data(), kWidth, kHeight, kWidth * depth,
        depth,        0,      0,       depth == 16 ? uint32_t{kPixelFormatBGRA32} : uint32_t{kPixelFormatBGRA8},
        false,        false};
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

// One slot of the processor: in place on `src` when `inPlace`, else from
// `src` into `dst`.
struct Slot {
  const char* name;
  int srcDepth;
  int dstDepth;
  bool inPlace;
  bool (*run)(IFrameProcessor3* processor, FrameParams* src, FrameParams* dst);
};

constexpr int kReversed[4] = {3, 2, 1, 0};
constexpr int kRotated[4] = {1, 2, 3, 0};

bool PrepareFirst(IFrameProcessor3* p, FrameParams* f, FrameParams*) {
  FloatInputRecord record{};
  return p->PrepareFloatInputFirstStep(f, &record);
}
bool EncodePremultiplied(IFrameProcessor3* p, FrameParams* f, FrameParams*) {
  f->premultAlpha = true;
  return p->PrepareFloatInputSecondStep(f);
}
bool DecodePremultiplied(IFrameProcessor3* p, FrameParams* f, FrameParams*) {
  f->premultAlpha = true;
  return p->FinishFloatOutput(f);
}

const Slot kSlots[] = {
    {"Copy8", 4, 4, false, [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->Copy(s, d); }},
    {"Swap8", 4, 4, false,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->SwapChannelOrder(s, d); }},
    {"SwapInPlace8", 4, 4, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->SwapChannelOrder(s, s); }},
    {"FillAlpha8", 4, 4, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->FillChannel(s, 3, 255); }},
    {"Reverse8", 4, 4, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->PermuteChannels(s, kReversed); }},
    {"Rotate8", 4, 4, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->PermuteChannels(s, kRotated); }},
    {"Premultiply8", 4, 4, true, [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->Premultiply(s); }},
    {"Unpremultiply8", 4, 4, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->Unpremultiply(s); }},
    {"Copy8ToFloat", 4, 16, false, [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->Copy(s, d); }},
    {"CopyFloatTo8", 16, 4, false, [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->Copy(s, d); }},
    {"CopyFloat", 16, 16, false, [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->Copy(s, d); }},
    {"SwapFloat", 16, 16, false,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->SwapChannelOrder(s, d); }},
    {"SwapInPlaceFloat", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->SwapChannelOrder(s, s); }},
    {"FillAlphaFloat", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->FillChannel(s, 3, 255); }},
    {"ReverseFloat", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->PermuteChannels(s, kReversed); }},
    {"RotateFloat", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->PermuteChannels(s, kRotated); }},
    {"PremultiplyFloat", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->Premultiply(s); }},
    {"UnpremultiplyFloat", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->Unpremultiply(s); }},
    {"R4FLToARGB", 16, 16, false,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->ConvertR4FLToARGB32(s, d); }},
    {"ARGBToR4FL", 16, 16, false,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams* d) { return p->ConvertARGB32ToR4FL(s, d); }},
    {"FloatInputFirst", 16, 16, true, PrepareFirst},
    {"FloatInputSecond", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->PrepareFloatInputSecondStep(s); }},
    {"FloatInputSecondPremultiplied", 16, 16, true, EncodePremultiplied},
    {"FloatOutput", 16, 16, true,
     [](IFrameProcessor3* p, FrameParams* s, FrameParams*) { return p->FinishFloatOutput(s); }},
    {"FloatOutputPremultiplied", 16, 16, true, DecodePremultiplied},
};

void Frame(benchmark::State& state, const Slot& slot) {
  ComSmartPtr<IFrameProcessor3> processor(Zoetra::CFrameProcessor::Create());
  Picture src(slot.srcDepth), dst(slot.dstDepth);
  const std::vector<uint8_t> original = src.bytes;
  for (auto _ : state) {
    if (slot.inPlace) {
      state.PauseTiming();
      std::memcpy(src.bytes.data(), original.data(), original.size());
      src.frame.premultAlpha = false;
      state.ResumeTiming();
    }
    bool ok = slot.run(processor.Get(), &src.frame, &dst.frame);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, std::max(slot.srcDepth, slot.dstDepth));
}

// The row kernels of the two alpha steps, on one thread.
enum class Op { kPremultiply, kUnpremultiply };

void Kernel(benchmark::State& state, int depth, Op op) {
  Picture src(depth);
  const std::vector<uint8_t> original = src.bytes;
  const size_t row = static_cast<size_t>(kWidth) * depth;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(src.bytes.data(), original.data(), original.size());
    state.ResumeTiming();
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* s = src.bytes.data() + y * row;
      auto* sf = reinterpret_cast<float*>(s);
      if (op == Op::kPremultiply) {
        depth == 4 ? Zoetra::Pixels::Premultiply8(s, kWidth, 3) : Zoetra::Pixels::PremultiplyF(sf, kWidth, 3);
      } else {
        depth == 4 ? Zoetra::Pixels::Unpremultiply8(s, kWidth, 3) : Zoetra::Pixels::UnpremultiplyF(sf, kWidth, 3);
      }
    }
    benchmark::ClobberMemory();
  }
  SetThroughput(state, depth);
}

void Register() {
  auto timed = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->UseRealTime(); };
  timed(benchmark::RegisterBenchmark("Memcpy/8bit", Memcpy, 4));
  timed(benchmark::RegisterBenchmark("Memcpy/Float", Memcpy, 16));
  for (const Slot& slot : kSlots)
    timed(benchmark::RegisterBenchmark((std::string("Frame/") + slot.name).c_str(), Frame, slot));
  timed(benchmark::RegisterBenchmark("Kernel/Premultiply8", Kernel, 4, Op::kPremultiply));
  timed(benchmark::RegisterBenchmark("Kernel/Unpremultiply8", Kernel, 4, Op::kUnpremultiply));
  timed(benchmark::RegisterBenchmark("Kernel/PremultiplyFloat", Kernel, 16, Op::kPremultiply));
  timed(benchmark::RegisterBenchmark("Kernel/UnpremultiplyFloat", Kernel, 16, Op::kUnpremultiply));
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
