/*
 * Turns the fxhost command line into options and runs one command on an FxPlug bundle.
 * ParseFxHostCommandLine fills FxHostOptions and checks each command's required flags.
 * RunFxHostCommand then lists classes, passes render to RunRenderCommand, or opens a session that
 * loads the bundle and creates one plug-in instance. It acts on that instance as the chosen
 * application's user would (choosing a preset, clicking a button, painting views) and reports the
 * results as text. Presets go through the custom view's pop-up where the application shows custom
 * views, and through the "Presets" pop-up parameter otherwise.
 */
#include "Hosts/FxPlug/FxHostCommands.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>

#include "Hosts/FxPlug/APIManager.h"
#include "Hosts/FxPlug/FxHostRender.h"
#include "Hosts/FxPlug/ParamText.h"
#include "Hosts/FxPlug/PlugInBundle.h"
#include "Hosts/FxPlug/PlugInInstance.h"
#include "Hosts/FxPlug/ViewPainter.h"
#include "Tools/FramePattern.h"

namespace FxEmulation {
namespace {

// The parameter name that both preset paths look for.
constexpr char kPresetsName[] = "Presets";

// Accepts only a whole string of decimal digits: "12" gives 12, while "", "+3", "1x", "-1" and
// values too large for an int give nothing.
std::optional<int> ParseIndex(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

bool Fail(std::string* error, std::string text) {
  *error = std::move(text);
  return false;
}

// The options each command needs besides --app.
bool CheckRequired(const FxHostOptions& options, std::string* error) {
  // An empty string stands for a flag that was not given, so each pointer is checked for
  // emptiness; a command missing from this map is unknown.
  const std::map<std::string, std::vector<std::pair<const char*, const std::string*>>> required = {
      {"list", {}},
      {"params", {{"--class", &options.className}}},
      {"preset", {{"--class", &options.className}, {"--choose", &options.choose}}},
      {"click", {{"--class", &options.className}, {"--button", &options.button}}},
      {"ui", {{"--class", &options.className}, {"--out", &options.out}}},
      {"render", {{"--class", &options.className}, {"--from", &options.from}, {"--out", &options.out}}},
  };
  auto it = required.find(options.command);
  if (it == required.end()) return Fail(error, "unknown command \"" + options.command + "\" (see fxhost help)");
  for (const auto& [flag, value] : it->second) {
    if (value->empty()) return Fail(error, options.command + " needs " + flag);
  }
  return true;
}

// The index of the item titled `title` of a pop-up, or -1.
int ItemTitled(const NSPopUpButton& popup, const std::string& title) {
  for (int i = 0; i < popup.numberOfItems(); ++i) {
    if (popup.itemArray()[static_cast<size_t>(i)].title == title) return i;
  }
  return -1;
}

// The pop-up of the custom view of the "Presets" parameter, or null.
NSPopUpButton* PresetView(const PlugInInstance& instance) {
  // The first view of a "Presets" parameter that has any subview wins, and its first subview,
  // taken through asPopUpButton, is the answer.
  for (const auto& [id, view] : instance.Views()) {
    const HostParam* param = instance.Parameters().Find(id);
    if (param != nullptr && param->name == kPresetsName && !view->subviews().empty()) {
      return view->subviews().front()->asPopUpButton();
    }
  }
  return nullptr;
}

bool ChooseInView(PlugInInstance& instance, const std::string& choose, std::string* error) {
  NSPopUpButton* popup = PresetView(instance);
  if (popup == nullptr) return Fail(error, "the class shows no preset list");
  // "save" and "load" pick their items by title, and anything else must be an index; a missing
  // title or a bad index goes on to ChoosePopUpItem as -1.
  int index = choose == "save" ? ItemTitled(*popup, "Save preset...")
              : choose == "load" ? ItemTitled(*popup, "Load preset...")
                                 : ParseIndex(choose).value_or(-1);
  return instance.ChoosePopUpItem(popup->tag(), index, error);
}

bool ChooseInPopup(PlugInInstance& instance, const std::string& choose, std::string* error) {
  const HostParam* presets = nullptr;
  for (const HostParam& param : instance.Parameters().All()) {
    // Later matches overwrite earlier ones, so the last "Presets" pop-up is the one used.
    if (param.name == kPresetsName && param.kind == ParamKind::Popup) presets = &param;
  }
  if (presets == nullptr) return Fail(error, "the class has no \"Presets\" pop-up");
  const int count = static_cast<int>(presets->entries.size());
  // Save and load are the last two entries: with 5 entries, save chooses 3 and load chooses 4.
  const std::optional<int> index = choose == "save"   ? std::optional<int>(count - 2)
                                   : choose == "load" ? std::optional<int>(count - 1)
                                                      : ParseIndex(choose);
  if (!index) return Fail(error, "--choose takes a preset's index, save or load");
  return instance.UserSet(presets->id, ParamValue{static_cast<double>(*index), 0, 0}, 0, error);
}

bool RunPreset(PlugInInstance& instance, const std::string& choose, std::string* error) {
  return ShowsCustomViews(instance.Config().application) ? ChooseInView(instance, choose, error)
                                                         : ChooseInPopup(instance, choose, error);
}

bool RunClick(PlugInInstance& instance, const std::string& button, std::string* error) {
  if (button == "info") return instance.ClickButton("Info", error);
  if (button == "help") return instance.ClickButton("Help", error);
  // rfind at position 0 matches only a prefix: "preset:3" chooses index 3 in the preset view, and
  // this path never uses the pop-up parameter.
  if (button.rfind("preset:", 0) == 0) return ChooseInView(instance, button.substr(7), error);
  return Fail(error, "--button takes info, help or preset:N");
}

// The index of a factory preset by name: an entry that is the name, or the
// name with the trailing spaces that tell equal names apart.
std::optional<int> PresetIndex(const std::vector<std::string>& names, const std::string& name) {
  // The exact name is tried against every entry before any trimmed one, so "Glow" picks an entry
  // "Glow" over an earlier "Glow  "; an all-space entry trims to empty, since npos + 1 is 0.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string entry = pass == 0 ? names[i] : names[i].substr(0, names[i].find_last_not_of(' ') + 1);
      if (entry == name) return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

std::vector<std::string> PresetNames(const PlugInInstance& instance) {
  std::vector<std::string> names;
  if (NSPopUpButton* popup = PresetView(instance)) {
    // Separators count as empty names, so each index stays that of its menu item.
    for (const NSMenuItem& item : popup->itemArray()) names.push_back(item.separator ? "" : item.title);
  }
  for (const HostParam& param : instance.Parameters().All()) {
    // When a "Presets" pop-up parameter exists, its entries replace the view's titles.
    if (param.name == kPresetsName && param.kind == ParamKind::Popup) names = param.entries;
  }
  return names;
}

// A value as the user types it: numbers separated by commas, YES / NO, or a pop-up entry.
std::optional<ParamValue> ParseValue(const HostParam& param, const std::string& text) {
  // "yes" and "no" count only for toggles and are tried before the entries, which give their index
  // on an exact match.
  if (param.kind == ParamKind::Toggle && (text == "yes" || text == "no")) return ParamValue{text == "yes" ? 1.0 : 0.0, 0, 0};
  for (size_t i = 0; i < param.entries.size(); ++i) {
    if (param.entries[i] == text) return ParamValue{static_cast<double>(i), 0, 0};
  }
  ParamValue value{};
  size_t at = 0;
  // Reads up to three comma-separated numbers into the value's components and leaves the rest at
  // 0. "1,2" gives {1, 2, 0}, because the loop ends once at passes the end. "1,,2" and "1,2," fail
  // on the empty part, and "2px" fails because strtod must consume the whole part.
  for (int i = 0; i < 3 && at <= text.size(); ++i) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string part = text.substr(at, comma - at);
    char* end = nullptr;
    value[static_cast<size_t>(i)] = std::strtod(part.c_str(), &end);
    if (part.empty() || *end != '\0') return std::nullopt;
    at = comma + 1;
  }
  return value;
}

bool SetParameter(PlugInInstance& instance, const std::string& name, const std::string& text, std::string* error) {
  for (const HostParam& param : instance.Parameters().All()) {
    // Custom, image and group parameters take no typed value and are passed over. The first other
    // parameter of that name is the only one tried, and a bad value fails without looking further.
    if (param.name != name || param.kind == ParamKind::Custom || param.kind == ParamKind::Image ||
        param.kind == ParamKind::Group) {
      continue;
    }
    std::optional<ParamValue> value = ParseValue(param, text);
    if (!value) return Fail(error, "\"" + text + "\" is not a value of " + name);
    return instance.UserSet(param.id, *value, 0, error);
  }
  return Fail(error, "the class has no parameter named \"" + name + "\"");
}

bool ParsePattern(const std::string& text, Tools::FramePattern* pattern, std::string* error) {
  Tools::Status status = Tools::FramePattern::Parse(text, *pattern);
  if (!status.ok()) *error = status.message();
  return status.ok();
}

std::string Refusals(const HostJournal& journal) {
  std::string text;
  for (const std::string& why : journal.Refusals()) text += "refused: " + why + "\n";
  return text;
}

}  // namespace

bool OpenSession(const FxHostOptions& options, double durationFrames, FxHostSession* session, std::string* error) {
  const std::string path = options.bundle.empty() ? DefaultBundlePath() : options.bundle;
  session->bundle = LoadedPlugInBundle::Load(path, error);
  if (!session->bundle) return false;
  HostConfig config;
  config.application = options.application;
  config.withheld = options.withheld;
  // Only a positive count replaces the config's default duration.
  if (durationFrames > 0) config.timing.durationFrames = durationFrames;
  session->instance = PlugInInstance::Create(session->bundle, options.className, config, error);
  if (!session->instance) return false;
  // Clearing here drops whatever creating the instance recorded, so the journal shows only what
  // the command does afterwards.
  session->instance->Journal().Clear();
  return true;
}

bool ApplyRenderSettings(PlugInInstance& instance, const FxHostOptions& options, std::string* error) {
  // The preset goes first, so --param values set afterwards override what it sets; its index is
  // passed on as decimal text, which the preset path parses back.
  if (!options.preset.empty()) {
    std::optional<int> index = PresetIndex(PresetNames(instance), options.preset);
    if (!index) return Fail(error, "the class has no preset named \"" + options.preset + "\"");
    if (!RunPreset(instance, std::to_string(*index), error)) return false;
  }
  for (const auto& [name, value] : options.params) {
    if (!SetParameter(instance, name, value, error)) return false;
  }
  return true;
}

bool ParseFxHostCommandLine(int argc, const char* const* argv, FxHostOptions* options, std::string* error) {
  if (argc > 1) options->command = argv[1];
  if (options->command == "help") return true;
  // Flags come in flag/value pairs starting at argv[2]; a switch steps back one so the next flag
  // is read right after it. With "--gpu --class X", --gpu is read at 2 and --class at 3.
  for (int i = 2; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--gpu" || flag == "--r4fl") {
      (flag == "--gpu" ? options->gpu : options->r4fl) = true;
      --i;  // a switch: no value follows
      continue;
    }
    if (i + 1 >= argc) return Fail(error, flag + " needs a value");
    const std::string value = argv[i + 1];
    if (flag == "--app") {
      std::optional<Application> application = ParseApplication(value);
      if (!application) return Fail(error, "--app takes fcp7, fcpx, fce or motion, not \"" + value + "\"");
      options->application = *application;
    } else if (flag == "--withhold") {
      // Only names from WithholdableNames are accepted, and repeating one adds nothing, since
      // withheld is a set.
      if (WithholdableNames().count(value) == 0) return Fail(error, "nothing named \"" + value + "\" can be withheld");
      options->withheld.insert(value);
    } else if (flag == "--param") {
      const size_t equals = value.find('=');
      // Splits at the first '=', so the value may hold '=' and may be empty, but the name may not
      // be empty.
      if (equals == std::string::npos || equals == 0) return Fail(error, "--param takes NAME=VALUE, not \"" + value + "\"");
      options->params.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (flag == "--frames") {
      const std::optional<int> frames = ParseIndex(value);
      if (!frames || *frames < 1 || *frames > 100000) return Fail(error, "--frames takes a count from 1 to 100000");
      options->frames = *frames;
    } else if (flag == "--field") {
      if (value != "upper" && value != "lower") return Fail(error, "--field takes upper or lower, not \"" + value + "\"");
      options->fieldOrder = value == "upper" ? kFxFieldOrder_UPPER_FIRST : kFxFieldOrder_LOWER_FIRST;
    } else if (flag == "--progress") {
      char* end = nullptr;
      options->progress = std::strtod(value.c_str(), &end);
      // The negated range test also rejects NaN, which fails every comparison.
      if (value.empty() || *end != '\0' || !(options->progress >= 0 && options->progress <= 1)) {
        return Fail(error, "--progress takes a number from 0 to 1, not \"" + value + "\"");
      }
    } else {
      // Flags that take any text; a later copy of a flag replaces the earlier value.
      const std::map<std::string, std::string*> texts = {
          {"--class", &options->className}, {"--bundle", &options->bundle}, {"--choose", &options->choose},
          {"--button", &options->button},   {"--out", &options->out},       {"--from", &options->from},
          {"--to", &options->to},           {"--preset", &options->preset}};
      auto it = texts.find(flag);
      if (it == texts.end()) return Fail(error, "unknown option " + flag);
      *it->second = value;
    }
  }
  return CheckRequired(*options, error);
}

std::string FxHostUsage() {
  return "fxhost: drives FxPlug bundles as Final Cut Pro 7, Final Cut Pro X, Final Cut Express and Motion do\n"
         "  fxhost list [--bundle PATH]\n"
         "  fxhost params --app fcp7|fcpx|fce|motion --class NAME\n"
         "  fxhost preset --app APP --class NAME --choose INDEX|save|load\n"
         "  fxhost click --app fcp7|fce --class NAME --button info|help|preset:N\n"
         "  fxhost ui --app fcp7|fce --class NAME --out PANEL.png\n"
         "  fxhost render --app APP --class NAME --from A.png [--to B.png] --out OUT.png [--progress P | --frames N]\n"
         "                [--gpu | --r4fl] [--field upper|lower] [--preset NAME] [--param NAME=VALUE]...\n"
         "  fxhost render --app APP --class NAME --from A.mp4 --to B.mp4 --out OUT.mp4 [the options above but --frames]\n"
         "Every command but list takes --bundle PATH and, repeated, --withhold NAME (an API,\n"
         "FxHostCapabilities, initWithAPIManager or a capability selector such as hostIsFCE).\n";
}

bool RunFxHostCommand(const FxHostOptions& options, std::string* out, std::string* error) {
  if (options.command == "help") {
    *out = FxHostUsage();
    return true;
  }
  // Listing reads the bundle's class list without creating an instance.
  if (options.command == "list") {
    std::vector<PlugInClass> classes;
    if (!ReadPlugInList(options.bundle.empty() ? DefaultBundlePath() : options.bundle, &classes, error)) return false;
    *out = ClassListText(classes);
    return true;
  }
  Tools::FramePattern pattern;
  // With --frames set, the output name must be a frame pattern; it is parsed here so that a bad
  // one fails before any rendering.
  if (options.command == "render" && options.frames > 0 && !ParsePattern(options.out, &pattern, error)) return false;
  if (options.command == "render") return RunRenderCommand(options, out, error);
  FxHostSession session;
  // options.frames is passed as the duration, which OpenSession applies only when it is positive.
  if (!OpenSession(options, options.frames, &session, error)) return false;
  PlugInInstance& instance = *session.instance;
  bool ok = true;
  if (options.command == "preset") ok = RunPreset(instance, options.choose, error);
  if (options.command == "click") ok = RunClick(instance, options.button, error);
  if (options.command == "ui") {
    // ui returns here with the text of the painted views instead of the journal.
    ok = PaintViews(instance, options.out, error);
    if (ok) *out = ViewText(instance) + "wrote " + options.out + "\n";
    return ok;
  }
  if (!ok) return false;
  *out = JournalText(instance.Journal()) + ParameterText(instance, 0) + ViewText(instance);
  if (options.command == "params") *out = ParameterText(instance, 0) + ViewText(instance) + Refusals(instance.Journal());
  return true;
}

}  // namespace FxEmulation
