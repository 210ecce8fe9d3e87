// `aehost render`: pictures or clips through the plug-in, as the editor
// renders them. Pictures and clips are read and written with the
// command-line host's own code, with its conventions: outputs checked before
// anything is rendered, each file written under a temporary name and moved
// into place only when complete.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>

#include "Hosts/AfterEffects/AEHostSession.h"
#include "Tools/ClipIO.h"
#include "Tools/FramePattern.h"
#include "Tools/OutputCheck.h"
#include "Tools/PngIO.h"

namespace EditorEmulation {
namespace {

// A single picture's progress P is current_time / total_time with a total of
// 2^20 units and a step as long, so that the frame number is 0 as in the
// command-line host; frames of a sequence are whole steps.
constexpr A_long kProgressUnits = 1 << 20;
constexpr A_u_long kFramesPerSecond = 30;
constexpr double kDefaultProgress = 0.5;
// Frames of the first clip kept from before the transition, for effects that
// ask for earlier frames.
constexpr size_t kHistoryFrames = 8;

CommandTime ProgressTime(double progress) {
  CommandTime time;
  time.step = kProgressUnits;
  time.scale = kFramesPerSecond * kProgressUnits;
  time.total = kProgressUnits;
  time.current = static_cast<A_long>(std::llround(progress * kProgressUnits));
  return time;
}

// Frame `index` of `count`: progress index / (count - 1) (0 for one frame).
CommandTime SequenceTime(int index, int count) {
  CommandTime time;
  time.step = 1;
  time.scale = kFramesPerSecond;
  time.total = count - 1;
  time.current = index;
  return time;
}

bool Failed(const Tools::Status& status, std::string* error) { return status.ok() || Fail(error, status.message()); }

bool CheckReadable(const std::string& path, std::string* error) {
  if (path.empty() || access(path.c_str(), R_OK) == 0) return true;
  return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The files of a picture render: OUT, or the frames of its pattern.
bool ListFrames(const AEHostOptions& options, std::vector<std::string>* frames, std::string* error) {
  if (!options.frames) {
    if (!Tools::HasPngExtension(options.out)) return Fail(error, "the output of pictures must be a .png file");
    *frames = {options.out};
    return true;
  }
  Tools::FramePattern pattern;
  if (!Failed(Tools::FramePattern::Parse(options.out, pattern), error)) return false;
  if (!Tools::HasPngExtension(pattern.Format(0))) return Fail(error, "the output of pictures must be .png files");
  for (int i = 0; i < *options.frames; ++i) frames->push_back(pattern.Format(i));
  return true;
}

// Sets up the session for a layer of `width` x `height` and the options'
// preset and parameters; checks that the inputs fit the plug-in.
bool Prepare(const AEHostOptions& options, int width, int height, Session& session, std::string* error) {
  if (!session.Open(options, error, width, height) || !session.SetUp(error)) return false;
  std::string chosen;
  if (!options.preset.empty() && !session.ChoosePreset(options.preset, &chosen, error)) return false;
  for (const std::string& param : options.params) {
    const size_t equals = param.find('=');
    if (!SetParamFromText(session, param.substr(0, equals), param.substr(equals + 1), error)) return false;
  }
  const bool transition = session.Host().TransitionInput().has_value();
  if (transition && options.to.empty()) return Fail(error, session.Who() + " is a transition: render needs --to");
  if (!transition && !options.to.empty()) return Fail(error, session.Who() + " is no transition: --to does not apply");
  if (transition && options.smart) {
    return Fail(error, session.Who() + " is a transition, whose second input only PF_Cmd_RENDER carries: drop --smart");
  }
  return true;
}

bool RenderOne(Session& session, RenderJob& job, Tools::Picture* out, std::string* error) {
  const PF_Err err = session.Instance().Render(job, out);
  if (err != PF_Err_NONE) return Fail(error, session.Who() + ": " + session.Host().Describe("the render", session.Instance().LastResult()));
  return CheckViolations(session.Host(), session.Who(), error);
}

bool RenderPictures(const AEHostOptions& options, std::string* out, std::string* error) {
  std::vector<std::string> frames;
  if (!ListFrames(options, &frames, error)) return false;
  std::vector<std::string> inputs = {options.from};
  if (!options.to.empty()) inputs.push_back(options.to);
  if (!Failed(Tools::CheckOutputs(inputs, frames), error)) return false;

  const bool deep = options.depth != 8;
  Tools::Picture first, second;
  if (!Failed(Tools::ReadPng(options.from, first), error)) return false;
  if (!options.to.empty()) {
    if (!Failed(Tools::ReadPng(options.to, second), error)) return false;
    if (!first.SameSize(second)) {
      return Fail(error, "the inputs differ in size: " + options.from + " is " + SizeText(first.Width(), first.Height()) +
                             ", " + options.to + " is " + SizeText(second.Width(), second.Height()));
    }
    second = second.Converted(deep);
  }
  first = first.Converted(deep);

  Session session;
  if (!Prepare(options, first.Width(), first.Height(), session, error)) return false;
  RenderJob job;
  job.first = &first;
  job.second = options.to.empty() ? nullptr : &second;
  job.smart = options.smart;
  job.depth = options.depth;
  const int count = static_cast<int>(frames.size());
  Tools::Picture picture;
  for (int i = 0; i < count; ++i) {
    job.time = options.frames ? SequenceTime(i, count) : ProgressTime(options.progress.value_or(kDefaultProgress));
    if (!RenderOne(session, job, &picture, error)) return false;
    if (!Failed(Tools::WritePng(frames[static_cast<size_t>(i)], picture), error)) return false;
  }
  *out = session.Heading() + (count > 1 ? "wrote " + std::to_string(count) + " frames " + frames.front() + " .. " + frames.back()
                                        : "wrote " + frames.front()) + "\n";
  return true;
}

// A transition between two clips, one second long at the first clip's rate,
// at the end of the first: its frames before the transition are copied, then
// the transition's frames rendered, then the rest of the second clip.
bool RenderClips(const AEHostOptions& options, std::string* out, std::string* error) {
  if (options.frames || options.progress) return Fail(error, "--frames and --progress apply to pictures");
  if (options.to.empty()) return Fail(error, "clips are rendered as transitions: render needs --to");
  if (options.depth != 8) return Fail(error, "clips are rendered in 8 bits: --depth does not apply");
  Tools::ClipInfo a, b;
  if (!Failed(Tools::ProbeClip(options.from, a), error) || !Failed(Tools::ProbeClip(options.to, b), error)) return false;
  if (a.width != b.width || a.height != b.height) {
    return Fail(error, "the inputs differ in size: " + options.from + " is " + SizeText(a.width, a.height) + ", " +
                           options.to + " is " + SizeText(b.width, b.height));
  }
  if (!Failed(Tools::CheckOutputs({options.from, options.to}, {options.out}), error)) return false;
  Session session;
  if (!Prepare(options, a.width, a.height, session, error)) return false;
  const int count = std::max(1, static_cast<int>(std::lround(a.fps)));

  Tools::ClipReader readerA, readerB;
  Tools::ClipWriter writer;
  if (!Failed(readerA.Open(options.from, a), error) ||
      !Failed(readerB.Open(options.to, b, b.rate == a.rate ? std::string() : a.rate), error) ||
      !Failed(writer.Open(options.out, a.width, a.height, a.rate), error)) {
    return false;
  }
  std::deque<Tools::Picture> tail;
  Tools::Picture frame;
  while (readerA.Next(frame)) {
    tail.push_back(std::move(frame));
    if (tail.size() <= count + kHistoryFrames) continue;
    if (!Failed(writer.Write(tail.front()), error)) return false;
    tail.pop_front();
  }
  if (!Failed(readerA.Close(), error)) return false;
  if (tail.size() < static_cast<size_t>(count)) {
    return Fail(error, options.from + " is shorter than the transition (" + std::to_string(tail.size()) +
                           " frames, the transition needs " + std::to_string(count) + ")");
  }
  const size_t start = tail.size() - count;
  for (size_t i = 0; i < start; ++i) {
    if (!Failed(writer.Write(tail[i]), error)) return false;
  }
  RenderJob job;
  Tools::Picture picture;
  for (int i = 0; i < count; ++i) {
    if (!readerB.Next(frame)) {
      if (!Failed(readerB.Close(), error)) return false;
      return Fail(error, options.to + " is shorter than the transition (the transition needs " + std::to_string(count) +
                             " frames)");
    }
    // Progress (i + 1) / (count + 1), as the command-line host renders clips.
    job.time = SequenceTime(i + 1, count + 2);
    job.first = &tail[start + static_cast<size_t>(i)];
    job.second = &frame;
    const long now = i + 1;
    job.firstAt = [&tail, start, now](long offset) -> const Tools::Picture* {
      const long index = static_cast<long>(start) + now - 1 + offset;
      return index >= 0 && index < static_cast<long>(tail.size()) ? &tail[static_cast<size_t>(index)] : nullptr;
    };
    if (!RenderOne(session, job, &picture, error) || !Failed(writer.Write(picture), error)) return false;
  }
  while (readerB.Next(frame)) {
    if (!Failed(writer.Write(frame), error)) return false;
  }
  if (!Failed(readerB.Close(), error) || !Failed(writer.Close(), error)) return false;
  *out = session.Heading() + "wrote " + options.out + " (" + std::to_string(count) + " transition frames)\n";
  return true;
}

}  // namespace

bool RunRenderCommand(const AEHostOptions& options, std::string* out, std::string* error) {
  if (!CheckReadable(options.from, error) || !CheckReadable(options.to, error)) return false;
  const bool pictures = Tools::HasPngExtension(options.from);
  if (!options.to.empty() && Tools::HasPngExtension(options.to) != pictures) {
    return Fail(error, "--from and --to must both be PNG pictures or both clips");
  }
  return pictures ? RenderPictures(options, out, error) : RenderClips(options, out, error);
}

}  // namespace EditorEmulation
