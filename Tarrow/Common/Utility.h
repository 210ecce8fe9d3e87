// TW::Utility: the conversions between the effect records and the wire
// messages, the names of frame segments, and the placing of frames into
// shared-memory segments. Shared by the render server and the client bundle.
//
// Every function is free and keeps no state. Pixels never travel in messages:
// a frame is copied into a segment and the message carries the segment's name
// and size with the frame's geometry. Geometry read from a message is checked
// with FrameFitsSegment before any pixel behind it is touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Contract/EffectRecords.h"
#include "Common/SharedMemory.h"
#include "Contract/ZoetraInterfaces.h"
#include "Tarrow/Common/Outcome.h"
#include "Tarrow/proto/tarrow.pb.h"

namespace TW::Utility {

// Record from message: size 64, the field number takes the low 16 bits of `field`.
RenderInfo ConvertToVFXRenderInfo(const Tarrow::RenderInfo& message);
// Message from record, the 16-bit field sign-extended; nothing for a null message.
void ConvertToGrpcRenderInfo(const RenderInfo& info, Tarrow::RenderInfo* message);

// Record from message; its buffer is null.
FrameParams ConvertToVFXFrameParams(const Tarrow::FrameParams& message);
// Message from record (the buffer is never sent); nothing for a null message.
void ConvertToGrpcFrameParams(const FrameParams& frame, Tarrow::FrameParams* message);

// Message from a host description, holding only what the record gives: texts
// that are not null, numbers that are not 0, and a product version only when
// one of its values differs from -1 or the copyright text is given.
void ConvertToGrpcHostInfo(const HostInfoEx& info, Tarrow::HostInformation* message);

// A fresh decimal name: one draw of the Park-Miller generator seeded from the
// low 32 bits of the wall clock in microseconds, multiplied by the value of
// `salt` (wrapping at 64 bits) when it is not null.
std::string GenerateUniqueID(void* salt);
// The name of a new shared-memory segment (the same as GenerateUniqueID).
std::string MakeUniqueSharedMemoryID(void* salt);
// Makes `segment` a new segment of `size` bytes that it owns, under a fresh
// name: `prefix` followed by GenerateUniqueID(salt). A name that already
// exists is never used. False when no fresh name could be had.
bool CreateUniqueSegment(CSharedMemory* segment, const std::string& prefix, void* salt, unsigned int size);

// Copies the overlap of `src` into `dst`: through `processor` when given (its
// answer is returned), else row by row over the smaller height and the smaller
// width times the smaller depth. False when nothing could be copied.
bool CopyFrames(const FrameParams& src, const FrameParams& dst, IFrameProcessor* processor);

// Puts `frame` into `segment` and describes it in `buffer`. A segment that is
// large enough is reused under its old name; a smaller or empty one is
// replaced by a new segment of exactly the packed size under a fresh name.
// The frame is stored packed (span = width x depth), rows in ascending address
// order; with `copy` false the pixels are left alone (an output the other side
// fills). Fails for an empty frame, a size the message cannot describe, or
// when no segment can be made; `what` names the frame in the reason.
Outcome SetFrameBufferParams(const FrameParams& frame, Tarrow::FrameBuffer* buffer, CSharedMemory* segment,
                             IFrameProcessor* processor, bool copy, std::string_view what = "frame");

// Whether a frame of this geometry lies wholly inside a segment of
// `segmentSize` bytes that starts at its first row: known format, depth equal
// to the format's pixel size, positive width and height, a positive span that
// holds a row, and the last row ending within the segment. A failure names the
// first check that failed, with `what` for the frame, and carries EC_Fail.
Outcome FrameFitsSegment(const Tarrow::FrameParams& frame, uint64_t segmentSize, std::string_view what = "frame");

}  // namespace TW::Utility
