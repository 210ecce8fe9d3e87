// The plug-in's one alert: a stop alert with a single button, shown by the
// host's alert suite, or written as one line on standard error when the host
// has none.
#pragma once

#include "HostSDK/AfterEffects/AE_Effect.h"

namespace TransitionsAE {

void ShowStopAlert(const PF_InData* in_data, const char* title, const char* message, const char* button);

}  // namespace TransitionsAE
