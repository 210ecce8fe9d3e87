// The lines of one field of a frame, as an editor that upscales fields hands
// them to a plug-in and shows what it rendered. Such a plug-in renders a
// field at half height into the first half of the rows in memory of a
// frame-sized image (the row bytes unchanged): the editor packs the field's
// lines there, top line first, and shows the result line-doubled, every line
// of the field on the two frame lines it stands for.
#pragma once

#include "Hosts/FxPlug/HostPicture.h"

namespace FxEmulation {

// The field a render at host frame `frame` shows, as the plug-in names it:
// 1 the upper field (the frame's first line), 2 the lower, 3 the whole frame
// (progressive material). The first field up to a tenth of a frame past a
// frame, the second after.
int FieldOfFrame(double frame, int fieldOrder);

// A picture the size of `frame` whose first height / 2 rows in memory (rows
// bottom first when `bottomFirst`) hold the lines of `field` (1 or 2), top
// line first; the other rows are blank.
HostPicture PackedField(const HostPicture& frame, int field, bool bottomFirst);

// The frame shown of a field rendered into the first height / 2 rows in
// memory of `rendered`: each of its lines twice.
HostPicture LineDoubledField(const HostPicture& rendered, bool bottomFirst);

}  // namespace FxEmulation
