#include "Platform/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

namespace Platform {
namespace {

bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == '\0' || p[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// Opens the surfaceless display once; EGL_NO_DISPLAY when the platform is missing.
EGLDisplay OpenDisplay() {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
      !HasExtension(extensions, "EGL_KHR_no_config_context")) {
    eglTerminate(display);
    return EGL_NO_DISPLAY;
  }
  return display;
}

EGLDisplay Display() {
  static const EGLDisplay display = OpenDisplay();
  return display;
}

// The client API is per thread in EGL: select desktop OpenGL before every call
// that depends on it.
bool BindOpenGL() { return eglBindAPI(EGL_OPENGL_API) == EGL_TRUE; }

}  // namespace

bool IsGLAvailable() { return Display() != EGL_NO_DISPLAY; }

GLContextRef CreateGLContext(GLContextRef share) {
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY || !BindOpenGL()) return nullptr;
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
  return context == EGL_NO_CONTEXT ? nullptr : context;
}

void DestroyGLContext(GLContextRef context) {
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY || context == nullptr) return;
  eglDestroyContext(display, context);
}

bool SetCurrentGLContext(GLContextRef context) {
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY) return context == nullptr;
  if (!BindOpenGL()) return false;
  return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
}

GLContextRef GetCurrentGLContext() {
  if (!BindOpenGL()) return nullptr;
  EGLContext context = eglGetCurrentContext();
  return context == EGL_NO_CONTEXT ? nullptr : context;
}

bool IsGLContext(GLContextRef context) {
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY || context == nullptr) return false;
  EGLint clientType = 0;
  return eglQueryContext(display, context, EGL_CONTEXT_CLIENT_TYPE, &clientType) == EGL_TRUE &&
         clientType == EGL_OPENGL_API;
}

}  // namespace Platform
