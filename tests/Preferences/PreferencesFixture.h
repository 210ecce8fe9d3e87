#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScratchFolder.h"

// Points HOME, XDG_CONFIG_HOME and CORVANE_ROOT at fresh temporary folders for
// one test and restores them afterwards, so the preference folders of the test
// are its own and the user's real ones are never touched.
class PreferencesFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_environment.Set("HOME", m_root / "home");
    m_environment.Set("XDG_CONFIG_HOME", m_root / "config");
    m_environment.Set("CORVANE_ROOT", m_root / "machine");
  }

  std::filesystem::path UserFolder() const { return m_root / "config/Corvane/Preferences"; }
  std::filesystem::path LocalFolder() const { return m_root / "machine/Library/Preferences"; }
  std::filesystem::path NetworkFolder() const { return LocalFolder() / "Network"; }

  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  TestSupport::ScratchFolder m_scratch{"corvane-prefs"};
  const std::filesystem::path m_root = m_scratch.Path();

private:
  TestSupport::ScopedEnvironment m_environment;
};
