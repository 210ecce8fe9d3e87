// The table of the library: each transition's id, name and capabilities,
// and the definition its family file gives.
#include "Effects/Transitions/TransitionTable.h"

#include "Effects/Transitions/Covers.h"
#include "Effects/Transitions/Dissolves.h"
#include "Effects/Transitions/Distortions.h"
#include "Effects/Transitions/Lights.h"
#include "Effects/Transitions/Motion.h"
#include "Effects/Transitions/Panels.h"
#include "Effects/Transitions/Spatial.h"
#include "Effects/Transitions/Surfaces.h"
#include "Effects/Transitions/Wipes.h"

namespace Transitions {
namespace {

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

constexpr TransitionInfo kTransitions[] = {
    {0, "Cross Dissolve", kBase | kLinearAlpha | kAlphaFirst, kCrossDissolve},
    {1, "Dip to Color", kBase | kLinearAlpha, kDipToColor},
    {2, "Additive Dissolve", kBase | kLinearAlpha | kAlphaFirst, kAdditiveDissolve},
    {3, "Film Dissolve", kBase | kStraightAlpha, kFilmDissolve},
    {4, "Luma Dissolve", kBase | kStraightAlpha, kLumaDissolve},
    {5, "Echo Dissolve", kBase | kLinearAlpha | kAlphaFirst | kEffectCapUsesFrames, kEchoDissolve},
    {6, "Linear Wipe", kBase | kLinearAlpha, kLinearWipe},
    {7, "Clock Wipe", kBase | kLinearAlpha | kAlphaFirst, kClockWipe},
    {8, "Iris", kBase | kLinearAlpha, kIris},
    {9, "Checkerboard", kBase | kLinearAlpha | kAlphaFirst, kCheckerboard},
    {10, "Blinds", kBase | kLinearAlpha | kAlphaFirst, kBlinds},
    {11, "Random Blocks", kBase | kLinearAlpha | kAlphaFirst, kRandomBlocks},
    {12, "Push", kBase | kLinearAlpha | kAlphaFirst, kPush},
    {13, "Slide", kBase | kLinearAlpha, kSlide},
    {14, "Split", kBase | kLinearAlpha | kAlphaFirst, kSplit},
    {15, "Zoom", kBase | kLinearAlpha | kAlphaFirst, kZoom},
    {16, "Swap", kBase | kLinearAlpha, kSwap},
    {17, "Cube", kBase | kLinearAlpha, kCube},
    {18, "Flip", kBase | kLinearAlpha, kFlip},
    {19, "Page Turn", kBase | kLinearAlpha, kPageTurn},
    {20, "Ripple", kBase | kLinearAlpha | kAlphaFirst, kRipple},
    {21, "Swirl", kBase | kLinearAlpha | kAlphaFirst, kSwirl},
    {22, "Pixelate", kBase | kLinearAlpha | kAlphaFirst, kPixelate},
    {23, "Blur Dissolve", kBase | kLinearAlpha | kAlphaFirst, kBlurDissolve},
    {24, "Flash", kBase | kStraightAlpha, kFlash},
    {25, "Reveal", kBase | kLinearAlpha, kReveal},
    {26, "Squeeze", kBase | kLinearAlpha, kSqueeze},
    {27, "Stretch", kBase | kLinearAlpha | kAlphaFirst, kStretch},
    {28, "Bounce", kBase | kLinearAlpha | kAlphaFirst, kBounce},
    {29, "Swing", kBase | kLinearAlpha, kSwing},
    {30, "Doors", kBase | kLinearAlpha, kDoors},
    {31, "Grid Flip", kBase | kLinearAlpha, kGridFlip},
    {32, "Tumble", kBase | kLinearAlpha, kTumble},
    {33, "Inside Cube", kBase | kLinearAlpha, kInsideCube},
    {34, "Fold", kBase | kLinearAlpha, kFold},
    {35, "Roll", kBase | kLinearAlpha, kRoll},
    {36, "Cylinder", kBase | kLinearAlpha, kCylinder},
    {37, "Sphere", kBase | kLinearAlpha, kSphere},
    {38, "Page Peel", kBase | kLinearAlpha, kPagePeel},
};

}  // namespace

std::span<const TransitionInfo> AllTransitions() { return kTransitions; }

const TransitionInfo* FindTransition(uint32_t id) {
  return id < std::size(kTransitions) ? &kTransitions[id] : nullptr;
}

}  // namespace Transitions
