/* Scalar types, geometry and pixels of the effect-plug-in interface of the
 * After Effects and Premiere hosts.
 *
 * Part of this tree's own stand-in for the hosts' plug-in SDK: plain C, with
 * the SDK's names, written from what the plug-ins of this tree use. Records
 * here are exchanged by value or by pointer between a host and a plug-in
 * built separately, so their layouts are fixed (checked by the tests). */
#ifndef CORVANE_AE_EFFECT_TYPES_H
#define CORVANE_AE_EFFECT_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef int64_t A_longlong;
typedef uint64_t A_u_longlong;

typedef A_Boolean PF_Boolean;
typedef double PF_FpLong;
typedef float PF_FpShort;
typedef A_long PF_Err;
typedef A_long PF_Cmd;
typedef A_long PF_ParamIndex;
typedef A_long PF_Quality;
typedef A_long PF_Field;

/* 16.16 fixed point: the integer part in the high 16 bits. */
typedef A_long PF_Fixed;
enum { PF_Fixed_ONE = 0x10000 };

/* The host's reference to one effect instance; opaque to the plug-in, which
 * hands it back with every callback. */
typedef struct _PF_ProgressInfo *PF_ProgPtr;

/* A relocatable memory block: the handle names a master pointer, which
 * points at the data (*handle is the data). Handles are made and disposed of
 * by the host's handle callbacks or by the platform's handle functions
 * (MemoryHandles.h); both make the same kind. */
typedef void **PF_Handle;

/* The host's version of the interface: major, then minor. Read as one 32-bit
 * word on this little-endian platform, the major version is its low half. */
typedef struct PF_SpecVersion {
  A_short major;
  A_short minor;
} PF_SpecVersion;

/* A ratio; a zero numerator or denominator means "not given". */
typedef struct PF_RationalScale {
  A_long num;
  A_u_long den;
} PF_RationalScale;

typedef struct PF_Point {
  A_long h;
  A_long v;
} PF_Point;

/* Rectangles include left and top and exclude right and bottom. */
typedef struct PF_LRect {
  A_long left;
  A_long top;
  A_long right;
  A_long bottom;
} PF_LRect;
typedef PF_LRect PF_Rect;

/* One 8-bit pixel, alpha first. */
typedef struct PF_Pixel {
  A_u_char alpha;
  A_u_char red;
  A_u_char green;
  A_u_char blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;

/* A 16-bit pixel, alpha first. Channels run from 0 to PF_MAX_CHAN16
 * (32768, chosen by this stand-in: one more than half the 16-bit range, so
 * that one half is exact). */
enum { PF_MAX_CHAN16 = 32768 };
typedef struct PF_Pixel16 {
  A_u_short alpha;
  A_u_short red;
  A_u_short green;
  A_u_short blue;
} PF_Pixel16;

/* A float pixel, alpha first. */
typedef struct PF_PixelFloat {
  PF_FpShort alpha;
  PF_FpShort red;
  PF_FpShort green;
  PF_FpShort blue;
} PF_PixelFloat;

/* The hosts' four-character application codes (PF_InData::appl_id), as the
 * C compiler packs a four-character constant: first character highest. */
enum {
  PF_ApplId_AfterEffects = 0x46585443,      /* 'FXTC' */
  PF_ApplId_PremierePro = 0x50724D72,       /* 'PrMr' */
  PF_ApplId_PremiereElements = 0x5072456C,  /* 'PrEl' */
};

#ifdef __cplusplus
}
#endif

#endif
