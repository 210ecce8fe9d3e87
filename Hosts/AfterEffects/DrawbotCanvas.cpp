/*
 * Implements the host's four Drawbot suites on a Cairo ARGB32 image surface and turns the result
 * into a straight-alpha picture. One State pointer serves as the drawing reference, supplier,
 * surface and event context at once, so each suite entry checks the pointer it receives against
 * the global set of live canvases before using it. Pens, brushes, fonts and paths are heap
 * DrawObjects owned by their State's object set from their New call until ReleaseObject or the
 * canvas's destruction. Paths only record steps, which TracePath replays into Cairo at each fill
 * or stroke. A canvas must come from Make, which registers it only after its surface, context and
 * font all exist.
 */
#include "Hosts/AfterEffects/DrawbotCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <vector>

#include "Hosts/AfterEffects/HostCallbacks.h"
#include "Hosts/Common/UiFont.h"

namespace EditorEmulation {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Text longer than this is refused (a plug-in's label, not a document).
constexpr size_t kMaxTextUnits = 4096;

// One recorded path command: x and y are the point for Move and Line and the centre for Arc, start
// and sweep are in degrees, and a Close step leaves every field at zero.
struct PathStep {
  enum Kind { Move, Line, Arc, Close } kind;
  float x = 0, y = 0, radius = 0, start = 0, sweep = 0;
};

// One type serves all four kinds so that a single set per canvas can own them; which fields matter
// depends on kind, and ObjectOf refuses an object whose kind differs from the one the call
// expects, so a pen passed as a brush fails.
struct DrawObject {
  enum Kind { Path, Pen, Brush, Font } kind;
  DrawbotCanvas::State* owner;
  std::vector<PathStep> steps;  // a path's
  DRAWBOT_ColorRGBA color{};    // a pen's or brush's
  float size = 0;               // a pen's width or a font's size
};

}  // namespace

struct DrawbotCanvas::State {
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  std::unique_ptr<HostDrawing::UiFont> font;  // outlives the Cairo context
  std::set<DrawObject*> objects;

  // The body runs before the members are destroyed, so the context goes while the font still
  // exists, and before the surface it draws on; objects the plug-in never released are freed here
  // too.
  ~State() {
    for (DrawObject* object : objects) delete object;
    if (cairo != nullptr) cairo_destroy(cairo);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

namespace {

// Every live canvas, so that references handed back can be checked.
std::mutex g_canvasLock;
// Holds a State from the end of a successful Make until the canvas destructor; g_canvasLock also
// guards every State's objects set, which is why making, finding and releasing objects and
// LiveObjects all take it.
std::set<DrawbotCanvas::State*> g_canvases;

// Drawing, supplier and surface references are all the State pointer itself, so one membership
// test validates any of them; the pointer is only compared until it is found in the set.
DrawbotCanvas::State* CanvasOf(const void* reference) {
  auto* state = static_cast<DrawbotCanvas::State*>(const_cast<void*>(reference));
  std::lock_guard<std::mutex> lock(g_canvasLock);
  if (g_canvases.count(state) != 0) return state;
  Callbacks::Violation("a Drawbot call with a drawing, supplier or surface the host did not give");
  return nullptr;
}

// Searches every live canvas, so an object made by one canvas's supplier is accepted on another; a
// known object of the wrong kind yields null just as an unknown one does.
DrawObject* ObjectOf(DRAWBOT_ObjectRef reference, DrawObject::Kind kind) {
  auto* object = reinterpret_cast<DrawObject*>(reference);
  std::lock_guard<std::mutex> lock(g_canvasLock);
  for (DrawbotCanvas::State* state : g_canvases) {
    if (state->objects.count(object) != 0) return object->kind == kind ? object : nullptr;
  }
  return nullptr;
}

// The out reference is nulled first so it is null on every failure. CanvasOf takes g_canvasLock
// itself and std::mutex is not recursive, so the lock here is taken only after that lookup
// returns.
template <class Ref>
SPErr Make(DRAWBOT_SupplierRef supplier, DrawObject object, Ref* made) {
  if (made == nullptr) return kSPBadParameterError;
  *made = nullptr;
  DrawbotCanvas::State* state = CanvasOf(supplier);
  if (state == nullptr) return kSPBadParameterError;
  object.owner = state;
  auto* held = new DrawObject(std::move(object));
  std::lock_guard<std::mutex> lock(g_canvasLock);
  state->objects.insert(held);
  *made = reinterpret_cast<Ref>(held);
  return kSPNoError;
}

bool IsFiniteColor(const DRAWBOT_ColorRGBA* color) {
  return color != nullptr && std::isfinite(color->red) && std::isfinite(color->green) && std::isfinite(color->blue) &&
         std::isfinite(color->alpha);
}

void SetColor(cairo_t* cairo, const DRAWBOT_ColorRGBA& color) {
  cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
}

void TracePath(cairo_t* cairo, const DrawObject& path) {
  // A fresh path keeps anything left in the context from an earlier fill or stroke out of this
  // shape.
  cairo_new_path(cairo);
  for (const PathStep& step : path.steps) {
    switch (step.kind) {
      case PathStep::Move:
        cairo_move_to(cairo, step.x, step.y);
        break;
      case PathStep::Line:
        cairo_line_to(cairo, step.x, step.y);
        break;
      case PathStep::Arc: {
        // Angles go from degrees to radians and the end is start plus sweep: start 90 with sweep
        // -180 runs from π/2 down to -π/2. A negative sweep needs cairo_arc_negative, because
        // cairo_arc raises an end angle below the start by 2π and would draw the other way round.
        const double from = step.start * kPi / 180.0;
        const double to = (step.start + step.sweep) * kPi / 180.0;
        if (step.sweep >= 0) {
          cairo_arc(cairo, step.x, step.y, step.radius, from, to);
        } else {
          cairo_arc_negative(cairo, step.x, step.y, step.radius, from, to);
        }
        break;
      }
      case PathStep::Close:
        cairo_close_path(cairo);
        break;
    }
  }
}

// UTF-16 (zero-terminated, at most kMaxTextUnits units) as UTF-8; lone surrogates become U+FFFD.
bool Utf8Of(const DRAWBOT_UTF16Char* text, std::string* out) {
  // The limit counts UTF-16 units, so at most 4096 units pass and text with no terminator within
  // that stretch is refused rather than read further.
  for (size_t i = 0; text[i] != 0; ++i) {
    if (i >= kMaxTextUnits) return false;
    uint32_t code = text[i];
    // A high surrogate followed by a low one becomes one code point: D800 DC00 gives 0x10000 + (0
    // << 10) + 0 = 0x10000, which the last branch writes as F0 90 80 80. A high surrogate is
    // nonzero, so text[i + 1] is at worst the terminator.
    if (code >= 0xD800 && code <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    // The byte count follows the code point's range; 0xE9, for example, is below 0x800 and becomes
    // C3 A9.
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (code >> 18));
      *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return true;
}

// ---- the draw suite ----

SPErr GetSupplier(DRAWBOT_DrawRef drawing, DRAWBOT_SupplierRef* supplier) {
  Callbacks::Enter("GetSupplier");
  if (supplier == nullptr) return kSPBadParameterError;
  *supplier = nullptr;
  DrawbotCanvas::State* state = CanvasOf(drawing);
  if (state == nullptr) return kSPBadParameterError;
  *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(state);
  return kSPNoError;
}

SPErr GetSurface(DRAWBOT_DrawRef drawing, DRAWBOT_SurfaceRef* surface) {
  Callbacks::Enter("GetSurface");
  if (surface == nullptr) return kSPBadParameterError;
  *surface = nullptr;
  DrawbotCanvas::State* state = CanvasOf(drawing);
  if (state == nullptr) return kSPBadParameterError;
  *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(state);
  return kSPNoError;
}

// ---- the supplier suite ----

SPErr NewPen(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, float size, DRAWBOT_PenRef* pen) {
  Callbacks::Enter("NewPen");
  // A width of zero is accepted; a negative or non-finite width, or any non-finite colour channel,
  // is refused before anything is made.
  if (!IsFiniteColor(color) || !std::isfinite(size) || size < 0) return kSPBadParameterError;
  return Make(supplier, DrawObject{DrawObject::Pen, nullptr, {}, *color, size}, pen);
}

SPErr NewBrush(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* brush) {
  Callbacks::Enter("NewBrush");
  if (!IsFiniteColor(color)) return kSPBadParameterError;
  return Make(supplier, DrawObject{DrawObject::Brush, nullptr, {}, *color, 0}, brush);
}

SPErr GetDefaultFontSize(DRAWBOT_SupplierRef supplier, float* size) {
  Callbacks::Enter("GetDefaultFontSize");
  if (size == nullptr || CanvasOf(supplier) == nullptr) return kSPBadParameterError;
  *size = kDrawbotDefaultFontSize;
  return kSPNoError;
}

SPErr NewDefaultFont(DRAWBOT_SupplierRef supplier, float size, DRAWBOT_FontRef* font) {
  Callbacks::Enter("NewDefaultFont");
  // A font records only its size; every font draws with the canvas's single loaded UiFont.
  if (!std::isfinite(size) || size <= 0) return kSPBadParameterError;
  return Make(supplier, DrawObject{DrawObject::Font, nullptr, {}, {}, size}, font);
}

SPErr NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path) {
  Callbacks::Enter("NewPath");
  return Make(supplier, DrawObject{DrawObject::Path, nullptr, {}, {}, 0}, path);
}

// Frees an object only while some live canvas still owns it, so releasing the same reference a
// second time returns kSPBadParameterError instead of deleting it again.
SPErr ReleaseObject(DRAWBOT_ObjectRef reference) {
  Callbacks::Enter("ReleaseObject");
  auto* object = reinterpret_cast<DrawObject*>(reference);
  std::lock_guard<std::mutex> lock(g_canvasLock);
  for (DrawbotCanvas::State* state : g_canvases) {
    if (state->objects.erase(object) != 0) {
      delete object;
      return kSPNoError;
    }
  }
  return kSPBadParameterError;
}

// ---- the surface suite ----

SPErr PaintRect(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA* color, const DRAWBOT_RectF32* rect) {
  Callbacks::Enter("PaintRect");
  DrawbotCanvas::State* state = CanvasOf(surface);
  if (state == nullptr || !IsFiniteColor(color) || rect == nullptr) return kSPBadParameterError;
  SetColor(state->cairo, *color);
  // Dropping any path left in the context makes the fill cover only this rectangle.
  cairo_new_path(state->cairo);
  cairo_rectangle(state->cairo, rect->left, rect->top, rect->width, rect->height);
  cairo_fill(state->cairo);
  return kSPNoError;
}

SPErr FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path, DRAWBOT_FillType fill) {
  Callbacks::Enter("FillPath");
  DrawbotCanvas::State* state = CanvasOf(surface);
  const DrawObject* paint = ObjectOf(brush, DrawObject::Brush);
  const DrawObject* shape = ObjectOf(path, DrawObject::Path);
  if (state == nullptr || paint == nullptr || shape == nullptr) return kSPBadParameterError;
  // Any fill type other than even-odd selects the winding rule.
  cairo_set_fill_rule(state->cairo,
                      fill == kDRAWBOT_FillType_EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  SetColor(state->cairo, paint->color);
  TracePath(state->cairo, *shape);
  cairo_fill(state->cairo);
  return kSPNoError;
}

SPErr StrokePath(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path) {
  Callbacks::Enter("StrokePath");
  DrawbotCanvas::State* state = CanvasOf(surface);
  const DrawObject* line = ObjectOf(pen, DrawObject::Pen);
  const DrawObject* shape = ObjectOf(path, DrawObject::Path);
  if (state == nullptr || line == nullptr || shape == nullptr) return kSPBadParameterError;
  SetColor(state->cairo, line->color);
  // The pen's width stays set on the context until the next stroke sets its own.
  cairo_set_line_width(state->cairo, line->size);
  TracePath(state->cairo, *shape);
  cairo_stroke(state->cairo);
  return kSPNoError;
}

// The truncation and the trailing float argument are not used; text that fails conversion, such as
// more than 4096 units, is refused before any drawing.
SPErr DrawString(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                 const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin, DRAWBOT_TextAlignment alignment,
                 DRAWBOT_TextTruncation, float) {
  Callbacks::Enter("DrawString");
  DrawbotCanvas::State* state = CanvasOf(surface);
  const DrawObject* paint = ObjectOf(brush, DrawObject::Brush);
  const DrawObject* face = ObjectOf(font, DrawObject::Font);
  std::string utf8;
  if (state == nullptr || paint == nullptr || face == nullptr || text == nullptr || origin == nullptr ||
      !std::isfinite(origin->x) || !std::isfinite(origin->y) || !Utf8Of(text, &utf8)) {
    return kSPBadParameterError;
  }
  SetColor(state->cairo, paint->color);
  // An alignment that is neither center nor right draws left-aligned.
  const HostDrawing::TextAlignment aligned = alignment == kDRAWBOT_TextAlignment_Center ? HostDrawing::TextAlignment::kCenter
                                             : alignment == kDRAWBOT_TextAlignment_Right ? HostDrawing::TextAlignment::kRight
                                                                                          : HostDrawing::TextAlignment::kLeft;
  state->font->Draw(state->cairo, utf8, face->size, origin->x, origin->y, aligned);
  return kSPNoError;
}

// ---- the path suite ----

SPErr AddStep(DRAWBOT_PathRef path, const PathStep& step) {
  // Every field is checked, including those a step kind ignores, so a Close step of zeros passes;
  // a negative radius is refused whatever the kind.
  DrawObject* object = ObjectOf(path, DrawObject::Path);
  const bool finite = std::isfinite(step.x) && std::isfinite(step.y) && std::isfinite(step.radius) &&
                      std::isfinite(step.start) && std::isfinite(step.sweep);
  if (object == nullptr || !finite || step.radius < 0) return kSPBadParameterError;
  object->steps.push_back(step);
  return kSPNoError;
}

SPErr MoveTo(DRAWBOT_PathRef path, float x, float y) {
  Callbacks::Enter("MoveTo");
  return AddStep(path, PathStep{PathStep::Move, x, y});
}

SPErr LineTo(DRAWBOT_PathRef path, float x, float y) {
  Callbacks::Enter("LineTo");
  return AddStep(path, PathStep{PathStep::Line, x, y});
}

SPErr AddArc(DRAWBOT_PathRef path, const DRAWBOT_PointF32* center, float radius, float start, float sweep) {
  Callbacks::Enter("AddArc");
  if (center == nullptr) return kSPBadParameterError;
  return AddStep(path, PathStep{PathStep::Arc, center->x, center->y, radius, start, sweep});
}

SPErr Close(DRAWBOT_PathRef path) {
  Callbacks::Enter("Close");
  return AddStep(path, PathStep{PathStep::Close});
}

// Entries follow the field order of each SDK suite struct, so their order here decides which
// function each slot calls.
const DRAWBOT_DrawbotSuite1 kDrawSuite = {&GetSupplier, &GetSurface};
const DRAWBOT_SupplierSuite1 kSupplierSuite = {&NewPen, &NewBrush, &GetDefaultFontSize,
                                               &NewDefaultFont, &NewPath, &ReleaseObject};
const DRAWBOT_SurfaceSuite1 kSurfaceSuite = {&PaintRect, &FillPath, &StrokePath, &DrawString};
const DRAWBOT_PathSuite1 kPathSuite = {&MoveTo, &LineTo, &AddArc, &Close};

}  // namespace

const DRAWBOT_DrawbotSuite1* DrawbotDrawSuite() { return &kDrawSuite; }
const DRAWBOT_SupplierSuite1* DrawbotSupplierSuite() { return &kSupplierSuite; }
const DRAWBOT_SurfaceSuite1* DrawbotSurfaceSuite() { return &kSurfaceSuite; }
const DRAWBOT_PathSuite1* DrawbotPathSuite() { return &kPathSuite; }

std::unique_ptr<DrawbotCanvas> DrawbotCanvas::Make(int width, int height, std::string* error) {
  auto state = std::make_unique<State>();
  // Cairo gives an error surface rather than null when creation fails, so the status is checked,
  // and the State's destructor still destroys that surface on the early return.
  state->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(state->surface) != CAIRO_STATUS_SUCCESS) {
    *error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " drawing surface";
    return nullptr;
  }
  state->cairo = cairo_create(state->surface);
  state->font = HostDrawing::UiFont::Load(error);
  // A failed font load frees the State here without it ever having been registered.
  if (!state->font) return nullptr;
  cairo_set_antialias(state->cairo, CAIRO_ANTIALIAS_GRAY);
  {
    // Registration comes last, so CanvasOf never finds a canvas that lacks its context or font.
    std::lock_guard<std::mutex> lock(g_canvasLock);
    g_canvases.insert(state.get());
  }
  return std::unique_ptr<DrawbotCanvas>(new DrawbotCanvas(std::move(state)));
}

DrawbotCanvas::DrawbotCanvas(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// The body runs before m_state is destroyed, so the State leaves the set before teardown and no
// suite call can find it half destroyed; objects still held are freed by the State's destructor.
DrawbotCanvas::~DrawbotCanvas() {
  std::lock_guard<std::mutex> lock(g_canvasLock);
  g_canvases.erase(m_state.get());
}

// Context and DrawRef give the same State pointer, so CanvasOf accepts either.
PF_ContextH DrawbotCanvas::Context() { return reinterpret_cast<PF_ContextH>(m_state.get()); }

DRAWBOT_DrawRef DrawbotCanvas::DrawRef() { return reinterpret_cast<DRAWBOT_DrawRef>(m_state.get()); }

int DrawbotCanvas::LiveObjects() const {
  // Suite calls change the objects set under g_canvasLock, so counting takes it as well.
  std::lock_guard<std::mutex> lock(g_canvasLock);
  return static_cast<int>(m_state->objects.size());
}

Tools::Picture DrawbotCanvas::ToPicture() {
  // Flushing makes pending Cairo drawing reach the surface memory before it is read; rows are
  // addressed by stride, which may exceed four bytes times the width.
  cairo_surface_flush(m_state->surface);
  const int width = cairo_image_surface_get_width(m_state->surface);
  const int height = cairo_image_surface_get_height(m_state->surface);
  const int stride = cairo_image_surface_get_stride(m_state->surface);
  const unsigned char* data = cairo_image_surface_get_data(m_state->surface);
  Tools::Picture picture(width, height, false);
  for (int y = 0; y < height; ++y) {
    const unsigned char* from = data + static_cast<size_t>(y) * stride;
    uint8_t* to = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      // Cairo keeps premultiplied B, G, R, A bytes on this little-endian platform.
      const int alpha = from[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        // Undoes premultiplication with rounding, clamped to 255: a byte of 64 at alpha 128 gives
        // (64 × 255 + 64) / 128 = 128. A fully transparent pixel becomes zero in every channel.
        to[4 * x + c] = alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, (from[4 * x + c] * 255 + alpha / 2) / alpha));
      }
      to[4 * x + 3] = static_cast<uint8_t>(alpha);
    }
  }
  return picture;
}

}  // namespace EditorEmulation
