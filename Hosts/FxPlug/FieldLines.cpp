/*
 * Moves the lines of one field of an interlaced frame into the half-height rows that a
 * field-upscaling plug-in renders, and spreads a rendered field back over the whole frame. Both
 * directions use FieldTop, so they agree on where those rows lie.
 */
#include "Hosts/FxPlug/FieldLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HostSDK/FxPlug/FxImage.h"

namespace FxEmulation {
namespace {

constexpr int kUpperField = 1;
constexpr int kLowerField = 2;
constexpr int kWholeFrame = 3;

// The picture row of the first line of the half-height field: the field
// fills the first rows in memory, which are the picture's last rows when
// they are stored bottom first.
int FieldTop(const HostPicture& picture, bool bottomFirst) {
  // For a height of 5 stored bottom first, the field starts at row 5 - 2 = 3 and fills rows 3 and
  // 4.
  return bottomFirst ? picture.height - picture.height / 2 : 0;
}

void CopyRow(const HostPicture& from, int fromRow, HostPicture* to, int toRow) {
  const size_t rowBytes = static_cast<size_t>(from.RowBytes());
  std::memcpy(to->pixels.data() + static_cast<size_t>(toRow) * rowBytes,
              from.pixels.data() + static_cast<size_t>(fromRow) * rowBytes, rowBytes);
}

}  // namespace

int FieldOfFrame(double frame, int fieldOrder) {
  if (fieldOrder != kFxFieldOrder_UPPER_FIRST && fieldOrder != kFxFieldOrder_LOWER_FIRST) return kWholeFrame;
  // At frame 12.0 the first field shows and at 12.5 the second; with lower first, the first field
  // is the lower one.
  const bool first = frame - std::floor(frame) < 0.1;
  return first == (fieldOrder == kFxFieldOrder_UPPER_FIRST) ? kUpperField : kLowerField;
}

HostPicture PackedField(const HostPicture& frame, int field, bool bottomFirst) {
  HostPicture packed = BlankPicture(frame.width, frame.height, frame.floating);
  const int top = FieldTop(frame, bottomFirst);
  const int first = field == kLowerField ? 1 : 0;
  for (int line = 0; line < frame.height / 2; ++line) CopyRow(frame, first + 2 * line, &packed, top + line);
  return packed;
}

HostPicture LineDoubledField(const HostPicture& rendered, bool bottomFirst) {
  const int lines = rendered.height / 2;
  if (lines == 0) return rendered;
  HostPicture frame = BlankPicture(rendered.width, rendered.height, rendered.floating);
  const int top = FieldTop(rendered, bottomFirst);
  for (int y = 0; y < rendered.height; ++y) CopyRow(rendered, top + std::min(y / 2, lines - 1), &frame, y);
  return frame;
}

}  // namespace FxEmulation
