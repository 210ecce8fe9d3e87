// The module's entry point: MLT calls mlt_register when it loads
// libmltcorvane.so from its module folder. Every metadata file the
// generator wrote into MLT's data folder (<MLT_DATA>/corvane) names one
// transition, so the module registers the services of the library it was
// built against, with their metadata, whether or not the plug-in manager can
// be loaded now; a transition whose manager is missing says so when it renders.
#include <framework/mlt.h>

#include <deque>
#include <string>

#include "Plugins/MLT/ServiceNames.h"
#include "Plugins/MLT/Transition.h"

namespace {

// Paths of the metadata files, kept for the metadata callbacks.
std::deque<std::string>& MetadataPaths() {
  static auto* paths = new std::deque<std::string>();
  return *paths;
}

mlt_properties ReadMetadata(mlt_service_type, const char*, void* path) {
  return mlt_properties_parse_yaml(static_cast<const char*>(path));
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void mlt_register(mlt_repository repository) {
  const char* data = mlt_environment("MLT_DATA");
  const std::string folder = std::string(data ? data : "") + "/" + MltPlugin::kDataFolder;
  mlt_properties files = mlt_properties_new();
  mlt_properties_dir_list(files, folder.c_str(), "*.yml", 1);
  int registered = 0;
  for (int i = 0; i < mlt_properties_count(files); ++i) {
    const std::string path = mlt_properties_get_value(files, i);
    const std::string key = MltPlugin::KeyOfMetadataFile(BaseName(path));
    if (key.empty()) continue;
    const std::string id = MltPlugin::kServicePrefix + key;
    MetadataPaths().push_back(path);
    mlt_repository_register(repository, mlt_service_transition_type, id.c_str(), MltPlugin::CreateTransition);
    mlt_repository_register_metadata(repository, mlt_service_transition_type, id.c_str(), ReadMetadata,
                                     MetadataPaths().back().data());
    ++registered;
  }
  mlt_properties_close(files);
  if (registered == 0) {
    mlt_log(nullptr, MLT_LOG_WARNING, "corvane: no transitions: no metadata files in %s\n", folder.c_str());
  }
}
