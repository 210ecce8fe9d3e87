// Upload and read-back of HD frames through the resource manager, for every
// pixel format and every row layout a frame can have (rows packed top-down,
// rows bottom-up with a negative span, rows padded past their pixels), next
// to a memcpy of the same bytes in the same run as the baseline.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Zoetra/GL/ResourceManager.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Bytes a padded row carries past its pixels.
constexpr int kPadding = 256;

enum Rows { kPacked, kBottomUp, kPadded };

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

// A 1080p frame of `format` in client memory laid out as `rows` says; row 0
// and the span are what a host would hand over.
class Frame {
 public:
  Frame(PixelFormat format, Rows rows)
      : m_rowBytes(kWidth * PixelFormatDepth(format)), m_stride(m_rowBytes + (rows == kPadded ? kPadding : 0)) {
    m_memory.assign(static_cast<size_t>(m_stride) * kHeight, 0x40);
    const bool bottomUp = rows == kBottomUp;
    m_row0 = m_memory.data() + (bottomUp ? static_cast<size_t>(m_stride) * (kHeight - 1) : 0);
    m_span = bottomUp ? -m_stride : m_stride;
  }
  void* Row0() { return m_row0; }
  int Span() const { return m_span; }
  int64_t PixelBytes() const { return static_cast<int64_t>(m_rowBytes) * kHeight; }

 private:
  int m_rowBytes;
  int m_stride;
  std::vector<unsigned char> m_memory;
  unsigned char* m_row0;
  int m_span;
};

PixelFormat FormatArg(const benchmark::State& state) { return static_cast<PixelFormat>(state.range(0)); }
Rows RowsArg(const benchmark::State& state) { return static_cast<Rows>(state.range(1)); }

// The baseline: one memcpy of the frame's pixel bytes into a second buffer.
void BM_Memcpy(benchmark::State& state) {
  Frame from(FormatArg(state), kPacked);
  Frame to(FormatArg(state), kPacked);
  for (auto _ : state) {
    std::memcpy(to.Row0(), from.Row0(), static_cast<size_t>(from.PixelBytes()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * from.PixelBytes());
}

void BM_Upload(benchmark::State& state) {
  Session session;
  Frame frame(FormatArg(state), RowsArg(state));
  for (auto _ : state) {
    bool ok = false;
    TextureParams tex = session.manager->CreateTexture(session.ctx, "bench", kWidth, kHeight, FormatArg(state),
                                                       frame.Row0(), frame.Span(), 0, &ok);
    glFinish();
    if (!ok) state.SkipWithError("the texture could not be made");
    session.manager->FreeTexture(tex);
  }
  state.SetBytesProcessed(state.iterations() * frame.PixelBytes());
}

void BM_ReadBack(benchmark::State& state) {
  Session session;
  Frame frame(FormatArg(state), RowsArg(state));
  bool ok = false;
  TextureParams tex =
      session.manager->CreateTexture(session.ctx, "bench", kWidth, kHeight, FormatArg(state), nullptr, 0, 0, &ok);
  for (auto _ : state) {
    if (!session.manager->DumpTexture(session.ctx, tex, kWidth, kHeight, frame.Span(), frame.Row0())) {
      state.SkipWithError("the texture could not be read");
    }
  }
  session.manager->FreeTexture(tex);
  state.SetBytesProcessed(state.iterations() * frame.PixelBytes());
}

const std::vector<int64_t> kFormats = {kPixelFormatBGRA8, kPixelFormatARGB8, kPixelFormatBGRA32, kPixelFormatARGB32};

BENCHMARK(BM_Memcpy)->ArgsProduct({kFormats, {kPacked}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload)->ArgsProduct({kFormats, {kPacked, kBottomUp, kPadded}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBack)->ArgsProduct({kFormats, {kPacked, kBottomUp, kPadded}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
