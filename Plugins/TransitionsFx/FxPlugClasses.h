// The plug-in classes a TransitionsFx bundle holds, by name: the table the
// build generates from the effect library's list (one class per effect).
#pragma once

#include <cstddef>

class CFxTransitionsHostBase;

struct FxPlugClassEntry {
  const char* className;
  CFxTransitionsHostBase* (*make)();  // a new, uninitialised instance
};

namespace TransitionsFx {

// The generated table and its length.
extern const FxPlugClassEntry kPlugInClasses[];
extern const size_t kPlugInClassCount;

// The entry of `className`, or null.
const FxPlugClassEntry* FindPlugInClass(const char* className);

}  // namespace TransitionsFx
