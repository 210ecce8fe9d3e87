// Every transition at 1920 x 1080 on the CPU (8-bit and float frames) and on
// the GPU (8-bit), and the yardstick for the CPU plumbing: a memcpy of the
// three frames a dissolve touches (two inputs read, one output written).
//
//   bench_transitions --benchmark_filter='Memcpy|Cpu/Cross|CpuFloat/Cross'
//
// The GPU figures take the effect's program from the resource manager's
// cache after the first render, as a host's later renders do; they exclude
// moving the frames to and from the GPU, and end with glFinish.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Common/OpenGLHelpers/PlainGLHost.h"
#include "Common/OpenGLHelpers/VideoHostGL.h"
#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/SpanSampling.h"
#include "Effects/Transitions/TransitionCode.h"
#include "Effects/Transitions/TransitionEffect.h"
#include "Effects/Transitions/TransitionTable.h"
#include "Platform/GLContext.h"
#include "Zoetra/GL/ResourceManager.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;

// A 1920 x 1080 frame of a pattern that differs with `seed`, 8-bit or float.
struct Frame {
  std::vector<uint8_t> bytes;
  FrameParams params{};
  explicit Frame(uint8_t seed, bool isFloat = false) {
    const int depth = isFloat ? 16 : 4;
    bytes.resize(static_cast<size_t>(kWidth) * kHeight * depth);
    for (size_t i = 0; i < kFrameBytes; ++i) {
      const uint8_t v = static_cast<uint8_t>(i * 7 + seed * (i >> 12));
      if (isFloat) {
        const float f = v / 255.0f;
        std::memcpy(bytes.data() + 4 * i, &f, sizeof f);
      } else {
        bytes[i] = v;
      }
    }
    params.buffer = bytes.data();
    params.width = kWidth;
    params.height = kHeight;
    params.span = kWidth * depth;
    params.depth = depth;
    params.format = isFloat ? kPixelFormatBGRA32 : kPixelFormatBGRA8;
  }
};

RenderInfo HalfWay() {
  RenderInfo info{};
  info.size = 64;
  info.validFlags = kRenderInfoAll;
  info.progress = 0.5;
  info.framesPerSec = 25.0;
  info.duration = 1.0;
  info.frameNumber = 12;
  info.aspectRatio = 1.0;
  info.scale = 1.0;
  return info;
}

// The CPU time of every thread of the process, in milliseconds.
double ProcessMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Runs `render` for every iteration and reports, beside the wall time, the
// CPU time of all threads per render ("process_ms"): on a machine shared with
// other work the wall time says more about the other work than about ours.
// Every benchmark reports it (the CSV output needs the same columns throughout).
template <typename Fn>
void TimeRenders(benchmark::State& state, Fn&& render) {
  const double start = ProcessMilliseconds();
  for (auto _ : state) {
    render();
    benchmark::ClobberMemory();
  }
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["process_ms"] = (ProcessMilliseconds() - start) / iterations;
}

void BM_MemcpyThreeFrames(benchmark::State& state) {
  Frame a(1), b(2), c(3), d(4), e(5), f(6);
  TimeRenders(state, [&] {
    std::memcpy(d.bytes.data(), a.bytes.data(), kFrameBytes);
    std::memcpy(e.bytes.data(), b.bytes.data(), kFrameBytes);
    std::memcpy(f.bytes.data(), c.bytes.data(), kFrameBytes);
  });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3 * kFrameBytes);
}
BENCHMARK(BM_MemcpyThreeFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cpu(benchmark::State& state, const Transitions::TransitionInfo* info, bool isFloat) {
  Frame a(1, isFloat), b(2, isFloat), out(3, isFloat);
  ComSmartPtr<IVideoGPUEffect> effect(new Transitions::TransitionEffect(*info));
  RenderInfo render = HalfWay();
  TimeRenders(state, [&] {
    if (!effect->Render(nullptr, &a.params, &b.params, &out.params, &render)) state.SkipWithError("render failed");
  });
}

// Two functions that measure the CPU plumbing alone: the first input's pixel
// as it is, and one bilinear sample of the second input between texels.
struct FirstInput {
  static Transitions::Vec4 Shade(const Transitions::ShadeConstants&, Transitions::Vec2, Transitions::Vec2,
                                 const auto& s) {
    return s.A();
  }
};
struct OneSample {
  static Transitions::Vec4 Shade(const Transitions::ShadeConstants& k, Transitions::Vec2 uv, Transitions::Vec2,
                                 const auto& s) {
    return s.B(uv + Transitions::Vec2{0.37f, 0.21f} / k.size);
  }
};

// Argument 0: 8-bit frames, 1: float frames.
template <class T>
void BM_Plumbing(benchmark::State& state) {
  const bool isFloat = state.range(0) != 0;
  Frame a(1, isFloat), b(2, isFloat), out(3, isFloat);
  Transitions::CpuJob job;
  job.format = out.params.format;
  Transitions::MakeFrameView(a.params, &job.a);
  Transitions::MakeFrameView(b.params, &job.b);
  Transitions::MakeFrameView(out.params, &job.out);
  job.k.progress = 0.5f;
  job.k.size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
  job.k.hasB = true;
  TimeRenders(state, [&job] { Transitions::RenderCpu<T>(job); });
}
BENCHMARK_TEMPLATE(BM_Plumbing, FirstInput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Plumbing, OneSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bilinear samples of a whole 8-bit frame, one thread, at the points of a
// slight turn about its centre (so that rows of points cross rows of texels):
// argument 0 one pixel at a time (LayerBytes::SampleLanes), 1 the SSE2 span
// loop, 2 the AVX2 one.
void BM_SpanSampler(benchmark::State& state) {
  const int loop = static_cast<int>(state.range(0));
  if (loop == 2 && !Transitions::Spans::HasAvx2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  Frame a(1), out(3);
  Transitions::FrameView view;
  Transitions::MakeFrameView(a.params, &view);
  const Transitions::Pixel::SampleFrame frame(view);
  std::vector<int> ix(kWidth), iy(kWidth);
  const float c = std::cos(0.1f), s = std::sin(0.1f);
  auto clamp = [](float v, int size) { return static_cast<int>(std::clamp(v, 0.0f, (size - 1) * 256.0f)); };
  TimeRenders(state, [&] {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const float dx = (x - kWidth / 2) * 256.0f, dy = (y - kHeight / 2) * 256.0f;
        ix[x] = clamp(c * dx - s * dy + kWidth * 128.0f, kWidth);
        iy[x] = clamp(s * dx + c * dy + kHeight * 128.0f, kHeight);
      }
      uint8_t* row = out.bytes.data() + static_cast<size_t>(y) * kWidth * 4;
      if (loop == 0) {
        for (int x = 0; x < kWidth; ++x) {
          const __m128i lanes = Transitions::LayerBytes::SampleLanes(frame, ix[x], iy[x], true);
          const int word = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
          std::memcpy(row + 4 * x, &word, sizeof word);
        }
      } else {
        (loop == 1 ? Transitions::Spans::SampleSpanSse2 : Transitions::Spans::SampleSpanAvx2)(
            frame, ix.data(), iy.data(), kWidth, row);
      }
    }
  });
}
BENCHMARK(BM_SpanSampler)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gpu(benchmark::State& state, const Transitions::TransitionInfo* info) {
  if (!Platform::IsGLAvailable()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  ComSmartPtr<ZoetraGL::ResourceManager> rm(new ZoetraGL::ResourceManager());
  ComSmartPtr<PlainGLHost> host(new PlainGLHost("Transition benchmarks"));
  host->SetRManagerGL(rm.Get());
  IGLContext* ctx = host->BeginOpenGL(VideoHostGL::GLSessionInfo{}, true);
  if (!ctx) {
    state.SkipWithError("no GL context");
    return;
  }
  Frame a(1), b(2);
  TextureParams texA{}, texB{}, out{};
  bool ok = false;
  host->CreateTexture(ctx, &texA, nullptr, kWidth, kHeight, kPixelFormatBGRA8, a.bytes.data(), kWidth * 4, &ok);
  host->CreateTexture(ctx, &texB, nullptr, kWidth, kHeight, kPixelFormatBGRA8, b.bytes.data(), kWidth * 4, &ok);
  host->CreateTexture(ctx, &out, nullptr, kWidth, kHeight, kPixelFormatBGRA8, nullptr, 0, &ok);
  ComSmartPtr<IVideoGPUEffect> effect(new Transitions::TransitionEffect(*info));
  RenderInfo render = HalfWay();
  for (auto _ : state) {
    if (!effect->RenderOnGPU(1, host.Get(), ctx, &texA, &texB, &out, &render)) state.SkipWithError("render failed");
    glFinish();
  }
  host->FreeTexture(texA);
  host->FreeTexture(texB);
  host->FreeTexture(out);
  host->EndOpenGL(ctx, VideoHostGL::GLSessionInfo{}, true);
}

const bool kRegistered = [] {
  for (const Transitions::TransitionInfo& info : Transitions::AllTransitions()) {
    benchmark::RegisterBenchmark((std::string("Cpu/") + info.name).c_str(), BM_Cpu, &info, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const Transitions::TransitionInfo& info : Transitions::AllTransitions()) {
    benchmark::RegisterBenchmark((std::string("CpuFloat/") + info.name).c_str(), BM_Cpu, &info, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const Transitions::TransitionInfo& info : Transitions::AllTransitions()) {
    benchmark::RegisterBenchmark((std::string("Gpu/") + info.name).c_str(), BM_Gpu, &info)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
