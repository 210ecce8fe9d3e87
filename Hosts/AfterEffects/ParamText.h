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

// Columns of a UTF-8 text as a terminal shows it (characters, not bytes).
size_t TextWidth(const std::string& text);

// Rows of cells as lines, each column as wide as its widest cell plus two spaces.
std::string AlignColumns(const std::vector<std::vector<std::string>>& rows);

// The rows in aligned columns under a heading, then "num_params N".
std::string FormatParamTable(const std::vector<HostParam>& params, A_long numParams);

}  // namespace EditorEmulation
