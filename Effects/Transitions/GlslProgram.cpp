#include "Effects/Transitions/GlslProgram.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace Transitions {
namespace {

// Uniforms (all vec2, the one vector type every GL host's shader object sets):
//   uGeo<X>0 region size, uGeo<X>1 and uGeo<X>2 the scale and offset taking
//   a picture point (in pixels) to texture coordinates, of input X;
//   uOut0, uOut1, uOut2 the output's region size, region origin and (flipped,
//   unused); uFrame (progress, aspect); uP0 .. uP7 the sixteen parameter
//   numbers; uHas0 (second input, frame 0), uHas1 (frame 1, frame 2).
// What ProgramOptions fixes comes as #defines, so that no read pays for a
// run-time choice: SWAP_A, SWAP_B, SWAP_E0 .. SWAP_E2 and SWAP_OUT (held
// A-first), CLAMP_A and CLAMP_B (clamp the reads of the fragment's own point).
constexpr const char kPrelude[] = R"(
uniform sampler2D uTexA;
uniform sampler2D uTexB;
uniform sampler2D uTexE0;
uniform sampler2D uTexE1;
uniform sampler2D uTexE2;
uniform vec2 uGeoA0, uGeoA1, uGeoA2;
uniform vec2 uGeoB0, uGeoB1, uGeoB2;
uniform vec2 uGeoE00, uGeoE01, uGeoE02;
uniform vec2 uGeoE10, uGeoE11, uGeoE12;
uniform vec2 uGeoE20, uGeoE21, uGeoE22;
uniform vec2 uOut0, uOut1, uOut2;
uniform vec2 uFrame;
uniform vec2 uP0, uP1, uP2, uP3, uP4, uP5, uP6, uP7;
uniform vec2 uHas0, uHas1;
varying vec2 vTexA;
varying vec2 vTexB;

float progress;
vec2 size;
float aspect;
float prm[16];
float hasB;
float hasExtra[3];
vec2 fragPx;

const float PI = 3.14159265358979;

// ---- Sources (CpuSources, FrameAccess.h)
//
// A read clamps the picture point to the centres of the region's edge texels
// and maps it to texture coordinates with one multiply-add (the map folds in
// the region's origin, the texture's size and the storage order); the texture
// unit does the bilinear filtering. The reads of the fragment's own point
// (curA, curB) take the mapped point from the vertex stage, which interpolates
// it exactly, and clamp it in texture coordinates only when the region is
// smaller than the output (otherwise the clamp could change nothing).

vec4 ordered(vec4 c, bool alphaFirst) { return alphaFirst ? c.grab : c; }
vec4 readTex(sampler2D tex, vec2 region, vec2 scale, vec2 offset, bool alphaFirst, vec2 point) {
  return ordered(texture2D(tex, clamp(point, vec2(0.5), region - 0.5) * scale + offset), alphaFirst);
}
vec4 readMapped(sampler2D tex, vec2 region, vec2 scale, vec2 offset, bool alphaFirst, bool clamped, vec2 mapped) {
  if (clamped) {
    vec2 first = 0.5 * scale + offset;
    vec2 last = (region - 0.5) * scale + offset;
    mapped = clamp(mapped, min(first, last), max(first, last));
  }
  return ordered(texture2D(tex, mapped), alphaFirst);
}
vec4 curA() { return readMapped(uTexA, uGeoA0, uGeoA1, uGeoA2, SWAP_A, CLAMP_A, vTexA); }
vec4 curB() { return hasB * readMapped(uTexB, uGeoB0, uGeoB1, uGeoB2, SWAP_B, CLAMP_B, vTexB); }
vec4 sampleA(vec2 uv) { return readTex(uTexA, uGeoA0, uGeoA1, uGeoA2, SWAP_A, uv * uGeoA0); }
vec4 sampleB(vec2 uv) { return hasB * readTex(uTexB, uGeoB0, uGeoB1, uGeoB2, SWAP_B, uv * uGeoB0); }
// An absent extra frame is bound as the first input, with its map, so the
// fallback to sampleA needs no test here.
vec4 sampleExtra0(vec2 uv) { return readTex(uTexE0, uGeoE00, uGeoE01, uGeoE02, SWAP_E0, uv * uGeoE00); }
vec4 sampleExtra1(vec2 uv) { return readTex(uTexE1, uGeoE10, uGeoE11, uGeoE12, SWAP_E1, uv * uGeoE10); }
vec4 sampleExtra2(vec2 uv) { return readTex(uTexE2, uGeoE20, uGeoE21, uGeoE22, SWAP_E2, uv * uGeoE20); }

// ---- Disc blur (DiscBlur.h): sixteen taps on a golden-angle spiral filling a disc
// of `radius` pixels; below half a pixel the pixel itself.

vec2 discTapOffset(int i, float radius) {
  float fi = float(i);
  float reach = radius * sqrt((fi + 0.5) / 16.0);
  return vec2(cos(fi * 2.39996323), sin(fi * 2.39996323)) * reach;
}
vec4 discBlurA(vec2 uv, float radius) {
  if (radius < 0.5) return curA();
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 16; ++i) sum += sampleA(uv + discTapOffset(i, radius) / size);
  return sum * (1.0 / 16.0);
}
vec4 discBlurB(vec2 uv, float radius) {
  if (radius < 0.5) return curB();
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 16; ++i) sum += sampleB(uv + discTapOffset(i, radius) / size);
  return sum * (1.0 / 16.0);
}

// ---- Helpers (ShadingMath.h)

float ramp(float e0, float e1, float x) {
  if (e1 <= e0) return x >= e0 ? 1.0 : 0.0;
  float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
float edge(float d, float w) { return ramp(-0.5 * w, 0.5 * w, d); }
float intervalCoverage(float x, float lo, float hi, float w) {
  if (hi <= lo) return 0.0;
  return min(min(edge(x - lo, w), edge(hi - x, w)), (hi - lo) / w);
}
vec2 rotate2(vec2 p, float angle) {
  float c = cos(angle);
  float s = sin(angle);
  return vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}
float clockAngle(vec2 p) {
  if (p.x == 0.0 && p.y == 0.0) return 0.0;
  return atan(p.x, -p.y);
}
float modPositive(float a, float b) {
  float r = a - b * floor(a / b);
  if (r < 0.0) r += b;
  if (r >= b) r -= b;
  return r;
}
float permute(float x) { return modPositive((34.0 * x + 1.0) * x, 289.0); }
float hash3(float i, float j, float seed) {
  float h = permute(permute(permute(modPositive(i, 289.0)) + modPositive(j, 289.0)) + modPositive(seed, 289.0));
  return h / 289.0;
}
float cellIndex(float index, float count, float extent) { return floor((index * count + 0.5) / extent); }
float ease(float t, float curve) {
  if (curve < 0.5) return t;
  if (curve < 1.5) return t * t;
  if (curve < 2.5) return 1.0 - (1.0 - t) * (1.0 - t);
  if (curve < 3.5) return t < 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
  return t * t * (3.0 - 2.0 * t);
}
float bump(float t) { return 4.0 * t * (1.0 - t); }
float luma(vec4 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
vec4 scaleRgb(vec4 c, float s) { return vec4(c.rgb * s, c.a); }

// ---- Wipes (Wipes.cpp)

vec4 bordered(vec4 outgoing, vec4 border, vec4 incoming, float coverIncoming, float coverWithBorder) {
  return outgoing * (1.0 - coverWithBorder) + border * (coverWithBorder - coverIncoming) + incoming * coverIncoming;
}

// ---- Shapes and tiles (ShapeMath.h)

float soft(float t) {
  float c = clamp(t + 0.5, 0.0, 1.0);
  return c * c * (3.0 - 2.0 * c);
}
float softInterval(float x, float lo, float hi) { return max(min(min(soft(x - lo), soft(hi - x)), hi - lo), 0.0); }
float periodicCoverage(float x, float lo, float hi, float period) {
  return min(softInterval(x, lo, hi) + softInterval(x - period, lo, hi) + softInterval(x + period, lo, hi), 1.0);
}
float sweptCoverage(float x, float hi, float period) {
  return min(softInterval(x, -0.5, hi) + softInterval(x - period, -0.5, hi), 1.0);
}
float turnOf(vec2 v) {
  float ax = abs(v.x);
  float ay = abs(v.y);
  float lesser = min(ax, ay);
  float greater = max(ax, ay);
  float a = greater > 0.0 ? lesser / greater : 0.0;
  float s = a * a;
  float octant = (((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s * a + a) * 0.159154943;
  float fromVertical = ax > ay ? 0.25 - octant : octant;
  float fromUp = v.y > 0.0 ? 0.5 - fromVertical : fromVertical;
  return v.x < 0.0 ? 1.0 - fromUp : fromUp;
}
float scatter(float n) {
  float golden = fract(n * 0.618034);
  return fract(golden * golden * 97.0);
}
float staggered(float p, float order, float spread) { return clamp((p - spread * order) / (1.0 - spread), 0.0, 1.0); }
float farthestCorner(vec2 centre) {
  return length(vec2(max(centre.x, 1.0 - centre.x) * aspect, max(centre.y, 1.0 - centre.y)));
}
float tileOrder(float order, vec2 centre, vec2 cell) {
  if (order < 0.5) return centre.x;
  if (order < 1.5) return centre.y;
  if (order < 2.5) return 0.5 * (centre.x + centre.y);
  if (order < 3.5) return min(length((centre - vec2(0.5)) * vec2(aspect, 1.0)) / farthestCorner(vec2(0.5)), 1.0);
  return scatter(cell.x + 113.0 * cell.y);
}

// ---- Motion (Motion.cpp)

vec2 directionVector(float direction) {
  if (direction < 0.5) return vec2(-1.0, 0.0);
  if (direction < 1.5) return vec2(1.0, 0.0);
  if (direction < 2.5) return vec2(0.0, -1.0);
  return vec2(0.0, 1.0);
}
float insideTrailing(vec2 q, vec2 direction) {
  if (direction.x > 0.5) return q.x * size.x;
  if (direction.x < -0.5) return (1.0 - q.x) * size.x;
  if (direction.y > 0.5) return q.y * size.y;
  return (1.0 - q.y) * size.y;
}
float insideLeading(vec2 q, vec2 direction) { return insideTrailing(vec2(1.0) - q, direction); }

// ---- Spatial (Spatial.cpp)

void turnFrame(vec2 uv, bool level, bool mirrored, out vec2 point, out vec2 halfExtent) {
  point = vec2((uv.x - 0.5) * aspect, uv.y - 0.5);
  halfExtent = vec2(0.5 * aspect, 0.5);
  if (level) {
    point = point.yx;
    halfExtent = halfExtent.yx;
  }
  if (mirrored) point.x = -point.x;
}
vec2 turnedToPicture(vec2 face, bool level, bool mirrored) {
  if (mirrored) face.x = 1.0 - face.x;
  return level ? face.yx : face;
}
void turnedRay(vec2 point, float eye, float centreZ, float angle, out vec3 origin, out vec3 direction) {
  float c = cos(angle);
  float s = sin(angle);
  float oz = eye - centreZ;
  origin = vec3(oz * s, 0.0, oz * c);
  direction = vec3(point.x * c - eye * s, point.y, -point.x * s - eye * c);
}

vec4 transition(vec2 uv, vec2 px);
)";

constexpr const char kMain[] = R"(
void main() {
  vec2 pix = floor(gl_FragCoord.xy - uOut1);
  pix.y = mix(pix.y, uOut0.y - 1.0 - pix.y, uOut2.x);
  fragPx = pix;
  size = uOut0;
  progress = uFrame.x;
  aspect = uFrame.y;
  prm[0] = uP0.x; prm[1] = uP0.y; prm[2] = uP1.x; prm[3] = uP1.y;
  prm[4] = uP2.x; prm[5] = uP2.y; prm[6] = uP3.x; prm[7] = uP3.y;
  prm[8] = uP4.x; prm[9] = uP4.y; prm[10] = uP5.x; prm[11] = uP5.y;
  prm[12] = uP6.x; prm[13] = uP6.y; prm[14] = uP7.x; prm[15] = uP7.y;
  hasB = uHas0.x;
  hasExtra[0] = uHas0.y;
  hasExtra[1] = uHas1.x;
  hasExtra[2] = uHas1.y;
  vec4 c = transition((pix + 0.5) / size, pix);
  gl_FragColor = ordered(c, SWAP_OUT);
}
)";

// The name a parameter goes by in GLSL: "Border Color" is BORDER_COLOR.
std::string GlslName(const char* name) {
  std::string text;
  for (const char* c = name; *c; ++c)
    text += *c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return text;
}

// The value of a parameter of `type` whose numbers start at prm[first].
std::string GlslValue(ParamType type, int first) {
  std::string numbers;
  for (int i = 0; i < ValueCount(type); ++i) numbers += (i ? ", prm[" : "prm[") + std::to_string(first + i) + "]";
  if (type == kParamPoint) return "vec2(" + numbers + ")";
  if (type == kParamColor) return "vec3(" + numbers + ")";
  return numbers;
}

}  // namespace

std::string ParamDefines(std::span<const ParamSpec> params) {
  std::string text;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].type == kParamGroup) continue;
    text += "#define " + GlslName(params[i].name) + " " + GlslValue(params[i].type, FirstSlot(params, i)) + "\n";
  }
  return text;
}

// The quad is drawn in clip coordinates over the output's region; each corner
// is the matching corner of the output picture, whose point the inputs' maps
// take to texture coordinates for curA and curB.
const char kTransitionVertexShader[] = R"(#version 120
uniform vec2 uGeoA1, uGeoA2, uGeoB1, uGeoB2;
uniform vec2 uOut0, uOut2;
varying vec2 vTexA;
varying vec2 vTexB;
void main() {
  gl_Position = gl_Vertex;
  vec2 corner = gl_Vertex.xy * 0.5 + 0.5;
  vec2 point = vec2(corner.x, mix(corner.y, 1.0 - corner.y, uOut2.x)) * uOut0;
  vTexA = point * uGeoA1 + uGeoA2;
  vTexB = point * uGeoB1 + uGeoB2;
}
)";

bool ReadsOnlyTexelCentres(const char* body) {
  if (body == nullptr) return false;
  // Every read between texels goes through a name holding one of these words.
  for (const char* word : {"sample", "discBlur", "readTex", "texture", "uTex"}) {
    if (std::strstr(body, word) != nullptr) return false;
  }
  return true;
}

std::string BuildFragmentShader(std::span<const ParamSpec> params, const char* body, const ProgramOptions& options) {
  const std::pair<const char*, bool> choices[] = {
      {"SWAP_A", options.alphaFirstA},          {"SWAP_B", options.alphaFirstB},
      {"SWAP_E0", options.alphaFirstExtra[0]}, {"SWAP_E1", options.alphaFirstExtra[1]},
      {"SWAP_E2", options.alphaFirstExtra[2]}, {"SWAP_OUT", options.alphaFirstOut},
      {"CLAMP_A", options.clampA},             {"CLAMP_B", options.clampB}};
  std::string text = "#version 120\n";
  for (const auto& [name, value] : choices) text += std::string("#define ") + name + (value ? " true\n" : " false\n");
  text += kPrelude;
  text += ParamDefines(params);
  text += body;
  text += kMain;
  return text;
}

}  // namespace Transitions
