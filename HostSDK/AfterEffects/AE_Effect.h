/* The effect-plug-in interface of the After Effects and Premiere hosts: the
 * commands (selectors), error codes and flag bits, the two records of every
 * command (PF_InData from the host, PF_OutData back to it), the callbacks the
 * host offers, the extra records of some commands and the entry point.
 *
 * The host owns every record it passes; the plug-in writes only PF_OutData,
 * the definitions it is asked to fill and the extra records' output fields.
 * A callback the host does not offer is a null pointer.
 *
 * Numbers that the plug-ins of this tree depend on are the hosts' own; the
 * others (selectors outside the plug-in's table, events, flag bits no plug-in
 * reads) are chosen by this stand-in. */
#ifndef CORVANE_AE_EFFECT_H
#define CORVANE_AE_EFFECT_H

#include "HostSDK/AfterEffects/AE_EffectParams.h"
#include "HostSDK/AfterEffects/AE_EffectTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SPBasicSuite;

/* ---- commands ---- */
enum {
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP = 1,
  PF_Cmd_UNUSED_0 = 2,
  PF_Cmd_GLOBAL_SETDOWN = 3,
  PF_Cmd_PARAMS_SETUP = 4,
  PF_Cmd_SEQUENCE_SETUP = 5,
  PF_Cmd_SEQUENCE_RESETUP = 6,
  PF_Cmd_SEQUENCE_FLATTEN = 7,
  PF_Cmd_SEQUENCE_SETDOWN = 8,
  PF_Cmd_DO_DIALOG = 9,
  PF_Cmd_FRAME_SETUP = 10,
  PF_Cmd_RENDER = 11,
  PF_Cmd_FRAME_SETDOWN = 12,
  PF_Cmd_USER_CHANGED_PARAM = 13,
  PF_Cmd_UPDATE_PARAMS_UI = 14,
  PF_Cmd_EVENT = 15,
  PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
  PF_Cmd_COMPLETELY_GENERAL = 17,
  PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
  PF_Cmd_AUDIO_RENDER = 19,
  PF_Cmd_AUDIO_SETUP = 20,
  PF_Cmd_AUDIO_SETDOWN = 21,
  PF_Cmd_ARBITRARY_CALLBACK = 22,
  PF_Cmd_SMART_PRE_RENDER = 23,
  PF_Cmd_SMART_RENDER = 24,
  PF_Cmd_NUM_CMDS = 25,
};

/* ---- error codes ---- */
enum {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
  PF_Interrupt_CANCEL = 517,
};

/* ---- what a plug-in declares (PF_OutData::out_flags, out_flags2) ---- */
typedef A_long PF_OutFlags;
enum {
  PF_OutFlag_NONE = 0,
  PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x2,  /* show return_msg as an error */
  PF_OutFlag_NON_PARAM_VARY = 0x4,
  PF_OutFlag_USE_OUTPUT_EXTENT = 0x40,
  PF_OutFlag_PIX_INDEPENDENT = 0x400,
  PF_OutFlag_CUSTOM_UI = 0x8000,
  PF_OutFlag_REFRESH_UI = 0x20000,
  PF_OutFlag_FORCE_RERENDER = 0x400000,
  PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
  PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
};

typedef A_long PF_OutFlags2;
enum {
  PF_OutFlag2_NONE = 0,
  PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
  PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
  PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
};

typedef A_long PF_InFlags;

enum { PF_MAX_EFFECT_MSG_LEN = 255 };

/* ---- custom user interface ---- */

/* Which events a plug-in's custom UI wants (PF_CustomUIInfo::events). */
typedef A_long PF_CustomEventFlags;
enum {
  PF_CustomEFlag_NONE = 0,
  PF_CustomEFlag_COMP = 0x1,
  PF_CustomEFlag_LAYER = 0x2,
  PF_CustomEFlag_EFFECT = 0x4,
};

typedef struct PF_CustomUIInfo {
  A_long reserved;
  PF_CustomEventFlags events;
  A_long comp_ui_width, comp_ui_height;
  A_long comp_ui_alignment;
  A_long layer_ui_width, layer_ui_height;
  A_long layer_ui_alignment;
  A_long preview_ui_width, preview_ui_height;
  A_long preview_ui_alignment;
} PF_CustomUIInfo;

/* ---- callbacks ---- */

/* Host services bound to one effect instance: the plug-in passes its
 * effect_ref back with each call. */
typedef struct PF_InteractCallbacks {
  /* A copy of parameter index at a time; give it back with checkin_param. */
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                           A_u_long time_scale, PF_ParamDef *param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef *param);
  /* Appends a parameter during PF_Cmd_PARAMS_SETUP (index -1: at the end). */
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
  PF_Err (*abort)(PF_ProgPtr effect_ref);
  PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
  PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo *cust_info);
  void *reserved[8];
} PF_InteractCallbacks;

/* The C library as the host offers it. */
typedef struct PF_ANSICallbacks {
  A_long (*sprintf)(A_char *buffer, const A_char *format, ...);
  A_char *(*strcpy)(A_char *dest, const A_char *src);
  void *reserved[4];
} PF_ANSICallbacks;

/* General host services. The handle calls make and take the same handles as
 * the handle suite. */
typedef struct PF_UtilCallbacks {
  PF_Handle (*host_new_handle)(A_u_longlong size);
  void *(*host_lock_handle)(PF_Handle pf_handle);
  void (*host_unlock_handle)(PF_Handle pf_handle);
  void (*host_dispose_handle)(PF_Handle pf_handle);
  A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
  PF_ANSICallbacks ansi;
  void *reserved[8];
} PF_UtilCallbacks;

/* ---- the two records of every command ---- */

typedef struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks *utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  PF_SpecVersion version;
  A_long serial_num;
  A_long appl_id;  /* PF_ApplId_… */
  A_long num_params;  /* entries of the command's parameter array */
  A_long reserved;
  A_long what_cpu;
  A_long what_fpu;
  A_long current_time;  /* in time_scale units */
  A_long time_step;
  A_long total_time;
  A_long local_time_step;
  A_u_long time_scale;
  PF_Field field;
  PF_Fixed shutter_angle;
  A_long width;  /* of the layer the effect is applied to */
  A_long height;
  PF_Rect extent_hint;
  A_long output_origin_x;
  A_long output_origin_y;
  PF_RationalScale downsample_x;
  PF_RationalScale downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  PF_InFlags in_flags;
  PF_Handle global_data;
  PF_Handle sequence_data;
  PF_Handle frame_data;
  A_long start_sampL;
  A_long dur_sampL;
  A_long total_sampL;
  struct SPBasicSuite *pica_basicP;  /* null when the host has no suites */
  A_long pre_effect_source_origin_x;
  A_long pre_effect_source_origin_y;
  PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
  A_u_long my_version;
  A_char name[32];
  PF_Handle global_data;
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_sdata_size;
  PF_Handle frame_data;
  A_long width;
  A_long height;
  PF_Point origin;
  PF_OutFlags out_flags;
  A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
  A_long start_sampL;
  A_long dur_sampL;
  PF_OutFlags2 out_flags2;
} PF_OutData;

/* ---- extra records ---- */

/* PF_Cmd_USER_CHANGED_PARAM: the parameter the user changed. */
typedef struct PF_UserChangedParamExtra {
  PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

/* PF_Cmd_EVENT. */
typedef A_long PF_EventType;
enum {
  PF_Event_NEW_CONTEXT = 0,
  PF_Event_ACTIVATE = 1,
  PF_Event_DO_CLICK = 2,
  PF_Event_DRAG = 3,
  PF_Event_DRAW = 4,
  PF_Event_DEACTIVATE = 5,
  PF_Event_CLOSE_CONTEXT = 6,
  PF_Event_IDLE = 7,
  PF_Event_KEYDOWN = 8,
  PF_Event_ADJUST_CURSOR = 9,
};

typedef A_long PF_EventOutFlags;
enum { PF_EO_NONE = 0, PF_EO_HANDLED_EVENT = 0x1 };

/* Where in the effect controls an event happened. */
typedef A_long PF_EffectArea;
enum { PF_EA_NONE = 0, PF_EA_PARAM_TITLE = 1, PF_EA_CONTROL = 2 };

/* The cursor a plug-in asks for over its control (numbers the hosts use;
 * the names are this stand-in's). */
typedef A_long PF_CursorType;
enum { PF_Cursor_ARROW = 2, PF_Cursor_FINGER_POINTER = 23 };

typedef struct _PF_ContextRefcon *PF_ContextH;

typedef struct PF_EffectWindowInfo {
  PF_ParamIndex index;  /* the parameter whose control the event is for */
  PF_EffectArea area;
  PF_Rect current_frame;
  A_long param_title_frame_right;
  A_long horiz_offset;
} PF_EffectWindowInfo;

typedef struct PF_DoClickEventInfo {
  A_u_long when;
  PF_Point screen_point;
  A_long num_clicks;
  A_long modifiers;
  A_long continue_refcon[4];
  PF_Boolean send_drag;
  PF_Boolean last_time;
  A_short reserved;
} PF_DoClickEventInfo;

typedef struct PF_AdjustCursorEventInfo {
  PF_Point screen_point;
  A_long modifiers;
  PF_CursorType set_cursor;  /* written by the plug-in */
} PF_AdjustCursorEventInfo;

typedef struct PF_EventExtra {
  PF_ContextH contextH;
  PF_EventType e_type;
  union {
    PF_DoClickEventInfo do_click;
    PF_AdjustCursorEventInfo adjust_cursor;
  } u;
  PF_EffectWindowInfo effect_win;
  PF_EventOutFlags evt_out_flags;  /* written by the plug-in */
} PF_EventExtra;

/* PF_Cmd_SMART_PRE_RENDER and PF_Cmd_SMART_RENDER. */
typedef struct PF_RenderRequest {
  PF_LRect rect;
  A_long field;
  A_long channel_mask;
  PF_Boolean preserve_rgb_of_zero_alpha;
  A_char unused[3];
  A_long reserved[4];
} PF_RenderRequest;

typedef struct PF_CheckoutResult {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_RationalScale par;
  A_long solid;
  PF_Boolean reservedB[3];
  A_long ref_width;
  A_long ref_height;
  A_long reserved[6];
} PF_CheckoutResult;

typedef struct PF_PreRenderInput {
  PF_RenderRequest output_request;
  A_short bitdepth;
  A_short reserved0;
  A_long reserved[8];
} PF_PreRenderInput;

typedef struct PF_PreRenderOutput {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_Boolean solid;
  PF_Boolean reserved;
  A_short flags;
  A_long reserved2[4];
} PF_PreRenderOutput;

typedef struct PF_PreRenderCallbacks {
  PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                           const PF_RenderRequest *req, A_long what_time, A_long time_step, A_u_long time_scale,
                           PF_CheckoutResult *checkout_result);
  void *reserved[4];
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
  PF_PreRenderInput *input;
  PF_PreRenderOutput *output;
  PF_PreRenderCallbacks *cb;
} PF_PreRenderExtra;

typedef struct PF_SmartRenderInput {
  PF_RenderRequest output_request;
  A_short bitdepth;
  A_short reserved0;
  A_long reserved[8];
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
  PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld **pixels);
  PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
  PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld **output);
  void *reserved[4];
} PF_SmartRenderCallbacks;

typedef struct PF_SmartRenderExtra {
  PF_SmartRenderInput *input;
  PF_SmartRenderCallbacks *cb;
} PF_SmartRenderExtra;

/* ---- the entry point ---- */

/* Called for every command. params is the command's parameter array
 * (in_data->num_params entries, position 0 the layer the effect is applied
 * to), or null; output the layer to render into, or null; extra the
 * command's extra record, or null. */
typedef PF_Err (*PF_EffectEntryFunc)(PF_Cmd cmd, PF_InData *in_data, PF_OutData *out_data, PF_ParamDef *params[],
                                     PF_LayerDef *output, void *extra);

#ifdef __cplusplus
}
#endif

#endif
