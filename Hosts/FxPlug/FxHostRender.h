// `fxhost render`: pictures or clips through a class of an FxPlug bundle, as
// the editor renders them. The class is opened in its editor, the options'
// preset and parameters applied as the user would, then every frame
// rendered through FrameRender. Pictures and clips are read and written with
// the transitions command's own code and conventions: a clip transition is
// one second long at the end of the first clip, its frames at progress
// (i + 1) / (count + 1); every file is written under a temporary name and
// moved into place only when complete.
#pragma once

#include <memory>
#include <string>

#include "Hosts/FxPlug/FxHostCommands.h"
#include "Hosts/FxPlug/PlugInBundle.h"
#include "Hosts/FxPlug/PlugInInstance.h"

namespace FxEmulation {

// A class of a bundle opened in its editor for one command.
struct FxHostSession {
  std::shared_ptr<LoadedPlugInBundle> bundle;
  std::unique_ptr<PlugInInstance> instance;  // destroyed first
};

// Opens the class of `options` in its editor, with an effect `durationFrames`
// long (0: the host's default).
bool OpenSession(const FxHostOptions& options, double durationFrames, FxHostSession* session, std::string* error);

// Applies the options' factory preset and parameter values, as the user would.
bool ApplyRenderSettings(PlugInInstance& instance, const FxHostOptions& options, std::string* error);

// Runs `fxhost render`; what it wrote in `out`, or false with one line in `error`.
bool RunRenderCommand(const FxHostOptions& options, std::string* out, std::string* error);

}  // namespace FxEmulation
