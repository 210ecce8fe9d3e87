// The GLSL side of the transitions: the prelude every transition body is
// compiled with, and the names of the uniforms the GPU render sets.
//
// A fragment program is the prelude, then the transition's body (which
// defines `vec4 transition(vec2 uv, vec2 px)`), then the prelude's main. The
// prelude mirrors the CPU plumbing: the same helpers as ShadingMath.h and the
// same sources as CpuSources (curA, sampleA, sampleExtra0 ...), with texels
// addressed in picture order whatever the texture's storage order, region of
// interest and channel order. Only GLSL 1.20 is used.
#pragma once

#include <string>

namespace Transitions {

// The vertex stage: the quad is drawn in clip coordinates.
extern const char kTransitionVertexShader[];

// The complete fragment program around a transition body.
std::string BuildFragmentShader(const char* body);

}  // namespace Transitions
