#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

// Points HOME, XDG_CONFIG_HOME and CORVANE_ROOT at fresh temporary folders for
// one test and restores them afterwards, so the preference folders of the test
// are its own and the user's real ones are never touched.
class PreferencesFixture : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-prefs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "CORVANE_ROOT"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("CORVANE_ROOT", (root_ / "machine").c_str(), 1);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path UserFolder() const { return root_ / "config/Corvane/Preferences"; }
  std::filesystem::path LocalFolder() const { return root_ / "machine/Library/Preferences"; }
  std::filesystem::path NetworkFolder() const { return LocalFolder() / "Network"; }

  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  std::filesystem::path root_;

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
