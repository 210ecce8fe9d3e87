// Metadata: the MLT service metadata (YAML in MLT's metadata schema) of the
// transition that runs one effect: title and description, then for each
// parameter its property, type, range, default, choices and a tool tip, and
// the preset and render-mode properties every transition has. Editors that
// read MLT metadata (Kdenlive among them) build their panels from it.
#pragma once

#include <string>

#include "Tools/EffectCatalog.h"

namespace MltPlugin {

// The whole metadata document of `effect`'s transition; `version` is the
// version the document gives for the service.
std::string MetadataYaml(const Tools::EffectDescription& effect, const std::string& version);

}  // namespace MltPlugin
