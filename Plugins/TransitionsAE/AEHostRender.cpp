// CAEHost: the render commands and the frames the effect asks for.
//
// Not yet: the plug-in does not render. PF_Cmd_RENDER leaves the output as
// the host gave it (its result is always 0), PF_Cmd_SMART_RENDER answers
// PF_Err_BAD_CALLBACK_PARAM as for a world it cannot render, and GetFrame
// has no frame to give.
#include "Plugins/TransitionsAE/AEHost.h"

namespace {

void UnionRect(const PF_LRect& from, PF_LRect& into) {
  if (from.left >= from.right || from.top >= from.bottom) return;
  if (into.left >= into.right || into.top >= into.bottom) {
    into = from;
    return;
  }
  if (from.left < into.left) into.left = from.left;
  if (from.top < into.top) into.top = from.top;
  if (from.right > into.right) into.right = from.right;
  if (from.bottom > into.bottom) into.bottom = from.bottom;
}

}  // namespace

PF_Err CAEHost::Render() { return PF_Err_NONE; }

PF_Err CAEHost::PreRender(PF_PreRenderExtra* extra) {
  if (m_pInData == nullptr || m_pOutData == nullptr || extra == nullptr || extra->input == nullptr ||
      extra->output == nullptr || extra->cb == nullptr || extra->cb->checkout_layer == nullptr) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  PF_RenderRequest request = extra->input->output_request;
  PF_CheckoutResult checkout{};
  const PF_Err err = extra->cb->checkout_layer(m_pInData->effect_ref, 0, 0, &request, m_pInData->current_time,
                                               m_pInData->time_step, m_pInData->time_scale, &checkout);
  UnionRect(checkout.result_rect, extra->output->result_rect);
  UnionRect(checkout.max_result_rect, extra->output->max_result_rect);
  return err;
}

PF_Err CAEHost::SmartRender(PF_SmartRenderExtra*) { return PF_Err_BAD_CALLBACK_PARAM; }

void* CAEHost::GetFrame(RenderInfo* when, FrameParams* frame) {
  if (when == nullptr || frame == nullptr) return nullptr;
  frame->buffer = nullptr;
  return nullptr;
}

bool CAEHost::ReleaseFrame(void*, FrameParams*) { return false; }
