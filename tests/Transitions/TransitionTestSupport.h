// Shared pieces of the transition tests: frames in every layout the effects
// accept, two test pictures, a host that answers parameters and frames at
// other times, and picture comparison.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Effects/Transitions/TransitionEffect.h"
#include "Effects/Transitions/TransitionTable.h"

namespace TransitionTest {

// A colour in logical order, 0..1.
struct Rgba {
  float r, g, b, a;
};

// How a frame lies in memory.
struct Layout {
  int padBytes = 0;        // bytes after each row, beyond width x depth
  bool negativeSpan = false;  // buffer points at the last row in memory, span < 0
  bool flipped = false;    // the picture's bottom row is stored first
};

// One frame with its own memory. The memory holds guard bytes around and
// between the rows so that writes outside the picture can be detected.
class TestFrame {
 public:
  static constexpr uint8_t kGuard = 0xA5;

  TestFrame(int width, int height, uint32_t format, Layout layout = {})
      : m_width(width), m_height(height), m_format(format), m_layout(layout) {
    m_depth = (format == kPixelFormatBGRA32 || format == kPixelFormatARGB32) ? 16 : 4;
    m_rowBytes = static_cast<size_t>(width) * m_depth + layout.padBytes;
    m_memory.assign(m_rowBytes * height + 2 * kMargin, kGuard);
    m_params = FrameParams{};
    m_params.width = width;
    m_params.height = height;
    m_params.depth = m_depth;
    m_params.format = format;
    m_params.flipped = layout.flipped;
    const long long span = static_cast<long long>(m_rowBytes);
    uint8_t* first = m_memory.data() + kMargin;
    if (layout.negativeSpan) {
      m_params.buffer = first + m_rowBytes * (height - 1);
      m_params.span = static_cast<int32_t>(-span);
    } else {
      m_params.buffer = first;
      m_params.span = static_cast<int32_t>(span);
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, {0.0f, 0.0f, 0.0f, 0.0f});
  }

  FrameParams* Params() { return &m_params; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  uint32_t Format() const { return m_format; }
  bool IsFloat() const { return m_depth == 16; }

  // Pixel (x, y) of the picture, y counted from the top.
  uint8_t* At(int x, int y) {
    const int storageRow = m_layout.flipped ? m_height - 1 - y : y;
    return static_cast<uint8_t*>(m_params.buffer) + static_cast<long long>(storageRow) * m_params.span +
           static_cast<size_t>(x) * m_depth;
  }

  void Set(int x, int y, Rgba c) {
    const float logical[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) {
      const int at = ChannelOffset(i);
      if (IsFloat()) {
        std::memcpy(At(x, y) + at * 4, &logical[i], 4);
      } else {
        At(x, y)[at] = static_cast<uint8_t>(std::lround(std::fmin(std::fmax(logical[i], 0.0f), 1.0f) * 255.0f));
      }
    }
  }
  Rgba Get(int x, int y) {
    float v[4];
    for (int i = 0; i < 4; ++i) {
      const int at = ChannelOffset(i);
      if (IsFloat()) {
        std::memcpy(&v[i], At(x, y) + at * 4, 4);
      } else {
        v[i] = At(x, y)[at] / 255.0f;
      }
    }
    return {v[0], v[1], v[2], v[3]};
  }

  // The picture as 8-bit logical RGBA, top row first (float values clamped and rounded).
  std::vector<uint8_t> Picture8() {
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(m_width) * m_height * 4);
    for (int y = 0; y < m_height; ++y) {
      for (int x = 0; x < m_width; ++x) {
        const Rgba c = Get(x, y);
        for (float v : {c.r, c.g, c.b, c.a}) {
          const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
          bytes.push_back(static_cast<uint8_t>(clamped * 255.0f + 0.5f));
        }
      }
    }
    return bytes;
  }

  // Every byte outside the picture's pixels still holds the guard value.
  bool GuardsIntact() const {
    const size_t pictureBytes = static_cast<size_t>(m_width) * m_depth;
    for (size_t i = 0; i < m_memory.size(); ++i) {
      if (i < kMargin || i >= m_memory.size() - kMargin) {
        if (m_memory[i] != kGuard) return false;
        continue;
      }
      const size_t inRow = (i - kMargin) % m_rowBytes;
      if (inRow >= pictureBytes && m_memory[i] != kGuard) return false;
    }
    return true;
  }

  // Fills the picture from a function of the normalised pixel centre.
  template <class Fn>
  void Fill(Fn&& colourAt) {
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        Set(x, y, colourAt((x + 0.5f) / m_width, (y + 0.5f) / m_height));
  }

 private:
  static constexpr size_t kMargin = 64;
  // Where logical channel i (r, g, b, a) lies within a pixel, in channels.
  int ChannelOffset(int i) const {
    const bool alphaFirst = m_format == kPixelFormatARGB8 || m_format == kPixelFormatARGB32;
    static constexpr int kBgra[4] = {2, 1, 0, 3};
    static constexpr int kArgb[4] = {1, 2, 3, 0};
    return alphaFirst ? kArgb[i] : kBgra[i];
  }

  int m_width, m_height, m_depth;
  uint32_t m_format;
  Layout m_layout;
  size_t m_rowBytes;
  std::vector<uint8_t> m_memory;
  FrameParams m_params;
};

// The outgoing test picture: smooth colour fields with a few hard shapes.
inline Rgba PictureA(float u, float v, bool withAlpha) {
  const float ring = std::sqrt((u - 0.3f) * (u - 0.3f) + (v - 0.4f) * (v - 0.4f));
  Rgba c{0.5f + 0.45f * std::sin(6.0f * u + 2.0f * v), v, 0.3f + 0.4f * u, 1.0f};
  if (ring < 0.15f) c = {0.95f, 0.85f, 0.1f, 1.0f};
  if (u > 0.7f && u < 0.85f && v > 0.2f && v < 0.7f) c = {0.1f, 0.2f, 0.8f, 1.0f};
  if (withAlpha) c.a = 0.25f + 0.75f * u * (1.0f - 0.5f * v);
  return c;
}

// The incoming test picture: other colours and shapes.
inline Rgba PictureB(float u, float v, bool withAlpha) {
  const float d = std::sqrt((u - 0.6f) * (u - 0.6f) + (v - 0.5f) * (v - 0.5f));
  Rgba c{u, 0.5f + 0.4f * std::cos(12.0f * d), 0.6f - 0.3f * v, 1.0f};
  if (std::fmod(std::floor(u * 6.0f) + std::floor(v * 4.0f), 2.0f) < 1.0f) c.b = 0.9f;
  if (withAlpha) c.a = 0.4f + 0.6f * v;
  return c;
}

// Peak signal-to-noise ratio of two 8-bit pictures, in dB; infinity when equal.
inline double Psnr(const std::vector<uint8_t>& p, const std::vector<uint8_t>& q) {
  if (p.size() != q.size() || p.empty()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const double d = static_cast<double>(p[i]) - q[i];
    sum += d * d;
  }
  if (sum == 0.0) return INFINITY;
  const double mse = sum / static_cast<double>(p.size());
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

inline RenderInfo MakeRenderInfo(double progress, int frameNumber = 100) {
  RenderInfo info{};
  info.size = 64;
  info.validFlags = kRenderInfoAll;
  info.progress = progress;
  info.framesPerSec = 25.0;
  info.duration = 2.0;
  info.time = frameNumber / 25.0;
  info.frameNumber = frameNumber;
  info.field = kFieldWhole;
  info.aspectRatio = 1.0;
  info.scale = 1.0;
  return info;
}

// A CPU host: answers parameter values set by the test and, when given
// pictures, frames at other times; counts the frames it hands out.
class TestHost : public ComObject<IVideoHost> {
 public:
  TestHost() { AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(this)); }

  void SetValue(unsigned int index, const EffectParam& value) { m_values[index] = value; }
  // Frames at other times are filled from PictureA shifted by the frame offset.
  void ServeFrames(bool on) { m_serveFrames = on; }
  // Frames at other times come back in this format instead of the requested one.
  void ServeFormat(uint32_t format) { m_serveFormat = static_cast<int64_t>(format); }
  int FramesOut() const { return m_framesOut; }
  int FramesAsked() const { return m_framesAsked; }

  bool GetParam(unsigned int index, EffectParam* value, ParamType) override {
    auto found = m_values.find(index);
    if (found == m_values.end() || !value) return false;
    *value = found->second;
    return true;
  }
  bool SetParam(unsigned int, EffectParam*, bool) override { return false; }
  void* GetFrame(RenderInfo* when, FrameParams* frame) override {
    ++m_framesAsked;
    if (!m_serveFrames || !when || !frame || !(when->validFlags & kRenderInfoFrameNumber)) return nullptr;
    const uint32_t format = m_serveFormat >= 0 ? static_cast<uint32_t>(m_serveFormat) : frame->format;
    auto held = std::make_unique<TestFrame>(frame->width, frame->height, format);
    const float shift = 0.01f * static_cast<float>(when->frameNumber - 100);
    held->Fill([shift](float u, float v) { return PictureA(u - shift, v, false); });
    *frame = *held->Params();
    ++m_framesOut;
    return held.release();
  }
  bool ReleaseFrame(void* handle, FrameParams*) override {
    if (!handle) return false;
    delete static_cast<TestFrame*>(handle);
    --m_framesOut;
    return true;
  }
  void OnCustomUIEvent(UICallbackParams*) override {}
  HostInfo GetHostInfo() override { return {"Transition tests", nullptr, 0, 0}; }

 private:
  std::map<unsigned int, EffectParam> m_values;
  bool m_serveFrames = false;
  int64_t m_serveFormat = -1;
  int m_framesOut = 0;
  int m_framesAsked = 0;
};

// One reference to a fresh effect of the table, released at the end of scope.
inline ComSmartPtr<IVideoGPUEffect> MakeEffect(const Transitions::TransitionInfo& info) {
  return ComSmartPtr<IVideoGPUEffect>(new Transitions::TransitionEffect(info));
}

// The effects of the table, for parameterised tests.
inline std::vector<uint32_t> AllIds() {
  std::vector<uint32_t> ids;
  for (const Transitions::TransitionInfo& info : Transitions::AllTransitions()) ids.push_back(info.id);
  return ids;
}

inline std::string IdName(const ::testing::TestParamInfo<uint32_t>& param) {
  std::string name = Transitions::FindTransition(param.param)->name;
  std::string clean;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) clean += c;
  return clean;
}

}  // namespace TransitionTest
