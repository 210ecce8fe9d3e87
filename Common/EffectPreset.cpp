#include "Common/EffectPreset.h"

#include <cstring>

namespace {

// Zero-fills dst, then copies src up to its terminator, keeping a terminator
// even when src fills the whole field.
void CopyName(char (&dst)[CEffectPreset::kNameSize], const char (&src)[CEffectPreset::kNameSize]) {
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, src, strnlen(src, sizeof src - 1));
}

}  // namespace

CEffectPreset::CEffectPreset(bool /*unused*/)
    : flag(0), presetName{}, familyName{}, effectName{} {
  params.reserve(kMaxParams);
}

CEffectPreset::CEffectPreset(const CEffectPreset& other) : CEffectPreset(false) { *this = other; }

CEffectPreset& CEffectPreset::operator=(const CEffectPreset& other) {
  if (this == &other) return *this;
  flag = other.flag;
  CopyName(presetName, other.presetName);
  CopyName(familyName, other.familyName);
  CopyName(effectName, other.effectName);
  params = other.params;
  return *this;
}

bool CEffectPreset::AddParam(const EffectParam* param) {
  if (param == nullptr || params.size() >= kMaxParams) return false;
  params.push_back(*param);
  return true;
}
