// The built-in shader records of the GL host layer: one default vertex stage
// and the fragment stages of its GPU operations. Their texts are stored
// scrambled (keyed by each record's 64-bit parameter); only the resource
// manager turns them back into GLSL.
//
// Textures hold a frame's bytes as they lie in memory, read as B, G, R, A, so
// an A-first texel arrives with its channels pair-swapped (.grab); the shaders
// that take "SwapChannelsSrc" undo that swap on reading and redo it on writing,
// so each keeps the channel order of its source.
#pragma once

#include "Common/OpenGLHelpers/GPUHelper.h"

namespace BuiltInShaders {

// Default vertex stage of every operation: passes the quad's texture coordinate.
extern const GPUHelper::ShaderStruct ssVertexDefault;
// Colour x alpha ("SwapChannelsSrc").
extern const GPUHelper::ShaderStruct ssCopyShaderAlphaPremul;
// Colour / alpha, colour 0 where alpha is 0 ("SwapChannelsSrc").
extern const GPUHelper::ShaderStruct ssCopyShaderAlphaUnpremul;
// Signed square of the straight colour, then premultiplied (B-first textures).
extern const GPUHelper::ShaderStruct ssCopyShaderAlphaPremulAndSqr;
// Plain copy ("SwapChannelsSrc" swaps the channel order).
extern const GPUHelper::ShaderStruct ssCopyShaderFromInput;
// Copy with the signed square root of each colour channel ("SwapChannelsSrc").
extern const GPUHelper::ShaderStruct ssCopyShaderFromInputAndSqrt;
// R4FL texel (A, Y', Cb, Cr in memory) to float A, R, G, B (full-range Rec. 709).
extern const GPUHelper::ShaderStruct ssFragmentDataAppleR4FLToARGB;
// Float A, R, G, B to R4FL, premultiplied first when "bPremultiply" is 1.
extern const GPUHelper::ShaderStruct ssFragmentDataARGBToAppleR4FL;

}  // namespace BuiltInShaders
