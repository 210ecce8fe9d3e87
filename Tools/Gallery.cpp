#include "Tools/Gallery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Tools/ContactSheet.h"
#include "Tools/EffectListing.h"
#include "Tools/ParamParser.h"
#include "Tools/PendingFile.h"
#include "Tools/ProgressBar.h"
#include "Tools/Renderers.h"
#include "Tools/TestPattern.h"

namespace Tools {

namespace {

// Frames at other times are not given: a still picture's earlier frames are itself.
constexpr double kGalleryFps = 30.0;
// Frames wider than this are shrunk on the sheets.
constexpr int kLargestTile = 480;

constexpr char kPageStyle[] = R"(body { font-family: sans-serif; background: #1e1e1e; color: #ddd; margin: 1.5em; }
h1 { font-weight: normal; }
.effects { display: flex; flex-wrap: wrap; gap: 1.5em; }
.effect { background: #2a2a2a; padding: 1em; border-radius: 6px; max-width: 780px; }
.effect h2 { margin: 0 0 0.5em 0; font-size: 1.2em; }
.effect img { display: block; max-width: 100%; }
.caps, .error { font-size: 0.85em; color: #aaa; }
.error { color: #f88; }
table { border-collapse: collapse; font-size: 0.85em; margin-top: 0.6em; }
td, th { text-align: left; padding: 0.15em 0.8em 0.15em 0; vertical-align: top; }
ul { font-size: 0.85em; padding-left: 1.2em; }
)";

std::string Element(const std::string& tag, const std::string& text) {
  return "<" + tag + ">" + HtmlEscape(text) + "</" + tag + ">";
}

// The parameters of an effect as table rows; groups head the rows they hold.
std::string ParameterTable(const EffectDescription& effect) {
  if (effect.params.empty()) return "<p class=\"caps\">No parameters.</p>\n";
  std::string rows;
  for (const ParamDescription& param : effect.params) {
    if (param.Type() == kParamGroup) {
      if (!param.setup.groupEnd) rows += "<tr><th colspan=\"3\">" + HtmlEscape(param.name) + "</th></tr>\n";
      continue;
    }
    rows += "<tr>" + Element("td", param.name) + Element("td", DescribeParamType(param)) +
            Element("td", "default " + FormatParamValue(param, param.setup.defaultValue)) + "</tr>\n";
  }
  return "<table>\n" + rows + "</table>\n";
}

// A preset's values that differ from the defaults, as NAME=VALUE.
std::string PresetValues(const EffectDescription& effect, const PresetDescription& preset) {
  std::string text;
  for (size_t i = 0; i < preset.values.size() && i < effect.params.size(); ++i) {
    const ParamDescription& param = effect.params[i];
    if (param.Type() >= kParamGroup) continue;
    const std::string value = FormatParamValue(param, preset.values[i]);
    if (value == FormatParamValue(param, param.setup.defaultValue)) continue;
    text += (text.empty() ? "" : ", ") + param.name + "=" + value;
  }
  return text.empty() ? "the defaults" : text;
}

std::string PresetList(const EffectDescription& effect) {
  if (effect.presets.empty()) return "<p class=\"caps\">No presets.</p>\n";
  std::string items;
  for (const PresetDescription& preset : effect.presets) {
    items += "<li><b>" + HtmlEscape(preset.name) + "</b>: " + HtmlEscape(PresetValues(effect, preset)) + "</li>\n";
  }
  return "<ul>\n" + items + "</ul>\n";
}

std::string EffectCard(const GalleryEntry& entry) {
  const EffectDescription& effect = entry.effect;
  std::string card = "<div class=\"effect\" id=\"effect-" + std::to_string(effect.id) + "\">\n";
  card += "<h2>" + std::to_string(effect.id) + " &middot; " + HtmlEscape(effect.name) + "</h2>\n";
  if (entry.sheet.empty()) {
    card += "<p class=\"error\">Not rendered: " + HtmlEscape(entry.error) + "</p>\n";
  } else {
    card += "<img src=\"" + HtmlEscape(entry.sheet) + "\" alt=\"" + HtmlEscape(effect.name) + "\" loading=\"lazy\">\n";
  }
  card += "<p class=\"caps\">" + HtmlEscape(DescribeCaps(effect)) + "</p>\n";
  return card + ParameterTable(effect) + PresetList(effect) + "</div>\n";
}

// Renders `frames` frames of one effect at its defaults onto a contact sheet.
Status RenderSheet(const RenderSetup& setup, Picture& a, Picture& b, int frames, ContactSheet& sheet,
                   ProgressBar& bar, int done) {
  ParamValues values(setup.effect);
  setup.host->SetParams(values.Values());
  std::unique_ptr<Renderer> renderer;
  Status status = MakeRenderer(RenderMode::kCpu, setup, renderer);
  Picture out(a.Width(), a.Height(), false);
  for (int i = 0; status.ok() && i < frames; ++i) {
    const double progress = frames > 1 ? static_cast<double>(i) / (frames - 1) : 0.5;
    RenderInfo info = MakeRenderInfo(progress, i, frames, kGalleryFps);
    status = renderer->Render(a, b, out, info);
    if (status.ok()) sheet.Add(out);
    bar.Update(done + i + 1);
  }
  return status;
}

Status WriteText(const std::string& path, const std::string& text) {
  PendingFile output(path);
  std::FILE* file = std::fopen(output.TempPath().c_str(), "wbx");
  if (!file) return Status::Error("cannot write " + path);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) return Status::Error("cannot write " + path);
  return output.Commit();
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string SheetFileName(const EffectDescription& effect) {
  std::string slug;
  for (unsigned char c : effect.name) {
    if (std::isalnum(c)) {
      slug += static_cast<char>(std::tolower(c));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  char id[16];
  std::snprintf(id, sizeof id, "%02u", effect.id);
  return std::string(id) + (slug.empty() ? "" : "-" + slug) + ".png";
}

std::string GalleryIndex(const GalleryRun& run, const std::vector<GalleryEntry>& entries) {
  const std::string title = run.family + " gallery";
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += Element("title", title) + "\n<style>\n" + kPageStyle + "</style>\n</head>\n<body>\n";
  page += Element("h1", title) + "\n";
  page += Element("p", std::to_string(entries.size()) + " effects, each at its defaults from colour bars to rings, " +
                           std::to_string(run.frames) + " frames at " + std::to_string(run.width) + "x" +
                           std::to_string(run.height) + ", rendered on the CPU.") +
          "\n";
  page += "<div class=\"effects\">\n";
  for (const GalleryEntry& entry : entries) page += EffectCard(entry);
  return page + "</div>\n</body>\n</html>\n";
}

Status RunGallery(const Options& options, CLibLink& link) {
  const GalleryRun run{options.family, options.sizeGiven ? options.width : kGalleryWidth,
                       options.sizeGiven ? options.height : kGalleryHeight, options.frames.value_or(kGalleryFrames)};
  const EffectCatalog catalog(link.GetManager(), run.family);
  std::vector<GalleryEntry> entries;
  for (EffectDescription& effect : catalog.All()) entries.push_back({std::move(effect), "", ""});
  if (entries.empty()) return Status::Error("the plug-in manager has no effects in family " + run.family);
  std::error_code error;
  std::filesystem::create_directories(options.out, error);
  if (error) return Status::Error("cannot make the folder " + options.out + ": " + error.message());

  Picture a = DrawPattern(PatternKind::kBars, run.width, run.height);
  Picture b = DrawPattern(PatternKind::kRings, run.width, run.height);
  ComSmartPtr<ToolHost> host(new ToolHost());
  ProgressBar bar("gallery", static_cast<int>(entries.size()) * run.frames, !options.quiet);
  std::string failed;
  size_t written = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    GalleryEntry& entry = entries[i];
    const RenderSetup setup{&link, run.family, entry.effect, host.Get()};
    ContactSheet sheet(std::min(run.width, kLargestTile));
    Status status = RenderSheet(setup, a, b, run.frames, sheet, bar, static_cast<int>(i) * run.frames);
    if (!status.ok()) {
      entry.error = status.message();
      failed += (failed.empty() ? "" : ", ") + entry.effect.name;
      bar.Note("transitions: " + status.message());
      continue;
    }
    const std::string sheetName = SheetFileName(entry.effect);
    status = sheet.Write(options.out + "/" + sheetName);
    if (!status.ok()) return status;
    entry.sheet = sheetName;
    ++written;
  }
  Status status = WriteText(options.out + "/index.html", GalleryIndex(run, entries));
  if (!status.ok()) return status;
  std::printf("wrote gallery %s/index.html (%zu contact sheets)\n", options.out.c_str(), written);
  if (!failed.empty()) return Status::Error("could not render " + failed);
  return Status::Ok();
}

}  // namespace Tools
