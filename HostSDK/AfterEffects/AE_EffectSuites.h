/* The named suites that the After Effects and Premiere hosts offer through
 * the basic suite (SPBasic.h), each a table of functions under a name and a
 * version. Only the operations the plug-ins of this tree use are declared;
 * a table's later entries would follow them.
 *
 * Part of this tree's own stand-in for the hosts' plug-in SDK. Where the
 * hosts leave a number open (pixel format codes, the application-colour
 * types, the application-information selectors' types) it is chosen here. */
#ifndef CORVANE_AE_EFFECT_SUITES_H
#define CORVANE_AE_EFFECT_SUITES_H

#include "HostSDK/AfterEffects/AE_Drawbot.h"
#include "HostSDK/AfterEffects/AE_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- memory handles ---- */

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion2 2

typedef struct PF_HandleSuite2 {
  PF_Handle (*host_new_handle)(A_u_longlong size);
  void *(*host_lock_handle)(PF_Handle pf_handle);
  void (*host_unlock_handle)(PF_Handle pf_handle);
  void (*host_dispose_handle)(PF_Handle pf_handle);
  A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
} PF_HandleSuite2;

/* ---- transitions (Premiere) ---- */

#define kPFTransitionSuite "PF Transition Suite"
#define kPFTransitionSuiteVersion1 1

/* Declares which parameters carry a transition's second input and its start
 * and end; the host answers an error for a parameter that cannot be one. */
typedef struct PF_TransitionSuite {
  PF_Err (*RegisterTransitionInputParam)(PF_ProgPtr effect_ref, PF_ParamIndex index);
  PF_Err (*RegisterTransitionStartParam)(PF_ProgPtr effect_ref, PF_ParamIndex index);
  PF_Err (*RegisterTransitionEndParam)(PF_ProgPtr effect_ref, PF_ParamIndex index);
} PF_TransitionSuite;

/* ---- pixel formats (Premiere) ---- */

#define kPFPixelFormatSuite "PF Pixel Format Suite"
#define kPFPixelFormatSuiteVersion1 1

/* Premiere's pixel format codes: four characters, first character highest. */
typedef A_u_long PrPixelFormat;
enum {
  PrPixelFormat_BGRA_4444_8u = 0x62677261,      /* 'bgra' */
  PrPixelFormat_BGRA_4444_32f = 0x42475246,     /* 'BGRF' */
  PrPixelFormat_ARGB_4444_8u_AE = 0x61726762,   /* 'argb', the After Effects layout */
};

typedef struct PF_PixelFormatSuite {
  PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PrPixelFormat pixelFormat);
  PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
  PF_Err (*GetPixelFormat)(const PF_EffectWorld *world, PrPixelFormat *pixelFormat);
} PF_PixelFormatSuite;

/* ---- parameter utilities ---- */

#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion2 2

typedef struct PF_ParamUtilsSuite2 {
  /* Hands the host a changed definition of parameter param_index. */
  PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef *defP);
} PF_ParamUtilsSuite2;

/* ---- worlds ---- */

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2

/* Layout of a world's pixels (values chosen here). */
typedef A_long PF_PixelFormat;
enum {
  PF_PixelFormat_ARGB32 = 1,   /* 8 bits per channel */
  PF_PixelFormat_ARGB64 = 2,   /* 16 bits per channel */
  PF_PixelFormat_ARGB128 = 3,  /* 32-bit float per channel */
  PF_PixelFormat_INVALID = 0x7FFFFFFF,
};

typedef struct PF_WorldSuite2 {
  PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long widthL, A_long heightL, PF_Boolean clear_pixB,
                        PF_PixelFormat pixel_format, PF_EffectWorld *worldP);
  PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld *worldP);
  PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld *worldP, PF_PixelFormat *pixel_formatP);
} PF_WorldSuite2;

/* ---- the application (Premiere) ---- */

#define kPrSDKAppInfoSuite "MediaCore App Info Suite"
#define kPrSDKAppInfoSuiteVersion 2

typedef A_long prSuiteError;
enum { suiteError_NoError = 0, suiteError_Fail = -1 };

typedef A_long PrAppInfoSelector;
enum {
  kAppInfo_AppFourCC = 0,  /* one A_u_long: the application code */
  kAppInfo_Version = 1,    /* two A_long: major, then minor version of the application */
};

typedef struct PrSDKAppInfoSuite {
  prSuiteError (*GetAppInfo)(PrAppInfoSelector selector, void *appInfoVal);
} PrSDKAppInfoSuite;

/* ---- the application's colours (After Effects) ---- */

#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion6 6

/* One user-interface colour, 16 bits per channel. */
typedef struct PF_App_Color {
  A_u_short red;
  A_u_short green;
  A_u_short blue;
} PF_App_Color;

/* Which user-interface colour (the numbers the hosts use; 7 to 11 are the
 * colours of buttons: outline, shadow, label, face, highlight). */
typedef A_long PF_App_ColorType;
enum {
  PF_App_Color_BUTTON_FRAME = 7,
  PF_App_Color_BUTTON_SHADOW = 8,
  PF_App_Color_BUTTON_TEXT = 9,
  PF_App_Color_BUTTON_FILL = 10,
  PF_App_Color_BUTTON_HILITE = 11,
};

typedef struct PFAppSuite6 {
  PF_Err (*PF_AppGetBgColor)(PF_App_Color *bg_colorP);
  PF_Err (*PF_AppGetColor)(PF_App_ColorType color_type, PF_App_Color *app_colorP);
} PFAppSuite6;

/* ---- custom user interface ---- */

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1

typedef struct PF_EffectCustomUISuite1 {
  /* The Drawbot drawing reference for an event's context. */
  PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef *referenceP0);
} PF_EffectCustomUISuite1;

/* ---- alerts (this platform's stand-in for the system alert) ---- */

#define kPlatformAlertSuite "Platform Alert Suite"
#define kPlatformAlertSuiteVersion1 1

/* A modal stop alert with one button. A host without this suite has no
 * windows: the plug-in writes the alert as one line on standard error. */
typedef struct PlatformAlertSuite1 {
  void (*ShowStopAlert)(const A_char *title, const A_char *message, const A_char *button);
} PlatformAlertSuite1;

#ifdef __cplusplus
}
#endif

#endif
