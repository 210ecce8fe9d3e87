// The host's named suites and the basic suite that hands them out. Each
// suite can be withheld by its name; Premiere's own suites exist only in
// the Premiere applications.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "Hosts/AfterEffects/DrawbotCanvas.h"
#include "Hosts/AfterEffects/EffectInstance.h"
#include "Hosts/AfterEffects/HostCallbacks.h"
#include "Hosts/AfterEffects/HostWorld.h"
#include "Hosts/AfterEffects/PluginHost.h"

namespace EditorEmulation {
namespace {

using Callbacks::Enter;
using Callbacks::EnterFor;
using Callbacks::Violation;

// ---- transitions and pixel formats (Premiere) ----

PF_Err RegisterTransitionInputParam(PF_ProgPtr ref, PF_ParamIndex index) {
  CommandFrame* frame = EnterFor("RegisterTransitionInputParam", ref);
  return frame != nullptr ? frame->plugin->RegisterTransitionInput(index) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err RegisterTransitionStartParam(PF_ProgPtr ref, PF_ParamIndex) {
  return EnterFor("RegisterTransitionStartParam", ref) != nullptr ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err RegisterTransitionEndParam(PF_ProgPtr ref, PF_ParamIndex) {
  return EnterFor("RegisterTransitionEndParam", ref) != nullptr ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err AddSupportedPixelFormat(PF_ProgPtr ref, PrPixelFormat format) {
  CommandFrame* frame = EnterFor("AddSupportedPixelFormat", ref);
  if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  frame->plugin->AddPixelFormat(format);
  return PF_Err_NONE;
}

PF_Err ClearSupportedPixelFormats(PF_ProgPtr ref) {
  CommandFrame* frame = EnterFor("ClearSupportedPixelFormats", ref);
  if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  frame->plugin->ClearPixelFormats();
  return PF_Err_NONE;
}

PF_Err GetPrPixelFormat(const PF_EffectWorld* world, PrPixelFormat* format) {
  Enter("GetPixelFormat");
  if (world == nullptr || format == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *format = PrPixelFormat_BGRA_4444_8u;
  return PF_Err_NONE;
}

// ---- parameters ----

PF_Err UpdateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def) {
  CommandFrame* frame = EnterFor("PF_UpdateParamUI", ref);
  if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (frame->instance == nullptr) {
    Violation("PF_UpdateParamUI during a command without an effect instance");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  return frame->instance->OnUpdateParamUI(index, def);
}

// ---- worlds: pictures the host allocates for the plug-in ----

std::mutex g_worldsLock;
std::set<const void*> g_worlds;  // pixels of the worlds the host made

PF_Err NewWorld(PF_ProgPtr ref, A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                PF_EffectWorld* world) {
  if (EnterFor("PF_NewWorld", ref) == nullptr || world == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const int bytes = format == PF_PixelFormat_ARGB128 ? 16 : format == PF_PixelFormat_ARGB64 ? 8 : 4;
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768 ||
      (format != PF_PixelFormat_ARGB32 && bytes == 4)) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  *world = PF_EffectWorld{};
  world->rowbytes = width * bytes;
  world->width = width;
  world->height = height;
  world->world_flags = format == PF_PixelFormat_ARGB32 ? 0 : PF_WorldFlag_DEEP;
  world->data = static_cast<PF_Pixel*>(std::calloc(static_cast<size_t>(height), static_cast<size_t>(world->rowbytes)));
  (void)clear;  // always cleared
  if (world->data == nullptr) return PF_Err_OUT_OF_MEMORY;
  std::lock_guard<std::mutex> lock(g_worldsLock);
  g_worlds.insert(world->data);
  return PF_Err_NONE;
}

PF_Err DisposeWorld(PF_ProgPtr ref, PF_EffectWorld* world) {
  if (EnterFor("PF_DisposeWorld", ref) == nullptr || world == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  {
    std::lock_guard<std::mutex> lock(g_worldsLock);
    if (g_worlds.erase(world->data) == 0) {
      Violation("PF_DisposeWorld of a world the host did not make");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
  }
  std::free(world->data);
  world->data = nullptr;
  return PF_Err_NONE;
}

PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  Enter("PF_GetPixelFormat");
  if (world == nullptr || format == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (const std::optional<WorldLayout> layout = LayoutOfWorld(world->data)) {
    *format = *layout == WorldLayout::ARGB16      ? PF_PixelFormat_ARGB64
              : *layout == WorldLayout::ARGBFloat ? PF_PixelFormat_ARGB128
                                                  : PF_PixelFormat_ARGB32;
    return PF_Err_NONE;
  }
  *format = (world->world_flags & PF_WorldFlag_DEEP) == 0 ? PF_PixelFormat_ARGB32
            : world->width > 0 && world->rowbytes / world->width >= 16 ? PF_PixelFormat_ARGB128
                                                                      : PF_PixelFormat_ARGB64;
  return PF_Err_NONE;
}

// ---- the application ----

prSuiteError GetAppInfo(PrAppInfoSelector selector, void* value) {
  CommandFrame* frame = Enter("GetAppInfo");
  if (frame == nullptr || value == nullptr) return suiteError_Fail;
  const HostProfile& profile = frame->plugin->Config().profile;
  if (selector == kAppInfo_AppFourCC) {
    const A_u_long code = static_cast<A_u_long>(ApplicationId(profile.application));
    std::memcpy(value, &code, sizeof code);
    return suiteError_NoError;
  }
  if (selector == kAppInfo_Version) {
    const A_long version[2] = {profile.appVersion.major, profile.appVersion.minor};
    std::memcpy(value, version, sizeof version);
    return suiteError_NoError;
  }
  return suiteError_Fail;
}

PF_Err AppGetBgColor(PF_App_Color* color) {
  Enter("PF_AppGetBgColor");
  if (color == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *color = PF_App_Color{0x1D1D, 0x1D1D, 0x1D1D};
  return PF_Err_NONE;
}

PF_Err AppGetColor(PF_App_ColorType type, PF_App_Color* color) {
  Enter("PF_AppGetColor");
  // The colours of buttons: outline, shadow, label, face, highlight.
  static const A_u_short kButtonColors[] = {0x2A2A, 0x6A6A, 0xEAEA, 0x8080, 0x5858};
  if (color == nullptr || type < 7 || type > 11) return PF_Err_BAD_CALLBACK_PARAM;
  const A_u_short level = kButtonColors[type - 7];
  *color = PF_App_Color{level, level, level};
  return PF_Err_NONE;
}

PF_Err GetDrawingReference(const PF_ContextH context, DRAWBOT_DrawRef* reference) {
  CommandFrame* frame = Enter("PF_GetDrawingReference");
  if (reference == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *reference = nullptr;
  // Only the context of the drawing event being sent has a drawing.
  DrawbotCanvas* canvas = frame != nullptr ? frame->context.canvas : nullptr;
  if (canvas == nullptr || context != canvas->Context()) {
    Violation("PF_GetDrawingReference for a context that is not the drawing event's");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  *reference = canvas->DrawRef();
  return PF_Err_NONE;
}

void ShowStopAlert(const A_char* title, const A_char* message, const A_char* button) {
  CommandFrame* frame = Enter("ShowStopAlert");
  Alert alert{title != nullptr ? title : "", message != nullptr ? message : "", button != nullptr ? button : ""};
  if (frame != nullptr) {
    frame->plugin->ShowAlert(alert);
  } else {
    Violation("ShowStopAlert called outside a command");
  }
}

// ---- the table of suites ----

const PF_HandleSuite2 kHandleSuite = {&Callbacks::NewHandle, &Callbacks::LockHandle, &Callbacks::UnlockHandle,
                                      &Callbacks::DisposeHandle, &Callbacks::HandleSize};
const PF_TransitionSuite kTransitionSuite = {&RegisterTransitionInputParam, &RegisterTransitionStartParam,
                                             &RegisterTransitionEndParam};
const PF_PixelFormatSuite kPixelFormatSuite = {&AddSupportedPixelFormat, &ClearSupportedPixelFormats,
                                               &GetPrPixelFormat};
const PF_ParamUtilsSuite2 kParamUtilsSuite = {&UpdateParamUI};
const PF_WorldSuite2 kWorldSuite = {&NewWorld, &DisposeWorld, &GetPixelFormat};
const PrSDKAppInfoSuite kAppInfoSuite = {&GetAppInfo};
const PFAppSuite6 kAppSuite = {&AppGetBgColor, &AppGetColor};
const PF_EffectCustomUISuite1 kCustomUISuite = {&GetDrawingReference};
const PlatformAlertSuite1 kAlertSuite = {&ShowStopAlert};

struct SuiteEntry {
  const char* name;
  A_long version;
  const void* table;
  bool premiereOnly;
};

const SuiteEntry kSuites[] = {
    {kPFHandleSuite, kPFHandleSuiteVersion2, &kHandleSuite, false},
    {kPFTransitionSuite, kPFTransitionSuiteVersion1, &kTransitionSuite, true},
    {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &kPixelFormatSuite, true},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2, &kParamUtilsSuite, false},
    {kPFWorldSuite, kPFWorldSuiteVersion2, &kWorldSuite, false},
    {kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, &kAppInfoSuite, true},
    {kPFAppSuite, kPFAppSuiteVersion6, &kAppSuite, false},
    {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, &kCustomUISuite, false},
    {kPlatformAlertSuite, kPlatformAlertSuiteVersion1, &kAlertSuite, false},
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, DrawbotDrawSuite(), false},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, DrawbotSupplierSuite(), false},
    {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version1, DrawbotSurfaceSuite(), false},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, DrawbotPathSuite(), false},
};

SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
  CommandFrame* frame = Enter("AcquireSuite");
  if (suite == nullptr || name == nullptr) return kSPBadParameterError;
  *suite = nullptr;
  if (frame == nullptr) return kSPSuiteNotFoundError;
  const HostConfig& config = frame->plugin->Config();
  for (const SuiteEntry& entry : kSuites) {
    if (std::strcmp(entry.name, name) != 0 || entry.version != version) continue;
    if (config.Withholds(name) || (entry.premiereOnly && !OffersPremiereSuites(config.profile))) break;
    frame->suites.emplace_back(name, version);
    *suite = entry.table;
    return kSPNoError;
  }
  return kSPSuiteNotFoundError;
}

SPErr ReleaseSuite(const char* name, A_long version) {
  CommandFrame* frame = Enter("ReleaseSuite");
  if (frame == nullptr || name == nullptr) return kSPBadParameterError;
  for (auto it = frame->suites.begin(); it != frame->suites.end(); ++it) {
    if (it->first == name && it->second == version) {
      frame->suites.erase(it);
      return kSPNoError;
    }
  }
  Violation(std::string("ReleaseSuite of \"") + name + "\", which is not acquired");
  return kSPBadParameterError;
}

A_Boolean IsEqual(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

SPErr AllocateBlock(size_t size, void** block) {
  if (block == nullptr) return kSPBadParameterError;
  *block = std::malloc(size);
  return *block != nullptr ? kSPNoError : kSPBadParameterError;
}

SPErr FreeBlock(void* block) {
  std::free(block);
  return kSPNoError;
}

SPErr ReallocateBlock(void* block, size_t size, void** moved) {
  if (moved == nullptr) return kSPBadParameterError;
  *moved = std::realloc(block, size);
  return *moved != nullptr ? kSPNoError : kSPBadParameterError;
}

SPErr Undefined() { return kSPNoError; }

SPBasicSuite g_basicSuite = {&AcquireSuite, &ReleaseSuite, &IsEqual,  &AllocateBlock,
                             &FreeBlock,    &ReallocateBlock, &Undefined};

}  // namespace

SPBasicSuite* BasicSuite() { return &g_basicSuite; }

bool CanWithhold(const std::string& name) {
  for (const char* callback : kWithholdable) {
    if (name == callback) return true;
  }
  for (const SuiteEntry& entry : kSuites) {
    if (name == entry.name) return true;
  }
  return false;
}

}  // namespace EditorEmulation
