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

// The vertex stage: the quad is drawn in clip coordinates.
extern const char kTransitionVertexShader[];

// The lines that name the parameters of `params` for a transition body: for
// each parameter with a value, a #define of its name in capitals, spaces as
// underscores ("Border Color" is BORDER_COLOR), as the numbers of prm[] it
// fills: a float, a vec2 for a point, a vec3 for a colour.
std::string ParamDefines(std::span<const ParamSpec> params);

// The complete fragment program around the body of a transition with `params`.
std::string BuildFragmentShader(std::span<const ParamSpec> params, const char* body);

}  // namespace Transitions
