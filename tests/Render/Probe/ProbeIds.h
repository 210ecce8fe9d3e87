// The effects of RenderProbe.bundle, shared by the bundle and the tests that
// render them (see RenderProbe.cpp for what each one shows).
#pragma once

#include <cstdint>

namespace RenderProbe {

constexpr char kFamily[] = "RenderProbe";

enum ProbeId : uint32_t {
  kCpuOnly = 0,
  kParameters = 1,
  kFrameFetcher = 2,
  kHost = 3,
  kGpuFailure = 4,
  kInputSizes = 5,
  kProbeCount = 6
};

// The bytes of every pixel the frame fetcher writes when no frame came.
constexpr unsigned char kFetchFailed = 0x11;

}  // namespace RenderProbe
