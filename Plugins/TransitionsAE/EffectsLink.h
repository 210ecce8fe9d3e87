// The plug-in's link to the plug-in manager (the process-wide CLibLink named
// EffectsLink). Commands arrive on several host threads at once, so every use
// goes through these functions, which serialise the link; a caller holds the
// manager through its own reference, which a global setdown on another
// thread cannot take away.
#pragma once

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"

namespace TransitionsAE {

// The manager, loading it when the link is not loaded; empty when it cannot
// be loaded.
ComSmartPtr<IZoetra2> LoadEffectsManager();

// Whether the manager is loaded now.
bool IsEffectsLinkLoaded();

// Releases the link's manager (global setdown); the next use loads it again.
void FreeEffectsLink();

}  // namespace TransitionsAE
