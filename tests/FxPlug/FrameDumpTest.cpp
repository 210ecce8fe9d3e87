// The debug dumps of a CPU render: nothing written unless the environment
// asks, BMP files of the frames around the effect in the user's cache folder
// when it does, and a dump that cannot be written never fails the render.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

namespace fs = std::filesystem;

constexpr char kDumpVariable[] = "CORVANE_FX_DUMP_FRAMES";

// Opaque 8-bit pixels, or float pixels of 0.5 in every channel.
HostPicture Solid(bool floating) {
  HostPicture picture = BlankPicture(8, 6, floating);
  for (size_t at = 0; at < picture.pixels.size(); ++at) {
    picture.pixels[at] = floating ? (at % 4 == 3 ? 0x3F : 0) : static_cast<uint8_t>(at % 4 == 0 ? 255 : 40 + at % 4 * 50);
  }
  return picture;
}

// Every regular file under `folder` (none when it does not exist).
std::vector<fs::path> FilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

uint32_t Word(const std::vector<char>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Checks that `path` is a 32-bit uncompressed BMP of the test pictures' size.
void ExpectBmpOfTheFrame(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 54u) << path;
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Word(bytes, 2, 4), bytes.size()) << "file size";
  EXPECT_EQ(Word(bytes, 10, 4), 54u) << "data offset";
  EXPECT_EQ(Word(bytes, 14, 4), 40u) << "info header size";
  EXPECT_EQ(Word(bytes, 18, 4), 8u) << "width";
  EXPECT_EQ(Word(bytes, 22, 4), 6u) << "height";
  EXPECT_EQ(Word(bytes, 26, 2), 1u) << "planes";
  EXPECT_EQ(Word(bytes, 28, 2), 32u) << "bits per pixel";
  EXPECT_EQ(Word(bytes, 30, 4), 0u) << "compression";
  EXPECT_EQ(bytes.size(), 54u + 8 * 6 * 4);
}

struct DumpCase {
  const char* name;
  const char* variable;  // the value of CORVANE_FX_DUMP_FRAMES; null: unset
  bool xdgCache;         // XDG_CACHE_HOME set (else the cache is $HOME/.cache)
  bool floating;
  bool dumped;
};
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

const DumpCase kDumpCases[] = {
    {"unset", nullptr, true, false, false},
    {"empty", "", true, false, false},
    {"zero", "0", true, false, false},
    {"asked_8bit", "1", true, false, true},
    {"asked_float", "1", true, true, true},
    {"asked_home_cache", "yes", false, false, true},
};

class FrameDumps : public ::testing::TestWithParam<DumpCase> {};

TEST_P(FrameDumps, AreWrittenOnlyWhenAskedIntoTheUsersCache) {
  const DumpCase& c = GetParam();
  ScratchHome home(BuildRoot());
  TestSupport::ScopedEnvironment environment;
  const fs::path cache = c.xdgCache ? home.Folder().Path() / "cache" : home.Folder().Path() / ".cache";
  if (c.xdgCache) {
    environment.Set("XDG_CACHE_HOME", cache.string());
  } else {
    environment.Unset("XDG_CACHE_HOME");
  }
  if (c.variable != nullptr) {
    environment.Set(kDumpVariable, c.variable);
  } else {
    environment.Unset(kDumpVariable);
  }
  ASSERT_TRUE(RenderCrossDissolve(Application::FinalCutProX, 101, 50, Solid(c.floating), Solid(c.floating)));

  const std::vector<fs::path> everything = FilesUnder(home.Folder().Path());
  const std::vector<fs::path> dumps = FilesUnder(cache / "Corvane" / "FxFrameDumps");
  if (!c.dumped) {
    for (const fs::path& file : everything) EXPECT_NE(file.extension(), ".bmp") << file;
    return;
  }
  // The two inputs and the output of frame 50.
  ASSERT_EQ(dumps.size(), 3u);
  for (const char* stage : {"in", "in2", "out"}) {
    const fs::path file = cache / "Corvane" / "FxFrameDumps" /
                          (std::string("CCorvaneTransitionsCrossDissolve-") + stage + "-0050.bmp");
    SCOPED_TRACE(file.string());
    ExpectBmpOfTheFrame(file);
  }
}

INSTANTIATE_TEST_SUITE_P(Environment, FrameDumps, ::testing::ValuesIn(kDumpCases), CaseName<DumpCase>);

// A cache "folder" that is a file: the dump fails, the render does not.
TEST(FrameDumps, AFailedDumpLeavesTheRenderAlone) {
  ScratchHome home(BuildRoot());
  TestSupport::ScopedEnvironment environment;
  const fs::path blocker = home.Folder().Path() / "not-a-folder";
  std::ofstream(blocker) << "x";
  environment.Set("XDG_CACHE_HOME", blocker.string());
  environment.Set(kDumpVariable, "1");
  const HostPicture from = Solid(false);
  const std::optional<HostPicture> out = RenderCrossDissolve(Application::FinalCutProX, 101, 0, from, from);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixels, from.pixels);
}

}  // namespace
}  // namespace FxTest
