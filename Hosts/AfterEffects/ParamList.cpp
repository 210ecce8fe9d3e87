#include "Hosts/AfterEffects/ParamList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Hosts/AfterEffects/HandleTable.h"

namespace EditorEmulation {
namespace {

// Longest texts taken from a definition (pop-up names, a checkbox label).
constexpr size_t kMaxNamesLength = 65535;
constexpr size_t kMaxLabelLength = 255;

bool Fail(std::string* why, const std::string& text) {
  *why = text;
  return false;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A point's place in the layer (16.16) from a percentage (16.16).
PF_Fixed Place(PF_Fixed percent, int size) {
  return static_cast<PF_Fixed>(std::llround(static_cast<double>(percent) * size / 100.0));
}

PF_Fixed Bound(PF_Fixed value, int size) {
  return std::clamp<PF_Fixed>(value, 0, static_cast<PF_Fixed>(std::min<int64_t>(int64_t{size} * PF_Fixed_ONE, INT32_MAX)));
}

}  // namespace

HostParam::HostParam(const HostParam& other)
    : def(other.def), names(other.names), choices(other.choices), label(other.label) {
  PointAtTexts();
}

HostParam& HostParam::operator=(const HostParam& other) {
  def = other.def;
  names = other.names;
  choices = other.choices;
  label = other.label;
  PointAtTexts();
  return *this;
}

void HostParam::PointAtTexts() {
  if (def.param_type == PF_Param_POPUP) def.u.pd.u.namesptr = names.c_str();
  if (def.param_type == PF_Param_CHECKBOX) def.u.bd.u.nameptr = label.c_str();
}

std::string ParamTypeName(PF_ParamType type) {
  switch (type) {
    case PF_Param_LAYER:
      return "LAYER";
    case PF_Param_POPUP:
      return "POPUP";
    case PF_Param_FLOAT_SLIDER:
      return "FLOAT_SLIDER";
    case PF_Param_POINT:
      return "POINT";
    case PF_Param_COLOR:
      return "COLOR";
    case PF_Param_CHECKBOX:
      return "CHECKBOX";
    case PF_Param_ARBITRARY_DATA:
      return "ARBITRARY_DATA";
    case PF_Param_GROUP_START:
      return "GROUP_START";
    case PF_Param_GROUP_END:
      return "GROUP_END";
    default:
      return "type " + std::to_string(type);
  }
}

ParamList::ParamList(int width, int height) : m_width(width), m_height(height) {
  HostParam layer;
  layer.def.param_type = PF_Param_LAYER;
  layer.def.u.ld.width = width;
  layer.def.u.ld.height = height;
  layer.def.u.ld.dephault = PF_LayerDefault_MYSELF;
  m_params.push_back(layer);
}

PF_Err ParamList::Add(const PF_ParamDef& def, std::string* why) {
  HostParam param;
  if (Size() >= kMaxParams) {
    *why = "more than " + std::to_string(kMaxParams) + " parameters";
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!CheckNew(def, &param, why)) return PF_Err_BAD_CALLBACK_PARAM;
  const bool closesGroup = def.param_type == PF_Param_GROUP_END;
  // Ids are unique; a group end carries the id of the start it closes.
  for (size_t i = 1; i < m_params.size() && !closesGroup; ++i) {
    if (m_params[i].def.uu.id == def.uu.id) {
      *why = "id " + std::to_string(def.uu.id) + " is used twice";
      return PF_Err_BAD_CALLBACK_PARAM;
    }
  }
  if (def.param_type == PF_Param_GROUP_START) m_openGroups.push_back(def.uu.id);
  if (closesGroup) m_openGroups.pop_back();
  m_params.push_back(param);
  return PF_Err_NONE;
}

bool ParamList::CheckNew(const PF_ParamDef& def, HostParam* param, std::string* why) {
  if (std::memchr(def.name, '\0', sizeof def.name) == nullptr) return Fail(why, "a name without its end");
  const std::string name = def.name;
  param->def = def;
  switch (def.param_type) {
    case PF_Param_LAYER:
      if (def.u.ld.dephault != PF_LayerDefault_NONE && def.u.ld.dephault != PF_LayerDefault_MYSELF) {
        return Fail(why, "layer \"" + name + "\" has no valid default");
      }
      param->def.u.ld.width = m_width;
      param->def.u.ld.height = m_height;
      param->def.u.ld.data = nullptr;
      return true;
    case PF_Param_POPUP: {
      const A_short count = def.u.pd.num_choices;
      if (count < 1) return Fail(why, "pop-up \"" + name + "\" has no choices");
      if (def.u.pd.u.namesptr == nullptr) return Fail(why, "pop-up \"" + name + "\" has no names");
      const size_t length = strnlen(def.u.pd.u.namesptr, kMaxNamesLength + 1);
      if (length > kMaxNamesLength) return Fail(why, "pop-up \"" + name + "\" names without an end");
      param->names.assign(def.u.pd.u.namesptr, length);
      std::vector<std::string> choices = Split(param->names);
      if (choices.size() < static_cast<size_t>(count)) {
        return Fail(why, "pop-up \"" + name + "\" names fewer choices than " + std::to_string(count));
      }
      choices.resize(static_cast<size_t>(count));
      param->choices = choices;
      // A pop-up without a valid choice shows its first.
      auto valid = [count](A_long v) { return v >= 1 && v <= count ? v : 1; };
      param->def.u.pd.value = valid(def.u.pd.value);
      param->def.u.pd.dephault = static_cast<A_short>(valid(def.u.pd.dephault));
      param->PointAtTexts();
      return true;
    }
    case PF_Param_FLOAT_SLIDER: {
      const PF_FloatSliderDef& s = def.u.fs_d;
      if (!Finite({s.value, s.valid_min, s.valid_max, s.slider_min, s.slider_max, s.dephault})) {
        return Fail(why, "slider \"" + name + "\" has a number that is not finite");
      }
      if (s.valid_min > s.valid_max || s.slider_min > s.slider_max || s.slider_min < s.valid_min ||
          s.slider_max > s.valid_max) {
        return Fail(why, "slider \"" + name + "\" has ranges out of order");
      }
      if (!CheckValue(*param, def, why)) return false;
      if (s.dephault < s.valid_min || s.dephault > s.valid_max) {
        return Fail(why, "slider \"" + name + "\" has its default outside its range");
      }
      if (s.precision < 0 || s.precision > 10) return Fail(why, "slider \"" + name + "\" has a bad precision");
      return true;
    }
    case PF_Param_POINT:
      param->def.u.td.x_value = Place(def.u.td.x_dephault, m_width);
      param->def.u.td.y_value = Place(def.u.td.y_dephault, m_height);
      if (def.u.td.restrict_bounds) {
        param->def.u.td.x_value = Bound(param->def.u.td.x_value, m_width);
        param->def.u.td.y_value = Bound(param->def.u.td.y_value, m_height);
      }
      return true;
    case PF_Param_COLOR:
      return true;
    case PF_Param_CHECKBOX: {
      const char* label = def.u.bd.u.nameptr != nullptr ? def.u.bd.u.nameptr : "";
      const size_t length = strnlen(label, kMaxLabelLength + 1);
      if (length > kMaxLabelLength) return Fail(why, "checkbox \"" + name + "\" label without an end");
      param->label.assign(label, length);
      param->PointAtTexts();
      return true;
    }
    case PF_Param_ARBITRARY_DATA:
      if (!HandleTable::Instance().IsLive(def.u.arb_d.dephault)) {
        return Fail(why, "arbitrary data \"" + name + "\" has a default that is no handle of the host");
      }
      if (def.u.arb_d.value != nullptr && !HandleTable::Instance().IsLive(def.u.arb_d.value)) {
        return Fail(why, "arbitrary data \"" + name + "\" has a value that is no handle of the host");
      }
      return true;
    case PF_Param_GROUP_START:
      return true;
    case PF_Param_GROUP_END:
      if (m_openGroups.empty() || m_openGroups.back() != def.uu.id) {
        return Fail(why, "group end " + std::to_string(def.uu.id) + " closes no open group");
      }
      return true;
    default:
      return Fail(why, "parameter \"" + name + "\" of " + ParamTypeName(def.param_type) + ", which this host does not offer");
  }
}

bool ParamList::CheckValue(const HostParam& held, const PF_ParamDef& def, std::string* why) const {
  const std::string name = held.def.name;
  switch (def.param_type) {
    case PF_Param_POPUP:
      if (def.u.pd.value < 1 || def.u.pd.value > held.def.u.pd.num_choices) {
        return Fail(why, "pop-up \"" + name + "\" value " + std::to_string(def.u.pd.value) + " is no choice");
      }
      return true;
    case PF_Param_FLOAT_SLIDER:
      if (!std::isfinite(def.u.fs_d.value) || def.u.fs_d.value < held.def.u.fs_d.valid_min ||
          def.u.fs_d.value > held.def.u.fs_d.valid_max) {
        return Fail(why, "slider \"" + name + "\" value " + std::to_string(def.u.fs_d.value) + " is outside its range");
      }
      return true;
    case PF_Param_POINT:
    case PF_Param_COLOR:
    case PF_Param_CHECKBOX:
      return true;
    default:
      return Fail(why, "parameter \"" + name + "\" has no value to change");
  }
}

bool ParamList::Change(int position, const PF_ParamDef& def, bool takeValue, std::string* why) {
  if (position <= 0 || position >= Size()) {
    return Fail(why, "no parameter at position " + std::to_string(position));
  }
  HostParam& held = m_params[static_cast<size_t>(position)];
  if (def.param_type != held.def.param_type) {
    return Fail(why, "position " + std::to_string(position) + " is " + ParamTypeName(held.def.param_type) +
                         ", not " + ParamTypeName(def.param_type));
  }
  if (takeValue && !CheckValue(held, def, why)) return false;
  held.def.ui_flags = def.ui_flags;
  if (!takeValue) return true;
  switch (def.param_type) {
    case PF_Param_POPUP:
      held.def.u.pd.value = def.u.pd.value;
      break;
    case PF_Param_FLOAT_SLIDER:
      held.def.u.fs_d.value = def.u.fs_d.value;
      break;
    case PF_Param_POINT:
      held.def.u.td.x_value = held.def.u.td.restrict_bounds ? Bound(def.u.td.x_value, m_width) : def.u.td.x_value;
      held.def.u.td.y_value = held.def.u.td.restrict_bounds ? Bound(def.u.td.y_value, m_height) : def.u.td.y_value;
      break;
    case PF_Param_COLOR:
      held.def.u.cd.value = def.u.cd.value;
      break;
    default:  // PF_Param_CHECKBOX
      held.def.u.bd.value = def.u.bd.value;
      break;
  }
  return true;
}

std::vector<PF_ParamDef> ParamList::CommandArray() const {
  std::vector<PF_ParamDef> defs;
  for (const HostParam& param : m_params) {
    defs.push_back(param.def);
    defs.back().uu.change_flags = PF_ChangeFlag_NONE;
  }
  return defs;
}

}  // namespace EditorEmulation
