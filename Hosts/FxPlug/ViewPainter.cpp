/*
 * Paints the custom views of an instance into one PNG, stacked in parameter-id order with kMargin
 * pixels around each. Boxes are filled byte by byte and titles are drawn by Cairo into the same
 * buffer. Buttons and pop-ups get a bezel, pop-ups also an arrow and their selected item, other
 * views a flat panel, and subviews are painted over their parent.
 */
#include "Hosts/FxPlug/ViewPainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Hosts/Common/UiFont.h"
#include "Tools/Picture.h"
#include "Tools/PngIO.h"

namespace FxEmulation {
namespace {

constexpr int kMargin = 4;
// Every position and size, and the canvas height, is clamped to this many pixels.
constexpr int kMaxSide = 4096;

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kPanel = {222, 222, 222};
constexpr Colour kBezel = {250, 250, 250};
constexpr Colour kEdge = {120, 120, 120};
constexpr Colour kArrow = {60, 60, 60};
constexpr Colour kSelected = {70, 120, 220};
constexpr Colour kTitle = {20, 20, 20};
constexpr double kTitleSize = 11;

// An opaque picture drawn pixel by pixel and, for titles, through Cairo
// (whose 32-bit pixels are the picture's B, G, R, A bytes).
class Canvas {
 public:
  // Cairo draws straight into the picture's buffer with a stride of width * 4.
  Canvas(int width, int height, const HostDrawing::UiFont& font) : m_picture(width, height, false), m_font(font) {
    m_surface = cairo_image_surface_create_for_data(m_picture.Data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    m_cairo = cairo_create(m_surface);
  }
  ~Canvas() {
    cairo_destroy(m_cairo);
    cairo_surface_destroy(m_surface);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Tools::Picture& Picture() {
    cairo_surface_flush(m_surface);
    return m_picture;
  }

  // Clipped to the picture, so off-canvas parts are skipped and a zero or negative size draws
  // nothing.
  void Fill(int x, int y, int w, int h, Colour c) {
    for (int row = std::max(y, 0); row < std::min(y + h, m_picture.Height()); ++row) {
      for (int col = std::max(x, 0); col < std::min(x + w, m_picture.Width()); ++col) {
        uint8_t* pixel = m_picture.Row(row) + col * 4;
        pixel[0] = c.b;
        pixel[1] = c.g;
        pixel[2] = c.r;
        pixel[3] = 255;
      }
    }
  }
  void Box(int x, int y, int w, int h, Colour fill, Colour edge) {
    Fill(x, y, w, h, edge);
    Fill(x + 1, y + 1, w - 2, h - 2, fill);
  }
  // A title inside the box (x, y, w, h), vertically centred, aligned to `at`.
  void Title(const std::string& text, int x, int y, int w, int h, double at, HostDrawing::TextAlignment alignment) {
    if (text.empty() || w <= 2 || h <= 2) return;
    // Tells Cairo that Fill changed the bytes behind its back since the last flush.
    cairo_surface_mark_dirty(m_surface);
    cairo_save(m_cairo);
    cairo_rectangle(m_cairo, x + 1, y + 1, w - 2, h - 2);
    cairo_clip(m_cairo);
    cairo_set_source_rgb(m_cairo, kTitle.r / 255.0, kTitle.g / 255.0, kTitle.b / 255.0);
    // The baseline sits 0.36 of the text size below the box centre: a 20-pixel box at y 10 puts it
    // at 20 + 3.96 = 23.96.
    m_font.Draw(m_cairo, text, kTitleSize, at, y + h / 2.0 + kTitleSize * 0.36, alignment);
    cairo_restore(m_cairo);
    cairo_surface_flush(m_surface);
  }

 private:
  Tools::Picture m_picture;
  const HostDrawing::UiFont& m_font;
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cairo = nullptr;
};

// For example, -3.2 gives 0, 12.5 gives 13 and 5000 gives 4096.
int Pixels(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, double{kMaxSide}))); }

// Views are drawn with their origin at the top left of their parent.
void Paint(Canvas& canvas, NSView& view, int originX, int originY) {
  const NSRect& f = view.frame();
  const int x = originX + Pixels(f.x), y = originY + Pixels(f.y), w = Pixels(f.width), h = Pixels(f.height);
  if (NSButton* button = view.asButton()) {
    canvas.Box(x, y, w, h, kBezel, kEdge);
    canvas.Title(button->title(), x, y, w, h, x + w / 2.0, HostDrawing::TextAlignment::kCenter);
  } else if (NSPopUpButton* popup = view.asPopUpButton()) {
    canvas.Box(x, y, w, h, kBezel, kEdge);
    // Rows of 7, 5, 3 and 1 pixels, each one further right and down, draw a down arrow 12 pixels
    // in from the right edge.
    for (int i = 0; i < 4; ++i) canvas.Fill(x + w - 12 + i, y + h / 2 - 3 + i, 7 - 2 * i, 1, kArrow);
    const int selected = popup->indexOfSelectedItem();
    if (selected >= 0) {
      canvas.Fill(x + 3, y + 3, 4, h - 6, kSelected);
      canvas.Title(popup->itemArray()[static_cast<size_t>(selected)].title, x, y, w - 14, h, x + 10,
                   HostDrawing::TextAlignment::kLeft);
    }
  } else {
    canvas.Fill(x, y, w, h, kPanel);
  }
  for (const auto& subview : view.subviews()) Paint(canvas, *subview, x, y);
}

}  // namespace

bool PaintViews(const PlugInInstance& instance, const std::string& path, std::string* error) {
  if (instance.Views().empty()) {
    *error = "the host shows no custom views of this class";
    return false;
  }
  // The canvas is as wide as the widest view and as tall as all heights plus margins; views 100
  // and 40 high give 4 + 104 + 44 = 152 rows.
  int width = 0, height = kMargin;
  for (const auto& [id, view] : instance.Views()) {
    width = std::max(width, Pixels(view->frame().width));
    height += Pixels(view->frame().height) + kMargin;
  }
  std::unique_ptr<HostDrawing::UiFont> font = HostDrawing::UiFont::Load(error);
  if (!font) return false;
  Canvas canvas(width + 2 * kMargin, std::min(height, kMaxSide), *font);
  // Rows past the clamped height are clipped by Fill.
  canvas.Fill(0, 0, width + 2 * kMargin, height, Colour{255, 255, 255});
  int y = kMargin;
  for (const auto& [id, view] : instance.Views()) {
    // Subtracting the view's own origin puts its frame at the left margin and the current y.
    Paint(canvas, *view, kMargin - Pixels(view->frame().x), y - Pixels(view->frame().y));
    y += Pixels(view->frame().height) + kMargin;
  }
  Tools::Status status = Tools::WritePng(path, canvas.Picture());
  if (!status.ok()) *error = status.message();
  return status.ok();
}

}  // namespace FxEmulation
