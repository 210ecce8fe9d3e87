// How values map between the effect's form and the host's.
//
// Sliders: between the effect's normalised value t (0 to 1
// between the setup's minValue and maxValue) and the host's value.
//
// Float sliders hold minValue + (maxValue - minValue) * t. Angle sliders hold
// radians: minValue and maxValue are degrees, the host's limits are their
// radian measures, and t maps linearly between them, so that a value written
// and read back is the value written.
#pragma once

#include <cstdint>

#include "Contract/EffectRecords.h"

namespace TransitionsFx {

struct SliderRange {
  double low;   // the host value of t = 0
  double high;  // the host value of t = 1
};

// The host's range of a slider setup (radians for angles).
SliderRange HostSliderRange(const EffectParamSetup& setup);
// The host value of t.
double HostSliderValue(const SliderRange& range, double t);
// t of a host value; 0 when the range is empty (both limits equal).
double NormalisedSliderValue(const SliderRange& range, double hostValue);

// A packed 0x00BBGGRR colour as three channels 0 to 1 (byte / 255).
void UnpackColor(int32_t packed, double* red, double* green, double* blue);
// Three channels as a packed colour, each (int)(channel * 255 + 0.5); top byte 0.
int32_t PackColor(double red, double green, double blue);

}  // namespace TransitionsFx
