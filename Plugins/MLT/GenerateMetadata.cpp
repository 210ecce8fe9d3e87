// corvane-mlt-metadata: writes the MLT metadata file of every effect of the
// library into a folder, from the effects the plug-in manager lists (it
// loads Zoetra.bundle from the shared folder under CORVANE_ROOT). Metadata
// files of effects no longer listed are removed, so the folder always holds
// exactly the library's transitions. The build runs it on the built library.
//   usage: corvane-mlt-metadata <folder> <version>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Plugins/MLT/ManagerLink.h"
#include "Plugins/MLT/Metadata.h"
#include "Plugins/MLT/ServiceNames.h"

namespace {

using Tools::Status;

Status WriteFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return Status::Error("cannot write " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) return Status::Error("cannot write " + path);
  return Status::Ok();
}

// Removes the metadata files in `folder` whose keys are not in `keep`.
void RemoveStale(const std::string& folder, const std::set<std::string>& keep) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string key = MltPlugin::KeyOfMetadataFile(entry->d_name);
    if (!key.empty() && !keep.count(key)) unlink((folder + "/" + entry->d_name).c_str());
  }
  closedir(dir);
}

Status Generate(const std::string& folder, const std::string& version) {
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    return Status::Error("cannot make " + folder + ": " + std::strerror(errno));
  }
  std::vector<Tools::EffectDescription> effects;
  Status status = MltPlugin::ManagerLink::Instance().AllEffects(effects);
  if (!status.ok()) return status;
  if (effects.empty()) return Status::Error(std::string("the plug-in manager has no effects in family ") + MltPlugin::kFamily);
  std::set<std::string> keys;
  for (const Tools::EffectDescription& effect : effects) {
    const std::string key = MltPlugin::ServiceKey(effect.name);
    if (!keys.insert(key).second) return Status::Error("two effects share the service key " + key);
    status = WriteFile(folder + "/" + MltPlugin::MetadataFileName(key), MltPlugin::MetadataYaml(effect, version));
    if (!status.ok()) return status;
  }
  RemoveStale(folder, keys);
  std::printf("corvane-mlt-metadata: %zu transitions in %s\n", keys.size(), folder.c_str());
  return Status::Ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: corvane-mlt-metadata <folder> <version>\n");
    return 2;
  }
  const Status status = Generate(argv[1], argv[2]);
  if (!status.ok()) {
    std::fprintf(stderr, "corvane-mlt-metadata: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
