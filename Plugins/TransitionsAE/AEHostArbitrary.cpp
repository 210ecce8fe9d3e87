// CAEHost: the arbitrary data of the "Options" parameter. Its value is 8
// bytes (60 and 18) that nothing reads back: copies and interpolations make
// the default again, and any two values compare equal.
#include <cstring>

#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/HostHandles.h"
#include "Plugins/TransitionsAE/HostPositions.h"

namespace {

// What the "Print" of a value may need, in bytes.
constexpr A_u_long kPrintSize = 512;

bool IsStrip(const PF_ArbParamsExtra& extra) { return extra.refconPV == TransitionsAE::StripRefcon(); }

}  // namespace

PF_Err CAEHost::CreateDefaultArb(PF_Handle* out) {
  if (out == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  AEFX_SuiteScoper<PF_HandleSuite2> handles(m_pInData, kPFHandleSuite, kPFHandleSuiteVersion2, m_pOutData);
  PF_Handle handle = handles->host_new_handle(TransitionsAE::kStripValueSize);
  if (handle == nullptr) return PF_Err_NONE;
  void* data = TransitionsAE::LockHostHandle(m_pInData, handle);
  if (data == nullptr) return PF_Err_OUT_OF_MEMORY;
  std::memcpy(data, TransitionsAE::kStripDefault, TransitionsAE::kStripValueSize);
  *out = handle;
  handles->host_unlock_handle(handle);
  return PF_Err_NONE;
}

PF_Err CAEHost::HandleArbitrary(PF_ArbParamsExtra* extra) {
  if (extra == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  switch (extra->which_function) {
    case PF_Arbitrary_NEW_FUNC:
      return IsStrip(*extra) ? CreateDefaultArb(extra->u.new_func_params.arbPH) : PF_Err_INTERNAL_STRUCT_DAMAGED;
    case PF_Arbitrary_DISPOSE_FUNC:
      if (!IsStrip(*extra)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
      TransitionsAE::DisposeHostHandle(m_pInData, extra->u.dispose_func_params.arbH);
      return PF_Err_NONE;
    case PF_Arbitrary_COPY_FUNC:
      return IsStrip(*extra) ? CreateDefaultArb(extra->u.copy_func_params.dst_arbPH) : PF_Err_NONE;
    case PF_Arbitrary_FLAT_SIZE_FUNC:
      if (extra->u.flat_size_func_params.flat_data_sizePLu != nullptr) {
        *extra->u.flat_size_func_params.flat_data_sizePLu = TransitionsAE::kStripValueSize;
      }
      return PF_Err_NONE;
    case PF_Arbitrary_FLATTEN_FUNC: {
      auto& params = extra->u.flatten_func_params;
      if (params.buf_sizeLu != TransitionsAE::kStripValueSize || params.flat_dataPV == nullptr) return PF_Err_NONE;
      const void* data = TransitionsAE::LockHostHandle(m_pInData, params.arbH);
      if (data != nullptr) {
        std::memcpy(params.flat_dataPV, data, TransitionsAE::kStripValueSize);
        TransitionsAE::UnlockHostHandle(m_pInData, params.arbH);
      }
      return PF_Err_NONE;
    }
    case PF_Arbitrary_UNFLATTEN_FUNC: {
      auto& params = extra->u.unflatten_func_params;
      if (params.buf_sizeLu != TransitionsAE::kStripValueSize || params.arbPH == nullptr) return PF_Err_NONE;
      PF_Handle handle = TransitionsAE::NewHostHandle(m_pInData, TransitionsAE::kStripValueSize);
      void* data = TransitionsAE::LockHostHandle(m_pInData, handle);
      if (data == nullptr) {
        TransitionsAE::DisposeHostHandle(m_pInData, handle);
        return PF_Err_NONE;
      }
      if (params.flat_dataPV != nullptr) std::memcpy(data, params.flat_dataPV, TransitionsAE::kStripValueSize);
      *params.arbPH = handle;
      TransitionsAE::UnlockHostHandle(m_pInData, handle);
      return PF_Err_NONE;
    }
    case PF_Arbitrary_INTERP_FUNC:
      return IsStrip(*extra) ? CreateDefaultArb(extra->u.interp_func_params.interpPH) : PF_Err_NONE;
    case PF_Arbitrary_COMPARE_FUNC:
      if (extra->u.compare_func_params.compareP != nullptr) {
        *extra->u.compare_func_params.compareP = PF_ArbCompare_EQUAL;
      }
      return PF_Err_NONE;
    case PF_Arbitrary_PRINT_SIZE_FUNC:
      if (!IsStrip(*extra)) return PF_Err_UNRECOGNIZED_PARAM_TYPE;
      if (extra->u.print_size_func_params.print_sizePLu != nullptr) {
        *extra->u.print_size_func_params.print_sizePLu = kPrintSize;
      }
      return PF_Err_NONE;
    default:  // printing and scanning values: nothing to do
      return PF_Err_NONE;
  }
}
