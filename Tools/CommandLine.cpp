#include "Tools/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

namespace Tools {

namespace {

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end && !text.empty();
}

bool ParseDouble(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseMode(const std::string& text, RenderMode& mode) {
  static const std::map<std::string, RenderMode> kModes = {
      {"oop", RenderMode::kOop}, {"gpu", RenderMode::kGpu}, {"cpu", RenderMode::kCpu}, {"auto", RenderMode::kAuto}};
  auto it = kModes.find(text);
  if (it == kModes.end()) return false;
  mode = it->second;
  return true;
}

// "WxH" with both sides from 1 to 16384.
bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width > 0 &&
         height > 0 && width <= 16384 && height <= 16384;
}

// Walks the arguments after the command: "--name value" or "--name=value".
class ArgumentReader {
 public:
  ArgumentReader(int argc, const char* const* argv, int first) : m_argc(argc), m_argv(argv), m_next(first) {}

  bool Done() const { return m_next >= m_argc; }
  // The next option's name (without value); false for a stray word.
  bool NextOption(std::string& name, Status& status) {
    std::string word = m_argv[m_next++];
    m_inlineValue.reset();
    if (word.rfind("--", 0) != 0 || word.size() < 3) {
      status = Status::Error("unexpected argument '" + word + "' (see transitions help)");
      return false;
    }
    const size_t equals = word.find('=');
    if (equals != std::string::npos) {
      m_inlineValue = word.substr(equals + 1);
      word.resize(equals);
    }
    name = word;
    return true;
  }
  bool Value(const std::string& name, std::string& value, Status& status) {
    if (m_inlineValue) {
      value = *m_inlineValue;
      m_inlineValue.reset();
      return true;
    }
    if (m_next >= m_argc) {
      status = Status::Error("option " + name + " needs a value");
      return false;
    }
    value = m_argv[m_next++];
    return true;
  }
  bool HasInlineValue() const { return m_inlineValue.has_value(); }

 private:
  int m_argc;
  const char* const* m_argv;
  int m_next;
  std::optional<std::string> m_inlineValue;
};

Status BadValue(const std::string& name, const std::string& value, const std::string& expected) {
  return Status::Error("bad value '" + value + "' for " + name + ": expected " + expected);
}

// The options each command accepts (every command takes --family).
struct OptionUse {
  const char* name;
  std::vector<Command> commands;
};
const OptionUse kOptionUses[] = {
    {"--family", {Command::kList, Command::kInfo, Command::kRender, Command::kBench, Command::kGallery}},
    {"--effect", {Command::kRender, Command::kBench}},
    {"--from", {Command::kRender}},
    {"--to", {Command::kRender}},
    {"--out", {Command::kRender, Command::kSample, Command::kGallery}},
    {"--contact-sheet", {Command::kRender}},
    {"--frames", {Command::kRender, Command::kBench, Command::kGallery}},
    {"--progress", {Command::kRender}},
    {"--duration", {Command::kRender}},
    {"--fps", {Command::kRender}},
    {"--param", {Command::kRender}},
    {"--preset", {Command::kRender}},
    {"--mode", {Command::kRender, Command::kBench}},
    {"--modes", {Command::kBench}},
    {"--pattern", {Command::kSample}},
    {"--size", {Command::kBench, Command::kSample, Command::kGallery}},
};

bool Accepts(Command command, const std::string& name) {
  for (const OptionUse& use : kOptionUses) {
    if (name == use.name) return std::find(use.commands.begin(), use.commands.end(), command) != use.commands.end();
  }
  return false;
}

// Applies one option (accepted by the command) with its value.
Status ApplyOption(Options& options, const std::string& name, const std::string& value) {
  const bool render = options.command == Command::kRender || options.command == Command::kGallery;
  if (name == "--family") {
    if (value.empty()) return BadValue(name, value, "a family name");
    options.family = value;
  } else if (name == "--effect") {
    options.effects.push_back(value);
  } else if (name == "--from") {
    options.from = value;
  } else if (name == "--to") {
    options.to = value;
  } else if (name == "--out") {
    options.out = value;
  } else if (name == "--contact-sheet") {
    options.contactSheet = value;
  } else if (name == "--frames") {
    int frames = 0;
    if (!ParseInt(value, frames) || frames < 1 || frames > 100000) {
      return BadValue(name, value, "a whole number from 1 to 100000");
    }
    if (render) options.frames = frames;
    else options.benchFrames = frames;
  } else if (name == "--progress") {
    double progress = 0;
    if (!ParseDouble(value, progress) || progress < 0 || progress > 1) {
      return BadValue(name, value, "a number from 0 to 1");
    }
    options.progress = progress;
  } else if (name == "--duration") {
    double duration = 0;
    if (!ParseDouble(value, duration) || duration <= 0 || duration > 3600) {
      return BadValue(name, value, "seconds above 0");
    }
    options.duration = duration;
  } else if (name == "--fps") {
    if (!ParseDouble(value, options.fps) || options.fps <= 0 || options.fps > 1000) {
      return BadValue(name, value, "frames per second above 0");
    }
  } else if (name == "--param") {
    if (value.find('=') == std::string::npos || value.front() == '=') {
      return BadValue(name, value, "NAME=VALUE");
    }
    options.params.push_back(value);
  } else if (name == "--preset") {
    options.preset = value;
  } else if (name == "--mode") {
    if (!ParseMode(value, options.mode)) return BadValue(name, value, "auto, oop, gpu or cpu");
    options.modes = {options.mode};
  } else if (name == "--modes") {
    options.modes.clear();
    size_t start = 0;
    while (start <= value.size()) {
      const size_t comma = value.find(',', start);
      const std::string word = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      RenderMode mode;
      if (!ParseMode(word, mode)) return BadValue(name, value, "a list of auto, oop, gpu and cpu");
      options.modes.push_back(mode);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else if (name == "--pattern") {
    if (value != "bars" && value != "rings") return BadValue(name, value, "bars or rings");
    options.pattern = value;
  } else if (name == "--size") {
    if (!ParseSize(value, options.width, options.height)) return BadValue(name, value, "WIDTHxHEIGHT");
    options.sizeGiven = true;
  } else {
    return Status::Error("unknown option " + name + " (see transitions help)");
  }
  return Status::Ok();
}

Status CheckRender(const Options& options) {
  if (options.effects.size() != 1) return Status::Error("render needs one --effect");
  if (options.from.empty() || options.to.empty()) return Status::Error("render needs --from and --to");
  if (options.out.empty()) return Status::Error("render needs --out");
  if (options.frames && options.progress) return Status::Error("--frames and --progress cannot be used together");
  return Status::Ok();
}

}  // namespace

const char* ModeName(RenderMode mode) {
  switch (mode) {
    case RenderMode::kOop:
      return "oop";
    case RenderMode::kGpu:
      return "gpu";
    case RenderMode::kCpu:
      return "cpu";
    case RenderMode::kAuto:
      return "auto";
  }
  return "?";
}

Status ParseCommandLine(int argc, const char* const* argv, Options& options) {
  if (argc < 2) return Status::Error("no command given (see transitions help)");
  static const std::map<std::string, Command> kCommands = {
      {"help", Command::kHelp},     {"--help", Command::kHelp}, {"-h", Command::kHelp},
      {"list", Command::kList},     {"info", Command::kInfo},   {"render", Command::kRender},
      {"bench", Command::kBench},   {"sample", Command::kSample}, {"gallery", Command::kGallery}};
  auto command = kCommands.find(argv[1]);
  if (command == kCommands.end()) {
    return Status::Error(std::string("unknown command '") + argv[1] + "' (see transitions help)");
  }
  options.command = command->second;
  int first = 2;
  if (options.command == Command::kInfo) {
    if (argc < 3 || std::string(argv[2]).rfind("--", 0) == 0) return Status::Error("info needs an effect name or id");
    options.effects.push_back(argv[2]);
    first = 3;
  }

  ArgumentReader reader(argc, argv, first);
  Status status = Status::Ok();
  while (!reader.Done()) {
    std::string name, value;
    if (!reader.NextOption(name, status)) return status;
    if (name == "--quiet" && !reader.HasInlineValue()) {
      options.quiet = true;
      continue;
    }
    const bool explains = options.command == Command::kList || options.command == Command::kRender ||
                          options.command == Command::kBench;
    if (name == "--verbose" && explains && !reader.HasInlineValue()) {
      options.verbose = true;
      continue;
    }
    if (!Accepts(options.command, name)) return Status::Error("unknown option " + name + " (see transitions help)");
    if (!reader.Value(name, value, status)) return status;
    status = ApplyOption(options, name, value);
    if (!status.ok()) return status;
  }
  if (options.command == Command::kRender) return CheckRender(options);
  if (options.command == Command::kSample && options.out.empty()) return Status::Error("sample needs --out");
  if (options.command == Command::kGallery && options.out.empty()) return Status::Error("gallery needs --out");
  return Status::Ok();
}

std::string UsageText() {
  return R"(usage: transitions <command> [options]

Puts a transition effect between two pictures or two clips.

commands:
  list [--verbose]             every effect: id, name, capabilities, parameters;
                               --verbose first shows each effect-library
                               bundle the plug-in manager found, and why it
                               refused the ones it did not load
  info EFFECT                  one effect in full, with its presets
  render --effect EFFECT --from A --to B --out OUT [options]
                               A and B are PNG pictures (same size) or clips
  bench [--effect EFFECT]... [--size WxH] [--frames N] [--verbose]
        [--mode M | --modes cpu,gpu,oop,auto]
                               frames per second of each render mode
                               (by default all four)
  sample --out FILE.png [--pattern bars|rings] [--size WxH]
                               draws a synthetic picture to try effects on
  gallery --out DIR [--size WxH] [--frames N]
                               every effect from bars to rings on the CPU:
                               a contact sheet each (N frames, default 9, at
                               320x180 unless given) and DIR/index.html with
                               their parameters and presets
  help                         this text

render options:
  --frames N                   N frames, progress 0 to 1; OUT is a pattern
                               with one integer conversion, e.g. out_%03d.png
  --progress P                 one frame at progress P (default 0.5)
  --duration S                 clips: length of the transition in seconds
                               (default 1); the output holds the end of A,
                               the transition and the rest of B
  --fps F                      frame rate given to effects for pictures (30)
  --param NAME=VALUE           a parameter: numbers in the slider's units,
                               points as x,y (0..1), colours as #RRGGBB,
                               pop-up items by name, checkboxes on or off
  --preset NAME                start from one of the effect's presets
  --mode auto|oop|gpu|cpu      auto (default) renders out of process when the
                               OpenGL renderer is a hardware device and on
                               the CPU when it is a software rasterizer;
                               oop: out of process, gpu: GPU in this process,
                               cpu: the effect's CPU render; when the render
                               server cannot render, the frame is made in
                               process and the server's reason is printed
  --verbose                    say which mode auto chose and why
  --contact-sheet FILE         also write the rendered frames as one PNG grid
  --quiet                      no progress bar

common options:
  --family NAME                effect family (default Transitions)

EFFECT is an effect's name (case and spaces do not matter) or its id.
The plug-in manager Zoetra.bundle is loaded from
$CORVANE_ROOT/Library/Application Support/Corvane/Common.
)";
}

}  // namespace Tools
