// One command on its way to the plug-in: the records the host passes and
// what the host tracks while the plug-in runs (checkouts, acquired suites).
// The frame of the command running on a thread is that thread's current
// frame: the host's callbacks, which carry no context of their own, find the
// plug-in host and effect instance through it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "HostSDK/AfterEffects/AE_Effect.h"
#include "HostSDK/AfterEffects/SPBasic.h"

namespace EditorEmulation {

class DrawbotCanvas;
class EffectInstance;
class PluginHost;
class RenderState;

// The times of a command, in time_scale units.
struct CommandTime {
  A_long current = 0;
  A_long step = 1;
  A_long total = 0;
  A_u_long scale = 0;
  PF_Field field = 0;
};

// What a render or a user-interface event brings to its command besides the
// records; every part is optional. Borrowed for the command.
struct CommandContext {
  PF_LayerDef* output = nullptr;      // the output world of PF_Cmd_RENDER
  const CommandTime* time = nullptr;  // null: the host's start of time
  RenderState* render = nullptr;      // the pictures of a render
  DrawbotCanvas* canvas = nullptr;    // where a drawing event draws
};

struct CommandFrame {
  PluginHost* plugin = nullptr;
  EffectInstance* instance = nullptr;  // null for plug-in commands (about, global setup)
  PF_ProgPtr effectRef = nullptr;      // what the plug-in must hand back
  PF_Cmd cmd = 0;
  CommandContext context;

  PF_InData in{};
  PF_OutData out{};
  PF_UtilCallbacks utils{};
  std::vector<PF_ParamDef> params;  // the command's parameter array
  std::vector<PF_ParamDef*> paramPointers;

  struct Checkout {
    PF_ParamIndex index;
    A_long id;
    PF_ParamType type;
  };
  std::vector<Checkout> checkouts;                        // open checkouts
  std::vector<std::pair<std::string, A_long>> suites;     // acquired, not yet released
};

// The frame of the command running on this thread, or null.
CommandFrame* CurrentFrame();

// Makes a frame current on this thread for its lifetime.
class FrameScope {
 public:
  explicit FrameScope(CommandFrame* frame);
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;
  ~FrameScope();

 private:
  CommandFrame* m_previous;
};

// Fills the callbacks of a frame's PF_InData and PF_UtilCallbacks, leaving
// out what the plug-in host withholds.
void FillCallbacks(CommandFrame& frame);

// The host's basic suite.
SPBasicSuite* BasicSuite();

// Faults found in calls made outside any command (no plug-in host to tell).
std::vector<std::string> UnattributedViolations();

}  // namespace EditorEmulation
