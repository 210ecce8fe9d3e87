/*
 * Drives one effect plug-in instance from the host side. It sends commands through PluginHost,
 * keeps the parameter list the plug-in built, the sequence data handle, the custom UI registration
 * and the last result, and records violations for whatever the plug-in hands back that the host
 * refuses. ParamsSetup has to come first, because add_param and register_ui are accepted only
 * while it runs, and it then has the plug-in copy the arbitrary-data default into a live value.
 * Shared state sits behind m_mutex; Send is called with it released, and the On... callbacks lock
 * it themselves. Returned handles must be live in the global HandleTable, and those replaced or
 * left undisposed are freed by the host.
 */
#include "Hosts/AfterEffects/EffectInstance.h"

#include <cstring>

#include "Hosts/AfterEffects/HandleTable.h"

namespace EditorEmulation {
namespace {

// Bytes of an arbitrary value the host reads back (the plug-ins of this tree
// keep 8).
constexpr size_t kArbitraryBytes = 8;
constexpr A_u_long kPrintBufferSize = 512;

// The callback's arguments: the value `value` (or the flat bytes), and where
// the plug-in puts a new value (`made`), flat bytes (`buffer`), a size or a
// comparison (`answer`).
void FillArbitraryExtra(PF_ArbParamsExtra& extra, PF_Handle value, const std::vector<unsigned char>& flat,
                        PF_Handle* made, std::vector<unsigned char>& buffer, ArbitraryResult* answer) {
  // Only the union member of the chosen selector is filled, and other selectors leave the zeroed
  // extra as it is; interpolation and comparison pass the same handle on both sides, interpolating
  // at the halfway point.
  switch (extra.which_function) {
    case PF_Arbitrary_NEW_FUNC:
      extra.u.new_func_params.arbPH = made;
      break;
    case PF_Arbitrary_DISPOSE_FUNC:
      extra.u.dispose_func_params.arbH = value;
      break;
    case PF_Arbitrary_COPY_FUNC:
      extra.u.copy_func_params.src_arbH = value;
      extra.u.copy_func_params.dst_arbPH = made;
      break;
    case PF_Arbitrary_FLAT_SIZE_FUNC:
      extra.u.flat_size_func_params.arbH = value;
      extra.u.flat_size_func_params.flat_data_sizePLu = &answer->size;
      break;
    case PF_Arbitrary_FLATTEN_FUNC:
      extra.u.flatten_func_params.arbH = value;
      extra.u.flatten_func_params.buf_sizeLu = static_cast<A_u_long>(buffer.size());
      extra.u.flatten_func_params.flat_dataPV = buffer.data();
      break;
    case PF_Arbitrary_UNFLATTEN_FUNC:
      extra.u.unflatten_func_params.buf_sizeLu = static_cast<A_u_long>(flat.size());
      extra.u.unflatten_func_params.flat_dataPV = flat.data();
      extra.u.unflatten_func_params.arbPH = made;
      break;
    case PF_Arbitrary_INTERP_FUNC:
      extra.u.interp_func_params.left_arbH = value;
      extra.u.interp_func_params.right_arbH = value;
      extra.u.interp_func_params.tF = 0.5;
      extra.u.interp_func_params.interpPH = made;
      break;
    case PF_Arbitrary_COMPARE_FUNC:
      extra.u.compare_func_params.a_arbH = value;
      extra.u.compare_func_params.b_arbH = value;
      extra.u.compare_func_params.compareP = &answer->compare;
      break;
    case PF_Arbitrary_PRINT_SIZE_FUNC:
      extra.u.print_size_func_params.arbH = value;
      extra.u.print_size_func_params.print_sizePLu = &answer->size;
      break;
    case PF_Arbitrary_PRINT_FUNC:
      extra.u.print_func_params.arbH = value;
      extra.u.print_func_params.print_sizeLu = kPrintBufferSize;
      extra.u.print_func_params.print_bufferPC = reinterpret_cast<A_char*>(buffer.data());
      break;
    default:
      break;
  }
}

}  // namespace

EffectInstance::EffectInstance(PluginHost& plugin)
    : m_plugin(plugin), m_params(plugin.Config().width, plugin.Config().height) {}

// Sequence setdown runs only while sequence data is held, and before the arbitrary values are
// disposed of.
EffectInstance::~EffectInstance() {
  if (SequenceData() != nullptr) SequenceSetdown();
  DisposeArbitraryValues();
}

CommandResult EffectInstance::Send(PF_Cmd cmd, void* extra, const std::vector<PF_ParamDef>* params,
                                   const CommandContext& context) {
  // The plug-in runs without m_mutex held; only storing the result in m_last takes the lock.
  CommandResult result = m_plugin.Send(cmd, this, extra, params, context);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_last = result;
  return result;
}

CommandResult EffectInstance::Command(PF_Cmd cmd, void* extra) { return Send(cmd, extra); }

// The flag opens the window in which OnAddParam and OnRegisterUI accept calls; it is cleared
// whatever the command returns, and after an error neither the checks nor the arbitrary value
// follow.
PF_Err EffectInstance::ParamsSetup() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inParamsSetup = true;
  }
  const CommandResult result = Send(PF_Cmd_PARAMS_SETUP, nullptr);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inParamsSetup = false;
  }
  if (result.err != PF_Err_NONE) return result.err;
  CheckParamsSetup(result);
  MakeArbitraryValues();
  return PF_Err_NONE;
}

void EffectInstance::CheckParamsSetup(const CommandResult& result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_numParams = result.out.num_params;
  // With 4 positions held, a profile that takes changed flags accepts only num_params 4, while any
  // other profile accepts 4 or 3; every group still open is reported separately.
  const int size = m_params.Size();
  // After Effects counts every position; Premiere builds the list from what
  // was added and takes a count one lower (without the layer) as well.
  const bool agrees = TakesChangedFlags(m_plugin.Config().profile)
                          ? m_numParams == size
                          : m_numParams == size || m_numParams == size - 1;
  if (!agrees) {
    m_plugin.RecordViolation("num_params " + std::to_string(m_numParams) + " disagrees with the " +
                             std::to_string(size) + " parameters added");
  }
  for (A_long id : m_params.OpenGroups()) {
    m_plugin.RecordViolation("group " + std::to_string(id) + " is never closed");
  }
  const std::optional<PF_ParamIndex> input = m_plugin.TransitionInput();
  // A registered transition input must name a position from 1 to size − 1 that holds a layer
  // parameter.
  if (input && (*input <= 0 || *input >= size || m_params.At(*input).def.param_type != PF_Param_LAYER)) {
    m_plugin.RecordViolation("the registered transition input " + std::to_string(*input) + " is no layer parameter");
  }
}

PF_Err EffectInstance::SequenceSetup() {
  // Setup, resetup and setdown each pass their returned sequence data to TakeSequenceData,
  // whatever error the command reports.
  const CommandResult result = Send(PF_Cmd_SEQUENCE_SETUP, nullptr);
  TakeSequenceData(result);
  return result.err;
}

PF_Err EffectInstance::SequenceResetup() {
  const CommandResult result = Send(PF_Cmd_SEQUENCE_RESETUP, nullptr);
  TakeSequenceData(result);
  return result.err;
}

PF_Err EffectInstance::SequenceSetdown() {
  const CommandResult result = Send(PF_Cmd_SEQUENCE_SETDOWN, nullptr);
  TakeSequenceData(result);
  return result.err;
}

PF_Err EffectInstance::UpdateParamsUI() { return Send(PF_Cmd_UPDATE_PARAMS_UI, nullptr).err; }

void EffectInstance::TakeSequenceData(const CommandResult& result) {
  HandleTable& handles = HandleTable::Instance();
  std::lock_guard<std::mutex> lock(m_mutex);
  PF_Handle given = result.out.sequence_data;
  // A handle not live in HandleTable is reported and treated as null. The old handle is freed when
  // a different one comes back and the old one is still live: with H1 held, returning H2 frees H1,
  // returning H1 keeps it, and returning null frees H1 unless it is no longer live.
  if (given != nullptr && !handles.IsLive(given)) {
    m_plugin.RecordViolation("the sequence data handed back is no handle of the host");
    given = nullptr;
  }
  // Data the plug-in replaced without disposing of it is the host's to free.
  if (m_sequenceData != nullptr && m_sequenceData != given && handles.IsLive(m_sequenceData)) {
    handles.Dispose(m_sequenceData);
  }
  m_sequenceData = given;
}

PF_Err EffectInstance::ChangeParam(int position, const std::function<bool(PF_ParamDef&)>& edit) {
  std::vector<PF_ParamDef> snapshot;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Position 0 and positions past the list are refused. An edit that returns false changes and
    // sends nothing, a refused change gives PF_Err_INVALID_INDEX, and a parameter without
    // PF_ParamFlag_SUPERVISE changes without any command.
    if (position <= 0 || position >= m_params.Size()) return PF_Err_INVALID_INDEX;
    PF_ParamDef edited = m_params.At(position).def;
    if (!edit(edited)) return PF_Err_NONE;
    std::string why;
    if (!m_params.Change(position, edited, true, &why)) return PF_Err_INVALID_INDEX;
    if ((m_params.At(position).def.flags & PF_ParamFlag_SUPERVISE) == 0) return PF_Err_NONE;
    // The array is taken once under the lock, so every delivery carries the same values even when
    // an earlier delivery's changed values update m_params.
    snapshot = m_params.CommandArray();
  }
  // Every delivery sees the change as the user made it.
  const int deliveries = DeliversChangesTwice(m_plugin.Config().profile) ? 2 : 1;
  PF_Err first = PF_Err_NONE;
  for (int delivery = 0; delivery < deliveries; ++delivery) {
    // The hook runs only between deliveries, never before the first.
    if (delivery > 0 && m_plugin.Config().betweenDeliveries) m_plugin.Config().betweenDeliveries();
    PF_UserChangedParamExtra extra{position};
    const CommandResult result = Send(PF_Cmd_USER_CHANGED_PARAM, &extra, &snapshot);
    if (TakesChangedFlags(m_plugin.Config().profile)) TakeChangedValues(result);
    // The first error over all deliveries is the one returned; later errors are dropped.
    if (first == PF_Err_NONE) first = result.err;
  }
  return first;
}

PF_Err EffectInstance::ChoosePopup(int position, int value) {
  return ChangeParam(position, [value](PF_ParamDef& def) {
    // A parameter that is not a popup makes the edit decline, so the call returns PF_Err_NONE with
    // nothing changed.
    if (def.param_type != PF_Param_POPUP) return false;
    def.u.pd.value = value;
    return true;
  });
}

void EffectInstance::TakeChangedValues(const CommandResult& result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only entries flagged PF_ChangeFlag_CHANGED_VALUE are applied, from position 1 up to the
  // shorter of the two lists; each refusal is recorded and the remaining entries still apply.
  const int count = std::min(static_cast<int>(result.params.size()), m_params.Size());
  for (int position = 1; position < count; ++position) {
    const PF_ParamDef& def = result.params[static_cast<size_t>(position)];
    if ((def.uu.change_flags & PF_ChangeFlag_CHANGED_VALUE) == 0) continue;
    std::string why;
    if (!m_params.Change(position, def, true, &why)) m_plugin.RecordViolation("changed value refused: " + why);
  }
}

// ---- arbitrary data ----

int EffectInstance::ArbitraryPosition() const {
  // Returns the first arbitrary-data parameter or -1; it takes no lock itself, so callers hold
  // m_mutex.
  for (int position = 1; position < m_params.Size(); ++position) {
    if (m_params.At(position).def.param_type == PF_Param_ARBITRARY_DATA) return position;
  }
  return -1;
}

PF_Handle EffectInstance::TakeNewHandle(PF_Handle handle, const char* what) {
  // A null handle comes back as null without a violation; a handle not live in HandleTable is
  // recorded and dropped.
  if (handle == nullptr) return nullptr;
  if (HandleTable::Instance().IsLive(handle)) return handle;
  m_plugin.RecordViolation(std::string(what) + " gave a value that is no handle of the host");
  return nullptr;
}

void EffectInstance::MakeArbitraryValues() {
  // The value starts as a copy of the default, made by the plug-in.
  Arbitrary(PF_Arbitrary_COPY_FUNC);
}

ArbitraryResult EffectInstance::Arbitrary(PF_FunctionSelector which, std::optional<void*> refcon,
                                          const std::vector<unsigned char>& flat) {
  ArbitraryResult answer;
  PF_ArbitraryDef arb{};
  int position = -1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    position = ArbitraryPosition();
    if (position > 0) arb = m_params.At(position).def.u.arb_d;
  }
  // Only the first arbitrary-data parameter is served, and without one the answer is
  // PF_Err_BAD_CALLBACK_PARAM; a refcon given by the caller replaces the parameter's own.
  if (position < 0) {
    answer.err = PF_Err_BAD_CALLBACK_PARAM;
    return answer;
  }
  // A copy made right after setup copies the default; later calls use the value.
  const PF_Handle value = arb.value != nullptr ? arb.value : arb.dephault;
  PF_ArbParamsExtra extra{};
  extra.which_function = which;
  extra.id = arb.id;
  extra.refconPV = refcon ? *refcon : arb.refconPV;
  PF_Handle made = nullptr;
  // Printing gets 512 bytes; otherwise the buffer matches the flat input, or 8 bytes when none is
  // given, so flattening offers 8 bytes and unflattening 20 input bytes allocates 20.
  std::vector<unsigned char> buffer(which == PF_Arbitrary_PRINT_FUNC ? kPrintBufferSize
                                                                     : (flat.empty() ? kArbitraryBytes : flat.size()));
  FillArbitraryExtra(extra, value, flat, &made, buffer, &answer);
  answer.err = Send(PF_Cmd_ARBITRARY_CALLBACK, &extra).err;

  HandleTable& handles = HandleTable::Instance();
  // Flattening returns the whole buffer, including zeros the plug-in left unwritten.
  if (which == PF_Arbitrary_FLATTEN_FUNC) answer.bytes = buffer;
  // A successful dispose means the plug-in freed the handle, so the table only forgets it, while
  // an error leaves the host to free it. The held field that matched is then cleared: the value
  // when it was the value, otherwise the default.
  if (which == PF_Arbitrary_DISPOSE_FUNC && value != nullptr) {
    // Disposed of by the plug-in (through the host or the platform), or left to the host.
    if (answer.err == PF_Err_NONE) {
      handles.Forget(value);
    } else {
      handles.Dispose(value);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    PF_ArbitraryDef& held = m_params.MutableAt(position).def.u.arb_d;
    if (held.value == value) {
      held.value = nullptr;
    } else {
      held.dephault = nullptr;
    }
    return answer;
  }
  // Selectors that make no handle, such as the size queries, return here; a made handle's first 8
  // bytes go into the answer.
  made = TakeNewHandle(made, "an arbitrary-data callback");
  if (made == nullptr) return answer;
  answer.bytes = handles.Read(made, kArbitraryBytes);
  if (which == PF_Arbitrary_INTERP_FUNC) {
    // An interpolated value is used for one frame and given back at once.
    DisposeThroughPlugin(position, made);
    return answer;
  }
  // The new handle becomes the held value before the old one is disposed of through the plug-in,
  // so the parameter never names a handle being freed.
  PF_Handle replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    PF_ArbitraryDef& held = m_params.MutableAt(position).def.u.arb_d;
    replaced = held.value;
    held.value = made;
  }
  if (replaced != nullptr) DisposeThroughPlugin(position, replaced);
  return answer;
}

// Success means the plug-in freed the handle and the table only forgets it; an error leaves the
// host to free it.
void EffectInstance::DisposeThroughPlugin(int position, PF_Handle handle) {
  PF_ArbitraryDef arb{};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    arb = m_params.At(position).def.u.arb_d;
  }
  PF_ArbParamsExtra extra{};
  extra.which_function = PF_Arbitrary_DISPOSE_FUNC;
  extra.id = arb.id;
  extra.refconPV = arb.refconPV;
  extra.u.dispose_func_params.arbH = handle;
  const PF_Err err = Send(PF_Cmd_ARBITRARY_CALLBACK, &extra).err;
  HandleTable& handles = HandleTable::Instance();
  if (err == PF_Err_NONE) {
    handles.Forget(handle);
  } else {
    handles.Dispose(handle);
  }
}

void EffectInstance::DisposeArbitraryValues() {
  PF_ArbitraryDef arb{};
  int position = -1;
  {
    // Both fields are cleared under the lock before any dispose command, so nothing reads them
    // while the plug-in frees them; the value goes first, then the default.
    std::lock_guard<std::mutex> lock(m_mutex);
    position = ArbitraryPosition();
    if (position < 0) return;
    PF_ArbitraryDef& held = m_params.MutableAt(position).def.u.arb_d;
    arb = held;
    held.value = nullptr;
    held.dephault = nullptr;
  }
  if (arb.value != nullptr) DisposeThroughPlugin(position, arb.value);
  if (arb.dephault != nullptr) DisposeThroughPlugin(position, arb.dephault);
}

// ---- what the host holds ----

std::vector<HostParam> EffectInstance::Params() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<HostParam> params;
  // Position 0 is included here, unlike the change paths, which start at 1.
  for (int position = 0; position < m_params.Size(); ++position) params.push_back(m_params.At(position));
  return params;
}

std::vector<PF_ParamDef> EffectInstance::CommandParams() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_params.CommandArray();
}

A_long EffectInstance::NumParams() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_numParams;
}

PF_Handle EffectInstance::SequenceData() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_sequenceData;
}

std::optional<uint32_t> EffectInstance::SequenceWord() const {
  // Reads the first four bytes of the sequence data in native byte order; a read of any other
  // length gives nullopt.
  const std::vector<unsigned char> bytes = HandleTable::Instance().Read(SequenceData(), sizeof(uint32_t));
  if (bytes.size() != sizeof(uint32_t)) return std::nullopt;
  uint32_t word = 0;
  std::memcpy(&word, bytes.data(), sizeof word);
  return word;
}

std::optional<PF_CustomUIInfo> EffectInstance::CustomUI() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_customUI;
}

// ---- callbacks of this instance's commands ----

PF_Err EffectInstance::OnAddParam(PF_ParamIndex index, const PF_ParamDef* def) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Accepts a parameter only during ParamsSetup and only at -1 or the next position: with 3
  // positions held, index 3 or -1 adds the fourth and index 2 is refused.
  if (!m_inParamsSetup) {
    m_plugin.RecordViolation("add_param outside parameter setup");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (def == nullptr || (index != -1 && index != m_params.Size())) {
    m_plugin.RecordViolation("add_param at index " + std::to_string(index) + " refused");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  std::string why;
  const PF_Err err = m_params.Add(*def, &why);
  if (err != PF_Err_NONE) m_plugin.RecordViolation("add_param refused: " + why);
  return err;
}

PF_Err EffectInstance::OnCheckout(PF_ParamIndex index, PF_ParamDef* param) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Unlike ChangeParam, position 0 can be checked out.
  if (index < 0 || index >= m_params.Size()) return PF_Err_INVALID_INDEX;
  *param = m_params.Checkout(index);
  return PF_Err_NONE;
}

PF_Err EffectInstance::OnRegisterUI(const PF_CustomUIInfo* info) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Registration outside parameter setup is recorded and leaves any earlier registration in place.
  if (info == nullptr || !m_inParamsSetup) {
    m_plugin.RecordViolation("register_ui refused");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  m_customUI = *info;
  return PF_Err_NONE;
}

PF_Err EffectInstance::OnUpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def) {
  if (def == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string why;
  // Whether values are taken is passed to Change by profile; the index range is left to Change,
  // and a refusal is recorded with its reason.
  if (!m_params.Change(index, *def, TakesValuesFromUpdateParamUI(m_plugin.Config().profile), &why)) {
    m_plugin.RecordViolation("PF_UpdateParamUI refused: " + why);
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  return PF_Err_NONE;
}

}  // namespace EditorEmulation
