// The GLSL side of the transitions: the prelude every transition body is
// compiled with, and the names of the uniforms the GPU render sets.
//
// A fragment program is the prelude, then the names of the transition's
// parameters, then its body (which defines `vec4 transition(vec2 uv, vec2 px)`),
// then the prelude's main. The
// prelude mirrors the CPU plumbing: the same helpers as ShadingMath.h and the
// same sources as CpuSources (curA, sampleA, sampleExtra0 ...), with texels
// addressed in picture order whatever the texture's storage order, region of
// interest and channel order. Only GLSL 1.20 is used.
#pragma once

#include <span>
#include <string>

#include "Effects/Transitions/TransitionParams.h"

namespace Transitions {

// The vertex stage: the quad is drawn in clip coordinates, and the texture
// coordinates of the fragment's own point in the two inputs are interpolated.
extern const char kTransitionVertexShader[];

// The lines that name the parameters of `params` for a transition body: for
// each parameter with a value, a #define of its name in capitals, spaces as
// underscores ("Border Color" is BORDER_COLOR), as the numbers of prm[] it
// fills: a float, a vec2 for a point, a vec3 for a colour.
std::string ParamDefines(std::span<const ParamSpec> params);

// What the fragment program of one render fixes when it is built: which
// textures hold their channels A-first (alpha, then the colours), to be
// swapped in the shader, and whether the reads of the fragment's own point in
// each input must be clamped to its region (only when the region is smaller
// than the output's). Renders that agree on these share one program.
struct ProgramOptions {
  bool alphaFirstA = false;
  bool alphaFirstB = false;
  bool alphaFirstExtra[3] = {false, false, false};
  bool alphaFirstOut = false;
  bool clampA = true;
  bool clampB = true;
};

// The complete fragment program around the body of a transition with `params`.
std::string BuildFragmentShader(std::span<const ParamSpec> params, const char* body, const ProgramOptions& options);

// Whether every texture read of `body` lands on a texel centre: it reads the
// inputs only through curA and curB, never between texels (sampleA, sampleB,
// the extra frames, the disc blurs) nor through a sampler of its own. Such a
// body renders exactly the same with nearest filtering, which a software
// rasterizer runs far faster than bilinear filtering. A body whose text merely
// mentions one of those names is answered false, which only costs speed.
bool ReadsOnlyTexelCentres(const char* body);

}  // namespace Transitions
