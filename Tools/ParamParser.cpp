#include "Tools/ParamParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Tools {

namespace {

bool ParseFloat(const std::string& text, double& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

Status Bad(const ParamDescription& param, const std::string& text, const std::string& expected) {
  return Status::Error("bad value '" + text + "' for parameter '" + param.name + "': expected " + expected);
}

Status ParseSlider(const ParamDescription& param, const std::string& text, EffectParam& value) {
  const double low = param.setup.minValue, high = param.setup.maxValue;
  const std::string range = "a number from " + FormatNumber(std::min(low, high)) + " to " +
                            FormatNumber(std::max(low, high));
  double number = 0;
  if (!ParseFloat(text, number)) return Bad(param, text, range);
  const double tolerance = 1e-6 * std::max(1.0, std::fabs(high - low));
  if (number < std::min(low, high) - tolerance || number > std::max(low, high) + tolerance) {
    return Bad(param, text, range);
  }
  const double normalised = high == low ? 0.0 : std::clamp((number - low) / (high - low), 0.0, 1.0);
  value = MakeSliderParam(static_cast<float>(normalised));
  return Status::Ok();
}

Status ParsePoint(const ParamDescription& param, uint32_t caps, const std::string& text, EffectParam& value) {
  const bool free = (caps & kEffectCapFreePoints) != 0;
  const std::string expected = free ? "x,y" : "x,y with each from 0 to 1";
  const size_t comma = text.find(',');
  double x = 0, y = 0;
  if (comma == std::string::npos || !ParseFloat(text.substr(0, comma), x) ||
      !ParseFloat(text.substr(comma + 1), y)) {
    return Bad(param, text, expected);
  }
  if (!free && (x < 0 || x > 1 || y < 0 || y > 1)) return Bad(param, text, expected);
  value = MakePointParam(static_cast<float>(x), static_cast<float>(y));
  return Status::Ok();
}

Status ParseColor(const ParamDescription& param, const std::string& text, EffectParam& value) {
  unsigned rgb = 0;
  const char* begin = text.c_str() + 1;
  const char* end = text.c_str() + text.size();
  if (text.size() != 7 || text[0] != '#' || !std::all_of(begin, end, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) ||
      std::from_chars(begin, end, rgb, 16).ptr != end) {
    return Bad(param, text, "a colour #RRGGBB");
  }
  const int32_t packed = static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  value = MakeIntParam(kParamColor, packed);
  return Status::Ok();
}

Status ParsePopup(const ParamDescription& param, const std::string& text, EffectParam& value) {
  const std::string key = MatchKey(text);
  std::string names;
  for (int i = 0; i < param.ItemCount(); ++i) {
    if (!key.empty() && MatchKey(param.Item(i)) == key) {
      value = MakeIntParam(kParamPopup, i);
      return Status::Ok();
    }
    names += (i ? ", " : "") + param.Item(i);
  }
  return Bad(param, text, "one of " + names);
}

Status ParseCheckbox(const ParamDescription& param, const std::string& text, EffectParam& value) {
  const std::string word = Lower(text);
  if (word == "on" || word == "true" || word == "yes" || word == "1") value = MakeCheckboxParam(true);
  else if (word == "off" || word == "false" || word == "no" || word == "0") value = MakeCheckboxParam(false);
  else return Bad(param, text, "on or off");
  return Status::Ok();
}

}  // namespace

std::string FormatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string result = text;
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  if (result == "-0") result = "0";
  return result;
}

Status ParseParamValue(const ParamDescription& param, uint32_t caps, const std::string& text,
                       EffectParam& value) {
  switch (param.Type()) {
    case kParamPoint:
      return ParsePoint(param, caps, text, value);
    case kParamPopup:
      return ParsePopup(param, text, value);
    case kParamSlider:
      return ParseSlider(param, text, value);
    case kParamColor:
      return ParseColor(param, text, value);
    case kParamCheckbox:
      return ParseCheckbox(param, text, value);
    default:
      return Status::Error("parameter '" + param.name + "' takes no value");
  }
}

std::string FormatParamValue(const ParamDescription& param, const EffectParam& value) {
  switch (param.Type()) {
    case kParamPoint:
      return FormatNumber(ParamFloat(value, 0)) + "," + FormatNumber(ParamFloat(value, 1));
    case kParamPopup: {
      const int index = ParamInt(value);
      return index >= 0 && index < param.ItemCount() ? param.Item(index) : "#" + std::to_string(index);
    }
    case kParamSlider: {
      const double low = param.setup.minValue, high = param.setup.maxValue;
      return FormatNumber(low + (high - low) * ParamFloat(value));
    }
    case kParamColor: {
      const auto packed = static_cast<uint32_t>(ParamInt(value));
      char text[8];
      std::snprintf(text, sizeof text, "#%02X%02X%02X", packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
      return text;
    }
    case kParamCheckbox:
      return ParamBool(value) ? "on" : "off";
    default:
      return std::string();
  }
}

std::string DescribeParamType(const ParamDescription& param) {
  switch (param.Type()) {
    case kParamPoint:
      return "point x,y";
    case kParamPopup: {
      std::string text = "popup ";
      for (int i = 0; i < param.ItemCount(); ++i) text += (i ? "|" : "") + param.Item(i);
      return text;
    }
    case kParamSlider:
      return std::string(param.setup.isAngle ? "angle " : "slider ") + FormatNumber(param.setup.minValue) +
             " .. " + FormatNumber(param.setup.maxValue);
    case kParamColor:
      return "colour #RRGGBB";
    case kParamCheckbox:
      return "checkbox on|off";
    case kParamGroup:
      return param.setup.groupEnd ? "end of group" : "group";
    default:
      return "unknown type " + std::to_string(param.setup.defaultValue.type);
  }
}

ParamValues::ParamValues(const EffectDescription& effect) : m_effect(effect) {
  for (const ParamDescription& param : effect.params) {
    EffectParam value = param.setup.defaultValue;
    value.type = param.Type();
    m_values.push_back(value);
  }
}

void ParamValues::ApplyPreset(const PresetDescription& preset) {
  for (size_t i = 0; i < preset.values.size() && i < m_values.size(); ++i) {
    m_values[i] = preset.values[i];
    m_values[i].type = m_effect.params[i].Type();
  }
}

Status ParamValues::ApplyArgument(const std::string& argument) {
  const size_t equals = argument.find('=');
  const std::string name = argument.substr(0, equals);
  const std::string text = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
  const std::string key = MatchKey(name);
  const ParamDescription* found = nullptr;
  for (const ParamDescription& param : m_effect.params) {
    if (param.Type() < kParamGroup && !key.empty() && MatchKey(param.name) == key) {
      found = &param;
      break;
    }
  }
  unsigned index = 0;
  const char* end = name.data() + name.size();
  if (!found && !name.empty() && std::from_chars(name.data(), end, index).ptr == end &&
      index < m_effect.params.size() && m_effect.params[index].Type() < kParamGroup) {
    found = &m_effect.params[index];
  }
  if (!found) return Status::Error("unknown parameter '" + name + "' of " + m_effect.name);
  EffectParam value{};
  Status status = ParseParamValue(*found, m_effect.caps, text, value);
  if (status.ok()) m_values[found->index] = value;
  return status;
}

}  // namespace Tools
