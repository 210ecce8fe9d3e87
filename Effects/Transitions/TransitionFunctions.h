// The code of every transition, one constant each, defined by family in
// Dissolves.cpp, Wipes.cpp, Motion.cpp, Spatial.cpp, Distortions.cpp and
// Lights.cpp. The table of the library (TransitionTable.cpp) pairs each with
// its name, parameters, capabilities and presets.
#pragma once

#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

// Dissolves
extern const TransitionCode kCrossDissolveCode;
extern const TransitionCode kDipToColorCode;
extern const TransitionCode kAdditiveDissolveCode;
extern const TransitionCode kFilmDissolveCode;
extern const TransitionCode kLumaDissolveCode;
extern const TransitionCode kEchoDissolveCode;

// Wipes
extern const TransitionCode kLinearWipeCode;
extern const TransitionCode kClockWipeCode;
extern const TransitionCode kIrisCode;
extern const TransitionCode kCheckerboardCode;
extern const TransitionCode kBlindsCode;
extern const TransitionCode kRandomBlocksCode;

// Motion
extern const TransitionCode kPushCode;
extern const TransitionCode kSlideCode;
extern const TransitionCode kSplitCode;
extern const TransitionCode kZoomCode;
extern const TransitionCode kSwapCode;

// Spatial (3D)
extern const TransitionCode kCubeCode;
extern const TransitionCode kFlipCode;
extern const TransitionCode kPageTurnCode;

// Distortions
extern const TransitionCode kRippleCode;
extern const TransitionCode kSwirlCode;
extern const TransitionCode kPixelateCode;

// Light and blur
extern const TransitionCode kBlurDissolveCode;
extern const TransitionCode kFlashCode;

}  // namespace Transitions
