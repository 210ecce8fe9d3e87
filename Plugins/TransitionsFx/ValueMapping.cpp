/*
 * Holds the pure number conversions the parameter code uses: slider ranges from an effect
 * description, turned from degrees to radians for angles; linear maps between normalised and host
 * slider values; and colour packing with red in the lowest byte, green next and blue third.
 */
#include "Plugins/TransitionsFx/ValueMapping.h"

#include <numbers>

namespace TransitionsFx {

SliderRange HostSliderRange(const EffectParamSetup& setup) {
  const double scale = setup.isAngle ? std::numbers::pi / 180.0 : 1.0;
  return SliderRange{setup.minValue * scale, setup.maxValue * scale};
}

double HostSliderValue(const SliderRange& range, double t) { return range.low + (range.high - range.low) * t; }

double NormalisedSliderValue(const SliderRange& range, double hostValue) {
  const double span = range.high - range.low;
  return span != 0 ? (hostValue - range.low) / span : 0.0;
}

void UnpackColor(int32_t packed, double* red, double* green, double* blue) {
  const auto bits = static_cast<uint32_t>(packed);
  *red = (bits & 0xFF) / 255.0;
  *green = ((bits >> 8) & 0xFF) / 255.0;
  *blue = ((bits >> 16) & 0xFF) / 255.0;
}

namespace {
uint32_t ColorByte(double channel) { return static_cast<uint32_t>(static_cast<int>(channel * 255 + 0.5)) & 0xFF; }
}  // namespace

int32_t PackColor(double red, double green, double blue) {
  return static_cast<int32_t>(ColorByte(red) | ColorByte(green) << 8 | ColorByte(blue) << 16);
}

}  // namespace TransitionsFx
