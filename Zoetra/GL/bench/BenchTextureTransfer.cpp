// Upload and read-back of HD frames through the resource manager, for each
// row layout: rows GL can step through directly against rows that are
// repacked first (bottom-up frames).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Zoetra/GL/ResourceManager.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Session {
  Session() : manager(new ZoetraGL::ResourceManager), ctx(manager->GetContext(nullptr)) {
    if (ctx == nullptr || !ctx->MakeCurrent()) std::abort();
  }
  ~Session() {
    manager->ReleaseContext(ctx);
    manager->Release();
  }
  ZoetraGL::ResourceManager* manager;
  IGLContext* ctx;
};

// Arguments: pixel format, bottom-up (1) or top-down (0).
void BM_Upload(benchmark::State& state) {
  Session session;
  const auto format = static_cast<PixelFormat>(state.range(0));
  const int rowBytes = kWidth * (IsFloatFormat(format) ? 16 : 4);
  std::vector<unsigned char> frame(static_cast<size_t>(rowBytes) * kHeight, 0x40);
  const bool bottomUp = state.range(1) != 0;
  void* row0 = bottomUp ? frame.data() + static_cast<size_t>(rowBytes) * (kHeight - 1) : frame.data();
  for (auto _ : state) {
    bool ok = false;
    TextureParams tex = session.manager->CreateTexture(session.ctx, "bench", kWidth, kHeight, format, row0,
                                                       bottomUp ? -rowBytes : rowBytes, 0, &ok);
    glFinish();
    session.manager->FreeTexture(tex);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rowBytes * kHeight);
}

void BM_ReadBack(benchmark::State& state) {
  Session session;
  const auto format = static_cast<PixelFormat>(state.range(0));
  const int rowBytes = kWidth * (IsFloatFormat(format) ? 16 : 4);
  std::vector<unsigned char> frame(static_cast<size_t>(rowBytes) * kHeight);
  const bool bottomUp = state.range(1) != 0;
  void* row0 = bottomUp ? frame.data() + static_cast<size_t>(rowBytes) * (kHeight - 1) : frame.data();
  bool ok = false;
  TextureParams tex = session.manager->CreateTexture(session.ctx, "bench", kWidth, kHeight, format, nullptr, 0, 0, &ok);
  for (auto _ : state) {
    session.manager->DumpTexture(session.ctx, tex, kWidth, kHeight, bottomUp ? -rowBytes : rowBytes, row0);
  }
  session.manager->FreeTexture(tex);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rowBytes * kHeight);
}

BENCHMARK(BM_Upload)->ArgsProduct({{kPixelFormatBGRA8, kPixelFormatBGRA32}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBack)->ArgsProduct({{kPixelFormatBGRA8, kPixelFormatBGRA32}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
