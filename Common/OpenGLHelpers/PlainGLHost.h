// PlainGLHost: a VideoHostGL object that answers IVideoHost and IVideoHostGL
// and whose host slots offer nothing (no parameters, no other frames). It is
// the base of hosts that only run an effect's GPU render, such as tests and
// benchmarks; they override the slots they do serve.
#pragma once

#include "Common/ComSupport.h"
#include "Common/OpenGLHelpers/VideoHostGL.h"

class PlainGLHost : public ComObject<VideoHostGL> {
 public:
  // `name` is the host name effects read from GetHostInfo; it must outlive the host.
  explicit PlainGLHost(const char* name) : m_name(name) {
    AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(this));
    AnswerInterface(IID_VideoHostGL, static_cast<IVideoHostGL*>(this));
  }

  bool GetParam(unsigned int, EffectParam*, ParamType) override { return false; }
  bool SetParam(unsigned int, EffectParam*, bool) override { return false; }
  void* GetFrame(RenderInfo*, FrameParams*) override { return nullptr; }
  bool ReleaseFrame(void*, FrameParams*) override { return false; }
  void OnCustomUIEvent(UICallbackParams*) override {}
  HostInfo GetHostInfo() override { return {m_name, nullptr, 0, 0}; }

 private:
  const char* m_name;
};
