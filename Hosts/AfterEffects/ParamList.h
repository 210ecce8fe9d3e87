// The host's parameter list of one effect instance: position 0 is the layer
// the effect is applied to, then every parameter the plug-in added during
// PF_Cmd_PARAMS_SETUP, in order.
//
// Nothing the plug-in hands over is used unchecked: a definition is refused
// (with a reason) when its type is unknown, its name or texts are not
// terminated, its values lie outside its own ranges, its id repeats, or its
// groups do not nest. The list keeps its own copies of every text a
// definition points to; the definitions it gives out point into the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostSDK/AfterEffects/AE_Effect.h"

namespace EditorEmulation {

// One parameter as the host holds it. Copies re-point the definition's texts
// at their own strings.
struct HostParam {
  PF_ParamDef def{};
  std::string names;                 // a pop-up's '|'-joined names
  std::vector<std::string> choices;  // a pop-up's names, num_choices of them
  std::string label;                 // a checkbox's label

  HostParam() = default;
  HostParam(const HostParam& other);
  HostParam& operator=(const HostParam& other);

  // Points the definition's texts at the strings above.
  void PointAtTexts();
};

class ParamList {
 public:
  // Most parameters a plug-in may add.
  static constexpr int kMaxParams = 1024;

  // A list holding the layer the effect is applied to, of that size.
  ParamList(int width, int height);

  // add_param: appends a checked copy of `def`, or refuses it with
  // PF_Err_BAD_CALLBACK_PARAM and the reason in `why`. A point's defaults are
  // percentages of the layer; its value is placed in the layer.
  PF_Err Add(const PF_ParamDef& def, std::string* why);

  // A changed value handed back by the plug-in, or made by the user. Only the
  // value is taken (with `takeValue`; the user-interface flags always), and
  // only when the definition is of the parameter's type and its value valid.
  bool Change(int position, const PF_ParamDef& def, bool takeValue, std::string* why);

  int Size() const { return static_cast<int>(m_params.size()); }
  const HostParam& At(int position) const { return m_params[static_cast<size_t>(position)]; }
  HostParam& MutableAt(int position) { return m_params[static_cast<size_t>(position)]; }

  // Copies for a command's parameter array: change flags cleared.
  std::vector<PF_ParamDef> CommandArray() const;
  // A copy for a checkout: the id in place.
  PF_ParamDef Checkout(int position) const { return At(position).def; }

  // Groups still open: their ids (empty when every group is closed).
  std::vector<A_long> OpenGroups() const { return m_openGroups; }

 private:
  bool CheckNew(const PF_ParamDef& def, HostParam* param, std::string* why);
  bool CheckValue(const HostParam& held, const PF_ParamDef& def, std::string* why) const;

  int m_width;
  int m_height;
  std::vector<HostParam> m_params;
  std::vector<A_long> m_openGroups;
};

// The name of a parameter type ("POPUP"); "type <n>" for an unknown one.
std::string ParamTypeName(PF_ParamType type);

}  // namespace EditorEmulation
