#include "Zoetra/FrameProcessor.h"

#include <cstring>

#include "Zoetra/FrameOps.h"

namespace Zoetra {

CFrameProcessor::CFrameProcessor() {
  IFrameProcessor3* self = this;
  AnswerInterface(IID_IUnknown, self);
  AnswerInterface(IID_FrameProcessor, self);
  AnswerInterface(IID_FrameProcessor2, self);
  AnswerInterface(IID_FrameProcessor3, self);
}

bool CFrameProcessor::Copy(const FrameParams* src, FrameParams* dst) {
  return src != nullptr && dst != nullptr && CopyFrame(*src, *dst);
}

bool CFrameProcessor::SwapChannelOrder(FrameParams* src, FrameParams* dst) {
  return src != nullptr && dst != nullptr && Zoetra::SwapChannelOrder(*src, *dst);
}

bool CFrameProcessor::FillChannel(FrameParams* frame, int channel, int value) {
  return frame != nullptr && Zoetra::FillChannel(*frame, channel, value);
}

bool CFrameProcessor::PermuteChannels(FrameParams* frame, const int order[4]) {
  return frame != nullptr && Zoetra::PermuteChannels(*frame, order);
}

bool CFrameProcessor::Premultiply(FrameParams* frame) {
  return frame != nullptr && Zoetra::Premultiply(*frame);
}

bool CFrameProcessor::ConvertR4FLToARGB32(FrameParams* src, FrameParams* dst) {
  return src != nullptr && dst != nullptr && R4FLToARGB32(*src, *dst);
}

bool CFrameProcessor::ConvertARGB32ToR4FL(FrameParams* src, FrameParams* dst) {
  return src != nullptr && dst != nullptr && ARGB32ToR4FL(*src, *dst);
}

bool CFrameProcessor::FinishFloatOutput(FrameParams* frame) {
  return frame != nullptr && DecodeFloatOutput(*frame);
}

bool CFrameProcessor::PrepareFloatInputSecondStep(FrameParams* frame) {
  return frame != nullptr && EncodeFloatInput(*frame);
}

bool CFrameProcessor::PrepareFloatInputFirstStep(FrameParams* frame, FloatInputRecord* record) {
  if (frame == nullptr) return false;
  Pixels::FloatFrameRange range{};
  if (!PrepareFloatInput(*frame, &range)) return false;
  if (record != nullptr) std::memcpy(record->bytes, &range, sizeof range);
  return true;
}

bool CFrameProcessor::Unpremultiply(FrameParams* frame) {
  return frame != nullptr && Zoetra::Unpremultiply(*frame);
}

}  // namespace Zoetra
