#include "Hosts/AfterEffects/RenderState.h"

#include "Hosts/AfterEffects/HostCallbacks.h"

namespace EditorEmulation {
namespace {

using Callbacks::EnterFor;
using Callbacks::Violation;

RenderState* RenderOf(CommandFrame* frame, const char* name) {
  if (frame == nullptr) return nullptr;
  if (frame->context.render == nullptr) Violation(std::string(name) + " called outside a render");
  return frame->context.render;
}

PF_Err CheckoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* request, A_long,
                     A_long, A_u_long, PF_CheckoutResult* result) {
  RenderState* render = RenderOf(EnterFor("checkout_layer", ref), "checkout_layer");
  if (render == nullptr || request == nullptr || result == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return render->CheckoutLayer(index, id, result);
}

PF_Err CheckoutLayerPixels(PF_ProgPtr ref, A_long id, PF_EffectWorld** pixels) {
  RenderState* render = RenderOf(EnterFor("checkout_layer_pixels", ref), "checkout_layer_pixels");
  if (render == nullptr || pixels == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return render->CheckoutLayerPixels(id, pixels);
}

PF_Err CheckinLayerPixels(PF_ProgPtr ref, A_long id) {
  RenderState* render = RenderOf(EnterFor("checkin_layer_pixels", ref), "checkin_layer_pixels");
  return render != nullptr ? render->CheckinLayerPixels(id) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err CheckoutOutput(PF_ProgPtr ref, PF_EffectWorld** output) {
  RenderState* render = RenderOf(EnterFor("checkout_output", ref), "checkout_output");
  if (render == nullptr || output == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return render->CheckoutOutput(output);
}

PF_PreRenderCallbacks g_preRender = {&CheckoutLayer, {}};
PF_SmartRenderCallbacks g_smartRender = {&CheckoutLayerPixels, &CheckinLayerPixels, &CheckoutOutput, {}};

}  // namespace

PF_PreRenderCallbacks* PreRenderCallbacks() { return &g_preRender; }
PF_SmartRenderCallbacks* SmartRenderCallbacks() { return &g_smartRender; }

RenderState::RenderState(const RenderJob& job, const HostProfile& profile, WorldLayout layout, int secondPosition)
    : m_job(job), m_profile(profile), m_layout(layout), m_secondPosition(secondPosition) {
  m_first = std::make_unique<HostWorld>(*job.first, layout);
  m_output = std::make_unique<HostWorld>(job.first->Width(), job.first->Height(), layout);
}

PF_EffectWorld* RenderState::Hand(const Tools::Picture& picture, WorldLayout layout) {
  return &m_handedOut.emplace_back(picture, layout).World();
}

void RenderState::FillLayer(PF_ParamIndex index, A_long time, PF_ParamDef& def) {
  if (def.param_type != PF_Param_LAYER) return;
  const bool premiere = m_profile.application == Application::PremierePro;
  const WorldLayout checkedOut = !premiere && m_layout == WorldLayout::ARGBFloat ? m_layout : WorldLayout::ARGB8;
  const Tools::Picture* picture = nullptr;
  WorldLayout layout = checkedOut;
  if (index == 0) {
    const long offset = m_job.time.step != 0 ? (static_cast<long>(time) - m_job.time.current) / m_job.time.step : 0;
    picture = m_job.firstAt ? m_job.firstAt(offset) : m_job.first;
  } else if (index == m_secondPosition) {
    picture = m_job.second;
    if (premiere) layout = DeliversSecondLayerAlphaFirst(m_profile) ? WorldLayout::ARGB8 : WorldLayout::BGRA8;
  }
  const A_long dephault = def.u.ld.dephault;
  def.u.ld = picture != nullptr ? *Hand(*picture, layout) : PF_LayerDef{};
  def.u.ld.dephault = dephault;
}

PF_Err RenderState::CheckoutLayer(PF_ParamIndex index, A_long id, PF_CheckoutResult* result) {
  if (index != 0) return PF_Err_INVALID_INDEX;
  m_checkedOutIds.insert(id);
  *result = PF_CheckoutResult{};
  const PF_EffectWorld& world = m_first->World();
  result->result_rect = PF_LRect{0, 0, world.width, world.height};
  result->max_result_rect = result->result_rect;
  result->par = PF_RationalScale{1, 1};
  result->ref_width = world.width;
  result->ref_height = world.height;
  return PF_Err_NONE;
}

PF_Err RenderState::CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels) {
  *pixels = nullptr;
  if (m_checkedOutIds.count(id) == 0) {
    Violation("checkout_layer_pixels of checkout id " + std::to_string(id) + ", which the pre-render did not check out");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  *pixels = &m_first->World();
  return PF_Err_NONE;
}

PF_Err RenderState::CheckinLayerPixels(A_long id) {
  return m_checkedOutIds.count(id) != 0 ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err RenderState::CheckoutOutput(PF_EffectWorld** output) {
  *output = &m_output->World();
  return PF_Err_NONE;
}

}  // namespace EditorEmulation
