#include "Hosts/FxPlug/ViewPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Tools/Picture.h"
#include "Tools/PngIO.h"

namespace FxEmulation {
namespace {

constexpr int kMargin = 4;
constexpr int kMaxSide = 4096;

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kPanel = {222, 222, 222};
constexpr Colour kBezel = {250, 250, 250};
constexpr Colour kEdge = {120, 120, 120};
constexpr Colour kArrow = {60, 60, 60};
constexpr Colour kSelected = {70, 120, 220};

class Canvas {
 public:
  Canvas(int width, int height) : m_picture(width, height, false) {}
  Tools::Picture& Picture() { return m_picture; }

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

 private:
  Tools::Picture m_picture;
};

int Pixels(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, double{kMaxSide}))); }

// Views are drawn with their origin at the top left of their parent.
void Paint(Canvas& canvas, NSView& view, int originX, int originY) {
  const NSRect& f = view.frame();
  const int x = originX + Pixels(f.x), y = originY + Pixels(f.y), w = Pixels(f.width), h = Pixels(f.height);
  if (view.asButton() != nullptr) {
    canvas.Box(x, y, w, h, kBezel, kEdge);
  } else if (NSPopUpButton* popup = view.asPopUpButton()) {
    canvas.Box(x, y, w, h, kBezel, kEdge);
    for (int i = 0; i < 4; ++i) canvas.Fill(x + w - 12 + i, y + h / 2 - 3 + i, 7 - 2 * i, 1, kArrow);
    if (popup->indexOfSelectedItem() >= 0) canvas.Fill(x + 3, y + 3, 4, h - 6, kSelected);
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
  int width = 0, height = kMargin;
  for (const auto& [id, view] : instance.Views()) {
    width = std::max(width, Pixels(view->frame().width));
    height += Pixels(view->frame().height) + kMargin;
  }
  Canvas canvas(width + 2 * kMargin, std::min(height, kMaxSide));
  canvas.Fill(0, 0, width + 2 * kMargin, height, Colour{255, 255, 255});
  int y = kMargin;
  for (const auto& [id, view] : instance.Views()) {
    Paint(canvas, *view, kMargin - Pixels(view->frame().x), y - Pixels(view->frame().y));
    y += Pixels(view->frame().height) + kMargin;
  }
  Tools::Status status = Tools::WritePng(path, canvas.Picture());
  if (!status.ok()) *error = status.message();
  return status.ok();
}

}  // namespace FxEmulation
