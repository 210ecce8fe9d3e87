#include "Plugins/MLT/Transition.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "Plugins/MLT/EffectRun.h"
#include "Plugins/MLT/PropertyValues.h"
#include "Plugins/MLT/RgbaFrames.h"
#include "Plugins/MLT/ServiceNames.h"

namespace MltPlugin {

namespace {

using Tools::Status;

// The property that holds a transition's state (private to MLT: it starts
// with an underscore, so it is never saved).
constexpr char kStateProperty[] = "_corvane";
// MLT's mark of a video-only transition.
constexpr int kVideoTransition = 1;

// A transition's own state, owned by its properties. MLT may ask for the
// images of several frames at once; one renders at a time.
struct TransitionState {
  explicit TransitionState(std::string key) : run(std::move(key)) {}

  std::mutex mutex;
  EffectRun run;
  std::string lastLogged;
};

void DeleteState(void* state) { delete static_cast<TransitionState*>(state); }

TransitionState& StateOf(mlt_transition transition) {
  return *static_cast<TransitionState*>(
      mlt_properties_get_data(MLT_TRANSITION_PROPERTIES(transition), kStateProperty, nullptr));
}

Status ParseRenderMode(const char* text, Tools::RenderMode& mode) {
  const std::string name = text ? text : "";
  if (name.empty() || name == "cpu") mode = Tools::RenderMode::kCpu;
  else if (name == "gpu") mode = Tools::RenderMode::kGpu;
  else if (name == "oop") mode = Tools::RenderMode::kOop;
  else return Status::Error("unknown " + std::string(kRenderModeProperty) + " '" + name + "': expected cpu, gpu or oop");
  return Status::Ok();
}

// Renders the frame at the A frame's position over `aImage` (RGBA, `width`
// x `height`) from it and `bImage` (the same size).
Status RenderOver(mlt_transition transition, TransitionState& state, mlt_frame aFrame, uint8_t* aImage,
                  const uint8_t* bImage, int width, int height) {
  mlt_properties properties = MLT_TRANSITION_PROPERTIES(transition);
  Tools::RenderMode mode = Tools::RenderMode::kCpu;
  Status status = ParseRenderMode(mlt_properties_get(properties, kRenderModeProperty), mode);
  if (status.ok()) status = state.run.Prepare();
  if (!status.ok()) return status;

  FramePlace place;
  place.length = std::max(1, static_cast<int>(mlt_transition_get_length(transition)));
  place.position = std::clamp(static_cast<int>(mlt_transition_get_position(transition, aFrame)), 0, place.length - 1);
  const double fps = mlt_profile_fps(mlt_service_profile(MLT_TRANSITION_SERVICE(transition)));
  if (fps > 0) place.fps = fps;
  std::vector<EffectParam> values;
  status = ReadParamValues(properties, state.run.Effect(), place, values);
  if (!status.ok()) return status;

  RenderInfo info = Tools::MakeRenderInfo(static_cast<double>(place.position + 1) / (place.length + 1),
                                          place.position, place.length, place.fps);
  const double aspect = mlt_frame_get_aspect_ratio(aFrame);
  if (aspect > 0) info.aspectRatio = aspect;

  Tools::Picture a = PictureFromRgba(aImage, width, height);
  Tools::Picture b = PictureFromRgba(bImage, width, height);
  Tools::Picture out(width, height, false);
  status = state.run.Render(mode, std::move(values), a, b, out, info);
  if (status.ok()) PictureToRgba(out, aImage);
  return status;
}

// Says once, for each different reason in a row, why a frame shows A.
void LogFailure(mlt_transition transition, TransitionState& state, const Status& status) {
  if (status.message() == state.lastLogged) return;
  state.lastLogged = status.message();
  mlt_log(MLT_TRANSITION_SERVICE(transition), MLT_LOG_ERROR, "%s; showing the A clip\n", status.message().c_str());
}

int GetImage(mlt_frame aFrame, uint8_t** image, mlt_image_format* format, int* width, int* height, int writable) {
  mlt_frame bFrame = mlt_frame_pop_frame(aFrame);
  auto transition = static_cast<mlt_transition>(mlt_frame_pop_service(aFrame));
  *format = mlt_image_rgba;
  const int error = mlt_frame_get_image(aFrame, image, format, width, height, 1);
  if (error || !transition) return error;

  // Both images are had before the lock: only the render is one at a time.
  uint8_t* bImage = nullptr;
  mlt_image_format bFormat = mlt_image_rgba;
  int bWidth = *width, bHeight = *height;
  const bool haveB = bFrame && !mlt_frame_get_image(bFrame, &bImage, &bFormat, &bWidth, &bHeight, 0) && bImage &&
                     bFormat == mlt_image_rgba;
  TransitionState& state = StateOf(transition);
  std::lock_guard<std::mutex> lock(state.mutex);
  Status status = Status::Ok();
  if (*format != mlt_image_rgba) {
    status = Status::Error(std::string("the A image came as ") + mlt_image_format_name(*format) + ", not RGBA");
  } else if (!haveB) {
    status = Status::Error("cannot get the B image as RGBA");
  } else if (bWidth != *width || bHeight != *height) {
    status = Status::Error("the A and B images differ in size (" + std::to_string(*width) + "x" +
                           std::to_string(*height) + " and " + std::to_string(bWidth) + "x" +
                           std::to_string(bHeight) + ")");
  } else {
    status = RenderOver(transition, state, aFrame, *image, bImage, *width, *height);
  }
  if (!status.ok()) LogFailure(transition, state, status);
  return 0;
}

mlt_frame Process(mlt_transition transition, mlt_frame aFrame, mlt_frame bFrame) {
  mlt_frame_push_service(aFrame, transition);
  mlt_frame_push_frame(aFrame, bFrame);
  mlt_frame_push_get_image(aFrame, GetImage);
  return aFrame;
}

}  // namespace

void* CreateTransition(mlt_profile, mlt_service_type, const char* id, const void*) {
  const std::string key = KeyOfServiceId(id ? id : "");
  mlt_transition transition = mlt_transition_new();
  if (!transition || key.empty()) {
    if (transition) mlt_transition_close(transition);
    return nullptr;
  }
  mlt_properties properties = MLT_TRANSITION_PROPERTIES(transition);
  mlt_properties_set_data(properties, kStateProperty, new TransitionState(key), 0, DeleteState, nullptr);
  mlt_properties_set_int(properties, "_transition_type", kVideoTransition);
  transition->process = Process;
  return transition;
}

}  // namespace MltPlugin
