// What the parameters of more than one family share: pop-up items, tool tips,
// and the background group with the code that reads it.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

inline constexpr const char* kCurves[] = {"Linear", "Ease In", "Ease Out", "Ease In and Out", "Smooth"};
inline constexpr const char* kDirections[] = {"Left", "Right", "Up", "Down"};
inline constexpr const char* kAcrossDown[] = {"Across", "Down"};
inline constexpr const char* kFlipAxes[] = {"Upright Axis", "Level Axis"};

inline constexpr const char* kCurveTip = "How the change is paced over the length of the transition.";
inline constexpr const char* kCenterTip = "The point the effect is centred on.";

// What shows where neither picture covers the frame: the last parameters of
// the transitions that move the pictures off part of it.
inline constexpr const char* kBackgroundTip = "What shows where neither picture covers the frame.";
inline constexpr ParamSpec kBackgroundParams[] = {
    Group("Background", false, kBackgroundTip),
    Color("Background Color", 0.0f, 0.0f, 0.0f, "Color behind the pictures."),
    Checkbox("Transparent", false, "Leave the background transparent instead of filling it with the color."),
    Group("Background", true, kBackgroundTip),
};

// The camera and the light of the transitions that turn pictures in space,
// then their background.
inline constexpr const char* kPerspectiveTip = "Strength of the perspective: 0 is flat, 1 is a close camera.";
inline constexpr const char* kLightingTip = "How much the surfaces darken as they turn away from the viewer.";
inline constexpr ParamSpec kCameraParams[] = {
    Slider("Perspective", 0.5f, 0.0f, 1.0f, kPerspectiveTip),
    Slider("Lighting", 0.4f, 0.0f, 1.0f, kLightingTip),
};
inline constexpr auto kTurnParams = Join(kCameraParams, kBackgroundParams);

// The background of transition T, whose parameters end with kBackgroundParams.
template <class T>
Vec4 Background(const ShadeConstants& k) {
  if (k.prm[SlotOf(T::kParams, "Transparent")] > 0.5f) return {};
  return k.OpaqueColor(SlotOf(T::kParams, "Background Color"));
}

}  // namespace Transitions
