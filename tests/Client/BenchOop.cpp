// Out-of-process rendering against rendering on the GPU in this process, at
// 1920x1080, and the time to the first frame including the server's start.
#include <unistd.h>

#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "Tools/TestPattern.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Client/EditorHost.h"

using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr unsigned int kEffect = 0;

struct Frames {
  Frames(int width, int height)
      : a(Tools::DrawPattern(Tools::PatternKind::kBars, width, height)),
        b(Tools::DrawPattern(Tools::PatternKind::kRings, width, height)),
        out(width, height, false) {}
  explicit Frames(const benchmark::State& state)
      : Frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) {}
  Tools::Picture a;
  Tools::Picture b;
  Tools::Picture out;
};

void WaitForServersToEnd() {
  ClientTest::WaitUntil([] { return ClientTest::TarrowProcesses(getpid()).empty(); }, 10s);
}

void BM_GpuInProcess(benchmark::State& state) {
  ClientTest::EditorHost editor;
  ComSmartPtr<IVideoEffect> effect = editor.Create(ClientTest::kFamily, kEffect);
  if (!effect) return state.SkipWithError("no effect");
  editor.UseDefaults(effect.Get());
  Frames frames(state);
  for (auto _ : state) {
    if (!editor.RenderOnGpu(effect.Get(), frames.a, frames.b, frames.out, 0.5)) {
      return state.SkipWithError("GPU render failed");
    }
  }
}

// Steady state: the server is already running.
void BM_OutOfProcess(benchmark::State& state) {
  Frames frames(state);
  {
    ClientTest::EditorHost editor;
    ComSmartPtr<IVideoEffect> proxy = editor.Create(ClientTest::kOutOfProcessFamily, kEffect);
    if (!proxy) return state.SkipWithError("no out-of-process effect");
    editor.UseDefaults(proxy.Get());
    if (!editor.Render(proxy.Get(), frames.a, frames.b, frames.out, 0.5)) return state.SkipWithError("warm-up");
    for (auto _ : state) editor.Render(proxy.Get(), frames.a, frames.b, frames.out, 0.5);
  }
  WaitForServersToEnd();
}

// From a fresh client to the first frame: pool, server start, first render.
void BM_FirstFrame(benchmark::State& state) {
  Frames frames(state);
  for (auto _ : state) {
    auto editor = std::make_unique<ClientTest::EditorHost>();
    ComSmartPtr<IVideoEffect> proxy = editor->Create(ClientTest::kOutOfProcessFamily, kEffect);
    if (!proxy) return state.SkipWithError("no out-of-process effect");
    editor->UseDefaults(proxy.Get());
    editor->Render(proxy.Get(), frames.a, frames.b, frames.out, 0.5);
    state.PauseTiming();
    proxy.Reset();
    editor.reset();
    WaitForServersToEnd();
    state.ResumeTiming();
  }
}

}  // namespace

// The full-HD frame of the targets, and a small one that shows the fixed cost.
BENCHMARK(BM_GpuInProcess)->Args({kWidth, kHeight})->Args({64, 48})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutOfProcess)->Args({kWidth, kHeight})->Args({64, 48})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstFrame)->Args({kWidth, kHeight})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
