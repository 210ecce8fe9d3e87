#include "Tools/Bench.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>

#include "Platform/Subprocess.h"
#include "Tools/ClipIO.h"
#include "Tools/ModeChoice.h"
#include "Tools/ParamParser.h"
#include "Tools/Renderers.h"
#include "Tools/TestPattern.h"

namespace Tools {

namespace {

using Clock = std::chrono::steady_clock;

// Our effects that ffmpeg's xfade filter also has in kind, by match key.
struct XfadeMatch {
  const char* effectKey;
  const char* transition;
};
constexpr XfadeMatch kXfadeMatches[] = {
    {"crossdissolve", "fade"},   {"diptocolor", "fadeblack"}, {"linearwipe", "wipeleft"}, {"iris", "circleopen"},
    {"push", "slideleft"},       {"pixelate", "pixelize"},    {"zoom", "zoomin"},         {"clockwipe", "radial"},
};
constexpr double kBenchFps = 30.0;

const char* XfadeFor(const EffectDescription& effect) {
  for (const XfadeMatch& match : kXfadeMatches) {
    if (MatchKey(effect.name) == match.effectKey) return match.transition;
  }
  return nullptr;
}

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// Frames per second of `renderer` over `count` frames, after one frame of
// warm-up (which starts servers and compiles shaders).
Status TimeRenderer(Renderer& renderer, Picture& a, Picture& b, int count, double& fps) {
  Picture out(a.Width(), a.Height(), a.IsFloat());
  RenderInfo info = MakeRenderInfo(0.5, 0, count, kBenchFps);
  Status status = renderer.Render(a, b, out, info);
  if (!status.ok()) return status;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const double progress = count > 1 ? static_cast<double>(i) / (count - 1) : 0.5;
    info = MakeRenderInfo(progress, i, count, kBenchFps);
    status = renderer.Render(a, b, out, info);
    if (!status.ok()) return status;
  }
  fps = count / std::max(Seconds(Clock::now() - start), 1e-9);
  return Status::Ok();
}

// ffmpeg's own planar format for pictures with alpha, so that xfade's time
// counts no conversion.
constexpr const char* kXfadeFormat = "gbrap";

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Converts the raw BGRA frame `from` into ffmpeg's planar format in `to`.
bool ConvertForXfade(const std::string& from, const std::string& to, int width, int height) {
  return Platform::RunCommand({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                               "-pix_fmt", "bgra", "-s", SizeText(width, height), "-i", "file:" + from, "-f",
                               "rawvideo", "-pix_fmt", kXfadeFormat, "file:" + to});
}

// A folder for the raw frames ffmpeg reads, removed with its files at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/transitions-bench-XXXXXX";
    if (mkdtemp(pattern)) m_path = pattern;
  }
  ~ScratchFolder() {
    for (const std::string& file : m_files) unlink(file.c_str());
    if (!m_path.empty()) rmdir(m_path.c_str());
  }
  bool Ok() const { return !m_path.empty(); }
  // Writes `picture` as ffmpeg's planar raw frame `name`; its path, or empty
  // when writing or converting failed.
  std::string ForXfade(const std::string& name, const Picture& picture) {
    const std::string packed = Write(name + ".bgra", picture);
    if (packed.empty()) return std::string();
    const std::string planar = m_path + "/" + name + "." + kXfadeFormat;
    m_files.push_back(planar);
    return ConvertForXfade(packed, planar, picture.Width(), picture.Height()) ? planar : std::string();
  }

 private:
  std::string Write(const std::string& name, const Picture& picture) {
    const std::string path = m_path + "/" + name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(picture.Data()), static_cast<std::streamsize>(picture.ByteSize()));
    m_files.push_back(path);
    return file ? path : std::string();
  }

  std::string m_path;
  std::vector<std::string> m_files;
};

// Wall time of ffmpeg running `filter` over `count` frames of the two
// one-frame raw files looped; nothing when ffmpeg fails.
std::optional<double> TimeFfmpeg(const std::string& first, const std::string& second, int width, int height,
                                 const std::string& filter, int count) {
  const std::string loops = std::to_string(count - 1);
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"};
  for (const std::string& input : {first, second}) {
    argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", kXfadeFormat, "-s", SizeText(width, height), "-framerate",
                             "30", "-stream_loop", loops, "-i", "file:" + input});
  }
  argv.insert(argv.end(), {"-filter_complex", filter, "-frames:v", std::to_string(count), "-f", "null", "-"});
  const Clock::time_point start = Clock::now();
  if (!Platform::RunCommand(argv)) return std::nullopt;
  return Seconds(Clock::now() - start);
}

// The faster of two runs, which keeps a busy moment of the machine out.
std::optional<double> BestOfTwo(const std::string& first, const std::string& second, int width, int height,
                                const std::string& filter, int count) {
  std::optional<double> one = TimeFfmpeg(first, second, width, height, filter, count);
  std::optional<double> two = TimeFfmpeg(first, second, width, height, filter, count);
  if (!one || !two) return std::nullopt;
  return std::min(*one, *two);
}

// xfade's frames per second: the time of a run with the transition less that
// of the same run passing the first input through, so that ffmpeg's start-up,
// reading and writing cost nothing.
std::optional<double> XfadeFps(const std::string& first, const std::string& second, int width, int height,
                               const char* transition, int count) {
  char xfade[160];
  std::snprintf(xfade, sizeof xfade, "[0][1]xfade=transition=%s:duration=%.6f:offset=0", transition,
                count / kBenchFps);
  std::optional<double> withXfade = BestOfTwo(first, second, width, height, xfade, count);
  std::optional<double> passThrough = BestOfTwo(first, second, width, height, "[1]nullsink;[0]null", count);
  if (!withXfade || !passThrough || *withXfade <= *passThrough) return std::nullopt;
  return count / (*withXfade - *passThrough);
}

std::vector<EffectDescription> ChosenEffects(const Options& options, const EffectCatalog& catalog, Status& status) {
  std::vector<EffectDescription> chosen;
  if (options.effects.empty()) {
    for (const EffectDescription& effect : catalog.All()) {
      if (XfadeFor(effect)) chosen.push_back(effect);
    }
    if (chosen.empty()) status = Status::Error("no effect given and none of the usual ones found (see transitions list)");
    return chosen;
  }
  for (const std::string& name : options.effects) {
    EffectDescription effect;
    status = catalog.Find(name, effect);
    if (!status.ok()) return {};
    chosen.push_back(effect);
  }
  return chosen;
}

}  // namespace

Status RunBench(const Options& options, CLibLink& link) {
  const EffectCatalog catalog(link.GetManager(), options.family);
  Status status = Status::Ok();
  std::vector<EffectDescription> effects = ChosenEffects(options, catalog, status);
  if (!status.ok()) return status;

  Picture a = DrawPattern(PatternKind::kBars, options.width, options.height);
  Picture b = DrawPattern(PatternKind::kRings, options.width, options.height);
  ScratchFolder scratch;
  const bool ffmpeg = HaveFfmpeg() && scratch.Ok();
  const std::string rawA = ffmpeg ? scratch.ForXfade("a", a) : std::string();
  const std::string rawB = ffmpeg ? scratch.ForXfade("b", b) : std::string();

  std::printf("bench: %dx%d, %d frames per run, 8-bit BGRA\n", options.width, options.height, options.benchFrames);
  const bool hasAuto = std::find(options.modes.begin(), options.modes.end(), RenderMode::kAuto) != options.modes.end();
  const RenderMode autoMode = hasAuto ? ResolveMode(RenderMode::kAuto, link, options.verbose) : RenderMode::kAuto;
  for (const EffectDescription& effect : effects) {
    ComSmartPtr<ToolHost> host(new ToolHost());
    host->SetParams(ParamValues(effect).Values());
    RenderSetup setup{&link, options.family, effect, host.Get()};
    const char* transition = XfadeFor(effect);
    std::optional<double> reference;
    if (ffmpeg && transition && !rawA.empty() && !rawB.empty()) {
      reference = XfadeFps(rawA, rawB, options.width, options.height, transition, options.benchFrames);
    }
    std::printf("%s\n", effect.name.c_str());
    for (RenderMode mode : options.modes) {
      std::unique_ptr<Renderer> renderer;
      double fps = 0;
      status = MakeRenderer(mode == RenderMode::kAuto ? autoMode : mode, setup, renderer);
      if (status.ok()) status = TimeRenderer(*renderer, a, b, options.benchFrames, fps);
      if (!status.ok()) {
        std::printf("  %-4s  not available: %s\n", ModeName(mode), status.message().c_str());
        continue;
      }
      std::printf("  %-4s  %9.1f fps", ModeName(mode), fps);
      if (reference) std::printf("   %6.2fx ffmpeg xfade %s", fps / *reference, transition);
      if (mode == RenderMode::kAuto) std::printf("   (%s)", ModeName(autoMode));
      std::printf("\n");
      const std::string notice = renderer->TakeNotice();
      if (!notice.empty()) std::printf("        %s\n", notice.c_str());
    }
    if (reference) std::printf("  ffmpeg xfade=%s  %9.1f fps\n", transition, *reference);
    else if (transition) std::printf("  ffmpeg xfade=%s  not measured (ffmpeg is not available)\n", transition);
  }
  std::fflush(stdout);
  return Status::Ok();
}

}  // namespace Tools
