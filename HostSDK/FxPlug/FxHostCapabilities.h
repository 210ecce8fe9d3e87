// FxHostCapabilities: what a host says of itself. Every answer is optional:
// an empty one stands for a host whose object does not respond to that
// selector, which a plug-in must tell apart from a NO.
#pragma once

#include <cstdint>
#include <optional>

class FxHostCapabilities {
 public:
  static constexpr char kClassName[] = "FxHostCapabilities";

  virtual ~FxHostCapabilities() = default;
  virtual std::optional<bool> hostIsFCE() const = 0;
  virtual std::optional<bool> hostIsFCP() const = 0;
  virtual std::optional<bool> hostIsMotion() const = 0;
  // The application's version as one number: major version in the top bits
  // (Final Cut Pro 7 and older answer below 0x8000000).
  virtual std::optional<uint32_t> hostVersionNumber() const = 0;
  virtual std::optional<bool> formatsFloatRGBABitmapsAsARGB() const = 0;
  virtual std::optional<bool> upscalesFields() const = 0;
  // 0: parameter times are absolute; other values are relative to the effect.
  virtual std::optional<int> timeBase() const = 0;
  virtual std::optional<bool> supportsTemporalBitmaps() const = 0;
  virtual std::optional<bool> supportsGroupParameters() const = 0;
};
