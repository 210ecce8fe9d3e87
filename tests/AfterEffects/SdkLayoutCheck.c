/* The SDK stand-in compiled as C: its headers are plain C, and the records
 * have the same sizes in C as in C++ (the test compares them). */
#include <stddef.h>

#include "HostSDK/AfterEffects/AE_Drawbot.h"
#include "HostSDK/AfterEffects/AE_Effect.h"
#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "HostSDK/AfterEffects/MemoryHandles.h"
#include "HostSDK/AfterEffects/SPBasic.h"

_Static_assert(sizeof(PF_ParamDef) == 176, "a parameter definition is 176 bytes");
_Static_assert(sizeof(PF_LayerDef) == 120, "a layer fills the definition's union");
_Static_assert(offsetof(PF_ParamDef, u) == 56, "the definition's union follows its 56-byte head");

size_t SdkRecordSizeInC(int record);

size_t SdkRecordSizeInC(int record) {
  const size_t sizes[] = {sizeof(PF_InData),         sizeof(PF_OutData),      sizeof(PF_ParamDef),
                          sizeof(PF_LayerDef),       sizeof(PF_ArbParamsExtra), sizeof(PF_EventExtra),
                          sizeof(SPBasicSuite),      sizeof(PF_UtilCallbacks), sizeof(PF_PreRenderExtra),
                          sizeof(PlatformHandleBlock)};
  return record >= 0 && record < (int)(sizeof sizes / sizeof sizes[0]) ? sizes[record] : 0;
}
