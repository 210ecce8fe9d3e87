// The table of the library. Parameter lists and presets come first, then the
// one table that ties each transition's id, name, capabilities, parameters,
// presets and code together. The order of a parameter list is the order of
// the numbers the transition's function reads (prm[]); groups take no number.
#include "Effects/Transitions/TransitionTable.h"

#include <cmath>
#include <cstring>

#include "Effects/Transitions/TransitionFunctions.h"

namespace Transitions {
namespace {

// ---------------------------------------------------------------------------
// Parameter builders

constexpr ParamSpec Slider(const char* name, float value, float lo, float hi, const char* tip) {
  ParamSpec p;
  p.name = name;
  p.type = kParamSlider;
  p.value[0] = value;
  p.minValue = lo;
  p.maxValue = hi;
  p.toolTip = tip;
  return p;
}

// A slider in degrees, shown as an angle; the function receives radians.
constexpr ParamSpec Angle(const char* name, float degrees, float lo, float hi, const char* tip) {
  ParamSpec p = Slider(name, degrees, lo, hi, tip);
  p.isAngle = true;
  return p;
}

template <int N>
constexpr ParamSpec Popup(const char* name, int item, const char* const (&items)[N], const char* tip) {
  static_assert(N <= kMaxPopupItems);
  ParamSpec p;
  p.name = name;
  p.type = kParamPopup;
  p.value[0] = static_cast<float>(item);
  p.items = items;
  p.itemCount = N;
  p.toolTip = tip;
  return p;
}

constexpr ParamSpec Color(const char* name, float r, float g, float b, const char* tip) {
  ParamSpec p;
  p.name = name;
  p.type = kParamColor;
  p.value[0] = r;
  p.value[1] = g;
  p.value[2] = b;
  p.toolTip = tip;
  return p;
}

constexpr ParamSpec Checkbox(const char* name, bool on, const char* tip) {
  ParamSpec p;
  p.name = name;
  p.type = kParamCheckbox;
  p.value[0] = on ? 1.0f : 0.0f;
  p.toolTip = tip;
  return p;
}

constexpr ParamSpec Point(const char* name, float x, float y, const char* tip) {
  ParamSpec p;
  p.name = name;
  p.type = kParamPoint;
  p.value[0] = x;
  p.value[1] = y;
  p.toolTip = tip;
  return p;
}

constexpr ParamSpec Group(const char* name, bool end, const char* tip) {
  ParamSpec p;
  p.name = name;
  p.type = kParamGroup;
  p.groupEnd = end;
  p.toolTip = tip;
  return p;
}

// ---------------------------------------------------------------------------
// Pop-up items and shared parameters

constexpr const char* kCurves[] = {"Linear", "Ease In", "Ease Out", "Ease In and Out", "Smooth"};
constexpr const char* kDirections[] = {"Left", "Right", "Up", "Down"};
constexpr const char* kKeySources[] = {"Outgoing", "Incoming"};
constexpr const char* kClockDirections[] = {"Clockwise", "Counterclockwise"};
constexpr const char* kIrisShapes[] = {"Circle", "Oval", "Diamond", "Square", "Star"};
constexpr const char* kAcrossDown[] = {"Across", "Down"};
constexpr const char* kSplitModes[] = {"Open Across", "Open Down", "Close Across", "Close Down"};
constexpr const char* kFlipAxes[] = {"Upright Axis", "Level Axis"};
constexpr const char* kPageBacks[] = {"Picture", "Color"};
constexpr const char* kBlurTargets[] = {"Both", "Outgoing", "Incoming"};

constexpr const char* kCurveTip = "How the change is paced over the length of the transition.";
constexpr const char* kDirectionTip = "The way the pictures move.";
constexpr const char* kSoftnessTip = "Width of the soft edge, as a share of the picture height.";
constexpr const char* kCenterTip = "The point the effect is centred on.";
constexpr const char* kBorderGroupTip = "A coloured band along the moving edge.";
constexpr const char* kBorderWidthTip = "Width of the band, as a share of the picture height; 0 for none.";
constexpr const char* kBorderColorTip = "Color of the band.";
constexpr const char* kBackgroundGroupTip = "What shows where neither picture covers the frame.";
constexpr const char* kBackgroundColorTip = "Color behind the pictures.";
constexpr const char* kTransparentTip = "Leave the background transparent instead of filling it with the color.";
constexpr const char* kPerspectiveTip = "Strength of the perspective: 0 is flat, 1 is a close camera.";
constexpr const char* kLightingTip = "How much the surfaces darken as they turn away from the viewer.";

// ---------------------------------------------------------------------------
// Dissolves

constexpr ParamSpec kCrossDissolveParams[] = {
    Popup("Curve", 0, kCurves, kCurveTip),
};
constexpr PresetSpec kCrossDissolvePresets[] = {
    {"Linear", {}},
    {"Ease In and Out", {{0, {3}}}},
    {"Smooth", {{0, {4}}}},
};

constexpr ParamSpec kDipToColorParams[] = {
    Color("Color", 0.0f, 0.0f, 0.0f, "The color the picture dips through."),
    Slider("Hold", 0.1f, 0.0f, 0.8f, "Share of the transition the color is held on its own."),
};
constexpr PresetSpec kDipToColorPresets[] = {
    {"Dip to Black", {}},
    {"Dip to White", {{0, {1.0f, 1.0f, 1.0f}}}},
    {"Long Black Hold", {{1, {0.5f}}}},
};

constexpr ParamSpec kAdditiveDissolveParams[] = {
    Slider("Overlap", 1.0f, 0.0f, 1.0f, "How long both pictures stay at full strength together: 0 is a plain dissolve."),
};
constexpr PresetSpec kAdditiveDissolvePresets[] = {
    {"Full Overlap", {}},
    {"Gentle", {{0, {0.5f}}}},
};

constexpr ParamSpec kFilmDissolveParams[] = {
    Slider("Gamma", 2.2f, 1.0f, 3.0f, "Gamma of the pictures; the mix happens in linear light."),
    Popup("Curve", 0, kCurves, kCurveTip),
};
constexpr PresetSpec kFilmDissolvePresets[] = {
    {"Film", {}},
    {"Video Gamma 2.4", {{0, {2.4f}}}},
    {"Smooth Film", {{1, {4}}}},
};

constexpr ParamSpec kLumaDissolveParams[] = {
    Popup("Key", 0, kKeySources, "The picture whose brightness decides where the change starts."),
    Checkbox("Invert", false, "Start with the bright parts instead of the dark ones."),
    Slider("Softness", 0.1f, 0.0f, 0.5f, "Range of brightness that changes over at once."),
};
constexpr PresetSpec kLumaDissolvePresets[] = {
    {"Shadows First", {}},
    {"Highlights First", {{1, {1}}}},
    {"Hard Key", {{2, {0.0f}}}},
};

constexpr ParamSpec kEchoDissolveParams[] = {
    Slider("Echoes", 3.0f, 1.0f, 3.0f, "How many earlier frames trail behind the outgoing picture."),
    Slider("Spacing", 2.0f, 1.0f, 10.0f, "Frames between one echo and the next."),
    Slider("Decay", 0.6f, 0.1f, 1.0f, "Strength of each echo relative to the one before it."),
};
constexpr PresetSpec kEchoDissolvePresets[] = {
    {"Trail", {}},
    {"Long Trail", {{1, {5.0f}}, {2, {0.8f}}}},
    {"Single Echo", {{0, {1.0f}}}},
};

// ---------------------------------------------------------------------------
// Wipes

constexpr ParamSpec kLinearWipeParams[] = {
    Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction the edge travels: 0 moves right, 90 moves down."),
    Slider("Softness", 0.02f, 0.0f, 0.5f, kSoftnessTip),
    Group("Border", false, kBorderGroupTip),
    Slider("Border Width", 0.0f, 0.0f, 0.1f, kBorderWidthTip),
    Color("Border Color", 1.0f, 1.0f, 1.0f, kBorderColorTip),
    Group("Border", true, kBorderGroupTip),
};
constexpr PresetSpec kLinearWipePresets[] = {
    {"Left to Right", {}},
    {"Top to Bottom", {{0, {90.0f}}}},
    {"Soft Diagonal", {{0, {45.0f}}, {1, {0.2f}}}},
    {"White Border", {{1, {0.0f}}, {3, {0.01f}}}},
};

constexpr ParamSpec kClockWipeParams[] = {
    Point("Center", 0.5f, 0.5f, kCenterTip),
    Angle("Start Angle", 0.0f, 0.0f, 360.0f, "Where the hand starts, clockwise from twelve o'clock."),
    Popup("Direction", 0, kClockDirections, "The way the hand turns."),
    Slider("Softness", 0.01f, 0.0f, 0.3f, kSoftnessTip),
};
constexpr PresetSpec kClockWipePresets[] = {
    {"Clockwise", {}},
    {"Counterclockwise", {{2, {1}}}},
    {"From Three O'Clock", {{1, {90.0f}}}},
};

constexpr ParamSpec kIrisParams[] = {
    Popup("Shape", 0, kIrisShapes, "Shape of the opening."),
    Point("Center", 0.5f, 0.5f, kCenterTip),
    Slider("Softness", 0.01f, 0.0f, 0.3f, kSoftnessTip),
    Checkbox("Close", false, "Close the shape over the outgoing picture instead of opening it."),
    Group("Border", false, kBorderGroupTip),
    Slider("Border Width", 0.0f, 0.0f, 0.1f, kBorderWidthTip),
    Color("Border Color", 1.0f, 1.0f, 1.0f, kBorderColorTip),
    Group("Border", true, kBorderGroupTip),
};
constexpr PresetSpec kIrisPresets[] = {
    {"Circle", {}},
    {"Diamond", {{0, {2}}}},
    {"Star", {{0, {4}}}},
    {"Closing Circle", {{3, {1}}}},
    {"Bordered Oval", {{0, {1}}, {5, {0.01f}}}},
};

constexpr ParamSpec kCheckerboardParams[] = {
    Slider("Squares", 8.0f, 2.0f, 32.0f, "Number of squares across the picture."),
    Slider("Softness", 0.1f, 0.0f, 1.0f, "Width of the soft edge, as a share of a square."),
    Popup("Direction", 0, kAcrossDown, "The way each square is wiped."),
};
constexpr PresetSpec kCheckerboardPresets[] = {
    {"Classic", {}},
    {"Fine", {{0, {16.0f}}}},
    {"Down", {{2, {1}}}},
};

constexpr ParamSpec kBlindsParams[] = {
    Slider("Slats", 10.0f, 2.0f, 50.0f, "Number of slats."),
    Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction each slat is wiped: 0 moves right, 90 moves down."),
    Slider("Softness", 0.1f, 0.0f, 1.0f, "Width of the soft edge, as a share of a slat."),
};
constexpr PresetSpec kBlindsPresets[] = {
    {"Vertical Blinds", {}},
    {"Horizontal Blinds", {{1, {90.0f}}}},
    {"Diagonal", {{0, {16.0f}}, {1, {45.0f}}}},
};

constexpr ParamSpec kRandomBlocksParams[] = {
    Slider("Columns", 16.0f, 2.0f, 64.0f, "Number of blocks across the picture."),
    Slider("Rows", 9.0f, 2.0f, 64.0f, "Number of blocks down the picture."),
    Slider("Seed", 0.0f, 0.0f, 100.0f, "Chooses another random order of the blocks."),
    Slider("Softness", 0.2f, 0.0f, 1.0f, "Share of the transition each block takes to fade over."),
};
constexpr PresetSpec kRandomBlocksPresets[] = {
    {"Blocks", {}},
    {"Fine Dissolve", {{0, {64.0f}}, {1, {36.0f}}}},
    {"Large Tiles", {{0, {6.0f}}, {1, {4.0f}}, {3, {0.4f}}}},
};

// ---------------------------------------------------------------------------
// Motion

constexpr ParamSpec kPushParams[] = {
    Popup("Direction", 0, kDirections, kDirectionTip),
    Popup("Curve", 3, kCurves, kCurveTip),
};
constexpr PresetSpec kPushPresets[] = {
    {"Push Left", {}},
    {"Push Right", {{0, {1}}}},
    {"Push Up", {{0, {2}}}},
    {"Push Down", {{0, {3}}}},
};

constexpr ParamSpec kSlideParams[] = {
    Popup("Direction", 0, kDirections, kDirectionTip),
    Popup("Curve", 2, kCurves, kCurveTip),
    Slider("Shadow", 0.5f, 0.0f, 1.0f, "Darkness of the shadow the incoming picture casts."),
};
constexpr PresetSpec kSlidePresets[] = {
    {"Slide Left", {}},
    {"Slide Up", {{0, {2}}}},
    {"No Shadow", {{2, {0.0f}}}},
};

constexpr ParamSpec kSplitParams[] = {
    Popup("Mode", 0, kSplitModes, "Whether the outgoing picture parts or the incoming one closes, and along which axis."),
    Popup("Curve", 3, kCurves, kCurveTip),
};
constexpr PresetSpec kSplitPresets[] = {
    {"Barn Door Open", {}},
    {"Barn Door Close", {{0, {2}}}},
    {"Vertical Open", {{0, {1}}}},
};

constexpr ParamSpec kZoomParams[] = {
    Point("Center", 0.5f, 0.5f, kCenterTip),
    Slider("Scale", 4.0f, 1.5f, 10.0f, "How far the pictures zoom."),
    Checkbox("Blur", true, "Blur the pictures along the zoom."),
};
constexpr PresetSpec kZoomPresets[] = {
    {"Zoom", {}},
    {"Strong Zoom", {{1, {8.0f}}}},
    {"Sharp Zoom", {{2, {0}}}},
};

constexpr ParamSpec kSwapParams[] = {
    Popup("Direction", 0, kAcrossDown, "The axis along which the pictures pass each other."),
    Slider("Shrink", 0.3f, 0.0f, 0.8f, "How much the pictures shrink while they pass."),
    Group("Background", false, kBackgroundGroupTip),
    Color("Background Color", 0.0f, 0.0f, 0.0f, kBackgroundColorTip),
    Checkbox("Transparent", false, kTransparentTip),
    Group("Background", true, kBackgroundGroupTip),
};
constexpr PresetSpec kSwapPresets[] = {
    {"Swap Across", {}},
    {"Swap Down", {{0, {1}}}},
    {"Deep Swap", {{1, {0.6f}}}},
};

// ---------------------------------------------------------------------------
// Spatial

constexpr ParamSpec kCubeParams[] = {
    Popup("Direction", 0, kDirections, "The way the cube turns."),
    Slider("Perspective", 0.5f, 0.0f, 1.0f, kPerspectiveTip),
    Slider("Lighting", 0.4f, 0.0f, 1.0f, kLightingTip),
    Group("Background", false, kBackgroundGroupTip),
    Color("Background Color", 0.0f, 0.0f, 0.0f, kBackgroundColorTip),
    Checkbox("Transparent", false, kTransparentTip),
    Group("Background", true, kBackgroundGroupTip),
};
constexpr PresetSpec kCubePresets[] = {
    {"Cube Left", {}},
    {"Cube Right", {{0, {1}}}},
    {"Cube Up", {{0, {2}}}},
    {"Flat Cube", {{1, {0.0f}}, {2, {0.0f}}}},
};

constexpr ParamSpec kFlipParams[] = {
    Popup("Axis", 0, kFlipAxes, "The axis the picture turns about."),
    Slider("Perspective", 0.5f, 0.0f, 1.0f, kPerspectiveTip),
    Slider("Lighting", 0.4f, 0.0f, 1.0f, kLightingTip),
    Group("Background", false, kBackgroundGroupTip),
    Color("Background Color", 0.0f, 0.0f, 0.0f, kBackgroundColorTip),
    Checkbox("Transparent", false, kTransparentTip),
    Group("Background", true, kBackgroundGroupTip),
};
constexpr PresetSpec kFlipPresets[] = {
    {"Flip Across", {}},
    {"Flip Over", {{0, {1}}}},
    {"Strong Perspective", {{1, {1.0f}}}},
};

constexpr ParamSpec kPageTurnParams[] = {
    Angle("Angle", 225.0f, 0.0f, 360.0f, "Direction the fold travels: 225 starts at the bottom right corner."),
    Slider("Radius", 0.08f, 0.02f, 0.3f, "Radius of the curl, as a share of the picture height."),
    Slider("Shadow", 0.5f, 0.0f, 1.0f, "Darkness of the shadow under the curl."),
    Group("Back of Page", false, "How the back of the turning page looks."),
    Popup("Back", 0, kPageBacks, "Show the picture faintly through the paper, or a plain color."),
    Color("Back Color", 0.95f, 0.93f, 0.88f, "Color of the back of the page when Back is set to Color."),
    Group("Back of Page", true, "How the back of the turning page looks."),
};
constexpr PresetSpec kPageTurnPresets[] = {
    {"From Bottom Right", {}},
    {"From the Right", {{0, {180.0f}}}},
    {"Tight Curl", {{1, {0.04f}}}},
    {"Plain Back", {{4, {1}}}},
};

// ---------------------------------------------------------------------------
// Distortions

constexpr ParamSpec kRippleParams[] = {
    Point("Center", 0.5f, 0.5f, kCenterTip),
    Slider("Amplitude", 0.03f, 0.0f, 0.1f, "Height of the waves, as a share of the picture height."),
    Slider("Waves", 12.0f, 1.0f, 40.0f, "Number of waves across the picture height."),
    Slider("Speed", 6.0f, 0.0f, 20.0f, "How many waves run past a point during the transition."),
};
constexpr PresetSpec kRipplePresets[] = {
    {"Ripple", {}},
    {"Gentle Waves", {{1, {0.01f}}, {2, {6.0f}}}},
    {"Shock Wave", {{1, {0.06f}}, {2, {16.0f}}}},
};

constexpr ParamSpec kSwirlParams[] = {
    Point("Center", 0.5f, 0.5f, kCenterTip),
    Angle("Twist", 360.0f, -720.0f, 720.0f, "How far the middle of the swirl turns; negative turns the other way."),
    Slider("Radius", 0.7f, 0.1f, 1.5f, "Reach of the swirl, as a share of the picture height."),
};
constexpr PresetSpec kSwirlPresets[] = {
    {"Swirl", {}},
    {"Reverse Swirl", {{1, {-360.0f}}}},
    {"Whirlpool", {{1, {720.0f}}, {2, {1.2f}}}},
};

constexpr ParamSpec kPixelateParams[] = {
    Slider("Block Size", 0.05f, 0.005f, 0.15f, "Largest block, as a share of the picture height."),
    Slider("Blend", 0.3f, 0.0f, 1.0f, "Share of the transition over which the pictures dissolve; 0 cuts."),
};
constexpr PresetSpec kPixelatePresets[] = {
    {"Mosaic", {}},
    {"Coarse", {{0, {0.12f}}}},
    {"Hard Cut", {{1, {0.0f}}}},
};

// ---------------------------------------------------------------------------
// Light and blur

constexpr ParamSpec kBlurDissolveParams[] = {
    Slider("Amount", 0.03f, 0.0f, 0.1f, "Largest blur radius, as a share of the picture height."),
    Popup("Blur", 0, kBlurTargets, "Which pictures are blurred."),
};
constexpr PresetSpec kBlurDissolvePresets[] = {
    {"Soft Blur", {}},
    {"Heavy Blur", {{0, {0.08f}}}},
    {"Blur Out", {{1, {1}}}},
    {"Blur In", {{1, {2}}}},
};

constexpr ParamSpec kFlashParams[] = {
    Color("Color", 1.0f, 1.0f, 1.0f, "Color of the light."),
    Slider("Intensity", 1.0f, 0.0f, 3.0f, "Brightness the light adds at its peak."),
    Slider("Length", 0.5f, 0.1f, 1.0f, "Share of the transition the light lasts."),
};
constexpr PresetSpec kFlashPresets[] = {
    {"White Flash", {}},
    {"Warm Flash", {{0, {1.0f, 0.8f, 0.5f}}}},
    {"Quick Flash", {{2, {0.2f}}}},
};

// ---------------------------------------------------------------------------
// Capabilities

// Every transition takes a second input and float frames.
constexpr uint32_t kBase = kEffectCapTransition | kEffectCapFloat;
// Blends all four channels linearly (mixes, moves, coverage): right for straight
// and premultiplied pictures alike, and the output is premultiplied exactly
// when the input is, which the effect reports on the output frame.
constexpr uint32_t kLinearAlpha = kEffectCapAlpha | kEffectCapPremultInput | kEffectCapPremultOutput;
// Does colour arithmetic on straight colours (powers, luma, added light).
constexpr uint32_t kStraightAlpha = kEffectCapAlpha;
// Reads A-first frames as they are: the result does not depend on the meaning
// of the colour channels (no colour parameter, no luma).
constexpr uint32_t kAlphaFirst = kEffectCapARGB8 | kEffectCapARGB32;

// ---------------------------------------------------------------------------
// The table

constexpr TransitionInfo kTransitions[] = {
    {0, "Cross Dissolve", kBase | kLinearAlpha | kAlphaFirst, kCrossDissolveParams, kCrossDissolvePresets, &kCrossDissolveCode},
    {1, "Dip to Color", kBase | kLinearAlpha, kDipToColorParams, kDipToColorPresets, &kDipToColorCode},
    {2, "Additive Dissolve", kBase | kLinearAlpha | kAlphaFirst, kAdditiveDissolveParams, kAdditiveDissolvePresets, &kAdditiveDissolveCode},
    {3, "Film Dissolve", kBase | kStraightAlpha, kFilmDissolveParams, kFilmDissolvePresets, &kFilmDissolveCode},
    {4, "Luma Dissolve", kBase | kStraightAlpha, kLumaDissolveParams, kLumaDissolvePresets, &kLumaDissolveCode},
    {5, "Echo Dissolve", kBase | kLinearAlpha | kAlphaFirst | kEffectCapUsesFrames, kEchoDissolveParams, kEchoDissolvePresets, &kEchoDissolveCode},
    {6, "Linear Wipe", kBase | kLinearAlpha, kLinearWipeParams, kLinearWipePresets, &kLinearWipeCode},
    {7, "Clock Wipe", kBase | kLinearAlpha | kAlphaFirst, kClockWipeParams, kClockWipePresets, &kClockWipeCode},
    {8, "Iris", kBase | kLinearAlpha, kIrisParams, kIrisPresets, &kIrisCode},
    {9, "Checkerboard", kBase | kLinearAlpha | kAlphaFirst, kCheckerboardParams, kCheckerboardPresets, &kCheckerboardCode},
    {10, "Blinds", kBase | kLinearAlpha | kAlphaFirst, kBlindsParams, kBlindsPresets, &kBlindsCode},
    {11, "Random Blocks", kBase | kLinearAlpha | kAlphaFirst, kRandomBlocksParams, kRandomBlocksPresets, &kRandomBlocksCode},
    {12, "Push", kBase | kLinearAlpha | kAlphaFirst, kPushParams, kPushPresets, &kPushCode},
    {13, "Slide", kBase | kLinearAlpha, kSlideParams, kSlidePresets, &kSlideCode},
    {14, "Split", kBase | kLinearAlpha | kAlphaFirst, kSplitParams, kSplitPresets, &kSplitCode},
    {15, "Zoom", kBase | kLinearAlpha | kAlphaFirst, kZoomParams, kZoomPresets, &kZoomCode},
    {16, "Swap", kBase | kLinearAlpha, kSwapParams, kSwapPresets, &kSwapCode},
    {17, "Cube", kBase | kLinearAlpha, kCubeParams, kCubePresets, &kCubeCode},
    {18, "Flip", kBase | kLinearAlpha, kFlipParams, kFlipPresets, &kFlipCode},
    {19, "Page Turn", kBase | kLinearAlpha, kPageTurnParams, kPageTurnPresets, &kPageTurnCode},
    {20, "Ripple", kBase | kLinearAlpha | kAlphaFirst, kRippleParams, kRipplePresets, &kRippleCode},
    {21, "Swirl", kBase | kLinearAlpha | kAlphaFirst, kSwirlParams, kSwirlPresets, &kSwirlCode},
    {22, "Pixelate", kBase | kLinearAlpha | kAlphaFirst, kPixelateParams, kPixelatePresets, &kPixelateCode},
    {23, "Blur Dissolve", kBase | kLinearAlpha | kAlphaFirst, kBlurDissolveParams, kBlurDissolvePresets, &kBlurDissolveCode},
    {24, "Flash", kBase | kStraightAlpha, kFlashParams, kFlashPresets, &kFlashCode},
};

// ---------------------------------------------------------------------------
// Value records

int32_t PackColor(const float rgb[3]) {
  int32_t packed = 0;
  for (int i = 0; i < 3; ++i) {
    const int byte = static_cast<int>(Clamp(rgb[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    packed |= byte << (8 * i);
  }
  return packed;
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

std::span<const TransitionInfo> AllTransitions() { return kTransitions; }

const TransitionInfo* FindTransition(uint32_t id) {
  return id < std::size(kTransitions) ? &kTransitions[id] : nullptr;
}

EffectParam EncodeParam(const ParamSpec& spec, const float value[3]) {
  switch (spec.type) {
    case kParamPoint:
      return MakePointParam(value[0], value[1]);
    case kParamPopup:
      return MakeIntParam(kParamPopup, static_cast<int32_t>(Clamp(value[0], 0.0f, static_cast<float>(spec.itemCount - 1))));
    case kParamSlider:
      return MakeSliderParam(Clamp((value[0] - spec.minValue) / (spec.maxValue - spec.minValue), 0.0f, 1.0f));
    case kParamColor:
      return MakeIntParam(kParamColor, PackColor(value));
    case kParamCheckbox:
      return MakeCheckboxParam(value[0] > 0.5f);
    default: {
      EffectParam group{};
      group.type = kParamGroup;
      return group;
    }
  }
}

void DecodeParam(const ParamSpec& spec, const EffectParam& value, bool flipped, float* out) {
  switch (spec.type) {
    case kParamPoint: {
      out[0] = Finite(ParamFloat(value, 0), spec.value[0]);
      const float y = Finite(ParamFloat(value, 1), spec.value[1]);
      out[1] = flipped ? 1.0f - y : y;
      return;
    }
    case kParamPopup: {
      const int32_t item = ParamInt(value);
      out[0] = static_cast<float>(item < 0 ? 0 : (item >= spec.itemCount ? spec.itemCount - 1 : item));
      return;
    }
    case kParamSlider: {
      const float t = Clamp(ParamFloat(value), 0.0f, 1.0f);
      const float v = spec.minValue + t * (spec.maxValue - spec.minValue);
      out[0] = spec.isAngle ? v * (kPi / 180.0f) : v;
      return;
    }
    case kParamColor: {
      const uint32_t packed = static_cast<uint32_t>(ParamInt(value));
      for (int i = 0; i < 3; ++i) out[i] = static_cast<float>((packed >> (8 * i)) & 0xFF) / 255.0f;
      return;
    }
    case kParamCheckbox:
      out[0] = ParamBool(value) ? 1.0f : 0.0f;
      return;
    default:
      return;
  }
}

}  // namespace Transitions
