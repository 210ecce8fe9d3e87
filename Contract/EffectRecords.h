// The plain records that hosts, effects and the out-of-process proxy exchange.
//
// Effects live in a separately built bundle, so every record here is a binary
// contract: field order, widths and offsets are fixed and checked below. The
// records never own the memory their pointers name; whoever fills a record
// keeps that memory alive for as long as the record is in use.
//
// Hosts fill the frame, texture and timing records and effects read them;
// effects fill the parameter descriptions, GPU capabilities and parameter
// values that hosts ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Contract/Guid.h"

struct IGLTexture;

// Pixel layouts of frames and textures (32-bit). Only the four named values are
// produced by the hosts; other values are passed through as they are.
enum PixelFormat : uint32_t {
  kPixelFormatBGRA8 = 0,   // 8 bits per channel, bytes B, G, R, A
  kPixelFormatARGB8 = 1,   // 8 bits per channel, bytes A, R, G, B
  kPixelFormatBGRA32 = 3,  // 32-bit float per channel, order B, G, R, A
  kPixelFormatARGB32 = 4,  // 32-bit float per channel, order A, R, G, B
};

// Whether a format stores alpha first (1, 4 and 9); every other value is B-first.
inline bool IsAlphaFirstFormat(uint32_t format) { return format == 1 || format == 4 || format == 9; }
// Whether a format holds 32-bit float channels.
inline bool IsFloatFormat(uint32_t format) {
  return format == kPixelFormatBGRA32 || format == kPixelFormatARGB32;
}
// Bytes per pixel of the four named formats; 0 for any other value.
inline int PixelFormatDepth(uint32_t format) {
  switch (format) {
    case kPixelFormatBGRA8:
    case kPixelFormatARGB8:
      return 4;
    case kPixelFormatBGRA32:
    case kPixelFormatARGB32:
      return 16;
    default:
      return 0;
  }
}

// Kind of control a parameter is (32-bit). Hosts skip types above kParamGroup.
enum ParamType : uint32_t {
  kParamPoint = 0,     // a position in the picture
  kParamPopup = 1,     // a choice from a list of names
  kParamSlider = 2,    // a number between two bounds
  kParamColor = 3,     // an RGB colour without alpha
  kParamCheckbox = 4,  // on / off
  kParamGroup = 5,     // opens or closes a group; carries no value
};

// Capability bits an effect answers from GetCaps. Other bits are the effect's own.
enum : uint32_t {
  kEffectCapTransition = 0x2,
  kEffectCapAlpha = 0x4,
  kEffectCapUsesFrames = 0x20,
  kEffectCapARGB8 = 0x80,
  kEffectCapFloat = 0x100,
  kEffectCapARGB32 = 0x200,
  kEffectCapFieldAspect = 0x2000,
  kEffectCapVariesOverTime = 0x4000,
  kEffectCapPremultInput = 0x10000,
  kEffectCapPremultOutput = 0x20000,
  kEffectCapFreePoints = 0x40000,
};

// Bits of RenderInfo::validFlags. progress, duration and framesPerSec are
// always filled together.
enum : int32_t {
  kRenderInfoProgress = 0x01,
  kRenderInfoTime = 0x02,
  kRenderInfoDuration = 0x04,
  kRenderInfoFramesPerSec = 0x08,
  kRenderInfoFrameNumber = 0x10,
  kRenderInfoField = 0x20,
  kRenderInfoAspectRatio = 0x40,
  kRenderInfoAll = 0x7F,
};

// RenderInfo::field values.
enum : int16_t { kFieldUpper = 1, kFieldLower = 2, kFieldWhole = 3 };

#pragma pack(push, 2)
// One picture in memory (38 bytes, no tail padding). Row k starts at
// buffer + k * span; span is negative for bottom-up storage.
struct FrameParams {
  void* buffer;       // first byte of row 0; null means no frame
  int32_t width;      // pixels per row
  int32_t height;     // rows
  int32_t span;       // bytes from one row to the next
  int32_t depth;      // bytes per pixel (4 or 16)
  int32_t x;          // horizontal origin, 0 from every host
  int32_t y;          // vertical origin, 0 from every host
  uint32_t format;    // PixelFormat
  bool flipped;       // rows stored bottom row first (host convention)
  bool premultAlpha;  // colour premultiplied by alpha
};

// A GL texture as hosts and effects exchange it (38 bytes, no tail padding).
struct TextureParams {
  IGLTexture* texture;  // resource manager's texture object; null = no texture
  uint32_t format;      // PixelFormat
  int32_t width;        // allocated width
  int32_t height;       // allocated height
  int32_t roiWidth;     // region of interest
  int32_t roiHeight;
  int32_t roiX;
  int32_t roiY;         // GL row order, counted from the texture's first row
  bool flipped;
  bool premultAlpha;
};
#pragma pack(pop)

// What is being rendered now (64 bytes).
struct RenderInfo {
  int32_t size;        // always 64
  int32_t validFlags;  // kRenderInfo* bits
  double progress;     // 0 at the start of the transition, 1 at its end
  double time;         // seconds from the start of the effect
  double duration;     // seconds
  double framesPerSec;
  double aspectRatio;  // pixel aspect ratio
  int32_t frameNumber;
  int16_t field;       // kFieldUpper, kFieldLower or kFieldWhole
  int16_t reserved;    // zero
  double scale;        // render scale, always valid
};

// One parameter value (12 bytes). The bytes of data are read according to
// type; bytes a type does not use are zero.
struct EffectParam {
  unsigned char data[8];
  uint32_t type;  // ParamType
};

// Description of one parameter as the effect reports it (276 bytes). Callers
// zero the whole record before asking.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-anonymous-struct"
#pragma clang diagnostic ignored "-Wnested-anon-types"
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
struct EffectParamSetup {
  EffectParam defaultValue;  // its type is the parameter's ParamType
  union {
    float minValue;     // slider lower bound
    int32_t itemCount;  // number of popup items
    bool groupEnd;      // group: non-zero ends the current group, zero starts one
  };
  union {
    struct {
      float maxValue;             // slider upper bound
      uint32_t sliderReserved;
      bool isAngle;               // slider shown and edited as an angle
    };
    char items[10][20];  // popup item names, zero-terminated UTF-8
  };
  char name[60];  // display name, zero-terminated UTF-8
};
#if defined(__clang__)
#pragma clang diagnostic pop
#else
#pragma GCC diagnostic pop
#endif

constexpr int kMaxPopupItems = 10;
constexpr int kPopupItemSize = 20;

// The host as an effect sees it (24 bytes, returned by value).
struct HostInfo {
  const char* name;      // host application name, owned by the host
  const char* helpFile;  // help file path or null
  uint32_t caps;         // host capability bits
  uint32_t instanceID;   // effect instance in the host document, 0 when none
};

#pragma pack(push, 4)
// The extended host description handed to the out-of-process creator
// (56 bytes, no alignment padding). Records with size below 56 are refused.
struct HostInfoEx {
  uint32_t size;  // byte size the caller allocated
  const char* name;
  const char* helpFile;
  uint32_t caps;
  uint32_t instanceID;
  int32_t version;        // -1 = not given
  int32_t revision;       // -1 = not given
  int32_t build;          // -1 = not given
  const char* copyRight;  // or null
  uint8_t reserved[8];    // written as zero
};
#pragma pack(pop)

constexpr uint32_t kHostInfoExSize = 56;

// GPU capabilities an effect reports (12 bytes, zeroed by the caller).
struct GPUCaps {
  uint32_t reserved;  // not read by hosts
  uint32_t flags;     // kGPUCapsCanRenderGL
  uint32_t option;    // low byte handed back to the caller of the GL support test
};

constexpr uint32_t kGPUCapsCanRenderGL = 0x1;

// The record an effect passes with a custom user-interface event. No host reads
// it; it travels by pointer only.
struct UICallbackParams {
  uint32_t size;   // bytes of the record
  uint32_t event;  // effect-defined event code
  void* data;      // effect-defined payload
};

// Reading and writing EffectParam::data for each ParamType.
inline float ParamFloat(const EffectParam& p, int index = 0) {
  float v;
  std::memcpy(&v, p.data + 4 * index, sizeof v);
  return v;
}
inline int32_t ParamInt(const EffectParam& p) {
  int32_t v;
  std::memcpy(&v, p.data, sizeof v);
  return v;
}
inline bool ParamBool(const EffectParam& p) { return p.data[0] != 0; }

inline EffectParam MakePointParam(float x, float y) {
  EffectParam p{};
  p.type = kParamPoint;
  std::memcpy(p.data, &x, 4);
  std::memcpy(p.data + 4, &y, 4);
  return p;
}
inline EffectParam MakeIntParam(ParamType type, int32_t value) {  // popup index or packed colour
  EffectParam p{};
  p.type = type;
  std::memcpy(p.data, &value, 4);
  return p;
}
inline EffectParam MakeSliderParam(float value) {
  EffectParam p{};
  p.type = kParamSlider;
  std::memcpy(p.data, &value, 4);
  return p;
}
inline EffectParam MakeCheckboxParam(bool on) {
  EffectParam p{};
  p.type = kParamCheckbox;
  p.data[0] = on ? 1 : 0;
  return p;
}

// Layout checks: these records are shared with separately built modules.
static_assert(sizeof(void*) == 8, "pointers are 64-bit");
static_assert(sizeof(bool) == 1, "bool is one byte");
static_assert(sizeof(_GUID) == 20);
static_assert(offsetof(_GUID, Data2) == 8 && offsetof(_GUID, Data3) == 10 && offsetof(_GUID, Data4) == 12);

static_assert(sizeof(FrameParams) == 38);
static_assert(offsetof(FrameParams, buffer) == 0 && offsetof(FrameParams, width) == 8 &&
              offsetof(FrameParams, height) == 12 && offsetof(FrameParams, span) == 16 &&
              offsetof(FrameParams, depth) == 20 && offsetof(FrameParams, x) == 24 &&
              offsetof(FrameParams, y) == 28 && offsetof(FrameParams, format) == 32 &&
              offsetof(FrameParams, flipped) == 36 && offsetof(FrameParams, premultAlpha) == 37);

static_assert(sizeof(RenderInfo) == 64);
static_assert(offsetof(RenderInfo, size) == 0 && offsetof(RenderInfo, validFlags) == 4 &&
              offsetof(RenderInfo, progress) == 8 && offsetof(RenderInfo, time) == 16 &&
              offsetof(RenderInfo, duration) == 24 && offsetof(RenderInfo, framesPerSec) == 32 &&
              offsetof(RenderInfo, aspectRatio) == 40 && offsetof(RenderInfo, frameNumber) == 48 &&
              offsetof(RenderInfo, field) == 52 && offsetof(RenderInfo, reserved) == 54 &&
              offsetof(RenderInfo, scale) == 56);

static_assert(sizeof(EffectParam) == 12);
static_assert(offsetof(EffectParam, data) == 0 && offsetof(EffectParam, type) == 8);

static_assert(sizeof(EffectParamSetup) == 276);
static_assert(offsetof(EffectParamSetup, defaultValue) == 0 && offsetof(EffectParamSetup, minValue) == 12 &&
              offsetof(EffectParamSetup, itemCount) == 12 && offsetof(EffectParamSetup, groupEnd) == 12 &&
              offsetof(EffectParamSetup, maxValue) == 16 && offsetof(EffectParamSetup, items) == 16 &&
              offsetof(EffectParamSetup, isAngle) == 24 && offsetof(EffectParamSetup, name) == 216);

static_assert(sizeof(HostInfo) == 24);
static_assert(offsetof(HostInfo, name) == 0 && offsetof(HostInfo, helpFile) == 8 &&
              offsetof(HostInfo, caps) == 16 && offsetof(HostInfo, instanceID) == 20);

static_assert(sizeof(HostInfoEx) == 56);
static_assert(offsetof(HostInfoEx, size) == 0 && offsetof(HostInfoEx, name) == 4 &&
              offsetof(HostInfoEx, helpFile) == 12 && offsetof(HostInfoEx, caps) == 20 &&
              offsetof(HostInfoEx, instanceID) == 24 && offsetof(HostInfoEx, version) == 28 &&
              offsetof(HostInfoEx, revision) == 32 && offsetof(HostInfoEx, build) == 36 &&
              offsetof(HostInfoEx, copyRight) == 40 && offsetof(HostInfoEx, reserved) == 48);

static_assert(sizeof(GPUCaps) == 12);
static_assert(offsetof(GPUCaps, reserved) == 0 && offsetof(GPUCaps, flags) == 4 && offsetof(GPUCaps, option) == 8);

static_assert(sizeof(TextureParams) == 38);
static_assert(offsetof(TextureParams, texture) == 0 && offsetof(TextureParams, format) == 8 &&
              offsetof(TextureParams, width) == 12 && offsetof(TextureParams, height) == 16 &&
              offsetof(TextureParams, roiWidth) == 20 && offsetof(TextureParams, roiHeight) == 24 &&
              offsetof(TextureParams, roiX) == 28 && offsetof(TextureParams, roiY) == 32 &&
              offsetof(TextureParams, flipped) == 36 && offsetof(TextureParams, premultAlpha) == 37);

static_assert(sizeof(PixelFormat) == 4 && sizeof(ParamType) == 4);
