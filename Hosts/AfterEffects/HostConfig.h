// How an emulating host is set up: which application it behaves like, the
// frame the effect is applied to, what it withholds from the plug-in, and
// the hooks through which a test or a program watches it.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "HostSDK/AfterEffects/AE_Effect.h"
#include "Hosts/AfterEffects/HostApplication.h"

namespace EditorEmulation {

// A stop alert a plug-in showed.
struct Alert {
  std::string title;
  std::string message;
  std::string button;
};

// Names under which callbacks are withheld (suites are withheld by their own
// names, such as "PF Handle Suite").
inline constexpr const char* kWithholdable[] = {
    "add_param",         "checkout_param",      "checkin_param", "register_ui", "host_new_handle",
    "host_lock_handle",  "host_unlock_handle",  "host_dispose_handle",
    "sprintf",           "strcpy",
    "utils",        // the whole PF_UtilCallbacks record
    "basic suite",  // PF_InData::pica_basicP: no named suite at all
};

// Whether `name` is a callback (above) or a suite of the host: something a
// host can withhold.
bool CanWithhold(const std::string& name);

struct HostConfig {
  HostProfile profile = DefaultProfile(Application::AfterEffects);
  // The layer the effect is applied to.
  int width = 1920;
  int height = 1080;
  PF_RationalScale downsampleX{1, 1};
  PF_RationalScale downsampleY{1, 1};
  // Frames per second (time_scale) of the sequence; every command is at time 0.
  A_u_long timeScale = 30;
  // Callbacks and suites the host does not offer.
  std::set<std::string> withheld;

  // Called at the start of every callback and suite function the plug-in
  // calls, with its name, on the plug-in's thread.
  std::function<void(const std::string& name)> onCallback;
  // Called when the plug-in shows a stop alert.
  std::function<void(const Alert& alert)> onAlert;
  // Called between the two deliveries of a changed parameter.
  std::function<void()> betweenDeliveries;

  bool Withholds(const std::string& name) const { return withheld.count(name) != 0; }
};

}  // namespace EditorEmulation
