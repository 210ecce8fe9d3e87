// Texture storage kept for reuse after the textures that used it are freed.
//
// Making a texture on a software rasterizer costs far more than filling it:
// fresh memory is mapped and zeroed page by page. So a texture the resource
// manager hands out is a view of an immutable storage texture; the view's
// name is the texture's name, deleted when the texture is freed, and the
// storage comes back here, under the context it was made in, its internal
// format and its size, for the next texture of that kind. Each kind keeps a
// few storages only. The resource manager owns the pool and deletes what it
// holds when the storages' context goes.
#pragma once

#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/GLContext.h"
#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {

// What a storage is filed under.
struct StorageKind {
  Platform::GLContextRef context = nullptr;
  GLenum internalFormat = 0;
  int width = 0;
  int height = 0;

  bool operator<(const StorageKind& other) const {
    return std::tie(context, internalFormat, width, height) <
           std::tie(other.context, other.internalFormat, other.width, other.height);
  }
};

class TexturePool {
 public:
  // Storages kept of one kind at most: a render holds a handful of textures
  // of one size (inputs, output, scratch, frames at other times).
  static constexpr size_t kKeptPerKind = 8;

  // Takes a kept storage of `kind`; 0 when there is none.
  GLuint Take(const StorageKind& kind);
  // Keeps `storage`; false (keeping nothing) when enough of its kind are kept.
  bool Keep(const StorageKind& kind, GLuint storage);
  // Removes the storages kept for `context` (for all contexts with null) and
  // answers them with their contexts, for deletion.
  std::vector<std::pair<Platform::GLContextRef, GLuint>> Drain(Platform::GLContextRef context);

 private:
  std::mutex m_mutex;
  std::multimap<StorageKind, GLuint> m_kept;
};

}  // namespace ZoetraGL
