#include "Hosts/AfterEffects/ParamText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Hosts/AfterEffects/HandleTable.h"

namespace EditorEmulation {
namespace {

std::string Printf(const char* format, double a, double b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string Choice(const HostParam& param, A_long value) {
  const size_t index = static_cast<size_t>(value - 1);
  if (value < 1 || index >= param.choices.size()) return std::to_string(value);
  return std::to_string(value) + ": " + param.choices[index];
}

std::string Color(const PF_Pixel& pixel) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", pixel.red, pixel.green, pixel.blue);
  return text;
}

std::string ArbitraryValue(PF_Handle handle) {
  const std::vector<unsigned char> bytes = HandleTable::Instance().Read(handle, 8);
  if (bytes.size() != 8) return "-";
  int32_t numbers[2];
  std::memcpy(numbers, bytes.data(), sizeof numbers);
  return std::to_string(numbers[0]) + " " + std::to_string(numbers[1]);
}

std::string UiText(const PF_ParamDef& def) {
  std::string text;
  const struct {
    PF_ParamUIFlags bit;
    const char* name;
  } kBits[] = {{PF_PUI_CONTROL, "CONTROL"},
               {PF_PUI_STD_CONTROL_ONLY, "STD_CONTROL_ONLY"},
               {PF_PUI_NO_ECW_UI, "NO_ECW_UI"},
               {PF_PUI_DISABLED, "DISABLED"}};
  for (const auto& bit : kBits) {
    if ((def.ui_flags & bit.bit) == 0) continue;
    if (!text.empty()) text += "|";
    text += bit.name;
  }
  if (def.ui_width != 0 || def.ui_height != 0) {
    text += (text.empty() ? "" : " ") + std::to_string(def.ui_width) + "x" + std::to_string(def.ui_height);
  }
  return text.empty() ? "-" : text;
}

void SetValues(const HostParam& param, int position, ParamRow& row) {
  const PF_ParamDef& def = param.def;
  switch (def.param_type) {
    case PF_Param_LAYER:
      row.value = std::to_string(def.u.ld.width) + "x" + std::to_string(def.u.ld.height);
      row.dephault = position == 0 ? "this layer" : def.u.ld.dephault == PF_LayerDefault_NONE ? "none" : "this layer";
      break;
    case PF_Param_POPUP:
      row.value = Choice(param, def.u.pd.value);
      row.dephault = Choice(param, def.u.pd.dephault);
      break;
    case PF_Param_FLOAT_SLIDER:
      row.value = Printf("%.2f", def.u.fs_d.value, 0);
      row.dephault = Printf("%.2f", def.u.fs_d.dephault, 0) + Printf(" (%g..%g)", def.u.fs_d.slider_min, def.u.fs_d.slider_max);
      break;
    case PF_Param_POINT:
      row.value = Printf("%.1f, %.1f", def.u.td.x_value / 65536.0, def.u.td.y_value / 65536.0);
      row.dephault = Printf("%g%%, %g%%", def.u.td.x_dephault / 65536.0, def.u.td.y_dephault / 65536.0);
      break;
    case PF_Param_COLOR:
      row.value = Color(def.u.cd.value);
      row.dephault = Color(def.u.cd.dephault);
      break;
    case PF_Param_CHECKBOX:
      row.value = def.u.bd.value != 0 ? "on" : "off";
      row.dephault = def.u.bd.dephault != 0 ? "on" : "off";
      break;
    case PF_Param_ARBITRARY_DATA:
      row.value = ArbitraryValue(def.u.arb_d.value);
      row.dephault = ArbitraryValue(def.u.arb_d.dephault);
      break;
    default:
      row.value = "-";
      row.dephault = "-";
      break;
  }
}

}  // namespace

size_t TextWidth(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

ParamRow DescribeParam(int position, const HostParam& param) {
  ParamRow row;
  row.position = std::to_string(position);
  row.id = std::to_string(param.def.uu.id);
  row.type = ParamTypeName(param.def.param_type);
  row.name = param.def.name[0] != '\0' ? param.def.name : "-";
  SetValues(param, position, row);
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%02X", static_cast<unsigned>(param.def.flags));
  row.flags = flags;
  row.ui = UiText(param.def);
  return row;
}

std::string AlignColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], TextWidth(row[c]));
  }
  std::string text;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      text += row[c];
      text += c + 1 < row.size() ? std::string(widths[c] - TextWidth(row[c]) + 2, ' ') : "\n";
    }
  }
  return text;
}

std::string FormatParamTable(const std::vector<HostParam>& params, A_long numParams) {
  std::vector<std::vector<std::string>> rows = {{"pos", "id", "type", "name", "value", "default", "flags", "ui"}};
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamRow row = DescribeParam(static_cast<int>(i), params[i]);
    rows.push_back({row.position, row.id, row.type, row.name, row.value, row.dephault, row.flags, row.ui});
  }
  return AlignColumns(rows) + "num_params " + std::to_string(numParams) + "\n";
}

}  // namespace EditorEmulation
