// An effect library for the After Effects plug-in tests (family "AETest"),
// each effect made to show one part of what the plug-in does with effect
// descriptions:
//   0 "Every Type"       a filter with a parameter of every type, a group and
//                        three presets; answers IID_EffectUniqueId
//   1 "Plain"            a filter with no parameters and no presets
//   2 "Odd Records"      a filter with records a host cannot take as they are:
//                        a type above kParamGroup, a group end without a start,
//                        a name past 31 characters, a pop-up of 12 items with
//                        an unterminated 20-character name, a free point
//   3 "Test Transition"  a transition with a parameter of a type above
//                        kParamGroup before its point; answers IID_EffectUniqueId
//   4 "Many"             a filter with 300 checkboxes
//   5 "Channel Probe"    a filter that knows only B-first frames: it turns
//                        the colours round (red from green, green from blue,
//                        blue from red)
//   6 "Alpha First Probe" the same turn for frames of either order, handed
//                        back premultiplied (and marked so)
//   7 "Frame Probe"      a transition that reads a frame at an earlier time:
//                        its output mixes the first and second input by the
//                        progress and keeps the earlier frame's red in green
//   8 "Echo Probe"       the channel turn of a filter that reads a frame at
//                        an earlier time, whose red it keeps in green
// The probes record what their last render was given (AETestLastRender).
// Every effect made is counted (AETestEffectsMade), so tests can tell
// whether a command made a host object.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/EffectLibrary.h"
#include "tests/AfterEffects/TestEffectRecord.h"

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_alive{0};

struct Param {
  const char* name;
  EffectParam value;
  float minValue = 0;
  float maxValue = 1;
  std::vector<const char*> items = {};
  int itemCount = 0;
  bool groupEnd = false;
};

struct Preset {
  const char* name;
  std::vector<EffectParam> values;  // one per parameter, in order
};

struct Description {
  const char* name;
  uint32_t caps;
  bool uniqueId;
  std::vector<Param> params;
  std::vector<Preset> presets;
};

EffectParam Point(float x, float y) { return MakePointParam(x, y); }
EffectParam Popup(int choice) { return MakeIntParam(kParamPopup, choice); }
EffectParam Slider(float fraction) { return MakeSliderParam(fraction); }
EffectParam Color(int32_t bgr) { return MakeIntParam(kParamColor, bgr); }
EffectParam Checkbox(bool on) { return MakeCheckboxParam(on); }
EffectParam Group() { return MakeIntParam(kParamGroup, 0); }
EffectParam Unknown(uint32_t type) {
  EffectParam value{};
  value.type = type;
  return value;
}

// Byte 31 of the name falls inside its "é".
const char kLongName[] = "Überlänge: a name far past téa longer end";

std::vector<Description> MakeDescriptions() {
  std::vector<Description> all;
  all.push_back({"Every Type", kEffectCapARGB8, true,
                 {{"Center", Point(0.505f, 0.25f)},
                  {"Mode", Popup(1), 0, 1, {"Add", "Mix", "Screen"}, 3},
                  {"Amount", Slider(0.5f), 10, 20},
                  {"Tint", Color(0x00336699)},
                  {"Invert", Checkbox(true)},
                  {"Extras", Group()},
                  {"Fixed", Slider(0.25f), 5, 5},
                  {"Extras", Group(), 0, 1, {}, 0, true}},
                 {{"First", {Point(0.505f, 0.25f), Popup(1), Slider(0.5f), Color(0x00336699), Checkbox(true), Group(),
                             Slider(0.25f), Group()}},
                  {"Second", {Point(0.25f, 0.75f), Popup(2), Slider(0.0f), Color(0x00FF0000), Checkbox(false), Group(),
                              Slider(0.25f), Group()}},
                  {"Third", {Point(1.0f, 1.0f), Popup(0), Slider(1.0f), Color(0x000000FF), Checkbox(true), Group(),
                             Slider(0.25f), Group()}}}});
  all.push_back({"Plain", 0, false, {}, {}});
  std::vector<const char*> twelve = {"ABCDEFGHIJKLMNOPQRST", "Two", "Three", "Four", "Five", "Six",
                                     "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"};
  all.push_back({"Odd Records", kEffectCapFloat | kEffectCapFreePoints, false,
                 {{"Before", Slider(0.5f)},
                  {"Curve Editor", Unknown(7)},
                  {"Stray", Group(), 0, 1, {}, 0, true},
                  {kLongName, Popup(3), 0, 1, twelve, 12},
                  {"Free Point", Point(1.25f, -0.5f)},
                  {"After", Checkbox(false)}},
                 {{"Low", {Slider(0.0f), Unknown(7), Group(), Popup(9), Point(1.25f, -0.5f), Checkbox(true)}},
                  {"High", {Slider(1.0f), Unknown(7), Group(), Popup(0), Point(0.9f, 0.8f), Checkbox(false)}}}});
  all.push_back({"Test Transition", kEffectCapTransition | kEffectCapARGB32, true,
                 {{"Softness", Slider(0.1f)},
                  {"Hidden Curve", Unknown(6)},
                  {"Center", Point(0.5f, 0.5f)},
                  {"Direction", Popup(0), 0, 1, {"In", "Out"}, 2}},
                 {{"Soft", {Slider(0.1f), Unknown(6), Point(0.5f, 0.5f), Popup(0)}},
                  {"Hard", {Slider(0.0f), Unknown(6), Point(0.25f, 0.5f), Popup(1)}}}});
  Description many{"Many", 0, false, {}, {}};
  for (int i = 0; i < 300; ++i) many.params.push_back({"Box", Checkbox(i % 2 == 0)});
  all.push_back(many);
  all.push_back({"Channel Probe", kEffectCapFloat, false, {}, {}});
  all.push_back({"Alpha First Probe", kEffectCapFloat | kEffectCapARGB8 | kEffectCapARGB32 | kEffectCapPremultOutput,
                 false, {}, {}});
  all.push_back({"Frame Probe", kEffectCapTransition | kEffectCapFloat | kEffectCapARGB8 | kEffectCapARGB32 |
                                    kEffectCapUsesFrames,
                 false, {}, {}});
  all.push_back({"Echo Probe", kEffectCapFloat | kEffectCapARGB8 | kEffectCapARGB32 | kEffectCapUsesFrames, false, {},
                 {}});
  return all;
}

const std::vector<Description>& Descriptions() {
  static const std::vector<Description> all = MakeDescriptions();
  return all;
}

// ---- the probes' pixels ----

std::mutex g_recordLock;
AETestRenderRecord g_record;

// Where B, G, R and A sit in a pixel of the frame's order.
void ChannelSlots(const FrameParams& frame, int slots[4]) {
  const bool alphaFirst = IsAlphaFirstFormat(frame.format);
  for (int c = 0; c < 4; ++c) slots[c] = alphaFirst ? 3 - c : c;
}

float ReadChannel(const FrameParams& frame, int x, int y, int slot) {
  const unsigned char* pixel =
      static_cast<const unsigned char*>(frame.buffer) + static_cast<std::ptrdiff_t>(y) * frame.span + x * frame.depth;
  if (frame.depth == 4) return pixel[slot] / 255.0f;
  float value;
  std::memcpy(&value, pixel + 4 * slot, sizeof value);
  return value;
}

void WriteChannel(const FrameParams& frame, int x, int y, int slot, float value) {
  unsigned char* pixel =
      static_cast<unsigned char*>(frame.buffer) + static_cast<std::ptrdiff_t>(y) * frame.span + x * frame.depth;
  if (frame.depth == 4) {
    pixel[slot] = static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  } else {
    std::memcpy(pixel + 4 * slot, &value, sizeof value);
  }
}

bool IsAllZero(const FrameParams& frame) {
  for (int y = 0; y < frame.height; ++y) {
    const unsigned char* row = static_cast<const unsigned char*>(frame.buffer) + static_cast<std::ptrdiff_t>(y) * frame.span;
    for (int i = 0; i < frame.width * frame.depth; ++i) {
      if (row[i] != 0) return false;
    }
  }
  return true;
}

// B, G, R, A of one pixel.
void ReadPixel(const FrameParams& frame, int x, int y, float bgra[4]) {
  int slots[4];
  ChannelSlots(frame, slots);
  for (int c = 0; c < 4; ++c) bgra[c] = ReadChannel(frame, x, y, slots[c]);
}

void WritePixel(const FrameParams& frame, int x, int y, const float bgra[4]) {
  int slots[4];
  ChannelSlots(frame, slots);
  for (int c = 0; c < 4; ++c) WriteChannel(frame, x, y, slots[c], bgra[c]);
}

void RecordRender(IVideoHost* host, const FrameParams* in1, const FrameParams* in2, const FrameParams* out,
                  const RenderInfo* info, uint32_t caps) {
  std::lock_guard<std::mutex> lock(g_recordLock);
  g_record = AETestRenderRecord{};
  ++g_record.renders;
  g_record.in1 = *in1;
  g_record.out = *out;
  g_record.info = *info;
  g_record.hadSecond = in2 != nullptr;
  if (in2 != nullptr) {
    g_record.in2 = *in2;
    g_record.secondAllZero = in2->buffer != nullptr && IsAllZero(*in2);
  }
  // A probe that knows only B-first frames must never see A-first ones.
  g_record.wrongOrder = (caps & kEffectCapARGB8) == 0 &&
                        (IsAlphaFirstFormat(in1->format) || IsAlphaFirstFormat(out->format));
  g_record.hostName = host != nullptr ? host->GetHostInfo().name : nullptr;
}

// The earlier frame through the host: its first pixel, or false.
bool ReadEarlierFrame(IVideoHost* host, const RenderInfo& info, float bgra[4]) {
  RenderInfo when = info;
  when.validFlags = kRenderInfoFrameNumber;
  when.frameNumber = info.frameNumber - 1;
  FrameParams frame{};
  void* handle = host->GetFrame(&when, &frame);
  {
    std::lock_guard<std::mutex> lock(g_recordLock);
    g_record.frame = frame;
    g_record.gotFrame = handle != nullptr && frame.buffer != nullptr;
  }
  if (handle == nullptr) return false;
  const bool read = frame.buffer != nullptr && frame.width > 0 && frame.height > 0;
  if (read) ReadPixel(frame, 0, 0, bgra);
  const bool released = host->ReleaseFrame(handle, &frame);
  std::lock_guard<std::mutex> lock(g_recordLock);
  g_record.releasedFrame = released && frame.buffer == nullptr;
  return read;
}

bool RenderProbe(const Description& description, IVideoHost* host, FrameParams* in1, FrameParams* in2,
                 FrameParams* out, RenderInfo* info) {
  if (in1 == nullptr || out == nullptr || info == nullptr || in1->buffer == nullptr || out->buffer == nullptr) return false;
  RecordRender(host, in1, in2, out, info, description.caps);
  const bool transition = (description.caps & kEffectCapTransition) != 0;
  float earlier[4] = {0, 0, 0, 0};
  const bool usesFrames = (description.caps & kEffectCapUsesFrames) != 0;
  const bool hasEarlier = usesFrames && host != nullptr && ReadEarlierFrame(host, *info, earlier);
  const float progress = static_cast<float>(info->progress);
  const bool premultiply = (description.caps & kEffectCapPremultOutput) != 0;
  for (int y = 0; y < out->height; ++y) {
    for (int x = 0; x < out->width; ++x) {
      float a[4], result[4];
      ReadPixel(*in1, x, y, a);
      if (transition) {
        float b[4] = {0, 0, 0, 0};
        if (in2 != nullptr && in2->buffer != nullptr) ReadPixel(*in2, x, y, b);
        for (int c = 0; c < 4; ++c) result[c] = a[c] + (b[c] - a[c]) * progress;
      } else {
        const float turned[4] = {a[2], a[0], a[1], a[3]};  // B from R, G from B, R from G
        std::memcpy(result, turned, sizeof result);
      }
      if (hasEarlier) result[1] = earlier[2];
      if (premultiply) {
        for (int c = 0; c < 3; ++c) result[c] *= result[3];
      }
      WritePixel(*out, x, y, result);
    }
  }
  out->premultAlpha = premultiply;
  return true;
}

class TestEffect : public ComObject<IVideoEffect, IEffectUniqueId> {
 public:
  explicit TestEffect(const Description& description) : m_description(description) {
    ++g_made;
    ++g_alive;
    AnswerInterface(IID_IUnknown, static_cast<IVideoEffect*>(this));
    AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
    if (description.uniqueId) AnswerInterface(IID_EffectUniqueId, static_cast<IEffectUniqueId*>(this));
  }
  ~TestEffect() override { --g_alive; }

  const char* GetName() override { return m_description.name; }
  uint32_t GetCaps() override { return m_description.caps; }
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override {
    if (setup == nullptr || index >= m_description.params.size()) return false;
    const Param& param = m_description.params[index];
    setup->defaultValue = param.value;
    if (param.value.type == kParamSlider) {
      setup->minValue = param.minValue;
      setup->maxValue = param.maxValue;
    } else if (param.value.type == kParamPopup) {
      setup->itemCount = param.itemCount;
      // Names fill their 20-byte slots; a 20-character name runs to the slot's end.
      for (size_t i = 0; i < param.items.size() && i < kMaxPopupItems; ++i) {
        std::memcpy(setup->items[i], param.items[i], strnlen(param.items[i], kPopupItemSize));
      }
    } else if (param.value.type == kParamGroup) {
      setup->groupEnd = param.groupEnd;
    }
    std::memcpy(setup->name, param.name, strnlen(param.name, sizeof setup->name - 1));
    return true;
  }
  bool Render(IVideoHost* host, FrameParams* in1, FrameParams* in2, FrameParams* out, RenderInfo* info) override {
    if (std::strstr(m_description.name, "Probe") == nullptr) return true;
    return RenderProbe(m_description, host, in1, in2, out, info);
  }
  const char* EnumPreset(unsigned int index) override {
    return index < m_description.presets.size() ? m_description.presets[index].name : nullptr;
  }
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) override {
    if (value == nullptr || preset >= m_description.presets.size()) return false;
    const std::vector<EffectParam>& values = m_description.presets[preset].values;
    if (param >= values.size()) return false;
    *value = values[param];
    return true;
  }
  void SetId(unsigned int id) override { m_id = id; }
  unsigned int GetId() override { return m_id; }

 private:
  const Description& m_description;
  unsigned int m_id = 0;
};

IVideoEffect* CreateTestEffect(uint32_t effectId) {
  if (effectId >= Descriptions().size()) return nullptr;
  return static_cast<IVideoEffect*>(new TestEffect(Descriptions()[effectId]));
}

bool CanUnloadTestEffects() { return g_alive.load() == 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const EffectLibraryDescriptor* GetEffectLibrary() {
  static const EffectLibraryDescriptor descriptor = {kEffectLibraryVersion, "AETest",
                                                     static_cast<uint32_t>(Descriptions().size()), &CreateTestEffect,
                                                     &CanUnloadTestEffects};
  return &descriptor;
}

// How many effects were made since the library was loaded.
extern "C" __attribute__((visibility("default"))) int AETestEffectsMade() { return g_made.load(); }

// What the probes' last render was given.
extern "C" __attribute__((visibility("default"))) void AETestLastRender(AETestRenderRecord* record) {
  std::lock_guard<std::mutex> lock(g_recordLock);
  if (record != nullptr) *record = g_record;
}
