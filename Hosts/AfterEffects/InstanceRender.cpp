// EffectInstance: renders and user-interface events, with the worlds and
// the canvas the editor hands the plug-in for them.
#include <algorithm>

#include "Hosts/AfterEffects/DrawbotCanvas.h"
#include "Hosts/AfterEffects/EffectInstance.h"

namespace EditorEmulation {

WorldLayout EffectInstance::RenderLayout(const RenderJob& job) const {
  if (job.smart) {
    if (job.depth == 16) return WorldLayout::ARGB16;
    return job.depth == 32 ? WorldLayout::ARGBFloat : WorldLayout::ARGB8;
  }
  const std::vector<PrPixelFormat> accepted = m_plugin.PixelFormats();
  const bool blueFirst = RendersBlueFirst(m_plugin.Config().profile) &&
                         std::find(accepted.begin(), accepted.end(), PrPixelFormat_BGRA_4444_8u) != accepted.end();
  return blueFirst ? WorldLayout::BGRA8 : WorldLayout::ARGB8;
}

PF_Err EffectInstance::Render(const RenderJob& job, Tools::Picture* out) {
  if (job.first == nullptr || job.first->Empty() || out == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const int second = m_plugin.TransitionInput().value_or(-1);
  RenderState state(job, m_plugin.Config().profile, RenderLayout(job), second);
  CommandContext context;
  context.time = &job.time;
  context.render = &state;
  const PF_LRect whole{0, 0, job.first->Width(), job.first->Height()};
  CommandResult result;
  if (job.smart) {
    PF_PreRenderInput input{};
    input.output_request.rect = whole;
    input.bitdepth = static_cast<A_short>(job.depth);
    PF_PreRenderOutput output{};
    PF_PreRenderExtra preRender{&input, &output, PreRenderCallbacks()};
    result = Send(PF_Cmd_SMART_PRE_RENDER, &preRender, nullptr, context);
    if (result.err != PF_Err_NONE) return result.err;
    PF_SmartRenderInput smartInput{};
    smartInput.output_request = input.output_request;
    smartInput.bitdepth = input.bitdepth;
    PF_SmartRenderExtra smart{&smartInput, SmartRenderCallbacks()};
    result = Send(PF_Cmd_SMART_RENDER, &smart, nullptr, context);
  } else {
    std::vector<PF_ParamDef> params = CommandParams();
    const A_long dephault = params[0].u.ld.dephault;
    params[0].u.ld = state.FirstWorld();
    params[0].u.ld.dephault = dephault;
    context.output = &state.Output().World();
    result = Send(PF_Cmd_RENDER, nullptr, &params, context);
  }
  if (result.err != PF_Err_NONE) return result.err;
  *out = state.Output().ToPicture();
  return PF_Err_NONE;
}

CommandResult EffectInstance::Event(PF_EventExtra& extra, DrawbotCanvas* canvas) {
  CommandContext context;
  context.canvas = canvas;
  return Send(PF_Cmd_EVENT, &extra, nullptr, context);
}

}  // namespace EditorEmulation
