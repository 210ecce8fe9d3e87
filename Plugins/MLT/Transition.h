// Transition: the corvane.<key> transitions of MLT. MLT's process call puts
// an image step on the A frame; that step takes the A and B images as RGBA,
// reads the parameter values at the frame's position, renders the effect
// through the plug-in manager with progress from the transition's own
// position and length, and hands the result back in place of the A image.
//
// Progress at frame p (0-based) of a transition n frames long is
// (p + 1) / (n + 1): the first frame already shows some of B and the last
// still some of A, as in the transitions program's clips.
//
// Whatever goes wrong (no plug-in manager, an unknown preset, a value the
// effect cannot take, images of different sizes, a failed render), the
// transition logs one line saying why, once for each different reason, and
// the A image stays as it was.
#pragma once

#include <framework/mlt.h>

namespace MltPlugin {

// The constructor MLT's repository calls for each corvane.* service: a new
// transition for the service `id`, or null.
void* CreateTransition(mlt_profile profile, mlt_service_type type, const char* id, const void* arg);

}  // namespace MltPlugin
