// Gallery: `transitions gallery`. Renders every effect of a family on the CPU
// between the two sample pictures (TestPattern: bars to rings), at its
// default values, and writes into one folder a contact sheet per effect and
// an index.html that shows the sheets with each effect's name, id,
// capabilities, parameters and presets. People choose transitions by looking.
#pragma once

#include <string>
#include <vector>

#include "Common/Posix/LibLinkPosix.h"
#include "Tools/CommandLine.h"
#include "Tools/EffectCatalog.h"
#include "Tools/Status.h"

namespace Tools {

// The size and frame count of a gallery when the command line gives none.
inline constexpr int kGalleryWidth = 320;
inline constexpr int kGalleryHeight = 180;
inline constexpr int kGalleryFrames = 9;

// `text` with the characters that mean something in HTML (& < > " ') written
// as character references, fit for element content and quoted attributes.
std::string HtmlEscape(const std::string& text);

// The file name of an effect's contact sheet, from its id and name:
// "25-heart-wipe.png".
std::string SheetFileName(const EffectDescription& effect);

// One effect of the gallery: its description, and the file name of its
// sheet or why it has none.
struct GalleryEntry {
  EffectDescription effect;
  std::string sheet;  // empty when the effect could not be rendered
  std::string error;
};

// What the index says about the run as a whole.
struct GalleryRun {
  std::string family;
  int width = 0;
  int height = 0;
  int frames = 0;
};

// The index page: a card per effect with its sheet, id, name, capabilities,
// parameters (kind, range, default) and presets (the values each sets).
std::string GalleryIndex(const GalleryRun& run, const std::vector<GalleryEntry>& entries);

// Writes the gallery of options.family into the folder options.out (made if
// missing). An effect that cannot render gets a note in the index in place of
// its sheet, and the command then fails naming it, after writing the rest.
Status RunGallery(const Options& options, CLibLink& link);

}  // namespace Tools
