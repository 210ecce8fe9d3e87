/* Drawbot: the drawing suites through which a plug-in draws its custom
 * controls into the host's effect controls. The host hands the plug-in a
 * drawing reference for an event (PF Effect Custom UI Suite); from it come a
 * supplier of drawing objects (pens, brushes, fonts, paths) and the surface
 * they are used on. Objects a supplier makes are the plug-in's until it
 * gives them back with ReleaseObject.
 *
 * Part of this tree's own stand-in for the hosts' plug-in SDK: the suites
 * and operations the plug-ins of this tree draw with. */
#ifndef CORVANE_AE_DRAWBOT_H
#define CORVANE_AE_DRAWBOT_H

#include "HostSDK/AfterEffects/AE_EffectTypes.h"
#include "HostSDK/AfterEffects/SPBasic.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _DRAWBOT_DrawRef *DRAWBOT_DrawRef;
typedef struct _DRAWBOT_SupplierRef *DRAWBOT_SupplierRef;
typedef struct _DRAWBOT_SurfaceRef *DRAWBOT_SurfaceRef;
typedef struct _DRAWBOT_ObjectRef *DRAWBOT_ObjectRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PathRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PenRef;
typedef DRAWBOT_ObjectRef DRAWBOT_BrushRef;
typedef DRAWBOT_ObjectRef DRAWBOT_FontRef;

typedef A_u_short DRAWBOT_UTF16Char;

typedef struct DRAWBOT_ColorRGBA {
  float red;
  float green;
  float blue;
  float alpha;
} DRAWBOT_ColorRGBA;

typedef struct DRAWBOT_PointF32 {
  float x;
  float y;
} DRAWBOT_PointF32;

typedef struct DRAWBOT_RectF32 {
  float left;
  float top;
  float width;
  float height;
} DRAWBOT_RectF32;

typedef A_long DRAWBOT_TextAlignment;
enum { kDRAWBOT_TextAlignment_Left = 0, kDRAWBOT_TextAlignment_Center = 1, kDRAWBOT_TextAlignment_Right = 2 };

typedef A_long DRAWBOT_TextTruncation;
enum { kDRAWBOT_TextTruncation_None = 0, kDRAWBOT_TextTruncation_EndEllipsis = 1 };

typedef A_long DRAWBOT_FillType;
enum { kDRAWBOT_FillType_EvenOdd = 0, kDRAWBOT_FillType_Winding = 1 };

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1

typedef struct DRAWBOT_DrawbotSuite1 {
  SPErr (*GetSupplier)(DRAWBOT_DrawRef drawRef, DRAWBOT_SupplierRef *supplierP);
  SPErr (*GetSurface)(DRAWBOT_DrawRef drawRef, DRAWBOT_SurfaceRef *surfaceP);
} DRAWBOT_DrawbotSuite1;

#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1

typedef struct DRAWBOT_SupplierSuite1 {
  SPErr (*NewPen)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA *color, float size, DRAWBOT_PenRef *penP);
  SPErr (*NewBrush)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA *color, DRAWBOT_BrushRef *brushP);
  /* The size of the host's user-interface text, in pixels. */
  SPErr (*GetDefaultFontSize)(DRAWBOT_SupplierRef supplier, float *sizeP);
  SPErr (*NewDefaultFont)(DRAWBOT_SupplierRef supplier, float size, DRAWBOT_FontRef *fontP);
  SPErr (*NewPath)(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef *pathP);
  SPErr (*ReleaseObject)(DRAWBOT_ObjectRef object);
} DRAWBOT_SupplierSuite1;

#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version1 1

typedef struct DRAWBOT_SurfaceSuite1 {
  SPErr (*PaintRect)(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA *color, const DRAWBOT_RectF32 *rect);
  SPErr (*FillPath)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path,
                    DRAWBOT_FillType fill);
  SPErr (*StrokePath)(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path);
  SPErr (*DrawString)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                      const DRAWBOT_UTF16Char *text, const DRAWBOT_PointF32 *origin, DRAWBOT_TextAlignment alignment,
                      DRAWBOT_TextTruncation truncation, float truncation_width);
} DRAWBOT_SurfaceSuite1;

#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_PathSuite_Version1 1

typedef struct DRAWBOT_PathSuite1 {
  SPErr (*MoveTo)(DRAWBOT_PathRef path, float x, float y);
  SPErr (*LineTo)(DRAWBOT_PathRef path, float x, float y);
  /* An arc of `sweep` degrees from `start` degrees round a centre, joined
   * to the current point by a line. Angles grow from the +x axis towards +y
   * (clockwise on the surface, whose y axis points down). */
  SPErr (*AddArc)(DRAWBOT_PathRef path, const DRAWBOT_PointF32 *center, float radius, float start, float sweep);
  SPErr (*Close)(DRAWBOT_PathRef path);
} DRAWBOT_PathSuite1;

/* The four suites a plug-in draws with, acquired together. */
typedef struct DRAWBOT_Suites {
  DRAWBOT_DrawbotSuite1 *drawbot_suiteP;
  DRAWBOT_SupplierSuite1 *supplier_suiteP;
  DRAWBOT_SurfaceSuite1 *surface_suiteP;
  DRAWBOT_PathSuite1 *path_suiteP;
} DRAWBOT_Suites;

#ifdef __cplusplus
}
#endif

#endif
