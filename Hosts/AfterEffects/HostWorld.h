// HostWorld: a picture the emulating host owns in one of the editors' world
// layouts, for the layers and outputs of a render: After Effects' A-first
// 8-bit, 16-bit (channels 0 to PF_MAX_CHAN16) and float worlds, and
// Premiere's B-first 8-bit world. Rows carry one pixel of padding, as an
// editor's rows may, so that a plug-in that assumes packed rows is caught.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "HostSDK/AfterEffects/AE_Effect.h"
#include "Tools/Picture.h"

namespace EditorEmulation {

enum class WorldLayout { ARGB8, BGRA8, ARGB16, ARGBFloat };

// Bytes per pixel of a layout.
int LayoutDepth(WorldLayout layout);
// Whether the layout keeps more than 8 bits per channel (world_flags DEEP).
bool IsDeepLayout(WorldLayout layout);

// The layout of a live HostWorld whose pixels start at `data`.
std::optional<WorldLayout> LayoutOfWorld(const void* data);

class HostWorld {
 public:
  // Transparent black.
  HostWorld(int width, int height, WorldLayout layout);
  // The picture's pixels in the layout.
  HostWorld(const Tools::Picture& picture, WorldLayout layout);
  ~HostWorld();
  HostWorld(const HostWorld&) = delete;
  HostWorld& operator=(const HostWorld&) = delete;

  // The world as the plug-in sees it; its data are this object's bytes.
  PF_EffectWorld& World() { return m_world; }
  WorldLayout Layout() const { return m_layout; }
  // The pixels as a picture: 8-bit for the 8-bit layouts, float otherwise.
  Tools::Picture ToPicture() const;

 private:
  uint8_t* Pixel(int x, int y);
  const uint8_t* Pixel(int x, int y) const;

  WorldLayout m_layout;
  std::vector<uint8_t> m_bytes;
  PF_EffectWorld m_world{};
};

}  // namespace EditorEmulation
