// CEffectPreset: a named set of parameter values moved between hosts and the
// plug-in manager's preset store.
//
// The layout is shared with the separately built plug-in manager: a 781-byte
// header (flag byte and three 260-byte names) followed by the parameter vector
// at offset 784. The preset owns its parameter values.
#pragma once

#include <cstddef>
#include <vector>

#include "Common/EffectRecords.h"

class CEffectPreset {
 public:
  static constexpr size_t kNameSize = 260;
  static constexpr size_t kMaxParams = 10000;

  // An empty preset: zeroed header, no parameters, room for kMaxParams reserved.
  // The argument is accepted for compatibility and ignored.
  explicit CEffectPreset(bool unused = false);
  CEffectPreset(const CEffectPreset& other);
  // Copies the flag byte, the three names (each zero-filled, then the source text
  // up to its terminator) and the parameter values.
  CEffectPreset& operator=(const CEffectPreset& other);

  // Appends a copy of *param. False for null or when kMaxParams are held.
  bool AddParam(const EffectParam* param);

  unsigned char flag;  // copied with the preset, never read by hosts
  char presetName[kNameSize];
  char familyName[kNameSize];
  char effectName[kNameSize];
  std::vector<EffectParam> params;
};

static_assert(offsetof(CEffectPreset, flag) == 0);
static_assert(offsetof(CEffectPreset, presetName) == 1);
static_assert(offsetof(CEffectPreset, familyName) == 261);
static_assert(offsetof(CEffectPreset, effectName) == 521);
static_assert(offsetof(CEffectPreset, params) == 784);
