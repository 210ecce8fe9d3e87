#include "Zoetra/GL/PixelTransfer.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/FaultGuard.h"
#include "Contract/EffectRecords.h"
#include "Zoetra/GL/PixelTransferAvx2.h"

namespace ZoetraGL {
namespace {

// Pixel-store state and pixel-buffer bindings of the caller, restored on exit:
// transfers here always read and write client memory with tightly set rows.
class PixelStoreScope {
 public:
  PixelStoreScope() {
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpackBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_packBuffer);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    for (GLenum name : {GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                        GL_PACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH}) {
      glPixelStorei(name, 0);
    }
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }
  ~PixelStoreScope() {
    glPopClientAttrib();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(m_unpackBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(m_packBuffer));
  }
  PixelStoreScope(const PixelStoreScope&) = delete;
  PixelStoreScope& operator=(const PixelStoreScope&) = delete;

 private:
  GLint m_unpackBuffer = 0;
  GLint m_packBuffer = 0;
};

size_t RowBytes(const PixelLayout& layout, int width) {
  return static_cast<size_t>(width) * static_cast<size_t>(layout.bytesPerPixel);
}

// Copies one row of `width` float pixels, exchanging the first and third
// channel of every pixel. One pixel is one SSE register: a shuffle exchanges
// its channels.
void CopyFloatRow(unsigned char* to, const unsigned char* from, int width) {
  const auto* source = reinterpret_cast<const float*>(from);
  auto* target = reinterpret_cast<float*>(to);
  for (int column = 0; column < width; ++column) {
    const __m128 pixel = _mm_loadu_ps(source + 4 * column);
    _mm_storeu_ps(target + 4 * column, _mm_shuffle_ps(pixel, pixel, _MM_SHUFFLE(3, 0, 1, 2)));
  }
}

// The same for 8-bit pixels, four to a register: the second and fourth bytes
// stay, the first and third change places.
void CopyByteRow(unsigned char* to, const unsigned char* from, int width) {
  const __m128i kept = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  int column = 0;
  for (; column + 4 <= width; column += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * column));
    const __m128i swapped = _mm_or_si128(
        _mm_and_si128(pixels, kept),
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(pixels, 16), low), _mm_slli_epi32(_mm_and_si128(pixels, low), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * column), swapped);
  }
  for (; column < width; ++column) {
    const unsigned char* pixel = from + 4 * column;
    unsigned char* target = to + 4 * column;
    const unsigned char first = pixel[0];
    target[0] = pixel[2];
    target[1] = pixel[1];
    target[2] = first;
    target[3] = pixel[3];
  }
}

std::atomic<bool> g_avx2Swap{Avx2::HasAvx2()};

// Copies one row of `width` pixels, exchanging the first and third channel of
// every pixel (the exchange undoes itself, so the same copy serves both
// directions; `to` may be `from`, each block being loaded before it is
// stored). The AVX2 loop, when on, does the row's whole blocks and the
// SSE loop the rest.
void CopyRow(const PixelLayout& layout, unsigned char* to, const unsigned char* from, int width) {
  const bool avx2 = g_avx2Swap.load(std::memory_order_relaxed);
  const auto avx2Loop = layout.bytesPerChannel == 1 ? Avx2::SwapRedBlue8 : Avx2::SwapRedBlueFloat;
  const auto sseLoop = layout.bytesPerChannel == 1 ? CopyByteRow : CopyFloatRow;
  const int done = avx2 ? avx2Loop(to, from, width) : 0;
  const size_t skipped = static_cast<size_t>(done) * static_cast<size_t>(layout.bytesPerPixel);
  sseLoop(to + skipped, from + skipped, width - done);
}

// Rows per band of a repacking buffer of about 256 KiB (at least one row).
int BandRows(size_t rowBytes, int height) {
  constexpr size_t kBandBytes = 256 * 1024;
  return static_cast<int>(std::clamp<size_t>(kBandBytes / rowBytes, 1, static_cast<size_t>(height)));
}

// Whether a read-back goes straight into the destination's rows: float
// pixels in rows whose span is a whole number of pixels. Float pixels come out
// faster this way, exchanged in place afterwards, than a band at a time
// through a buffer in cache (measured at 1080p); 8-bit pixels do not.
bool ReadsInPlace(const PixelLayout& layout, int span) {
  return layout.bytesPerChannel == 4 && span % layout.bytesPerPixel == 0;
}

const unsigned char* RowAt(const void* pixels, int span, int row) {
  return static_cast<const unsigned char*>(pixels) + static_cast<ptrdiff_t>(row) * span;
}
unsigned char* RowAt(void* pixels, int span, int row) {
  return static_cast<unsigned char*>(pixels) + static_cast<ptrdiff_t>(row) * span;
}

// Reads as ReadPixels does straight into the destination's rows (see
// ReadsInPlace): top-down rows in one read, bottom-up rows one read each.
void ReadInPlace(const PixelLayout& layout, int x, int y, int width, int height, void* pixels, int span) {
  if (span > 0) {
    glPixelStorei(GL_PACK_ROW_LENGTH, span / layout.bytesPerPixel);
    glReadPixels(x, y, width, height, layout.clientFormat, layout.type, pixels);
  }
  for (int row = 0; row < height; ++row) {
    unsigned char* target = RowAt(pixels, span, row);
    if (span < 0) glReadPixels(x, y + row, width, 1, layout.clientFormat, layout.type, target);
    CopyRow(layout, target, target, width);
  }
}

// The bytes of a frame's rows, from its lowest row address to the end of its
// highest row.
FaultGuard::Range RowsRange(const PixelLayout& layout, int width, int height, const void* pixels, int span) {
  const ptrdiff_t last = static_cast<ptrdiff_t>(height - 1) * span;
  const auto* lowest = static_cast<const unsigned char*>(pixels) + std::min<ptrdiff_t>(last, 0);
  return FaultGuard::Range{lowest, static_cast<size_t>(std::llabs(last)) + RowBytes(layout, width)};
}

// Rows repacked between a caller's frame and a band buffer, `from` and `to`
// each the first of `rows` rows `fromSpan` and `toSpan` bytes apart. The
// caller's rows may be taken away while they are touched, so the repacking
// runs under a fault guard (FaultGuard.h): plain loops, nothing to undo when
// stopped part way.
struct RowsCopy {
  const PixelLayout* layout;
  const unsigned char* from;
  ptrdiff_t fromSpan;
  unsigned char* to;
  ptrdiff_t toSpan;
  int rows;
  int width;

  static void Run(void* work) {
    const auto* copy = static_cast<const RowsCopy*>(work);
    for (int row = 0; row < copy->rows; ++row) {
      CopyRow(*copy->layout, copy->to + copy->toSpan * row, copy->from + copy->fromSpan * row, copy->width);
    }
  }
};

}  // namespace

bool Avx2SwapEnabled() { return g_avx2Swap.load(); }

void EnableAvx2Swap(bool on) { g_avx2Swap.store(on && Avx2::HasAvx2()); }

bool LayoutForFormat(uint32_t format, PixelLayout* layout) {
  switch (format) {
    case kPixelFormatBGRA8:
    case kPixelFormatARGB8:
      *layout = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 1};
      return true;
    case kPixelFormatBGRA32:
    case kPixelFormatARGB32:
      *layout = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, 4};
      return true;
    default:
      return false;
  }
}

bool IsSpanValid(const PixelLayout& layout, int width, int span) {
  return static_cast<size_t>(std::llabs(span)) >= RowBytes(layout, width);
}

void AllocateTexture(const PixelLayout& layout, int width, int height, bool immutable) {
  if (immutable) {
    glTexStorage2D(GL_TEXTURE_2D, 1, layout.internalFormat, width, height);
    return;
  }
  PixelStoreScope scope;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(layout.internalFormat), width, height, 0, layout.clientFormat,
               layout.type, nullptr);
}

bool FillTexture(const PixelLayout& layout, int width, int height, const void* pixels, int span) {
  PixelStoreScope scope;
  // Rows are repacked a band at a time into a buffer small enough to stay in cache.
  const size_t rowBytes = RowBytes(layout, width);
  const int bandRows = BandRows(rowBytes, height);
  std::vector<unsigned char> band(rowBytes * static_cast<size_t>(bandRows));
  const FaultGuard::Range guarded = RowsRange(layout, width, height, pixels, span);
  for (int first = 0; first < height; first += bandRows) {
    const int count = std::min(bandRows, height - first);
    RowsCopy pack{&layout, RowAt(pixels, span, first), span, band.data(), static_cast<ptrdiff_t>(rowBytes), count, width};
    if (!FaultGuard::Run(guarded, RowsCopy::Run, &pack)) return false;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width, count, layout.clientFormat, layout.type, band.data());
  }
  return true;
}

bool ReadPixels(const PixelLayout& layout, int x, int y, int width, int height, void* pixels, int span) {
  PixelStoreScope scope;
  const size_t rowBytes = RowBytes(layout, width);
  if (ReadsInPlace(layout, span)) {
    ReadInPlace(layout, x, y, width, height, pixels, span);
    return true;
  }
  // Rows are read a band at a time into a buffer small enough to stay in
  // cache, then repacked to their places.
  const int bandRows = BandRows(rowBytes, height);
  std::vector<unsigned char> band(rowBytes * static_cast<size_t>(bandRows));
  const FaultGuard::Range guarded = RowsRange(layout, width, height, pixels, span);
  for (int first = 0; first < height; first += bandRows) {
    const int count = std::min(bandRows, height - first);
    glReadPixels(x, y + first, width, count, layout.clientFormat, layout.type, band.data());
    RowsCopy unpack{&layout, band.data(), static_cast<ptrdiff_t>(rowBytes), RowAt(pixels, span, first), span, count, width};
    if (!FaultGuard::Run(guarded, RowsCopy::Run, &unpack)) return false;
  }
  return true;
}

void ReadPlanes(const PixelLayout& layout, int x, int y, int width, int height, void* const planes[4], int span) {
  const size_t rowBytes = RowBytes(layout, width);
  std::vector<unsigned char> packed(rowBytes * static_cast<size_t>(height));
  ReadPixels(layout, x, y, width, height, packed.data(), static_cast<int>(rowBytes));
  const size_t channel = static_cast<size_t>(layout.bytesPerChannel);
  for (int plane = 0; plane < 4; ++plane) {
    if (planes[plane] == nullptr) continue;
    for (int row = 0; row < height; ++row) {
      const unsigned char* from = &packed[rowBytes * row] + channel * plane;
      unsigned char* to = RowAt(planes[plane], span, row);
      for (int column = 0; column < width; ++column) {
        std::memcpy(to + channel * column, from + static_cast<size_t>(layout.bytesPerPixel) * column, channel);
      }
    }
  }
}

}  // namespace ZoetraGL
