/*
 * Turns each plug-in parameter call into a check and a ParameterStore operation, and records every
 * refusal and every plug-in write in the journal. Creation calls build a HostParam and go through
 * Add, which refuses them unless AllowCreation(true) is in force. Getters go through Read. Setters
 * go through Write, which journals the value the store actually kept and queues a change notice
 * when that value differs from before. Image parameters keep their pictures here, by id, rather
 * than in the store, and hand them out as bitmaps or textures on request. SetByUser writes through
 * the same store checks with no journal line and no notice.
 */
#include "Hosts/FxPlug/ParameterAPIs.h"

#include "Hosts/FxPlug/HostTexture.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace FxEmulation {
namespace {

// Default stream formatting gives six significant digits, so 1.0/3 prints as 0.333333 and 2.0 as
// 2.
std::string Number(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

// Fills only the fields every kind shares; limits, entries and the custom value keep HostParam's
// zero or empty defaults until the caller sets them.
HostParam Param(ParamKind kind, const std::string& name, FxParameterId id, unsigned int flags,
                const ParamValue& defaultValue) {
  HostParam param;
  param.kind = kind;
  param.name = name;
  param.id = id;
  param.flags = flags;
  param.defaultValue = defaultValue;
  return param;
}

// A slider's limits: what the parameter may hold, what its slider shows, and its step.
void SetRange(HostParam* param, double min, double max, double sliderMin, double sliderMax, double delta) {
  param->min = min;
  param->max = max;
  param->sliderMin = sliderMin;
  param->sliderMax = sliderMax;
  param->delta = delta;
}

}  // namespace

// Popup and the three slider kinds fall to the default and print only value[0], so a pop-up index
// 2 prints as "2". Kinds without a numeric value give an empty string.
std::string ValueText(ParamKind kind, const ParamValue& value) {
  switch (kind) {
    case ParamKind::Point:
      return "(" + Number(value[0]) + ", " + Number(value[1]) + ")";
    case ParamKind::Color:
      return "(" + Number(value[0]) + ", " + Number(value[1]) + ", " + Number(value[2]) + ")";
    case ParamKind::Toggle:
      return value[0] != 0 ? "YES" : "NO";
    case ParamKind::Image:
    case ParamKind::Group:
    case ParamKind::Custom:
      return "";
    default:
      return Number(value[0]);
  }
}

// Text is quoted so an empty string still shows as "". Any alternative that is neither text nor a
// number prints as "nil".
std::string CustomText(const FxCustomParameterValue& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  if (const double* number = std::get_if<double>(&value)) return Number(*number);
  return "nil";
}

// Hands over the gathered ids and leaves the list empty, so each notice is delivered once.
std::vector<FxParameterId> ParameterAPIs::TakeChangeNotices() { return std::exchange(m_notices, {}); }

// Does nothing when the host does not notify, so TakeChangeNotices stays empty there. The linear
// search keeps one entry per id, at the position of its first change.
void ParameterAPIs::Notice(FxParameterId id) {
  if (m_notifies && std::find(m_notices.begin(), m_notices.end(), id) == m_notices.end()) m_notices.push_back(id);
}

// Two gates in order: first the creation window, then the store's own checks. Either refusal is
// journaled with its reason and the parameter is dropped.
bool ParameterAPIs::Add(HostParam param) {
  std::string why;
  if (!m_creationAllowed) {
    m_journal->Refuse("parameter " + std::to_string(param.id) + " added outside addParameters");
    return false;
  }
  if (!m_store->Add(std::move(param), &why)) {
    m_journal->Refuse(why);
    return false;
  }
  return true;
}

bool ParameterAPIs::addPointParameterWithName(const std::string& name, FxParameterId parmId, double defaultX,
                                              double defaultY, unsigned int parmFlags) {
  // The unused third slot of a point is set to 0 so that the store's finiteness check passes.
  return Add(Param(ParamKind::Point, name, parmId, parmFlags, {defaultX, defaultY, 0}));
}

bool ParameterAPIs::addPopupMenuWithName(const std::string& name, FxParameterId parmId, int defaultValue,
                                         const std::vector<std::string>& menuEntries, unsigned int parmFlags) {
  // The default index is stored as a double; CheckNew then requires it to lie within 0 to entries
  // minus 1.
  HostParam param = Param(ParamKind::Popup, name, parmId, parmFlags, {static_cast<double>(defaultValue), 0, 0});
  param.entries = menuEntries;
  return Add(std::move(param));
}

bool ParameterAPIs::addFloatSliderWithName(const std::string& name, FxParameterId parmId, double defaultValue,
                                           double parameterMin, double parameterMax, double sliderMin,
                                           double sliderMax, double delta, unsigned int parmFlags) {
  HostParam param = Param(ParamKind::FloatSlider, name, parmId, parmFlags, {defaultValue, 0, 0});
  SetRange(&param, parameterMin, parameterMax, sliderMin, sliderMax, delta);
  return Add(std::move(param));
}

bool ParameterAPIs::addAngleSliderWithName(const std::string& name, FxParameterId parmId, double defaultValue,
                                           double parameterMin, double parameterMax, unsigned int parmFlags) {
  // An angle slider's slider range is its limits, and its delta stays at the default 0.
  HostParam param = Param(ParamKind::AngleSlider, name, parmId, parmFlags, {defaultValue, 0, 0});
  param.min = param.sliderMin = parameterMin;
  param.max = param.sliderMax = parameterMax;
  return Add(std::move(param));
}

bool ParameterAPIs::addColorParameterWithName(const std::string& name, FxParameterId parmId, double defaultRed,
                                              double defaultGreen, double defaultBlue, unsigned int parmFlags) {
  return Add(Param(ParamKind::Color, name, parmId, parmFlags, {defaultRed, defaultGreen, defaultBlue}));
}

bool ParameterAPIs::addToggleButtonWithName(const std::string& name, FxParameterId parmId, bool defaultValue,
                                            unsigned int parmFlags) {
  return Add(Param(ParamKind::Toggle, name, parmId, parmFlags, {defaultValue ? 1.0 : 0.0, 0, 0}));
}

bool ParameterAPIs::addIntSliderWithName(const std::string& name, FxParameterId parmId, int defaultValue,
                                         int parameterMin, int parameterMax, int sliderMin, int sliderMax, int delta,
                                         unsigned int parmFlags) {
  HostParam param = Param(ParamKind::IntSlider, name, parmId, parmFlags, {static_cast<double>(defaultValue), 0, 0});
  SetRange(&param, parameterMin, parameterMax, sliderMin, sliderMax, delta);
  return Add(std::move(param));
}

bool ParameterAPIs::addCustomParameterWithName(const std::string& name, FxParameterId parmId,
                                               const FxCustomParameterValue& defaultValue, unsigned int parmFlags) {
  // A custom parameter carries its value in `custom`; its numeric default is all zeros and only
  // has to be finite.
  HostParam param = Param(ParamKind::Custom, name, parmId, parmFlags, {});
  param.custom = defaultValue;
  return Add(std::move(param));
}

bool ParameterAPIs::addImageReferenceWithName(const std::string& name, FxParameterId parmId, unsigned int parmFlags) {
  // An image parameter holds no value in the store; its picture arrives through SetImage.
  return Add(Param(ParamKind::Image, name, parmId, parmFlags, {}));
}

bool ParameterAPIs::startParameterSubGroup(const std::string& name, FxParameterId parmId, unsigned int parmFlags) {
  std::string why;
  // When creation is closed the store is not asked, so `why` stays empty and the fixed message is
  // journaled instead.
  if (!m_creationAllowed || !m_store->StartGroup(name, parmId, parmFlags, &why)) {
    m_journal->Refuse(m_creationAllowed ? why : "a group started outside addParameters");
    return false;
  }
  return true;
}

bool ParameterAPIs::endParameterSubGroup() {
  std::string why;
  // An end with no open group is refused by the store, which supplies the reason.
  if (!m_creationAllowed || !m_store->EndGroup(&why)) {
    m_journal->Refuse(m_creationAllowed ? why : "a group ended outside addParameters");
    return false;
  }
  return true;
}

// ---- retrieval ----

std::optional<ParamValue> ParameterAPIs::Read(FxParameterId id, double time, std::initializer_list<ParamKind> kinds) {
  // Tries each accepted kind in turn. The store answers only for the parameter's own kind, so at
  // most one attempt succeeds; this is how getIntValue reads both pop-ups and int sliders.
  for (ParamKind kind : kinds) {
    if (std::optional<ParamValue> value = m_store->Get(id, kind, time)) return value;
  }
  return std::nullopt;
}

// On any failure the outputs are left untouched, and both must be non-null.
bool ParameterAPIs::getXValue(double* x, double* y, FxParameterId parmId, double time) {
  std::optional<ParamValue> value = Read(parmId, time, {ParamKind::Point});
  if (!value || x == nullptr || y == nullptr) return false;
  *x = (*value)[0];
  *y = (*value)[1];
  return true;
}

bool ParameterAPIs::getIntValue(int* out, FxParameterId parmId, double time) {
  std::optional<ParamValue> value = Read(parmId, time, {ParamKind::Popup, ParamKind::IntSlider});
  // The cast truncates toward zero, so a stored 2.9 would read as 2.
  if (!value || out == nullptr) return false;
  *out = static_cast<int>((*value)[0]);
  return true;
}

bool ParameterAPIs::getFloatValue(double* out, FxParameterId parmId, double time) {
  std::optional<ParamValue> value = Read(parmId, time, {ParamKind::FloatSlider, ParamKind::AngleSlider});
  if (!value || out == nullptr) return false;
  *out = (*value)[0];
  return true;
}

bool ParameterAPIs::getRedValue(double* red, double* green, double* blue, FxParameterId parmId, double time) {
  std::optional<ParamValue> value = Read(parmId, time, {ParamKind::Color});
  if (!value || red == nullptr || green == nullptr || blue == nullptr) return false;
  *red = (*value)[0];
  *green = (*value)[1];
  *blue = (*value)[2];
  return true;
}

bool ParameterAPIs::getBoolValue(bool* out, FxParameterId parmId, double time) {
  std::optional<ParamValue> value = Read(parmId, time, {ParamKind::Toggle});
  if (!value || out == nullptr) return false;
  *out = (*value)[0] != 0;
  return true;
}

// Custom values are not kept by time, so there is no time argument. A wrong kind or a null output
// answers false.
bool ParameterAPIs::getCustomParameterValue(FxCustomParameterValue* out, FxParameterId parmId) {
  const HostParam* param = m_store->Find(parmId);
  if (param == nullptr || param->kind != ParamKind::Custom || out == nullptr) return false;
  *out = param->custom;
  return true;
}

// One layout serves all image parameters, so the latest call's layout applies to every stored
// picture. Passing no picture removes the entry, after which getBitmap and getTexture answer false
// for that id.
bool ParameterAPIs::SetImage(FxParameterId id, std::optional<HostPicture> picture, ImageLayout layout) {
  const HostParam* param = m_store->Find(id);
  if (param == nullptr || param->kind != ParamKind::Image) return false;
  m_imageLayout = layout;
  if (picture) {
    m_images[id] = std::move(*picture);
  } else {
    m_images.erase(id);
  }
  return true;
}

// Layer offsets are always reported as 0. The answer is false when no picture is stored, or when
// Make returns null.
template <class Image, class Made>
bool ParameterAPIs::MakeImage(std::shared_ptr<Image>* image, double* layerOffsetX, double* layerOffsetY,
                              FxParameterId parmId) {
  auto it = m_images.find(parmId);
  if (image == nullptr || it == m_images.end()) return false;
  *image = Made::Make(it->second, m_imageLayout);
  if (layerOffsetX != nullptr) *layerOffsetX = 0;
  if (layerOffsetY != nullptr) *layerOffsetY = 0;
  return *image != nullptr;
}

// The render request and the time are ignored, so the same stored picture is handed out at every
// time.
bool ParameterAPIs::getBitmap(std::shared_ptr<FxBitmap>* bitmap, double* layerOffsetX, double* layerOffsetY,
                              const FxRenderInfo&, FxParameterId parmId, double) {
  return MakeImage<FxBitmap, HostBitmap>(bitmap, layerOffsetX, layerOffsetY, parmId);
}

bool ParameterAPIs::getTexture(std::shared_ptr<FxTexture>* texture, double* layerOffsetX, double* layerOffsetY,
                               const FxRenderInfo&, FxParameterId parmId, double) {
  return MakeImage<FxTexture, HostTexture>(texture, layerOffsetX, layerOffsetY, parmId);
}

// ---- setting ----

bool ParameterAPIs::Write(FxParameterId id, std::initializer_list<ParamKind> kinds, const ParamValue& value,
                          double time) {
  // Uses the parameter's own kind when the setter accepts it, otherwise the first listed kind, so
  // that the store refuses the write with a message naming that kind. For example, setIntValue on
  // a float slider is refused as "a popup value for parameter N, which is not one".
  const HostParam* param = m_store->Find(id);
  const ParamKind kind = param != nullptr && std::find(kinds.begin(), kinds.end(), param->kind) != kinds.end()
                             ? param->kind
                             : *kinds.begin();
  bool changed = false;
  std::string why;
  if (!m_store->Set(id, kind, value, time, &changed, &why)) {
    m_journal->Refuse(why);
    return false;
  }
  // Reads back what the store kept, since a slider value may have been clamped: with limits 0 to
  // 1, setFloatValue(1.5, 7, 0) journals "set 7 = 1 at 0".
  const ParamValue stored = m_store->Get(id, kind, time).value_or(value);
  m_journal->Record("set " + std::to_string(id) + " = " + ValueText(kind, stored) + " at " + Number(time));
  // Only a write that altered the value at `time` is queued as a notice.
  if (changed) Notice(id);
  return true;
}

// Runs the same store checks as Write, but nothing is journaled and no notice is queued.
bool ParameterAPIs::SetByUser(FxParameterId id, ParamKind kind, const ParamValue& value, double time, std::string* why) {
  bool changed = false;
  return m_store->Set(id, kind, value, time, &changed, why);
}

bool ParameterAPIs::setXValue(double x, double y, FxParameterId parmId, double time) {
  // Each setter packs its arguments into the three-slot value, pads unused slots with 0, and names
  // the kinds it accepts.
  return Write(parmId, {ParamKind::Point}, {x, y, 0}, time);
}

bool ParameterAPIs::setIntValue(int value, FxParameterId parmId, double time) {
  return Write(parmId, {ParamKind::Popup, ParamKind::IntSlider}, {static_cast<double>(value), 0, 0}, time);
}

bool ParameterAPIs::setFloatValue(double value, FxParameterId parmId, double time) {
  return Write(parmId, {ParamKind::FloatSlider, ParamKind::AngleSlider}, {value, 0, 0}, time);
}

bool ParameterAPIs::setRedValue(double red, double green, double blue, FxParameterId parmId, double time) {
  return Write(parmId, {ParamKind::Color}, {red, green, blue}, time);
}

bool ParameterAPIs::setBoolValue(bool value, FxParameterId parmId, double time) {
  return Write(parmId, {ParamKind::Toggle}, {value ? 1.0 : 0.0, 0, 0}, time);
}

bool ParameterAPIs::setCustomParameterValue(const FxCustomParameterValue& value, FxParameterId parmId) {
  bool changed = false;
  std::string why;
  // Custom values are not kept by time, so the journal line carries no time. The store keeps the
  // value as given, so the journaled text is what was stored.
  if (!m_store->SetCustom(parmId, value, &changed, &why)) {
    m_journal->Refuse(why);
    return false;
  }
  m_journal->Record("set " + std::to_string(parmId) + " = " + CustomText(value));
  if (changed) Notice(parmId);
  return true;
}

}  // namespace FxEmulation
