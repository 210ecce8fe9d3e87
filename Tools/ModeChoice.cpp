#include "Tools/ModeChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <GL/gl.h>

#include "Platform/GLContext.h"

namespace Tools {

namespace {

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace

bool IsSoftwareRasterizer(std::string_view renderer) {
  const std::string lowered = Lowered(renderer);
  // Mesa's classic swrast calls itself "Software Rasterizer".
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (lowered.find(name) != std::string::npos) return true;
  }
  return false;
}

ModeChoice ChooseMode(std::string_view renderer) {
  if (renderer.empty()) return {RenderMode::kCpu, "no OpenGL renderer is available"};
  const std::string quoted = "the OpenGL renderer \"" + std::string(renderer) + "\"";
  if (IsSoftwareRasterizer(renderer)) return {RenderMode::kCpu, quoted + " is a software rasterizer"};
  return {RenderMode::kOop, quoted + " is a hardware device"};
}

std::string ManagerGLRenderer(CLibLink& link) {
  IResourceManagerGL* rm = link.GetResourceManagerGL();
  IGLContext* ctx = rm ? rm->GetContext(nullptr) : nullptr;
  if (!ctx) return std::string();
  std::string renderer;
  if (ctx->MakeCurrent()) {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (text) renderer = text;
  }
  rm->ReleaseContext(ctx);
  Platform::SetCurrentGLContext(nullptr);
  return renderer;
}

RenderMode ResolveMode(RenderMode requested, CLibLink& link, bool tell) {
  if (requested != RenderMode::kAuto) return requested;
  const ModeChoice choice = ChooseMode(ManagerGLRenderer(link));
  if (tell) std::printf("mode auto: %s, because %s\n", ModeName(choice.mode), choice.reason.c_str());
  return choice.mode;
}

}  // namespace Tools
