#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// A fresh folder of a test's own, named `<prefix>-XXXXXX` inside `parent`
// (TMPDIR, or /tmp without it). The object owns the folder: the destructor
// removes it with everything in it. When the folder cannot be made the
// constructor throws, which fails the test that wanted it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix, const std::filesystem::path& parent = DefaultParent());
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The path of `name` inside the folder.
  std::string File(const std::string& name) const { return (m_path / name).string(); }
  // The names of the entries right inside the folder, sorted.
  std::vector<std::string> Files() const;

  // TMPDIR, or /tmp without it.
  static std::filesystem::path DefaultParent();

 private:
  std::filesystem::path m_path;
};

}  // namespace TestSupport
