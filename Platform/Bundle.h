// Bundles: the stand-in for CoreFoundation bundles.
//
// A bundle is a directory holding Contents/Info.plist (an XML property list
// naming at least CFBundleExecutable) and the executable itself in
// Contents/Linux/<CFBundleExecutable>. BundleInfo reads the property list
// only; Bundle also loads the executable as a shared object.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The Info.plist of a bundle directory, read once. Holds copies of the values
// it answers; owns no system resource.
class BundleInfo {
 public:
  // Reads <path>/Contents/Info.plist. Empty when it is missing or malformed,
  // refused by the checks of PropertyListFile.h (larger than 4 MiB, nested too
  // deep, not XML), or when CFBundleExecutable is missing or not a plain file
  // name.
  static std::optional<BundleInfo> Read(const std::string& path);

  BundleInfo(BundleInfo&&) noexcept;
  BundleInfo& operator=(BundleInfo&&) noexcept;
  ~BundleInfo();

  // The bundle directory as given (without a trailing slash).
  const std::string& Path() const { return m_path; }
  // <path>/Contents/Linux/<CFBundleExecutable>.
  const std::string& ExecutablePath() const { return m_executablePath; }

  // The string value of a top-level key; empty when absent or not a string.
  std::optional<std::string> GetString(const char* key) const;
  // The strings of a top-level array key (non-string items are skipped);
  // empty when absent or not an array.
  std::optional<std::vector<std::string>> GetStringArray(const char* key) const;

 private:
  struct Plist;
  BundleInfo(std::string path, std::string executablePath, std::unique_ptr<Plist> plist);

  std::string m_path;
  std::string m_executablePath;
  std::unique_ptr<Plist> m_plist;
};

// A bundle whose executable is loaded (RTLD_NOW | RTLD_LOCAL). Owns the loader
// handle and closes it on destruction unless KeepLoaded was called.
class Bundle {
 public:
  // Null when the Info.plist is missing or malformed or the executable does
  // not load.
  static std::unique_ptr<Bundle> Open(const std::string& path);

  // The bundle, or (with a null bundle) why it could not be opened: the
  // Info.plist is missing or malformed, or the loader's own words for an
  // executable that does not load.
  struct Opening {
    std::unique_ptr<Bundle> bundle;
    std::string error;
  };
  static Opening TryOpen(const std::string& path);

  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  ~Bundle();

  const BundleInfo& Info() const { return m_info; }
  const std::string& Path() const { return m_info.Path(); }

  // The address of an exported function, or null for a null or unknown name.
  void* GetFunction(const char* name) const;
  template <class F>
  F GetFunction(const char* name) const {
    return reinterpret_cast<F>(GetFunction(name));
  }

  // Leaves the executable mapped after this object is gone (for code that
  // refuses to be unloaded while its objects may still be alive).
  void KeepLoaded() { m_keepLoaded = true; }

  // False only when the bundle exports "CanUnloadDLLNow" and it answers false.
  bool CanUnloadNow() const;

 private:
  Bundle(BundleInfo info, void* handle) : m_info(std::move(info)), m_handle(handle) {}

  BundleInfo m_info;
  void* m_handle;
  bool m_keepLoaded = false;
};

// Destroys a bundle object; its executable is unloaded only when CanUnloadNow.
void ReleaseBundle(std::unique_ptr<Bundle> bundle);

}  // namespace Platform
