// Images a host hands to a filter and the render information of one frame.
// The host owns every image; a plug-in uses one only during the call it
// was handed in (an image-well bitmap fetched by the plug-in is the
// exception, see FxParameterRetrievalAPI of the render step).
#pragma once

#include <cstdint>

enum FxImageType : int { kFxImageType_UNKNOWN = 0, kFxImageType_BITMAP = 1, kFxImageType_TEXTURE = 2 };

// Field order of the material: progressive, upper field first, lower first.
enum FxFieldOrder : int { kFxFieldOrder_PROGRESSIVE = 0, kFxFieldOrder_UPPER_FIRST = 1, kFxFieldOrder_LOWER_FIRST = 2 };

// Host pixel format of a bitmap: 5 is the R4FL layout (float Y'CbCr-alpha).
inline constexpr int kFxPixelFormat_R4FL = 5;

// What describes an image, whatever holds its pixels.
struct FxImageInfo {
  int width = 0;
  int height = 0;
  int depth = 8;               // bits per channel: 8, 16 or 32
  int numActiveChannels = 4;
  int pixelFormat = 0;         // 0 RGBA / ARGB as the host formats it, kFxPixelFormat_R4FL
  bool isPremultiplied = false;
};

class FxImage {
 public:
  virtual ~FxImage() = default;
  virtual FxImageType imageType() const = 0;
  const FxImageInfo& imageInfo() const { return m_info; }
  int width() const { return m_info.width; }
  int height() const { return m_info.height; }
  int depth() const { return m_info.depth; }
  int numActiveChannels() const { return m_info.numActiveChannels; }
  int pixelFormat() const { return m_info.pixelFormat; }
  bool isPremultiplied() const { return m_info.isPremultiplied; }
  // Bytes per channel.
  int bytes() const { return m_info.depth / 8; }

 protected:
  explicit FxImage(const FxImageInfo& info) : m_info(info) {}

 private:
  FxImageInfo m_info;
};

// Pixels in memory, rows rowBytes apart; owned by whoever made the bitmap.
class FxBitmap : public FxImage {
 public:
  FxBitmap(const FxImageInfo& info, void* dataPtr, int rowBytes) : FxImage(info), m_data(dataPtr), m_rowBytes(rowBytes) {}
  FxImageType imageType() const override { return kFxImageType_BITMAP; }
  void* dataPtr() const { return m_data; }
  int rowBytes() const { return m_rowBytes; }

 protected:
  // For bitmaps that own their pixels and know them only once constructed.
  void SetData(void* dataPtr) { m_data = dataPtr; }

 private:
  void* m_data;
  int m_rowBytes;
};

// A GL texture of the host's context.
class FxTexture : public FxImage {
 public:
  FxTexture(const FxImageInfo& info, unsigned int textureId, unsigned int target)
      : FxImage(info), m_textureId(textureId), m_target(target) {}
  FxImageType imageType() const override { return kFxImageType_TEXTURE; }
  unsigned int textureId() const { return m_textureId; }
  unsigned int target() const { return m_target; }
  // The texture coordinates of the image's corners.
  virtual void getTextureCoords(double* left, double* right, double* bottom, double* top) const = 0;
  virtual void bind() const = 0;
  virtual void enable() const = 0;
  virtual void disable() const = 0;

 private:
  unsigned int m_textureId;
  unsigned int m_target;
};

// What the host is rendering now.
struct FxRenderInfo {
  double frame = 0;                     // the host frame number; a half frame is the second field
  int fieldOrder = kFxFieldOrder_PROGRESSIVE;
  double scaleX = 0;                    // render scale (hosts fill both)
  double scaleY = 0;
  void* sharedContext = nullptr;        // the host's GL context (an EGLContext)
};
