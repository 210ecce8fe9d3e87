// CAEHost: frames the effect asks for at other times (GetFrame and
// ReleaseFrame of IVideoHost) and the pictures this host copies frames into.
//
// A frame handle is a host memory handle of 184 bytes: a 32-bit kind, then
// (at byte 8) a picture pointer (kind 1: a picture of this host) or a copy of
// the parameter definition whose checkout is still open (kind 2). Kind 3
// asks ReleaseFrame to free the picture of the caller's frame.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/HostHandles.h"
#include "Plugins/TransitionsAE/WorldFrames.h"

namespace {

enum FrameKind : int32_t { kPictureFrame = 1, kCheckedOutFrame = 2, kCallerFrame = 3 };

struct FrameHandleRecord {
  int32_t kind;
  union {
    unsigned char* picture;
    PF_ParamDef def;
  };
};
static_assert(sizeof(FrameHandleRecord) == 184, "a frame handle holds 184 bytes");

constexpr int kFloatDepth = 16;

// The first byte of the block a frame's rows lie in (its last row when the span is negative).
unsigned char* BlockOf(const FrameParams& frame) {
  auto* buffer = static_cast<unsigned char*>(frame.buffer);
  if (buffer == nullptr || frame.span >= 0 || frame.height <= 0) return buffer;
  return buffer + static_cast<std::ptrdiff_t>(frame.height - 1) * frame.span;
}

void ReverseEachPixel(unsigned char* row, int width, int depth) {
  const int channel = depth / 4;
  for (int x = 0; x < width; ++x) {
    unsigned char* pixel = row + static_cast<std::ptrdiff_t>(x) * depth;
    for (int c = 0; c < 2; ++c) {
      for (int b = 0; b < channel; ++b) std::swap(pixel[c * channel + b], pixel[(3 - c) * channel + b]);
    }
  }
}

}  // namespace

void* CAEHost::GetFrame(RenderInfo* when, FrameParams* frame) {
  if (when == nullptr || frame == nullptr) return nullptr;
  frame->buffer = nullptr;
  if (m_pInData == nullptr || m_pInData->inter.checkout_param == nullptr) return nullptr;
  const PF_InData& in = *m_pInData;
  A_long time = 0;
  if ((when->validFlags & kRenderInfoFrameNumber) != 0) {
    time = static_cast<A_long>(static_cast<int64_t>(in.time_step) * when->frameNumber);
  } else if ((when->validFlags & kRenderInfoTime) != 0) {
    time = TransitionsAE::TimeFromSeconds(static_cast<double>(in.time_scale), when->time);
  }
  PF_ParamDef layer{};
  if (in.inter.checkout_param(in.effect_ref, 0, time, in.time_step, in.time_scale, &layer) != PF_Err_NONE) {
    return nullptr;
  }
  auto checkin = [&] {
    if (in.inter.checkin_param != nullptr) in.inter.checkin_param(in.effect_ref, &layer);
  };
  PF_Handle handle = layer.u.ld.data != nullptr ? TransitionsAE::NewHostHandle(m_pInData, sizeof(FrameHandleRecord))
                                                : nullptr;
  auto* record = static_cast<FrameHandleRecord*>(TransitionsAE::LockHostHandle(m_pInData, handle));
  if (record == nullptr) {
    TransitionsAE::DisposeHostHandle(m_pInData, handle);
    checkin();
    return nullptr;
  }
  std::memset(record, 0, sizeof *record);
  bool produced = false;
  if (IsPremierePro()) {
    // Premiere hands out frames at other times A-first and top-down: they are
    // copied into the render's own order.
    void* picture = nullptr;
    const FrameParams copy = PrepareBGRABuffer(layer.u.ld.width, layer.u.ld.height, layer.u.ld.rowbytes,
                                               reinterpret_cast<unsigned char*>(layer.u.ld.data), &picture,
                                               m_pfNativeFormat == kPixelFormatBGRA8, !m_bFlippedFlag);
    if (picture != nullptr) {
      *frame = copy;
      frame->flipped = m_bFlippedFlag;
      frame->format = m_pfNativeFormat;
      record->kind = kPictureFrame;
      record->picture = static_cast<unsigned char*>(picture);
      produced = true;
    }
    checkin();
  } else {
    record->kind = kCheckedOutFrame;
    record->def = layer;
    const bool deep = layer.u.ld.width > 0 && layer.u.ld.rowbytes / layer.u.ld.width >= kFloatDepth;
    const bool flipped = frame->flipped;
    *frame = TransitionsAE::DescribeWorld(layer.u.ld, deep ? kFloatDepth : 4,
                                          deep ? kPixelFormatARGB32 : kPixelFormatARGB8, flipped);
    produced = true;
  }
  TransitionsAE::UnlockHostHandle(m_pInData, handle);
  if (!produced) {
    TransitionsAE::DisposeHostHandle(m_pInData, handle);
    return nullptr;
  }
  return handle;
}

bool CAEHost::ReleaseFrame(void* handle, FrameParams* frame) {
  if (handle == nullptr) return false;
  PF_Handle held = static_cast<PF_Handle>(handle);
  auto* record = static_cast<FrameHandleRecord*>(TransitionsAE::LockHostHandle(m_pInData, held));
  if (record != nullptr) {
    if (record->kind == kPictureFrame) {
      FreePicture(record->picture);
    } else if (record->kind == kCheckedOutFrame) {
      if (m_pInData != nullptr && m_pInData->inter.checkin_param != nullptr) {
        m_pInData->inter.checkin_param(m_pInData->effect_ref, &record->def);
      }
    } else if (record->kind == kCallerFrame && frame != nullptr && frame->buffer != nullptr) {
      FreePicture(BlockOf(*frame));
    }
    TransitionsAE::UnlockHostHandle(m_pInData, held);
  }
  if (frame != nullptr) std::memset(frame, 0, sizeof *frame);
  TransitionsAE::DisposeHostHandle(m_pInData, held);
  return true;
}

void CAEHost::ReleaseFrame(FrameParams& frame) {
  if (frame.buffer != nullptr) FreePicture(BlockOf(frame));
  std::memset(&frame, 0, sizeof frame);
}

FrameParams CAEHost::PrepareBGRABuffer(int width, int height, int rowBytes, unsigned char* src, void** picture,
                                       bool swap, bool flip) {
  FrameParams result{};
  if (width <= 0 || height <= 0 || src == nullptr || picture == nullptr) return result;
  const int64_t rowLength = int64_t{width} * 4;
  if (std::llabs(rowBytes) < rowLength) return result;
  unsigned char* block = nullptr;
  int stride = 0;
  if (!AllocatePicture(&block, width, height, 4, &stride)) return result;
  *picture = block;
  if (!swap && rowBytes == stride) {
    std::memcpy(block, src, static_cast<size_t>(height) * static_cast<size_t>(stride));
  } else {
    for (int r = 0; r < height; ++r) {
      const unsigned char* from = src + static_cast<std::ptrdiff_t>(r) * rowBytes;
      const int target = swap && flip ? height - 1 - r : r;
      unsigned char* to = block + static_cast<std::ptrdiff_t>(target) * stride;
      std::memcpy(to, from, static_cast<size_t>(rowLength));
      if (swap) ReverseEachPixel(to, width, 4);
    }
  }
  result.buffer = block + static_cast<std::ptrdiff_t>(height - 1) * stride;
  result.width = width;
  result.height = height;
  result.span = -stride;
  result.depth = 4;
  result.format = kPixelFormatBGRA8;
  result.flipped = flip;
  return result;
}

FrameParams CAEHost::DuplicateFrame(FrameParams& src, bool convert) {
  FrameParams result{};
  IFrameProcessor* processor = FrameProcessor();
  if (processor == nullptr || src.buffer == nullptr) return result;
  unsigned char* pixels = nullptr;
  int stride = 0;
  if (!AllocatePicture(&pixels, src.width, src.height, src.depth, &stride)) return result;
  result = src;
  result.buffer = pixels;
  result.span = stride;
  if (convert) {
    result.format = TransitionsAE::SwitchedChannelOrder(src.format);
    processor->SwapChannelOrder(&src, &result);
  } else {
    processor->Copy(&src, &result);
  }
  return result;
}

void CAEHost::SwapChannelsCPU(FrameParams& frame) {
  if (frame.buffer == nullptr) return;
  IFrameProcessor* processor = FrameProcessor();
  if (processor != nullptr) {
    static const int kReversed[4] = {3, 2, 1, 0};
    processor->PermuteChannels(&frame, kReversed);
    return;
  }
  const int depth = frame.depth == kFloatDepth ? kFloatDepth : 4;
  for (int y = 0; y < frame.height; ++y) {
    ReverseEachPixel(static_cast<unsigned char*>(frame.buffer) + static_cast<std::ptrdiff_t>(y) * frame.span,
                     frame.width, depth);
  }
}
