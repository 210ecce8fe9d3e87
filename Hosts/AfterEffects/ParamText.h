// The host's parameter list as text: one row per position with its id,
// type, name, value, default, flags and user-interface flags, as aehost
// prints it.
#pragma once

#include <string>
#include <vector>

#include "Hosts/AfterEffects/ParamList.h"

namespace EditorEmulation {

struct ParamRow {
  std::string position, id, type, name, value, dephault, flags, ui;
};

ParamRow DescribeParam(int position, const HostParam& param);

// The rows in aligned columns under a heading, then "num_params N".
std::string FormatParamTable(const std::vector<HostParam>& params, A_long numParams);

}  // namespace EditorEmulation
