// Which effect of the plug-in manager's library this build of the plug-in
// wraps. The build compiles EffectIdentity.cpp once per plug-in bundle with
// that effect's family, name and id; everything else of the plug-in is the
// same for every bundle.
#pragma once

extern const char g_szFamilyName[];  // the family in the library (the hosts' category), "Transitions"
extern const char g_szEffectName[];  // the effect's display name
extern const unsigned int g_nEffectID;  // the effect's id in its family
