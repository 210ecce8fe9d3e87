// The drawn "Options" strip through the plug-in's event handler: what it
// draws on the editor's Drawbot canvas (in the application's colours or the
// fallback greys), where its buttons sit in each editor, which clicks open
// the information or the help, and the cursor over them.
#include <gtest/gtest.h>

#include "Hosts/AfterEffects/DrawbotCanvas.h"
#include "Hosts/AfterEffects/ErrorCapture.h"
#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

// The control's frame: L = 10, T = 4.
constexpr PF_Rect kFrame{10, 4, 250, 24};
constexpr int kOptionsPosition = 1;

PF_EventExtra ControlEvent(PF_EventType type, PF_Point point = PF_Point{0, 0}) {
  PF_EventExtra event{};
  event.e_type = type;
  event.effect_win.index = kOptionsPosition;
  event.effect_win.area = PF_EA_CONTROL;
  event.effect_win.current_frame = kFrame;
  event.u.do_click.screen_point = point;
  if (type == PF_Event_ADJUST_CURSOR) event.u.adjust_cursor.screen_point = point;
  return event;
}

// A plug-in of the test layout applied in an editor, and a canvas covering
// the control frame from the window's origin.
struct Strip {
  Applied applied;
  std::unique_ptr<DrawbotCanvas> canvas;
  Tools::Picture picture;
  PF_Err err = PF_Err_NONE;
  PF_EventOutFlags flags = 0;

  // Level of the first channel at (x, y), 0..255.
  int Level(int x, int y) const { return picture.Row(y)[4 * x]; }
  int Alpha(int x, int y) const { return picture.Row(y)[4 * x + 3]; }
};

std::unique_ptr<Strip> Draw(Application application, const std::set<std::string>& withheld = {}) {
  auto strip = std::make_unique<Strip>();
  HostConfig config = ConfigFor(application);
  config.withheld = withheld;
  strip->applied = Apply(LayoutFolder(), kPlain, config);
  std::string error;
  strip->canvas = DrawbotCanvas::Make(kFrame.right + 1, kFrame.bottom + 1, &error);
  if (!strip->applied.instance || !strip->canvas) {
    ADD_FAILURE() << error;
    return strip;
  }
  PF_EventExtra draw = ControlEvent(PF_Event_DRAW);
  draw.contextH = strip->canvas->Context();
  strip->err = strip->applied.instance->Event(draw, strip->canvas.get()).err;
  strip->flags = draw.evt_out_flags;
  strip->picture = strip->canvas->ToPicture();
  return strip;
}

struct ColorCase {
  const char* name;
  Application application;
  bool appColors;  // the "PF AE App Suite" is offered
  int offset;      // of the buttons from the frame's left
  int face, outline;
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.name; }

// The emulating host's button colours are 0x2A2A (outline) and 0x8080 (face);
// the plug-in's fallbacks 0x2626 and 0x7F7F.
const ColorCase kColors[] = {
    {"after effects colours", Application::AfterEffects, true, 0, 0x80, 0x2A},
    {"premiere pro colours", Application::PremierePro, true, 36, 0x80, 0x2A},
    {"fallback greys", Application::AfterEffects, false, 0, 0x7F, 0x26},
    {"fallback greys in premiere elements", Application::PremiereElements, false, 36, 0x7F, 0x26},
};

class StripColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(StripColorTest, DrawsTwoButtonsOnTheBackground) {
  const ColorCase& c = GetParam();
  ScratchHome home(LayoutFolder());
  const std::unique_ptr<Strip> strip =
      Draw(c.application, c.appColors ? std::set<std::string>{} : std::set<std::string>{kPFAppSuite});
  ASSERT_EQ(strip->err, PF_Err_NONE);
  EXPECT_EQ(strip->flags, PF_EO_HANDLED_EVENT);
  EXPECT_EQ(strip->canvas->LiveObjects(), 0);
  EXPECT_EQ(strip->applied.host->Violations(), std::vector<std::string>{});
  const int left = kFrame.left + c.offset, top = kFrame.top;
  for (int button = 0; button < 2; ++button) {
    const int x = left + 70 * button;
    SCOPED_TRACE("button " + std::to_string(button));
    EXPECT_EQ(strip->Level(x + 5, top + 5), c.face);          // the face, clear of the label
    EXPECT_EQ(strip->Level(x + 30, top + 1), c.outline);      // the top edge
    EXPECT_EQ(strip->Level(x + 30, top + 18), c.outline);     // the bottom edge
    int bright = 0;                                           // the label's pixels
    for (int y = top + 2; y < top + 17; ++y) {
      for (int dx = 15; dx < 45; ++dx) bright += strip->Level(x + dx, y) > 0xC0 ? 1 : 0;
    }
    EXPECT_GT(bright, 10);
  }
  EXPECT_EQ(strip->Level(left + 65, top + 10), 29);  // the gap shows the background
  EXPECT_EQ(strip->Alpha(kFrame.left, kFrame.bottom), 255);
  EXPECT_EQ(strip->Alpha(kFrame.left - 1, kFrame.top), 0);  // nothing outside the frame
}

INSTANTIATE_TEST_SUITE_P(Colors, StripColorTest, ::testing::ValuesIn(kColors), CaseName<ColorCase>);

TEST(StripDrawing, WithoutTheDrawbotSuitesNothingIsDrawnAndTheErrorReturned) {
  ScratchHome home(LayoutFolder());
  const std::unique_ptr<Strip> strip = Draw(Application::AfterEffects, {kDRAWBOT_SurfaceSuite});
  EXPECT_EQ(strip->err, PF_Err_BAD_CALLBACK_PARAM);
  for (int y = 0; y < strip->picture.Height(); ++y) {
    for (int x = 0; x < strip->picture.Width(); ++x) ASSERT_EQ(strip->Alpha(x, y), 0) << x << "," << y;
  }
  // Whatever the plug-in acquired it gave back.
  EXPECT_EQ(strip->applied.host->Violations(), std::vector<std::string>{});
}

struct ClickCase {
  const char* name;
  Application application;
  int dx, dy;  // from the frame's top left
  const char* shown;  // a line of what the click shows; empty: nothing
  PF_CursorType cursor;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

const ClickCase kClicks[] = {
    {"info in after effects", Application::AfterEffects, 30, 10, "Capabilities:", PF_Cursor_FINGER_POINTER},
    {"help in after effects", Application::AfterEffects, 100, 10, "A filter of one input.", PF_Cursor_FINGER_POINTER},
    {"info in premiere pro", Application::PremierePro, 66, 10, "Capabilities:", PF_Cursor_FINGER_POINTER},
    {"help in premiere pro", Application::PremierePro, 136, 10, "A filter of one input.", PF_Cursor_FINGER_POINTER},
    {"left of premiere's buttons", Application::PremierePro, 30, 10, "", PF_Cursor_ARROW},
    {"on the top edge", Application::AfterEffects, 30, 1, "", PF_Cursor_ARROW},
    {"on the bottom edge", Application::AfterEffects, 30, 18, "", PF_Cursor_ARROW},
    {"on the right edge", Application::AfterEffects, 60, 10, "", PF_Cursor_ARROW},
    {"in the gap", Application::AfterEffects, 65, 10, "", PF_Cursor_ARROW},
    {"just inside the corner", Application::AfterEffects, 1, 2, "Capabilities:", PF_Cursor_FINGER_POINTER},
};

class StripClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(StripClickTest, OpensWhatTheButtonSaysAndShowsTheHand) {
  const ClickCase& c = GetParam();
  ScratchHome home(LayoutFolder());
  Applied applied = Apply(LayoutFolder(), kPlain, ConfigFor(c.application));
  ASSERT_TRUE(applied.instance);
  const PF_Point point{kFrame.left + c.dx, kFrame.top + c.dy};
  PF_EventExtra cursor = ControlEvent(PF_Event_ADJUST_CURSOR, point);
  ASSERT_EQ(applied.instance->Event(cursor).err, PF_Err_NONE);
  EXPECT_EQ(cursor.u.adjust_cursor.set_cursor, c.cursor);

  PF_EventExtra click = ControlEvent(PF_Event_DO_CLICK, point);
  ErrorCapture capture;
  const PF_Err err = applied.instance->Event(click).err;
  const std::string shown = capture.Take();
  EXPECT_EQ(err, PF_Err_NONE);
  if (c.shown[0] == '\0') {
    EXPECT_EQ(shown, "");
  } else {
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_NE(shown.find("Plain"), std::string::npos) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, StripClickTest, ::testing::ValuesIn(kClicks), CaseName<ClickCase>);

TEST(StripClick, OutsideTheControlAreaNothingHappens) {
  ScratchHome home(LayoutFolder());
  Applied applied = Apply(LayoutFolder(), kPlain, ConfigFor(Application::AfterEffects));
  ASSERT_TRUE(applied.instance);
  PF_EventExtra click = ControlEvent(PF_Event_DO_CLICK, PF_Point{kFrame.left + 30, kFrame.top + 10});
  click.effect_win.area = PF_EA_PARAM_TITLE;
  PF_EventExtra cursor = ControlEvent(PF_Event_ADJUST_CURSOR, PF_Point{kFrame.left + 30, kFrame.top + 10});
  cursor.effect_win.area = PF_EA_PARAM_TITLE;
  cursor.u.adjust_cursor.set_cursor = -1;
  ErrorCapture capture;
  EXPECT_EQ(applied.instance->Event(click).err, PF_Err_NONE);
  EXPECT_EQ(capture.Take(), "");
  EXPECT_EQ(applied.instance->Event(cursor).err, PF_Err_NONE);
  EXPECT_EQ(cursor.u.adjust_cursor.set_cursor, -1);
}

}  // namespace
}  // namespace AETest
