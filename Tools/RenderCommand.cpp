#include "Tools/RenderCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "Tools/ClipIO.h"
#include "Tools/ContactSheet.h"
#include "Tools/FramePattern.h"
#include "Tools/ModeChoice.h"
#include "Tools/OutputCheck.h"
#include "Tools/ParamParser.h"
#include "Tools/PngIO.h"
#include "Tools/ProgressBar.h"
#include "Tools/Renderers.h"

namespace Tools {

namespace {

// Frames of the first clip kept from before the transition, for effects that
// ask for earlier frames.
constexpr size_t kHistoryFrames = 8;
constexpr double kDefaultProgress = 0.5;
constexpr double kDefaultClipDuration = 1.0;

Status CheckReadable(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0) return Status::Error("cannot read " + path + ": " + std::strerror(errno));
  return Status::Ok();
}

Status ResolveValues(const Options& options, const EffectDescription& effect, ParamValues& values) {
  if (!options.preset.empty()) {
    const PresetDescription* found = nullptr;
    std::string names;
    for (const PresetDescription& preset : effect.presets) {
      if (MatchKey(preset.name) == MatchKey(options.preset)) found = &preset;
      names += (names.empty() ? "" : ", ") + preset.name;
    }
    if (!found) {
      return Status::Error("unknown preset '" + options.preset + "' of " + effect.name +
                           (names.empty() ? " (it has none)" : " (presets: " + names + ")"));
    }
    values.ApplyPreset(*found);
  }
  for (const std::string& argument : options.params) {
    Status status = values.ApplyArgument(argument);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

// A still picture is the first input at every time.
class StillSource : public FrameSource {
 public:
  explicit StillSource(Picture& picture) : m_picture(picture) {}
  Picture* FrameAt(const RenderInfo&) override { return &m_picture; }

 private:
  Picture& m_picture;
};

// The frames of the first clip around the transition: `frames` holds the
// history, then the frames the transition covers (from index `start` on).
class ClipSource : public FrameSource {
 public:
  ClipSource(std::deque<Picture>& frames, size_t start, double fps) : m_frames(frames), m_start(start), m_fps(fps) {}
  Picture* FrameAt(const RenderInfo& when) override {
    long long offset = 0;
    if (when.validFlags & kRenderInfoFrameNumber) offset = when.frameNumber;
    else if (when.validFlags & kRenderInfoTime) offset = std::llround(when.time * m_fps);
    else return nullptr;
    const long long index = std::clamp<long long>(static_cast<long long>(m_start) + offset, 0,
                                                  static_cast<long long>(m_frames.size()) - 1);
    return m_frames.empty() ? nullptr : &m_frames[static_cast<size_t>(index)];
  }

 private:
  std::deque<Picture>& m_frames;
  size_t m_start;
  double m_fps;
};

// What both kinds of input share: the renderer, the host, the outputs.
struct RenderRun {
  const Options& options;
  std::vector<std::string> frames;  // the file of each rendered picture, or the clip
  RenderSetup setup;
  ComSmartPtr<ToolHost> host;
  std::unique_ptr<Renderer> renderer;
  ContactSheet sheet;

  // Renders one frame; a notice of the renderer is written above the bar.
  Status RenderFrame(Picture& a, Picture& b, Picture& out, RenderInfo info, ProgressBar& bar) {
    Status status = renderer->Render(a, b, out, info);
    const std::string notice = renderer->TakeNotice();
    if (!notice.empty()) bar.Note("transitions: " + notice);
    if (status.ok() && !options.contactSheet.empty()) sheet.Add(out);
    return status;
  }
  Status Finish() {
    if (options.contactSheet.empty()) return Status::Ok();
    Status status = sheet.Write(options.contactSheet);
    if (status.ok()) std::printf("wrote contact sheet %s (%d frames)\n", options.contactSheet.c_str(), sheet.Count());
    return status;
  }
};

// The files a render writes besides the contact sheet: the picture, the
// frames of the pattern, or the clip.
Status ListFrames(const Options& options, bool pictures, std::vector<std::string>& frames) {
  if (!pictures || !options.frames) {
    if (pictures && !HasPngExtension(options.out)) return Status::Error("the output of pictures must be a .png file");
    frames = {options.out};
    return Status::Ok();
  }
  FramePattern pattern;
  Status status = FramePattern::Parse(options.out, pattern);
  if (!status.ok()) return status;
  if (!HasPngExtension(pattern.Format(0))) return Status::Error("the output of pictures must be .png files");
  for (int i = 0; i < *options.frames; ++i) frames.push_back(pattern.Format(i));
  return Status::Ok();
}

Status RenderPictures(RenderRun& run) {
  const Options& options = run.options;
  if (options.duration) return Status::Error("--duration applies to clips; use --frames or --progress for pictures");
  Picture a, b;
  Status status = ReadPng(options.from, a);
  if (status.ok()) status = ReadPng(options.to, b);
  if (!status.ok()) return status;
  if (!a.SameSize(b)) {
    return Status::Error("the inputs differ in size: " + options.from + " is " + std::to_string(a.Width()) + "x" +
                         std::to_string(a.Height()) + ", " + options.to + " is " + std::to_string(b.Width()) + "x" +
                         std::to_string(b.Height()));
  }
  // 16-bit inputs render through float frames when the effect takes them.
  const bool wide = a.IsFloat() || b.IsFloat();
  const bool floating = wide && (run.setup.effect.caps & kEffectCapFloat);
  a = a.Converted(floating);
  b = b.Converted(floating);
  StillSource still(a);
  run.host->SetFrameSource(&still);

  const int count = static_cast<int>(run.frames.size());
  ProgressBar bar("rendering", count, !options.quiet && count > 1);
  Picture out(a.Width(), a.Height(), floating);
  for (int i = 0; i < count; ++i) {
    const double progress = options.frames ? (count > 1 ? static_cast<double>(i) / (count - 1) : 0.0)
                                           : options.progress.value_or(kDefaultProgress);
    status = run.RenderFrame(a, b, out, MakeRenderInfo(progress, i, count, options.fps), bar);
    if (!status.ok()) return status;
    status = WritePng(run.frames[i], out.Converted(wide));
    if (!status.ok()) return status;
    bar.Update(i + 1);
  }
  if (options.frames) {
    std::printf("wrote %d frames %s .. %s\n", count, run.frames.front().c_str(), run.frames.back().c_str());
  } else {
    std::printf("wrote %s\n", options.out.c_str());
  }
  run.host->SetFrameSource(nullptr);
  return run.Finish();
}

Status RenderClips(RenderRun& run) {
  const Options& options = run.options;
  if (options.frames || options.progress) return Status::Error("--frames and --progress apply to pictures; use --duration for clips");
  ClipInfo first, second;
  Status status = ProbeClip(options.from, first);
  if (status.ok()) status = ProbeClip(options.to, second);
  if (!status.ok()) return status;
  if (first.width != second.width || first.height != second.height) {
    return Status::Error("the inputs differ in size: " + options.from + " is " + std::to_string(first.width) + "x" +
                         std::to_string(first.height) + ", " + options.to + " is " +
                         std::to_string(second.width) + "x" + std::to_string(second.height));
  }
  const int count = std::max(1, static_cast<int>(std::lround(options.duration.value_or(kDefaultClipDuration) * first.fps)));

  ClipReader readerA, readerB;
  ClipWriter writer;
  status = readerA.Open(options.from, first);
  if (status.ok()) status = readerB.Open(options.to, second, second.rate == first.rate ? std::string() : first.rate);
  if (status.ok()) status = writer.Open(options.out, first.width, first.height, first.rate);
  if (!status.ok()) return status;

  // The end of A: everything but the last `count` frames (and the history
  // kept before them) goes straight to the output.
  std::deque<Picture> tail;
  Picture frame;
  while (readerA.Next(frame)) {
    tail.push_back(std::move(frame));
    if (tail.size() > count + kHistoryFrames) {
      status = writer.Write(tail.front());
      if (!status.ok()) return status;
      tail.pop_front();
    }
  }
  status = readerA.Close();
  if (!status.ok()) return status;
  if (tail.size() < static_cast<size_t>(count)) {
    return Status::Error(options.from + " is shorter than the transition (" + std::to_string(tail.size()) +
                         " frames, the transition needs " + std::to_string(count) + ")");
  }
  const size_t start = tail.size() - count;
  for (size_t i = 0; i < start; ++i) {
    status = writer.Write(tail[i]);
    if (!status.ok()) return status;
  }

  ClipSource source(tail, start, first.fps);
  run.host->SetFrameSource(&source);
  ProgressBar bar("rendering", count, !options.quiet);
  Picture out(first.width, first.height, false);
  for (int i = 0; i < count; ++i) {
    if (!readerB.Next(frame)) {
      status = readerB.Close();
      if (!status.ok()) return status;
      return Status::Error(options.to + " is shorter than the transition (the transition needs " +
                           std::to_string(count) + " frames)");
    }
    const double progress = static_cast<double>(i + 1) / (count + 1);
    status = run.RenderFrame(tail[start + i], frame, out, MakeRenderInfo(progress, i, count, first.fps), bar);
    if (status.ok()) status = writer.Write(out);
    if (!status.ok()) return status;
    bar.Update(i + 1);
  }
  run.host->SetFrameSource(nullptr);
  // The rest of B.
  while (readerB.Next(frame)) {
    status = writer.Write(frame);
    if (!status.ok()) return status;
  }
  status = readerB.Close();
  if (status.ok()) status = writer.Close();
  if (!status.ok()) return status;
  std::printf("wrote %s (%d transition frames at %s fps)\n", options.out.c_str(), count, FormatNumber(first.fps).c_str());
  return run.Finish();
}

}  // namespace

Status RunRender(const Options& options, CLibLink& link) {
  Status status = CheckReadable(options.from);
  if (status.ok()) status = CheckReadable(options.to);
  if (!status.ok()) return status;
  const bool firstPng = HasPngExtension(options.from), secondPng = HasPngExtension(options.to);
  if (firstPng != secondPng) return Status::Error("--from and --to must both be PNG pictures or both clips");
  if (!options.contactSheet.empty() && !HasPngExtension(options.contactSheet)) {
    return Status::Error("the contact sheet must be a .png file");
  }

  std::vector<std::string> frames;
  status = ListFrames(options, firstPng, frames);
  if (!status.ok()) return status;
  std::vector<std::string> outputs = frames;
  if (!options.contactSheet.empty()) outputs.push_back(options.contactSheet);
  status = CheckOutputs({options.from, options.to}, outputs);
  if (!status.ok()) return status;

  RenderRun run{options, std::move(frames), {}, ComSmartPtr<ToolHost>(new ToolHost()), nullptr, ContactSheet()};
  EffectCatalog catalog(link.GetManager(), options.family);
  status = catalog.Find(options.effects.front(), run.setup.effect);
  if (!status.ok()) return status;
  ParamValues values(run.setup.effect);
  status = ResolveValues(options, run.setup.effect, values);
  if (!status.ok()) return status;
  run.host->SetParams(values.Values());
  run.setup.link = &link;
  run.setup.family = options.family;
  run.setup.host = run.host.Get();
  status = MakeRenderer(ResolveMode(options.mode, link, options.verbose), run.setup, run.renderer);
  if (!status.ok()) return status;
  return firstPng ? RenderPictures(run) : RenderClips(run);
}

}  // namespace Tools
