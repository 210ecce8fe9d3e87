// The binary contract between the plug-in manager and an effect-library bundle.
//
// An effect library is a bundle placed beside Zoetra.bundle (for example
// Transitions.bundle). It exports one C function, "GetEffectLibrary", which
// answers a static descriptor. The manager never trusts the descriptor: it
// checks the version and every pointer before use, and treats a library whose
// descriptor is malformed as absent. Effect libraries implement it; the
// plug-in manager calls it.
#pragma once

#include <cstdint>

struct IVideoEffect;

// Version of the descriptor layout below; bumped on any change to it.
constexpr uint32_t kEffectLibraryVersion = 1;

// Name of the exported function that answers the descriptor.
constexpr const char kEffectLibraryEntryPoint[] = "GetEffectLibrary";

extern "C" {

// Static description of one effect library. Owned by the library; lives as
// long as the library stays loaded.
struct EffectLibraryDescriptor {
  uint32_t version;    // kEffectLibraryVersion
  const char* family;  // family name, e.g. "Transitions"
  uint32_t effectCount;  // effect ids are dense: 0 .. effectCount - 1

  // Creates a fresh effect; the caller owns the one reference it answers.
  // Answers null for an id outside the range.
  IVideoEffect* (*createEffect)(uint32_t effectId);

  // True when no object of the library is alive, so it may be unloaded.
  bool (*canUnload)(void);
};

typedef const EffectLibraryDescriptor* (*GetEffectLibraryFunc)(void);

}  // extern "C"
