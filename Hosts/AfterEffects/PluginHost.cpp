#include "Hosts/AfterEffects/PluginHost.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "Hosts/AfterEffects/EffectInstance.h"

namespace EditorEmulation {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

std::string ErrorName(PF_Err err) {
  switch (err) {
    case PF_Err_NONE:
      return "PF_Err_NONE";
    case PF_Err_OUT_OF_MEMORY:
      return "PF_Err_OUT_OF_MEMORY";
    case PF_Err_INTERNAL_STRUCT_DAMAGED:
      return "PF_Err_INTERNAL_STRUCT_DAMAGED";
    case PF_Err_INVALID_INDEX:
      return "PF_Err_INVALID_INDEX";
    case PF_Err_UNRECOGNIZED_PARAM_TYPE:
      return "PF_Err_UNRECOGNIZED_PARAM_TYPE";
    case PF_Err_INVALID_CALLBACK:
      return "PF_Err_INVALID_CALLBACK";
    case PF_Err_BAD_CALLBACK_PARAM:
      return "PF_Err_BAD_CALLBACK_PARAM";
    default:
      return std::string();
  }
}

PluginHost::PluginHost(std::unique_ptr<LoadedPlugin> plugin, const HostConfig& config)
    : m_plugin(std::move(plugin)), m_config(config) {}

PluginHost::~PluginHost() {
  if (IsSetUp()) GlobalSetdown();
}

std::unique_ptr<PluginHost> PluginHost::Open(const PluginInfo& info, const HostConfig& config, std::string* error) {
  std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(info, error);
  if (!plugin) return nullptr;
  return std::unique_ptr<PluginHost>(new PluginHost(std::move(plugin), config));
}

void PluginHost::FillInData(CommandFrame& frame) const {
  PF_InData& in = frame.in;
  in.effect_ref = frame.effectRef;
  in.appl_id = ApplicationId(m_config.profile.application);
  in.version.major = static_cast<A_short>(m_config.profile.version.major);
  in.version.minor = static_cast<A_short>(m_config.profile.version.minor);
  in.quality = 1;
  FillTimes(frame);
  in.width = m_config.width;
  in.height = m_config.height;
  in.extent_hint = PF_Rect{0, 0, m_config.width, m_config.height};
  in.downsample_x = m_config.downsampleX;
  in.downsample_y = m_config.downsampleY;
  in.pixel_aspect_ratio = PF_RationalScale{1, 1};
}

void PluginHost::FillTimes(CommandFrame& frame) const {
  PF_InData& in = frame.in;
  if (frame.context.time == nullptr) {
    in.current_time = 0;
    in.time_step = 1;
    in.local_time_step = 1;
    in.time_scale = m_config.timeScale;
    in.total_time = static_cast<A_long>(m_config.timeScale);
    return;
  }
  const CommandTime& time = *frame.context.time;
  in.current_time = time.current;
  in.time_step = time.step;
  in.local_time_step = time.step;
  in.time_scale = time.scale;
  in.total_time = time.total;
  in.field = time.field;
}

CommandResult PluginHost::Send(PF_Cmd cmd, EffectInstance* instance, void* extra,
                               const std::vector<PF_ParamDef>* params, const CommandContext& context) {
  CommandFrame frame;
  frame.plugin = this;
  frame.instance = instance;
  frame.effectRef = instance != nullptr ? instance->Ref() : Ref();
  frame.cmd = cmd;
  frame.context = context;
  FillInData(frame);
  FillCallbacks(frame);
  if (instance != nullptr && cmd != PF_Cmd_PARAMS_SETUP) {
    frame.params = params != nullptr ? *params : instance->CommandParams();
    for (PF_ParamDef& def : frame.params) frame.paramPointers.push_back(&def);
    frame.in.num_params = static_cast<A_long>(frame.params.size());
  }
  if (instance != nullptr) frame.in.sequence_data = instance->SequenceData();
  frame.out.sequence_data = frame.in.sequence_data;

  PF_Err err = PF_Err_NONE;
  auto call = [&] {
    FrameScope scope(&frame);
    err = m_plugin->Entry()(cmd, &frame.in, &frame.out, frame.paramPointers.empty() ? nullptr : frame.paramPointers.data(),
                            context.output, extra);
  };
  if (CallsFromSeveralThreads(m_config.profile)) {
    // Premiere Pro sends each command from a thread of its own choosing.
    std::thread editorThread(call);
    editorThread.join();
  } else {
    call();
  }
  CheckAfterCommand(frame);
  return CommandResult{err, frame.out, frame.params};
}

void PluginHost::CheckAfterCommand(CommandFrame& frame) {
  const std::string command = "command " + std::to_string(frame.cmd);
  if (std::memchr(frame.out.return_msg, '\0', sizeof frame.out.return_msg) == nullptr) {
    RecordViolation(command + " left return_msg without its end");
    frame.out.return_msg[sizeof frame.out.return_msg - 1] = '\0';
  }
  if (!frame.checkouts.empty()) {
    RecordViolation(command + " left " + std::to_string(frame.checkouts.size()) + " parameter(s) checked out");
  }
  for (const auto& suite : frame.suites) {
    RecordViolation(command + " left \"" + suite.first + "\" acquired");
  }
}

PF_Err PluginHost::About(std::string* text) {
  const CommandResult result = Send(PF_Cmd_ABOUT, nullptr, nullptr);
  *text = result.out.return_msg;
  return result.err;
}

PF_Err PluginHost::GlobalSetup() {
  const CommandResult result = Send(PF_Cmd_GLOBAL_SETUP, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_globalSetup = result;
    m_setUp = result.err == PF_Err_NONE;
  }
  if (result.err != PF_Err_NONE) return result.err;
  return CheckDeclaration(result.out) ? PF_Err_NONE : PF_Err_INTERNAL_STRUCT_DAMAGED;
}

bool PluginHost::CheckDeclaration(const PF_OutData& out) {
  const PluginInfo& info = Info();
  struct Declared {
    const char* what;
    uint32_t set;
    uint32_t listed;
  };
  const Declared declared[] = {{"my_version", out.my_version, info.version},
                               {"out_flags", static_cast<uint32_t>(out.out_flags), info.outFlags},
                               {"out_flags2", static_cast<uint32_t>(out.out_flags2), info.outFlags2}};
  bool agree = true;
  for (const Declared& d : declared) {
    if (d.set == d.listed) continue;
    RecordViolation(std::string("global setup set ") + d.what + " " + Hex(d.set) + " but Info.plist says " +
                    Hex(d.listed));
    agree = false;
  }
  return agree;
}

PF_Err PluginHost::GlobalSetdown() {
  const CommandResult result = Send(PF_Cmd_GLOBAL_SETDOWN, nullptr, nullptr);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setUp = false;
  return result.err;
}

bool PluginHost::IsSetUp() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_setUp;
}

std::unique_ptr<EffectInstance> PluginHost::Apply(PF_Err* err) {
  auto instance = std::make_unique<EffectInstance>(*this);
  *err = instance->ParamsSetup();
  if (*err == PF_Err_NONE) *err = instance->SequenceSetup();
  return instance;
}

std::string PluginHost::Describe(const std::string& what, const CommandResult& result) const {
  std::string text = what + " failed: error " + std::to_string(result.err);
  const std::string name = ErrorName(result.err);
  if (!name.empty()) text += " (" + name + ")";
  if ((result.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0 && result.out.return_msg[0] != '\0') {
    text += ": ";
    text += result.out.return_msg;
  }
  return text;
}

std::optional<PF_ParamIndex> PluginHost::TransitionInput() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_transitionInput;
}

std::vector<PrPixelFormat> PluginHost::PixelFormats() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pixelFormats;
}

std::vector<Alert> PluginHost::Alerts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_alerts;
}

std::vector<std::string> PluginHost::Violations() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_violations;
}

void PluginHost::RecordViolation(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_violations.push_back(text);
}

PF_Err PluginHost::RegisterTransitionInput(PF_ParamIndex index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_transitionInput = index;
  return PF_Err_NONE;
}

void PluginHost::ClearPixelFormats() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pixelFormats.clear();
}

void PluginHost::AddPixelFormat(PrPixelFormat format) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pixelFormats.push_back(format);
}

void PluginHost::ShowAlert(const Alert& alert) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alerts.push_back(alert);
  }
  if (m_config.onAlert) m_config.onAlert(alert);
}

}  // namespace EditorEmulation
