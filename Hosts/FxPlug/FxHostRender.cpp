/*
 * Renders pictures or clips through a plug-in class for `fxhost render`. RunRenderCommand checks
 * the inputs and picks a path. PNG pictures go through RenderPictures, which renders one frame or
 * a numbered series and writes files only once every frame has succeeded. Clips go through
 * ClipTransition, which streams the first clip, mixes its last frames with the second clip's first
 * ones through the plug-in, then streams the rest. Both paths open the class with OpenForRender
 * and hand each frame to a FrameRenderer, which adjusts depth on the way into and out of
 * RenderFrame.
 */
#include "Hosts/FxPlug/FxHostRender.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>

#include "Hosts/FxPlug/FrameRender.h"
#include "Hosts/FxPlug/PictureFiles.h"
#include "Tools/ClipIO.h"
#include "Tools/FramePattern.h"
#include "Tools/OutputCheck.h"
#include "Tools/PngIO.h"

namespace FxEmulation {
namespace {

// Stores the message and returns false, so a caller can end with `return Fail(...)` and report one
// line.
bool Fail(std::string* error, std::string text) {
  *error = std::move(text);
  return false;
}

// Turns a Tools::Status into this file's bool-plus-message convention; `error` is written only on
// failure.
bool Succeeded(const Tools::Status& status, std::string* error) {
  if (!status.ok()) *error = status.message();
  return status.ok();
}

// An empty path counts as readable, which lets an absent --to pass. Otherwise errno from access()
// gives the reason, e.g. "cannot read a.png: No such file or directory".
bool CheckReadable(const std::string& path, std::string* error) {
  if (path.empty() || access(path.c_str(), R_OK) == 0) return true;
  return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// One frame through the plug-in: the host works in float when it hands
// R4FL bitmaps; the result comes back at the depth of `first`.
class FrameRenderer {
 public:
  // Holds references only, so the instance and options must outlive the renderer; both callers
  // keep it on the stack beside the session.
  FrameRenderer(PlugInInstance& instance, const FxHostOptions& options) : m_instance(instance), m_options(options) {}

  bool Render(double frame, const HostPicture& first, const std::optional<HostPicture>& second, HostPicture* out,
              std::string* error) {
    FrameRequest request;
    request.frame = frame;
    request.offerGPU = m_options.gpu;
    request.r4fl = m_options.r4fl;
    request.fieldOrder = m_options.fieldOrder;
    // The second input is converted the same way as the first, so both reach the plug-in at one
    // depth.
    std::optional<HostPicture> secondIn;
    if (second) secondIn = InHostDepth(*second);
    bool usedGPU = false;
    if (!RenderFrame(m_instance, InHostDepth(first), secondIn, request, out, error, &usedGPU)) return false;
    // With --gpu, a CPU render is an error rather than a result: usedGPU stays false when the
    // plug-in took the CPU path.
    if (m_options.gpu && !usedGPU) return Fail(error, "the plug-in renders this class on the CPU only");
    // When --r4fl widened an 8-bit input to float, the result is narrowed back, so the output
    // depth always follows `first`. For example, an 8-bit PNG with --r4fl renders in float and
    // comes back 8-bit.
    if (out->floating != first.floating) *out = HostPictureOf(ToolsPictureOf(*out, first.floating));
    return true;
  }

 private:
  // Only with --r4fl are 8-bit pictures widened to float; every other picture passes through
  // unchanged.
  HostPicture InHostDepth(const HostPicture& picture) const {
    return m_options.r4fl && !picture.floating ? HostPictureOf(ToolsPictureOf(picture, true)) : picture;
  }

  PlugInInstance& m_instance;
  const FxHostOptions& m_options;
};

// The settings are applied only when the session opened; a failure in either step leaves its
// message in `error`.
bool OpenForRender(const FxHostOptions& options, double durationFrames, FxHostSession* session, std::string* error) {
  return OpenSession(options, durationFrames, session, error) && ApplyRenderSettings(*session->instance, options, error);
}

bool RenderPictures(const FxHostOptions& options, std::string* out, std::string* error) {
  Tools::FramePattern pattern;
  // --out is parsed as a frame pattern only for a series; a single frame uses it as a plain path.
  if (options.frames > 0 && !Succeeded(Tools::FramePattern::Parse(options.out, pattern), error)) return false;
  FxHostSession session;
  // options.frames becomes the effect's duration; with 0 the host picks its default, which is read
  // back below through Config().
  if (!OpenForRender(options, options.frames, &session, error)) return false;
  HostPicture from, to;
  if (!ReadPicture(options.from, &from, error)) return false;
  if (!options.to.empty()) {
    if (!ReadPicture(options.to, &to, error)) return false;
    // Only the sizes are compared, so the two pictures may differ in depth.
    if (!to.SameSize(from)) return Fail(error, "--from and --to are not the same size");
  }
  const std::optional<HostPicture> second = options.to.empty() ? std::nullopt : std::optional<HostPicture>(to);
  FrameRenderer renderer(*session.instance, options);
  // Every frame is rendered before any file is written.
  std::vector<std::pair<std::string, HostPicture>> rendered;
  const int count = options.frames > 0 ? options.frames : 1;
  for (int i = 0; i < count; ++i) {
    // In a series, frame i renders at time i. A single frame is placed by --progress within the
    // duration the instance actually has.
    const double frame =
        options.frames > 0 ? i : FrameAtProgress(options.progress, session.instance->Config().timing.durationFrames);
    HostPicture picture;
    if (!renderer.Render(frame, from, second, &picture, error)) return false;
    rendered.emplace_back(options.frames > 0 ? pattern.Format(i) : options.out, std::move(picture));
  }
  // Writing begins only after every render has succeeded, so a failing frame leaves no files of
  // the series.
  for (const auto& [path, picture] : rendered) {
    // Each picture is written at its own depth.
    if (!WritePicture(path, picture, error, picture.floating)) return false;
  }
  *out = options.frames > 0 ? "wrote " + std::to_string(options.frames) + " frames\n" : "wrote " + options.out + "\n";
  return true;
}

// The clips of a transition: the first clip's frames go to the output
// until only the transition's remain, which the plug-in mixes with the
// second clip's first frames; the rest of the second clip follows.
class ClipTransition {
 public:
  explicit ClipTransition(const FxHostOptions& options) : m_options(options) {}

  // The order of steps matters: both clips are probed and compared, and the outputs are checked,
  // before the plug-in is opened. The readers and the writer are opened before any frame moves.
  bool Run(std::string* out, std::string* error) {
    Tools::ClipInfo a, b;
    if (!Succeeded(Tools::ProbeClip(m_options.from, a), error) || !Succeeded(Tools::ProbeClip(m_options.to, b), error)) {
      return false;
    }
    if (a.width != b.width || a.height != b.height) {
      return Fail(error, "the inputs differ in size: " + m_options.from + " is " + SizeText(a.width, a.height) + ", " +
                             m_options.to + " is " + SizeText(b.width, b.height));
    }
    // Tools::CheckOutputs gets the inputs and the output together and must succeed before anything
    // is opened.
    if (!Succeeded(Tools::CheckOutputs({m_options.from, m_options.to}, {m_options.out}), error)) return false;
    // The transition is one second of the first clip: 29.97 fps rounds to 30 frames. The max keeps
    // at least one frame for rates below 0.5.
    m_count = std::max(1, static_cast<int>(std::lround(a.fps)));
    // An effect of count + 2 frames: its frame i + 1 has progress (i + 1) / (count + 1).
    FxHostSession session;
    // For example, a count of 30 opens a 32-frame effect, and the mixed frames run from progress
    // 1/31 to 30/31.
    if (!OpenForRender(m_options, m_count + 2, &session, error)) return false;
    // When the rates differ, the second clip is read at the first clip's rate, because the writer
    // writes at a.rate throughout; when they match, an empty rate is passed.
    const std::string rate = b.rate == a.rate ? std::string() : a.rate;
    if (!Succeeded(m_first.Open(m_options.from, a), error) || !Succeeded(m_second.Open(m_options.to, b, rate), error) ||
        !Succeeded(m_writer.Open(m_options.out, a.width, a.height, a.rate), error)) {
      return false;
    }
    FrameRenderer renderer(*session.instance, m_options);
    if (!CopyFirstClip(error) || !Mix(renderer, error) || !CopySecondClip(error)) return false;
    *out = "wrote " + m_options.out + " (" + std::to_string(m_count) + " transition frames)\n";
    return true;
  }

 private:
  // Keeps a window of the last m_count frames: each frame past the window pushes the oldest to the
  // writer, so at the end m_last holds exactly the transition's frames. For example, a 100-frame
  // clip with a count of 30 writes frames 0 to 69.
  bool CopyFirstClip(std::string* error) {
    for (Tools::Picture frame; m_first.Next(frame);) {
      m_last.push_back(std::move(frame));
      if (m_last.size() <= static_cast<size_t>(m_count)) continue;
      if (!Succeeded(m_writer.Write(m_last.front()), error)) return false;
      m_last.pop_front();
    }
    if (!Succeeded(m_first.Close(), error)) return false;
    // A shorter clip sits entirely in the window, so in that case nothing has been written yet.
    if (m_last.size() == static_cast<size_t>(m_count)) return true;
    return Fail(error, m_options.from + " is shorter than the transition (" + std::to_string(m_last.size()) +
                           " frames, the transition needs " + std::to_string(m_count) + ")");
  }

  // Pairs m_last[i] with the second clip's i-th frame and renders effect frame i + 1. The first
  // clip's frame is passed as `first`, so the result follows its depth.
  bool Mix(FrameRenderer& renderer, std::string* error) {
    Tools::Picture frame;
    for (int i = 0; i < m_count; ++i) {
      if (!m_second.Next(frame)) {
        // The reader is closed first, so its own error takes precedence over the shortness
        // message.
        if (!Succeeded(m_second.Close(), error)) return false;
        return Fail(error, m_options.to + " is shorter than the transition (the transition needs " +
                               std::to_string(m_count) + " frames)");
      }
      HostPicture mixed;
      if (!renderer.Render(i + 1, HostPictureOf(m_last[static_cast<size_t>(i)]), HostPictureOf(frame), &mixed, error) ||
          !Succeeded(m_writer.Write(ToolsPictureOf(mixed, false)), error)) {
        return false;
      }
    }
    return true;
  }

  // Copies the second clip's frames that Mix did not consume. The writer is closed only after the
  // reader has closed without error.
  bool CopySecondClip(std::string* error) {
    for (Tools::Picture frame; m_second.Next(frame);) {
      if (!Succeeded(m_writer.Write(frame), error)) return false;
    }
    return Succeeded(m_second.Close(), error) && Succeeded(m_writer.Close(), error);
  }

  const FxHostOptions& m_options;
  // Transition length in frames, set in Run from the first clip's rate before anything else uses
  // it.
  int m_count = 1;
  Tools::ClipReader m_first, m_second;
  Tools::ClipWriter m_writer;
  std::deque<Tools::Picture> m_last;  // the first clip's frames of the transition
};

}  // namespace

bool RunRenderCommand(const FxHostOptions& options, std::string* out, std::string* error) {
  // The kind of job is decided by --from's extension alone, and --to must match it.
  if (!CheckReadable(options.from, error) || !CheckReadable(options.to, error)) return false;
  const bool pictures = Tools::HasPngExtension(options.from);
  if (!options.to.empty() && Tools::HasPngExtension(options.to) != pictures) {
    return Fail(error, "--from and --to must both be PNG pictures or both clips");
  }
  if (pictures) return RenderPictures(options, out, error);
  if (options.frames > 0) return Fail(error, "--frames applies to pictures");
  if (options.to.empty()) return Fail(error, "clips are rendered as transitions: render needs --to");
  return ClipTransition(options).Run(out, error);
}

}  // namespace FxEmulation
