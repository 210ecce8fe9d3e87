#include "Tarrow/Common/Utility.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

#include "Common/ParallelRows.h"

namespace TW::Utility {

namespace {

constexpr uint64_t kParkMillerModulus = 2147483647;
constexpr uint64_t kParkMillerMultiplier = 48271;

// Tries to make a segment under a fresh name this many times before giving up.
constexpr int kNameAttempts = 16;

uint32_t WallClockMicrosecondsLow32() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// "output frame 1920x1080": what a reason says of a frame before the check.
std::string Described(std::string_view what, int64_t width, int64_t height) {
  return std::string(what) + " " + std::to_string(width) + "x" + std::to_string(height);
}

// The frame's rows [begin, end) as a frame of their own.
FrameParams RowsOf(const FrameParams& frame, int begin, int end) {
  FrameParams band = frame;
  if (band.buffer) band.buffer = static_cast<unsigned char*>(band.buffer) + static_cast<int64_t>(band.span) * begin;
  band.height = end - begin;
  return band;
}

// Copies rows [begin, end) of the overlap of `src` and `dst`: through
// `processor` when given, else row by row.
bool CopyFrameBand(const FrameParams& src, const FrameParams& dst, int begin, int end, IFrameProcessor* processor) {
  FrameParams from = RowsOf(src, begin, end);
  FrameParams to = RowsOf(dst, begin, end);
  if (processor) return processor->Copy(&from, &to);
  const int64_t width = src.width < dst.width ? src.width : dst.width;
  const int64_t depth = src.depth < dst.depth ? src.depth : dst.depth;
  const auto rowBytes = static_cast<size_t>(width * depth);
  const auto* fromRow = static_cast<const unsigned char*>(from.buffer);
  auto* toRow = static_cast<unsigned char*>(to.buffer);
  for (int row = begin; row < end; ++row) {
    std::memcpy(toRow, fromRow, rowBytes);
    fromRow += src.span;
    toRow += dst.span;
  }
  return true;
}

}  // namespace

RenderInfo ConvertToVFXRenderInfo(const Tarrow::RenderInfo& message) {
  RenderInfo info{};
  info.size = sizeof(RenderInfo);
  info.validFlags = message.validflags();
  info.progress = message.progress();
  info.time = message.time();
  info.duration = message.duration();
  info.framesPerSec = message.framespersec();
  info.aspectRatio = message.aspectratio();
  info.frameNumber = message.framenumber();
  info.field = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(message.field()) & 0xFFFFu));
  info.scale = message.scale();
  return info;
}

void ConvertToGrpcRenderInfo(const RenderInfo& info, Tarrow::RenderInfo* message) {
  if (!message) return;
  message->set_validflags(info.validFlags);
  message->set_progress(info.progress);
  message->set_time(info.time);
  message->set_duration(info.duration);
  message->set_framespersec(info.framesPerSec);
  message->set_aspectratio(info.aspectRatio);
  message->set_framenumber(info.frameNumber);
  message->set_field(static_cast<int32_t>(info.field));
  message->set_scale(info.scale);
}

FrameParams ConvertToVFXFrameParams(const Tarrow::FrameParams& message) {
  FrameParams frame{};
  frame.buffer = nullptr;
  frame.width = message.width();
  frame.height = message.height();
  frame.span = message.span();
  frame.depth = message.depth();
  frame.x = message.x();
  frame.y = message.y();
  frame.format = message.format();
  frame.flipped = message.flipped();
  frame.premultAlpha = message.premultalpha();
  return frame;
}

void ConvertToGrpcFrameParams(const FrameParams& frame, Tarrow::FrameParams* message) {
  if (!message) return;
  message->set_width(frame.width);
  message->set_height(frame.height);
  message->set_span(frame.span);
  message->set_depth(frame.depth);
  message->set_x(frame.x);
  message->set_y(frame.y);
  message->set_format(frame.format);
  message->set_flipped(frame.flipped);
  message->set_premultalpha(frame.premultAlpha);
}

void ConvertToGrpcHostInfo(const HostInfoEx& info, Tarrow::HostInformation* message) {
  if (!message) return;
  // The record is packed: its fields are read by value into locals, since
  // the setters take references and a reference to a misaligned field is
  // undefined.
  const char* const name = info.name;
  const char* const helpFile = info.helpFile;
  const char* const copyRight = info.copyRight;
  const uint32_t caps = info.caps, instanceId = info.instanceID;
  const int32_t version = info.version, revision = info.revision, build = info.build;
  if (name) message->set_name(name);
  if (helpFile) message->set_helpfile(helpFile);
  if (caps != 0) message->set_caps(caps);
  if (instanceId != 0) message->set_instanceid(instanceId);
  if (version == -1 && revision == -1 && build == -1 && !copyRight) return;
  Tarrow::ProductVersion* product = message->mutable_productversion();
  if (version != -1) product->set_version(version);
  if (revision != -1) product->set_revision(revision);
  if (build != -1) product->set_build(build);
  if (copyRight) product->set_copyright(copyRight);
}

std::string GenerateUniqueID(void* salt) {
  uint64_t state = WallClockMicrosecondsLow32() % kParkMillerModulus;
  if (state == 0) state = 1;
  uint64_t number = state * kParkMillerMultiplier % kParkMillerModulus;
  if (salt) number *= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(salt));
  return std::to_string(number);
}

std::string MakeUniqueSharedMemoryID(void* salt) { return GenerateUniqueID(salt); }

bool CreateUniqueSegment(CSharedMemory* segment, const std::string& prefix, void* salt, unsigned int size) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // A name that already exists belongs to someone else (the create attaches
    // to it without owning it); writing into it would corrupt that segment.
    if (segment->InitSharedMemory(prefix + GenerateUniqueID(salt), true, size) && segment->IsOwner()) return true;
    segment->FreeSharedMemory();
  }
  return false;
}

bool CopyFrames(const FrameParams& src, const FrameParams& dst, IFrameProcessor* processor) {
  const int64_t rows = src.height < dst.height ? src.height : dst.height;
  if (!src.buffer || !dst.buffer || rows <= 0) {
    // No rows to split: a processor answers for itself.
    FrameParams source = src;
    FrameParams destination = dst;
    return processor && processor->Copy(&source, &destination);
  }
  const int64_t width = src.width < dst.width ? src.width : dst.width;
  const int64_t depth = src.depth < dst.depth ? src.depth : dst.depth;
  if (!processor && (width <= 0 || depth <= 0)) return false;
  // A large frame is copied in bands of rows by both cores: the three copies
  // of every out-of-process render are a good part of its time.
  const int64_t rowBytes = std::max<int64_t>(std::max(src.width, dst.width), 0) *
                           std::max<int64_t>(std::max(src.depth, dst.depth), 0);
  std::atomic<bool> copied{true};
  Common::ParallelRows(static_cast<int>(rows), static_cast<std::size_t>(rowBytes), [&](int begin, int end) {
    if (!CopyFrameBand(src, dst, begin, end, processor)) copied.store(false);
  });
  return copied.load();
}

Outcome SetFrameBufferParams(const FrameParams& frame, Tarrow::FrameBuffer* buffer, CSharedMemory* segment,
                             IFrameProcessor* processor, bool copy, std::string_view what) {
  if (!buffer || !segment) return Outcome::Failure(std::string(what) + " has no message or segment to go into");
  // Each factor is checked on its own: two negative factors would otherwise
  // give a positive size for a frame that has no pixels.
  if (frame.width <= 0 || frame.height <= 0 || frame.depth <= 0) {
    return Outcome::Failure(Described(what, frame.width, frame.height) + " of depth " + std::to_string(frame.depth) +
                            " has no pixels");
  }
  const int64_t packedRowSize = static_cast<int64_t>(frame.width) * frame.depth;
  const int64_t needed = packedRowSize * frame.height;
  if (packedRowSize > std::numeric_limits<int32_t>::max() || needed > std::numeric_limits<uint32_t>::max()) {
    return Outcome::Failure(Described(what, frame.width, frame.height) + " of depth " + std::to_string(frame.depth) +
                            " needs " + std::to_string(needed) + " bytes, more than a segment can hold");
  }

  if (segment->GetCurrentSize() < needed) {
    segment->FreeSharedMemory();
    if (!CreateUniqueSegment(segment, std::string(), &segment, static_cast<unsigned int>(needed))) {
      return Outcome::Failure("no segment of " + std::to_string(needed) + " bytes could be made for the " +
                              std::string(what));
    }
  }

  Tarrow::SharedMemoryParams* shared = buffer->mutable_sharedmemory();
  shared->set_id(segment->GetName());
  shared->set_size(segment->GetCurrentSize());

  FrameParams source = frame;
  if (source.span < 0) {
    source.buffer = static_cast<unsigned char*>(source.buffer) + static_cast<int64_t>(source.span) * (source.height - 1);
    source.span = -source.span;
  }
  FrameParams packed = source;
  packed.buffer = segment->GetBuffer();
  packed.span = static_cast<int32_t>(packedRowSize);

  ConvertToGrpcFrameParams(packed, buffer->mutable_frameparams());
  if (copy && !CopyFrames(source, packed, processor)) {
    return Outcome::Failure("the pixels of the " + std::string(what) + " could not be copied into its segment");
  }
  return Outcome::Success();
}

Outcome FrameFitsSegment(const Tarrow::FrameParams& frame, uint64_t segmentSize, std::string_view what) {
  const int pixelSize = PixelFormatDepth(frame.format());
  if (pixelSize == 0) {
    return Outcome::Failure(std::string(what) + " has unknown pixel format " + std::to_string(frame.format()));
  }
  if (frame.depth() != pixelSize) {
    return Outcome::Failure(std::string(what) + " has depth " + std::to_string(frame.depth()) + " but pixel format " +
                            std::to_string(frame.format()) + " takes " + std::to_string(pixelSize) +
                            " bytes per pixel");
  }
  if (frame.width() <= 0 || frame.height() <= 0) {
    return Outcome::Failure(Described(what, frame.width(), frame.height()) + " has no pixels");
  }
  const uint64_t rowBytes = static_cast<uint64_t>(frame.width()) * static_cast<uint64_t>(pixelSize);
  if (frame.span() <= 0 || static_cast<uint64_t>(frame.span()) < rowBytes) {
    return Outcome::Failure(Described(what, frame.width(), frame.height()) + " with span " +
                            std::to_string(frame.span()) + " has rows of " + std::to_string(rowBytes) +
                            " bytes, longer than its span");
  }
  const uint64_t needed = static_cast<uint64_t>(frame.span()) * static_cast<uint64_t>(frame.height() - 1) + rowBytes;
  if (needed > segmentSize) {
    return Outcome::Failure(Described(what, frame.width(), frame.height()) + " with span " +
                            std::to_string(frame.span()) + " does not fit segment of " +
                            std::to_string(segmentSize) + " bytes (it needs " + std::to_string(needed) + ")");
  }
  return Outcome::Success();
}

}  // namespace TW::Utility
