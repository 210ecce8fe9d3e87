// OpenGL contexts of the process: the stand-in for CGL contexts.
//
// Every context is an EGL context of the process's one EGL display, opened on
// Mesa's surfaceless platform with the desktop OpenGL API and the
// compatibility profile (fixed-function drawing and GLSL 1.20 are used).
// Contexts have no window surface: they draw into framebuffer objects only.
// This is the only code of the tree that calls eglMakeCurrent.
#pragma once

namespace Platform {

// An OpenGL context handle (an EGLContext); null means "no context".
using GLContextRef = void*;

// Whether OpenGL is available at all: the display could be opened. The display
// is opened once, on first use, and stays open for the life of the process.
bool IsGLAvailable();

// Creates a context. With a non-null `share` the new context shares textures,
// buffers and programs with it. Answers null when no context can be made.
GLContextRef CreateGLContext(GLContextRef share = nullptr);

// Destroys a context made by CreateGLContext. A context still current on some
// thread is destroyed once it is released there (EGL's rule).
void DestroyGLContext(GLContextRef context);

// Makes `context` current on the calling thread without any surface; null
// releases the calling thread's current context. False when EGL refuses (for
// example when the context is current on another thread).
bool SetCurrentGLContext(GLContextRef context);

// The context current on the calling thread, or null.
GLContextRef GetCurrentGLContext();

// Whether `context` is a live context of the process's display (any value may
// be asked about; unknown ones answer false).
bool IsGLContext(GLContextRef context);

}  // namespace Platform
