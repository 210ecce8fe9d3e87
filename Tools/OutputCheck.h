// OutputCheck: what a render must know about its outputs before it renders
// anything. No output may be one of the inputs or another output: files are
// told apart by device and inode, so hard and symbolic links and other
// spellings of a path ("./x.png") are seen through, and an output that does
// not exist yet by its absolute path with its folders resolved. And every
// output must be one that can be made: its folder exists and may be written,
// and it does not name a folder.
#pragma once

#include <string>
#include <vector>

#include "Tools/Status.h"

namespace Tools {

// The first problem of `outputs` against the existing `inputs` and each
// other, or Ok.
Status CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

}  // namespace Tools
