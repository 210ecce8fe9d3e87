// The SDK's C++ helpers for drawing with Drawbot: acquiring the four
// Drawbot suites together, and one small holder per kind of drawing object
// (path, brush, pen, font) that makes the object through the supplier and
// gives it back with ReleaseObject when the holder goes out of scope.
//
// A holder whose object could not be made holds null and the supplier's
// error; the surface calls then fail on the null object without harm.
//
// Part of this tree's own stand-in for the hosts' plug-in SDK.
#ifndef CORVANE_AE_DRAWBOT_OBJECTS_H
#define CORVANE_AE_DRAWBOT_OBJECTS_H

#ifndef __cplusplus
#error "AE_DrawbotObjects.h is for C++ plug-ins"
#endif

#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"
#include "HostSDK/AfterEffects/AE_Drawbot.h"

// Acquires the Draw, Supplier, Surface and Path suites into *suitesP. On a
// failure the suites acquired so far are released again, *suitesP is
// cleared and the answer is the acquisition's error.
inline PF_Err AEFX_AcquireDrawbotSuites(const PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP) {
  if (suitesP == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *suitesP = DRAWBOT_Suites{};
  struct Wanted {
    const char* name;
    A_long version;
    void** slot;
  };
  const Wanted wanted[] = {
      {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, reinterpret_cast<void**>(&suitesP->drawbot_suiteP)},
      {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, reinterpret_cast<void**>(&suitesP->supplier_suiteP)},
      {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version1, reinterpret_cast<void**>(&suitesP->surface_suiteP)},
      {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, reinterpret_cast<void**>(&suitesP->path_suiteP)},
  };
  for (size_t i = 0; i < sizeof wanted / sizeof wanted[0]; ++i) {
    const PF_Err err = AEFX_AcquireSuite(in_data, out_data, wanted[i].name, wanted[i].version, nullptr, wanted[i].slot);
    if (err == PF_Err_NONE) continue;
    while (i-- > 0) AEFX_ReleaseSuite(in_data, nullptr, wanted[i].name, wanted[i].version, nullptr);
    *suitesP = DRAWBOT_Suites{};
    return err;
  }
  return PF_Err_NONE;
}

// Releases the four suites of AEFX_AcquireDrawbotSuites; the first failure is the answer.
inline PF_Err AEFX_ReleaseDrawbotSuites(const PF_InData* in_data, PF_OutData* out_data) {
  const char* const names[] = {kDRAWBOT_DrawSuite, kDRAWBOT_SupplierSuite, kDRAWBOT_SurfaceSuite, kDRAWBOT_PathSuite};
  PF_Err first = PF_Err_NONE;
  for (const char* name : names) {
    const PF_Err err = AEFX_ReleaseSuite(in_data, out_data, name, 1, nullptr);
    if (first == PF_Err_NONE) first = err;
  }
  return first;
}

// One drawing object made by a supplier; released when the holder ends.
class DRAWBOT_ObjectHolder {
 public:
  DRAWBOT_ObjectHolder(const DRAWBOT_ObjectHolder&) = delete;
  DRAWBOT_ObjectHolder& operator=(const DRAWBOT_ObjectHolder&) = delete;
  ~DRAWBOT_ObjectHolder() {
    if (m_object != nullptr && m_suite != nullptr) m_suite->ReleaseObject(m_object);
  }
  DRAWBOT_ObjectRef Get() const { return m_object; }
  SPErr Error() const { return m_err; }

 protected:
  explicit DRAWBOT_ObjectHolder(const DRAWBOT_SupplierSuite1* suite) : m_suite(suite) {}
  // Keeps what a supplier call made (only when it succeeded).
  void Take(SPErr err, DRAWBOT_ObjectRef object) {
    m_err = err;
    m_object = err == kSPNoError ? object : nullptr;
  }
  bool CanMake() {
    if (m_suite != nullptr) return true;
    m_err = kSPBadParameterError;
    return false;
  }
  const DRAWBOT_SupplierSuite1* m_suite;

 private:
  DRAWBOT_ObjectRef m_object = nullptr;
  SPErr m_err = kSPNoError;
};

class DRAWBOT_PathP : public DRAWBOT_ObjectHolder {
 public:
  DRAWBOT_PathP(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier) : DRAWBOT_ObjectHolder(suite) {
    if (!CanMake()) return;
    DRAWBOT_PathRef path = nullptr;
    const SPErr err = m_suite->NewPath(supplier, &path);
    Take(err, path);
  }
};

class DRAWBOT_BrushP : public DRAWBOT_ObjectHolder {
 public:
  DRAWBOT_BrushP(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color)
      : DRAWBOT_ObjectHolder(suite) {
    if (!CanMake()) return;
    DRAWBOT_BrushRef brush = nullptr;
    const SPErr err = m_suite->NewBrush(supplier, color, &brush);
    Take(err, brush);
  }
};

class DRAWBOT_PenP : public DRAWBOT_ObjectHolder {
 public:
  DRAWBOT_PenP(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color,
               float size)
      : DRAWBOT_ObjectHolder(suite) {
    if (!CanMake()) return;
    DRAWBOT_PenRef pen = nullptr;
    const SPErr err = m_suite->NewPen(supplier, color, size, &pen);
    Take(err, pen);
  }
};

class DRAWBOT_FontP : public DRAWBOT_ObjectHolder {
 public:
  DRAWBOT_FontP(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier, float size)
      : DRAWBOT_ObjectHolder(suite) {
    if (!CanMake()) return;
    DRAWBOT_FontRef font = nullptr;
    const SPErr err = m_suite->NewDefaultFont(supplier, size, &font);
    Take(err, font);
  }
};

#endif
