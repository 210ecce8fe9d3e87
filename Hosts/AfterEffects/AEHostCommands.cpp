#include "Hosts/AfterEffects/AEHostCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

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
    "  --withhold NAME          a callback or suite the editor does not offer (repeatable)\n";

bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

bool NeedsPlugin(const std::string& command) { return command == "about" || command == "params" || command == "preset"; }

// "Name v1.0\rFamily" as one line: "Name v1.0 (Family)".
std::string AboutLine(const std::string& about) {
  const size_t split = about.find('\r');
  if (split == std::string::npos) return about;
  return about.substr(0, split) + " (" + about.substr(split + 1) + ")";
}

std::string AlertLine(const Alert& alert) {
  std::string message = alert.message;
  std::replace(message.begin(), message.end(), '\n', ' ');
  return alert.title + ": " + message;
}

std::string ListText(const std::vector<PluginInfo>& plugins) {
  std::vector<std::vector<std::string>> rows = {{"bundle", "match name", "category", "effect"}};
  for (const PluginInfo& plugin : plugins) {
    rows.push_back({plugin.bundleName, plugin.matchName, plugin.category, plugin.effectId + " " + plugin.name});
  }
  return AlignColumns(rows);
}

// The entry of the "Presets" pop-up that `choose` names: its number or text.
bool FindEntry(const HostParam& popup, const std::string& choose, int* entry) {
  const int count = static_cast<int>(popup.choices.size());
  if (!choose.empty() && choose.find_first_not_of("0123456789") == std::string::npos && choose.size() < 6) {
    *entry = std::stoi(choose);
    return *entry >= 1 && *entry <= count;
  }
  for (int i = 0; i < count; ++i) {
    if (popup.choices[static_cast<size_t>(i)] == choose) {
      *entry = i + 1;
      return true;
    }
  }
  return false;
}

int PresetsPosition(const std::vector<HostParam>& params) {
  for (size_t i = 1; i < params.size(); ++i) {
    if (params[i].def.param_type == PF_Param_POPUP && std::string(params[i].def.name) == "Presets") {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The first fault the host found, as the command's failure.
bool CheckViolations(const PluginHost& host, const std::string& who, std::string* error) {
  const std::vector<std::string> violations = host.Violations();
  if (violations.empty()) return true;
  std::string text = who + ": the editor refused what the plug-in handed over: " + violations.front();
  if (violations.size() > 1) text += " (and " + std::to_string(violations.size() - 1) + " more)";
  return Fail(error, text);
}

class Session {
 public:
  bool Open(const AEHostOptions& options, std::string* error) {
    const std::string folder = options.folder.empty() ? DefaultPluginFolder() : options.folder;
    PluginInfo info;
    if (!FindPlugin(folder, options.plugin, &info, error)) return false;
    HostConfig config;
    config.profile = options.profile;
    config.withheld = options.withheld;
    m_host = PluginHost::Open(info, config, error);
    if (!m_host) return false;
    std::string about;
    m_host->About(&about);
    m_who = about.empty() ? info.name : AboutLine(about);
    return true;
  }

  bool SetUp(std::string* error) {
    if (m_host->GlobalSetup() != PF_Err_NONE) {
      std::string text = m_who + ": " + m_host->Describe("global setup", m_host->LastGlobalSetup());
      for (const Alert& alert : m_host->Alerts()) text += "; alert " + AlertLine(alert);
      if (m_host->LastGlobalSetup().err == PF_Err_NONE) return CheckViolations(*m_host, m_who, error);
      return Fail(error, text);
    }
    PF_Err err = PF_Err_NONE;
    m_instance = m_host->Apply(&err);
    if (err != PF_Err_NONE) return Fail(error, m_who + ": " + m_host->Describe("effect setup", m_instance->LastResult()));
    return CheckViolations(*m_host, m_who, error);
  }

  std::string Heading() const {
    const HostProfile& profile = m_host->Config().profile;
    return m_who + " in " + ApplicationName(profile.application) + " " + std::to_string(profile.version.major) + "." +
           std::to_string(profile.version.minor) + "\n";
  }

  std::string Table() const { return FormatParamTable(m_instance->Params(), m_instance->NumParams()); }

  const std::string& Who() const { return m_who; }
  PluginHost& Host() { return *m_host; }
  EffectInstance& Instance() { return *m_instance; }

 private:
  std::unique_ptr<PluginHost> m_host;
  std::unique_ptr<EffectInstance> m_instance;  // destroyed first
  std::string m_who;
};

bool RunPreset(const AEHostOptions& options, Session& session, std::string* out, std::string* error) {
  const std::vector<HostParam> params = session.Instance().Params();
  const int position = PresetsPosition(params);
  if (position < 0) return Fail(error, session.Who() + " has no \"Presets\" pop-up");
  int entry = 0;
  if (!FindEntry(params[static_cast<size_t>(position)], options.choose, &entry)) {
    return Fail(error, "\"" + options.choose + "\" is no entry of the \"Presets\" pop-up");
  }
  const PF_Err err = session.Instance().ChoosePopup(position, entry);
  if (err != PF_Err_NONE) {
    return Fail(error, session.Who() + ": " + session.Host().Describe("the change", session.Instance().LastResult()));
  }
  if (!CheckViolations(session.Host(), session.Who(), error)) return false;
  *out = session.Heading() + "chose entry " + std::to_string(entry) + ": " +
         params[static_cast<size_t>(position)].choices[static_cast<size_t>(entry - 1)] + "\n" + session.Table();
  return true;
}

}  // namespace

std::string AEHostUsage() { return kUsage; }

bool ParseAEHostCommandLine(int argc, const char* const* argv, AEHostOptions* options, std::string* error) {
  if (argc < 2) return Fail(error, "no command; try \"aehost help\"");
  options->command = argv[1];
  const std::string commands[] = {"help", "list", "about", "params", "preset"};
  if (std::find(std::begin(commands), std::end(commands), options->command) == std::end(commands)) {
    return Fail(error, "unknown command \"" + options->command + "\"; try \"aehost help\"");
  }
  std::optional<Version> version;
  std::optional<Version> appVersion;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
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
    } else {
      return Fail(error, "unknown option " + option);
    }
  }
  if (version) options->profile.version = *version;
  if (appVersion) options->profile.appVersion = *appVersion;
  if (NeedsPlugin(options->command) && options->plugin.empty()) return Fail(error, options->command + " needs --plugin");
  if (options->command == "preset" && options->choose.empty()) return Fail(error, "preset needs --choose");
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
