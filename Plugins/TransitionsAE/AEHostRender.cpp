// CAEHost: the render commands. PF_Cmd_RENDER carries a transition's second
// input; the smart render pair renders 8-bit, 16-bit and float worlds of one
// input. Both describe the host's pictures as frames and hand them to
// DoActualRender.
//
// 16-bit worlds: the plug-in declares deep colour, so a 16-bit smart render
// is rendered through float frames (converted in, rendered, converted out)
// rather than left unrendered.
#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/WorldFrames.h"

namespace {

constexpr char kSuiteLoadError[] = "Couldn't load suite.";
constexpr char kSuiteReleaseError[] = "Couldn't release suite.";
constexpr int kFloatDepth = 16;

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

PF_Err CAEHost::Render() {
  const PF_ParamDef* layer = ParamAt(0);
  if (layer == nullptr || m_pOutput == nullptr) return PF_Err_NONE;
  const PF_InteractCallbacks& inter = m_pInData->inter;
  const bool hasSecond = m_bIsTransition && m_nSecondInputParamID != -1;
  PF_ParamDef second{};
  bool checkedOut = false;
  if (hasSecond && inter.checkout_param != nullptr) {
    checkedOut = inter.checkout_param(m_pInData->effect_ref, m_nSecondInputParamID, m_pInData->current_time,
                                      m_pInData->time_step, m_pInData->time_scale, &second) == PF_Err_NONE;
  }
  const uint32_t format = m_pfNativeFormat;
  const bool flipped = m_bFlippedFlag;
  FrameParams in = TransitionsAE::DescribeWorld(layer->u.ld, 4, format, flipped);
  FrameParams out = TransitionsAE::DescribeWorld(*m_pOutput, 4, format, flipped);
  FrameParams in2 = TransitionsAE::DescribeWorld(checkedOut ? second.u.ld : PF_LayerDef{}, 4, format, flipped);
  DoActualRender(&in, hasSecond ? &in2 : nullptr, &out);
  if (checkedOut && inter.checkin_param != nullptr) inter.checkin_param(m_pInData->effect_ref, &second);
  return PF_Err_NONE;
}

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

PF_Err CAEHost::SmartRender(PF_SmartRenderExtra* extra) {
  if (m_pInData == nullptr || m_pOutData == nullptr || extra == nullptr || extra->cb == nullptr ||
      extra->cb->checkout_layer_pixels == nullptr || extra->cb->checkout_output == nullptr) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  PF_EffectWorld* input = nullptr;
  PF_Err err = extra->cb->checkout_layer_pixels(m_pInData->effect_ref, 0, &input);
  if (err != PF_Err_NONE || input == nullptr) return err;
  PF_EffectWorld* output = nullptr;
  err = extra->cb->checkout_output(m_pInData->effect_ref, &output);
  if (output == nullptr) return err;
  if (err != PF_Err_NONE) return PF_Err_BAD_CALLBACK_PARAM;

  void* suite = nullptr;
  err = AEFX_AcquireSuite(m_pInData, m_pOutData, kPFWorldSuite, kPFWorldSuiteVersion2, kSuiteLoadError, &suite);
  if (err != PF_Err_NONE) return PF_Err_BAD_CALLBACK_PARAM;
  PF_PixelFormat pixelFormat = PF_PixelFormat_INVALID;
  err = static_cast<PF_WorldSuite2*>(suite)->PF_GetPixelFormat(input, &pixelFormat);
  if (err == PF_Err_NONE) {
    if (pixelFormat == PF_PixelFormat_ARGB32 || pixelFormat == PF_PixelFormat_ARGB128) {
      const bool deep = pixelFormat == PF_PixelFormat_ARGB128;
      const int depth = deep ? kFloatDepth : 4;
      const uint32_t format = deep ? kPixelFormatARGB32 : kPixelFormatARGB8;
      FrameParams in = TransitionsAE::DescribeWorld(*input, depth, format, true);
      FrameParams out = TransitionsAE::DescribeWorld(*output, depth, format, true);
      DoActualRender(&in, nullptr, &out);
    } else if (pixelFormat == PF_PixelFormat_ARGB64) {
      err = RenderDeepWorld(input, output);
    } else {
      err = PF_Err_BAD_CALLBACK_PARAM;
    }
  }
  const PF_Err released = AEFX_ReleaseSuite(m_pInData, m_pOutData, kPFWorldSuite, kPFWorldSuiteVersion2,
                                            kSuiteReleaseError);
  return err != PF_Err_NONE ? err : released;
}

PF_Err CAEHost::RenderDeepWorld(PF_EffectWorld* input, PF_EffectWorld* output) {
  if (input->width != output->width || input->height != output->height) return PF_Err_BAD_CALLBACK_PARAM;
  FrameParams in{};
  FrameParams out{};
  int span = 0;
  unsigned char* pixels = nullptr;
  if (AllocatePicture(&pixels, input->width, input->height, kFloatDepth, &span)) {
    in = TransitionsAE::DescribeWorld(PF_LayerDef{}, kFloatDepth, kPixelFormatARGB32, true);
    in.buffer = pixels;
    in.width = input->width;
    in.height = input->height;
    in.span = span;
  }
  if (in.buffer != nullptr && AllocatePicture(&pixels, input->width, input->height, kFloatDepth, &span)) {
    out = in;
    out.buffer = pixels;
  }
  if (out.buffer == nullptr) {
    ReleaseFrame(in);
    return PF_Err_OUT_OF_MEMORY;
  }
  TransitionsAE::Deep16ToFloat(*input, in);
  DoActualRender(&in, nullptr, &out);
  TransitionsAE::FloatToDeep16(out, *output);
  ReleaseFrame(in);
  ReleaseFrame(out);
  return PF_Err_NONE;
}
