// CAEHost: the frame size cache. Point values in Premiere Pro are converted
// with the size of the frame, which not every command carries; the size last
// seen for each effect reference is kept for the whole process.
#include <deque>
#include <map>
#include <mutex>

#include "Plugins/TransitionsAE/AEHost.h"

namespace {

constexpr size_t kCacheLimit = 1000;
constexpr size_t kCacheTrim = 500;

// Commands of several host threads use the cache at once, not all of them
// under the Premiere Pro command lock, so it has a lock of its own.
std::mutex g_cacheLock;
std::map<PF_ProgPtr, CG_ArbData> g_DimensionMap;
std::deque<PF_ProgPtr> g_ProgPtrList;  // the map's keys, oldest first

bool IsPositive(const CG_ArbData& size) { return size.width > 0 && size.height > 0; }

}  // namespace

PF_Err CAEHost::GetCachedData(CG_ArbData* size) {
  if (!m_bHasPointParam || !IsPremiereCS4andAbove() || m_pInData == nullptr) return PF_Err_NONE;
  CG_ArbData found{m_nCachedWidth, m_nCachedHeight};
  if (!IsPositive(found)) found = CG_ArbData{m_pInData->width, m_pInData->height};
  if (!IsPositive(found)) {
    const PF_ParamDef* layer = ParamAt(0);
    if (layer != nullptr) found = CG_ArbData{layer->u.ld.width, layer->u.ld.height};
  }
  if (!IsPositive(found)) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = g_DimensionMap.find(m_pInData->effect_ref);
    if (it != g_DimensionMap.end()) found = it->second;
  }
  if (!IsPositive(found) && m_pInData->inter.checkout_param != nullptr) {
    PF_ParamDef layer{};
    if (m_pInData->inter.checkout_param(m_pInData->effect_ref, 0, m_pInData->current_time, m_pInData->time_step,
                                        m_pInData->time_scale, &layer) == PF_Err_NONE) {
      if (layer.u.ld.height >= 1) found = CG_ArbData{layer.u.ld.width, layer.u.ld.height};
      if (m_pInData->inter.checkin_param != nullptr) m_pInData->inter.checkin_param(m_pInData->effect_ref, &layer);
    }
  }
  if (!IsPositive(found)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (g_DimensionMap.find(m_pInData->effect_ref) == g_DimensionMap.end()) {
      g_ProgPtrList.push_back(m_pInData->effect_ref);
    }
    g_DimensionMap[m_pInData->effect_ref] = found;
  }
  m_nCachedWidth = found.width;
  m_nCachedHeight = found.height;
  if (size != nullptr) *size = found;
  return PF_Err_NONE;
}

void CAEHost::ClearCachedData() {
  if (!m_bHasPointParam || !IsPremiereCS4andAbove()) return;
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (g_DimensionMap.size() < kCacheLimit) return;
  for (size_t i = 0; i < kCacheTrim && !g_ProgPtrList.empty(); ++i) {
    g_DimensionMap.erase(g_ProgPtrList.front());
    g_ProgPtrList.pop_front();
  }
}
