#include "Hosts/AfterEffects/AEHostSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Hosts/AfterEffects/ParamText.h"
#include "Hosts/AfterEffects/PluginBundle.h"

namespace EditorEmulation {
namespace {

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

}  // namespace

bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

bool CheckViolations(const PluginHost& host, const std::string& who, std::string* error) {
  const std::vector<std::string> violations = host.Violations();
  if (violations.empty()) return true;
  std::string text = who + ": the editor refused what the plug-in handed over: " + violations.front();
  if (violations.size() > 1) text += " (and " + std::to_string(violations.size() - 1) + " more)";
  return Fail(error, text);
}

bool Session::Open(const AEHostOptions& options, std::string* error, int width, int height) {
  const std::string folder = options.folder.empty() ? DefaultPluginFolder() : options.folder;
  PluginInfo info;
  if (!FindPlugin(folder, options.plugin, &info, error)) return false;
  HostConfig config;
  config.profile = options.profile;
  config.withheld = options.withheld;
  config.width = width;
  config.height = height;
  m_host = PluginHost::Open(info, config, error);
  if (!m_host) return false;
  std::string about;
  m_host->About(&about);
  m_who = about.empty() ? info.name : AboutLine(about);
  return true;
}

bool Session::SetUp(std::string* error) {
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

bool Session::ChoosePreset(const std::string& choose, std::string* chosen, std::string* error) {
  const std::vector<HostParam> params = m_instance->Params();
  const int position = PresetsPosition(params);
  if (position < 0) return Fail(error, m_who + " has no \"Presets\" pop-up");
  int entry = 0;
  const HostParam& popup = params[static_cast<size_t>(position)];
  if (!FindEntry(popup, choose, &entry)) return Fail(error, "\"" + choose + "\" is no entry of the \"Presets\" pop-up");
  const PF_Err err = m_instance->ChoosePopup(position, entry);
  if (err != PF_Err_NONE) return Fail(error, m_who + ": " + m_host->Describe("the change", m_instance->LastResult()));
  if (!CheckViolations(*m_host, m_who, error)) return false;
  *chosen = "chose entry " + std::to_string(entry) + ": " + popup.choices[static_cast<size_t>(entry - 1)];
  return true;
}

std::string Session::Heading() const {
  const HostProfile& profile = m_host->Config().profile;
  return m_who + " in " + ApplicationName(profile.application) + " " + std::to_string(profile.version.major) + "." +
         std::to_string(profile.version.minor) + "\n";
}

std::string Session::Table() const { return FormatParamTable(m_instance->Params(), m_instance->NumParams()); }

}  // namespace EditorEmulation

namespace EditorEmulation {
namespace {

bool ParseDouble(const std::string& text, double* number) {
  char* end = nullptr;
  *number = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(*number);
}

// Writes the value of `text` into a definition of the parameter's type.
bool ValueFromText(const HostParam& param, const std::string& text, PF_ParamDef* def) {
  double number = 0;
  switch (def->param_type) {
    case PF_Param_FLOAT_SLIDER:
      if (!ParseDouble(text, &number)) return false;
      def->u.fs_d.value = number;
      return true;
    case PF_Param_CHECKBOX:
      if (text != "on" && text != "off") return false;
      def->u.bd.value = text == "on" ? 1 : 0;
      return true;
    case PF_Param_POPUP: {
      for (size_t i = 0; i < param.choices.size(); ++i) {
        if (param.choices[i] == text) number = static_cast<double>(i + 1);
      }
      if (number == 0 && !ParseDouble(text, &number)) return false;
      if (number != std::floor(number) || number < 1 || number > static_cast<double>(param.choices.size())) return false;
      def->u.pd.value = static_cast<A_long>(number);
      return true;
    }
    case PF_Param_COLOR: {
      unsigned int red = 0, green = 0, blue = 0;
      char end = 0;
      if (text.size() != 7 || std::sscanf(text.c_str(), "#%2x%2x%2x%c", &red, &green, &blue, &end) != 3) return false;
      def->u.cd.value = PF_Pixel{255, static_cast<A_u_char>(red), static_cast<A_u_char>(green), static_cast<A_u_char>(blue)};
      return true;
    }
    case PF_Param_POINT: {
      const size_t comma = text.find(',');
      double x = 0, y = 0;
      if (comma == std::string::npos || !ParseDouble(text.substr(0, comma), &x) || !ParseDouble(text.substr(comma + 1), &y) ||
          std::fabs(x) > 32767 || std::fabs(y) > 32767) {
        return false;
      }
      def->u.td.x_value = static_cast<PF_Fixed>(std::lround(x * double{PF_Fixed_ONE}));
      def->u.td.y_value = static_cast<PF_Fixed>(std::lround(y * double{PF_Fixed_ONE}));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool SetParamFromText(Session& session, const std::string& name, const std::string& value, std::string* error) {
  const std::vector<HostParam> params = session.Instance().Params();
  for (size_t position = 1; position < params.size(); ++position) {
    const HostParam& param = params[position];
    if (name != param.def.name) continue;
    PF_ParamDef def = param.def;
    if (!ValueFromText(param, value, &def)) {
      return Fail(error, "\"" + value + "\" is no value of " + ParamTypeName(def.param_type) + " parameter \"" + name + "\"");
    }
    const PF_Err err = session.Instance().ChangeParam(static_cast<int>(position), [&def](PF_ParamDef& edited) {
      edited.u = def.u;
      return true;
    });
    if (err == PF_Err_INVALID_INDEX) return Fail(error, "the editor refused " + name + "=" + value);
    if (err != PF_Err_NONE) {
      return Fail(error, session.Who() + ": " + session.Host().Describe("the change", session.Instance().LastResult()));
    }
    return CheckViolations(session.Host(), session.Who(), error);
  }
  return Fail(error, session.Who() + " has no parameter \"" + name + "\"");
}

}  // namespace EditorEmulation
