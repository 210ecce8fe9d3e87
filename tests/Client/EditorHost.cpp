#include "tests/Client/EditorHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/OpenGLHelpers/GPURender.h"
#include "Tools/Renderers.h"
#include "Tools/TestPattern.h"

namespace ClientTest {

Tools::Picture* ClipFrames::FrameAt(const RenderInfo& when) {
  ++requests;
  if (std::this_thread::get_id() != renderThread) askedOnAnotherThread = true;
  const int number = (when.validFlags & kRenderInfoFrameNumber) ? when.frameNumber : 0;
  auto found = m_frames.find(number);
  if (found == m_frames.end()) {
    // Each frame number gets its own picture: the rings, shifted in colour.
    Tools::Picture picture = Tools::DrawPattern(Tools::PatternKind::kRings, m_width, m_height);
    for (size_t i = 0; i < picture.ByteSize(); i += 4) picture.Data()[i] ^= static_cast<uint8_t>(number * 37);
    found = m_frames.emplace(number, std::move(picture)).first;
  }
  return &found->second;
}

EditorHost::EditorHost() : m_host(new Tools::ToolHost) {
  if (m_link.Load()) m_host->SetRManagerGL(m_link.GetResourceManagerGL());
}

EditorHost::~EditorHost() { Release(); }

void EditorHost::Release() {
  if (m_host) m_host->SetRManagerGL(nullptr);
  m_host.Reset();
  m_link.Free();
}

ComSmartPtr<IVideoEffect> EditorHost::Create(const char* family, unsigned int id) {
  return ComSmartPtr<IVideoEffect>(Manager() ? Manager()->CreateEffect(family, id) : nullptr);
}

void EditorHost::UseDefaults(IVideoEffect* effect) {
  std::vector<EffectParam> values;
  for (unsigned int i = 0;; ++i) {
    EffectParamSetup setup;
    std::memset(&setup, 0, sizeof setup);
    if (!effect->EnumParam(i, &setup)) break;
    values.push_back(setup.defaultValue);
  }
  m_host->SetParams(std::move(values));
}

bool EditorHost::Render(IVideoEffect* effect, Tools::Picture& a, Tools::Picture& b, Tools::Picture& out,
                        double progress) {
  RenderInfo info = Tools::MakeRenderInfo(progress, 10, 40, 25.0);
  FrameParams in1 = a.Frame(), in2 = b.Frame(), result = out.Frame();
  return effect->Render(m_host.Get(), &in1, &in2, &result, &info);
}

bool EditorHost::RenderOnGpu(IVideoEffect* effect, Tools::Picture& a, Tools::Picture& b, Tools::Picture& out,
                             double progress) {
  IVideoGPUEffect* face = nullptr;
  const bool supported = m_host->IsSupportedGL(effect, &face, nullptr);
  ComSmartPtr<IVideoGPUEffect> gpu(face);
  if (!supported || !gpu) return false;
  GPURender::Session session(*m_host.Get());
  if (!session.Context()) return false;
  RenderInfo info = Tools::MakeRenderInfo(progress, 10, 40, 25.0);
  FrameParams in1 = a.Frame(), in2 = b.Frame(), result = out.Frame();
  return GPURender::RenderFrames(*m_host.Get(), m_host.Get(), session.Context(), gpu.Get(), &in1, &in2, &result,
                                 &info) == S_OK;
}

int MaxDifference(const Tools::Picture& a, const Tools::Picture& b) {
  if (!a.SameSize(b) || a.IsFloat() || b.IsFloat()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.ByteSize(); ++i) worst = std::max(worst, std::abs(a.Data()[i] - b.Data()[i]));
  return worst;
}

}  // namespace ClientTest
