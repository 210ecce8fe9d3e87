// UiFont: the user-interface font of the emulating hosts (DejaVu Sans,
// loaded through FreeType) and the one way they draw text with it: through
// Cairo, at a given size, its baseline starting at,
// centred on or ending at a point. Both the After Effects host's Drawbot
// canvas and the FxPlug host's view painter draw their texts with it.
// Anti-aliasing is the Cairo context's.
//
// The object owns the FreeType library, face and Cairo font face; a Cairo
// context that drew with it must not outlive it. Not thread-safe.
#pragma once

#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace HostDrawing {

enum class TextAlignment { kLeft, kCenter, kRight };

class UiFont {
 public:
  // The font, or null with the reason in `error` when it cannot be loaded.
  static std::unique_ptr<UiFont> Load(std::string* error);
  ~UiFont();
  UiFont(const UiFont&) = delete;
  UiFont& operator=(const UiFont&) = delete;

  // Draws UTF-8 `text` at `size` pixels in the current source of `cairo`,
  // aligned to x on the baseline y.
  void Draw(cairo_t* cairo, const std::string& text, double size, double x, double y, TextAlignment alignment) const;

  struct Handles;

 private:
  explicit UiFont(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> m_handles;
};

}  // namespace HostDrawing
