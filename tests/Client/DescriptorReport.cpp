// A program for the launch tests: writes one line "<descriptor> <target>" for
// each descriptor it was started with into the file named by its argument.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string report;
  DIR* descriptors = opendir("/proc/self/fd");
  if (descriptors == nullptr) return 1;
  const int listing = dirfd(descriptors);
  while (dirent* entry = readdir(descriptors)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::atoi(name.c_str()) == listing) continue;
    char target[PATH_MAX] = {};
    const ssize_t n = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
    report += name + " " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0) + "\n";
  }
  closedir(descriptors);
  std::ofstream(argv[1]) << report;
  return 0;
}
