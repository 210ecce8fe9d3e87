// A named suite that the plug-in can do without: held from construction to
// destruction when the host has it, empty otherwise (no error is reported to
// the host and nothing is thrown; compare AEFX_SuiteScoper).
#pragma once

#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"

namespace TransitionsAE {

template <class Suite>
class OptionalSuite {
 public:
  OptionalSuite(const PF_InData* in_data, const char* name, A_long version)
      : m_inData(in_data), m_name(name), m_version(version) {
    void* suite = nullptr;
    if (AEFX_AcquireSuite(in_data, nullptr, name, version, nullptr, &suite) == PF_Err_NONE) {
      m_suite = static_cast<Suite*>(suite);
    }
  }
  OptionalSuite(const OptionalSuite&) = delete;
  OptionalSuite& operator=(const OptionalSuite&) = delete;
  ~OptionalSuite() {
    if (m_suite != nullptr) AEFX_ReleaseSuite(m_inData, nullptr, m_name, m_version, nullptr);
  }

  explicit operator bool() const { return m_suite != nullptr; }
  Suite* operator->() const { return m_suite; }

 private:
  const PF_InData* m_inData;
  const char* m_name;
  A_long m_version;
  Suite* m_suite = nullptr;
};

}  // namespace TransitionsAE
