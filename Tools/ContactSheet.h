// ContactSheet: the rendered frames of a run, shrunk and laid out in a grid
// on one picture, left to right and top to bottom, for a quick look at a
// whole transition. Frames are shrunk as they arrive, so a long run keeps
// only small tiles in memory.
#pragma once

#include <string>
#include <vector>

#include "Tools/Picture.h"
#include "Tools/Status.h"

namespace Tools {

class ContactSheet {
 public:
  // Tiles are at most `maxTileWidth` pixels wide, keeping the frame's shape.
  explicit ContactSheet(int maxTileWidth = 240) : m_maxTileWidth(maxTileWidth) {}

  void Add(const Picture& frame);
  int Count() const { return static_cast<int>(m_tiles.size()); }

  // The grid: about as many columns as rows, tiles on a dark opaque ground
  // (their alpha composited over it), a small gap between them.
  Picture Compose() const;
  // Composes and writes the grid as an 8-bit PNG.
  Status Write(const std::string& path) const;

 private:
  int m_maxTileWidth;
  std::vector<Picture> m_tiles;
};

}  // namespace Tools
