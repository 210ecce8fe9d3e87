// CEffectPreset: a named set of parameter values moved between hosts and the
// plug-in manager's preset store.
//
// The plug-in manager's preset store fills presets; hosts create them, hand
// them to the store and read the values back. The layout is shared between
// those separately built modules: a 781-byte header (flag byte and three
// 260-byte names) followed by the parameter vector at offset 784. The preset
// owns its parameter values.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "Contract/EffectRecords.h"

class CEffectPreset {
 public:
  static constexpr size_t kNameSize = 260;
  static constexpr size_t kMaxParams = 10000;

  // An empty preset: zeroed header, no parameters, room for kMaxParams reserved.
  // The argument is accepted for compatibility and ignored.
  explicit CEffectPreset(bool /*unused*/ = false) : flag(0), presetName{}, familyName{}, effectName{} {
    params.reserve(kMaxParams);
  }
  CEffectPreset(const CEffectPreset& other) : CEffectPreset(false) { *this = other; }
  // Copies the flag byte, the three names (each zero-filled, then the source text
  // up to its terminator) and the parameter values.
  CEffectPreset& operator=(const CEffectPreset& other) {
    if (this == &other) return *this;
    flag = other.flag;
    CopyName(presetName, other.presetName);
    CopyName(familyName, other.familyName);
    CopyName(effectName, other.effectName);
    params = other.params;
    return *this;
  }

  // Appends a copy of *param. False for null or when kMaxParams are held.
  bool AddParam(const EffectParam* param) {
    if (param == nullptr || params.size() >= kMaxParams) return false;
    params.push_back(*param);
    return true;
  }

  unsigned char flag;  // copied with the preset, never read by hosts
  char presetName[kNameSize];
  char familyName[kNameSize];
  char effectName[kNameSize];
  std::vector<EffectParam> params;

 private:
  // Zero-fills dst, then copies src up to its terminator, keeping a terminator
  // even when src fills the whole field.
  static void CopyName(char (&dst)[kNameSize], const char (&src)[kNameSize]) {
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, src, strnlen(src, sizeof src - 1));
  }
};

static_assert(offsetof(CEffectPreset, flag) == 0);
static_assert(offsetof(CEffectPreset, presetName) == 1);
static_assert(offsetof(CEffectPreset, familyName) == 261);
static_assert(offsetof(CEffectPreset, effectName) == 521);
static_assert(offsetof(CEffectPreset, params) == 784);
