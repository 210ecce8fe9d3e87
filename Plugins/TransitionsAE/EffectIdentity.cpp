// One plug-in bundle's effect. The build defines TRANSITIONS_AE_FAMILY,
// TRANSITIONS_AE_EFFECT_NAME and TRANSITIONS_AE_EFFECT_ID for each bundle from
// the effect library's own list.
#include "Plugins/TransitionsAE/EffectIdentity.h"

// "<name> v1.0\r<family>" must fit the host's 256-byte message.
static_assert(sizeof(TRANSITIONS_AE_EFFECT_NAME) + sizeof(TRANSITIONS_AE_FAMILY) + 8 <= 256,
              "the effect's name and family must fit the host's message");

const char g_szFamilyName[] = TRANSITIONS_AE_FAMILY;
const char g_szEffectName[] = TRANSITIONS_AE_EFFECT_NAME;
const unsigned int g_nEffectID = TRANSITIONS_AE_EFFECT_ID;
