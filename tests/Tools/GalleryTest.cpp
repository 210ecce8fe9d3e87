// The gallery: the real program writing a contact sheet for every effect of
// the family and an index of them, and the index's escaping of every text it
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Tools/Gallery.h"
#include "tests/Tools/ToolRunner.h"

namespace {

using ToolTest::LoadPng;
using ToolTest::RunTransitions;

constexpr int kWidth = 32;
constexpr int kHeight = 18;
constexpr int kGap = 4;  // between the tiles of a contact sheet

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Largest difference of one colour channel between `picture` and the tile of
// a contact sheet at column `column` and row `row`.
float TileDifference(const Tools::Picture& sheet, int column, int row, const Tools::Picture& picture) {
  const int left = kGap + column * (kWidth + kGap), top = kGap + row * (kHeight + kGap);
  if (sheet.Width() < left + kWidth || sheet.Height() < top + kHeight) return 1.0f;
  float largest = 0.0f;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::fabs(sheet.Channel(left + x, top + y, c) - picture.Channel(x, y, c)));
  return largest;
}

class Gallery : public ::testing::Test {
 protected:
  ToolTest::RunResult Run(const std::vector<std::string>& args) { return RunTransitions(args, dir.Path()); }
  ToolTest::ScratchDir dir;
};

// One sheet per effect of `transitions list`, each going from the bars to the
// rings in three frames (two columns of two rows), and an index naming every
// effect with its sheet, parameters and presets.
TEST_F(Gallery, WritesASheetPerEffectFromBarsToRingsAndAnIndex) {
  ASSERT_EQ(Run({"sample", "--out", "bars.png", "--size", "32x18"}).exitCode, 0);
  ASSERT_EQ(Run({"sample", "--out", "rings.png", "--size", "32x18", "--pattern", "rings"}).exitCode, 0);
  const ToolTest::RunResult list = Run({"list"});
  ASSERT_EQ(list.exitCode, 0) << list.errorLine;
  const size_t effects = CountOf(list.output, "\n") - CountOf(list.output, "\n      ");
  ASSERT_GE(effects, 40u);

  const ToolTest::RunResult result = Run({"gallery", "--out", "gallery", "--size", "32x18", "--frames", "3", "--quiet"});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_NE(result.output.find("(" + std::to_string(effects) + " contact sheets)"), std::string::npos) << result.output;

  const std::string folder = dir.File("gallery");
  const std::string index = ReadText(folder + "/index.html");
  EXPECT_EQ(CountOf(index, "<div class=\"effect\""), effects);
  EXPECT_NE(index.find("<h2>6 &middot; Linear Wipe</h2>"), std::string::npos);
  EXPECT_NE(index.find("<img src=\"06-linear-wipe.png\""), std::string::npos);
  EXPECT_NE(index.find("<td>Angle</td><td>angle 0 .. 360</td><td>default 0</td>"), std::string::npos);
  EXPECT_NE(index.find("<li><b>Top to Bottom</b>: Angle=90</li>"), std::string::npos);

  const Tools::Picture bars = LoadPng(dir.File("bars.png"));
  const Tools::Picture rings = LoadPng(dir.File("rings.png"));
  size_t sheets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    ++sheets;
    SCOPED_TRACE(entry.path().filename().string());
    const Tools::Picture sheet = LoadPng(entry.path().string());
    EXPECT_EQ(sheet.Width(), 2 * kWidth + 3 * kGap);
    EXPECT_EQ(sheet.Height(), 2 * kHeight + 3 * kGap);
    EXPECT_LE(TileDifference(sheet, 0, 0, bars), 2.0f / 255);
    EXPECT_LE(TileDifference(sheet, 0, 1, rings), 2.0f / 255);
    EXPECT_NE(index.find("src=\"" + entry.path().filename().string() + "\""), std::string::npos);
  }
  EXPECT_EQ(sheets, effects);
}

TEST_F(Gallery, NeedsAFolderItCanWriteTo) {
  ToolTest::RunResult result = Run({"gallery"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errorLine.find("gallery needs --out"), std::string::npos) << result.errorLine;
  std::ofstream(dir.File("taken")) << "a file, not a folder";
  result = Run({"gallery", "--out", "taken", "--size", "8x8", "--frames", "1"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errorLine.find("cannot make the folder taken"), std::string::npos) << result.errorLine;
  result = Run({"gallery", "--out", "g", "--effect", "Iris"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errorLine.find("unknown option --effect"), std::string::npos) << result.errorLine;
}

TEST(GalleryPieces, EscapesEveryCharacterThatMeansSomethingInHtml) {
  EXPECT_EQ(Tools::HtmlEscape("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(Tools::HtmlEscape("plain text"), "plain text");
}

// A hostile effect description cannot put markup into the index: names,
// parameters, pop-up items and presets all come out as text.
TEST(GalleryPieces, TheIndexShowsAnEffectsTextsAsText) {
  Tools::GalleryEntry entry;
  entry.effect.id = 3;
  entry.effect.name = "<script>alert(1)</script>";
  Tools::ParamDescription param;
  param.name = "Shape\"><img src=x>";
  param.setup = EffectParamSetup{};
  param.setup.defaultValue.type = kParamPopup;
  param.setup.itemCount = 1;
  std::snprintf(param.setup.items[0], sizeof param.setup.items[0], "%s", "<u>x");
  entry.effect.params.push_back(param);
  entry.effect.presets.push_back({"Pre & set", {param.setup.defaultValue}});
  entry.sheet = Tools::SheetFileName(entry.effect);
  Tools::GalleryEntry failed = entry;
  failed.sheet.clear();
  failed.error = "could not render <here>";

  const std::string page = Tools::GalleryIndex({"Family <F>", 32, 18, 3}, {entry, failed});
  for (const char* raw : {"<script>", "<img src=x>", "<u>x", "Pre & set", "<here>", "Family <F>"})
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("Shape&quot;&gt;&lt;img src=x&gt;"), std::string::npos);
  EXPECT_NE(page.find("Pre &amp; set"), std::string::npos);
  EXPECT_NE(page.find("Not rendered: could not render &lt;here&gt;"), std::string::npos);
  EXPECT_EQ(entry.sheet, "03-script-alert-1-script.png");
}

TEST(GalleryPieces, SheetNamesComeFromTheIdAndTheName) {
  Tools::EffectDescription effect;
  effect.id = 27;
  effect.name = "Zig-Zag Wipe";
  EXPECT_EQ(Tools::SheetFileName(effect), "27-zig-zag-wipe.png");
  effect.id = 5;
  effect.name = " ... ";
  EXPECT_EQ(Tools::SheetFileName(effect), "05.png");
}

}  // namespace
