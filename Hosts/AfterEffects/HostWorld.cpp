#include "Hosts/AfterEffects/HostWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace EditorEmulation {
namespace {

std::mutex g_worldsLock;
std::map<const void*, WorldLayout> g_worlds;  // live worlds by their pixels

// Where each of the picture's channels (B, G, R, A) sits in a pixel of the layout.
const int kAlphaFirstSlots[4] = {3, 2, 1, 0};
const int kBlueFirstSlots[4] = {0, 1, 2, 3};

const int* SlotsOf(WorldLayout layout) { return layout == WorldLayout::BGRA8 ? kBlueFirstSlots : kAlphaFirstSlots; }

void WriteChannel(uint8_t* pixel, WorldLayout layout, int slot, float level) {
  const float held = std::clamp(level, 0.0f, 1.0f);
  switch (layout) {
    case WorldLayout::ARGB8:
    case WorldLayout::BGRA8:
      pixel[slot] = static_cast<uint8_t>(std::lround(held * 255.0f));
      break;
    case WorldLayout::ARGB16: {
      const auto value = static_cast<uint16_t>(std::lround(held * static_cast<float>(PF_MAX_CHAN16)));
      std::memcpy(pixel + 2 * slot, &value, sizeof value);
      break;
    }
    case WorldLayout::ARGBFloat:
      std::memcpy(pixel + 4 * slot, &level, sizeof level);
      break;
  }
}

float ReadChannel(const uint8_t* pixel, WorldLayout layout, int slot) {
  switch (layout) {
    case WorldLayout::ARGB8:
    case WorldLayout::BGRA8:
      return pixel[slot] / 255.0f;
    case WorldLayout::ARGB16: {
      uint16_t value;
      std::memcpy(&value, pixel + 2 * slot, sizeof value);
      return value / static_cast<float>(PF_MAX_CHAN16);
    }
    case WorldLayout::ARGBFloat: {
      float value;
      std::memcpy(&value, pixel + 4 * slot, sizeof value);
      return value;
    }
  }
  return 0.0f;
}

}  // namespace

int LayoutDepth(WorldLayout layout) {
  switch (layout) {
    case WorldLayout::ARGB16:
      return 8;
    case WorldLayout::ARGBFloat:
      return 16;
    default:
      return 4;
  }
}

bool IsDeepLayout(WorldLayout layout) { return layout == WorldLayout::ARGB16 || layout == WorldLayout::ARGBFloat; }

std::optional<WorldLayout> LayoutOfWorld(const void* data) {
  std::lock_guard<std::mutex> lock(g_worldsLock);
  auto it = g_worlds.find(data);
  if (it == g_worlds.end()) return std::nullopt;
  return it->second;
}

HostWorld::HostWorld(int width, int height, WorldLayout layout) : m_layout(layout) {
  const int depth = LayoutDepth(layout);
  m_world.width = std::max(width, 0);
  m_world.height = std::max(height, 0);
  m_world.rowbytes = (m_world.width + 1) * depth;
  m_world.world_flags = IsDeepLayout(layout) ? PF_WorldFlag_DEEP : 0;
  m_world.extent_hint = PF_LRect{0, 0, m_world.width, m_world.height};
  m_world.pix_aspect_ratio = PF_RationalScale{1, 1};
  m_bytes.assign(static_cast<size_t>(m_world.rowbytes) * static_cast<size_t>(m_world.height), 0);
  m_world.data = m_bytes.empty() ? nullptr : reinterpret_cast<PF_Pixel*>(m_bytes.data());
  if (m_world.data == nullptr) return;
  std::lock_guard<std::mutex> lock(g_worldsLock);
  g_worlds[m_world.data] = layout;
}

HostWorld::~HostWorld() {
  if (m_world.data == nullptr) return;
  std::lock_guard<std::mutex> lock(g_worldsLock);
  g_worlds.erase(m_world.data);
}

HostWorld::HostWorld(const Tools::Picture& picture, WorldLayout layout)
    : HostWorld(picture.Width(), picture.Height(), layout) {
  const int* slots = SlotsOf(layout);
  for (int y = 0; y < m_world.height; ++y) {
    for (int x = 0; x < m_world.width; ++x) {
      uint8_t* pixel = Pixel(x, y);
      for (int c = 0; c < 4; ++c) WriteChannel(pixel, layout, slots[c], picture.Channel(x, y, c));
    }
  }
}

uint8_t* HostWorld::Pixel(int x, int y) {
  return m_bytes.data() + static_cast<size_t>(y) * m_world.rowbytes + static_cast<size_t>(x) * LayoutDepth(m_layout);
}

const uint8_t* HostWorld::Pixel(int x, int y) const {
  return m_bytes.data() + static_cast<size_t>(y) * m_world.rowbytes + static_cast<size_t>(x) * LayoutDepth(m_layout);
}

Tools::Picture HostWorld::ToPicture() const {
  const bool floating = IsDeepLayout(m_layout);
  Tools::Picture picture(m_world.width, m_world.height, floating);
  const int* slots = SlotsOf(m_layout);
  for (int y = 0; y < m_world.height; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < m_world.width; ++x) {
      const uint8_t* pixel = Pixel(x, y);
      for (int c = 0; c < 4; ++c) {
        const float level = ReadChannel(pixel, m_layout, slots[c]);
        if (floating) {
          std::memcpy(row + 16 * x + 4 * c, &level, sizeof level);
        } else {
          row[4 * x + c] = static_cast<uint8_t>(std::lround(std::clamp(level, 0.0f, 1.0f) * 255.0f));
        }
      }
    }
  }
  return picture;
}

}  // namespace EditorEmulation
