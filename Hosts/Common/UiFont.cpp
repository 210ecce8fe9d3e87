#include "Hosts/Common/UiFont.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace HostDrawing {

struct UiFont::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font = nullptr;

  ~Handles() {
    if (font != nullptr) cairo_font_face_destroy(font);
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

UiFont::UiFont(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

UiFont::~UiFont() = default;

std::unique_ptr<UiFont> UiFont::Load(std::string* error) {
  auto handles = std::make_unique<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0 || FT_New_Face(handles->library, CORVANE_UI_FONT, 0, &handles->face) != 0) {
    *error = std::string("cannot load the user-interface font ") + CORVANE_UI_FONT;
    return nullptr;
  }
  handles->font = cairo_ft_font_face_create_for_ft_face(handles->face, 0);
  if (cairo_font_face_status(handles->font) != CAIRO_STATUS_SUCCESS) {
    *error = "Cairo cannot use the user-interface font";
    return nullptr;
  }
  return std::unique_ptr<UiFont>(new UiFont(std::move(handles)));
}

void UiFont::Draw(cairo_t* cairo, const std::string& text, double size, double x, double y,
                  TextAlignment alignment) const {
  cairo_set_font_face(cairo, m_handles->font);
  cairo_set_font_size(cairo, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cairo, text.c_str(), &extents);
  if (alignment == TextAlignment::kCenter) x -= extents.x_advance / 2;
  if (alignment == TextAlignment::kRight) x -= extents.x_advance;
  cairo_new_path(cairo);
  cairo_move_to(cairo, x, y);
  cairo_show_text(cairo, text.c_str());
}

}  // namespace HostDrawing
