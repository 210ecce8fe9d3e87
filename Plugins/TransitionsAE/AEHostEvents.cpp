// CAEHost: events of the drawn "Options" control.
//
// Not yet: the button strip is not drawn; every event is answered without
// being handled (the host draws its own control).
#include "Plugins/TransitionsAE/AEHost.h"

PF_Err CAEHost::HandleEvent(PF_EventExtra* extra) {
  if (extra == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return PF_Err_NONE;
}
