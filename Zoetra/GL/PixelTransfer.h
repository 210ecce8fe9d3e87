// Moving pixels between CPU memory and GL textures.
//
// A texture holds a frame's pixels as GL_BGRA data would define them: B-first
// frames land in the natural red, green, blue, alpha channels and A-first
// frames are stored unchanged for shaders to swap. Rows are addressed the way
// frames address them, row k at pixels + k * span, with span negative for
// bottom-up storage; texture row k is frame row k.
//
// The transfers stay on the driver's copying paths (Mesa converts pixel by
// pixel whenever the client data and the texture's storage differ in order).
// Textures have sized internal formats (GL_RGBA8, GL_RGBA32F), so that their
// storage can be immutable and kept for reuse (TexturePool.h); Mesa stores
// both R-first, so pixels move as GL_RGBA data, red and blue exchanged here a
// band of rows at a time in a buffer that stays in cache (float read-backs
// are read into their rows and exchanged there, which measured faster).
#pragma once

#include <cstdint>

#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {

// How one pixel format is stored in GL.
struct PixelLayout {
  GLenum internalFormat;  // GL_RGBA8 or GL_RGBA32F
  GLenum clientFormat;    // GL_RGBA: red and blue are exchanged here
  GLenum type;            // GL_UNSIGNED_BYTE or GL_FLOAT
  int bytesPerPixel;      // 4 or 16
  int bytesPerChannel;    // 1 or 4
};

// Whether red and blue are exchanged by the AVX2 loops (on by default when
// the processor has AVX2). Turning them off, for tests and benchmarks, leaves
// the SSE loops; turning them on has no effect without AVX2.
bool Avx2SwapEnabled();
void EnableAvx2Swap(bool on);

// The layout of `format`; false for formats that have no texture storage here.
bool LayoutForFormat(uint32_t format, PixelLayout* layout);

// Whether `span` can address `width` pixels per row: |span| >= width * bytesPerPixel.
bool IsSpanValid(const PixelLayout& layout, int width, int span);

// Gives the texture bound to GL_TEXTURE_2D one level of width x height in the
// layout's internal format: immutable storage (glTexStorage2D, which texture
// views need) or, without `immutable`, a level defined with glTexImage2D. The
// contents are undefined.
void AllocateTexture(const PixelLayout& layout, int width, int height, bool immutable);

// Fills level 0 of the texture bound to GL_TEXTURE_2D, of at least width x
// height, from rows at `pixels` + k * `span`. The rows are only read under a
// fault guard (Common/FaultGuard.h): false when they were taken away (a
// shared-memory segment cut short) while they were read.
bool FillTexture(const PixelLayout& layout, int width, int height, const void* pixels, int span);

// Reads the rectangle (x, y, width, height) of the bound read framebuffer into
// rows at `pixels` + k * `span` (row k is framebuffer row y + k). 8-bit rows,
// and float rows whose span is no whole number of pixels, are written only
// under a fault guard: false when they were taken away while written. Other
// float rows are written by the driver itself, unguarded.
bool ReadPixels(const PixelLayout& layout, int x, int y, int width, int height, void* pixels, int span);

// Reads the rectangle as ReadPixels does and spreads each channel into its own
// plane: plane i receives the i-th channel in memory order, one element
// (bytesPerChannel bytes) per pixel, row k at planes[i] + k * span. Null planes
// are skipped.
void ReadPlanes(const PixelLayout& layout, int x, int y, int width, int height, void* const planes[4], int span);

}  // namespace ZoetraGL
