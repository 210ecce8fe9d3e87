// ServiceNames: the names the library's effects and their parameters take in
// MLT. An effect is the transition "corvane.<key>", its key being the
// effect's name in lower case without spaces or punctuation ("Linear Wipe"
// is "corvane.linearwipe"); a parameter is the property named for it in
// lower case with underscores between the words ("Border Width" is
// "border_width"). The metadata generator and the module both name things
// through here, so the files and the services always agree.
#pragma once

#include <string>

namespace MltPlugin {

// The family of the plug-in manager whose effects become transitions.
constexpr char kFamily[] = "Transitions";
// Every service id starts with this.
constexpr char kServicePrefix[] = "corvane.";
// The folder under MLT's data folder that holds the metadata files.
constexpr char kDataFolder[] = "corvane";

// Properties of every transition besides the effect's parameters.
constexpr char kPresetProperty[] = "preset";
constexpr char kRenderModeProperty[] = "render_mode";

// "Linear Wipe" -> "linearwipe".
std::string ServiceKey(const std::string& effectName);
// "Linear Wipe" -> "corvane.linearwipe".
std::string ServiceId(const std::string& effectName);
// The key of a service id ("corvane.linearwipe" -> "linearwipe"); empty when
// the id does not start with the prefix.
std::string KeyOfServiceId(const std::string& id);

// The metadata file of a service key: "transition_<key>.yml".
std::string MetadataFileName(const std::string& key);
// The service key a metadata file name stands for; empty for other names.
std::string KeyOfMetadataFile(const std::string& fileName);

// "Border Width" -> "border_width". A parameter whose name would be one of
// MLT's own transition properties or of the ones above takes a "_value"
// suffix, so that no parameter hides them.
std::string PropertyName(const std::string& paramName);

}  // namespace MltPlugin
