// Frame views shared by the client's frame paths.
#pragma once

#include <cstdint>

#include "Contract/EffectRecords.h"

namespace TWC {

// The same rows viewed from their lowest address upward: a frame stored with
// a negative span starts at its last row and takes the positive span. Frames
// cross the process boundary in this address order, both ways.
inline FrameParams AscendingRowsView(const FrameParams& frame) {
  FrameParams view = frame;
  if (view.span < 0 && view.buffer != nullptr && view.height > 0) {
    view.buffer = static_cast<uint8_t*>(view.buffer) + static_cast<int64_t>(view.span) * (view.height - 1);
    view.span = -view.span;
  }
  return view;
}

}  // namespace TWC
