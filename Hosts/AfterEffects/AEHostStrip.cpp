// `aehost ui`: the plug-in's drawn control in the effect controls. The host
// sends the drawing event for the parameter with a custom control, on a
// canvas of the control's frame, and writes what the plug-in drew; a click
// is preceded by the cursor event at its point, and what the plug-in showed
// for it (the plug-in manager shows information and help on standard error,
// this platform's stand-in for a window) is caught and reported.
#include <string>

#include "Hosts/AfterEffects/AEHostSession.h"
#include "Hosts/AfterEffects/DrawbotCanvas.h"
#include "Hosts/AfterEffects/ErrorCapture.h"
#include "Tools/OutputCheck.h"
#include "Tools/PngIO.h"

namespace EditorEmulation {
namespace {

// The control's frame in the effect controls: 240 pixels wide, 20 high.
constexpr PF_Rect kControlFrame{0, 0, 240, 19};

// The position of the first parameter the plug-in draws itself, or -1.
int CustomControlPosition(const std::vector<HostParam>& params) {
  for (size_t position = 1; position < params.size(); ++position) {
    if ((params[position].def.ui_flags & PF_PUI_CONTROL) != 0) return static_cast<int>(position);
  }
  return -1;
}

PF_EventExtra ControlEvent(PF_EventType type, int position) {
  PF_EventExtra event{};
  event.e_type = type;
  event.effect_win.index = position;
  event.effect_win.area = PF_EA_CONTROL;
  event.effect_win.current_frame = kControlFrame;
  return event;
}

// What a click showed: the effect's information, its help, or nothing.
std::string ClickAction(const std::string& shown) {
  if (shown.empty()) return "nothing";
  return shown.find("\nCapabilities: ") != std::string::npos ? "info" : "help";
}

std::string Indented(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    out += "  " + text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

bool Click(Session& session, int position, PF_Point point, std::string* report, std::string* error) {
  PF_EventExtra cursor = ControlEvent(PF_Event_ADJUST_CURSOR, position);
  cursor.u.adjust_cursor.screen_point = point;
  CommandResult result = session.Instance().Event(cursor);
  if (result.err != PF_Err_NONE) return Fail(error, session.Who() + ": " + session.Host().Describe("the cursor event", result));
  PF_EventExtra click = ControlEvent(PF_Event_DO_CLICK, position);
  click.u.do_click.screen_point = point;
  click.u.do_click.num_clicks = 1;
  ErrorCapture capture;
  result = session.Instance().Event(click);
  const std::string shown = capture.Take();
  if (result.err != PF_Err_NONE) return Fail(error, session.Who() + ": " + session.Host().Describe("the click", result));
  *report = "click at " + std::to_string(point.h) + "," + std::to_string(point.v) + ": cursor " +
            std::to_string(cursor.u.adjust_cursor.set_cursor) + ", " + ClickAction(shown) + "\n" + Indented(shown);
  return CheckViolations(session.Host(), session.Who(), error);
}

}  // namespace

bool RunStripCommand(const AEHostOptions& options, std::string* out, std::string* error) {
  if (!Tools::HasPngExtension(options.out)) return Fail(error, "the strip must be a .png file");
  const Tools::Status writable = Tools::CheckOutputs({}, {options.out});
  if (!writable.ok()) return Fail(error, writable.message());
  Session session;
  if (!session.Open(options, error) || !session.SetUp(error)) return false;
  const int position = CustomControlPosition(session.Instance().Params());
  if (position < 0) return Fail(error, session.Who() + " draws no control of its own");
  std::unique_ptr<DrawbotCanvas> canvas =
      DrawbotCanvas::Make(kControlFrame.right - kControlFrame.left, kControlFrame.bottom - kControlFrame.top + 1, error);
  if (!canvas) return false;

  PF_EventExtra draw = ControlEvent(PF_Event_DRAW, position);
  draw.contextH = canvas->Context();
  const CommandResult result = session.Instance().Event(draw, canvas.get());
  if (result.err != PF_Err_NONE) return Fail(error, session.Who() + ": " + session.Host().Describe("the drawing event", result));
  if ((draw.evt_out_flags & PF_EO_HANDLED_EVENT) == 0) return Fail(error, session.Who() + " did not handle the drawing event");
  if (canvas->LiveObjects() != 0) {
    return Fail(error, session.Who() + " left " + std::to_string(canvas->LiveObjects()) + " drawing objects unreleased");
  }
  if (!CheckViolations(session.Host(), session.Who(), error)) return false;

  std::string clicked;
  if (options.click && !Click(session, position, *options.click, &clicked, error)) return false;
  const Tools::Status written = Tools::WritePng(options.out, canvas->ToPicture());
  if (!written.ok()) return Fail(error, written.message());
  *out = session.Heading() + "wrote " + options.out + " (" + std::to_string(kControlFrame.right - kControlFrame.left) +
         "x" + std::to_string(kControlFrame.bottom - kControlFrame.top + 1) + ")\n" + clicked;
  return true;
}

}  // namespace EditorEmulation
