#include "Hosts/AfterEffects/AEHostCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Hosts/AfterEffects/AEHostSession.h"
#include "Hosts/AfterEffects/EffectInstance.h"
#include "Hosts/AfterEffects/HostConfig.h"
#include "Hosts/AfterEffects/ParamText.h"
#include "Hosts/AfterEffects/PluginBundle.h"
#include "Hosts/AfterEffects/PluginHost.h"

namespace EditorEmulation {
namespace {

const char kUsage[] =
    "usage: aehost COMMAND [OPTIONS]\n"
    "\n"
    "Drives After Effects / Premiere plug-in bundles as the editors do.\n"
    "\n"
    "commands:\n"
    "  list                     the plug-ins of the folder: bundle, match name, category, effect\n"
    "  about  --plugin NAME     the plug-in's about text\n"
    "  params --plugin NAME     the parameter list the editor holds after setup, and num_params\n"
    "  preset --plugin NAME --choose ENTRY\n"
    "                           chooses an entry of the \"Presets\" pop-up (its number, from 1,\n"
    "                           or its text), then shows the parameter list\n"
    "  render --plugin NAME --from A [--to B] --out OUT\n"
    "                           renders through the plug-in as the editor does: pictures (PNG;\n"
    "                           OUT a .png, or a frame pattern such as f%03d.png with --frames)\n"
    "                           or clips (OUT a clip)\n"
    "  ui --plugin NAME --out STRIP.png [--click X,Y]\n"
    "                           draws the \"Options\" button strip through the plug-in and, with\n"
    "                           --click, tells what the click did\n"
    "  help                     this text\n"
    "\n"
    "options:\n"
    "  --app ae|ppro|prel       After Effects (default), Premiere Pro or Premiere Elements\n"
    "  --version MAJOR.MINOR    the interface version the editor reports (ae 13.28, ppro 13.4,\n"
    "                           prel 13.2 by default)\n"
    "  --app-version MAJOR.MINOR  the application's own version\n"
    "  --plugin NAME            bundle name, match name or name of the plug-in\n"
    "  --folder DIR             where the plug-ins are (default: the editors' plug-in folder\n"
    "                           under $CORVANE_ROOT)\n"
    "  --withhold NAME          a callback or suite the editor does not offer (repeatable)\n"
    "  --progress P             render: the transition's progress, 0 to 1 (pictures; default 0.5)\n"
    "  --frames N               render: N frames from progress 0 to 1 (pictures)\n"
    "  --param NAME=VALUE       render: a parameter's value (repeatable)\n"
    "  --preset ENTRY           render: an entry of the \"Presets\" pop-up, before --param\n"
    "  --smart                  render: through the smart render pair instead of PF_Cmd_RENDER\n"
    "  --depth 8|16|32          render: bits per channel of the smart render's worlds (default 8)\n"
    "  --click X,Y              ui: a click at X,Y of the strip\n";

// A number that is the whole text.
bool ParseNumber(const std::string& text, double* number) {
  char* end = nullptr;
  *number = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(*number);
}

bool ParseCount(const std::string& text, int low, int high, int* count) {
  double number = 0;
  if (!ParseNumber(text, &number) || number != std::floor(number) || number < low || number > high) return false;
  *count = static_cast<int>(number);
  return true;
}

bool ParsePoint(const std::string& text, PF_Point* point) {
  const size_t comma = text.find(',');
  int x = 0, y = 0;
  if (comma == std::string::npos || !ParseCount(text.substr(0, comma), -100000, 100000, &x) ||
      !ParseCount(text.substr(comma + 1), -100000, 100000, &y)) {
    return false;
  }
  *point = PF_Point{x, y};
  return true;
}

// The options of render and ui; false (and `error`) for an unknown option or a bad value.
bool ParseRenderOption(const std::string& option, const std::string& value, AEHostOptions* options,
                       std::string* error) {
  if (option == "--from") {
    options->from = value;
  } else if (option == "--to") {
    options->to = value;
  } else if (option == "--out") {
    options->out = value;
  } else if (option == "--param") {
    if (value.find('=') == std::string::npos) return Fail(error, "--param must be NAME=VALUE, not \"" + value + "\"");
    options->params.push_back(value);
  } else if (option == "--preset") {
    options->preset = value;
  } else if (option == "--progress") {
    double progress = 0;
    if (!ParseNumber(value, &progress) || progress < 0 || progress > 1) {
      return Fail(error, "--progress must be a number from 0 to 1, not \"" + value + "\"");
    }
    options->progress = progress;
  } else if (option == "--frames") {
    int frames = 0;
    if (!ParseCount(value, 1, 100000, &frames)) return Fail(error, "--frames must be 1 to 100000, not \"" + value + "\"");
    options->frames = frames;
  } else if (option == "--depth") {
    if (value != "8" && value != "16" && value != "32") return Fail(error, "--depth must be 8, 16 or 32, not \"" + value + "\"");
    options->depth = std::stoi(value);
  } else if (option == "--click") {
    PF_Point point{};
    if (!ParsePoint(value, &point)) return Fail(error, "--click must be X,Y, not \"" + value + "\"");
    options->click = point;
  } else {
    return Fail(error, "unknown option " + option);
  }
  return true;
}

// What render and ui need besides --plugin.
bool CheckRenderOptions(const AEHostOptions& options, std::string* error) {
  const std::string& command = options.command;
  if (options.out.empty()) return Fail(error, command + " needs --out");
  if (command == "ui") return true;
  if (options.from.empty()) return Fail(error, "render needs --from");
  if (options.progress && options.frames) return Fail(error, "--progress and --frames exclude each other");
  if (options.depth != 8 && !options.smart) return Fail(error, "--depth " + std::to_string(options.depth) + " needs --smart (PF_Cmd_RENDER renders 8-bit worlds)");
  return true;
}

bool NeedsPlugin(const std::string& command) { return command != "help" && command != "list"; }

std::string ListText(const std::vector<PluginInfo>& plugins) {
  std::vector<std::vector<std::string>> rows = {{"bundle", "match name", "category", "effect"}};
  for (const PluginInfo& plugin : plugins) {
    rows.push_back({plugin.bundleName, plugin.matchName, plugin.category, plugin.effectId + " " + plugin.name});
  }
  return AlignColumns(rows);
}

bool RunPreset(const AEHostOptions& options, Session& session, std::string* out, std::string* error) {
  std::string chosen;
  if (!session.ChoosePreset(options.choose, &chosen, error)) return false;
  *out = session.Heading() + chosen + "\n" + session.Table();
  return true;
}

}  // namespace

std::string AEHostUsage() { return kUsage; }

bool ParseAEHostCommandLine(int argc, const char* const* argv, AEHostOptions* options, std::string* error) {
  if (argc < 2) return Fail(error, "no command; try \"aehost help\"");
  options->command = argv[1];
  const std::string commands[] = {"help", "list", "about", "params", "preset", "render", "ui"};
  if (std::find(std::begin(commands), std::end(commands), options->command) == std::end(commands)) {
    return Fail(error, "unknown command \"" + options->command + "\"; try \"aehost help\"");
  }
  std::optional<Version> version;
  std::optional<Version> appVersion;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--smart") {
      options->smart = true;
      continue;
    }
    if (i + 1 >= argc) return Fail(error, option + " needs a value");
    const std::string value = argv[++i];
    if (option == "--app") {
      const std::optional<Application> application = ParseApplication(value);
      if (!application) return Fail(error, "--app must be ae, ppro or prel, not \"" + value + "\"");
      options->profile = DefaultProfile(*application);
    } else if (option == "--version" || option == "--app-version") {
      std::optional<Version> parsed = ParseVersion(value);
      if (!parsed) return Fail(error, option + " must be MAJOR.MINOR, not \"" + value + "\"");
      (option == "--version" ? version : appVersion) = parsed;
    } else if (option == "--plugin") {
      options->plugin = value;
    } else if (option == "--folder") {
      options->folder = value;
    } else if (option == "--choose") {
      options->choose = value;
    } else if (option == "--withhold") {
      if (!CanWithhold(value)) return Fail(error, "--withhold: the editor has no callback or suite \"" + value + "\"");
      options->withheld.insert(value);
    } else if (!ParseRenderOption(option, value, options, error)) {
      return false;
    }
  }
  if (version) options->profile.version = *version;
  if (appVersion) options->profile.appVersion = *appVersion;
  if (NeedsPlugin(options->command) && options->plugin.empty()) return Fail(error, options->command + " needs --plugin");
  if (options->command == "preset" && options->choose.empty()) return Fail(error, "preset needs --choose");
  if (options->command == "render" || options->command == "ui") return CheckRenderOptions(*options, error);
  return true;
}

bool RunAEHostCommand(const AEHostOptions& options, std::string* out, std::string* error) {
  if (options.command == "help") {
    *out = AEHostUsage();
    return true;
  }
  if (options.command == "list") {
    const std::string folder = options.folder.empty() ? DefaultPluginFolder() : options.folder;
    const std::vector<PluginInfo> plugins = FindPlugins(folder);
    if (plugins.empty()) return Fail(error, "no plug-ins in " + folder);
    *out = ListText(plugins);
    return true;
  }
  if (options.command == "render") return RunRenderCommand(options, out, error);
  if (options.command == "ui") return RunStripCommand(options, out, error);
  Session session;
  if (!session.Open(options, error)) return false;
  if (options.command == "about") {
    *out = session.Who() + "\n";
    return true;
  }
  if (!session.SetUp(error)) return false;
  if (options.command == "preset") return RunPreset(options, session, out, error);
  *out = session.Heading() + session.Table();
  return true;
}

}  // namespace EditorEmulation
