// Moving pixels between CPU memory and GL textures.
//
// A texture stores a frame's pixels exactly as they lie in memory: every
// format travels as GL_BGRA (8-bit or float) so B-first frames land in the
// natural red, green, blue, alpha channels and A-first frames are stored
// unchanged for shaders to swap. Rows are addressed the way frames address
// them, row k at pixels + k * span, with span negative for bottom-up storage;
// texture row k is frame row k.
#pragma once

#include <cstdint>

#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {

// How one pixel format is stored in GL.
struct PixelLayout {
  GLenum internalFormat;  // GL_RGBA8 or GL_RGBA32F
  GLenum type;            // GL_UNSIGNED_BYTE or GL_FLOAT
  int bytesPerPixel;      // 4 or 16
  int bytesPerChannel;    // 1 or 4
};

// The layout of `format`; false for formats that have no texture storage here.
bool LayoutForFormat(uint32_t format, PixelLayout* layout);

// Whether `span` can address `width` pixels per row: |span| >= width * bytesPerPixel.
bool IsSpanValid(const PixelLayout& layout, int width, int span);

// Defines level 0 of the texture bound to GL_TEXTURE_2D as width x height and,
// with non-null `pixels`, fills it from rows at `pixels` + k * `span`.
void UploadTexture(const PixelLayout& layout, int width, int height, const void* pixels, int span);

// Reads the rectangle (x, y, width, height) of the bound read framebuffer into
// rows at `pixels` + k * `span` (row k is framebuffer row y + k).
void ReadPixels(const PixelLayout& layout, int x, int y, int width, int height, void* pixels, int span);

// Reads the rectangle as ReadPixels does and spreads each channel into its own
// plane: plane i receives the i-th channel in memory order, one element
// (bytesPerChannel bytes) per pixel, row k at planes[i] + k * span. Null planes
// are skipped.
void ReadPlanes(const PixelLayout& layout, int x, int y, int width, int height, void* const planes[4], int span);

}  // namespace ZoetraGL
