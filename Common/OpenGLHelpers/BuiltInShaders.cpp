#include "Common/OpenGLHelpers/BuiltInShaders.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "Contract/ShaderScrambler.h"

namespace BuiltInShaders {
namespace {

// A GLSL text joined from a shared prelude and an operation's own part, without
// terminator, ready to be scrambled at compile time.
template <size_t A, size_t B>
constexpr std::array<char, A + B - 2> Join(const char (&head)[A], const char (&tail)[B]) {
  std::array<char, A + B - 2> text{};
  for (size_t i = 0; i + 1 < A; ++i) text[i] = head[i];
  for (size_t i = 0; i + 1 < B; ++i) text[A - 1 + i] = tail[i];
  return text;
}

template <size_t N>
constexpr std::array<unsigned char, ShaderScrambler::StoredSize(N)> Scrambled(const std::array<char, N>& text,
                                                                               uint64_t key) {
  std::array<unsigned char, ShaderScrambler::StoredSize(N)> stored{};
  ShaderScrambler::Scramble(text.data(), N, key, stored.data());
  return stored;
}

template <size_t N>
GPUHelper::ShaderStruct Record(const std::array<unsigned char, N>& stored, uint64_t key) {
  return {reinterpret_cast<const char*>(stored.data()), static_cast<int32_t>(N),
          static_cast<int32_t>(N - ShaderScrambler::kCheckBytes), static_cast<int64_t>(key)};
}

constexpr char kVertexDefault[] =
    "#version 120\n"
    "varying vec2 texCoord;\n"
    "void main()\n"
    "{\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "  texCoord = gl_MultiTexCoord0.xy;\n"
    "}\n";

// Every fragment stage samples texture slot 0: the quad's texture coordinate is
// a TEX coordinate of the region (texel centres at (i + 0.5) / R), taken to NORM
// and from there to the sampling coordinate of the whole texture.
constexpr char kFragmentPrelude[] =
    "#version 120\n"
    "struct TextureInfo {\n"
    "  vec2 vScale;\n"
    "  vec2 vShift;\n"
    "  vec2 vTEX2NORM_Scale;\n"
    "  vec2 vTEX2NORM_Shift;\n"
    "};\n"
    "uniform sampler2D Texture0_texture;\n"
    "uniform TextureInfo Texture0;\n"
    "varying vec2 texCoord;\n"
    "vec4 SampleTexture0()\n"
    "{\n"
    "  vec2 norm = texCoord * Texture0.vTEX2NORM_Scale + Texture0.vTEX2NORM_Shift;\n"
    "  return texture2D(Texture0_texture, norm * Texture0.vScale + Texture0.vShift);\n"
    "}\n"
    "vec4 SwapIf(int swapFlag, vec4 c)\n"
    "{\n"
    "  return swapFlag == 1 ? c.grab : c;\n"
    "}\n"
    "vec3 SignedSqrt(vec3 c)\n"
    "{\n"
    "  return sign(c) * sqrt(abs(c));\n"
    "}\n"
    "const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);\n";

constexpr char kPremul[] =
    "uniform int SwapChannelsSrc;\n"
    "void main()\n"
    "{\n"
    "  vec4 c = SwapIf(SwapChannelsSrc, SampleTexture0());\n"
    "  c.rgb *= c.a;\n"
    "  gl_FragColor = SwapIf(SwapChannelsSrc, c);\n"
    "}\n";

constexpr char kUnpremul[] =
    "uniform int SwapChannelsSrc;\n"
    "void main()\n"
    "{\n"
    "  vec4 c = SwapIf(SwapChannelsSrc, SampleTexture0());\n"
    "  c.rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);\n"
    "  gl_FragColor = SwapIf(SwapChannelsSrc, c);\n"
    "}\n";

constexpr char kPremulAndSqr[] =
    "void main()\n"
    "{\n"
    "  vec4 c = SampleTexture0();\n"
    "  c.rgb = c.rgb * abs(c.rgb) * c.a;\n"
    "  gl_FragColor = c;\n"
    "}\n";

constexpr char kCopy[] =
    "uniform int SwapChannelsSrc;\n"
    "void main()\n"
    "{\n"
    "  gl_FragColor = SwapIf(SwapChannelsSrc, SampleTexture0());\n"
    "}\n";

constexpr char kCopyAndSqrt[] =
    "uniform int SwapChannelsSrc;\n"
    "void main()\n"
    "{\n"
    "  vec4 c = SwapIf(SwapChannelsSrc, SampleTexture0());\n"
    "  c.rgb = SignedSqrt(c.rgb);\n"
    "  gl_FragColor = SwapIf(SwapChannelsSrc, c);\n"
    "}\n";

// An R4FL texel read as B, G, R, A is (Cb, Y', A, Cr); .grab gives (Y', Cb, Cr, A).
// The result is written A-first, i.e. as (R, G, B, A).grab.
constexpr char kR4FLToARGB[] =
    "uniform int SwapChannelsSrc;\n"
    "void main()\n"
    "{\n"
    "  vec4 ycca = SwapIf(SwapChannelsSrc, SampleTexture0().grab);\n"
    "  float r = ycca.x + 2.0 * (1.0 - kLuma.r) * ycca.z;\n"
    "  float b = ycca.x + 2.0 * (1.0 - kLuma.b) * ycca.y;\n"
    "  float g = (ycca.x - kLuma.r * r - kLuma.b * b) / kLuma.g;\n"
    "  gl_FragColor = vec4(r, g, b, ycca.w).grab;\n"
    "}\n";

constexpr char kARGBToR4FL[] =
    "uniform int SwapChannelsSrc;\n"
    "uniform int bPremultiply;\n"
    "void main()\n"
    "{\n"
    "  vec4 c = SwapIf(SwapChannelsSrc, SampleTexture0().grab);\n"
    "  if (bPremultiply == 1) c.rgb *= c.a;\n"
    "  float y = dot(kLuma, c.rgb);\n"
    "  float cb = (c.b - y) / (2.0 * (1.0 - kLuma.b));\n"
    "  float cr = (c.r - y) / (2.0 * (1.0 - kLuma.r));\n"
    "  gl_FragColor = vec4(y, cb, cr, c.a).grab;\n"
    "}\n";

constexpr uint64_t kVertexDefaultKey = 0x5A17C0DE00000001ull;
constexpr uint64_t kPremulKey = 0x5A17C0DE00000102ull;
constexpr uint64_t kUnpremulKey = 0x5A17C0DE00000203ull;
constexpr uint64_t kPremulAndSqrKey = 0x5A17C0DE00000304ull;
constexpr uint64_t kCopyKey = 0x5A17C0DE00000405ull;
constexpr uint64_t kCopyAndSqrtKey = 0x5A17C0DE00000506ull;
constexpr uint64_t kR4FLToARGBKey = 0x5A17C0DE00000607ull;
constexpr uint64_t kARGBToR4FLKey = 0x5A17C0DE00000708ull;

constexpr auto kStoredVertexDefault = ShaderScrambler::ScrambleLiteral(kVertexDefault, kVertexDefaultKey);
constexpr auto kStoredPremul = Scrambled(Join(kFragmentPrelude, kPremul), kPremulKey);
constexpr auto kStoredUnpremul = Scrambled(Join(kFragmentPrelude, kUnpremul), kUnpremulKey);
constexpr auto kStoredPremulAndSqr = Scrambled(Join(kFragmentPrelude, kPremulAndSqr), kPremulAndSqrKey);
constexpr auto kStoredCopy = Scrambled(Join(kFragmentPrelude, kCopy), kCopyKey);
constexpr auto kStoredCopyAndSqrt = Scrambled(Join(kFragmentPrelude, kCopyAndSqrt), kCopyAndSqrtKey);
constexpr auto kStoredR4FLToARGB = Scrambled(Join(kFragmentPrelude, kR4FLToARGB), kR4FLToARGBKey);
constexpr auto kStoredARGBToR4FL = Scrambled(Join(kFragmentPrelude, kARGBToR4FL), kARGBToR4FLKey);

}  // namespace

const GPUHelper::ShaderStruct ssVertexDefault = Record(kStoredVertexDefault, kVertexDefaultKey);
const GPUHelper::ShaderStruct ssCopyShaderAlphaPremul = Record(kStoredPremul, kPremulKey);
const GPUHelper::ShaderStruct ssCopyShaderAlphaUnpremul = Record(kStoredUnpremul, kUnpremulKey);
const GPUHelper::ShaderStruct ssCopyShaderAlphaPremulAndSqr = Record(kStoredPremulAndSqr, kPremulAndSqrKey);
const GPUHelper::ShaderStruct ssCopyShaderFromInput = Record(kStoredCopy, kCopyKey);
const GPUHelper::ShaderStruct ssCopyShaderFromInputAndSqrt = Record(kStoredCopyAndSqrt, kCopyAndSqrtKey);
const GPUHelper::ShaderStruct ssFragmentDataAppleR4FLToARGB = Record(kStoredR4FLToARGB, kR4FLToARGBKey);
const GPUHelper::ShaderStruct ssFragmentDataARGBToAppleR4FL = Record(kStoredARGBToR4FL, kARGBToR4FLKey);

}  // namespace BuiltInShaders
