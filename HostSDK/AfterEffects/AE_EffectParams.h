/* Parameters of the effect-plug-in interface: the 176-byte PF_ParamDef with
 * one definition record per parameter type, layers (worlds), the arbitrary
 * data parameter and its callback record.
 *
 * The plug-in fills definitions and hands them to the host with add_param;
 * the host owns its parameter list and hands the plug-in copies (the
 * parameter array of a command, checkouts). Pointers inside a definition
 * (pop-up names, a checkbox label) stay the plug-in's: the host copies what
 * they name during add_param.
 *
 * Values the interface leaves to this stand-in (the parameter type numbers,
 * the change flag, the arbitrary-data selector numbers, the layer-default
 * values) are chosen here and given beside each name. */
#ifndef CORVANE_AE_EFFECT_PARAMS_H
#define CORVANE_AE_EFFECT_PARAMS_H

#include "HostSDK/AfterEffects/AE_EffectTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PF_MAX_EFFECT_PARAM_NAME_LEN = 31 };

/* Parameter types (numbers chosen by this stand-in). */
typedef A_long PF_ParamType;
enum {
  PF_Param_RESERVED = -1,
  PF_Param_LAYER = 0,
  PF_Param_SLIDER = 1,
  PF_Param_FIX_SLIDER = 2,
  PF_Param_ANGLE = 3,
  PF_Param_CHECKBOX = 4,
  PF_Param_COLOR = 5,
  PF_Param_POINT = 6,
  PF_Param_POPUP = 7,
  PF_Param_NO_DATA = 8,
  PF_Param_FLOAT_SLIDER = 9,
  PF_Param_ARBITRARY_DATA = 10,
  PF_Param_GROUP_START = 11,
  PF_Param_GROUP_END = 12,
  PF_Param_BUTTON = 13,
};

/* Parameter flags (PF_ParamDef::flags). */
typedef A_long PF_ParamFlags;
enum {
  PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
  PF_ParamFlag_CANNOT_INTERP = 0x4,
  PF_ParamFlag_START_COLLAPSED = 0x20,
  PF_ParamFlag_SUPERVISE = 0x40,
};

/* User-interface flags (PF_ParamDef::ui_flags). */
typedef A_long PF_ParamUIFlags;
enum {
  PF_PUI_NONE = 0,
  PF_PUI_CONTROL = 0x2,           /* the plug-in draws the control (custom UI) */
  PF_PUI_STD_CONTROL_ONLY = 0x4,  /* no custom UI in the composition window */
  PF_PUI_NO_ECW_UI = 0x8,         /* not shown in the effect controls */
  PF_PUI_DISABLED = 0x20,         /* shown, not editable */
};

/* Change flags (PF_ParamDef::uu.change_flags), set by the plug-in on a
 * definition it changed during PF_Cmd_USER_CHANGED_PARAM (value chosen here). */
typedef A_long PF_ChangeFlags;
enum { PF_ChangeFlag_NONE = 0, PF_ChangeFlag_CHANGED_VALUE = 0x1 };

/* Layer defaults (PF_LayerDef::dephault), values chosen here. */
enum { PF_LayerDefault_MYSELF = -1, PF_LayerDefault_NONE = 0 };

typedef A_long PF_WorldFlags;
enum { PF_WorldFlag_DEEP = 0x1 };

/* A picture: the layer of a layer parameter, the output of a render. Rows
 * are rowbytes apart; data is null when the host gives no pixels. */
typedef struct PF_LayerDef {
  void *reserved0;
  void *reserved1;
  PF_Pixel *data;
  A_long rowbytes;
  A_long width;
  A_long height;
  PF_WorldFlags world_flags;
  PF_LRect extent_hint;
  void *platform_ref;
  PF_RationalScale pix_aspect_ratio;
  A_long origin_x;
  A_long origin_y;
  A_long dephault;  /* PF_LayerDefault_MYSELF or PF_LayerDefault_NONE */
  A_long reserved2;
  void *reserved3[4];
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;
typedef PF_LayerDef *PF_LayerDefPtr;

typedef struct PF_SliderDef {
  A_long value;
  A_long valid_min, valid_max;
  A_long slider_min, slider_max;
  A_long dephault;
} PF_SliderDef;

typedef struct PF_CheckBoxDef {
  A_long value;
  A_long dephault;
  union {
    const A_char *nameptr;  /* the label beside the box */
  } u;
} PF_CheckBoxDef;

typedef struct PF_ColorDef {
  PF_Pixel value;
  PF_Pixel dephault;
} PF_ColorDef;

/* A point in the layer, in 16.16 fixed point. The plug-in gives its
 * defaults in percent of the layer's size; the host places the point. */
typedef struct PF_PointDef {
  PF_Fixed x_value;
  PF_Fixed y_value;
  A_char reserved[3];
  PF_Boolean restrict_bounds;  /* keep the point inside the layer */
  PF_Fixed x_dephault;
  PF_Fixed y_dephault;
} PF_PointDef;

/* A pop-up: value and default are 1-based; namesptr is num_choices names
 * joined with '|'. */
typedef struct PF_PopupDef {
  A_long value;
  A_short num_choices;
  A_short dephault;
  union {
    const A_char *namesptr;
  } u;
} PF_PopupDef;

typedef A_short PF_ValueDisplayFlags;
typedef A_u_long PF_FSliderFlags;

typedef struct PF_FloatSliderDef {
  PF_FpLong value;
  PF_FpLong phase;
  PF_FpShort valid_min, valid_max;
  PF_FpShort slider_min, slider_max;
  PF_FpShort dephault;
  A_short precision;  /* decimal places shown */
  PF_ValueDisplayFlags display_flags;
  PF_FSliderFlags fs_flags;
  PF_FpShort curve_tolerance;
  PF_Boolean useExponent;
  A_char reserved[3];
  PF_FpShort exponent;
} PF_FloatSliderDef;

typedef PF_Handle PF_ArbitraryH;

/* Arbitrary data: a value the plug-in alone understands, in a handle of the
 * host's; the host asks the plug-in to make, copy, flatten, compare and
 * dispose of values (PF_Cmd_ARBITRARY_CALLBACK). */
typedef struct PF_ArbitraryDef {
  A_short id;
  A_short pad;
  PF_ArbitraryH dephault;
  PF_ArbitraryH value;
  void *refconPV;  /* the plug-in's constant, handed back with each callback */
} PF_ArbitraryDef;

/* The definition of one parameter of each type. The reserved member makes
 * every definition 176 bytes. */
typedef union PF_ParamDefUnion {
  PF_LayerDef ld;
  PF_SliderDef sd;
  PF_CheckBoxDef bd;
  PF_ColorDef cd;
  PF_PointDef td;
  PF_PopupDef pd;
  PF_FloatSliderDef fs_d;
  PF_ArbitraryDef arb_d;
  A_char reserved[120];
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
  union {
    A_long id;                    /* given at add_param: the parameter's identifier */
    PF_ChangeFlags change_flags;  /* set by the plug-in on a changed value */
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
  A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  PF_ParamFlags flags;
  A_long unused;
  PF_ParamDefUnion u;
} PF_ParamDef;
typedef PF_ParamDef *PF_ParamDefPtr;
typedef PF_ParamDef **PF_ParamList;

/* ---- arbitrary data callbacks ---- */

/* PF_ArbParamsExtra::which_function (values chosen here). */
typedef A_long PF_FunctionSelector;
enum {
  PF_Arbitrary_NEW_FUNC = 0,
  PF_Arbitrary_DISPOSE_FUNC = 1,
  PF_Arbitrary_COPY_FUNC = 2,
  PF_Arbitrary_FLAT_SIZE_FUNC = 3,
  PF_Arbitrary_FLATTEN_FUNC = 4,
  PF_Arbitrary_UNFLATTEN_FUNC = 5,
  PF_Arbitrary_INTERP_FUNC = 6,
  PF_Arbitrary_COMPARE_FUNC = 7,
  PF_Arbitrary_PRINT_SIZE_FUNC = 8,
  PF_Arbitrary_PRINT_FUNC = 9,
  PF_Arbitrary_SCAN_FUNC = 10,
};

typedef A_long PF_ArbCompareResult;
enum {
  PF_ArbCompare_EQUAL = 0,
  PF_ArbCompare_LESS = 1,
  PF_ArbCompare_MORE = 2,
  PF_ArbCompare_NOT_EQUAL = 3,
};

/* The extra record of PF_Cmd_ARBITRARY_CALLBACK. */
typedef struct PF_ArbParamsExtra {
  PF_FunctionSelector which_function;
  A_short id;
  A_short padding;
  void *refconPV;
  union {
    struct {
      PF_ArbitraryH *arbPH;
    } new_func_params;
    struct {
      PF_ArbitraryH arbH;
    } dispose_func_params;
    struct {
      PF_ArbitraryH src_arbH;
      PF_ArbitraryH *dst_arbPH;
    } copy_func_params;
    struct {
      PF_ArbitraryH arbH;
      A_u_long *flat_data_sizePLu;
    } flat_size_func_params;
    struct {
      PF_ArbitraryH arbH;
      A_u_long buf_sizeLu;
      void *flat_dataPV;
    } flatten_func_params;
    struct {
      A_u_long buf_sizeLu;
      const void *flat_dataPV;
      PF_ArbitraryH *arbPH;
    } unflatten_func_params;
    struct {
      PF_ArbitraryH left_arbH;
      PF_ArbitraryH right_arbH;
      PF_FpLong tF;
      PF_ArbitraryH *interpPH;
    } interp_func_params;
    struct {
      PF_ArbitraryH a_arbH;
      PF_ArbitraryH b_arbH;
      PF_ArbCompareResult *compareP;
    } compare_func_params;
    struct {
      PF_ArbitraryH arbH;
      A_u_long *print_sizePLu;
    } print_size_func_params;
    struct {
      A_long print_flags;
      PF_ArbitraryH arbH;
      A_u_long print_sizeLu;
      A_char *print_bufferPC;
    } print_func_params;
    struct {
      const A_char *bufPC;
      A_u_long bytes_to_scanLu;
      PF_ArbitraryH *arbPH;
    } scan_func_params;
  } u;
} PF_ArbParamsExtra;

#ifdef __cplusplus
}
#endif

#endif
