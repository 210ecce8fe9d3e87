// The SDK's suite helpers for C++ plug-ins: acquiring and releasing a named
// suite through the host's basic suite, and AEFX_SuiteScoper, which holds a
// suite for its own lifetime and throws when the host lacks it.
//
// A failed acquisition marks the command's PF_OutData so that the host shows
// an error (PF_OutFlag_DISPLAY_ERROR_MESSAGE and the message in return_msg,
// "Not able to acquire AEFX Suite." unless the caller gives its own). The
// scoper then throws the PF_Err PF_Err_BAD_CALLBACK_PARAM; the plug-in's
// entry point catches it and answers it as the command's result.
//
// Part of this tree's own stand-in for the hosts' plug-in SDK.
#ifndef CORVANE_AEFX_SUITE_HELPER_H
#define CORVANE_AEFX_SUITE_HELPER_H

#ifndef __cplusplus
#error "AEFX_SuiteHelper.h is for C++ plug-ins"
#endif

#include <cstdio>

#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "HostSDK/AfterEffects/SPBasic.h"

inline constexpr const char kAEFXDefaultSuiteError[] = "Not able to acquire AEFX Suite.";

// Asks the host to show the error of a failed acquisition or release.
inline PF_Err AEFX_ReportSuiteError(PF_OutData* out_data, const char* error_stringPC) {
  if (out_data != nullptr) {
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s",
                  error_stringPC != nullptr ? error_stringPC : kAEFXDefaultSuiteError);
  }
  return PF_Err_BAD_CALLBACK_PARAM;
}

// Acquires suite `name` at `version` into *suitePP. On failure *suitePP is
// null, out_data (when given) carries the error message, and the answer is
// PF_Err_BAD_CALLBACK_PARAM.
inline PF_Err AEFX_AcquireSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                                const char* error_stringPC, void** suitePP) {
  if (suitePP == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  *suitePP = nullptr;
  const void* suite = nullptr;
  SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
  if (basic != nullptr && basic->AcquireSuite != nullptr && basic->AcquireSuite(name, version, &suite) == kSPNoError &&
      suite != nullptr) {
    *suitePP = const_cast<void*>(suite);
    return PF_Err_NONE;
  }
  return AEFX_ReportSuiteError(out_data, error_stringPC);
}

// Releases a suite acquired with AEFX_AcquireSuite. A failure is reported
// like a failed acquisition.
inline PF_Err AEFX_ReleaseSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                                const char* error_stringPC) {
  SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
  if (basic != nullptr && basic->ReleaseSuite != nullptr && basic->ReleaseSuite(name, version) == kSPNoError) {
    return PF_Err_NONE;
  }
  return AEFX_ReportSuiteError(out_data, error_stringPC);
}

// Holds suite SUITETYPE from construction to destruction. Construction
// throws PF_Err_BAD_CALLBACK_PARAM (a PF_Err) when the host lacks the suite.
template <typename SUITETYPE>
class AEFX_SuiteScoper {
 public:
  AEFX_SuiteScoper(const PF_InData* in_data, const char* name, A_long version, PF_OutData* out_data = nullptr,
                   const char* error_stringPC = nullptr)
      : m_inData(in_data), m_name(name), m_version(version) {
    void* suite = nullptr;
    const PF_Err err = AEFX_AcquireSuite(in_data, out_data, name, version, error_stringPC, &suite);
    if (err != PF_Err_NONE) throw static_cast<PF_Err>(PF_Err_BAD_CALLBACK_PARAM);
    m_suite = static_cast<SUITETYPE*>(suite);
  }
  AEFX_SuiteScoper(const AEFX_SuiteScoper&) = delete;
  AEFX_SuiteScoper& operator=(const AEFX_SuiteScoper&) = delete;
  ~AEFX_SuiteScoper() { AEFX_ReleaseSuite(m_inData, nullptr, m_name, m_version, nullptr); }

  SUITETYPE* get() const { return m_suite; }
  SUITETYPE* operator->() const { return m_suite; }

 private:
  const PF_InData* m_inData;
  const char* m_name;
  A_long m_version;
  SUITETYPE* m_suite = nullptr;
};

#endif
