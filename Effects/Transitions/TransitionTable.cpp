// The table of the library: each transition's id, name and capabilities,
// and the definition its family file gives.
#include "Effects/Transitions/TransitionTable.h"

#include "Effects/Transitions/Blurs.h"
#include "Effects/Transitions/Colours.h"
#include "Effects/Transitions/Covers.h"
#include "Effects/Transitions/Dissolves.h"
#include "Effects/Transitions/Distortions.h"
#include "Effects/Transitions/Lights.h"
#include "Effects/Transitions/Motion.h"
#include "Effects/Transitions/Panels.h"
#include "Effects/Transitions/PatternWipes.h"
#include "Effects/Transitions/ShapeWipes.h"
#include "Effects/Transitions/Spatial.h"
#include "Effects/Transitions/Surfaces.h"
#include "Effects/Transitions/Tiles.h"
#include "Effects/Transitions/Warps.h"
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
    {25, "Heart Wipe", kBase | kLinearAlpha, kHeartWipe},
    {26, "Spiral Wipe", kBase | kLinearAlpha | kAlphaFirst, kSpiralWipe},
    {27, "Zig-Zag Wipe", kBase | kLinearAlpha, kZigZagWipe},
    {28, "Multi-Hand Clock", kBase | kLinearAlpha | kAlphaFirst, kMultiHandClock},
    {29, "Venetian Gaps", kBase | kLinearAlpha | kAlphaFirst, kVenetianGaps},
    {30, "Pinwheel", kBase | kLinearAlpha | kAlphaFirst, kPinwheel},
    {31, "Flip Tiles", kBase | kLinearAlpha, kFlipTiles},
    {32, "Hexagons", kBase | kLinearAlpha, kHexagons},
    {33, "Polka Dots", kBase | kLinearAlpha | kAlphaFirst, kPolkaDots},
    {34, "Squares Wire", kBase | kLinearAlpha | kAlphaFirst, kSquaresWire},
    {35, "Block Path", kBase | kLinearAlpha | kAlphaFirst, kBlockPath},
    {36, "Dither Dissolve", kBase | kLinearAlpha | kAlphaFirst, kDitherDissolve},
    {37, "Gradient Wipe", kBase | kLinearAlpha | kAlphaFirst, kGradientWipe},
    {38, "Paint Drip", kBase | kLinearAlpha | kAlphaFirst, kPaintDrip},
    {39, "Snowflake", kBase | kLinearAlpha, kSnowflake},
    {40, "Reveal", kBase | kLinearAlpha, kReveal},
    {41, "Squeeze", kBase | kLinearAlpha, kSqueeze},
    {42, "Stretch", kBase | kLinearAlpha | kAlphaFirst, kStretch},
    {43, "Bounce", kBase | kLinearAlpha | kAlphaFirst, kBounce},
    {44, "Swing", kBase | kLinearAlpha, kSwing},
    {45, "Doors", kBase | kLinearAlpha, kDoors},
    {46, "Grid Flip", kBase | kLinearAlpha, kGridFlip},
    {47, "Tumble", kBase | kLinearAlpha, kTumble},
    {48, "Inside Cube", kBase | kLinearAlpha, kInsideCube},
    {49, "Fold", kBase | kLinearAlpha, kFold},
    {50, "Roll", kBase | kLinearAlpha, kRoll},
    {51, "Cylinder", kBase | kLinearAlpha, kCylinder},
    {52, "Sphere", kBase | kLinearAlpha, kSphere},
    {53, "Page Peel", kBase | kLinearAlpha, kPagePeel},
    {54, "Burn", kBase | kStraightAlpha, kBurn},
    {55, "Light Leak", kBase | kStraightAlpha, kLightLeak},
    {56, "Color Phase", kBase | kStraightAlpha, kColorPhase},
    {57, "Crosshatch", kBase | kLinearAlpha | kAlphaFirst, kCrosshatch},
    {58, "Luma Melt", kBase | kStraightAlpha, kLumaMelt},
    {59, "Glow", kBase | kStraightAlpha, kGlow},
    {60, "Whip Pan", kBase | kLinearAlpha | kAlphaFirst, kWhipPan},
    {61, "Cross Zoom", kBase | kLinearAlpha | kAlphaFirst, kCrossZoom},
    {62, "Dreamy", kBase | kStraightAlpha | kAlphaFirst, kDreamy},
    {63, "Wind", kBase | kLinearAlpha | kAlphaFirst, kWind},
    {64, "Water Drop", kBase | kLinearAlpha | kAlphaFirst, kWaterDrop},
    {65, "Glitch", kBase | kStraightAlpha, kGlitch},
    {66, "Noise Displace", kBase | kLinearAlpha | kAlphaFirst, kNoiseDisplace},
    {67, "Luma Morph", kBase | kStraightAlpha, kLumaMorph},
};

}  // namespace

std::span<const TransitionInfo> AllTransitions() { return kTransitions; }

const TransitionInfo* FindTransition(uint32_t id) {
  return id < std::size(kTransitions) ? &kTransitions[id] : nullptr;
}

}  // namespace Transitions
